#include "app/root/shells/notification_bell.h"

#include "app/core/data/badge_count.h"
#include "app/core/domain/notifications/data/notification_repository.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/features/notifications/ui/notification_inbox_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QAccessible>
#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

constexpr int kBadgeRoom = 10;
// The bell's glyph (21 points in the middle of 44) is painted up to about 29.5 points in from its
// start; the count starts a little past that, so a gap shows between the two.
constexpr int kBadgeStart = 32;
constexpr int kBadgeTop = 2;

}  // namespace

NotificationBell::NotificationBell(pobi::ProviderContainer& container, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), container_(container), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("notification-bell"));
  // Room at the end for the badge, so it sits on the bell's corner without hiding the bell.
  setFixedSize(44 + kBadgeRoom, 44);
  const QString tip = uiTexts(this).shellNotificationsLabel();
  setToolTip(tip);
  auto* press = new PressFeedback(new LumoIcon(LumoGlyph::bellTop, 21), PressKind::pill, this);
  press->setObjectName(QStringLiteral("notification-bell-press"));
  press->setAccessibleName(tip);
  QPointer<NotificationBell> self(this);
  press->setOnTap([self] {
    if (self) self->press();
  });
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, kBadgeRoom, 0);
  l->addWidget(press, 0, Qt::AlignCenter);
  watch_ = new pobi::WatchScope(this, container_, [this] {
    count_ = badgeCountOf(watch_->watch(unreadCountProvider));
    setAccessibleDescription(count_ > 0 ? QString::number(count_) : QString());
    placeBadge();
  });
  watch_->rebuildNow();
}

void NotificationBell::press() {
  invalidateInboxIn(container_);
  if (onTap_) {
    onTap_();
    return;
  }
  if (pobi::Navigator* nav = pobi::Navigator::maybeOf(this)) (void)nav->pushPage(new NotificationInboxScreen(container_));
}

void NotificationBell::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Joining a right-to-left window moves the badge's room to the other side.
  if (e->type() == QEvent::LayoutDirectionChange) placeBadge();
}

void NotificationBell::placeBadge() {
  delete badge_;
  badge_ = nullptr;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The room for the badge lies at the end edge, which is the left one in right-to-left text.
  const auto roomAtEnd = [this, rtl](int room) {
    layout()->setContentsMargins(rtl ? room : 0, 0, rtl ? 0 : room, 0);
  };
  if (count_ <= 0) {
    setFixedWidth(44 + kBadgeRoom);
    roomAtEnd(kBadgeRoom);
    return;
  }
  badge_ = new FrameCountBadge(count_, this);
  badge_->setObjectName(QStringLiteral("notification-bell-badge"));
  badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
  badge_->resize(badge_->sizeHint());
  // The badge starts at the bell's end edge, by its top corner, so it covers none of the bell; a long
  // count widens the bell's room at the end rather than sticking out of it.
  const int start = kBadgeStart;
  const int room = std::max(kBadgeRoom, start + badge_->width() + 1 - 44);
  setFixedWidth(44 + room);
  roomAtEnd(room);
  badge_->move(rtl ? width() - start - badge_->width() : start, kBadgeTop);
  badge_->show();
  badge_->raise();
}

}  // namespace app
