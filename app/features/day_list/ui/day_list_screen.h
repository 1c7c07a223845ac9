#pragma once
// The manager's list of one day: every flat with its guest movement, arrival time, reminders and
// the people working there, and the buildings on the day's rounds. It searches, filters to the
// flats with work, groups by building or area, selects flats for bulk changes and sums the day up.
// The edits themselves (status, arrival time, assigning, clearing) plug in through `Actions`.

#include "app/features/day_list/logic/day_list_edit_rules.h"
#include "app/features/day_list/logic/day_list_groups.h"
#include "app/features/day_list/ui/day_list_entries.h"
#include "app/core/ui/shell/split_page.h"
#include "platform/state/provider.h"

#include <QDate>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace pobi {
class Prefs;
class WatchScope;
}

namespace app {

class DatePill;
class DayListEdits;
class DayListView;
class DayTotalsBar;
class GlassSearchField;
class PobiGlassAppBar;
class PointerTip;
class StaleVeil;
class StyledText;

// On a desktop-size window the screen brings its own page with a glass app bar (the select toggle and
// the add-building button stand there); a pushed page then shows no title bar of its own.
class DayListScreen : public QWidget, public PaneRootScreen {
  Q_OBJECT
 public:
  // Every per-flat and bulk change of the day; each receives the shown day. Unset ones do nothing.
  struct Actions {
    std::function<void(const DayListRow&, QDate)> openStatusSheet;
    std::function<void(const DayListRow&, QDate)> setEta;
    std::function<void(const DayListRow&, QDate)> clearEta;
    std::function<void(const DayListRow&, QDate)> openAssignSheet;
    std::function<void(const DayListAssignee&, QDate)> assigneeMenu;
    std::function<void(const DayListRow&, QDate)> check;
    std::function<void(const DayListAssignee&, QDate)> openRound;
    std::function<void(const QList<DayListRow>&, const QString& heading, QDate)> openAssignManySheet;
    std::function<void(const QList<DayListRow>&, QDate)> removeSelected;
    std::function<void(const QList<DayListRow>&, QDate)> setStatusMany;
    std::function<void(const BuildingEntry&, const QString& label, QDate)> removeBuildingEntry;
    std::function<void(const BuildingEntry&, QDate)> buildingEntryMenu;
    std::function<void(QDate)> addBuilding;
  };

  explicit DayListScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  ~DayListScreen() override;

  void setActions(Actions actions) { actions_ = std::move(actions); }
  [[nodiscard]] DayListEdits* edits() const { return edits_; }
  [[nodiscard]] std::optional<QDate> shownDay() const;
  void setDay(QDate day);
  void shiftDay(int days);
  void setQuery(const QString& text);
  void setGroupBy(DayListGroupBy g);
  void setWorkOnly(bool on);
  [[nodiscard]] DayListGroupBy groupBy() const { return groupBy_; }
  [[nodiscard]] bool workOnly() const { return workOnly_; }
  void toggleSelecting();
  void toggleSelected(const QString& flatId);
  void selectAll(const QStringList& ids);
  // Every shown flat between the last one toggled and this one takes the state of the one toggled.
  void selectRange(const QString& flatId);
  // Selection mode ends and the selection empties.
  void endSelection();
  // What the list shows ahead of the server; the list is rebuilt after the change.
  [[nodiscard]] const DayListOverlays& overlays() const { return overlays_; }
  void changeOverlays(const std::function<void(DayListOverlays&)>& change);
  // The flats in the order being saved after a drag; none follows the stored order.
  void setPendingOrder(std::optional<QStringList> order);
  // A flat dragged from one place among the shown flats to another (kept within its status run).
  void reorder(int from, int to);
  [[nodiscard]] bool selecting() const { return selecting_; }
  [[nodiscard]] const QSet<QString>& selected() const { return selected_; }
  // Disables the entries' buttons and the selection foot while a change is written.
  void setBusy(bool busy);
  [[nodiscard]] bool busy() const { return busy_; }

  [[nodiscard]] DayListView* list() const { return list_; }
  [[nodiscard]] DayTotalsBar* totalsBar() const { return totals_; }
  [[nodiscard]] const DayListBody& body() const { return body_; }
  [[nodiscard]] bool staleShown() const { return stale_; }
  [[nodiscard]] QString stateShown() const { return stateKind_; }
  // The desktop form's app bar; none on a phone-size window.
  [[nodiscard]] PobiGlassAppBar* appBar() const { return bar_; }
  // The flat whose assign button carries the first-assign tip; empty for none.
  [[nodiscard]] QString tipFlatId() const { return tipFlatId_; }
  [[nodiscard]] PointerTip* assignTip() const { return assignTip_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  struct LastData;
  void render();
  // The entries changed when only a few flats' rows changed since the body was made; none when the
  // body must be made again.
  [[nodiscard]] std::optional<QList<int>> patchedEntries(const DayListBodyInput& in, const QString& viewer,
                                                         bool stateChanged);
  // Phone or desktop form, built again when the window crosses the desktop width.
  void applyForm();
  // Lays the tip over the assign button of the flat it names, or hides it.
  void placeAssignTip();
  void showState(QWidget* w, const QString& kind);
  void showList();
  void refreshHeader(const DayListBody& body);
  void refreshSelection(const QList<DayListRow>& shown);
  QCoro::Task<void> pickDay(QDate day);
  QCoro::Task<void> openGroupMenu();
  [[nodiscard]] pobi::Prefs* prefs() const;

  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_ = nullptr;
  Actions actions_;
  DayListEdits* edits_ = nullptr;
  DayListOverlays overlays_;
  QString anchor_;  // the flat toggled last, where a range starts
  std::optional<QStringList> pendingOrder_;
  StyledText* dragHint_ = nullptr;
  std::optional<QDate> day_;
  std::unique_ptr<LastData> last_;
  bool stale_ = false;
  bool busy_ = false;
  bool selecting_ = false;
  QSet<QString> selected_;
  QString query_;
  DayListGroupBy groupBy_ = DayListGroupBy::building;
  bool workOnly_ = false;
  DayListBody body_;
  // What the body was made from, so a change of a few flats updates their entries in place.
  std::optional<DayListBodyInput> bodyInput_;
  QString bodyViewer_;
  QString stateKind_;

  QVBoxLayout* root_ = nullptr;
  QVBoxLayout* outer_ = nullptr;
  QWidget* chrome_ = nullptr;  // the select toggle and the add-building button
  PobiGlassAppBar* bar_ = nullptr;
  std::optional<bool> desktop_;
  PointerTip* assignTip_ = nullptr;
  QString tipFlatId_;
  QWidget* dateRow_ = nullptr;
  QVBoxLayout* dateSlot_ = nullptr;
  QWidget* selectToggle_ = nullptr;
  QWidget* header_ = nullptr;
  GlassSearchField* search_ = nullptr;
  StyledText* summary_ = nullptr;
  QWidget* controls_ = nullptr;
  QWidget* selectBar_ = nullptr;
  StyledText* selectCount_ = nullptr;
  StyledText* selectOf_ = nullptr;
  QWidget* selectAllSlot_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  StaleVeil* veil_ = nullptr;
  DayListView* list_ = nullptr;
  QWidget* state_ = nullptr;
  QWidget* foot_ = nullptr;
  QWidget* selectFoot_ = nullptr;
  DayTotalsBar* totals_ = nullptr;
  QString controlsKey_;
  QString selectAllKey_;
};

}  // namespace app
