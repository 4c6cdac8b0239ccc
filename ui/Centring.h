#pragma once
// Boxes centred on the screen.
class QPoint;
class QWidget;

// Where a box goes so that it shows centred on the screen with its frame, which the window
// manager adds only once the box is shown: the owner's frame stands in for it.
QPoint CentredOnScreen(const QWidget& box, const QWidget* owner);

// Gives `box` its size and moves it to the centre of the screen, its owner's frame counted.
void CentreOnScreen(QWidget& box);
