// Krakelino: noughts and crosses against the computer.
#include <QApplication>

#include "ui/AboutBox.h"
#include "ui/MainWindow.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Krakelino"));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Krakelino"));

  TfrmMain frmMain;
  TfrmAboutBox frmAboutBox(frmMain.Settings, &frmMain);
  frmMain.SetAboutBox(&frmAboutBox);
  frmMain.show();
  return QApplication::exec();
}
