#pragma once
// The managers' month of maintenance: the jobs of each day, the past days that still have
// unfinished jobs, the way into the step template, and the unfinished jobs. A day opens its plan.
#include "app/core/domain/housekeeping/logic/day_plan.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "platform/state/provider.h"

#include <QDate>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class AppLocalizations;

// A day's cell: none without jobs; a past day with unfinished jobs is late, other past days are done.
[[nodiscard]] std::optional<MonthStat> maintenanceStatOf(const AppLocalizations& texts, int count, const QDate& day,
                                                         const QDate& today, const QSet<QDate>& lateDays);

// A white tappable row card: a tinted glyph well, a title over a line, a chevron.
[[nodiscard]] QWidget* monthRowCard(LumoGlyph glyph, const QString& title, const QString& line,
                                    std::function<void()> onTap);

class MaintenanceCalendarScreen : public QWidget {
  Q_OBJECT
 public:
  explicit MaintenanceCalendarScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  [[nodiscard]] QDate month() const { return month_; }
  void shiftMonth(int delta);
  void openDay(const QDate& day);
  void openTemplate();

 protected:

 private:
  void render();
  pobi::ProviderContainer& providers_;
  QDate month_;
  pobi::WatchScope* watch_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  // The last grid, kept while the same month reads again.
  std::optional<QHash<QDate, int>> lastCounts_;
  QDate lastMonth_;
};

}  // namespace app
