#pragma once
// The organisation's order requests: open and past ones, the active repeats above the open ones and
// the pill that starts a new request; and the tile of the task lists that leads to them.
#include "app/core/domain/orders/data/draft_models.h"
#include "app/core/ui/shell/split_page.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;
class FootPill;
class InkPillButton;

// Received and declined requests are past; every other one is open.
[[nodiscard]] bool draftIsPast(const DraftRequest& request);

class DraftsScreen : public QWidget, public PushedPageActions {
  Q_OBJECT
 public:
  explicit DraftsScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);

  [[nodiscard]] std::vector<QWidget*> titleActions() override;
  [[nodiscard]] bool past() const { return past_; }
  void setPast(bool past);
  // The requests of the segment shown and the repeats shown above them.
  [[nodiscard]] QList<DraftRequest> shownRequests() const { return shownRequests_; }
  [[nodiscard]] QList<DraftRepeat> shownRepeats() const { return shownRepeats_; }

  QCoro::Task<void> newRequest();
  QCoro::Task<void> openRequest(QString id);
  QCoro::Task<void> openRepeat(DraftRepeat repeat);
  QCoro::Task<void> askStop(DraftRepeat repeat);
  QCoro::Task<void> stopRepeat(DraftRepeat repeat);
  QCoro::Task<void> makeNow(DraftRepeat repeat);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void render();
  void makeFoot();
  pobi::ProviderContainer& container_;
  bool past_ = false;
  QSet<QString> hiddenRepeats_;
  QList<DraftRequest> shownRequests_;
  QList<DraftRepeat> shownRepeats_;
  QVBoxLayout* page_ = nullptr;
  QPointer<QWidget> body_;
  FootPill* foot_ = nullptr;
  QPointer<InkPillButton> inventoryPill_;
  pobi::WatchScope* watch_ = nullptr;
};

// The home row of the task lists: how many requests wait for my approval.
class OrderRequestsTile : public QWidget {
  Q_OBJECT
 public:
  explicit OrderRequestsTile(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  [[nodiscard]] int waiting() const { return waiting_; }
  [[nodiscard]] QString line() const { return line_; }

 private:
  void render();
  pobi::ProviderContainer& container_;
  int waiting_ = -1;
  QString line_;
  pobi::WatchScope* watch_ = nullptr;
};

// "EEE d MMM" in the language shown.
[[nodiscard]] QString draftDay(const AppLocalizations& t, QDate day);
// The place label, else "Request #" and the number.
[[nodiscard]] QString draftTitle(const AppLocalizations& t, const DraftRequest& request);
[[nodiscard]] QString draftFreqLabel(const AppLocalizations& t, DraftRepeatFreq freq);

// Pushes the list titled "Order requests".
QCoro::Task<void> openDrafts(QWidget* context, pobi::ProviderContainer& container);
// Pushes one request titled "Order request"; completes when it is closed.
QCoro::Task<void> openDraftDetail(QWidget* context, pobi::ProviderContainer& container, QString id);
// Pushes the editor; true when it saved.
QCoro::Task<bool> openDraftEditor(QWidget* context, pobi::ProviderContainer& container,
                                  std::optional<DraftRequest> request);

}  // namespace app
