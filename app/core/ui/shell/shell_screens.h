#pragma once
// Which screens the two shells can show. A subsystem adds each of its shell destinations with one
// line when it lands (see README.md); the shells show a tab, sidebar row, more row or tool only when
// its screen is here, so nothing points at a screen that does not exist.

#include <QString>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

enum class ShellKind { manager, worker };

using ShellScreenMaker = std::function<QWidget*(pobi::ProviderContainer&)>;

class ShellScreens {
 public:
  ShellScreens() = delete;
  // A later add for the same shell and id replaces the earlier one.
  static void add(ShellKind shell, const QString& id, ShellScreenMaker make);
  static void remove(ShellKind shell, const QString& id);
  [[nodiscard]] static bool has(ShellKind shell, const QString& id);
  // A new screen, or null when none is registered.
  [[nodiscard]] static QWidget* make(ShellKind shell, const QString& id, pobi::ProviderContainer& container);
};

}  // namespace app
