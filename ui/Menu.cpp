/*
 * Keeps the popup menu as one constant table and answers lookups on it. A row names a window
 * member instead of holding an action, so the same table serves whichever window is passed in.
 * Marks and captions are worked out from the settings given at the call, and nothing is cached
 * here. An action is traced back to its row first, and its spoken form is then built from that
 * row.
 */
#include "ui/Menu.h"

#include "text/StringTable.h"
#include "ui/MainWindow.h"

namespace {

using K = TMenuKind;
using P = TMenuPair;
using S = TTextSlot;

constexpr QKeyCombination kNoKey{};

// Row order is menu order. Both rows of a radio pair run the same handler, which gets the clicked
// action to tell them apart. Their mark tests are exact opposites, so one of the two is marked
// whatever the settings hold: with ComputerStarts true, KRK is marked and Spieler is not.
const TMenuItem kMenu[] = {
    {"NeuesSpiel1", &TfrmMain::NeuesSpiel1, K::Command, P::None, S::NewGame, false, Qt::Key_F1, "F1", nullptr,
     [](TfrmMain& w, QAction*) { w.NeuesSpiel1Click(); }},
    {"SpName", &TfrmMain::SpName, K::Command, P::None, S::EnterName, false, kNoKey, nullptr, nullptr,
     [](TfrmMain& w, QAction*) { w.SpNameClick(); }},
    {"N2", &TfrmMain::N2, K::Separator, P::None, {}, false, kNoKey, nullptr, nullptr, nullptr},
    {"Spieler", &TfrmMain::Spieler, K::Radio, P::Starter, S::PlayerStarts, true, Qt::Key_F2, "F2",
     [](const TSettings& s) { return !s.ComputerStarts; }, [](TfrmMain& w, QAction* a) { w.SpielerClick(a); }},
    {"KRK", &TfrmMain::KRK, K::Radio, P::Starter, S::ComputerStarts, false, Qt::Key_F3, "F3",
     [](const TSettings& s) { return s.ComputerStarts; }, [](TfrmMain& w, QAction* a) { w.SpielerClick(a); }},
    {"N1", &TfrmMain::N1, K::Separator, P::None, {}, false, kNoKey, nullptr, nullptr, nullptr},
    {"UguModus", &TfrmMain::UguModus, K::Check, P::None, S::StrongMode, false, Qt::CTRL | Qt::Key_U, "Strg+U",
     [](const TSettings& s) { return s.StrongMode; }, [](TfrmMain& w, QAction*) { w.UguModusClick(); }},
    {"N4", &TfrmMain::N4, K::Separator, P::None, {}, false, kNoKey, nullptr, nullptr, nullptr},
    // Any language but German marks English: a hand-edited file can hold other offsets.
    {"lgDeutsch", &TfrmMain::lgDeutsch, K::Radio, P::Language, S::German, false, kNoKey, nullptr,
     [](const TSettings& s) { return s.Language == kGermanTexts; },
     [](TfrmMain& w, QAction* a) { w.lgDeutschClick(a); }},
    {"lgEnglisch", &TfrmMain::lgEnglisch, K::Radio, P::Language, S::English, false, kNoKey, nullptr,
     [](const TSettings& s) { return s.Language != kGermanTexts; },
     [](TfrmMain& w, QAction* a) { w.lgDeutschClick(a); }},
    {"N3", &TfrmMain::N3, K::Separator, P::None, {}, false, kNoKey, nullptr, nullptr, nullptr},
    {"About", &TfrmMain::About, K::Command, P::None, S::AboutProgram, false, Qt::CTRL | Qt::Key_P, "Strg+P", nullptr,
     [](TfrmMain& w, QAction*) { w.AboutClick(); }},
    {"Ende", &TfrmMain::Ende, K::Command, P::None, S::End, false, Qt::ALT | Qt::Key_F4, "Alt+F4", nullptr,
     [](TfrmMain& w, QAction*) { w.EndeClick(); }},
};

}  // namespace

std::span<const TMenuItem> MenuItems() { return kMenu; }

// Not for separators: their Text is only a value-initialised slot, not a caption of their own.
std::string MenuCaption(const TMenuItem& row, const TSettings& settings) {
  return (row.AfterName ? settings.PlayerName : std::string()) + LoadText(settings.Language, row.Text);
}

const TMenuItem* MenuItemOf(const TfrmMain& window, const QAction* action) {
  // The window's item members start out null, so without this test a null action could match the
  // first row whose member is not set yet.
  if (!action) return nullptr;
  for (const TMenuItem& item : kMenu)
    if (window.*item.Item == action) return &item;
  return nullptr;
}

std::optional<TSpokenItem> SpokenMenuItem(const TfrmMain& window, const QAction* action, const TSettings& settings) {
  const TMenuItem* row = MenuItemOf(window, action);
  if (!row) return std::nullopt;
  TSpokenItem item;
  switch (row->Kind) {
    case TMenuKind::Command: item.Kind = TItemKind::Command; break;
    case TMenuKind::Radio: item.Kind = TItemKind::Radio; break;
    case TMenuKind::Check: item.Kind = TItemKind::Check; break;
    case TMenuKind::Separator: item.Kind = TItemKind::Separator; break;
  }
  // A separator keeps the caption a new TSpokenItem starts with.
  if (row->Kind != TMenuKind::Separator) item.Caption = MenuCaption(*row, settings);
  item.Shortcut = row->Shown;
  return item;
}
