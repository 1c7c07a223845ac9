#pragma once
// The manager's setup of the places the team cleans, in six tabs: the flats (searchable, grouped by
// building, each with its menu), the checklists, the type and setup lists, the supplies (linen sets
// and rules), the areas and the buildings; and the flat form, the one way to create flats (one or
// many at once) and to edit a flat.
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/housekeeping/data/linen_models.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class AppLocalizations;
class FootPill;
class FrameTabBar;
class GlassSearchField;
class OptimisticReorder;

class AdminFlatsScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTabs = 6;
  explicit AdminFlatsScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  void selectTab(int index);
  [[nodiscard]] int currentTab() const;

 protected:

 private:
  pobi::ProviderContainer& providers_;
  QVBoxLayout* top_;
  FrameTabBar* bar_;
  QStackedWidget* stack_;
};

// Opens the flat form for a new flat (none) or for `existing`; completes once the form has closed
// and its write has finished. The flats list refreshes through its provider.
QCoro::Task<void> editFlat(QWidget* context, pobi::ProviderContainer& providers, std::optional<Flat> existing);

// The first tab: the flats, searched and grouped by building.
class FlatsTab : public QWidget {
  Q_OBJECT
 public:
  explicit FlatsTab(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  void setQuery(const QString& query);
  [[nodiscard]] const QString& query() const { return query_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void render();
  QCoro::Task<void> menu(Flat flat);
  QCoro::Task<void> remove(Flat flat);
  QCoro::Task<void> fixAddress(Flat flat);
  pobi::ProviderContainer& providers_;
  QString query_;
  GlassSearchField* search_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  FootPill* foot_;
  pobi::WatchScope* watch_;
};

// The second tab: the default checklist and the named sets of flats or of buildings.
class ChecklistTab : public QWidget {
  Q_OBJECT
 public:
  explicit ChecklistTab(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  [[nodiscard]] const QString& target() const { return target_; }
  void setTarget(const QString& target);

 private:
  void render();
  QCoro::Task<void> newSet();
  void open(std::optional<ChecklistSet> set);
  pobi::ProviderContainer& providers_;
  QString target_ = QStringLiteral("flat");
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  pobi::WatchScope* watch_;
};

// One option list (types, setups, areas or buildings): add, reorder, rename, settings, remove, put
// back and delete for good.
class OptionListCard : public QWidget {
  Q_OBJECT
 public:
  OptionListCard(pobi::ProviderContainer& providers, FlatOptionKind kind, QWidget* parent = nullptr);
  // The line under an active option: its price and usual time, a building's address, its checklist.
  [[nodiscard]] static std::optional<QString> subtitleOf(const FlatOption& option, const QList<ChecklistSet>& sets,
                                                         const AppLocalizations& t);

 private:
  void render();
  QCoro::Task<void> add(int sortOrder);
  QCoro::Task<void> setActive(FlatOption option, bool active);
  QCoro::Task<void> deleteForGood(FlatOption option);
  QCoro::Task<void> menu(FlatOption option);
  QCoro::Task<void> rename(FlatOption option);
  QCoro::Task<void> setUsualTime(FlatOption option);
  QCoro::Task<void> setPrice(FlatOption option);
  QCoro::Task<void> setAddress(FlatOption option);
  QCoro::Task<void> setChecklist(FlatOption option);
  QCoro::Task<void> saveOrder(QStringList ids);
  void invalidateOptions();
  pobi::ProviderContainer& providers_;
  FlatOptionKind kind_;
  OptimisticReorder* reorder_;
  QWidget* card_ = nullptr;
  pobi::WatchScope* watch_;
};

// The supplies tab: the linen sets with their contents, and the rules per type and setup.
class LinenRulesTab : public QWidget {
  Q_OBJECT
 public:
  explicit LinenRulesTab(pobi::ProviderContainer& providers, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void render();
  QCoro::Task<void> addRule();
  QCoro::Task<std::optional<LinenRuleKey>> pickCombination();
  QCoro::Task<void> edit(LinenRuleKey key, QString caption);
  QCoro::Task<void> removeRule(LinenRuleKey key, QString caption);
  QCoro::Task<void> ruleMenu(LinenRuleKey key, QString caption);
  QCoro::Task<void> write(LinenRuleKey key, QList<LinenLine> lines, QString failure);
  // The sets card.
  QCoro::Task<void> addSet(int sortOrder);
  QCoro::Task<void> setMenu(LinenSet set);
  QCoro::Task<void> editContents(LinenSet set);
  pobi::ProviderContainer& providers_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  FootPill* foot_;
  pobi::WatchScope* watch_;
};

}  // namespace app
