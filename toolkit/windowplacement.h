#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where the windows stand on the screen. The rules are functions of the
// screen's available area (the screen less its panels) and the windows' frame
// sizes, title bar and borders included; all places are frame rectangles.

// The top-left corner nearest to `wanted` that keeps a frame of `frame` size
// wholly inside `available`. A frame wider or taller than the area keeps its
// left or top edge on the area's. An invalid area leaves `wanted` as it is.
QPoint keptInside(QPoint wanted, QSize frame, const QRect& available);

// The main window's place: its designed top-left corner, moved down as far as
// the graph window needs to stand whole above it, and whole inside the area.
// Where the area is too short for both, the main window stands at the area's
// bottom, so that the graph window above it shows as much as it can behind it.
// Left edges stay aligned where the area is wide enough for the wider window.
QRect mainWindowPlace(QPoint designed, QSize mainFrame, QSize graphFrame, const QRect& available);

// The graph window's place: its bottom on the main window's top, left edges
// aligned, then kept inside the area. It covers the main window only where
// the area is too short for both.
QRect graphWindowPlace(const QRect& mainFrame, QSize graphFrame, const QRect& available);

// The graph window draws its pictures no smaller than this share of their
// designed size; an area too short even then has it over the main window's top.
inline constexpr double kSmallestGraphScale = 0.25;

// How far the graph window's pictures are scaled on an area: 1 where the
// designed window stands whole above a main window frame `mainFrameHeight`
// high, otherwise the largest scale at which it does (and keeps to the area's
// width), but never below kSmallestGraphScale. An invalid area gives 1.
double graphWindowScale(QSize designed, int mainFrameHeight, const QRect& available);

// A designed size or rectangle at a scale, each edge rounded to the nearest pixel.
QSize scaledSize(QSize designed, double scale);
QRect scaledRect(const QRect& designed, double scale);

// The available area of the screen the window stands on (or will, before it
// is shown), or an invalid rectangle when there is no screen.
QRect availableAreaOf(const QWidget* window);

// The window's frame size: its own frame once the window system has given it
// one, otherwise its size with the frame margins of another window already
// framed (a window not yet shown has none to measure), or no margins at all
// where no window has a frame (no window manager).
QSize frameSizeOf(const QWidget* window);

// Keeps the window wholly inside its screen's available area at every
// showing, from the place it was given or left at. A window that was never
// placed is left to the window manager.
void keepInsideWhenShown(QWidget* window);
