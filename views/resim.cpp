#include "views/resim.h"

#include "port/services.h"
#include "toolkit/handlerguard.h"
#include "toolkit/numbers.h"
#include "toolkit/quietset.h"
#include "toolkit/rotatableimage.h"
#include "toolkit/windowplacement.h"
#include "toolkit/windowshell.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <utility>

Tresimf* resimf = nullptr;

namespace {

const QColor kBackground(0xBF, 0xE4, 0xF9);
const QColor kMenuColour(0xF0, 0xF0, 0xF0);
const QColor kWindowColour(Qt::white);

// The designed places, at scale 1.
const QRect kSunPlace(0, 0, 800, 785);
const QRect kPanelPlace(368, 176, 353, 295);
const QRect kTextPlace(320, 384, 449, 24);
constexpr int kTextPixels = 13;
constexpr int kSmallestTextPixels = 6;
// The text box's frame and inner margins, both sides.
constexpr int kTextMargins = 8;
// The day chart's button, in the lower-left corner at every scale.
constexpr QSize kDayChartButton(100, 25);
constexpr int kDayChartButtonMargin = 8;

} // namespace

Tresimf::Tresimf(Services& services, Source source)
    : services_(services), source_(std::move(source))
{
    setUpWindowFrame(this, "resimf", QStringLiteral("Eşzamanlı Grafik"), QSize(800, 471),
                     kBackground);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    // Painted in this order; the text lies above both pictures.
    gunesresim = makeRotatableImage(this, "gunesresim", kSunPlace,
                                    QStringLiteral(":/pictures/gunesresim.bmp"), QPoint(400, 392),
                                    kMenuColour);
    panelresim = makeRotatableImage(this, "panelresim", kPanelPlace,
                                    QStringLiteral(":/pictures/panelresim.bmp"), QPoint(176, 147),
                                    kWindowColour);
    // The layout's angle; every showing replaces it before the window paints.
    panelresim->setAngle(90);
    Edit1 =
        new QLineEdit(QStringLiteral("YER DÜZLEMİNE GÖRE GÜNEŞİN BULUNMA DURUMUNU GÖSTERME"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    setBaseColour(Edit1, Qt::yellow);
    gungrafigi = makeButton(this, "gungrafigi", QStringLiteral("Gün Grafiği"), QRect());
    // It takes no focus: a press hands the activation to the main window,
    // and a button that lost its focus on the way would not click.
    gungrafigi->setFocusPolicy(Qt::NoFocus);
    gungrafigi->setVisible(bool(source_.openDayChart));
    layOut(1.0);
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

void Tresimf::layOut(double scale)
{
    scale_ = scale;
    for (auto [picture, place] :
         {std::pair(gunesresim, kSunPlace), std::pair(panelresim, kPanelPlace)}) {
        picture->setDesignedSize(place.size());
        picture->setGeometry(scaledRect(place, scale));
    }
    Edit1->setGeometry(scaledRect(kTextPlace, scale));
    // The whole text from its first letter: as large as the scale makes it,
    // a pixel or two smaller where rounding leaves the box too narrow for it.
    QFont arial(QStringLiteral("Arial"));
    int pixels = std::max(kSmallestTextPixels, int(std::lround(kTextPixels * scale)));
    for (; pixels > kSmallestTextPixels; --pixels) {
        arial.setPixelSize(pixels);
        if (QFontMetrics(arial).horizontalAdvance(Edit1->text()) + kTextMargins <= Edit1->width())
            break;
    }
    arial.setPixelSize(pixels);
    Edit1->setFont(arial);
    Edit1->setCursorPosition(0);
    // Clear of the sun's path and the panel; it keeps its size, so that a
    // finger on a small touch screen still finds it.
    const int bottom = scaledSize(QSize(kWidth, kHeight), scale).height();
    const QPoint corner(kDayChartButtonMargin,
                        bottom - kDayChartButtonMargin - kDayChartButton.height());
    gungrafigi->setGeometry(QRect(corner, kDayChartButton));
}

void Tresimf::FormShow(QObject* /*Sender*/)
{
    // Placed anew at every showing above the main window, whole on its
    // screen; it does not follow the main window's later moves. Borderless,
    // its frame is its size. On a screen too short for both its pictures
    // shrink until it stands whole above the main window, which then never
    // covers it when it is raised.
    const QRect area = availableAreaOf(source_.mainWindow);
    const double scale =
        graphWindowScale(QSize(kWidth, kHeight), frameSizeOf(source_.mainWindow).height(), area);
    const QRect place = graphWindowPlace(source_.mainWindow->frameGeometry(),
                                         scaledSize(QSize(kWidth, kHeight), scale), area);
    setFixedSize(place.size());
    layOut(scale);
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
