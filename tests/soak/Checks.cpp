// The soak's checks: after every input, what the window did and shows against the model.
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "Soak.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsIni.h"
#include "text/StringTable.h"

// Prints the run's totals, with the seed that fixes every random choice. Violations_ counts every
// failure, but FirstViolations_ holds the text of only the first few, so the last line gives the
// difference: 15 violations print 12 texts and "... and 3 more".
void TSoak::Report(long events, std::uint64_t seed, double seconds) const {
  std::printf("soak: seed %llu, %ld events, %.1f s\n", static_cast<unsigned long long>(seed), events, seconds);
  std::printf("events by kind:\n");
  for (const auto& [kind, n] : Kinds_) std::printf("  %-18s %ld\n", kind.c_str(), n);
  std::printf("games finished: %ld (player %ld, computer %ld, draws %ld)\n", Results_, PlayerWins_, ComputerWins_,
              Draws_);
  std::printf("computer turns: %ld; occupied-cell refusals: %ld; names entered: %ld\n", Turns_, Refusals_, NamesTaken_);
  std::printf("sounds played:");
  for (const auto& [name, n] : Sound_.Plays) std::printf(" %s %ld", name.c_str(), n);
  std::printf("\nwindows opened: %ld; settings saved and read back: %ld\n", Windows_, Saves_);
  std::printf("violations: %ld\n", Violations_);
  for (const std::string& v : FirstViolations_) std::printf("  %s\n", v.c_str());
  if (Violations_ > static_cast<long>(FirstViolations_.size()))
    std::printf("  ... and %ld more\n", Violations_ - static_cast<long>(FirstViolations_.size()));
}

// Counts a failed check without stopping the run. The text names the event, its kind and the
// phase, so Event_, Kind_ and Phase_ must be set before the input goes out. Broken_ makes End
// bring the model back in line with the window.
void TSoak::Violation(const std::string& what) {
  ++Violations_;
  if (FirstViolations_.size() < 12)
    FirstViolations_.push_back("event #" + std::to_string(Event_) + " (" + Kind_ + ", " + Phase_ + "): " + what);
  Broken_ = true;
}

// Opens a step; End closes it. It must run before the input is sent: it empties the log, so that
// what follows belongs to this step alone, and keeps the board as it was. While the window is
// being built there is no board to read, so a bare one stands in.
void TSoak::Begin(const char* phase) {
  Phase_ = phase;
  Log_.clear();
  Before_ = Window_ && !Building_ ? BoardOf() : TBoard{};
  Broken_ = false;
}

// Pending events are run first, so that what the input queued has happened before anything is
// checked. CheckLog must come before the other two, because it moves the model's tallies and
// player name and Results_ on to what CheckWindow and CheckFile then compare.
void TSoak::End(const TStep& step) {
  QCoreApplication::processEvents();
  CheckLog(step);
  CheckWindow(step);
  CheckFile(step.Saves);
  // Draw only notes a reversed range, as it has no way to report one. Clearing the note keeps it
  // from being reported again at the next step.
  if (!Random_.BadRange.empty()) {
    Violation("the computer asked for " + Random_.BadRange);
    Random_.BadRange.clear();
  }
  if (Broken_) Resync();
}

// Takes the window's state as the new expectation after a violation, so that one failure does not
// repeat at every later step.
void TSoak::Resync() {
  Model_ = Window_->Settings;
  AboutShown_ = About_->isVisible();
  FocusShown_ = Window_->View().FocusMarkShown();
  FocusCell_ = Window_->View().FocusCell();
  const TSettings& s = Window_->Settings;
  // Chosen so that the tallies less the base equal Results_ again. With tallies adding up to 10
  // and 4 results the base is 6; the next finished game gives 11 - 6 = 5. Unsigned arithmetic
  // keeps this true when a tally wraps or the base would be negative.
  TallyBase_ = static_cast<std::uint32_t>(s.PlayerWins) + static_cast<std::uint32_t>(s.ComputerWins) +
               static_cast<std::uint32_t>(s.Draws) - static_cast<std::uint32_t>(Results_);
}

