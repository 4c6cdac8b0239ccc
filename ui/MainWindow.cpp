#include "ui/MainWindow.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "access/BoardAccessible.h"
#include "engine/Geometry.h"
#include "resources/Resources.h"
#include "settings/SettingsIni.h"
#include "text/StringTable.h"
#include "ui/AboutBox.h"
#include "ui/CellRect.h"
#include "ui/LineMark.h"
#include "ui/Menu.h"
#include "ui/MenuHint.h"
#include "ui/QtText.h"
#include "ui/Unmaximised.h"

namespace {

// Whether the connection to the X server has broken. The toolkit ends the program once it
// notices; until then, what the window would send goes nowhere, and the toolkit says so on
// standard error.
bool XConnectionBroken() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 && x11->connection() && xcb_connection_has_error(x11->connection()) != 0;
}

QIcon ProgramIcon() {
  const TResource res = FindResource(kIconResource);
  QPixmap pixmap;
  if (res) pixmap.loadFromData(res.Data, static_cast<uint>(res.Size), "ICO");
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

}  // namespace

// The window as the screen-reader code reads it.
class TfrmMain::TView final : public IWindowView {
 public:
  explicit TView(const TfrmMain& window) : Window_(window) {}
  const TSettings& Settings() const override { return Window_.Settings; }
  std::uint8_t Owner(int cell) const override { return Window_.Game_->Board[cell].Owner; }
  int FocusCell() const override { return Window_.Keyboard_.FocusCell(); }
  bool FocusMarkShown() const override { return Window_.Keyboard_.MarkShown(); }
  QMenu* Menu() const override { return Window_.popup1; }
  std::optional<TSpokenItem> MenuItem(const QAction* action) const override {
    return SpokenMenuItem(Window_, action, Window_.Settings);
  }

 private:
  const TfrmMain& Window_;
};

const IWindowView& TfrmMain::View() const { return *View_; }

TfrmMain::TfrmMain(const TServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      Dialogs_(services.Dialogs),
      Sound_(services.Sound),
      Store_(services.SettingsStore),
      End_(services.End),
      TallyWait_(services.TallyWait),
      Game_(std::make_unique<TGame>(Settings, *this, services.Random)),
      Keyboard_({[this](std::uint8_t cell) { PressCell(cell); }, [this](int cell) { update(CellRect(cell)); },
                 [this](int cell) { NotifyFocusCell(this, cell); }}),
      View_(std::make_unique<TView>(*this)) {
  SetWindowView(this, View_.get());

  setObjectName("frmMain");
  setWindowTitle(QStringLiteral("Krakelino"));
  setFixedSize(kBoardSize, kBoardSize);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setContextMenuPolicy(Qt::PreventContextMenu);
  setFocusPolicy(Qt::StrongFocus);
  // The compositor places windows on Wayland; elsewhere the window opens where it was designed.
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) move(35, 31);
  KeepUnmaximised(*this);

  popup1 = new QMenu(this);
  popup1->setObjectName("popup1");
  // Radio bullets need a group; the marks themselves always come from Settings (SetMarks).
  QActionGroup* groups[3] = {};
  for (const TMenuItem& row : MenuItems()) {
    QAction* item = MenuItem(row.Name, row.Kind == TMenuKind::Separator);
    this->*row.Item = item;
    if (row.Kind == TMenuKind::Radio || row.Kind == TMenuKind::Check) item->setCheckable(true);
    if (row.Pair != TMenuPair::None) {
      QActionGroup*& group = groups[static_cast<int>(row.Pair)];
      if (!group) {
        group = new QActionGroup(this);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
      }
      group->addAction(item);
    }
    if (row.Shown) {
      item->setShortcut(QKeySequence(row.Key));
      item->setShortcutContext(Qt::WindowShortcut);
      addAction(item);  // shortcuts work with the menu closed, while this window is active
    }
    if (row.Click) connect(item, &QAction::triggered, this, [this, &row, item] { row.Click(*this, item); });
  }
  new TMenuHint(*this, *popup1, Settings);  // the window owns it

  if (QCoreApplication* app = QCoreApplication::instance())
    app->installEventFilter(this);  // sees the keys let go in the boxes too

  FormCreate();
}

