/*
 * Builds the pride pieces of a profile and registers them with AccountParts while the program
 * loads. The two watching widgets work alike: the constructor makes an empty column, then a
 * WatchScope whose callback is render(), and runs the first pass at once. Each pass empties the
 * column and fills it again from the providers' present values, or hides the whole widget when
 * there is nothing to show. BadgeMarksRow and StreaksCard watch nothing: they take finished data
 * and are replaced, not updated, by the next pass.
 */
#include "app/features/pride/ui/profile_pride_cards.h"

#include "app/core/widgets/auth/account_parts.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/pride/logic/pride_wording.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/shown_when_placed.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/pride/logic/earned_badges.h"
#include "app/features/pride/ui/badge_cards.h"
#include "app/features/pride/ui/badge_mark.h"
#include "app/features/pride/ui/pride_pieces.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// One streak: its label and caption, and the current run as a large figure by a flame.
QWidget* streakLine(const QString& label, const QString& caption, int current, StreakKind kind) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("streak-") + streak_kinds::wireName(kind));
  row->setMinimumHeight(62);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 8, 0, 8);
  h->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new StyledText(label, [] { return AppType::style(500, 15, AppTheme::colors().inkText, 1.3); }));
  auto* sub = new StyledText(caption, [] {
    TextStyle s = AppType::bodySmall();
    s.tabularFigures = true;
    return s;
  });
  sub->setObjectName(QStringLiteral("streak-caption"));
  texts->addWidget(sub);
  h->addLayout(texts, 1);
  // A run of zero dims both the flame and the figure; the label and the caption keep their
  // colours.
  const bool live = current > 0;
  h->addWidget(new LumoIcon(LumoGlyph::flame, 18, live ? AppTheme::colors().accent : AppTheme::colors().faint), 0,
               Qt::AlignVCenter);
  // The style is a function handed over to the text, so `live` is captured by value and not by
  // reference to this call.
  auto* n = new StyledText(QString::number(current), [live] {
    TextStyle s = AppType::style(600, 24, live ? AppTheme::colors().inkText : AppTheme::colors().faint, 1.1);
    s.tabularFigures = true;
    return s;
  });
  h->addWidget(n, 0, Qt::AlignVCenter);
  return row;
}

}  // namespace

