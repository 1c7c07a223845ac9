#include <QApplication>
#include "app/main.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  app::main();
  return 0;
}