// Replays the step against the log: each cause says which entries must come, in which order, and
// Walk_ carries the position reached and the board expected there. ComputerStarts comes from the
// model, so input that changes it must update the model before End.
void TSoak::CheckLog(const TStep& step) {
  Walk_ = TWalk{Before_, Model_.ComputerStarts};
  bool going = true;
  switch (step.Cause) {
    case TCause::None: break;
    case TCause::Reset:
      Walk_.Ended = true;
      going = NextGame(false);
      break;
    case TCause::Startup:
      Walk_.Ended = true;
      going = NextGame(true);
      break;
    case TCause::Press: going = WalkPress(step.Cell); break;
  }
  if (going && step.NameBox) going = WalkNameBox();
  // The final board is compared only when the whole log fitted; after a mismatch the walk's board
  // no longer says what to expect.
  if (going && NothingLeft()) CheckBoardAfter(step);
}

// Consumes the next log entry if it is of the wanted kind. Otherwise it reports both kinds, leaves
// the position where it was and returns null, on which callers give up the walk. The pointer goes
// into Log_, so it holds only until the log changes.
const TEntry* TSoak::Take(TEntry::TKind kind) {
  std::size_t& at = Walk_.At;
  if (at < Log_.size() && Log_[at].Kind == kind) return &Log_[at++];
  Violation(std::string("expected ") + KindName(kind) + ", saw " +
            (at < Log_.size() ? KindName(Log_[at].Kind) : "nothing") + " (board before " + BoardText(Before_) +
            ", now " + BoardText(BoardOf()) + ")");
  return nullptr;
}

const TEntry* TSoak::Next() const { return Walk_.At < Log_.size() ? &Log_[Walk_.At] : nullptr; }

// Expects a fresh game: a bare board, and a computer turn at once if the computer starts.
bool TSoak::NextGame(bool building) {
  Walk_.Board = TBoard{};
  if (!Walk_.ComputerStarts) return true;
  const TEntry* turn = Take(TEntry::Turn);
  if (!turn) return false;
  // A turn taken during construction has no board to compare, which is accepted only at startup.
  // In a running window the board is known and must be bare.
  if (turn->Known ? turn->Board != Walk_.Board : !building) {
    Violation("the opening turn starts from " + BoardText(turn->Board) + ", not a bare board");
    return false;
  }
  // The log shows that a turn began but not where the stone went. Keeping the board it started
  // from lets CheckBoardAfter find the stone on the window's board.
  Walk_.ComputerToMove = Walk_.Board;
  return true;
}

// Walks the end of a game in its fixed order: the winner's sound, the result box, then the next
// game. A draw has no sound. A wrong sound is reported, but the walk goes on, since the order
// still fits.
bool TSoak::GameOver(const TBoard& final, TEnd end) {
  if (end == TEnd::PlayerWins || end == TEnd::ComputerWins) {
    const TEntry* sound = Take(TEntry::Sound);
    if (!sound) return false;
    const char* want = end == TEnd::PlayerWins ? "SND_SHIT" : "SND_FUNKY";
    if (sound->Text != want) Violation("sound " + sound->Text + " instead of " + want);
  }
  const TEntry* result = Take(TEntry::Result);
  if (!result) return false;
  if (!CheckResult(*result, final, end)) return false;
  Walk_.Ended = true;
  return NextGame(false);
}

// Expects one of three courses: a refusal on an occupied cell, which leaves the board alone; the
// end of the game by the player's stone; or a computer turn that starts from the board with that
// stone on it.
bool TSoak::WalkPress(int cell) {
  TBoard& cur = Walk_.Board;
  if (cur[cell] != 0) {
    const TEntry* refusal = Take(TEntry::Refusal);
    if (!refusal) return false;
    ++Refusals_;
    const std::string want = LoadText(Model_.Language, TTextSlot::CheatTitle) + std::string(kLineBreak) +
                             LoadText(Model_.Language, TTextSlot::CellOccupied);
    if (refusal->Text != want) Violation("the occupied-cell box says \"" + refusal->Text + "\"");
    return true;
  }
  cur[cell] = Rules::kPlayer;
  if (const TEnd end = EndOf(cur); end != TEnd::None) {
    // The player's stone ended the game: the computer must not answer it.
    if (const TEntry* next = Next(); next && next->Kind == TEntry::Turn && next->Known && next->Board == cur) {
      Violation("the computer answered the stone that ended the game " + BoardText(cur));
      return false;
    }
    // Here cur is Walk_.Board itself, which NextGame clears inside GameOver. GameOver must
    // therefore be done with the final position before it calls NextGame.
    return GameOver(cur, end);
  }
  const TEntry* turn = Take(TEntry::Turn);
  if (!turn) return false;
  if (turn->Board != cur) {
    Violation("the computer's turn starts from " + BoardText(turn->Board) + ", not " + BoardText(cur));
    return false;
  }
  return WalkComputerStone();
}

