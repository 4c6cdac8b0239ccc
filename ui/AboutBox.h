#pragma once
// The About box: the program's credits, filled in the current language each time it shows.
#include <QDialog>
#include <QPoint>

#include "engine/Settings.h"

class QLabel;
class QPushButton;
class TBevelPanel;

class TfrmAboutBox final : public QDialog {
  Q_OBJECT

 public:
  TfrmAboutBox(const TSettings& settings, QWidget* parent = nullptr);

  TBevelPanel* Panel1 = nullptr;
  QPushButton* OKButton = nullptr;
  QLabel* ProgramIcon = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* Version = nullptr;
  QLabel* Copyright = nullptr;
  QLabel* Comments = nullptr;

  // Shows the box without blocking the game, filled in the current language; a box already shown
  // only comes to the front.
  void ShowModeless();
  void FormShow();
  void OKButtonClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

 private:
  const TSettings& Settings_;
  bool ShownBefore_ = false;
  QPoint LastPosition_;
};
