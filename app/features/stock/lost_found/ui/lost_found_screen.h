#pragma once
// The office's log of found items: waiting and collected tabs, a search, one card per item, its
// detail sheet with the actions, and the pill that logs a new item.
#include "app/features/stock/lost_found/data/lost_found_models.h"
#include "app/core/ui/behaviour/action_guards.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;
class FootPill;
class GlassSearchField;
class MediaThumb;

enum class LostFoundTab { waiting, collected };
enum class LostFoundAction { collected, notCollected, edit, remove };

// "EEE d MMM" in the language shown.
[[nodiscard]] QString lostFoundDay(const AppLocalizations& t, QDate date);
[[nodiscard]] QString lostFoundLoggedLine(const AppLocalizations& t, const LostFoundItem& item);
[[nodiscard]] QString lostFoundCollectedLine(const AppLocalizations& t, const LostFoundItem& item);
[[nodiscard]] QString lostFoundKeptLine(const AppLocalizations& t, const LostFoundItem& item);
// Collected, or fewer than 14 whole days left to keep it.
[[nodiscard]] bool lostFoundShowsKept(const LostFoundItem& item, const pobi::Instant& now);
// Name, description, both place names, logger and category label, as a plain lower-case substring.
[[nodiscard]] bool lostFoundMatches(const AppLocalizations& t, const LostFoundItem& item, const QString& query);

// One item's row; it follows its own thumbnail link.
class LostFoundCard : public QWidget {
  Q_OBJECT
 public:
  LostFoundCard(pobi::ProviderContainer& container, LostFoundItem item, std::function<void()> onTap,
                QWidget* parent = nullptr);

 private:
  void refreshThumb();
  pobi::ProviderContainer& container_;
  LostFoundItem item_;
  MediaThumb* thumb_ = nullptr;
  pobi::WatchScope* watch_ = nullptr;
};

class LostFoundScreen : public QWidget {
  Q_OBJECT
 public:
  explicit LostFoundScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);

  [[nodiscard]] LostFoundTab tab() const { return tab_; }
  void setTab(LostFoundTab tab);
  // The items as shown now: the fetched ones with this screen's changes, of the tab, matching the search.
  [[nodiscard]] QList<LostFoundItem> shownItems() const { return shown_; }
  // What the tabs count: waiting, collected, whatever the search.
  [[nodiscard]] std::pair<int, int> tabCounts() const { return counts_; }

  QCoro::Task<void> open(LostFoundItem item);
  QCoro::Task<void> setCollected(LostFoundItem item, bool collected);
  QCoro::Task<void> remove(LostFoundItem item);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void render();
  void makeFoot();
  pobi::ProviderContainer& container_;
  LostFoundTab tab_ = LostFoundTab::waiting;
  QString query_;
  OneAtATime opening_;
  QHash<QString, LostFoundItem> overrides_;
  QSet<QString> removing_;
  QList<LostFoundItem> shown_;
  std::pair<int, int> counts_{0, 0};
  QVBoxLayout* page_ = nullptr;
  GlassSearchField* search_ = nullptr;
  QPointer<QWidget> body_;
  FootPill* foot_ = nullptr;
  pobi::WatchScope* watch_ = nullptr;
};

// The item's sheet; none when it is closed without an action.
QCoro::Task<std::optional<LostFoundAction>> showLostFoundDetail(QWidget* context, pobi::ProviderContainer& container,
                                                               LostFoundItem item);

// Pushes the log as a page titled "Lost & found", in the language shown.
void openLostFound(QWidget* context, pobi::ProviderContainer& container);

}  // namespace app