// After the computer's turn has begun: either its stone ended the game, and the result box
// shows the final position, or the game goes on and the board tells where the stone went.
bool TSoak::WalkComputerStone() {
  const TEntry* next = Next();
  if (!next || (next->Kind != TEntry::Sound && next->Kind != TEntry::Result)) {
    Walk_.ComputerToMove = Walk_.Board;
    return true;
  }
  // Looks ahead without consuming, since GameOver takes these entries itself. A win puts its sound
  // before the result box, so the box is one further on; a draw has the box next.
  const std::size_t r = Walk_.At + (next->Kind == TEntry::Sound ? 1 : 0);
  if (r >= Log_.size() || Log_[r].Kind != TEntry::Result) {
    // This call cannot succeed: the walk stands on a sound with no result box after it. It is made
    // for the violation it reports.
    Take(TEntry::Result);
    return false;
  }
  const TBoard final = Log_[r].Board;
  if (!CheckComputerStone(Walk_.Board, final)) return false;
  const TEnd end = EndOf(final);
  // The computer's stone can only win or fill the board, so a player's win or an open board here
  // means that the box came up wrongly.
  if (end != TEnd::ComputerWins && end != TEnd::Draw) {
    Violation("a result box after the computer's stone on the open board " + BoardText(final));
    return false;
  }
  return GameOver(final, end);
}

// The name box must offer the name the model has. Only OK changes it, and an empty text given with
// OK still becomes the expected name, while cancel leaves the old one.
bool TSoak::WalkNameBox() {
  const TEntry* name = Take(TEntry::Name);
  if (!name) return false;
  if (name->Caption != Model_.PlayerName) Violation("the name box is preset with \"" + name->Caption + "\"");
  if (name->Answered) {
    Model_.PlayerName = name->Text;
    ++NamesTaken_;
  }
  return true;
}

// Anything the walk did not consume is something the window should not have done, such as a second
// box. No cause expects a refused-save box, so such a box ends as a violation and its text is
// printed here.
bool TSoak::NothingLeft() {
  const TEntry* next = Next();
  if (!next) return true;
  Violation(std::string("nothing called for ") + KindName(next->Kind) +
            (next->Kind == TEntry::Stop ? ": " + next->Text : std::string()) + " on board " + BoardText(next->Board));
  return false;
}

// The board the step leaves: the computer's stone where a turn was under way, else the
// board the walk expects.
void TSoak::CheckBoardAfter(const TStep& step) {
  const TBoard now = BoardOf();
  if (Walk_.ComputerToMove) {
    if (!CheckComputerStone(*Walk_.ComputerToMove, now)) return;
    // WalkComputerStone leaves the board open when no sound or result follows the turn. If the
    // stone did end the game, the missing result box shows up only here.
    if (EndOf(now) != TEnd::None) Violation("the game is over on " + BoardText(now) + " without a result box");
  } else if (now != Walk_.Board) {
    Violation("the board is " + BoardText(now) + ", expected " + BoardText(Walk_.Board));
  }
  // After a finished game or a reset, Running must wait for the player's first stone, even if the
  // computer has already opened. Startup is left out here; CheckWindow still reports Running on a
  // bare board.
  if (Walk_.Ended && Window_->Game().Running && step.Cause != TCause::Startup)
    Violation("Running stays set on the fresh board " + BoardText(now));
}

// Accepts exactly one change between the boards: an empty cell that now holds a computer stone. A
// moved, removed or overwritten stone fails inside the loop; no stone or several fail at the
// count.
bool TSoak::CheckComputerStone(const TBoard& before, const TBoard& after) {
  int placed = 0, cell = 0;
  for (int c = 1; c <= 9; ++c) {
    if (before[c] == after[c]) continue;
    if (before[c] != 0 || !IsComputer(after[c])) {
      Violation("the computer's turn changed cell " + std::to_string(c) + ": " + BoardText(before) + " -> " +
                BoardText(after));
      return false;
    }
    ++placed;
    cell = c;
  }
  if (placed != 1) {
    Violation("the computer placed " + std::to_string(placed) + " stones: " + BoardText(before) + " -> " +
              BoardText(after));
    return false;
  }
  // Only the strong mode is held to a quality of play. StrongMoveMissed gives null when the move
  // passes, else the text of what was missed.
  if (!Model_.StrongMode) return true;
  if (const char* missed = StrongMoveMissed(before, cell)) {
    Violation(std::string("the strong computer missed ") + missed + ": " + BoardText(before) + " -> " +
              BoardText(after));
    return false;
  }
  return true;
}

