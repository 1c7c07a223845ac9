#pragma once
// A place's records as the backend pages them: the visits (cleans and jobs), the summary of the first
// page, the filter, and the refusal.
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace app {

enum class PlaceHistoryFilter { all, clean, job };
enum class PlaceVisitKind { clean, job };

[[nodiscard]] QString wireOf(PlaceHistoryFilter filter);
[[nodiscard]] QString nameOf(PlaceVisitKind kind);

struct PlaceVisit {
  PlaceVisitKind kind = PlaceVisitKind::clean;
  QString id;
  QDate day;
  QString progress = QStringLiteral("not_started");
  std::optional<QString> personId;
  std::optional<QString> person;
  std::optional<QString> occupancy;
  std::optional<int> tookMinutes;
  std::optional<QString> note;
  int problems = 0;
  std::optional<QString> firstProblem;
  bool needsWork = false;
  std::optional<int> stars;

  [[nodiscard]] static PlaceVisit fromJson(const QJsonObject& row);
  // "clean-" or "job-" and the id: one visit once in merged pages.
  [[nodiscard]] QString key() const { return nameOf(kind) + QLatin1Char('-') + id; }
};

struct PlaceLast {
  QDate day;
  std::optional<QString> personId;
  std::optional<QString> person;
};

struct PlaceSummary {
  int cleans = 0;
  int jobs = 0;
  std::optional<QDate> firstDay;
  std::optional<PlaceLast> lastClean;
  std::optional<PlaceLast> lastJob;
  // No recorded visit at all, whatever the counts say.
  [[nodiscard]] bool isEmpty() const { return !firstDay.has_value(); }
};

struct PlaceHistoryPage {
  QString place;
  bool building = false;
  int keptDays = 400;
  int jobsKeptDays = 400;
  std::optional<PlaceSummary> summary;
  QList<PlaceVisit> visits;
  bool more = false;

  [[nodiscard]] static PlaceHistoryPage fromJson(const QJsonObject& answer);
};

// The backend's refusal: "admin_only", or any other code for a place that is gone.
class PlaceHistoryRefused : public std::runtime_error {
 public:
  explicit PlaceHistoryRefused(QString code);
  QString error;
};

}  // namespace app
