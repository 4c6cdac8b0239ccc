#include "access/BoardAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>

#include "access/WindowView.h"
#include "engine/Geometry.h"
#include "engine/Settings.h"
#include "text/CellNames.h"

namespace {

// The program holds its texts as UTF-8.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The square of cell 1 to 9 in the window's client area.
QRect CellRect(int cell) {
  const TSquare square = CellSquare(cell);
  return {square.Left, square.Top, square.Size, square.Size};
}

class TWindowAccessible;

// A part of the window that has no widget of its own: the board, a cell, the notice.
class TPartAccessible : public QAccessibleInterface {
 public:
  explicit TPartAccessible(TWindowAccessible* window) : Window_(window) {}
  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  void setText(QAccessible::Text, const QString&) override {}

 protected:
  QWidget* Main() const;
  const IWindowView& View() const;
  TWindowAccessible* Window_;
};

class TBoardAccessible;

class TCellAccessible final : public TPartAccessible, public QAccessibleTableCellInterface {
 public:
  TCellAccessible(TWindowAccessible* window, TBoardAccessible* board, int cell)
      : TPartAccessible(window), Board_(board), Cell_(cell) {}
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override;
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
  }

  // QAccessibleTableCellInterface
  bool isSelected() const override { return false; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return ColumnOf(Cell_) - 1; }
  int rowIndex() const override { return RowOf(Cell_) - 1; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override;

 private:
  TBoardAccessible* Board_;
  int Cell_;
};

class TBoardAccessible final : public TPartAccessible, public QAccessibleTableInterface {
 public:
  explicit TBoardAccessible(TWindowAccessible* window) : TPartAccessible(window) {
    for (int i = 0; i < 9; ++i) {
      Cells_[i] = new TCellAccessible(window, this, i + 1);
      Ids_[i] = QAccessible::registerAccessibleInterface(Cells_[i]);
    }
  }
  // By id: at the end of the program the cells may have gone before the board.
  ~TBoardAccessible() override {
    for (QAccessible::Id id : Ids_) QAccessible::deleteAccessibleInterface(id);
  }
  QAccessibleInterface* parent() const override;
  int childCount() const override { return 9; }
  QAccessibleInterface* child(int index) const override { return index >= 0 && index < 9 ? Cells_[index] : nullptr; }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < 9; ++i)
      if (Cells_[i] == child) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? Q(BoardName(View().Settings().Language)) : QString();
  }
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Table; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.focusable = true;
    s.focused = Main()->hasFocus() && !View().FocusMarkShown();
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
  }
  TCellAccessible* Cell(int cell) const { return Cells_[cell - 1]; }

  // QAccessibleTableInterface: three rows of three cells, nothing to select.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    return row >= 0 && row < 3 && column >= 0 && column < 3 ? Cells_[row * 3 + column] : nullptr;
  }
  int selectedCellCount() const override { return 0; }
  QList<QAccessibleInterface*> selectedCells() const override { return {}; }
  QString columnDescription(int) const override { return {}; }
  QString rowDescription(int) const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  int columnCount() const override { return 3; }
  int rowCount() const override { return 3; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  TCellAccessible* Cells_[9] = {};
  QAccessible::Id Ids_[9] = {};
};

// What the screen reader is to say about the game as it goes: shown, it is spoken.
class TNoticeAccessible final : public TPartAccessible {
 public:
  using TPartAccessible::TPartAccessible;
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? Text_ : QString(); }
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.invisible = Text_.isEmpty();
    return s;
  }
  void Show(const QString& text) {
    Text_ = text;
    QAccessibleEvent event(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
  }

 private:
  QString Text_;
};

// Follows the window's focus: once Qt has told of the window itself, the focus goes on to the
// board, or to the cell under the mark when the mark shows.
class TFocusFollower final : public QObject {
 public:
  explicit TFocusFollower(QWidget* window) : QObject(window), Window_(window) { window->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusIn)
      QTimer::singleShot(0, this, [this] {
        const IWindowView* view = WindowViewOf(Window_);
        if (view && Window_->hasFocus()) NotifyFocusCell(Window_, view->FocusMarkShown() ? view->FocusCell() : 0);
      });
    return false;
  }

 private:
  QPointer<QWidget> Window_;
};

