#pragma once
// The pride pieces of a profile: the latest badge marks under the name, the badges card and the
// streaks card. Each shows nothing while pride is off for the organisation.

#include "app/core/auth/profile.h"
#include "app/core/domain/pride/data/pride_records.h"
#include "app/core/time/work_clock.h"

#include <QWidget>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

struct EarnedBadge;

class ProfilePrideCards : public QWidget {
  Q_OBJECT
 public:
  ProfilePrideCards(pobi::ProviderContainer& container, QString memberId, Profile profile, QString displayName,
                    bool self, double gap, QWidget* parent = nullptr);

 private:
  void render();

  QString memberId_;
  Profile profile_;
  QString displayName_;
  bool self_;
  double gap_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

class ProfileBadgeMarks : public QWidget {
  Q_OBJECT
 public:
  ProfileBadgeMarks(pobi::ProviderContainer& container, QString memberId, QWidget* parent = nullptr);

 private:
  void render();

  QString memberId_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

// Up to three marks of the newest kinds, in the kinds' order.
class BadgeMarksRow : public QWidget {
  Q_OBJECT
 public:
  explicit BadgeMarksRow(const QList<EarnedBadge>& badges, QWidget* parent = nullptr);
};

class StreaksCard : public QWidget {
  Q_OBJECT
 public:
  StreaksCard(const QHash<StreakKind, Streak>& streaks, const WallTime& today, const std::optional<Profile>& profile,
              QWidget* parent = nullptr);
};

}  // namespace app
