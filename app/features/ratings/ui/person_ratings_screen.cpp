/*
 * Builds one member's ratings page as a tree of Qt widgets and replaces the whole tree on each
 * render(). The constructor sets up an empty layout and a watch scope whose callback is render().
 * render() settles whose ratings to show, stops early with a skeleton or an error while the list
 * has no value, and otherwise stacks what the other methods return. Those methods read their
 * providers through the same watch_, and a null from them leaves that card out. Tap and retry
 * handlers run after the build, so they hold the screen through a QPointer and copy the ids they
 * need.
 */
#include "app/features/ratings/ui/person_ratings_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/widgets/ratings/rating_summaries.h"
#include "app/core/widgets/ratings/star_row.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/signature_line.h"
#include "app/features/ratings/ui/ratings_links.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// The row is returned without a parent; the layout it is added to adopts it. Without a glyph no
// gap is reserved, so the text starts at the left edge.
QWidget* eyebrow(const QString& text, std::optional<LumoGlyph> glyph = std::nullopt) {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(6);
  if (glyph) l->addWidget(new LumoIcon(*glyph, 14, AppTheme::colors().accent), 0, Qt::AlignVCenter);
  l->addWidget(new StyledText(text.toUpper(), [] { return AppType::eyebrow(); }), 1, Qt::AlignVCenter);
  return row;
}

}  // namespace

// The container is kept by reference and used again by later rebuilds and taps, so it has to
// outlive the screen.
PersonRatingsScreen::PersonRatingsScreen(pobi::ProviderContainer& container, std::optional<QString> personId,
                                         QWidget* parent, bool titled)
    : QWidget(parent), container_(container), personId_(std::move(personId)), titled_(titled) {
  setObjectName(QStringLiteral("person-ratings"));
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  page_->setSpacing(0);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  // render() uses both page_ and watch_, so the first build has to wait until both are assigned.
  watch_->rebuildNow();
}

