/*
 * Paints the presence dot, sets it on a member's avatar and words the presence captions.
 * PresenceAvatar sizes the avatar and the dot once when built, and places the dot whenever it is
 * resized. The two caption functions take the moment as a parameter, so a caption stays as it was
 * until the caller asks again.
 */
#include "app/features/chat/ui/presence_widgets.h"

#include "app/core/domain/chat/data/presence_rules.h"
#include "app/core/theme/app_theme.h"
#include "app/core/time/pause_caption.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/l10n/app_localizations.h"

#include <QPainter>
#include <QTimeZone>

#include <algorithm>

namespace app {

namespace {
const QColor kOnline(47, 125, 79);
const QColor kOffline(189, 184, 172);
}  // namespace

PresenceDot::PresenceDot(bool online, double diameter, double ringWidth, QColor ring, std::optional<QColor> onlineColor,
                         QWidget* parent)
    : QWidget(parent), online_(online), ringWidth_(ringWidth), ring_(ring), onlineColor_(onlineColor) {
  // Rounded up so the ring is not cut: radius 26 gives a dot of 15.6, with a ring of 2 on both
  // sides 19.6, so 20 pixels.
  const int side = int(std::ceil(diameter + 2 * ringWidth));
  setFixedSize(side, side);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PresenceDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(ring_);
  // The whole disc is painted in the ring's colour first; the inset disc then leaves just its rim
  // showing.
  p.drawEllipse(QRectF(rect()));
  p.setBrush(online_ ? onlineColor_.value_or(kOnline) : kOffline);
  p.drawEllipse(QRectF(rect()).adjusted(ringWidth_, ringWidth_, -ringWidth_, -ringWidth_));
}

// Radius 16 gives 9.6 and is held at 10, radius 26 gives 15.6, and radius 40 gives 24 and is held
// at 18.
double PresenceAvatar::dotDiameter(double radius) { return std::clamp(radius * 0.6, 10.0, 18.0); }

PresenceAvatar::PresenceAvatar(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  const int side = int(std::round(2 * o_.radius));
  setFixedSize(side, side);
  avatar_ = new PersonAvatar({.fill = AppTheme::colors().ink,
                              .ink = AppTheme::colors().gold,
                              .profile = o_.profile,
                              .name = o_.fallbackName,
                              .radius = o_.radius},
                             this);
  avatar_->setGeometry(0, 0, side, side);
  dot_ = new PresenceDot(o_.online, dotDiameter(o_.radius), o_.ringWidth, o_.ring.value_or(AppTheme::colors().surface),
                         o_.dotColor, this);
  dot_->setObjectName(QStringLiteral("presence-dot-") + (o_.profile ? o_.profile->id() : QStringLiteral("none")));
}

void PresenceAvatar::resizeEvent(QResizeEvent*) {
  // One point beyond the bottom and the end edge.
  const int y = height() - dot_->height() + 1;
  // In a right-to-left layout the end edge is the left one. Otherwise a 20 pixel dot on a 52 pixel
  // avatar goes to x 33 and ends at 53.
  const int x = layoutDirection() == Qt::RightToLeft ? -1 : width() - dot_->width() + 1;
  dot_->move(x, y);
  dot_->raise();
}

QString dmPresenceLine(const AppLocalizations& t, const Profile* profile, bool present, const pobi::Instant& now) {
  QString first;
  // A chosen away mode wins over being connected, so an away member is not called online.
  if (profile && profile->presenceMode() == PresenceMode::away) first = t.chatPresenceAway();
  else first = present ? t.chatPresenceOnline() : t.chatPresenceOffline();
  if (const std::optional<QString> status = activeStatusLine(profile, now)) return first + QStringLiteral(" · ") + *status;
  return first;
}

std::optional<QString> chatHomeCaption(const AppLocalizations& t, const Profile* me, const pobi::Instant& now) {
  if (!me) return std::nullopt;
  // A running pause hides the active status, which would otherwise be the caption.
  if (const std::optional<pobi::Instant> pause = activePauseUntil(*me, now))
    return pausedCaption(t, *pause, now, viewerZoneOf(me));
  return activeStatusLine(me, now);
}

}  // namespace app
