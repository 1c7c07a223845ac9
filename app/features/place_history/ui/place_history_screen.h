#pragma once
// A flat's or a building's records for the office: the summary, a filter, and the visits newest first
// in month sections, with older pages loaded on demand; each visit opens the clean or the job.
#include "app/features/place_history/data/place_history_repository.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;
class ProfilesById;

// "flat:" and the flat's id, else "building:" and the building's.
[[nodiscard]] QString placeRecordsKey(const std::optional<QString>& flatId, const std::optional<QString>& buildingId);

// The first page's visits, then the older ones; a visit both hold is shown once, where the first has it.
[[nodiscard]] QList<PlaceVisit> mergedVisits(const QList<PlaceVisit>& first, const QList<PlaceVisit>& older);
// Runs of visits of one month, in order; a month that comes back starts a new run.
[[nodiscard]] QList<QList<PlaceVisit>> visitMonths(const QList<PlaceVisit>& visits);
// Both pages end with the same visit.
[[nodiscard]] bool sameTail(const PlaceHistoryPage& a, const PlaceHistoryPage& b);
// The member's name, else the name the server gave, else "Someone".
[[nodiscard]] QString visitPersonName(const AppLocalizations& t, const ProfilesById& people,
                                      const std::optional<QString>& personId, const std::optional<QString>& person);
[[nodiscard]] QString visitTitle(const AppLocalizations& t, const ProfilesById& people, const PlaceVisit& v);
// Day, kind and progress, then "Needs work" and the problems, joined by " · ".
[[nodiscard]] QStringList visitLineParts(const AppLocalizations& t, const PlaceVisit& v, bool building);
// "Last: <day> · <name>", the year only when it is not this one; none without a last visit.
[[nodiscard]] std::optional<QString> lastVisitLine(const AppLocalizations& t, const ProfilesById& people,
                                                   const std::optional<PlaceLast>& last, int thisYear);

class PlaceHistoryScreen : public QWidget {
  Q_OBJECT
 public:
  PlaceHistoryScreen(pobi::ProviderContainer& providers, std::optional<QString> flatId,
                     std::optional<QString> buildingId, QWidget* parent = nullptr);
  [[nodiscard]] PlaceHistoryFilter filter() const { return filter_; }
  [[nodiscard]] QList<PlaceVisit> shownVisits() const;
  void showFilter(PlaceHistoryFilter filter);
  QCoro::Task<void> loadOlder();

 private:
  [[nodiscard]] PlaceHistoryKey key() const { return {buildingId_, filter_, flatId_}; }
  void render();
  void dropOlder();
  QCoro::Task<void> open(PlaceVisit visit);

  pobi::ProviderContainer& providers_;
  std::optional<QString> flatId_, buildingId_;
  PlaceHistoryFilter filter_ = PlaceHistoryFilter::all;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* page_;
  QWidget* body_ = nullptr;
  std::optional<PlaceHistoryPage> current_, shownPage_, tailBase_;
  QList<PlaceVisit> olderVisits_;
  std::optional<bool> olderMore_;
  bool loadingOlder_ = false, olderFailed_ = false, opening_ = false;
  int generation_ = 0;
};

// Pushes the history of a flat, or of a building when no flat is given; done when it is closed.
QCoro::Task<void> openPlaceHistory(QWidget* context, pobi::ProviderContainer& providers, std::optional<QString> flatId,
                                   std::optional<QString> buildingId);

}  // namespace app
