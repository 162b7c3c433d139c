// Automatic run: the panel follows the sun forward through the day and is
// brought home for the night.

#include "app/Unit1.h"

#include "port/lines.h"
#include "port/services.h"
#include "settings/ayar.h"
#include "toolkit/quietset.h"
#include "toolkit/windowtimer.h"
#include "tracker/daylight.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include <array>

namespace {

const QString kAutomaticRunIdle = QStringLiteral("Otomatik Çalıştır");
const QString kStop = QStringLiteral("Durdur");

// A target this far round, with the panel at its forward end, is the night side.
constexpr long double kNightThreshold = 200.0L;

// The buttons automatic run locks while it runs, in the order it locks and
// frees them: every command that would move the panel or change the inputs
// under it.
std::array<QPushButton*, 5> lockedButtons(const Tanaf& window)
{
    return {window.manuelcalistir, window.resetbtn, window.Ayarlar, window.formulbul,
            window.girdilerial};
}

// The input fields automatic run locks with the buttons: every tick
// calculates from them, so a value typed half-way ("4" on the way from
// "39.93" to "41") would steer the panel.
std::array<QWidget*, 8> lockedInputs(const Tanaf& window)
{
    return {window.tarihedit, window.saatedit,   window.saatdilimiedit, window.gunisigiedit,
            window.enlemedit, window.boylamedit, window.yeredit,        window.saataciedit};
}

// Automatic run off or on: caption, timer and locks together. The third state,
// halted, is a reset tick's doing: it disables the timer and leaves the rest.
void setAutomaticRun(Tanaf& window, bool on)
{
    setCaption(window.otomatikcalistir, on ? kStop : kAutomaticRunIdle);
    window.otomatikcalistirtmr->setEnabled(on);
    for (QPushButton* button : lockedButtons(window))
        button->setEnabled(!on);
    for (QWidget* input : lockedInputs(window))
        input->setEnabled(!on);
}

// Whether the panel, if it is out, goes home for the night: judged by the
// clock and the sunrise and sunset fields of the calculation just made, not
// by the daylight flag alone, which the monitor sets only once the sun is up
// and clears at sunset, and which a sunset past midnight leaves set until
// sunrise. Empty fields mean no calculation has been made yet.
NightReturn nightReturnNow(const Tanaf& window, const LineSnapshot& lines)
{
    const QString sunrise = window.dogusedit->text();
    const QString sunset = window.batisedit->text();
    if (sunrise.isEmpty() || sunset.isEmpty())
        return NightReturn::None;
    return nightReturnOf(window.gunduz, daylightClockOf(window.saatedit->time(), sunrise, sunset),
                         lines.s4 == '0');
}

// Whether a run that came home to wait for the morning may move the panel
// again: the flag set inside the daylight window. The flag alone is not
// enough, since a sunset past midnight the day before leaves it set until
// sunrise.
bool morningHasCome(const Tanaf& window)
{
    return window.gunduz &&
           inDaylightWindow(daylightClockOf(window.saatedit->time(), window.dogusedit->text(),
                                            window.batisedit->text()));
}

} // namespace

void Tanaf::otomatikcalistirClick(QObject* /*Sender*/)
{
    LineSnapshot lines;
    portoku(services().port, lines);
    if (otomatikcalistir->text() == kAutomaticRunIdle) {
        // The first tick decides what moves; starting writes nothing.
        waitingForMorning = false;
        setAutomaticRun(*this, true);
        return;
    }
    setAutomaticRun(*this, false);
    // A move under way, forward or a reset, stops where it is; motoraci keeps
    // the count it has.
    ileritmr->setEnabled(false);
    resettmr->setEnabled(false);
    lines.d0 = '0';
    lines.d1 = '0';
    portyaz(services().port, lines);
}

void Tanaf::otomatikcalistirtmrTimer(QObject* /*Sender*/)
{
    // The end switches as they were before this tick's calculation.
    LineSnapshot lines;
    portoku(services().port, lines);
    girdilerialClick(girdilerial);
    formulbulRun(RunOrigin::Timer);

    // After the day the panel goes home, wherever it stopped: the last evening
    // target may lie short of the forward end switch, and the target reaches
    // the night threshold only hours after sunset, or not before midnight at
    // all in the far north. The reset halts automatic run; the operator
    // starts the next day's tracking, unless the run is unattended. A panel
    // still out before sunrise goes home too, and the run, started for the
    // day to come, waits for its morning.
    if (const NightReturn night = nightReturnNow(*this, lines); night != NightReturn::None) {
        startNightReturn(night == NightReturn::WaitForMorning);
        return;
    }
    // Only a run that waits for the morning ticks through its reset; the
    // reset owns the motor.
    if (resettmr->isEnabled())
        return;
    if (waitingForMorning) {
        if (!morningHasCome(*this))
            return;
        waitingForMorning = false;
    }
    if (!gunduz)
        return;

    // The forward tick drives on until motoraci reaches the target, so every
    // move is longer than the tolerance.
    if (targetAngle() - motoraci > ayarf->hassasiyetValue()) {
        ileritmr->setEnabled(true);
        return;
    }
    if (lines.s5 == '1' && targetAngle() >= kNightThreshold)
        startNightReturn(false);
}
