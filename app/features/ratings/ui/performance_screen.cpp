/*
 * Shows the team's ranking with a search field, role pills and a PDF export, and swaps in a months
 * tab when team pride is on. The constructor builds the fixed frame once; render() then refills
 * the list, the PDF slot and the tabs. A typed query or a chosen role is stored in its field
 * before render() runs, while provider changes arrive through the WatchScope. Both render() and
 * exportPdf() get their rows from performanceList(), so screen and PDF follow the same filters. A
 * `busy_` flag spans the export and is handed to PDF squares built meanwhile.
 */
#include "app/features/ratings/ui/performance_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/widgets/people/role_filter_pills.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/widgets/ratings/rating_summaries.h"
#include "app/core/widgets/ratings/star_row.h"
#include "app/core/ui/media/media_thumbs.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/bidi_isolate.h"
#include "app/core/widgets/timesheets/payroll_share_out.h"
#include "app/features/pride/ui/months/months_tab.h"
#include "app/features/ratings/ui/person_ratings_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

// Turns the filtered rows into plain strings for the PDF, keeping their order and overall rank. An
// average of 4.5 over two ratings becomes "4.50" and "2"; a member without ratings gets a dash and
// "0". The caller still has to add the fonts.
RatingsPdfJob ratingsPdfJobFor(const AppLocalizations& t, const PerformanceList& list,
                               const QHash<QString, Profile>& members, const QString& madeAt, const QString& maker) {
  RatingsPdfJob job;
  job.title = t.ratingsPdfTitle();
  // The time and the name are isolated so that their writing direction can't disturb the sentence
  // around them, for instance a Latin name in an Arabic line.
  job.madeBy = t.payrollMadeBy(isolatedRun(t.localeName(), madeAt), isolatedRun(t.localeName(), maker));
  job.headers = {.average = t.ratingsPdfColAverage(), .count = t.ratingsPdfColCount(), .name = t.tsChangeFieldPerson(),
                 .rank = QStringLiteral("#")};
  for (const PerformanceRow& row : list.rows) {
    const RatingStats s = list.stats.value(row.memberId);
    const auto member = members.constFind(row.memberId);
    // A member missing from the map and a member without a name end the same way, as the generic
    // "someone" text.
    const std::optional<QString> name = member != members.constEnd() ? member->name() : std::nullopt;
    job.rows.append({.average = s.total > 0 ? QString::number(s.average, 'f', 2) : QStringLiteral("\u2014"),
                     .count = QString::number(s.total),
                     .name = name.value_or(t.commonSomeone()),
                     .rank = QString::number(row.rank)});
  }
  job.rtl = isRightToLeftLanguage(t.localeName());
  return job;
}

// Year first and zero-padded, so the files sort by day when sorted by name.
QString ratingsPdfFileName(const QDate& orgDay) {
  return QStringLiteral("pobi-ratings-") + orgDay.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".pdf");
}

