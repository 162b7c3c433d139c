// The calibration jog: the motor run by hand while the reed pulses are counted.

#include "settings/ayar.h"

#include "settings/look.h"

#include "port/lines.h"
#include "port/services.h"
#include "toolkit/errors.h"
#include "toolkit/handlerguard.h"
#include "toolkit/quietset.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowshell.h"
#include "toolkit/windowtimer.h"
#include "tracker/runcaptions.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <chrono>

namespace {

constexpr std::chrono::milliseconds kJogTick{5};
constexpr std::chrono::milliseconds kReedTick{1};

// What tells the forward and the backward jog apart. The jog itself is one
// algorithm, below.
struct JogDirection
{
    QPushButton* Tayarf::*button;
    bool Tayarf::*running; // its button reads "Durdur": from its first tick to its stop
    QString idleCaption;
    WindowTimer* Tayarf::*timer;
    bool ileriyon; // what a start sets, which picks the count's label
    QLabel* Tayarf::*countLabel;
    char LineSnapshot::*endSwitch;     // closed at the end it runs toward
    char d0, d1;                       // the drive lines while it runs
    QPushButton* Tayarf::*otherButton; // disabled by every tick, enabled by every stop
};

const JogDirection kForwardJog{&Tayarf::ileribtn,
                               &Tayarf::forwardJogRunning,
                               jogCaption(true, false),
                               &Tayarf::ileritmr,
                               true,
                               &Tayarf::ilerilbl,
                               &LineSnapshot::s5,
                               '1',
                               '0',
                               &Tayarf::geribtn};
const JogDirection kBackwardJog{&Tayarf::geribtn,
                                &Tayarf::backwardJogRunning,
                                jogCaption(false, false),
                                &Tayarf::geritmr,
                                false,
                                &Tayarf::gerilbl,
                                &LineSnapshot::s4,
                                '0',
                                '1',
                                &Tayarf::ileribtn};

// Whole reed pulses (two level changes each, rounded down), at least three
// digits: the label does not grow to fit a fourth.
QString pulseCountText(int levelChanges)
{
    return QString::number(levelChanges / 2).rightJustified(3, u'0');
}

// The jog under way or not, and its button's caption with it.
void showJog(Tayarf& window, const JogDirection& jog, bool running)
{
    window.*jog.running = running;
    setCaption(window.*jog.button, jogCaption(jog.ileriyon, running));
}

// Both drive lines off from a fresh read into the jog's snapshot.
void switchDriveOff(PortBackend& port, LineSnapshot& lines)
{
    portoku(port, lines);
    writeDriveLinesOff(port, lines);
}

QPushButton* makeJogButton(QWidget* group, const char* name, const QString& caption, int top)
{
    return makeButton(group, name, caption, QRect(16, top, 75, 25));
}

QLabel* makeCountLabel(QWidget* group, const char* name, int top, int width)
{
    auto* label = new QLabel(QStringLiteral("100"), group);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(96, top, width, 24);
    styleReadout(label);
    return label;
}

void startOrStop(Tayarf& window, const JogDirection& jog, PortBackend& port)
{
    // The caption is the button's state. A start only arms the timer: the
    // caption, the other button and the lines are its first tick's to set.
    if (!(window.*jog.running)) {
        (window.*jog.timer)->setEnabled(true);
        window.darbesayac = 0;
        window.ileriyon = jog.ileriyon;
        return;
    }
    showJog(window, jog, false);
    (window.*jog.timer)->setEnabled(false);
    switchDriveOff(port, window.jogLines);
    (window.*jog.otherButton)->setEnabled(true);
    window.reedokutmr->setEnabled(false);
}

void jogTick(Tayarf& window, const JogDirection& jog, PortBackend& port, char& sonreed)
{
    (window.*jog.otherButton)->setEnabled(false);
    showJog(window, jog, true);

    LineSnapshot& lines = window.jogLines;
    portoku(port, lines);
    if (lines.*jog.endSwitch == '0') {
        // The second read is the one the reed-reading tick counts from. The
        // jog moves the panel without counting its angle: only the main
        // window's last reed level follows, so that its next drive counts
        // only what moved after this tick.
        portoku(port, lines);
        if (sonreed != lines.s3)
            sonreed = lines.s3;
        window.reedokutmr->setEnabled(true);
        writeDriveLines(port, lines, jog.d0, jog.d1);
        return;
    }
    // At its end switch; a jog started there stops here without moving.
    writeDriveLines(port, lines, '0', '0');
    (window.*jog.timer)->setEnabled(false);
    window.reedokutmr->setEnabled(false);
    showJog(window, jog, false);
    (window.*jog.otherButton)->setEnabled(true);
}

} // namespace

