#include "platform/shell/shell.h"

#include <QMainWindow>
#include <QPointer>
#include <QWidget>

namespace pobi {

namespace {
QPointer<QMainWindow>& shellWindow() {
  static QPointer<QMainWindow> w;
  return w;
}
QPointer<QWidget>& shellRoot() {
  static QPointer<QWidget> r;
  return r;
}
}  // namespace

void Shell::setWindow(QMainWindow* window) { shellWindow() = window; }

QMainWindow* Shell::window() { return shellWindow(); }

void Shell::setRoot(QWidget* root) {
  QPointer<QWidget>& current = shellRoot();
  if (current == root) return;
  QWidget* old = current;
  current = root;
  QMainWindow* w = shellWindow();
  if (w && root) {
    QWidget* central = w->centralWidget();
    w->setCentralWidget(root);  // deletes `central` (deferred)
    if (old && old != central) delete old;
    return;
  }
  delete old;
}

QWidget* Shell::root() { return shellRoot(); }

}  // namespace pobi
