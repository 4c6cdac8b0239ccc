#pragma once
// Where the boxes go: centred on the screen, or beside the game's window.
class QPoint;
class QRect;
class QSize;
class QWidget;

// Where a box goes so that it shows centred on the screen with its frame, which the window
// manager adds only once the box is shown: the owner's frame stands in for it.
QPoint CentredOnScreen(const QWidget& box, const QWidget* owner);

// Gives `box` its size and moves it to the centre of the screen, its owner's frame counted.
void CentreOnScreen(QWidget& box);

// The top-left corner for a box of outer size `box` beside the window whose frame covers
// `window`, on the free area `area` of the screen: right of the window, else left of it, below
// it or above it, the first side where the whole box fits within the area without covering the
// window, `gap` pixels off it and centred along that side as far as the area lets it; in the
// middle of the area where no side has room.
QPoint BesideWindow(const QRect& area, const QRect& window, const QSize& box, int gap);

// Gives `box` its size and moves it beside its owner's window (BesideWindow), both frames
// counted; to the screen's middle without an owner that shows.
void PlaceBesideOwner(QWidget& box);
