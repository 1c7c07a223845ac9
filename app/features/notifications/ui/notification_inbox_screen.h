#pragma once
// The member's notifications of the current organisation, grouped by the organisation's day, newest
// first. A row marks itself read and opens its place; the menu marks all read or clears them all.

#include "app/core/domain/notifications/data/app_notification.h"
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class PobiGlassAppBar;

struct InboxDay {
  QDate day;
  QList<AppNotification> rows;
};

// Consecutive rows of one day of the organisation's wall time.
[[nodiscard]] QList<InboxDay> inboxByDay(const QList<AppNotification>& rows);
[[nodiscard]] LumoGlyph inboxGlyphOf(const QString& type);

class NotificationInboxScreen : public QWidget {
  Q_OBJECT
 public:
  explicit NotificationInboxScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);

  // The rows on screen now (live, or the cached list while the first read runs).
  [[nodiscard]] const QList<AppNotification>& shownRows() const { return shown_; }
  [[nodiscard]] bool menuEnabled() const { return !shown_.isEmpty(); }

  QCoro::Task<void> openRow(AppNotification row);
  QCoro::Task<void> markAllRead();
  QCoro::Task<void> clearAll();

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void render();
  QCoro::Task<void> openMenu();
  QWidget* card(const AppNotification& n, bool unread, const QString& zone);

  pobi::ProviderContainer& container_;
  PobiGlassAppBar* bar_ = nullptr;
  QWidget* menuButton_ = nullptr;
  QPointer<QWidget> body_;
  QList<AppNotification> shown_;
  pobi::WatchScope* watch_ = nullptr;
};

}  // namespace app