// The screen-reader code finds no view from here on, while the members it would read go.
TfrmMain::~TfrmMain() { SetWindowView(this, nullptr); }

QAction* TfrmMain::MenuItem(const char* name, bool separator) {
  QAction* item = separator ? popup1->addSeparator() : popup1->addAction(QString());
  item->setObjectName(name);
  item->setParent(this);
  return item;
}

void TfrmMain::FormCreate() {
  Store_.LoadSettings(Settings);
  UpdateCaptions();
  SetMarks();
  Pictures_.Load();
  Game_->BuildTables();
  Game_->StartUp();
}

void TfrmMain::SetMarks() {
  for (const TMenuItem& row : MenuItems())
    if (row.Marked) (this->*row.Item)->setChecked(row.Marked(Settings));
}

void TfrmMain::UpdateCaptions() {
  for (const TMenuItem& row : MenuItems()) {
    if (row.Kind == TMenuKind::Separator) continue;
    // The menu shows the shortcut right-aligned after a tab.
    QString caption = Q(MenuCaption(row, Settings));
    if (row.Shown) caption += QLatin1Char('\t') + QLatin1String(row.Shown);
    (this->*row.Item)->setText(caption);
  }
}

// ---- Drawing -------------------------------------------------------------------------------

void TfrmMain::DrawBackground() {
  update();
  NotifyCellChanged(this, 0);
}

void TfrmMain::DrawStone(int, int x, int y) {
  // At once, as the player sees it: what follows a stone (the next stone, a game's sound and its
  // box with the tally's wait) comes only after the stone is on the screen.
  repaint(x, y, kStoneSize, kStoneSize);
  SendDrawing();
  const std::uint8_t cell = CellAt(x, y);
  NotifyCellChanged(this, cell);
  AnnounceStone(this, cell);
}

// What has been painted goes to the display now, not when the event loop next waits. On X11 the
// paint has already written its picture to the server's connection, and this only makes sure;
// on Wayland the picture waits in the client's buffer until the loop hands it on, which it does
// just before it sleeps, as here. Neither waits for the display to answer.
void TfrmMain::SendDrawing() {
  if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    if (x11->connection() && !XConnectionBroken()) xcb_flush(x11->connection());
  } else if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance()) emit loop->aboutToBlock();
  }
}

void TfrmMain::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  // Larger only for the moment a compositor holds it maximised.
  if (width() > kBoardSize || height() > kBoardSize) canvas.fillRect(rect(), palette().window());
  FormPaint(canvas);
  if (!Painted_) {
    Painted_ = true;
    // What the first sight of the board need not wait for: the sound device, and the icon
    // (its decoder is an image plugin).
    QTimer::singleShot(0, this, [this] {
      Sound_.Prepare();
      if (!XConnectionBroken()) setWindowIcon(ProgramIcon());
    });
  }
}

