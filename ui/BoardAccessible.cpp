/*
 * Presents the game window to assistive technology as a table whose cells have no widgets of their
 * own. Once installed, the factory builds a board object when Qt asks for a TfrmMain's interface,
 * and the board creates and registers its cells. Cells keep no copy of the game: name, place and
 * state are worked out from the window at each request. A change therefore needs only a
 * notification, which reaches the cells through the same board object.
 */
#include "ui/BoardAccessible.h"
#include "ui/QtText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include "text/CellNames.h"
#include "ui/MainWindow.h"

namespace {

class TBoardAccessible;

class TCellAccessible final : public QAccessibleInterface {
 public:
  TCellAccessible(TBoardAccessible* board, int cell) : Board_(board), Cell_(cell) {}
  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override;

 private:
  // Not owned: the board deletes its cells in its destructor, so they do not outlive it.
  TBoardAccessible* Board_;
  int Cell_;
};

class TBoardAccessible final : public QAccessibleWidget {
 public:
  explicit TBoardAccessible(TfrmMain* w) : QAccessibleWidget(w, QAccessible::Table) {
    for (int i = 0; i < 9; ++i) {
      Cells_[i] = new TCellAccessible(this, i + 1);
      // Registering hands the cell to Qt's cache, which then owns it; the id is kept for giving it
      // back.
      Ids_[i] = QAccessible::registerAccessibleInterface(Cells_[i]);
    }
  }
  ~TBoardAccessible() override {
    // Deletes the cell together with its cache entry, so no separate delete may follow.
    for (QAccessible::Id id : Ids_) QAccessible::deleteAccessibleInterface(id);
  }
  TfrmMain* Main() const { return static_cast<TfrmMain*>(widget()); }
  int childCount() const override { return 9; }
  QAccessibleInterface* child(int index) const override {
    return index >= 0 && index < 9 ? Cells_[index] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < 9; ++i)
      if (Cells_[i] == child) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
    // Screen points outside the window belong to no cell and must not reach the array index below.
    if (!widget()->rect().contains(at)) return nullptr;
    return Cells_[TGame::CellAt(at.x(), at.y()) - 1];
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return Q(BoardName(Main()->Settings.Language));
    return QAccessibleWidget::text(t);
  }
  TCellAccessible* Cell(int cell) const { return Cells_[cell - 1]; }

 private:
  TCellAccessible* Cells_[9] = {};
  QAccessible::Id Ids_[9] = {};
};

bool TCellAccessible::isValid() const { return Board_ && Board_->isValid(); }
QWindow* TCellAccessible::window() const { return Board_->window(); }
QAccessibleInterface* TCellAccessible::parent() const { return Board_; }

QString TCellAccessible::text(QAccessible::Text t) const {
  if (t != QAccessible::Name) return {};
  TfrmMain* w = Board_->Main();
  // Cells count from 1 along the rows: cell 6 gives 5 / 3 + 1 = row 2 and 5 % 3 + 1 = column 3.
  const int row = (Cell_ - 1) / 3 + 1, column = (Cell_ - 1) % 3 + 1;
  return Q(CellName(w->Settings.Language, row, column, w->Game().Board[Cell_].Owner));
}

QRect TCellAccessible::rect() const {
  TfrmMain* w = Board_->Main();
  // Cell 6 starts at (200, 100) in the window, then is mapped to the screen coordinates that
  // accessibility clients expect.
  const QPoint topLeft = w->mapToGlobal(QPoint(100 * ((Cell_ - 1) % 3), 100 * ((Cell_ - 1) / 3)));
  return QRect(topLeft, QSize(100, 100));
}

QAccessible::State TCellAccessible::state() const {
  QAccessible::State s;
  s.focusable = true;
  TfrmMain* w = Board_->Main();
  s.focused = w->hasFocus() && w->FocusMarkShown() && w->FocusCell() == Cell_;
  s.readOnly = w->Game().Board[Cell_].Owner != 0;
  return s;
}

QAccessibleInterface* Factory(const QString& key, QObject* object) {
  // The class name must match before the cast; null leaves other objects to Qt's remaining
  // factories.
  if (key == QLatin1String("TfrmMain") && object && object->isWidgetType())
    return new TBoardAccessible(static_cast<TfrmMain*>(object));
  return nullptr;
}

}  // namespace

void InstallBoardAccessibility() {
  static bool installed = false;
  if (!installed) QAccessible::installFactory(Factory);
  installed = true;
}

void NotifyCellChanged(TfrmMain* window, int cell) {
  // Without a listening client, the query below would build the board object for nothing.
  if (!QAccessible::isActive()) return;
  auto* board = dynamic_cast<TBoardAccessible*>(QAccessible::queryAccessibleInterface(window));
  if (!board) return;
  // Cell 0 runs 1 to 9; cell 5 runs 5 to 5.
  for (int c = cell == 0 ? 1 : cell; c <= (cell == 0 ? 9 : cell); ++c) {
    QAccessibleEvent event(board->Cell(c), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}
