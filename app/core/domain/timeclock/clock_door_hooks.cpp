#include "app/core/domain/timeclock/clock_door_hooks.h"

#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"

#include <QWidget>

#include <memory>
#include <stdexcept>

namespace app {

namespace {

QCoro::Task<void> sheetNotice(QWidget* context, QString title, QString body) {
  SheetNoticeAsk ask{.title = std::move(title), .message = std::move(body)};
  QCoro::Task<void> closed = showSheetNotice(context, std::move(ask));
  co_await std::move(closed);
}

QCoro::Task<bool> sheetConfirm(QWidget* context, DoorConfirm door) {
  SheetConfirmAsk ask{.title = door.title,
                      .message = door.body,
                      .confirmLabel = door.confirmLabel,
                      .cancelLabel = door.cancelLabel,
                      .danger = door.danger,
                      .glyph = lumoGlyphNamed(door.glyph)};
  QCoro::Task<bool> answer = showSheetConfirm(context, std::move(ask));
  co_return co_await std::move(answer);
}

QCoro::Task<std::optional<QString>> sheetMenu(QWidget* context, QString title, QList<DoorMenuEntry> entries) {
  std::vector<SheetMenuEntry<QString>> rows;
  for (const DoorMenuEntry& e : entries)
    rows.push_back({.value = e.value, .label = e.label, .glyph = lumoGlyphNamed(e.glyph), .line = e.line, .key = e.key});
  QCoro::Task<std::optional<QString>> chosen = showSheetMenu<QString>(context, std::move(rows), std::move(title));
  co_return co_await std::move(chosen);
}

QCoro::Task<QStringList> nothingOpen(pobi::ProviderContainer&, QDate) { co_return QStringList{}; }
QCoro::Task<QStringList> noTasks(pobi::ProviderContainer&, QDate, QString, QString) { co_return QStringList{}; }
QCoro::Task<void> noSwitch(pobi::ProviderContainer&, QString) {
  throw std::runtime_error("Switching organisation is not available yet.");
  co_return;
}

ClockDoorHooks interim() {
  return ClockDoorHooks{sheetNotice, sheetConfirm, sheetMenu, noTasks, nothingOpen, nothingOpen, noSwitch};
}

ClockDoorHooks& hooks() {
  static ClockDoorHooks h = interim();
  return h;
}

}  // namespace

ClockDoorHooks& ClockDoorHooks::instance() { return hooks(); }

void ClockDoorHooks::reset() { hooks() = interim(); }

}  // namespace app