void PersonRatingsScreen::render() {
  // takeAt(0) returns null once the layout is empty, which ends the loop. A layout item does not
  // own its widget, so the two are disposed of separately.
  while (QLayoutItem* item = page_->takeAt(0)) {
    // Deletion waits for the event loop, because a handler inside one of these widgets, such as a
    // retry, may be what led to this rebuild. hide() takes the old widget away at once, so it is
    // not seen beside its replacement.
    if (QWidget* w = item->widget()) w->deleteLater(), w->hide();
    delete item;
  }
  const AppLocalizations& t = uiTexts(this);
  if (!titled_) page_->addWidget(new PobiGlassAppBar({.title = personId_ ? &AppLocalizations::ratingsListTitle : &AppLocalizations::ratingsMine}));
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("ratings-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's size, so on a short page the stretch at the end of the
  // column takes up the spare height.
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(16, 8, 16, 24);
  col->setSpacing(12);
  scroll->setWidget(new PageWidth(content));
  page_->addWidget(scroll, 1);

  const auto me = watch_->watch(profileProvider);
  // viewer is null in two cases: the profile has no value yet, or the value holds no profile. It
  // is reached through `me`, which therefore has to stay in scope for as long as viewer is used.
  const ProfileValue* viewerValue = me.valueOrNull();
  const Profile* viewer = viewerValue && *viewerValue ? &**viewerValue : nullptr;
  // A given id wins, so another member's page does not wait for the viewer's profile. Only the
  // viewer's own page can end up here without an id, and it shows the skeleton until the profile
  // arrives.
  const std::optional<QString> memberId = personId_ ? personId_ : (viewer ? std::optional(viewer->id()) : std::nullopt);
  if (!memberId) {
    col->addWidget(new SkeletonList(4, 72, AsyncLoadingShape::cards));
    col->addStretch(1);
    return;
  }
  const QString id = *memberId;
  const auto list = watch_->watch(workerRatingsProvider(id));
  // A value is tested before an error throughout: a list that carries both is still shown, and the
  // error state below appears only when there is nothing to show.
  if (!list.hasValue() && !list.hasError()) {
    col->addWidget(new SkeletonList(4, 72, AsyncLoadingShape::cards));
    col->addStretch(1);
    return;
  }
  QPointer<PersonRatingsScreen> self(this);
  if (!list.hasValue()) {
    // Retry drops only this member's ratings. The id is captured by value because the local is
    // gone by the time the button is pressed.
    col->addWidget(new AppErrorState(t.commonSomethingWentWrong(),
                                     [self, id] { if (self) self->container_.invalidate(workerRatingsProvider(id)); },
                                     list.error()));
    return;
  }
  const bool own = !personId_ || (viewer && viewer->id() == id && !personId_);
  // "Own" here means that no id was passed. The viewer's own id given explicitly is treated like
  // anybody else's: looked up among the organisation's profiles and possibly tappable.
  if (QWidget* card = personCard(id, !personId_)) col->addWidget(card);
  col->addWidget(onTimeCard(id));
  if (QWidget* average = averageCard(id)) col->addWidget(average);
  (void)own;

  const QList<WorkRating>& ratings = list.value();
  if (ratings.isEmpty()) {
    auto* empty = new AppEmptyState(t.profileNoRatings(), t.ratingsEmptyBody(), LumoGlyph::starEmpty);
    empty->setObjectName(QStringLiteral("ratings-empty"));
    empty->setMinimumHeight(360);
    col->addWidget(empty);
  } else {
    auto* head = new QHBoxLayout;
    head->addWidget(new StyledText(t.ratingsListTitle().toUpper(), [] { return AppType::sectionLabel(); }), 1);
    auto* n = new StyledText(QString::number(ratings.size()), [] { return AppType::sectionLabel(); });
    n->setObjectName(QStringLiteral("ratings-list-count"));
    head->addWidget(n);
    col->addLayout(head);
    auto* rows = new QWidget;
    auto* rl = new QVBoxLayout(rows);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    // False while the viewer's profile is not loaded, so the raters' names stay hidden until admin
    // access is known.
    const bool adminView = viewer && viewer->hasAdminAccess();
    for (int i = 0; i < ratings.size(); ++i) {
      // The line goes before every row but the first, so three ratings get two lines and none at
      // the card's edges.
      if (i > 0) rl->addWidget(ratingsHairline());
      rl->addWidget(ratingRow(ratings[i], adminView));
    }
    // The card adds no padding because each row brings its own; the hairlines and the pressed
    // state can then span the card's width.
    col->addWidget(new RatingsCard(rows, 18, QMargins(0, 0, 0, 0)));
  }
  col->addStretch(1);
}

// Returns null when the profile is not loaded, not found or has no name. The result is either the
// bare card or a PressFeedback around it, so callers should treat it as a plain QWidget.
QWidget* PersonRatingsScreen::personCard(const QString& memberId, bool own) {
  std::optional<Profile> person;
  if (own) {
    const auto meValue = watch_->watch(profileProvider);
    const ProfileValue* me = meValue.valueOrNull();
    // Copied out, because meValue ends with this block while the profile is still needed below.
    if (me && *me) person = **me;
  } else {
    const auto all = watch_->watch(orgProfilesProvider);
    if (const ProfilesById* byId = all.valueOrNull())
      if (const Profile* p = byId->find(memberId)) person = *p;
  }
  if (!person || !person->name()) return nullptr;
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(new PersonAvatar({.profile = *person, .radius = 22, .container = &container_}), 0, Qt::AlignVCenter);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  auto* name = new StyledText(*person->name(), [] { return AppType::titleSmall(); });
  name->setNoWrap(true);
  words->addWidget(name);
  const QString handle = person->username().value_or(QString()).trimmed();
  // The handle is left out when it would repeat the name. It is trimmed first, so a username of "
  // alex " beside the name "alex" adds no second line.
  if (!handle.isEmpty() && handle != *person->name()) {
    auto* h = new StyledText(handle, [] { return AppType::bodySmall(); });
    h->setObjectName(QStringLiteral("ratings-person-handle"));
    words->addWidget(h);
  }
  row->addLayout(words, 1);
  auto* card = new RatingsCard(body);
  card->setObjectName(QStringLiteral("ratings-person"));
  // The viewer's own card, and one whose profile may not be opened, stay plain. The return comes
  // before the chevron is added, so an arrow appears only on a card that reacts to a tap.
  if (own || !canOpenPersonProfile(container_)) return card;
  row->addWidget(new LumoIcon(LumoGlyph::chevronNext, 14, AppTheme::colors().faint), 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(card, PressKind::card);
  press->setObjectName(QStringLiteral("ratings-person-open"));
  QPointer<PersonRatingsScreen> self(this);
  press->setOnTap([self, memberId] {
    if (self) (void)openPersonProfile(self, self->container_, memberId);
  });
  return press;
}

// Unlike the other two cards this one is never null: loading, failure and "nothing measured" are
// shown inside it, between the heading and the rule text that appear in every state. A failure
// here leaves the rest of the page usable.
QWidget* PersonRatingsScreen::onTimeCard(const QString& memberId) {
  const AppLocalizations& t = uiTexts(this);
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  col->addWidget(eyebrow(t.ratingsOnTimeEyebrow(), LumoGlyph::clock));
  const auto punctuality = watch_->watch(workerPunctualityProvider(memberId));
  QPointer<PersonRatingsScreen> self(this);
  if (!punctuality.hasValue() && !punctuality.hasError()) {
    col->addWidget(new SkeletonList(1, 48, AsyncLoadingShape::cards));
  } else if (!punctuality.hasValue()) {
    auto* retry = new AppErrorState(t.ratingsLoadFailed(), [self, memberId] {
      if (self) self->container_.invalidate(workerPunctualityProvider(memberId));
    });
    retry->setObjectName(QStringLiteral("ratings-on-time-retry"));
    col->addWidget(retry);
  } else if (punctuality.value().total == 0) {
    auto* none = new StyledText(t.ratingsOnTimeNone(), [] { return AppType::bodyMedium(); });
    none->setObjectName(QStringLiteral("ratings-on-time-none"));
    col->addWidget(none);
  } else {
    const Punctuality& p = punctuality.value();
    // Only the total and the late count are stored. With 12 in total and 3 late, the large figure
    // is 9 and the bar is split 9 to 3.
    const int onTime = p.total - p.late;
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* big = new StyledText(QString::number(onTime), [] {
      TextStyle s = AppType::style(600, 34, AppTheme::colors().inkText, 1.1, -0.8);
      s.tabularFigures = true;
      return s;
    });
    big->setObjectName(QStringLiteral("ratings-on-time-count"));
    head->addWidget(big, 0, Qt::AlignBottom);
    head->addWidget(new StyledText(t.ratingsOnTimeOf(p.total), [] { return AppType::bodyMedium(); }), 1, Qt::AlignBottom);
    col->addLayout(head);
    col->addWidget(new StyledText(t.ratingsOnTimeWithin(), [] { return AppType::bodySmall(); }));
    auto* bar = new SplitBar(onTime, p.late, {.height = 8, .roundEachPart = true});
    bar->setObjectName(QStringLiteral("on-time-bar"));
    col->addWidget(bar);
    auto* under = new QHBoxLayout;
    auto* ok = new StyledText(t.ratingsOnTimeShort(onTime), [] { return AppType::style(500, 13); });
    ok->setObjectName(QStringLiteral("ratings-on-time-short"));
    under->addWidget(ok, 1);
    // With nothing late the red label is not created, and the on-time label has the line to
    // itself.
    if (p.late > 0) {
      auto* late = new StyledText(t.ratingsLateShort(p.late, p.latePercent()),
                                  [] { return AppType::style(600, 13, AppTheme::colors().danger); });
      late->setObjectName(QStringLiteral("ratings-late-short"));
      under->addWidget(late);
    }
    col->addLayout(under);
  }
  col->addWidget(ratingsHairline());
  col->addWidget(new StyledText(t.ratingsOnTimeRule(), [] { return AppType::bodySmall(); }));
  auto* card = new RatingsCard(body);
  card->setObjectName(QStringLiteral("ratings-on-time"));
  return card;
}

QWidget* PersonRatingsScreen::averageCard(const QString& memberId) {
  const auto stats = watch_->watch(ratingStatsProvider(memberId));
  const RatingStats* s = stats.valueOrNull();
  // Stricter than the list in render(): an error hides the card even if a value is present.
  // Loading and zero ratings hide it too, so there is no skeleton or retry here.
  if (!s || stats.hasError() || s->total <= 0) return nullptr;
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  col->addWidget(eyebrow(uiTexts(this).ratingsAverageEyebrow()));
  col->addWidget(new RatingAverage(*s));
  auto* card = new RatingsCard(body);
  card->setObjectName(QStringLiteral("ratings-average"));
  return card;
}

// Builds the row first and decides last whether it can be tapped. The object name "rating-" plus
// the id goes on the outermost widget, which is the row itself or the PressFeedback around it.
QWidget* PersonRatingsScreen::ratingRow(const WorkRating& r, bool adminView) {
  const AppLocalizations& t = uiTexts(this);
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(14, 12, 14, 12);
  l->setSpacing(12);
  auto* tile = new QWidget;
  tile->setFixedSize(36, 36);
  auto* tl = new QVBoxLayout(tile);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->addWidget(new LumoIcon(LumoGlyph::houseOutline, 18, AppTheme::colors().accent), 0, Qt::AlignCenter);
  // A plain child widget does not paint its palette's Window colour unless this is on; without it
  // the tile's tint would not show.
  tile->setAutoFillBackground(true);
  QPalette pal = tile->palette();
  pal.setColor(QPalette::Window, AppTheme::colors().lightCream);
  tile->setPalette(pal);
  l->addWidget(tile, 0, Qt::AlignTop);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  auto* title = new StyledText(r.place.value_or(t.ratingsListTitle()), [] { return AppType::style(600, 15); });
  title->setNoWrap(true);
  words->addWidget(title);
  if (r.workDate) {
    QString line = formatWallPattern(WallTime(*r.workDate), QStringLiteral("EEE d MMM yyyy"), t.localeName());
    // The rater is appended to the date line, so it appears only on a dated rating and only for an
    // admin. A rater whose name cannot be resolved is shown as "someone".
    if (adminView && r.ratedBy) {
      QHash<QString, Profile> byId;
      for (const Profile& p : orgProfilesNow(*watch_).values()) byId.insert(p.id(), p);
      line += QStringLiteral(" · ") + t.ratingsByName(signerName(byId, r.ratedBy).value_or(t.commonSomeone()));
    }
    auto* when = new StyledText(line, [] { return AppType::bodySmall(); });
    when->setObjectName(QStringLiteral("rating-when"));
    words->addWidget(when);
  }
  if (r.note && !r.note->isEmpty()) words->addWidget(new StyledText(*r.note, [] { return AppType::style(400, 14, AppTheme::colors().softInk); }));
  l->addLayout(words, 1);
  l->addWidget(new StarRow({.stars = r.stars, .size = 12}), 0, Qt::AlignTop);

  // Stays empty unless the rating names a piece of work and a maker for that kind is set; an empty
  // target means a plain row.
  std::function<QWidget*()> target;
  pobi::ProviderContainer* c = &container_;
  const auto rated = [&](const RatedWorkScreenMaker& maker, const QString& id) {
    // Captures by value, since it runs on a later tap: maker is copied out of its slot and c is a
    // copied pointer, not a reference to this function's local.
    if (maker) target = [c, maker, id] { return maker(*c, id); };
  };
  // The first id present decides. If a flat id is set but its maker is empty, the job and the task
  // are not tried.
  if (r.assignmentFlatId) rated(ratedFlatScreenMaker(), *r.assignmentFlatId);
  else if (r.maintenanceJobId) rated(ratedJobScreenMaker(), *r.maintenanceJobId);
  else if (r.taskId) rated(ratedTaskScreenMaker(), *r.taskId);
  if (!target) {
    row->setObjectName(QStringLiteral("rating-") + r.id);
    return row;
  }
  auto* chevron = new LumoIcon(LumoGlyph::chevronNext, 12, AppTheme::colors().faint);
  chevron->setObjectName(QStringLiteral("rating-chevron-") + r.id);
  l->addWidget(chevron, 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(row, PressKind::row);
  press->setObjectName(QStringLiteral("rating-") + r.id);
  QPointer<PersonRatingsScreen> self(this);
  press->setOnTap([self, target] {
    if (!self) return;
    // target() builds the page only once a navigator is found, so no page is created that nobody
    // would own.
    if (pobi::Navigator* nav = pobi::Navigator::of(self, true)) (void)nav->pushPage(target());
  });
  return press;
}

void openPersonRatings(QWidget* context, pobi::ProviderContainer& container, std::optional<QString> personId) {
  pobi::Navigator* nav = pobi::Navigator::of(context, true);
  // Checked before the screen is constructed, for the same reason; without a navigator the call
  // does nothing.
  if (!nav) return;
  (void)nav->pushPage(new PersonRatingsScreen(container, std::move(personId)), QStringLiteral("person-ratings"));
}

}  // namespace app
