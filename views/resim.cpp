#include "views/resim.h"

#include "app/Unit1.h"

#include "port/services.h"
#include "toolkit/handlerguard.h"
#include "toolkit/numbers.h"
#include "toolkit/quietset.h"
#include "toolkit/rotatableimage.h"
#include "toolkit/windowplacement.h"
#include "toolkit/windowshell.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

Tresimf* resimf = nullptr;

namespace {

const QColor kBackground(0xBF, 0xE4, 0xF9);
const QColor kMenuColour(0xF0, 0xF0, 0xF0);
const QColor kWindowColour(Qt::white);

const QString kShowCaption = QStringLiteral("Grafik Göster");
const QString kCloseCaption = QStringLiteral("Grafik Kapat");

// The target field's number, as a picture's angle.
qint16 targetPictureAngle(const Tanaf& window)
{
    return RotatableImage::roundedAngle(zenitra::textToFloat(window.saataciedit->text()));
}

} // namespace

Tresimf::Tresimf(Services& services) : services_(services)
{
    setUpWindowFrame(this, "resimf", QStringLiteral("Eşzamanlı Grafik"), QSize(800, 471),
                     kBackground);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    // Painted in this order; the text lies above both pictures.
    gunesresim = makeRotatableImage(this, "gunesresim", QRect(0, 0, 800, 785),
                                    QStringLiteral(":/pictures/gunesresim.bmp"), QPoint(400, 392),
                                    kMenuColour);
    panelresim = makeRotatableImage(this, "panelresim", QRect(368, 176, 353, 295),
                                    QStringLiteral(":/pictures/panelresim.bmp"), QPoint(176, 147),
                                    kWindowColour);
    // The layout's angle; every showing replaces it before the window paints.
    panelresim->setAngle(90);
    Edit1 =
        new QLineEdit(QStringLiteral("YER DÜZLEMİNE GÖRE GÜNEŞİN BULUNMA DURUMUNU GÖSTERME"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(320, 384, 449, 24);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    Edit1->setFont(arial);
    setBaseColour(Edit1, Qt::yellow);

    resimf = this;
    if (anaf != nullptr) {
        Dialogs& dialogs = services_.dialogs;
        connect(anaf->saataciedit, &QLineEdit::textChanged, this,
                guarded(dialogs, [this] { targetChanged(); }));
        connect(anaf, &Tanaf::motoraciChanged, this,
                guarded(dialogs, [this] { motorAngleChanged(); }));
    }
}

Tresimf::~Tresimf()
{
    if (resimf == this)
        resimf = nullptr;
}

void Tresimf::showEvent(QShowEvent* event)
{
    runHandler(services_.dialogs, [this] { FormShow(this); });
    QWidget::showEvent(event);
}

bool Tresimf::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        runHandler(services_.dialogs, [this] { FormActivate(this); });
    return QWidget::event(event);
}

void Tresimf::FormShow(QObject* /*Sender*/)
{
    // Placed anew at every showing above the main window, whole on its
    // screen; it does not follow the main window's later moves. Borderless,
    // its frame is its size.
    const QRect place =
        graphWindowPlace(anaf->frameGeometry(), QSize(kWidth, kHeight), availableAreaOf(anaf));
    setFixedSize(place.size());
    move(place.topLeft());
}

void Tresimf::FormActivate(QObject* /*Sender*/)
{
    // For display only: the main window keeps the keyboard.
    anaf->show();
    anaf->raise();
    anaf->activateWindow();
}

void Tresimf::targetChanged()
{
    if (isVisible())
        gunesresim->setAngle(targetPictureAngle(*anaf));
}

void Tresimf::motorAngleChanged()
{
    if (isVisible())
        panelresim->setAngle(RotatableImage::roundedAngle(anaf->engine().motoraci));
}

void Tanaf::grafikbtnClick(QObject* /*Sender*/)
{
    if (grafikbtn->text() != kShowCaption) {
        setCaption(grafikbtn, kShowCaption);
        resimf->hide();
        return;
    }
    if (saataciedit->text().isEmpty()) {
        services().dialogs.message(QStringLiteral("Saat Açısını Giriniz"));
        return;
    }
    resimf->show();
    // On a screen too short for both the graph window stands behind the main
    // window, which stays whole in front of it.
    raise();
    resimf->panelresim->setAngle(RotatableImage::roundedAngle(engine().motoraci));
    // A target that does not convert ends the click here: the window shows,
    // the caption stays, and the next click runs the showing again.
    resimf->gunesresim->setAngle(targetPictureAngle(*this));
    setCaption(grafikbtn, kCloseCaption);
}
