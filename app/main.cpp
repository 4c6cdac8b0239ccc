// Krakelino: noughts and crosses against the computer.
#include <QApplication>

#include "ui/MainWindow.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Krakelino"));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Krakelino"));

  // The About box is made when the About command first asks for it.
  TfrmMain frmMain;
  frmMain.show();
  return QApplication::exec();
}