class TWindowAccessible final : public QAccessibleWidget {
 public:
  explicit TWindowAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {
    Board_ = new TBoardAccessible(this);
    Notice_ = new TNoticeAccessible(this);
    BoardId_ = QAccessible::registerAccessibleInterface(Board_);
    NoticeId_ = QAccessible::registerAccessibleInterface(Notice_);
    Follower_ = new TFocusFollower(w);
  }
  ~TWindowAccessible() override {
    delete Follower_.data();
    QAccessible::deleteAccessibleInterface(NoticeId_);
    QAccessible::deleteAccessibleInterface(BoardId_);
  }
  // Valid while the window is: once it is being destroyed, it has no view.
  bool isValid() const override { return QAccessibleWidget::isValid() && WindowViewOf(widget()); }
  QWidget* Main() const { return widget(); }
  const IWindowView& View() const { return *WindowViewOf(widget()); }
  TBoardAccessible* Board() const { return Board_; }
  TNoticeAccessible* Notice() const { return Notice_; }

  // The board, the notice, and the popup menu while it is open (the menu names the window as
  // its parent).
  int childCount() const override { return View().Menu() && View().Menu()->isVisible() ? 3 : 2; }
  QAccessibleInterface* child(int index) const override {
    switch (index) {
      case 0: return Board_;
      case 1: return Notice_;
      case 2: return childCount() == 3 ? QAccessible::queryAccessibleInterface(View().Menu()) : nullptr;
      default: return nullptr;
    }
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child == Board_) return 0;
    if (child == Notice_) return 1;
    return childCount() == 3 && child->object() == View().Menu() ? 2 : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    return Board_->rect().contains(x, y) ? Board_ : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    if (!Main()->hasFocus()) return nullptr;
    return View().FocusMarkShown() ? static_cast<QAccessibleInterface*>(Board_->Cell(View().FocusCell())) : Board_;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return widget()->windowTitle();
    return QAccessibleWidget::text(t);
  }

  // The stones placed since the last were spoken.
  QStringList Pending;

 private:
  TBoardAccessible* Board_ = nullptr;
  TNoticeAccessible* Notice_ = nullptr;
  QAccessible::Id BoardId_ = 0;
  QAccessible::Id NoticeId_ = 0;
  QPointer<TFocusFollower> Follower_;
};

bool TPartAccessible::isValid() const { return Window_ && Window_->isValid(); }
QWindow* TPartAccessible::window() const { return Window_->window(); }
QWidget* TPartAccessible::Main() const { return Window_->Main(); }
const IWindowView& TPartAccessible::View() const { return Window_->View(); }

QAccessibleInterface* TCellAccessible::parent() const { return Board_; }
QAccessibleInterface* TCellAccessible::table() const { return Board_; }

QString TCellAccessible::text(QAccessible::Text t) const {
  if (t != QAccessible::Name) return {};
  return Q(CellName(View().Settings().Language, rowIndex() + 1, columnIndex() + 1, View().Owner(Cell_)));
}

QRect TCellAccessible::rect() const {
  const QRect square = CellRect(Cell_);
  return QRect(Main()->mapToGlobal(square.topLeft()), square.size());
}

QAccessible::State TCellAccessible::state() const {
  QAccessible::State s;
  s.focusable = true;
  s.focused = Main()->hasFocus() && View().FocusMarkShown() && View().FocusCell() == Cell_;
  s.readOnly = View().Owner(Cell_) != 0;
  return s;
}

QAccessibleInterface* TBoardAccessible::parent() const { return Window_; }

QAccessibleInterface* TBoardAccessible::childAt(int x, int y) const {
  const QPoint at = Main()->mapFromGlobal(QPoint(x, y));
  if (!Main()->rect().contains(at)) return nullptr;
  return Cells_[CellAt(at.x(), at.y()) - 1];
}

QAccessibleInterface* TBoardAccessible::focusChild() const {
  return Main()->hasFocus() && View().FocusMarkShown() ? Cells_[View().FocusCell() - 1] : nullptr;
}

QRect TBoardAccessible::rect() const { return QRect(Main()->mapToGlobal(QPoint(0, 0)), Main()->size()); }

QAccessibleInterface* TNoticeAccessible::parent() const { return Window_; }

