#pragma once
// A member's ratings card as the profile pages show it: their stats and five newest ratings, kept up
// to date, with "See all" opening their ratings. Left out for an owner nobody has rated.

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class MemberRatingsCard : public QWidget {
  Q_OBJECT
 public:
  MemberRatingsCard(pobi::ProviderContainer& container, QString memberId, bool owner, std::function<void()> onSeeAll,
                    QWidget* parent = nullptr);
  void setSeeAll(std::function<void()> onSeeAll);

 private:
  void render();

  QString memberId_;
  bool owner_;
  std::function<void()> onSeeAll_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

// The star line under a member's name: the average and count, or "No ratings yet"; hidden for an
// owner nobody has rated.
class MemberRatingLine : public QWidget {
  Q_OBJECT
 public:
  MemberRatingLine(pobi::ProviderContainer& container, QString memberId, bool owner, QWidget* parent = nullptr);

 private:
  void render();

  QString memberId_;
  bool owner_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

}  // namespace app
