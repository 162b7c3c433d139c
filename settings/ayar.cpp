#include "settings/ayar.h"

#include "app/Unit1.h"

#include "port/lines.h"
#include "port/services.h"
#include "toolkit/handlerguard.h"
#include "toolkit/rotatableimage.h"
#include "toolkit/spinedit.h"
#include "toolkit/windowshell.h"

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
const QColor kFieldColour(0xE6, 0xF3, 0xFB);

SpinEdit* makeSpin(QWidget* parent, const char* name, const QRect& place, int minimum, int maximum,
                   int value)
{
    auto* spin = new SpinEdit(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setGeometry(place);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    setBaseColour(spin, kFieldColour);
    return spin;
}

// A bitmap button of the cancel kind with the cancel glyph. Enter does not
// click it: the window has no default button.
QPushButton* makeCancelButton(QWidget* parent, const char* name, const QString& caption,
                              const QRect& place)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    button->setAutoDefault(false);
    button->setIcon(glyph(QStringLiteral("cikis")));
    return button;
}

} // namespace

Tayarf::Tayarf(Services& services) : services_(services)
{
    setUpWindowFrame(this, "ayarf", QStringLiteral("AYARLAR"), QSize(419, 426), kSkyBlue);
    setDialogBorder(this);
    setWindowIcon(programIcon());
    move(347, 134);

    buildLayout();
    setTabOrder();
    connectHandlers();

    ayarf = this;
    runHandler(services_.dialogs, [this] { FormCreate(this); });
}

Tayarf::~Tayarf()
{
    // Nothing drives on once the window is gone.
    stopJog();
    if (ayarf == this)
        ayarf = nullptr;
}

void Tayarf::buildLayout()
{
    // Rows in the order of the designed layout; children of a group follow it.
    buildPlacesGroup();
    buildJogGroup();
    buildTiltGroup();
    Label5 = makeLabel(this, "Label5", QStringLiteral("Hassasiyet Değ."), 264, 288);
    hassasiyet = makeSpin(this, "hassasiyet", QRect(352, 280, 57, 22), 1, 10, 2);
    cikis = makeCancelButton(this, "cikis", QStringLiteral("&Çıkış"), QRect(264, 312, 145, 29));
}

void Tayarf::setTabOrder()
{
    // The window's own controls by their tab index; a group's controls follow
    // the group in theirs.
    QList<QWidget*> chain;
    for (QWidget* control : {static_cast<QWidget*>(yersec), static_cast<QWidget*>(motorayar),
                             static_cast<QWidget*>(cikis), static_cast<QWidget*>(hassasiyet),
                             static_cast<QWidget*>(yukseklikhesap)}) {
        if (control != nullptr)
            chain.append(control);
    }
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    // The first control in the tab order has the focus when the window opens.
    chain.front()->setFocus();
}

void Tayarf::connectHandlers()
{
    Dialogs& dialogs = services_.dialogs;
    connect(cikis, &QPushButton::clicked, this, guarded(dialogs, [this] { cikisClick(cikis); }));
}

void Tayarf::FormCreate(QObject* /*Sender*/)
{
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

int Tayarf::hassasiyetValue() const
{
    // The spin's minimum is 1, which is what a text that holds no whole number reads as.
    return hassasiyet->value();
}

void Tanaf::AyarlarClick(QObject* /*Sender*/)
{
    ayarf->exec();
}
