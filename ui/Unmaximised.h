#pragma once
// A window of fixed size on Wayland, where Qt's own frame offers maximising all the same.
class QWidget;

// Keeps `window` at its size on Wayland; nothing elsewhere. `window` owns what this sets up.
void KeepUnmaximised(QWidget& window);
