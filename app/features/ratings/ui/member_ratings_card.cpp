/*
 * Two self-updating widgets that show one member's ratings, a full card and a single star line.
 * Both work alike: the constructor sets up an empty column and a WatchScope, and render() clears
 * the column, watches the providers and fills it again or hides the widget. At start-up a static
 * initialiser also puts a factory for the card into AccountParts, which is how the profile page
 * gets it.
 */
#include "app/features/ratings/ui/member_ratings_card.h"

#include "app/core/widgets/auth/account_parts.h"
#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/widgets/ratings/rating_summaries.h"
#include "app/core/widgets/ratings/star_row.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/shown_when_placed.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/ratings/ui/person_ratings_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

MemberRatingsCard::MemberRatingsCard(pobi::ProviderContainer& container, QString memberId, bool owner,
                                     std::function<void()> onSeeAll, QWidget* parent)
    : QWidget(parent), memberId_(std::move(memberId)), owner_(owner), onSeeAll_(std::move(onSeeAll)) {
  setObjectName(QStringLiteral("profile-ratings"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  // render() uses both `column_` and `watch_`, so the first build has to wait until the two are
  // assigned.
  watch_ = new pobi::WatchScope(this, container, [this] { render(); });
  watch_->rebuildNow();
}

// The summary card receives the callback when it is built, so a new callback needs a new card.
void MemberRatingsCard::setSeeAll(std::function<void()> onSeeAll) {
  onSeeAll_ = std::move(onSeeAll);
  render();
}

void MemberRatingsCard::render() {
  clearRatingRows(column_);
  // Both providers are watched before the early return, so a hidden card still follows them and
  // can appear once ratings arrive.
  const auto stats = watch_->watch(ratingStatsProvider(memberId_));
  const auto latest = watch_->watch(workerRatingsProvider(memberId_));
  const RatingStats shown = stats.valueOrNull() ? *stats.valueOrNull() : RatingStats{};
  if (owner_ && shown.total == 0) {
    setShownWhenPlaced(this, false);
    return;
  }
  setShownWhenPlaced(this, true);
  // Takes at most the first five; a list of three comes back whole.
  const QList<WorkRating> list = latest.valueOrNull() ? latest.valueOrNull()->mid(0, 5) : QList<WorkRating>{};
  column_->addWidget(new RatingSummaryCard(shown, list, onSeeAll_));
}

MemberRatingLine::MemberRatingLine(pobi::ProviderContainer& container, QString memberId, bool owner, QWidget* parent)
    : QWidget(parent), memberId_(std::move(memberId)), owner_(owner) {
  setObjectName(QStringLiteral("profile-rating-line"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, container, [this] { render(); });
  watch_->rebuildNow();
}

void MemberRatingLine::render() {
  clearRatingRows(column_);
  const auto stats = watch_->watch(ratingStatsProvider(memberId_));
  // Null while there is no value, which counts as a total of 0. Further down `s->average` is read
  // only when total is above 0, so never through a null pointer.
  const RatingStats* s = stats.valueOrNull();
  const int total = s ? s->total : 0;
  if (owner_ && total == 0) {
    setShownWhenPlaced(this, false);
    return;
  }
  setShownWhenPlaced(this, true);
  const AppLocalizations& t = uiTexts(this);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  row->addWidget(new StarGlyph(total > 0 ? 1 : 0, 14, total > 0 ? StarRow::ratingGold() : AppTheme::colors().faint),
                 0, Qt::AlignVCenter);
  auto* text = new StyledText(total > 0 ? averageText(s->average) + QStringLiteral(" · ") + t.ratingsCount(total)
                                        : t.profileNoRatings(),
                              [] { return AppType::style(500, 13, AppTheme::colors().muted); });
  text->setObjectName(QStringLiteral("profile-rating-text"));
  row->addWidget(text, 1, Qt::AlignVCenter);
  column_->addLayout(row);
}

namespace {

// The signed-in member's own profile shows their card; "See all" opens their own ratings.
const bool kOwnRatingsCard = (AccountParts::instance().ratingsCard =
                                  [](pobi::ProviderContainer& c, const Profile& profile, bool owner) -> QWidget* {
                                    // Built with an empty callback first, because the real one
                                    // needs a pointer to the card itself.
                                    auto* card = new MemberRatingsCard(c, profile.id(), owner, {});
                                    QPointer<MemberRatingsCard> view(card);
                                    pobi::ProviderContainer* providers = &c;
                                    card->setSeeAll([view, providers] {
                                      // A null view means the card is gone and the tap does
                                      // nothing. No member id is passed here, unlike the rows of
                                      // the performance screen.
                                      if (view) openPersonRatings(view, *providers, std::nullopt);
                                    });
                                    return card;
                                  },
                              true);

}  // namespace

}  // namespace app
