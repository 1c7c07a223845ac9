#pragma once
// The manager's report of one work day: a bar to step and pick the day, the verdict, the count tiles
// that jump to their sections, and the foldable sections whose rows open the flat, job, task or person.

#include "app/features/reports/logic/day_report.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;

class DayReportScreen : public QWidget {
  Q_OBJECT
 public:
  DayReportScreen(pobi::ProviderContainer& container, QDate day, QWidget* parent = nullptr);
  [[nodiscard]] QDate shownDay() const { return day_; }
  void step(int days);
  void showDay(QDate day);
  // Unfolds the section and scrolls it into view.
  void goTo(const QString& section);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void render();
  QCoro::Task<void> pick();
  QWidget* dateBar(const QDate& today);
  QWidget* body(const DayReport& report);
  QWidget* card(const QString& section, QWidget* content);
  QWidget* summariseButton(const AppLocalizations& t);

  pobi::ProviderContainer& container_;
  QDate day_;
  pobi::WatchScope* watch_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QHash<QString, bool> showingAll_;
  QString pendingGoTo_;
  // The section whose header was just tapped: its body slides.
  QString sliding_;
};

// Pushes the report of `day` as a page of its own.
void openDayReport(QWidget* context, pobi::ProviderContainer& container, QDate day);

}  // namespace app
