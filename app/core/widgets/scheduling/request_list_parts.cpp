/*
 * Supplies the steps a request list goes through: its body is swapped in on each rebuild, a
 * request opens in a pane, and a decision is reported through one callback. The functions keep no
 * state of their own; the caller holds the current body and the width it was last built for, and
 * passes them in.
 */
#include "app/core/widgets/scheduling/request_list_parts.h"

#include "app/core/widgets/scheduling/schedule_pieces.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/cards/request_card_shell.h"
#include "app/core/ui/cards/request_pane.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

QWidget* requestDecisionRow(const RequestDecisionButtons& o) {
  auto* buttons = new QWidget;
  auto* h = new QHBoxLayout(buttons);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  // The buttons outlive the options passed by reference, so each handler holds its own copy of the
  // callback.
  const auto onDecide = o.onDecide;
  h->addWidget(new GlassSheetButton({.label = o.declineLabel,
                                     .onPressed = [onDecide] { onDecide(false); },
                                     .danger = o.declineDanger,
                                     .glyph = LumoGlyph::close,
                                     .key = o.keyPrefix + QStringLiteral("-decline-") + o.id}),
               1);
  h->addWidget(new GlassSheetButton({.label = o.approveLabel,
                                     .onPressed = [onDecide] { onDecide(true); },
                                     .primary = true,
                                     .glyph = LumoGlyph::tickLight,
                                     .key = o.keyPrefix + QStringLiteral("-approve-") + o.id}),
               1);
  return buttons;
}

RequestTag* requestDecisionTag(const AppLocalizations& t, bool approved) {
  return new RequestTag(approved ? t.reqStatusApproved() : t.reqStatusDeclined(),
                        approved ? LumoGlyph::tickLight : LumoGlyph::close);
}

// The close step is made before the card because the card is built with it. It finds the navigator
// from the pane at the time of the call, when the pane has been pushed.
void openRequestPane(QWidget* list, const QString& id, const std::function<QWidget*(std::function<void()> close)>& card) {
  auto* pane = new QWidget;
  // Turns null when the pane is deleted, so a decision that ends after the member has left the
  // pane closes nothing.
  QPointer<QWidget> shown(pane);
  // Closes the pane once its decision step has ended, when it still stands.
  auto close = [shown] {
    if (!shown) return;
    if (pobi::Navigator* nav = pobi::Navigator::of(shown)) nav->pop();
  };
  auto* v = new QVBoxLayout(pane);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(new RequestPane(&AppLocalizations::requestPaneTitle, card(close)));
  // From inside the list, so that the request opens in this screen's pane.
  (void)pushDetail(list, pane, id);
}

void followRequestListWidth(QWidget* screen, QWidget* bar, bool renderedDesktop, pobi::WatchScope& watch) {
  const bool desktop = pobi::Desktop::of(screen);
  bar->setVisible(!desktop);
  // Rebuilds only when the width differs from the one last built for. The caller has to record the
  // new width in its build, or each later call would rebuild again.
  if (desktop != renderedDesktop) watch.rebuildNow();
}

// `body` is the caller's own pointer and is moved on to `next` here. It may be null on the first
// build, when there is nothing to remove.
void swapRequestListBody(QVBoxLayout* list, QWidget*& body, QWidget* next) {
  // Has to come first, while the old body still stands and its scroll offset can be read.
  keepScrollPlace(body, next);
  if (body) {
    list->removeWidget(body);
    body->hide();
    // Deleted later, since the rebuild may have been started from inside the old body.
    body->deleteLater();
  }
  body = next;
  list->addWidget(body, 1);
}

}  // namespace app
