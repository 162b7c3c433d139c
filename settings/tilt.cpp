// The average tilt calculator: 90 minus the mean noon altitude over a run of days.

#include "settings/ayar.h"

#include "settings/look.h"

#include "port/services.h"
#include "solar/averagetilt.h"
#include "solar/sunmessages.h"
#include "toolkit/clock.h"
#include "toolkit/handlerguard.h"
#include "toolkit/quietset.h"
#include "toolkit/spinedit.h"
#include "toolkit/windowshell.h"

#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>

namespace {

// Calls `handler` whenever the watched widget receives the focus, however it
// came: a click in the field or on its arrows, Tab, a shortcut.
class FocusInWatcher : public QObject
{
public:
    FocusInWatcher(QWidget* watched, std::function<void()> handler)
        : QObject(watched), handler_(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            handler_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> handler_;
};

QRadioButton* makeOption(QWidget* parent, const char* name, const QString& caption,
                         const QRect& place)
{
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(QString::fromLatin1(name));
    option->setGeometry(place);
    return option;
}

// The number of days the checked option averages; the custom count as the
// spin shows it once the focus leaves it, brought into its range.
int daysToAverage(const Tayarf& w)
{
    const std::pair<const QRadioButton*, int> spans[] = {
        {w.haftalik, 7}, {w.aylik, 30}, {w.aylik3, 90}, {w.aylik6, 180}, {w.yillik, 365}};
    for (const auto& [option, days] : spans) {
        if (option->isChecked())
            return days;
    }
    return std::clamp(w.se1->value(), w.se1->minimum(), w.se1->maximum());
}

} // namespace

void Tayarf::buildTiltGroup()
{
    yukseklikhesap = new QGroupBox(QStringLiteral(" Yükseklik Açısı Hesabı "), this);
    yukseklikhesap->setObjectName(QStringLiteral("yukseklikhesap"));
    yukseklikhesap->setGeometry(264, 104, 145, 161);

    // Siblings in one group: exactly one of them is checked at any time.
    haftalik =
        makeOption(yukseklikhesap, "haftalik", QStringLiteral("Haftalık"), QRect(16, 24, 57, 17));
    haftalik->setChecked(true);
    aylik = makeOption(yukseklikhesap, "aylik", QStringLiteral("Aylık"), QRect(16, 40, 49, 17));
    aylik3 = makeOption(yukseklikhesap, "aylik3", QStringLiteral("3 Aylık"), QRect(16, 56, 57, 17));
    aylik6 = makeOption(yukseklikhesap, "aylik6", QStringLiteral("6 Aylık"), QRect(16, 72, 57, 17));
    yillik = makeOption(yukseklikhesap, "yillik", QStringLiteral("Yıllık"), QRect(16, 88, 49, 17));
    ozel = makeOption(yukseklikhesap, "ozel", QStringLiteral("Özel"), QRect(16, 104, 49, 17));

    se1 = makeSpinEdit(yukseklikhesap, "se1", QRect(72, 98, 57, 22), 2, 3650, 2);
    setBaseColour(se1, kFieldColour);

    hesapla =
        makeButton(yukseklikhesap, "hesapla", QStringLiteral("&Hesapla"), QRect(16, 128, 57, 25));

    // Emptied by the window's creation; the designed text shows only until then.
    sonuclbl = new QLabel(QStringLiteral("45.00"), yukseklikhesap);
    sonuclbl->setObjectName(QStringLiteral("sonuclbl"));
    sonuclbl->setGeometry(80, 128, 56, 25);
    sonuclbl->setAlignment(Qt::AlignRight | Qt::AlignTop);
    styleReadout(sonuclbl);

    QWidget* previous = nullptr;
    for (QWidget* control : std::initializer_list<QWidget*>{haftalik, aylik, aylik3, aylik6, yillik,
                                                            ozel, se1, hesapla}) {
        if (previous != nullptr)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }

    Dialogs& dialogs = services_.dialogs;
    new FocusInWatcher(se1, guarded(dialogs, [this] { se1Enter(se1); }));
    connect(hesapla, &QPushButton::clicked, this,
            guarded(dialogs, [this] { hesaplaClick(hesapla); }));
}

void Tayarf::se1Enter(QObject* /*Sender*/)
{
    // Entering the field picks the custom count even when its number stays.
    ozel->setChecked(true);
}

void Tayarf::hesaplaClick(QObject* /*Sender*/)
{
    const MainCalculation main = host_.calculation();
    // One box per message for the whole click: averaging a polar year would
    // otherwise open one for every day the sun never sets or never rises.
    const SunMessages::Batch batch(main.sunMessages);

    const int days = daysToAverage(*this);
    long double sum = 0.0L;
    for (int i = 0; i < days; ++i) {
        // Today is read for every day: a click may run across midnight.
        setDateQuietly(main.tarihedit, services_.clock.today().addDays(i));
        sum += main.runForNoonAltitude();
    }
    setDateQuietly(main.tarihedit, services_.clock.today());
    setCaption(sonuclbl, tiltCaption(90.0L - sum / days));
}
