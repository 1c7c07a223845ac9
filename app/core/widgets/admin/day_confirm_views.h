#pragma once
// The two faces of a day confirmation: the worker's banner at the top of their day ("Got it") and the
// manager's chip for one person ("Seen 09:05 London" or "Not seen yet").

#include "app/core/domain/admin/data/day_confirmations.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

// The attribution stamp of the instant in the zone, then the zone's short name unless the stamp
// already ends with it.
[[nodiscard]] QString seenStamp(const QDateTime& instant, const QString& zone);

class DayConfirmBanner : public QWidget {
  Q_OBJECT
 public:
  DayConfirmBanner(pobi::ProviderContainer& container, DayKind kind, QDate day, bool hasWork,
                   QWidget* parent = nullptr);
  [[nodiscard]] bool asking() const { return asking_; }
  [[nodiscard]] bool sending() const { return sending_; }
  [[nodiscard]] bool dismissed() const { return dismissed_; }
  QCoro::Task<void> confirm();

 private:
  void render();
  pobi::ProviderContainer& container_;
  DayKind kind_;
  QDate day_;
  bool hasWork_;
  pobi::WatchScope* watch_;
  bool sending_ = false;
  bool dismissed_ = false;
  bool asking_ = false;
  std::optional<QDateTime> tapped_;
  QString shownKey_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 public:
  ~DayConfirmBanner() override { *alive_ = false; }
};

class SeenChip : public QWidget {
  Q_OBJECT
 public:
  SeenChip(const std::optional<DayConfirmation>& confirmation, const QString& zone, QWidget* parent = nullptr);
  [[nodiscard]] QString text() const { return text_; }

 private:
  QString text_;
};

}  // namespace app
