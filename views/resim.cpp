#include "views/resim.h"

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

} // namespace

Tresimf::Tresimf(Services& services, Source source)
    : services_(services), source_(std::move(source))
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
    // In the lower-left corner, clear of the sun's path and the panel.
    gungrafigi = makeButton(this, "gungrafigi", QStringLiteral("Gün Grafiği"),
                            QRect(8, kHeight - 33, 100, 25));
    // It takes no focus: a press hands the activation to the main window,
    // and a button that lost its focus on the way would not click.
    gungrafigi->setFocusPolicy(Qt::NoFocus);
    gungrafigi->setVisible(bool(source_.openDayChart));
    connect(gungrafigi, &QPushButton::clicked, this,
            guarded(services_.dialogs, [this] { gungrafigiClick(gungrafigi); }));

    resimf = this;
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
        graphWindowPlace(source_.mainWindow->frameGeometry(), QSize(kWidth, kHeight),
                         availableAreaOf(source_.mainWindow));
    setFixedSize(place.size());
    move(place.topLeft());
}

void Tresimf::FormActivate(QObject* /*Sender*/)
{
    // For display only: the main window keeps the keyboard.
    source_.mainWindow->show();
    source_.mainWindow->raise();
    source_.mainWindow->activateWindow();
}

void Tresimf::targetChanged()
{
    if (isVisible())
        gunesresim->setAngle(targetPictureAngle());
}

void Tresimf::motorAngleChanged()
{
    if (isVisible())
        panelresim->setAngle(RotatableImage::roundedAngle(source_.motorAngle()));
}

void Tresimf::gungrafigiClick(QObject* /*Sender*/)
{
    if (source_.openDayChart)
        source_.openDayChart();
}

qint16 Tresimf::targetPictureAngle() const
{
    return RotatableImage::roundedAngle(zenitra::textToFloat(source_.targetText()));
}