// Returns false only for a wrong board, which makes the rest of the walk pointless. Wrong tallies,
// caption or text are reported and the walk goes on.
bool TSoak::CheckResult(const TEntry& result, const TBoard& final, TEnd end) {
  if (result.Board != final) {
    Violation("the result box shows over " + BoardText(result.Board) + ", not the final " + BoardText(final));
    return false;
  }
  TSettings want = Model_;
  std::string caption;
  TTextSlot headline{};
  // Adds in unsigned arithmetic, because signed overflow is undefined: a tally of 2147483647
  // becomes -2147483648 and still compares.
  const auto raise = [](std::int32_t& t) { t = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + 1u); };
  switch (end) {
    case TEnd::PlayerWins:
      raise(want.PlayerWins), caption = Model_.PlayerName + "!", headline = TTextSlot::PlayerWon, ++PlayerWins_;
      break;
    case TEnd::ComputerWins:
      raise(want.ComputerWins), caption = "Krakelino!", headline = TTextSlot::ComputerWon, ++ComputerWins_;
      break;
    default:
      raise(want.Draws), caption = LoadText(Model_.Language, TTextSlot::DrawCaption),
                         headline = TTextSlot::DrawHeadline, ++Draws_;
      break;
  }
  ++Results_;
  const TSettings& got = result.Settings;
  if (got.PlayerWins != want.PlayerWins || got.ComputerWins != want.ComputerWins || got.Draws != want.Draws)
    Violation("a finished game (" + BoardText(final) + ") left the tallies at " + SettingsText(got) + ", expected " +
              SettingsText(want));
  if (result.Caption != caption) Violation("the result box is captioned \"" + result.Caption + "\"");
  // Searching backwards from position 0 tests for a prefix: the box must begin with the headline,
  // and more text may follow it.
  if (result.Text.rfind(LoadText(Model_.Language, headline), 0) != 0)
    Violation("the result box says \"" + result.Text + "\"");
  // The model takes the tallies the box showed, even if wrong, so that the settings check in
  // CheckWindow need not report the same difference again.
  Model_.PlayerWins = got.PlayerWins;
  Model_.ComputerWins = got.ComputerWins;
  Model_.Draws = got.Draws;
  return true;
}