// Builds the frame from the outside in. The order at the end matters: render() writes into the
// slots, the list and the tab hosts and reads through `watch_`, so the first rebuild comes after
// they all exist.
PerformanceScreen::PerformanceScreen(pobi::ProviderContainer& container, bool months, QWidget* parent)
    : QWidget(parent), container_(container), months_(months) {
  setObjectName(QStringLiteral("performance"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(new PobiGlassAppBar({.title = &AppLocalizations::performanceTitle}));
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("performance-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(16, 8, 16, 24);
  col->setSpacing(12);
  scroll->setWidget(new PageWidth(content));
  page->addWidget(scroll, 1);

  // With team pride on, a people and a months segment above the page's body.
  tabsSlot_ = new QWidget;
  auto* tabs = new QVBoxLayout(tabsSlot_);
  tabs->setContentsMargins(0, 0, 0, 0);
  col->addWidget(tabsSlot_);
  monthsHost_ = new QWidget;
  auto* monthsBox = new QVBoxLayout(monthsHost_);
  monthsBox->setContentsMargins(0, 0, 0, 0);
  col->addWidget(monthsHost_);
  peopleHost_ = new QWidget;
  auto* people = new QVBoxLayout(peopleHost_);
  people->setContentsMargins(0, 0, 0, 0);
  people->setSpacing(12);
  col->addWidget(peopleHost_);

  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  QPointer<PerformanceScreen> self(this);
  // The search field belongs to the fixed frame. render() runs on each change of the text but
  // leaves the field itself alone, so typing isn't interrupted by a rebuild.
  search_ = new GlassSearchField({.hint = &AppLocalizations::performanceSearchHint,
                                  .onChanged = [self](const QString& text) {
                                    if (!self) return;
                                    self->query_ = text;
                                    self->render();
                                  },
                                  .fieldKey = QStringLiteral("performance-search"),
                                  .onPage = true});
  top->addWidget(search_, 1);
  // A lasting holder for the PDF square, which render() removes and builds again inside it.
  pdfSlot_ = new QWidget;
  auto* slot = new QHBoxLayout(pdfSlot_);
  slot->setContentsMargins(0, 0, 0, 0);
  top->addWidget(pdfSlot_, 0, Qt::AlignVCenter);
  people->addLayout(top);
  pills_ = new QWidget;
  auto* pillsBox = new QVBoxLayout(pills_);
  pillsBox->setContentsMargins(0, 0, 0, 0);
  people->addWidget(pills_);
  auto* listHost = new QWidget;
  list_ = new QVBoxLayout(listHost);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(10);
  people->addWidget(listHost);
  col->addStretch(1);
  rebuildPills();
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// Sets the query from code. `query_` is stored first and render() called explicitly, so the list
// is right whether or not setText() reports a change.
void PerformanceScreen::setQuery(const QString& query) {
  query_ = query;
  search_->setText(query);
  render();
}

// The single way to change the roles, used by the pills and by the "show everyone" button. The
// pills are rebuilt too, since they take their selection when constructed.
void PerformanceScreen::setRoles(QList<RoleFilter> roles) {
  roles_ = std::move(roles);
  rebuildPills();
  render();
}

void PerformanceScreen::rebuildPills() {
  clearRatingRows(pills_->layout());
  QPointer<PerformanceScreen> self(this);
  pills_->layout()->addWidget(new RoleFilterPills(
      roles_, [self](QList<RoleFilter> next) { if (self) self->setRoles(std::move(next)); },
      QStringLiteral("performance-role")));
}

// Stores a wish rather than a result: renderTabs() shows the months only while team pride is on.
// With pride off the people stay on screen, and the stored choice takes effect if pride is
// switched on later.
void PerformanceScreen::setMonthsShown(bool months) {
  months_ = months;
  watch_->rebuildNow();
}

void PerformanceScreen::renderTabs() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<PerformanceScreen> self(this);
  const auto prideOn = watch_->watch(prideOnProvider);
  // No value yet counts as off, so the tabs stay away until the provider has answered.
  const bool on = prideOn.valueOrNull() && *prideOn.valueOrNull();
  const bool months = on && months_;
  // render() also runs for each search change, so the segments are replaced only when something
  // about them differs. Going from people to months, for example, keeps `on` true but flips
  // `months`, and the control is rebuilt with index 1 selected.
  if (on != tabsShown_ || months != monthsShownNow_) {
    clearRatingRows(tabsSlot_->layout());
    if (on) {
      auto* segments = new GlassSegmented(
          {SegmentItem{.label = t.reportPeople(), .key = QStringLiteral("performance-tab-people")},
           SegmentItem{.label = t.prideMonthsTab(), .key = QStringLiteral("performance-tab-months")}},
          months ? 1 : 0, [self](int i) { if (self) self->setMonthsShown(i == 1); });
      tabsSlot_->layout()->addWidget(segments);
    }
    tabsShown_ = on;
    monthsShownNow_ = months;
  }
  // Created the first time the months are shown and kept from then on; switching back merely hides
  // its host.
  if (months && !monthsTab_) {
    monthsTab_ = new MonthsTab(container_);
    monthsHost_->layout()->addWidget(monthsTab_);
  }
  // Exactly one of the two hosts is visible, and without team pride it is the people.
  monthsHost_->setVisible(months);
  peopleHost_->setVisible(!months);
}

void PerformanceScreen::keyPressEvent(QKeyEvent* e) {
  // The desktop's pull to refresh; the list on screen stays until the new one is there.
  if (isRefreshKey(e)) {
    // Nothing is drawn here. Both providers are watched by render(), which brings the new values
    // in, and returning early keeps the key from the base class.
    container_.invalidate(orgRatingStatsProvider);
    container_.invalidate(allPeopleProvider);
    return;
  }
  QWidget::keyPressEvent(e);
}

// Rebuilds the list from scratch, leaving early with a skeleton, an error or a message when there
// are no rows to draw. The providers are watched before those exits, so a later change is noticed
// from whichever state the page is in.
void PerformanceScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<PerformanceScreen> self(this);
  renderTabs();
  clearRatingRows(list_);
  const auto available = watch_->watch(payroll_share::payrollPdfAvailableProvider);
  const auto people = watch_->watch(allPeopleProvider);
  const auto stats = watch_->watch(orgRatingStatsProvider);

  clearRatingRows(pdfSlot_->layout());
  // The old square has just been cleared from the slot, and exportPdf() reaches the square through
  // this pointer, so it must not keep the old address.
  pdf_ = nullptr;
  if (available.valueOrNull() && *available.valueOrNull()) {
    // Until both lists have a value the square gets an empty callback. Passing `busy_` lets a
    // square built during an export start out busy.
    const bool ready = people.hasValue() && stats.hasValue();
    pdf_ = new PdfSquare(QStringLiteral("performance-pdf"), busy_,
                         ready ? std::function<void()>([self] { if (self) (void)self->exportPdf(); }) : std::function<void()>());
    pdfSlot_->layout()->addWidget(pdf_);
  }

  // The skeleton is for the first load alone. A refresh that still carries the previous value
  // passes both checks and keeps the ranking visible.
  if (!stats.hasValue() && !stats.hasError()) {
    list_->addWidget(new SkeletonList(4, 64, AsyncLoadingShape::cards));
    return;
  }
  // An error with no earlier value to fall back on; the retry invalidates the stats provider,
  // which is the one that failed.
  if (!stats.hasValue()) {
    list_->addWidget(new AppErrorState(t.commonSomethingWentWrong(),
                                       [self] { if (self) self->container_.invalidate(orgRatingStatsProvider); },
                                       stats.error()));
    return;
  }
  const QList<Profile> members = people.valueOrNull() ? *people.valueOrNull() : QList<Profile>{};
  // Kept as a member because shown() hands it out and the rows below are drawn from it.
  shown_ = performanceList(members, stats.value(), query_, roles_);
  auto line = [&](const QString& text, const char* key) {
    auto* s = new StyledText(text, [] { return AppType::bodyMedium(); });
    s->setObjectName(QString::fromLatin1(key));
    s->setAlignment(Qt::AlignHCenter);
    list_->addWidget(s);
  };
  switch (shown_.state) {
    case PerformanceList::State::nobodyRated:
      line(t.performanceEmpty(), "performance-empty");
      return;
    case PerformanceList::State::noMatch:
      // Trimmed as performanceList() does it, so the message quotes the text that was searched
      // for, apart from the case.
      line(t.performanceNoMatch(query_.trimmed()), "performance-no-match");
      return;
    case PerformanceList::State::noneForRole: {
      line(t.peopleNoneForFilter(), "performance-none-for-role");
      // Clears the roles but keeps the query. noneForRole is given only when the query alone
      // matched somebody, so with the same data this brings rows back.
      auto* everyone = new ActionPill(t.performanceShowEveryone(), [self] { if (self) self->setRoles({}); },
                                      LumoGlyph::peopleGroup, true);
      everyone->setObjectName(QStringLiteral("performance-show-everyone"));
      list_->addWidget(everyone, 0, Qt::AlignHCenter);
      return;
    }
    case PerformanceList::State::rows:
      break;
  }
  QHash<QString, Profile> byId;
  for (const Profile& p : members) byId.insert(p.id(), p);
  // Counts the rows left after the filters, not the whole team.
  auto* heading = new StyledText(t.reportPeople().toUpper() + QStringLiteral(" · ") + QString::number(shown_.rows.size()),
                                 [] { return AppType::sectionLabel(); });
  heading->setObjectName(QStringLiteral("performance-count"));
  list_->addWidget(heading);
  auto* rows = new QWidget;
  auto* rl = new QVBoxLayout(rows);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(0);
  for (int i = 0; i < shown_.rows.size(); ++i) {
    const PerformanceRow& r = shown_.rows[i];
    // Dereferenced without a check because the rows were made from this same `members` list, so
    // the id is in the map. Building `byId` from another source would break that.
    const Profile& member = *byId.constFind(r.memberId);
    const RatingStats s = shown_.stats.value(r.memberId);
    // Lines go between rows: three rows get two.
    if (i > 0) rl->addWidget(ratingsHairline());
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(14, 10, 14, 10);
    l->setSpacing(12);
    auto* rank = new StyledText(QString::number(r.rank), [] {
      TextStyle st = AppType::style(600, 15, AppTheme::colors().muted);
      st.tabularFigures = true;
      return st;
    });
    rank->setObjectName(QStringLiteral("performance-rank-") + r.memberId);
    // One width for the rank column, together with the tabular figures, keeps the names aligned
    // from row to row.
    rank->setFixedWidth(24);
    l->addWidget(rank, 0, Qt::AlignVCenter);
    l->addWidget(new PersonAvatar({.profile = member, .radius = 18, .container = &container_}), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* name = new StyledText(member.displayName(), [] { return AppType::style(600, 15); });
    name->setNoWrap(true);
    words->addWidget(name);
    if (s.total > 0) {
      auto* under = new QHBoxLayout;
      under->setSpacing(6);
      under->addWidget(new StarRow({.average = s.average, .size = 12}), 0, Qt::AlignVCenter);
      auto* count = new StyledText(t.ratingsCount(s.total), [] { return AppType::bodySmall(); });
      count->setNoWrap(true);
      under->addWidget(count, 1, Qt::AlignVCenter);
      words->addLayout(under);
    } else {
      words->addWidget(new StyledText(t.performanceUnrated(), [] { return AppType::bodySmall(); }));
    }
    l->addLayout(words, 1);
    // Unrated members get no average, matching the text under their name; a 0 here would read as a
    // bad rating.
    if (s.total > 0) {
      auto* average = new StyledText(averageText(s.average), [] {
        TextStyle st = AppType::style(600, 17);
        st.tabularFigures = true;
        return st;
      });
      average->setObjectName(QStringLiteral("performance-average-") + r.memberId);
      l->addWidget(average, 0, Qt::AlignVCenter);
    }
    l->addWidget(new LumoIcon(LumoGlyph::chevronNext, 12, AppTheme::colors().faint), 0, Qt::AlignVCenter);
    auto* press = new PressFeedback(row, PressKind::row);
    press->setObjectName(QStringLiteral("performance-row-") + r.memberId);
    // The tap handler outlives this loop, and `r` refers into `shown_`, which the next render
    // replaces, so the handler takes its own copy of the id.
    const QString id = r.memberId;
    press->setOnTap([self, id] { if (self) openPersonRatings(self, self->container_, id); });
    rl->addWidget(press);
  }
  list_->addWidget(new RatingsCard(rows, 18, QMargins(0, 4, 0, 4)));
}

// Takes a snapshot of the data, builds the PDF job, waits for the bytes and then for the share
// step. The screen can be destroyed during either wait, which is why `self` is tested before
// members are used again.
QCoro::Task<void> PerformanceScreen::exportPdf() {
  if (busy_) co_return;
  // Read once instead of watched, as the export needs the values of this moment and no rebuild.
  const auto stats = container_.read(orgRatingStatsProvider);
  const auto people = container_.read(allPeopleProvider);
  // Stricter than the check behind the square: a refresh in progress still has a value, but
  // isLoading() stops the export then.
  if (!stats.hasValue() || stats.isLoading() || !people.hasValue() || people.isLoading()) co_return;
  QPointer<PerformanceScreen> self(this);
  QPointer<QWidget> tile(pdf_);
  // Set before the first co_await, so a second tap during the work returns at the top.
  busy_ = true;
  if (pdf_) pdf_->setBusy(true);
  const AppLocalizations& t = uiTexts(this);
  try {
    // Computed afresh from the values just read, not taken from `shown_`, so list and stats belong
    // to the same snapshot.
    const PerformanceList list = performanceList(people.value(), stats.value(), query_, roles_);
    QHash<QString, Profile> byId;
    for (const Profile& p : people.value()) byId.insert(p.id(), p);
    const auto meValue = container_.read(profileProvider);
    const ProfileValue* me = meValue.valueOrNull();
    // Covers three gaps with the same fallback: no value from the provider, an empty profile, and
    // a profile without a name.
    const QString maker = me && *me ? (*me)->name().value_or(t.commonSomeone()) : t.commonSomeone();
    // One reading of the clock, in the organisation's time, serves both the stamp and the file
    // name. At 23:30 on 7 March 2025 the English stamp is "7 Mar 2025, 23:30" and the file is
    // pobi-ratings-2025-03-07.pdf, even where the device is already a day ahead.
    const WallTime now = OrgClock::local(pobi::Instant::nowOn(container_.clock()));
    const QString madeAt = formatWallPattern(now, QStringLiteral("d MMM yyyy, HH:mm"), t.localeName());
    RatingsPdfJob job = ratingsPdfJobFor(t, list, byId, madeAt, maker);
    // Fills the four fonts that ratingsPdfJobFor() leaves empty; the Arabic pair serves names in
    // that script even when the page itself is in another language.
    job.regular = payroll_share::pdfAsset(payroll_share::kInterRegular);
    job.semiBold = payroll_share::pdfAsset(payroll_share::kInterSemiBold);
    job.arabicRegular = payroll_share::pdfAsset(payroll_share::kArabicRegular);
    job.arabicSemiBold = payroll_share::pdfAsset(payroll_share::kArabicSemiBold);
    auto making = ratings_pdf::makeRatingsPdf(std::move(job));
    const QByteArray bytes = co_await std::move(making);
    if (self && tile) {
      AppHaptics::commit();
      const payroll_share::SharePdf share = container_.read(payroll_share::payrollShareProvider);
      auto sharing = share(tile, bytes, ratingsPdfFileName(now.date()));
      co_await std::move(sharing);
    }
  } catch (...) {
    // Catches failures from building the job, making the PDF and sharing it. The report is sent
    // even if the screen has closed, while the message needs a live screen to appear on.
    CrashReporting::report(QStringLiteral("ratings pdf"), std::current_exception());
    AppHaptics::failure();
    if (self) AppFeedback::error(self, t.payrollFailed());
  }
  // Reached after success and failure alike, so the export can be started again. It goes through
  // `pdf_` rather than the square remembered at the start, since a render during the wait puts a
  // new one in its place.
  if (self) {
    self->busy_ = false;
    if (self->pdf_) self->pdf_->setBusy(false);
  }
}

}  // namespace app
