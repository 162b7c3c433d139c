// The calibration jog's group: the motor run by hand while the reed pulses are
// counted. The jog itself is the tracker engine's.

#include "settings/ayar.h"

#include "settings/look.h"

#include "port/services.h"
#include "toolkit/handlerguard.h"
#include "toolkit/quietset.h"
#include "toolkit/windowshell.h"
#include "tracker/calibrationjog.h"
#include "tracker/runcaptions.h"
#include "tracker/trackerengine.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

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

} // namespace

void Tayarf::buildJogGroup()
{
    motorayar = new QGroupBox(QStringLiteral("     Ayar "), this);
    motorayar->setObjectName(QStringLiteral("motorayar"));
    motorayar->setGeometry(264, 8, 145, 90);
    ileribtn = makeJogButton(motorayar, "ileribtn", jogCaption(true, false), 24);
    ilerilbl = makeCountLabel(motorayar, "ilerilbl", 24, 33);
    geribtn = makeJogButton(motorayar, "geribtn", jogCaption(false, false), 56);
    gerilbl = makeCountLabel(motorayar, "gerilbl", 56, 34);
    QWidget::setTabOrder(ileribtn, geribtn);

    // The jog is the engine's: the window shows it and sends its clicks. A
    // start the engine refuses (another run under way) says why in a box.
    Dialogs& dialogs = services_.dialogs;
    connect(ileribtn, &QPushButton::clicked, this,
            guarded(dialogs, [this] { ileribtnClick(ileribtn); }));
    connect(geribtn, &QPushButton::clicked, this,
            guarded(dialogs, [this] { geribtnClick(geribtn); }));
    host_.showJog(this);
}

void Tayarf::ileribtnClick(QObject* /*Sender*/)
{
    host_.toEngine([](TrackerEngine& engine) { engine.jog().ileribtnClick(); });
}

void Tayarf::geribtnClick(QObject* /*Sender*/)
{
    host_.toEngine([](TrackerEngine& engine) { engine.jog().geribtnClick(); });
}

void Tayarf::showJogRunning(bool forward, bool running)
{
    QPushButton* button = forward ? ileribtn : geribtn;
    QPushButton* other = forward ? geribtn : ileribtn;
    setCaption(button, jogCaption(forward, running));
    other->setEnabled(!running);
}

void Tayarf::showPulseCount(bool ileriyon, int darbesayac)
{
    setCaption(ileriyon ? ilerilbl : gerilbl, pulseCountText(darbesayac));
}
