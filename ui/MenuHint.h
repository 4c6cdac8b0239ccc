#pragma once
// The hint that tells a player where the menu is, since the window has no menu bar: the
// toolkit's tooltip over the board, once the pointer has rested on it, in the current language.
// It is shown until the menu has been opened once in this run; a player who plays on, clicking
// or typing, never meets it in the way: each press and each key puts it away.
#include <QObject>
#include <QString>
#include <cstdint>

#include "engine/Settings.h"

class QMenu;
class QWidget;

class TMenuHint final : public QObject {
 public:
  // Watches `board` for the pointer's rest and `menu` for its first opening; `settings` is read
  // for the language each time the hint shows. All three outlive the hint, which `board` owns.
  TMenuHint(QWidget& board, QMenu& menu, const TSettings& settings);

  // Whether the hint still shows when the pointer rests on the board.
  bool Wanted() const { return !MenuOpened_; }

  // The hint in the language at offset `language`: German for German's offset, English for any
  // other, as the menu marks the language.
  static QString Text(std::uint8_t language);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& Board_;
  const TSettings& Settings_;
  bool MenuOpened_ = false;
};
