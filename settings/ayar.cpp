#include "settings/ayar.h"

#include "settings/look.h"

#include "port/lines.h"
#include "port/services.h"
#include "solar/averagetilt.h"
#include "toolkit/handlerguard.h"
#include "toolkit/quietset.h"
#include "toolkit/rotatableimage.h"
#include "toolkit/spinedit.h"
#include "toolkit/windowplacement.h"
#include "toolkit/windowshell.h"
#include "tracker/calibrationjog.h"
#include "tracker/trackerengine.h"

#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

Tayarf* ayarf = nullptr;

namespace {

const QColor kSkyBlue(0xA6, 0xCA, 0xF0);

// A bitmap button of the cancel kind with the cancel glyph.
QPushButton* makeCancelButton(QWidget* parent, const char* name, const QString& caption,
                              const QRect& place)
{
    QPushButton* button = makeButton(parent, name, caption, place);
    button->setIcon(glyph(QStringLiteral("iptal")));
    return button;
}

} // namespace

Tayarf::Tayarf(Services& services, SettingsHost& host) : services_(services), host_(host)
{
    setUpWindowFrame(this, "ayarf", QStringLiteral("AYARLAR"), QSize(419, 426), kSkyBlue);
    setDialogBorder(this);
    setWindowIcon(programIcon());
    move(347, 134);
    keepInsideWhenShown(this);

    buildLayout();
    setTabOrder();
    connectHandlers();

    ayarf = this;
    runHandler(services_.dialogs, [this] { FormCreate(this); });
}

Tayarf::~Tayarf()
{
    // Nothing drives on once the window is gone.
    host_.showJog(nullptr);
    host_.toEngine([](TrackerEngine& engine) { engine.jog().stop(); });
    if (ayarf == this)
        ayarf = nullptr;
}

void Tayarf::buildLayout()
{
    // Controls are made in the window's tab order (the places group, the jog
    // group, the exit button, the tolerance, the average tilt group), which
    // becomes the window's focus chain; each group makes its own in theirs.
    buildPlacesGroup();
    buildJogGroup();
    cikis = makeCancelButton(this, "cikis", QStringLiteral("&Çıkış"), QRect(264, 312, 145, 29));
    Label5 = makeLabel(this, "Label5", QStringLiteral("Hassasiyet Değ."), 264, 288);
    hassasiyet = makeSpinEdit(this, "hassasiyet", QRect(352, 280, 57, 22), 1, 10, 2);
    setBaseColour(hassasiyet, kFieldColour);
    connect(hassasiyet, &SpinEdit::textChanged, this,
            [this] { host_.toleranceChanged(hassasiyetValue()); });
    host_.toleranceChanged(hassasiyetValue());
    buildTiltGroup();
}

void Tayarf::setTabOrder()
{
    // The focus chain is the order of making (above). The first control in
    // the tab order has the focus when the window opens.
    yersec->setFocus();
}

void Tayarf::connectHandlers()
{
    Dialogs& dialogs = services_.dialogs;
    connect(cikis, &QPushButton::clicked, this, guarded(dialogs, [this] { cikisClick(cikis); }));
}

void Tayarf::FormCreate(QObject* /*Sender*/)
{
    setCaption(sonuclbl, QString());
    setCaption(ilerilbl, QStringLiteral("000"));
    setCaption(gerilbl, QStringLiteral("000"));
    // The places come from the file, and the main window's place combo with
    // them; a file that cannot be read ends the creation here.
    yukleClick(yukle);
    QComboBox* combo = host_.placeCombo();
    selectQuietly(combo, 0);
    // An empty file gives no place to pick, and nothing to complain of.
    if (combo->currentIndex() >= 0)
        host_.placePicked();
}

void Tayarf::cikisClick(QObject* /*Sender*/)
{
    // Closing ends the modal showing with the cancel result. A click on the
    // button has moved the focus to it first, which brought the tolerance
    // into range; Esc and the close box move no focus and leave it as typed.
    close();
}

void Tayarf::keyPressEvent(QKeyEvent* event)
{
    // The exit button is the window's cancel button: Esc clicks it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        runHandler(services_.dialogs, [this] { cikisClick(cikis); });
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tayarf::hideEvent(QHideEvent* event)
{
    host_.toEngine([](TrackerEngine& engine) { engine.jog().stop(); });
    QDialog::hideEvent(event);
}

int Tayarf::hassasiyetValue() const
{
    // The spin's minimum is 1, which is what a text that holds no whole number reads as.
    return hassasiyet->value();
}