void TfrmMain::FormPaint(QPainter& canvas) {
  const qreal ratio = devicePixelRatioF();
  canvas.drawPixmap(0, 0, Pictures_.BackgroundFor(ratio));
  // The line that ended the game, while its result shows: on the paper, under its stones.
  if (const std::uint8_t line = Game_->WonLine; line != 0) {
    const TLine& won = Game_->Lines[line];
    DrawLineMark(canvas, line, won.Cells[0], won.Cells[2], won.PlayerCount == 3);
  }
  // Every stone on the board shows, the computer's opening stone of a new game included.
  const TImageList& steine = Pictures_.SteineFor(ratio);
  for (int cell = 1; cell <= 9; ++cell) {
    const TCell& c = Game_->Board[cell];
    if (c.Owner != 0) steine.Draw(canvas, c.Owner - 1, c.X, c.Y);
  }
  if (Keyboard_.MarkShown()) {
    // The keyboard's focus mark: a dark rounded frame just inside the cell's square.
    const QRect square = CellRect(Keyboard_.FocusCell());
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(QColor(255, 255, 255, 200), 5));
    canvas.drawRoundedRect(QRectF(square).adjusted(6.5, 6.5, -6.5, -6.5), 10, 10);
    canvas.setPen(QPen(QColor(20, 40, 120), 3, Qt::DashLine, Qt::RoundCap));
    canvas.drawRoundedRect(QRectF(square).adjusted(6.5, 6.5, -6.5, -6.5), 10, 10);
  }
}

// ---- Input -----------------------------------------------------------------------------------

namespace {

// The window pixel under the pointer. On a screen of ratio 2 a position can fall halfway into
// a pixel, and rounding would carry the last device pixel before a border into the next cell.
QPoint PixelAt(const QMouseEvent& event) {
  return {static_cast<int>(std::floor(event.position().x())), static_cast<int>(std::floor(event.position().y()))};
}

}  // namespace

void TfrmMain::mousePressEvent(QMouseEvent* event) {
  Keyboard_.HideMark();
  const QPoint at = PixelAt(*event);
  FormMouseDown(event->button(), at.x(), at.y());
}

// The menu opens where the right button comes up, if that is over the window: the release
// reaches the window that had the press wherever the pointer has gone since.
void TfrmMain::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && rect().contains(PixelAt(*event)))
    OpenMenu(event->globalPosition().toPoint());
}

// Qt hands the second press of a double click over as this event alone: it counts as a press.
void TfrmMain::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

// Only keys whose press the board took act here: a key pressed in a box, the menu or another
// window, and held on after it closed, sends the board its repeats alone.
void TfrmMain::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const THeldKeys::TPress press = HeldKeys_.Pressed(*event);
  if (!press.Ours) return;
  const bool repeat = press.Repeat;
  if (key == Qt::Key_Menu && event->modifiers() == Qt::NoModifier) {
    if (!repeat) OpenMenu(mapToGlobal(QPoint(0, 0)));
    return;
  }
  if (ShortcutKey(*event)) return;
  if (Keyboard_.Key(*event, repeat)) return;
  QWidget::keyPressEvent(event);
}

// Qt runs a window's shortcuts only while it holds that window for the active one, and a window
// manager can leave the keyboard focus here while Qt holds no window active: the keys still come,
// the shortcuts would not. A shortcut key reaches the board only when Qt has not run it, so
// running its command here never runs it twice.
bool TfrmMain::ShortcutKey(const QKeyEvent& event) {
  const QKeySequence pressed(event.keyCombination());
  for (QAction* item : actions())
    if (item->isEnabled() && !item->shortcut().isEmpty() && item->shortcut() == pressed) {
      item->trigger();
      return true;
    }
  return false;
}

// What is held now is let go somewhere else.
void TfrmMain::focusOutEvent(QFocusEvent* event) {
  HeldKeys_.Clear();
  QWidget::focusOutEvent(event);
}

// Every key let go in the program passes here, the boxes' as well: a repeat's release tells its
// press apart from a new one.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyRelease) HeldKeys_.Released(*static_cast<const QKeyEvent*>(event), watched == this);
  return QWidget::eventFilter(watched, event);
}

void TfrmMain::OpenMenu(const QPoint& global) { popup1->popup(global); }

void TfrmMain::FormMouseDown(Qt::MouseButton button, int x, int y) {
  if (button != Qt::LeftButton) return;
  const std::uint8_t cell = CellAt(x, y);
  LastColumn = ColumnOf(cell);
  LastRow = RowOf(cell);
  PressCell(cell);
}

