/*
 * Works out where the main and graph windows stand on a screen and keeps shown windows inside it.
 * The placing functions are plain arithmetic on frame rectangles and share no state; only the last
 * few and the event filter query live widgets. The main window is placed first, leaving room above
 * it, and its rectangle then fixes the graph window's place. Frame sizes may be borrowed from
 * another window, because a window has no measurable frame before it is shown.
 */
#include "toolkit/windowplacement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The nearest start within [first, first + room) for a length `length`;
// a length longer than the room starts at `first`.
int keptWithin(int wanted, int length, int first, int room)
{
    // The inner max keeps the upper bound from falling below the lower, which std::clamp requires.
    // With first 0 and room 1920, a length of 400 wanted at 1800 starts at 1520.
    return std::clamp(wanted, first, std::max(first, first + room - length));
}

QMargins frameMarginsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

bool framed(const QWidget* window)
{
    return !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

// Moves a placed window back inside its screen's available area as it is
// shown: the show event comes before the window system maps it.
class InsideKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            // WA_Moved marks a window given an explicit position; without this test, the window
            // manager's own choice would be overridden.
            if (window->isWindow() && window->testAttribute(Qt::WA_Moved))
                window->move(
                    keptInside(window->pos(), frameSizeOf(window), availableAreaOf(window)));
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QPoint keptInside(QPoint wanted, QSize frame, const QRect& available)
{
    if (!available.isValid())
        return wanted;
    return {keptWithin(wanted.x(), frame.width(), available.left(), available.width()),
            keptWithin(wanted.y(), frame.height(), available.top(), available.height())};
}

QRect mainWindowPlace(QPoint designed, QSize mainFrame, QSize graphFrame, const QRect& available)
{
    if (!available.isValid())
        return {designed, mainFrame};
    // Left edges aligned where the wider of the two fits; otherwise both
    // start at the area's left edge, where the narrower still stands whole.
    const int left = keptWithin(designed.x(), std::max(mainFrame.width(), graphFrame.width()),
                                available.left(), available.width());
    const int bottomRoom = available.height() - mainFrame.height();
    int top = 0;
    if (graphFrame.height() + mainFrame.height() <= available.height())
        top = std::clamp(designed.y(), available.top() + graphFrame.height(),
                         available.top() + bottomRoom);
    else
        top = available.top() + std::max(0, bottomRoom);
    return {QPoint(left, top), mainFrame};
}

QRect graphWindowPlace(const QRect& mainFrame, QSize graphFrame, const QRect& available)
{
    const QPoint above(mainFrame.left(), mainFrame.top() - graphFrame.height());
    return {keptInside(above, graphFrame, available), graphFrame};
}

double graphWindowScale(QSize designed, int mainFrameHeight, const QRect& available)
{
    if (!available.isValid() || designed.isEmpty())
        return 1.0;
    // 1040 available less a main frame of 600 leaves 440, so a designed height of 880 gives 0.5.
    const double tall = double(available.height() - mainFrameHeight) / designed.height();
    const double wide = double(available.width()) / designed.width();
    return std::clamp(std::min(tall, wide), kSmallestGraphScale, 1.0);
}

QSize scaledSize(QSize designed, double scale)
{
    return scaledRect(QRect(QPoint(0, 0), designed), scale).size();
}

QRect scaledRect(const QRect& designed, double scale)
{
    // Edges, not sizes, are rounded: neighbours that touch when designed
    // still touch when scaled.
    const auto edge = [scale](int designedEdge) { return int(std::lround(designedEdge * scale)); };
    // QRect's corner points are inclusive, hence the - 1. At scale 0.5, left 3 and width 5 give
    // edges 2 and 4, so pixels 2 to 3; a neighbour designed at 8 starts at 4.
    return QRect(QPoint(edge(designed.left()), edge(designed.top())),
                 QPoint(edge(designed.left() + designed.width()) - 1,
                        edge(designed.top() + designed.height()) - 1));
}

QRect availableAreaOf(const QWidget* window)
{
    const QScreen* screen = window->screen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QSize frameSizeOf(const QWidget* window)
{
    const QMargins own = frameMarginsOf(window);
    // A frameless window keeps its null margins and must not borrow any.
    if (!own.isNull() || !framed(window))
        return window->size().grownBy(own);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* other : windows) {
        if (other == window || !other->isVisible() || !framed(other))
            continue;
        const QMargins margins = frameMarginsOf(other);
        if (!margins.isNull())
            return window->size().grownBy(margins);
    }
    return window->size();
}

void keepInsideWhenShown(QWidget* window)
{
    // The window is the filter's parent, so the filter is deleted with it.
    window->installEventFilter(new InsideKeeper(window));
}
