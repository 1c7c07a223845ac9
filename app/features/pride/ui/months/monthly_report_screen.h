#pragma once
// One person's month in review, the month picker it shares with the months tab, the member's own list
// of months and the row that opens it from the profile.

#include "app/core/auth/profile.h"
#include "app/core/domain/pride/data/badges.h"
#include "app/features/pride/data/pride_months.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;
class LumoIcon;

class MonthPill : public QWidget {
  Q_OBJECT
 public:
  // Steps a month back or forward, never past `latest`'s month.
  MonthPill(QDate shown, QDate latest, std::function<void(QDate)> onChange, QWidget* parent = nullptr);
  [[nodiscard]] bool forwardEnabled() const { return forwardEnabled_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool forwardEnabled_ = false;
};

// "That didn't load" with a retry button.
class RetryLine : public QWidget {
  Q_OBJECT
 public:
  RetryLine(const QString& key, std::function<void()> retry, QWidget* parent = nullptr);
};

class MonthlyReportScreen : public QWidget {
  Q_OBJECT
 public:
  // `userId` none: the signed-in member. `adminView`: opened from the months table.
  MonthlyReportScreen(pobi::ProviderContainer& container, std::optional<QString> userId, QDate month,
                      std::optional<Profile> profile = std::nullopt, bool adminView = false, QWidget* parent = nullptr);
  [[nodiscard]] QDate shownMonth() const { return month_; }
  void setMonth(QDate month);

 private:
  void render();
  QWidget* report(const PersonMonth& m, const std::optional<Profile>& profile);
  void share(QWidget* button, const PersonMonth& m, const std::optional<Profile>& profile);

  pobi::ProviderContainer& container_;
  std::optional<QString> userId_;
  QDate month_;
  std::optional<Profile> profile_;
  bool adminView_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* lastBody_ = nullptr;
  // The shown month's badges for its share card: none without a profile or while pride is off.
  QList<EarnedBadge> shareBadges_;
};

class MyMonthsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit MyMonthsScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);

 private:
  void render();
  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* list_ = nullptr;
};

// The member's own month (the month before today's when none), titled with the month's name.
void openMyMonth(QWidget* context, pobi::ProviderContainer& container, std::optional<QDate> month = std::nullopt);
void openMyMonths(QWidget* context, pobi::ProviderContainer& container);
// A person's month from the months table, in the office's view.
void openPersonMonth(QWidget* context, pobi::ProviderContainer& container, const QString& userId, QDate month,
                     std::optional<Profile> profile);

// The profile's row to the member's months; nothing while pride is off.
[[nodiscard]] QWidget* makeMyMonthsRow(pobi::ProviderContainer& container);

}  // namespace app
