/*
 * Asks a worker to confirm a day and shows when that was done, on the worker's banner or on a
 * small chip. The banner's render picks one of three faces, the stamp, the question or nothing,
 * from the watched profile and confirmation list together with tapped_, dismissed_ and sending_.
 * confirm shows the time of the tap at once, sends the confirmation, then has the list reloaded or
 * takes the stamp back. The chip is fixed when built, so a new confirmation needs a new chip. Both
 * write their times through seenStamp.
 */
#include "app/core/widgets/admin/day_confirm_views.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_metrics.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/signature_format.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/shown_when_placed.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace app {

QString seenStamp(const QDateTime& instant, const QString& zone) {
  const QString stamp = SignatureFormat::stamp(pobi::Instant::fromDateTime(instant), zone);
  const QString shortName = shortZoneName(zone);
  // A zone without a short name leaves the stamp bare, and a stamp that ends in the name does not
  // get it twice: with London, "09:05" becomes "09:05 London" and "09:05 London" stays.
  if (shortName.isEmpty() || stamp.endsWith(shortName)) return stamp;
  return stamp + QLatin1Char(' ') + shortName;
}

namespace {

// The pale green card the banner asks in.
class ConfirmWell : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), AppMetrics::kBannerRadius, AppMetrics::kBannerRadius);
    p.fillPath(path, AppTheme::colors().confirmWell);
  }
};

// Empties a widget so that a new layout can be set; Qt refuses a second one while the first is
// there. Deleting the layout leaves the child widgets alive, so they go separately, and through
// deleteLater because render can run inside the press handler of the very button being removed.
void clearLayout(QWidget* w) {
  delete w->layout();
  for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->deleteLater();
}

}  // namespace

DayConfirmBanner::DayConfirmBanner(pobi::ProviderContainer& container, DayKind kind, QDate day, bool hasWork,
                                   QWidget* parent)
    : QWidget(parent), container_(container), kind_(kind), day_(day), hasWork_(hasWork) {
  setObjectName(QStringLiteral("day-confirm-banner"));
  // render reads its providers through watch_, so the scope has to be assigned before the first
  // rebuild.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void DayConfirmBanner::render() {
  const auto& t = uiTexts(this);
  const auto loaded = watch_->watch(profileProvider);
  const ProfileValue* value = loaded.valueOrNull();
  // Two things may be missing, the loaded value and the profile inside it; either way the pointer
  // is null and no confirmation counts as the viewer's own.
  const Profile* profile = value && *value ? &**value : nullptr;
  // A list still loading or failed counts as empty.
  const auto list = watch_->watch(dayConfirmationsProvider(day_));
  const QList<DayConfirmation> confirmations = list.valueOrNull() ? *list.valueOrNull() : QList<DayConfirmation>{};
  const std::optional<DayConfirmation> own = profile ? confirmationFor(confirmations, kind_, profile->id()) : std::nullopt;
  // The stored time wins over the tap, so the line settles on the recorded instant once the list
  // holds the viewer's confirmation.
  std::optional<QDateTime> time = own ? std::optional(own->confirmedAt) : tapped_;
  const QString zone = viewerZoneOf(profile);

  asking_ = !time && !dismissed_ && hasWork_;
  // The key stands for everything the face depends on: "t" with time and zone, "ask0" or "ask1" by
  // sending_, or "none". Whatever else comes to change the face must go into it, or the check
  // below keeps the old widgets.
  const QString key = time ? QStringLiteral("t") + time->toString(Qt::ISODate) + zone
                           : (asking_ ? QStringLiteral("ask") + QString::number(sending_) : QStringLiteral("none"));
  if (key == shownKey_ && layout()) return;
  shownKey_ = key;
  clearLayout(this);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  if (time) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new LumoIcon(LumoGlyph::checkCircle, 18, AppTheme::colors().confirmGreen));
    auto* text = new StyledText(t.confirmSeenAt(seenStamp(*time, zone)), [] {
      return AppType::style(600, 14, AppTheme::colors().confirmGreen);
    });
    text->setObjectName(QStringLiteral("day-confirm-seen"));
    row->addWidget(text, 1);
    l->addWidget(line);
    return;
  }
  // The new layout stays empty here, yet it is needed: the check above returns early only when a
  // layout exists.
  if (!asking_) {
    setShownWhenPlaced(this, false);
    return;
  }
  setShownWhenPlaced(this, true);
  auto* card = new ConfirmWell;
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(16, 12, 12, 12);
  row->setSpacing(12);
  const QString dayText = formatWallPattern(WallTime(day_), QStringLiteral("EEE d MMM"), t.localeName());
  auto* ask = new StyledText(kind_ == DayKind::housekeeping ? t.confirmBannerRound(dayText) : t.confirmBannerJobs(dayText),
                             [] { return AppType::style(600, 16); });
  ask->setBalanced(true);  // the day's month never stands alone beside the button
  row->addWidget(ask, 1, Qt::AlignVCenter);
  // The press handler belongs to the button, so it holds the banner weakly and does nothing once
  // the banner is gone. Dropping the returned task is fine, as a QCoro task starts at once and
  // runs on without its handle.
  QPointer<DayConfirmBanner> self(this);
  auto* button = new GlassSheetButton({.label = t.confirmBannerGotIt(),
                                       .onPressed = sending_ ? std::function<void()>() : std::function<void()>([self] {
                                         if (self) (void)self->confirm();
                                       }),
                                       .primary = true});
  button->setObjectName(QStringLiteral("day-confirm-got-it"));
  // A filled button as wide as its label and 24 on either side, at least 64: the text takes the rest.
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // A label 40.3 wide gives 41 + 48 = 89, while one 10 wide would give 58 and is raised to 64.
  button->setFixedWidth(std::max(64, int(std::ceil(textWidth(AppType::style(600, 16), t.confirmBannerGotIt()))) + 48));
  row->addWidget(button, 0, Qt::AlignVCenter);
  l->addWidget(card);
}

