// The clock's doors ask their questions in the app's sheets; the doors hand over the widget they
// were asked from (or none), as a plain object.
#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"

#include <QWidget>

#include <vector>

namespace app {

namespace {

// The context arrives as a plain QObject, and qobject_cast turns it into a null widget both when
// there is none and when it is not a QWidget, so the sheet call must cope with a null parent.
QCoro::Task<void> sheetNotice(QObject* context, QString title, QString body) {
  SheetNoticeAsk ask{.title = std::move(title), .message = std::move(body)};
  QCoro::Task<void> closed = showSheetNotice(qobject_cast<QWidget*>(context), std::move(ask));
  co_await std::move(closed);
}

QCoro::Task<bool> sheetConfirm(QObject* context, DoorConfirm door) {
  SheetConfirmAsk ask{.title = door.title,
                      .message = door.body,
                      .confirmLabel = door.confirmLabel,
                      .cancelLabel = door.cancelLabel,
                      .danger = door.danger,
                      .glyph = lumoGlyphNamed(door.glyph)};
  QCoro::Task<bool> answer = showSheetConfirm(qobject_cast<QWidget*>(context), std::move(ask));
  co_return co_await std::move(answer);
}

QCoro::Task<std::optional<QString>> sheetMenu(QObject* context, QString title, QList<DoorMenuEntry> entries) {
  std::vector<SheetMenuEntry<QString>> rows;
  // Rows keep the order of the entries, and the chosen entry's value comes back as the answer, not
  // its label or position.
  for (const DoorMenuEntry& e : entries)
    rows.push_back({.value = e.value, .label = e.label, .glyph = lumoGlyphNamed(e.glyph), .line = e.line, .key = e.key});
  QCoro::Task<std::optional<QString>> chosen =
      showSheetMenu<QString>(qobject_cast<QWidget*>(context), std::move(rows), std::move(title));
  co_return co_await std::move(chosen);
}

// The comma expression registers the three functions during static initialisation and then yields
// true, so the constant exists only for that side effect. Nothing else here refers to them, so
// this object file has to be linked in.
const bool kSheets = (ClockDoorHooks::setSheets(sheetNotice, sheetConfirm, sheetMenu), true);

}  // namespace

}  // namespace app
