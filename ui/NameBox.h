#pragma once
// The name box: the player's name, typed in the characters KRK.Ini's code page holds.
#include <optional>
#include <string>

class QWidget;

// Shows the modal box, centred on the screen, with `preset` in its field, all of it selected.
// The edited text after OK; nothing after any other way of closing it.
std::optional<std::string> AskName(QWidget* owner, const std::string& caption, const std::string& prompt,
                                   const std::string& preset);
