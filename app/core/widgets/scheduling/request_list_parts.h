#pragma once
// What the office's request lists (time off, clock-time changes) build alike: the decision buttons
// and tag, the pane a request opens in, and the body swapped on each rebuild.
#include <QString>

#include <functional>

class QVBoxLayout;
class QWidget;

namespace pobi {
class WatchScope;
}

namespace app {

class AppLocalizations;
class RequestTag;

struct RequestDecisionButtons {
  QString declineLabel;
  QString approveLabel;
  bool declineDanger = false;
  QString keyPrefix;  // the keys are "<prefix>-decline-<id>" and "<prefix>-approve-<id>"
  QString id;
  std::function<void(bool approve)> onDecide;
};
// Decline and approve side by side, of even width.
[[nodiscard]] QWidget* requestDecisionRow(const RequestDecisionButtons& o);

// Approved or declined, with its glyph.
[[nodiscard]] RequestTag* requestDecisionTag(const AppLocalizations& t, bool approved);

// Opens a request's card in the pane beside `list` (a page of its own on a phone); the card is built
// with the step that closes the pane again.
void openRequestPane(QWidget* list, const QString& id, const std::function<QWidget*(std::function<void()> close)>& card);

// The bar shows on a phone only; the list is built again when the window crosses to the other width.
void followRequestListWidth(QWidget* screen, QWidget* bar, bool renderedDesktop, pobi::WatchScope& watch);

// Puts `next` in place of the list's body, keeping the member's scroll place.
void swapRequestListBody(QVBoxLayout* list, QWidget*& body, QWidget* next);

}  // namespace app
