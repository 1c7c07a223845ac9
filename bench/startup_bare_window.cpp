// The reference for the start-up bench: a window made the way the Pobi host makes its own (the same
// application setup, font, size and build flags) with nothing in it.
#include <QApplication>
#include <QFont>
#include <QMainWindow>

#include "host/startup_probe.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pobi"));
  QFont font = QApplication::font();
  font.setFamily(QStringLiteral("Inter"));
  QApplication::setFont(font);
  QMainWindow window;
  window.setObjectName(QStringLiteral("bare"));
  window.setWindowTitle(QStringLiteral("Pobi"));
  window.setMinimumSize(390, 700);
  window.resize(1280, 820);
  host::installStartupProbe(&window);
  window.show();
  return QApplication::exec();
}