void Tayarf::buildJogGroup()
{
    motorayar = new QGroupBox(QStringLiteral("     Ayar "), this);
    motorayar->setObjectName(QStringLiteral("motorayar"));
    motorayar->setGeometry(264, 8, 145, 90);
    ileribtn = makeJogButton(motorayar, "ileribtn", kForwardJog.idleCaption, 24);
    ilerilbl = makeCountLabel(motorayar, "ilerilbl", 24, 33);
    geribtn = makeJogButton(motorayar, "geribtn", kBackwardJog.idleCaption, 56);
    gerilbl = makeCountLabel(motorayar, "gerilbl", 56, 34);
    QWidget::setTabOrder(ileribtn, geribtn);

    ileritmr = new WindowTimer(QStringLiteral("ileritmr"), kJogTick, this);
    geritmr = new WindowTimer(QStringLiteral("geritmr"), kJogTick, this);
    reedokutmr = new WindowTimer(QStringLiteral("reedokutmr"), kReedTick, this);

    Dialogs& dialogs = services_.dialogs;
    connect(ileribtn, &QPushButton::clicked, this,
            guarded(dialogs, [this] { ileribtnClick(ileribtn); }));
    connect(geribtn, &QPushButton::clicked, this,
            guarded(dialogs, [this] { geribtnClick(geribtn); }));

    // A tick never opens a box: one would stop its timer, and the jog's line
    // with it, until it was closed. Nothing in the jog converts a text, so
    // nothing should ever be reported.
    using Handler = void (Tayarf::*)(QObject*);
    const auto connectTick = [this](WindowTimer* timer, Handler handler) {
        connect(timer, &WindowTimer::tick, this, [this, timer, handler] {
            runTick(host_.reports(), timer, [&] { (this->*handler)(timer); });
        });
    };
    connectTick(ileritmr, &Tayarf::ileritmrTimer);
    connectTick(geritmr, &Tayarf::geritmrTimer);
    connectTick(reedokutmr, &Tayarf::reedokutmrTimer);
}

void Tayarf::ileribtnClick(QObject* /*Sender*/)
{
    startOrStop(*this, kForwardJog, services_.port);
}

void Tayarf::geribtnClick(QObject* /*Sender*/)
{
    startOrStop(*this, kBackwardJog, services_.port);
}

void Tayarf::ileritmrTimer(QObject* /*Sender*/)
{
    jogTick(*this, kForwardJog, services_.port, host_.engine().sonreed);
}

void Tayarf::geritmrTimer(QObject* /*Sender*/)
{
    jogTick(*this, kBackwardJog, services_.port, host_.engine().sonreed);
}

void Tayarf::reedokutmrTimer(QObject* /*Sender*/)
{
    // It reads no port: it counts from the level the last running jog tick
    // read. Until it has seen a level it holds none, so its first look always
    // counts one change.
    if (ayarreed == jogLines.s3)
        return;
    ayarreed = jogLines.s3;
    ++darbesayac;
    const JogDirection& started = ileriyon ? kForwardJog : kBackwardJog;
    setCaption(this->*started.countLabel, pulseCountText(darbesayac));
}

bool Tayarf::jogging() const
{
    return ileritmr->isEnabled() || geritmr->isEnabled();
}

void Tayarf::stopJog()
{
    // Only a jog under way has a line to switch off; with none, nothing is
    // written, so that closing after no jog leaves the port to the others.
    const bool wasJogging = jogging();
    for (const JogDirection* jog : {&kForwardJog, &kBackwardJog}) {
        (this->*jog->timer)->setEnabled(false);
        showJog(*this, *jog, false);
        (this->*jog->button)->setEnabled(true);
    }
    reedokutmr->setEnabled(false);
    if (wasJogging)
        switchDriveOff(services_.port, jogLines);
}
