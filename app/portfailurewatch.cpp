#include "app/portfailurewatch.h"

#include "port/ppdevport.h"
#include "toolkit/dialogs.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"

#include <chrono>

namespace {

constexpr std::chrono::milliseconds kCheckInterval{1000};

} // namespace

PortFailureWatch::PortFailureWatch(PpdevPort& port, Dialogs& dialogs, StatusReports& reports,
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
    const QString text =
        port_.lastError() + QStringLiteral("\nPort hatları okunup yazılamıyor: motorun durumu "
                                           "izlenemiyor. Bağlantıyı denetleyin.");
    reports_.raise(this, QString(text).replace(u'\n', u' '));
    if (inSpell_ || !boxes_)
        return;
    inSpell_ = true;
    // The box is modal; checks that come while it is open find the spell going on.
    dialogs_.message(text);
}