void TSoak::CheckWindow(const TStep& step) {
  TfrmMain& w = *Window_;
  const TGame& g = w.Game();
  // The board and its lines.
  int stones = 0, playerStones = 0;
  for (int c = 1; c <= 9; ++c) {
    const std::uint8_t owner = g.Board[c].Owner;
    if (owner > 4) Violation("cell " + std::to_string(c) + " holds owner " + std::to_string(owner));
    stones += owner != 0;
    playerStones += owner == kPlayerStone;
  }
  if (g.MoveCount != stones)
    Violation("MoveCount " + std::to_string(g.MoveCount) + " with " + std::to_string(stones) + " stones");
  const TBoard board = BoardOf();
  // Lines and cells count from 1 in the game, while Rules::kLines counts from 0. The stored counts
  // must match those worked out afresh from the board.
  for (int l = 1; l <= 8; ++l) {
    for (int i = 0; i < 3; ++i)
      if (const int c = g.Lines[l].Cells[i]; c != Rules::kLines[l - 1][i])
        Violation("line " + std::to_string(l) + " lists cell " + std::to_string(c));
    const Rules::TLine want = Rules::Line(board, l);
    if (g.Lines[l].PlayerCount != want.Player || g.Lines[l].ComputerCount != want.Computer)
      Violation("line " + std::to_string(l) + " counts " + std::to_string(g.Lines[l].PlayerCount) + "/" +
                std::to_string(g.Lines[l].ComputerCount) + " on " + BoardText(board));
  }
  // A board with only the computer's opening stone passes both of these tests; CheckBoardAfter
  // judges that case.
  if (stones == 0 && g.Running) Violation("Running on a bare board");
  if (playerStones > 0 && !g.Running) Violation("not Running with the player's stones on the board");
  if (g.Moved()) Violation("the computer's move flag stays set between turns");

  // The settings, the menu's marks and captions.
  if (!(w.Settings == Model_)) Violation("settings " + SettingsText(w.Settings) + ", expected " + SettingsText(Model_));
  const TSettings& s = w.Settings;
  const std::uint32_t sum = static_cast<std::uint32_t>(s.PlayerWins) + static_cast<std::uint32_t>(s.ComputerWins) +
                            static_cast<std::uint32_t>(s.Draws);
  if (sum - TallyBase_ != static_cast<std::uint32_t>(Results_))
    Violation("the tallies add up to " + std::to_string(sum - TallyBase_) + " after " + std::to_string(Results_) +
              " result boxes");
  // Exactly one of the two marks may be set, and it must be the one the settings call for. The
  // language marks below follow the same rule, with any nonzero Language as English.
  if (w.Spieler->isChecked() == w.KRK->isChecked() || w.KRK->isChecked() != s.ComputerStarts)
    Violation("marks Spieler " + std::to_string(w.Spieler->isChecked()) + " KRK " + std::to_string(w.KRK->isChecked()));
  if (w.lgDeutsch->isChecked() == w.lgEnglisch->isChecked() || w.lgEnglisch->isChecked() != (s.Language != 0))
    Violation("marks lgDeutsch " + std::to_string(w.lgDeutsch->isChecked()) + " lgEnglisch " +
              std::to_string(w.lgEnglisch->isChecked()));
  if (w.UguModus->isChecked() != s.StrongMode) Violation("the UguModus mark differs from the mode");
  const QString spieler = QString::fromStdString(s.PlayerName + LoadText(s.Language, TTextSlot::PlayerStarts)) + "\tF2";
  if (w.Spieler->text() != spieler) Violation("Spieler reads \"" + w.Spieler->text().toStdString() + "\"");
  if (w.NeuesSpiel1->text() != QString::fromStdString(LoadText(s.Language, TTextSlot::NewGame)) + "\tF1")
    Violation("NeuesSpiel1 reads \"" + w.NeuesSpiel1->text().toStdString() + "\"");

  // The rest of the window.
  if (w.isVisible() == step.Closes) Violation(std::string("the window is ") + (step.Closes ? "still open" : "closed"));
  if (w.popup1->isVisible() != step.MenuOpens)
    Violation(std::string("the popup menu is ") + (step.MenuOpens ? "closed" : "open"));
  if (About_->isVisible() != AboutShown_)
    Violation(std::string("the About box is ") + (AboutShown_ ? "hidden" : "shown"));
  // The marked cell counts only while the mark is shown; with the mark hidden, its cell is not
  // compared.
  if (w.View().FocusMarkShown() != FocusShown_ || (FocusShown_ && w.View().FocusCell() != FocusCell_))
    Violation("focus mark " + std::to_string(w.View().FocusMarkShown()) + " on " +
              std::to_string(w.View().FocusCell()) + ", expected " + std::to_string(FocusShown_) + " on " +
              std::to_string(FocusCell_));
}

// The file holds the settings as the model has them after every input, once the window's saves
// in the background are done: during play whatever the player would miss is saved, and at a
// close or a session's end all of it.
void TSoak::CheckFile(bool saves) {
  // The wait must come before the file is read, or the bytes could be those from before the save.
  if (Window_ && !Window_->SettingsStore().WaitIdle(std::chrono::seconds(10)))
    Violation("the save in the background did not end within 10 s");
  QFile file(IniPath_);
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  const bool changed = bytes != FileBytes_;
  FileBytes_ = bytes;
  // A missing file is a failure only when this step had to save. Otherwise it reads as empty, and
  // the settings read from nothing must match the model.
  if (saves && !QFile::exists(IniPath_)) {
    Violation("no settings file after a save");
    return;
  }
  if (saves || changed) ++Saves_;
  // Stored gives the settings as the file keeps them. Closing puts the model through it too, so
  // both expect the same after a restart.
  const TSettings want = Stored(Model_);
  // Reads the file in two ways, from the bytes at hand and by its path. The second result is
  // reported only if the first is right, so one bad file gives one violation.
  const TSettings read = ReadSettings(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  TSettings loaded;
  LoadSettings(loaded, QFile::encodeName(IniPath_).toStdString());
  if (!(read == want))
    Violation("the file reads back as " + SettingsText(read) + ", the window has " + SettingsText(want));
  else if (!(loaded == want))
    Violation("the file loads as " + SettingsText(loaded) + ", the window has " + SettingsText(want));
}
