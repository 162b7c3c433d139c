// The safety and status monitor: on every tick it keeps the daylight flag, then
// watches the lines. The line watch runs on every tick, whatever the fields say,
// since it is what switches both drive lines off when it finds them both on.

#include "app/Unit1.h"

#include "port/driveguard.h"
#include "port/lines.h"
#include "port/services.h"
#include "toolkit/errors.h"
#include "toolkit/rotatableimage.h"
#include "toolkit/statuspanels.h"
#include "toolkit/statusreports.h"
#include "tracker/daylight.h"
#include "tracker/linewatch.h"
#include "tracker/stopreports.h"

#include <QLineEdit>
#include <QTimeEdit>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// The motor picture turns this far on every tick that finds the motor running.
constexpr int kMotorTurnPerTick = 10;

// What status panel 0 and the motor panel's pictures show for one row.
struct RowDisplay
{
    enum class StatusPicture
    {
        Unchanged,
        Hidden,
        Forward,  // shown at 0
        Backward, // shown at 180
    };

    QString text;
    StatusPicture statusPicture;
    int motorTurn; // added to the motor picture's angle
};

RowDisplay displayOf(LineWatchRow row)
{
    using Picture = RowDisplay::StatusPicture;
    switch (row) {
    case LineWatchRow::BothDrivesOn:
        return {QStringLiteral("Dikkat! Sorun Var..."), Picture::Unchanged, 0};
    case LineWatchRow::ForwardEnd:
        return {QStringLiteral("Motor İleri Sonda"), Picture::Hidden, 0};
    case LineWatchRow::BackwardEnd:
        return {QStringLiteral("Motor Geri Sonda"), Picture::Hidden, 0};
    case LineWatchRow::RunningBackward:
        return {QStringLiteral("Motor Geri Sarıyor"), Picture::Backward, -kMotorTurnPerTick};
    case LineWatchRow::RunningForward:
        return {QStringLiteral("Motor İleri Sarıyor"), Picture::Forward, kMotorTurnPerTick};
    case LineWatchRow::Idle:
        break;
    }
    return {creditText(), Picture::Hidden, 0};
}

void showStatusPicture(RotatableImage* picture, qint16 angle)
{
    picture->setAngle(angle);
    picture->show();
}

void show(Tanaf& window, const RowDisplay& display)
{
    // Set on every tick, also when unchanged: the panel costs nothing then.
    window.Durum->setPanelText(0, display.text);
    switch (display.statusPicture) {
    case RowDisplay::StatusPicture::Unchanged:
        break;
    case RowDisplay::StatusPicture::Hidden:
        window.motordurumresim->hide();
        break;
    case RowDisplay::StatusPicture::Forward:
        showStatusPicture(window.motordurumresim, 0);
        break;
    case RowDisplay::StatusPicture::Backward:
        showStatusPicture(window.motordurumresim, 180);
        break;
    }
    if (display.motorTurn != 0) {
        // The picture's angle is a 16-bit whole number that wraps around and
        // draws modulo 360; it is never brought back into 0 to 360.
        window.motorresim->setAngle(
            RotatableImage::angleFromWide(window.motorresim->angle() + display.motorTurn));
    }
}

// The tick's first job: the daylight flag from the clock time, the sunrise and
// sunset fields and the target. What goes wrong here is reported in status
// panel 1 and ends only this job: the flag keeps its value and the line watch
// still runs.
void keepDaylight(Tanaf& window)
{
    // Sunrise and sunset texts that are no time are reported under the flag's
    // address; the target field reports its own failures.
    const void* timesCause = &window.gunduz;
    StatusReports& reports = window.statusReports();
    const QString sunriseText = window.dogusedit->text();
    const QString sunsetText = window.batisedit->text();
    if (sunsetText.isEmpty() || sunriseText.isEmpty()) {
        // Nothing calculated yet: the flag keeps its value.
        reports.clear(timesCause);
        return;
    }
    try {
        const DaylightClock clock =
            daylightClockOf(window.saatedit->time(), sunriseText, sunsetText);
        reports.clear(timesCause);
        window.gunduz =
            nextGunduz(window.gunduz, clock, [&window] { return window.targetAngle(); });
    } catch (const ReportedError&) {
        // the target field has raised it, and clears it when its text converts
    } catch (const zenitra::HandlerError& error) {
        reports.raise(timesCause, error.text());
    }
}

// The tick's second job: one read of the lines; both drive lines on are
// switched off at once. Returns the lines as they stand after it.
LineSnapshot watchLines(Tanaf& window)
{
    PortBackend& port = window.services().port;
    LineSnapshot lines;
    portoku(port, lines);
    const LineWatchRow row = lineWatchRow(lines);
    show(window, displayOf(row));
    if (row == LineWatchRow::BothDrivesOn) {
        lines.d0 = '0';
        lines.d1 = '0';
        portyaz(port, lines);
    }
    return lines;
}

// The tick's third job, where the operator asked for it: a drive line on while
// the reed line has not moved for the watch's time stops every run, whichever
// it is, and switches both drive lines off. The report stays until a drive
// next starts.
void watchMotor(Tanaf& window, const LineSnapshot& lines)
{
    const std::optional<std::chrono::nanoseconds> limit = window.services().run.motorWatch;
    if (!limit)
        return;
    MotorWatch& watch = window.motorWatch();
    const bool stalled = watch.stalled(lines, window.services().monotonic(), *limit);
    StatusReports& reports = window.statusReports();
    if (watch.driveStarted())
        reports.clear(&watch);
    if (!stalled)
        return;
    window.stopEveryRun();
    driveLinesOff(window.services().port);
    reports.raise(&watch, motorWatchStopText());
}

// The tick's first job: the word to the drive guard that the windows' thread
// is alive. A hold the guard put on the lines while the thread did not answer
// (or while the program was stopped) is taken note of here: every run stops,
// as after a motor-watch stop, and nothing resumes, automatic run included.
void answerGuard(Tanaf& window)
{
    DriveGuard* guard = window.services().guard;
    if (guard == nullptr)
        return;
    guard->alive();
    StatusReports& reports = window.statusReports();
    if (const std::optional<GuardHold> hold = guard->holdToNote()) {
        window.stopEveryRun();
        driveLinesOff(window.services().port);
        guard->holdNoted();
        reports.raise(guard, guardHoldText(*hold));
        // The operator's terminal, or the log of whoever started us, hears of it too.
        if (hold->cause == GuardHold::Cause::Stall)
            std::fprintf(stderr,
                         "zenitra: the drive guard switched the drive lines off: the windows' "
                         "thread did not answer for %.1f s; every run is stopped\n",
                         std::chrono::duration<double>(hold->silence).count());
        else
            std::fprintf(stderr,
                         "zenitra: the drive lines were switched off for SIG%s; every run is "
                         "stopped\n",
                         sigabbrev_np(hold->signalNumber));
        return;
    }
    if (window.runUnderWay())
        reports.clear(guard);
}

} // namespace

void Tanaf::guvenliktmrTimer(QObject* /*Sender*/)
{
    answerGuard(*this);
    keepDaylight(*this);
    watchMotor(*this, watchLines(*this));
}