QCoro::Task<void> DayConfirmBanner::confirm() {
  if (sending_) co_return;
  sending_ = true;
  // Set before the request so that render swaps the question for the stamp without waiting for the
  // answer.
  tapped_ = QDateTime::currentDateTimeUtc();
  render();
  // The banner may be destroyed during the await. alive_ is its only owning pointer, so this weak
  // one expires with it; the container and day are held as locals because members must not be
  // touched after that.
  std::weak_ptr<bool> alive = alive_;
  pobi::ProviderContainer& container = container_;
  const QDate day = day_;
  const DayConfirmationRepository repo = container.read(dayConfirmationRepositoryProvider);
  std::exception_ptr failure;
  try {
    co_await repo.confirm(kind_, day);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    AppHaptics::commit();
    // Runs before the check for a living banner, since it uses locals only: the list is refreshed
    // even if the banner has gone. tapped_ is kept, so the stamp stays up while the list reloads.
    container.invalidate(dayConfirmationsProvider(day));
  } else {
    AppHaptics::failure();
    // This answer is expected and is not reported as a crash. dismissed_ is never cleared, so this
    // banner does not ask again.
    if (isNothingThatDay(failure)) {
      container.invalidate(dayConfirmationsProvider(day));
      if (alive.expired()) co_return;
      tapped_.reset();
      dismissed_ = true;
      AppFeedback::info(this, uiTexts(this).confirmNothingThatDay());
    } else {
      CrashReporting::report(QStringLiteral("confirm day"), failure);
      if (alive.expired()) co_return;
      // With the tap forgotten and dismissed_ still false, the question returns and the worker can
      // try again.
      tapped_.reset();
      AppFeedback::error(this, uiTexts(this).confirmFailed());
    }
  }
  if (alive.expired()) co_return;
  // Cleared before render, so a question that comes back has a button that can be pressed.
  sending_ = false;
  render();
}

SeenChip::SeenChip(const std::optional<DayConfirmation>& confirmation, const QString& zone, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("seen-chip"));
  const auto& t = uiTexts(this);
  // Kept in text_ so that text(), the label and the accessible name all say the same.
  text_ = confirmation ? t.seenChipSeenAt(seenStamp(confirmation->confirmedAt, zone)) : t.seenChipNotYet();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(new LumoIcon(confirmation ? LumoGlyph::eye : LumoGlyph::eyeOff, 15,
                              confirmation ? AppTheme::colors().accent : AppTheme::colors().muted));
  auto* text = new StyledText(text_, [] { return AppType::style(500, 12, AppTheme::colors().muted); });
  text->setShrinkToFit(true);
  row->addWidget(text, 1);
  setAccessibleName(text_);
}

}  // namespace app
