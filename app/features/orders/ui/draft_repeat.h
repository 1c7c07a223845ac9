#pragma once
// Ordering a request again: once for a chosen day, or by a repeat rule the backend runs; the toast
// that announces a copy, and the sheet of a rule with "make one now" and "stop repeating".
#include "app/core/domain/orders/data/draft_models.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class ProviderContainer;
}

namespace app {

enum class DraftRepeatChoice { makeNow, stop };

// The last day a copy or a rule's first run may fall on: the same date two years on (1 March after
// a 29 February).
[[nodiscard]] QDate draftRepeatLastDay(QDate today);

// Refreshes the requests (at most 8 s) to name the new one's number, then toasts with "Open".
QCoro::Task<void> announceDraftCopy(QWidget* context, pobi::ProviderContainer& container, QDate day, QString newId);

// The rule's sheet; none when it is dismissed.
QCoro::Task<std::optional<DraftRepeatChoice>> showDraftRepeatSheet(QWidget* context, DraftRepeat repeat,
                                                                   std::optional<DraftRequest> request);

// The detail's repeat button: the frequency, the day, then the copy or the rule. `setBusy` is called
// while the write runs, and only while `context` is still shown.
QCoro::Task<void> runDraftRepeat(QWidget* context, pobi::ProviderContainer& container, DraftRequest request,
                                 std::function<void(bool)> setBusy);

class DraftRepeatSheet : public QWidget {
  Q_OBJECT
 public:
  DraftRepeatSheet(DraftRepeat repeat, std::optional<DraftRequest> request, QWidget* parent = nullptr);

 private:
  QCoro::Task<void> askStop();
};

}  // namespace app