ProfilePrideCards::ProfilePrideCards(pobi::ProviderContainer& container, QString memberId, Profile profile,
                                     QString displayName, bool self, double gap, QWidget* parent)
    : QWidget(parent),
      memberId_(std::move(memberId)),
      profile_(std::move(profile)),
      displayName_(std::move(displayName)),
      self_(self),
      gap_(gap) {
  setObjectName(QStringLiteral("profile-pride"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // render() uses both column_ and watch_, so the column is made first and rebuildNow() is called
  // only after watch_ has been assigned.
  watch_ = new pobi::WatchScope(this, container, [this] { render(); });
  watch_->rebuildNow();
}

void ProfilePrideCards::render() {
  // The old cards are hidden and deleted later, not on the spot, so a pass set off from within one
  // of them doesn't destroy it while its own code is still running.
  pride_pieces::clearColumn(column_);
  const auto hide = [this] { setShownWhenPlaced(this, false); };
  if (!prideIsOn(*watch_)) return hide();
  const auto progress = watch_->watch(progressProvider(memberId_));
  const auto badges = watch_->watch(badgesProvider(memberId_));
  const auto streaks = watch_->watch(streaksProvider(memberId_));
  // A failure hides the cards only once no new attempt is loading. Streaks are left out of this
  // test: failing streaks must not take the badges away with them.
  if ((progress.hasError() && !progress.isLoading()) || (badges.hasError() && !badges.isLoading())) return hide();
  setShownWhenPlaced(this, true);
  const int gap = static_cast<int>(gap_);
  // Placeholders stand in only while there is no value at all; during a reload with an earlier
  // value the cards are built from that value.
  if ((progress.isLoading() && !progress.valueOrNull()) || (badges.isLoading() && !badges.valueOrNull())) {
    column_->addWidget(new SkeletonCard(330));
    column_->addSpacing(gap);
    column_->addWidget(new SkeletonCard(160));
    column_->addSpacing(gap);
    return;
  }
  // Two layers are checked for progress: the provider may have no value yet, and the value it has
  // may itself be empty. Only after both is the double dereference below allowed.
  if (!progress.valueOrNull() || !*progress.valueOrNull() || !badges.valueOrNull()) return hide();
  const BadgeProgress counters = **progress.valueOrNull();
  QPointer<ProfilePrideCards> self(this);
  const PrideName who = prideNameOf(displayName_);
  const bool canShare = self_;
  const Profile profile = profile_;
  // The handler is kept by the badges card and runs on a later click, so it owns copies of all it
  // needs and reaches this widget only through the QPointer, which turns null when the widget is
  // deleted.
  auto open = [self, who, canShare, profile, counters](BadgeKind kind, std::optional<EarnedBadge> badge) {
    if (!self) return;
    BadgeSheetAsk ask{.badge = badge, .firstName = who.first, .initials = who.initials, .kind = kind,
                      .canShare = canShare, .profile = profile};
    // Only a badge not yet earned gets the caption, worked out from the counters as they were when
    // this pass ran.
    if (!badge) ask.caption = badgeStepLine(uiTexts(self), kind, counters);
    (void)showBadgeSheet(self, self->watch_->container(), std::move(ask));
  };
  column_->addWidget(new BadgesCard(*badges.valueOrNull(), counters, profile_, open));
  column_->addSpacing(gap);
  // StreaksCard would hide itself without labels, but the gap after it would remain; asking here
  // leaves out both.
  if (!streakLabels(uiTexts(this), profile_).isEmpty()) {
    // Missing streaks become an empty map, which the card shows as runs of zero.
    const QHash<StreakKind, Streak> shown = streaks.valueOrNull() ? *streaks.valueOrNull() : QHash<StreakKind, Streak>{};
    column_->addWidget(new StreaksCard(shown, prideToday(*watch_), profile_));
    column_->addSpacing(gap);
  }
}

ProfileBadgeMarks::ProfileBadgeMarks(pobi::ProviderContainer& container, QString memberId, QWidget* parent)
    : QWidget(parent), memberId_(std::move(memberId)) {
  setObjectName(QStringLiteral("profile-badge-marks"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, container, [this] { render(); });
  watch_->rebuildNow();
}

void ProfileBadgeMarks::render() {
  pride_pieces::clearColumn(column_);
  if (!prideIsOn(*watch_)) {
    setShownWhenPlaced(this, false);
    return;
  }
  const auto badges = watch_->watch(badgesProvider(memberId_));
  const QList<EarnedBadge>* list = badges.valueOrNull();
  // Stricter than the cards above: an error hides the marks even if an earlier list is still at
  // hand. The null test has to come first, as the list is dereferenced next.
  if (!list || list->isEmpty() || badges.hasError()) {
    setShownWhenPlaced(this, false);
    return;
  }
  setShownWhenPlaced(this, true);
  column_->addSpacing(10);
  column_->addWidget(new BadgeMarksRow(*list), 0, Qt::AlignHCenter);
}

BadgeMarksRow::BadgeMarksRow(const QList<EarnedBadge>& badges, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("badge-marks-row"));
  QList<EarnedBadge> latest = EarnedBadges(badges).latest(3);
  // Sorting comes after the choice of the latest, so it changes only the order on screen. Picked
  // kinds at enum positions 5, 1 and 3 are shown as 1, 3, 5.
  std::sort(latest.begin(), latest.end(), [](const EarnedBadge& a, const EarnedBadge& b) { return a.badge < b.badge; });
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  for (int i = 0; i < latest.size(); ++i)
    row->addWidget(new BadgeMark(latest[i].badge, 28, true, std::nullopt, QStringLiteral("profile-badge-%1").arg(i)));
  // A fixed size keeps the row as wide as its marks, so whoever places it can centre it.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

StreaksCard::StreaksCard(const QHash<StreakKind, Streak>& streaks, const WallTime& today,
                         const std::optional<Profile>& profile, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("streaks-card"));
  const AppLocalizations& t = uiTexts(this);
  const auto labels = streakLabels(t, profile);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The outer layout is already set by now, so the card is left as a valid but empty and hidden
  // widget.
  if (labels.isEmpty()) {
    setShownWhenPlaced(this, false);
    return;
  }
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(16, 14, 16, 6);
  col->setSpacing(0);
  col->addWidget(new StyledText(t.prideStreaksTitle(), [] { return AppType::titleSmall(); }));
  col->addSpacing(4);
  for (int i = 0; i < labels.size(); ++i) {
    const auto& [kind, label] = labels[i];
    // The labels decide which rows appear, not the map. A kind with no record gets a current run
    // and a best of 0.
    const Streak s = streaks.value(kind, Streak{kind, 0, 0, std::nullopt, std::nullopt});
    const QString caption = s.brokeOn(today.date()) ? t.prideBrokeToday(s.best) : t.prideBestEver(s.best);
    // The line goes before each row but the first, so three rows have two lines and none hangs
    // below the last.
    if (i > 0) col->addWidget(pride_pieces::hairline());
    col->addWidget(streakLine(label, caption, s.current, kind));
  }
  outer->addWidget(new FrameCardShell(body));
}

namespace {

// The signed-in member's own profile: the marks under the name and the cards 14 apart.
const bool kOwnPride = [] {
  // The constant exists for its initialiser, which fills in the two makers before any profile is
  // drawn through them. The widgets they return have no parent yet; the caller has to place them.
  AccountParts& parts = AccountParts::instance();
  parts.badgeMarks = [](pobi::ProviderContainer& c, const Profile& p) -> QWidget* { return new ProfileBadgeMarks(c, p.id()); };
  parts.prideCards = [](pobi::ProviderContainer& c, const Profile& p) -> QWidget* {
    // `true` marks the profile as the member's own, which becomes canShare on the badge sheets. A
    // profile without a full name passes an empty string.
    return new ProfilePrideCards(c, p.id(), p, p.fullName().value_or(QString()), true, 14);
  };
  return true;
}();

}  // namespace

}  // namespace app
