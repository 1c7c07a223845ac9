#pragma once
// Celebrates a newly earned badge on the home: a toast naming the newest unseen one, and three seconds
// later its badge sheet; all the unseen ones are marked seen with the toast. Draws nothing. Each badge
// is celebrated once per run of the app, whichever home sees it first, and only while that home is on
// screen: a home kept behind the legal gate or under another page waits until it is shown.

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class QTimer;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

struct EarnedBadge;

class BadgeWatch : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSheetDelayMs = 3000;

  explicit BadgeWatch(pobi::ProviderContainer& container, QWidget* parent = nullptr);

  // Ids already celebrated (or passed over) in this run.
  [[nodiscard]] static const QSet<QString>& handled();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  [[nodiscard]] bool onScreen() const;
  void render();
  void celebrate(const QList<EarnedBadge>& badges);

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  QPointer<QTimer> pending_;
};

}  // namespace app