// The game window is the widget whose view was handed in, whatever its class.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  return WindowViewOf(object) ? new TWindowAccessible(static_cast<QWidget*>(object)) : nullptr;
}

// The window's accessible object.
TWindowAccessible* Accessible(QWidget* window) {
  return dynamic_cast<TWindowAccessible*>(QAccessible::queryAccessibleInterface(window));
}

// The same, while a screen reader listens: events reach no one else.
TWindowAccessible* Listened(QWidget* window) { return QAccessible::isActive() ? Accessible(window) : nullptr; }

void Send(QAccessibleInterface* iface, QAccessible::Event type) {
  QAccessibleEvent event(iface, type);
  QAccessible::updateAccessibility(&event);
}

// Qt's bridge to the screen reader comes up some moments after the program starts, once the
// accessibility bus has answered, and can come up after the window has become active: that
// activation, and the focus that came with it, never reached the screen reader, which would
// then take the game up at its board without naming the window. So once the bridge is up, the
// active window is told of again, then where its focus is.
class TBridgeWatcher final : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool active) override {
    // Qt turns the bridge on before it opens the bridge's link to the bus, in the same call:
    // an event sent from here would be lost.
    if (active) QTimer::singleShot(0, QCoreApplication::instance(), &TellActiveWindow);
  }

 private:
  static void TellActiveWindow() {
    // A window that becomes active from now on is told of by Qt itself.
    QWidget* window = QApplication::activeWindow();
    QAccessibleInterface* iface = window ? QAccessible::queryAccessibleInterface(window) : nullptr;
    if (!iface) return;
    QAccessible::State changed;
    changed.active = true;
    QAccessibleStateChangeEvent activated(iface, changed);
    QAccessible::updateAccessibility(&activated);
    if (QAccessibleInterface* focus = iface->focusChild()) Send(focus, QAccessible::Focus);
  }
};

}  // namespace

void InstallBoardAccessibility() {
  static bool installed = false;
  if (!installed) {
    QAccessible::installFactory(Factory);
    static TBridgeWatcher watcher;
    QAccessible::installActivationObserver(&watcher);
  }
  installed = true;
}

void NotifyCellChanged(QWidget* window, int cell) {
  TWindowAccessible* w = Listened(window);
  if (!w) return;
  for (int c = cell == 0 ? 1 : cell; c <= (cell == 0 ? 9 : cell); ++c)
    Send(w->Board()->Cell(c), QAccessible::NameChanged);
}

void NotifyFocusCell(QWidget* window, int cell) {
  TWindowAccessible* w = Listened(window);
  if (!w || !window->hasFocus()) return;
  // Orca speaks a focus that moves; it passes over a name that changes on a table cell.
  if (cell == 0) Send(w->Board(), QAccessible::Focus);
  else Send(w->Board()->Cell(cell), QAccessible::Focus);
}

namespace {

// Adds to what the notice is to say, spoken once control is back in the event loop. The notice
// is kept whether or not a screen reader listens yet: one that comes later finds it.
void Pend(QWidget* window, TWindowAccessible* w, const QString& text) {
  if (w->Pending.isEmpty())
    QTimer::singleShot(0, window, [p = QPointer<QWidget>(window)] {
      if (p) SpeakPlacedStones(p);
    });
  w->Pending += text;
}

}  // namespace

void AnnounceStone(QWidget* window, int cell) {
  if (TWindowAccessible* w = Accessible(window)) Pend(window, w, w->Board()->Cell(cell)->text(QAccessible::Name));
}

void AnnounceLine(QWidget* window, int line) {
  if (TWindowAccessible* w = Accessible(window))
    Pend(window, w, Q(WinningLineName(w->View().Settings().Language, line)));
}

void SpeakPlacedStones(QWidget* window) {
  TWindowAccessible* w = Accessible(window);
  if (!w || w->Pending.isEmpty()) return;
  // One utterance: a second notice straight after the first would cut it short.
  const QString text = w->Pending.join(QStringLiteral(". "));
  w->Pending.clear();
  w->Notice()->Show(text);
}

void NotifyLanguageChanged(QWidget* window) {
  TWindowAccessible* w = Listened(window);
  if (!w) return;
  Send(w->Board(), QAccessible::NameChanged);
  NotifyCellChanged(window, 0);
}
