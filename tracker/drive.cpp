// The drive ticks, manual run and the angle dialog.

#include "app/Unit1.h"

#include "port/lines.h"
#include "port/services.h"
#include "toolkit/dialogs.h"
#include "toolkit/numbers.h"
#include "toolkit/quietset.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

const QString kManualRunIdle = QStringLiteral("Manuel Çalıştır");
const QString kStop = QStringLiteral("Durdur");
const QString kAutomaticRunIdle = QStringLiteral("Otomatik Çalıştır");

// Manual run moves the panel only when the target is more than this far off.
constexpr long double kManualRunDeadBand = 1.0L;

bool below(long double angle, long double target)
{
    return angle < target;
}

bool above(long double angle, long double target)
{
    return angle > target;
}

// What tells the forward and the backward drive tick apart. The tick itself is
// one algorithm, driveTick below.
struct Drive
{
    WindowTimer* Tanaf::*timer;    // its own timer, the one its stop disables
    char LineSnapshot::*endSwitch; // closed at the end it drives toward
    int sign;                      // +1: each reed change adds half a step; -1: takes it off
    // The backward tick shows "Durdur" even under automatic run, the forward
    // tick only outside it: automatic run drives forward with the manual-run
    // button idle.
    bool stopCaptionUnderAutomaticRun;
    bool (*shortOfTarget)(long double angle, long double target); // keeps driving while true
    char d0, d1;                                                  // the drive lines while it drives
};

constexpr Drive kForward{&Tanaf::ileritmr, &LineSnapshot::s5, +1, false, below, '1', '0'};
constexpr Drive kBackward{&Tanaf::geritmr, &LineSnapshot::s4, -1, true, above, '0', '1'};

// One level change of the reed line is half a step, taken in extended precision.
long double halfStep(float stepAngle)
{
    return static_cast<long double>(stepAngle) / 2;
}

void writeDriveLines(PortBackend& port, LineSnapshot& lines, char d0, char d1)
{
    lines.d0 = d0;
    lines.d1 = d1;
    portyaz(port, lines);
}

// Ends the drive in this tick: its own timer off, the manual-run button idle,
// both drive lines off and the other lines written back as `lines` read them.
void stopDrive(Tanaf& window, const Drive& drive, LineSnapshot& lines)
{
    (window.*drive.timer)->setEnabled(false);
    setCaption(window.manuelcalistir, kManualRunIdle);
    writeDriveLines(window.services().port, lines, '0', '0');
}

void driveTick(Tanaf& window, const Drive& drive)
{
    PortBackend& port = window.services().port;
    if (drive.stopCaptionUnderAutomaticRun || window.otomatikcalistir->text() == kAutomaticRunIdle)
        setCaption(window.manuelcalistir, kStop);

    LineSnapshot lines;
    portoku(port, lines);
    // At the end it drives toward, the drive stops before the target is read,
    // so that a target that does not convert cannot keep the motor on there.
    if (lines.*drive.endSwitch != '0') {
        stopDrive(window, drive, lines);
        return;
    }

    portoku(port, lines);
    // One sample of the reed line per tick: both rising and falling levels
    // count, at most one change per tick.
    if (window.sonreed != lines.s3) {
        window.sonreed = lines.s3;
        window.motoraci += drive.sign * halfStep(window.adimaci);
        window.showMotorAngle();
        emit window.motoraciChanged();
    }

    long double target = 0.0L;
    try {
        target = window.targetAngle();
    } catch (const zenitra::HandlerError&) {
        // Without a target the motor must not run on: stop, then let the tick
        // report the error (once, in the status bar, however often it recurs).
        stopDrive(window, drive, lines);
        throw;
    }
    if (drive.shortOfTarget(window.motoraci, target))
        writeDriveLines(port, lines, drive.d0, drive.d1);
    else
        stopDrive(window, drive, lines);
}

} // namespace

void Tanaf::ileritmrTimer(QObject* /*Sender*/)
{
    driveTick(*this, kForward);
}

void Tanaf::geritmrTimer(QObject* /*Sender*/)
{
    driveTick(*this, kBackward);
}

void Tanaf::manuelcalistirClick(QObject* /*Sender*/)
{
    LineSnapshot lines;
    portoku(services().port, lines);
    const auto stopManualRun = [&] {
        ileritmr->setEnabled(false);
        geritmr->setEnabled(false);
        setCaption(manuelcalistir, kManualRunIdle);
        writeDriveLines(services().port, lines, '0', '0');
    };

    // The caption is the button's state: anything but the idle caption means
    // a run is under way. A reset that took over from a manual run leaves the
    // caption reading "Durdur", and a button that says so stops the motor:
    // the reset ends where the panel is, and motoraci keeps its count (the
    // reset counts no reed changes) until a reset next reaches home.
    if (manuelcalistir->text() != kManualRunIdle) {
        resettmr->setEnabled(false);
        stopManualRun();
        return;
    }
    const long double target = targetAngle();
    if (std::fabs(target - motoraci) <= kManualRunDeadBand) {
        stopManualRun();
        return;
    }
    // The started timer's first tick sets the caption and switches its line on.
    if (motoraci < target) {
        ileritmr->setEnabled(true);
        geritmr->setEnabled(false);
    } else {
        geritmr->setEnabled(true);
        ileritmr->setEnabled(false);
    }
}

void Tanaf::motoracilblDblClick(QObject* /*Sender*/)
{
    const QString home = QStringLiteral("24");
    QString text = services().dialogs.input(QStringLiteral("Motor Açı Değeri"),
                                            QStringLiteral("Motor açısını giriniz"), home);
    if (text.isEmpty())
        text = home;
    // A text that does not convert ends the handler here, the angle as it was.
    motoraci = zenitra::textToFloat(text);
    showMotorAngle();
}
