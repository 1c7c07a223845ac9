#pragma once
// Waits for the sheet, card or menu that holds a view to have come in: its way in run to the end,
// and past the first moments in which it takes no choice. A fixed sleep in place of this ends too
// early on a starved machine, where the way in has not moved yet.
//
//   ASSERT_TRUE(pobitest::waitForSurfaceIn(button));
//   press->activate();
#include "app/core/ui/sheets/route_transitions.h"
#include "platform/ui/navigator.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/event_wait.h"

#include <QPointer>

namespace pobitest {

// True for a view on a page (it takes a tap at once) and for one on a modal surface that has come in.
inline bool surfaceCameIn(const QWidget* inside) {
  if (!inside) return false;
  pobi::Route* route = pobi::Route::of(inside);
  if (!route || !route->isModal()) return true;
  if (!route->isCurrent()) return false;
  pobi::ModalTransition* way = route->transition();
  if (auto* sheet = qobject_cast<app::SheetTransition*>(way)) {
    if (sheet->route()->isAnimating() || sheet->route()->value() < 1) return false;
  } else if (auto* card = qobject_cast<app::FadeScaleTransition*>(way)) {
    if (card->progress().isAnimating() || card->progress().value() < 1) return false;
  }
  // The surface's own guards, such as the one against a stray second click.
  for (const pobi::PopGuard* guard : route->content()->findChildren<pobi::PopGuard*>(Qt::FindDirectChildrenOnly)) {
    auto allowed = pobi::test::watchTask(guard->allows());
    if (!allowed->done || !allowed->value.value_or(false)) return false;
  }
  return true;
}

inline bool waitForSurfaceIn(const QWidget* inside, int boundMs = 5000) {
  QPointer<const QWidget> held(inside);
  return waitUntil([&] { return held && surfaceCameIn(held); }, boundMs);
}

}  // namespace pobitest