void TfrmMain::PressCell(std::uint8_t cell) {
  if (Game_->PlayerMove(cell) == TPress::Occupied) {
    const std::uint8_t lang = Settings.Language;
    Dialogs_.Error(this, LoadText(lang, TTextSlot::CheatTitle) + std::string(kLineBreak) +
                             LoadText(lang, TTextSlot::CellOccupied));
  }
}

void TfrmMain::ShowResult(const std::string& text, const std::string& caption) {
  // No cell to choose while the result shows: the keyboard's mark leaves the last stone at once,
  // and is back where it was once the box has closed, for the next game.
  if (Keyboard_.Pause()) {
    repaint();
    SendDrawing();
  }
  // The engine has just raised the tally in Settings; the box is modal, and the run may end while
  // it is open, by kill -9 too: the UI thread waits here until the tally is in the file, or for
  // TallyWait_ at most, and the save goes on behind the box.
  (void)Store_.Wait(Store_.SaveLater(Settings), TSettingsStore::TClock::now() + TallyWait_);
  SpeakPlacedStones(this);  // the last stone before the box that tells the result
  Dialogs_.Information(this, text, caption);
  Keyboard_.Resume();
}

void TfrmMain::PlayWaveResource(const char* name) { Sound_.Play(name); }

void TfrmMain::MarkLine(std::uint8_t line) {
  // On the screen now, before the box opens, without the keyboard's mark over the winning stone;
  // the sound has started already.
  Keyboard_.Pause();
  repaint();
  SendDrawing();
  AnnounceLine(this, line);
}

// ---- Closing ---------------------------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (canClose) event->accept();
  else event->ignore();
}

void TfrmMain::FormCloseQuery(bool& canClose) {
  // The program's end decides: it hides the window, saves and waits for the save (app/ProgramEnd.h).
  canClose = End_.AtClose(*this);
}

void TfrmMain::HideNow() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) window->hide();
  SendDrawing();
}

void TfrmMain::ReportRefusedSave() {
  show();
  Dialogs_.StopError(this, std::string(kSaveRefusedMessage));
}

void TfrmMain::ChangeSettings(const std::function<void(TSettings&)>& change) {
  change(Settings);
  Store_.SaveLater(Settings);
}

// ---- Commands --------------------------------------------------------------------------------

void TfrmMain::NeuesSpiel1Click() {
  // The game in progress ends without a tally; the computer opens the new one when it starts.
  Game_->ResetGame();
}

void TfrmMain::SpNameClick() {
  const std::uint8_t lang = Settings.Language;
  const auto name = Dialogs_.InputName(this, LoadText(lang, TTextSlot::NameTitle),
                                       LoadText(lang, TTextSlot::NamePrompt), Settings.PlayerName);
  ChangeSettings([&name](TSettings& s) {
    if (name) s.PlayerName = *name;
  });
  UpdateCaptions();
}

void TfrmMain::SpielerClick(QAction* sender) {
  ChangeSettings([this, sender](TSettings& s) { s.ComputerStarts = sender != Spieler; });
  SetMarks();
  Game_->ResetGame();
}

void TfrmMain::UguModusClick() {
  ChangeSettings([](TSettings& s) { s.StrongMode = !s.StrongMode; });
  SetMarks();
}

void TfrmMain::lgDeutschClick(QAction* sender) {
  ChangeSettings([this, sender](TSettings& s) { s.Language = sender == lgEnglisch ? kEnglishTexts : kGermanTexts; });
  UpdateCaptions();
  SetMarks();
  NotifyLanguageChanged(this);
}

TfrmAboutBox& TfrmMain::AboutBox() {
  // Made when first asked for: nothing of it is seen before.
  if (!frmAboutBox_) frmAboutBox_ = std::make_unique<TfrmAboutBox>(Settings, this);
  return *frmAboutBox_;
}

void TfrmMain::AboutClick() { AboutBox().ShowModeless(); }

void TfrmMain::EndeClick() { close(); }
