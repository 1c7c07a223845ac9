/*
 * Keeps one process-wide set of hooks, built on first use from the stored sheets plus fixed
 * interim answers. The sheets are held apart from that set, so a reset rebuilds it without losing
 * them. Both are function-local statics, created on first call, so sheets can be registered while
 * the program is still loading.
 */
#include "app/core/domain/timeclock/clock_door_hooks.h"

#include <stdexcept>

namespace app {

namespace {

// Until the sheets are in place a question is answered as dismissed.
QCoro::Task<void> noNotice(QObject*, QString, QString) { co_return; }
QCoro::Task<bool> noConfirm(QObject*, DoorConfirm) { co_return false; }
QCoro::Task<std::optional<QString>> noMenu(QObject*, QString, QList<DoorMenuEntry>) { co_return std::nullopt; }

struct Sheets {
  ClockDoorHooks::Notice notice = noNotice;
  ClockDoorHooks::Confirm confirm = noConfirm;
  ClockDoorHooks::Menu menu = noMenu;
};

Sheets& sheets() {
  static Sheets s;
  return s;
}

QCoro::Task<QStringList> nothingOpen(pobi::ProviderContainer&, QDate) { co_return QStringList{}; }
QCoro::Task<QStringList> noTasks(pobi::ProviderContainer&, QDate, QString, QString) { co_return QStringList{}; }
// The co_return after the throw makes this a coroutine, so the exception surfaces when the task is
// awaited.
QCoro::Task<void> noSwitch(pobi::ProviderContainer&, QString) {
  throw std::runtime_error("Switching organisation is not available yet.");
  co_return;
}

ClockDoorHooks interim() {
  const Sheets& s = sheets();
  return ClockDoorHooks{s.notice, s.confirm, s.menu, noTasks, nothingOpen, nothingOpen, noSwitch};
}

ClockDoorHooks& hooks() {
  static ClockDoorHooks h = interim();
  return h;
}

}  // namespace

ClockDoorHooks& ClockDoorHooks::instance() { return hooks(); }

void ClockDoorHooks::reset() { hooks() = interim(); }

void ClockDoorHooks::setSheets(Notice notice, Confirm confirm, Menu menu) {
  // Copies are stored first, because the moves below give the arguments away.
  sheets() = Sheets{notice, confirm, menu};
  ClockDoorHooks& h = hooks();
  h.notice = std::move(notice);
  h.confirm = std::move(confirm);
  h.menu = std::move(menu);
}

}  // namespace app
