#include "app/portfailurewatch.h"

#include "port/failingport.h"
#include "toolkit/dialogs.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"

#include <chrono>

namespace {

constexpr std::chrono::milliseconds kCheckInterval{1000};

} // namespace

QString portFailureReportText(const QString& error)
{
    // What to do first: the system's error names a device and a reason of any
    // length, and the panel cuts a long one at its end.
    return QStringLiteral("Port okunup yazılamıyor, bağlantıyı denetleyin: ") +
           QString(error).replace(u'\n', u' ');
}

PortFailureWatch::PortFailureWatch(FailingPort& port, Dialogs& dialogs, StatusReports& reports,
                                   bool boxes, QObject* parent)
    : QObject(parent), port_(port), dialogs_(dialogs), reports_(reports),
      timer_(new WindowTimer(QStringLiteral("portfailuretmr"), kCheckInterval, this)),
      seenFailures_(port.failureCount()), boxes_(boxes)
{
    connect(timer_, &WindowTimer::tick, this, &PortFailureWatch::check);
    timer_->setEnabled(true);
}

void PortFailureWatch::check()
{
    const int failures = port_.failureCount();
    const bool newFailures = failures != seenFailures_;
    seenFailures_ = failures;
    if (!newFailures) {
        inSpell_ = false;
        reports_.clear(this);
        return;
    }
    const QString error = port_.lastError();
    reports_.raise(this, portFailureReportText(error));
    const QString text = error + QStringLiteral("\nPort hatları okunup yazılamıyor: motorun "
                                                "durumu izlenemiyor. Bağlantıyı denetleyin.");
    if (inSpell_ || !boxes_)
        return;
    inSpell_ = true;
    // The box is modal; checks that come while it is open find the spell going on.
    dialogs_.message(text);
}
