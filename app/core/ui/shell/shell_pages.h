#pragma once
// What a page inside a shell reads of it, without knowing the shell: the room its top bar covers, a
// scrolled page-width column, and the shell place a pushed screen stands for.

#include <QString>

class QWidget;

namespace app {

class ShellPages {
 public:
  ShellPages() = delete;
  // The top inset a tab's page leaves free under the glass bar, read from the nearest shell.
  [[nodiscard]] static int topInsetOf(const QWidget* page);
  // Fills `page` with a frameless scroll area named `scrollName` holding a page-width column; returns
  // the column to lay the page out in.
  static QWidget* scrolledColumn(QWidget* page, const QString& scrollName);
  // Marks the screen of place `id` opened over the phone form, so the desktop form shows it as that
  // place when the window grows.
  static void markPlace(QWidget* screen, const QString& id);
  [[nodiscard]] static QString placeOf(const QWidget* pushed);
};

}  // namespace app
