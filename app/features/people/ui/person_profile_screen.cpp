/*
 * Builds a person's profile page from two watched providers, the viewer's own profile and the list
 * of people, and offers the actions a viewer may take there. render() throws the page away and
 * builds it again on a change, so widgets hold no state between runs and callbacks carry copies of
 * the profile. What appears depends on the viewer's role, on whether the profile is their own, and
 * on desktop or phone form. Edits run as coroutines that check the page still exists after a wait,
 * then invalidate the people data so that the watch redraws. Hooks filled elsewhere open
 * neighbouring screens.
 */
#include "app/features/people/ui/person_profile_screen.h"
#include "app/core/live/table_writes.h"
#include "app/features/people/ui/message_person.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/held_container.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/i18n/chosen_language.h"
#include "app/core/support/support_codes.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/widgets/people/person_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/money/money.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/features/people/ui/people_links.h"
#include "app/features/people/ui/person_actions.h"
#include "app/features/people/ui/person_editor_sheet.h"
#include "app/features/pride/ui/profile_pride_cards.h"
#include "app/features/ratings/ui/member_ratings_card.h"
#include "app/l10n/app_localizations.h"
#include "platform/device/device.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

// Turns the pay cycle's type and count into one phrase; "weeks" with 2 gives
// profilePayCycleWeeks(2). Both parts must be present and the type must be one of the three words
// below, otherwise the result is nullopt and the pay card shows its "Not set" text.
std::optional<QString> payCycleText(const AppLocalizations& t, const Profile& m) {
  if (!m.payCycleType() || !m.payCycleN()) return std::nullopt;
  const int n = *m.payCycleN();
  if (*m.payCycleType() == QLatin1String("days")) return t.profilePayCycleDays(n);
  if (*m.payCycleType() == QLatin1String("weeks")) return t.profilePayCycleWeeks(n);
  if (*m.payCycleType() == QLatin1String("months")) return t.profilePayCycleMonths(n);
  return std::nullopt;
}

// A missing build number is taken to mean the app was never opened, so the platform is not looked
// at in that case. With a build, the platform's name follows after a dot: a build on "ios" reads
// as the build text, " · ", then the iPhone text.
QString appVersionText(const AppLocalizations& t, const Profile& m) {
  if (!m.appBuild()) return t.profileNotOpenedYet();
  QString out = t.profileAppBuild(*m.appBuild());
  const QString platform = m.appPlatform().value_or(QString());
  // The comparison is exact and in lower case. A missing or unlisted platform adds nothing, which
  // leaves the build text standing alone without a trailing dot.
  if (platform == QLatin1String("ios")) out += QStringLiteral(" · ") + t.platformIphone();
  else if (platform == QLatin1String("android")) out += QStringLiteral(" · ") + t.platformAndroid();
  else if (platform == QLatin1String("macos")) out += QStringLiteral(" · ") + t.platformMac();
  else if (platform == QLatin1String("web")) out += QStringLiteral(" · ") + t.platformWeb();
  return out;
}

namespace {

// A language made of spaces counts as none, so the row falls back to "Not set" and does not show a
// blank value.
std::optional<QString> languageOf(const Profile& m) {
  if (!m.language() || m.language()->trimmed().isEmpty()) return std::nullopt;
  return languageName(*m.language());
}

// An instant as the viewer's wall clock shows it, without the zone's name.
QString wallText(const pobi::Instant& at, const QString& zone, const QString& pattern, const QString& locale) {
  // The conversion to the zone comes before the formatting, so the pattern sees local date and
  // time fields. render() passes the zone it got from viewerZoneOf, and the same instant can
  // therefore show another day to another viewer.
  return formatWallPattern(orgLocal(at, zone), pattern, locale);
}

// One label and its value, "Not set" in grey when there is none. On the desktop the value stands on
// the label's line at its end (at most 360 wide, cut with an ellipsis); on a phone under the label.
// A row that opens something shows a chevron.
struct Detail {
  QString label;
  // nullopt brings the grey "Not set" text; an empty string counts as a value and would show as an
  // empty line.
  std::optional<QString> value;
  // Becomes the row's key, or the object name of a fact box in FactPair. The default initialisers
  // here and below let callers write just a label and a value.
  QString key{};
  std::function<void()> onTap{};
  // Kept apart from onTap because a tap need not open anything: the support id row copies its text
  // on a tap and carries no chevron.
  bool chevron = false;
};

// Makes one row in the form the window has. On a phone FrameRow lays out label and value itself;
// on the desktop the value is built here as a trailing widget, so its width, alignment and colour
// are set in this function.
QWidget* detailRow(const Detail& d, bool desktop, const AppLocalizations& t) {
  QWidget* chevron = d.chevron ? new FrameRowChevron : nullptr;
  if (!desktop) {
    return new FrameRow({.title = d.label, .line = d.value.value_or(t.profileValueNotSet()), .trailing = chevron,
                         .onTap = d.onTap, .key = d.key});
  }
  // Created without a parent; it is handed to the FrameRow as its trailing widget at the end, so
  // no path may return between here and there without passing it on.
  auto* end = new QWidget;
  auto* h = new QHBoxLayout(end);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  // Captured by value in the style closure, since the closure can run after this function has
  // returned. The colours are looked up inside it, at the time it runs.
  const bool set = d.value.has_value();
  auto* value = new StyledText(d.value.value_or(t.profileValueNotSet()), [set] {
    return AppType::style(400, 15, set ? AppTheme::colors().softInk : AppTheme::colors().faint);
  });
  value->setObjectName(QStringLiteral("profile-detail-value"));
  value->setNoWrap(true);
  value->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  value->setMaximumWidth(360);
  h->addWidget(value);
  // A row without a chevron gets 12 pixels in its place, which keeps the value off the card's
  // edge.
  if (chevron) h->addWidget(chevron);
  else h->addSpacing(12);
  return new FrameRow({.title = d.label, .trailing = end, .onTap = d.onTap, .key = d.key});
}

// A card of detail rows. On the desktop its title is a section label above it; on a phone the card
// carries it.
std::vector<QWidget*> detailRows(const std::vector<Detail>& details, bool desktop, const AppLocalizations& t) {
  std::vector<QWidget*> rows;
  for (const Detail& d : details) rows.push_back(detailRow(d, desktop, t));
  return rows;
}

// Wraps finished rows in a card and hands the result to `add`, which decides where it goes in the
// page. The card has `key` as its object name in both forms; the desktop's outer block is named
// after it, so "profile-pay" stands inside "profile-pay-block". `trailing` is the action beside
// the title and may be null.
void addDetailsCard(const std::function<void(QWidget*)>& add, const QString& title, std::vector<QWidget*> rows,
                    const QString& key, bool desktop, QWidget* trailing = nullptr) {
  if (!desktop) {
    auto* card = new FrameListCard({.rows = rows, .title = title, .trailing = trailing});
    card->setObjectName(key);
    add(card);
    return;
  }
  auto* block = new QWidget;
  block->setObjectName(key + QStringLiteral("-block"));
  auto* v = new QVBoxLayout(block);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setContentsMargins(0, 0, 0, 0);
  // The label stands centred on the action it carries (Edit).
  head->addWidget(new SectionLabel(title, std::nullopt, {}, block), 1, Qt::AlignVCenter);
  // The title has stretch 1 and the action 0, so the action keeps its own width at the end of the
  // line.
  if (trailing) head->addWidget(trailing, 0, Qt::AlignVCenter);
  v->addLayout(head);
  auto* card = new FrameListCard({.rows = rows});
  card->setObjectName(key);
  v->addWidget(card);
  add(block);
}

// The phone's facts: two centred facts side by side, label over value, a thin rule between them.
class FactPair : public QWidget {
 public:
  // Both facts are added with stretch 1 around a rule of fixed width, so they share the remaining
  // room by the same factor.
  FactPair(const Detail& first, const Detail& second, const AppLocalizations& t) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(8, 14, 8, 14);
    h->setSpacing(0);
    h->addWidget(fact(first, t), 1);
    auto* rule = new QWidget;
    rule->setObjectName(QStringLiteral("profile-facts-rule"));
    rule->setFixedWidth(1);
    // A plain child QWidget does not paint its palette's window colour by itself; without this the
    // rule would take up its pixel but stay invisible.
    rule->setAutoFillBackground(true);
    QPalette pal = rule->palette();
    pal.setColor(QPalette::Window, AppTheme::colors().hairline);
    rule->setPalette(pal);
    h->addWidget(rule);
    h->addWidget(fact(second, t), 1);
  }

 private:
  // Uses the label, value and key of a Detail; onTap and chevron have no effect here, so a fact
  // that should open something needs more than setting those fields.
  static QWidget* fact(const Detail& d, const AppLocalizations& t) {
    auto* box = new QWidget;
    box->setObjectName(d.key);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(8, 0, 8, 0);
    v->setSpacing(3);
    auto* label = new StyledText(d.label, [] { return AppType::style(500, 13, AppTheme::colors().muted); });
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setObjectName(QStringLiteral("profile-fact-label"));
    v->addWidget(label);
    const bool set = d.value.has_value();
    auto* value = new StyledText(d.value.value_or(t.profileValueNotSet()), [set] {
      return AppType::style(600, 15.5, set ? AppTheme::colors().inkText : AppTheme::colors().faint);
    });
    value->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    value->setNoWrap(true);
    value->setObjectName(QStringLiteral("profile-fact-value"));
    v->addWidget(value);
    return box;
  }
};

}  // namespace

// Order matters: render() empties page_ and reads through watch_, so both must be set before the
// first build. That is why the build is started by rebuildNow() on the last line, after the
// assignment to watch_, and also why the page already has content when the constructor returns.
PersonProfileScreen::PersonProfileScreen(pobi::ProviderContainer& container, QString personId, QWidget* parent)
    : QWidget(parent), container_(container), personId_(std::move(personId)) {
  setObjectName(QStringLiteral("person-profile"));
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  page_->setSpacing(0);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// The window's form is known once the page stands in it.
void PersonProfileScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The first build ran in the constructor, before the page stood in its window. render() records
  // the form it used in renderedDesktop_, so showing the page again in the same form costs no
  // rebuild.
  if (pobi::Desktop::of(this) != renderedDesktop_) render();
}

// Draws nothing itself. It marks the people data as stale, and the new values reach the page
// through the providers that render() watches.
void PersonProfileScreen::refresh() { invalidatePeopleFrom(container_); }

// Rebuilds the whole page from the current provider values. The bar and the scroll area are put in
// place first, then the loading, error and missing-person states each fill the column and return
// early. Past those returns `member` is known to be non-null, while `viewer` may still be null and
// has to be tested before use.
void PersonProfileScreen::render() {
  emptyLayout(page_);
  const AppLocalizations& t = uiTexts(this);
  const auto me = watch_->watch(profileProvider);
  const auto people = watch_->watch(allPeopleProvider);
  const ProfileValue* viewerValue = me.valueOrNull();
  // Two layers can be empty: the provider may have no value yet, and its value may hold no
  // profile. Either one gives a null viewer, which removes the actions and cards that need a known
  // role.
  const Profile* viewer = viewerValue && *viewerValue ? &**viewerValue : nullptr;
  const bool desktop = pobi::Desktop::of(this);
  // Stored in each build so that showEvent can tell whether the window's form has changed since.
  renderedDesktop_ = desktop;
  // For the callbacks below, which can fire after the page has been destroyed; the pointer is null
  // by then and they do nothing. Not to be confused with self_, which says whether viewer and
  // member are the same person.
  QPointer<PersonProfileScreen> self(this);

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("person-profile-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(withFoot(this, QMargins(16, 8, 16, 16)));
  col->setSpacing(14);
  scroll->setWidget(new PageWidth(content));

  const QList<Profile>* all = people.valueOrNull();
  const Profile* member = nullptr;
  if (all)
    for (const Profile& p : *all)
      if (p.id() == personId_) member = &p;

  // The title closure is kept by the bar beyond this call, so it gets a copy of the profile.
  // `member` points into the provider's list and must not be captured. Without a member the phone
  // title is empty, while the desktop title is the same fixed text in all states.
  const std::optional<Profile> shown = member ? std::optional(*member) : std::nullopt;
  const PageTitle title = [desktop, shown](const AppLocalizations& texts) {
    return desktop ? texts.profileDesktopTitle() : (shown ? shown->displayName(texts.peopleThisPerson()) : QString());
  };
  std::vector<QWidget*> actions;
  const bool viewerAdmin = viewer && viewer->role() == AppRole::admin;
  const bool self_ = viewer && member && viewer->id() == member->id();
  // On a phone the message action sits in the bar; on the desktop the header further down carries
  // it as a pill. The two conditions exclude each other by form, so the name "profile-message"
  // occurs at most once on a page.
  if (member && viewer && !self_ && !desktop) {
    auto* message = new GlyphDisc(LumoGlyph::chat, QStringLiteral("profile-message"), t.peopleMessage());
    const QString id = member->id();
    message->setAction([self, id] { if (self) (void)messagePerson(self, self->container_, id); });
    actions.push_back(message);
  }
  // The menu holds actions on someone else's account, so it needs an admin who is looking at
  // another person. Both profiles are copied because the menu coroutine works on after this build
  // is gone.
  if (member && viewer && viewerAdmin && !self_) {
    auto* more = new GlyphDisc(LumoGlyph::moreHorizontal, QStringLiteral("profile-menu"), t.commonMore());
    const Profile m = *member, v = *viewer;
    more->setAction([self, m, v] { if (self) (void)self->menu(m, v); });
    actions.push_back(more);
  }
  page_->addWidget(new PobiGlassAppBar({.title = title, .actions = actions}));
  page_->addWidget(scroll, 1);

  // The tests check for a missing list first, so a list that is still held wins over an error or a
  // reload: the profile stays visible and is not replaced by a skeleton or an error page.
  if (!all && !people.hasError()) {
    col->addWidget(new SkeletonList(5, 84, AsyncLoadingShape::cards));
    return;
  }
  if (!all) {
    col->addWidget(new AppErrorState(t.commonSomethingWentWrong(),
                                     [self] { if (self) self->container_.invalidate(allPeopleProvider); },
                                     people.error()));
    return;
  }
  // The list has loaded but holds nobody with this id, for example after the person was deleted
  // while the page was open.
  if (!member) {
    col->addWidget(new AppEmptyState(t.profileGone(), std::nullopt, LumoGlyph::person));
    return;
  }
  const Profile m = *member;
  const bool adminAccess = viewer && viewer->hasAdminAccess();
  // Gates the facts, the rows of the details card and the usage card. The title row is outside
  // this gate and is shown to every viewer who reaches the page.
  const bool details = canSeeDetailsOf(viewer, m);
  const QString zone = viewerZoneOf(viewer);
  const QString locale = t.localeName();

  // Header: avatar, name and tags.
  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  header->addWidget(new PersonAvatar({.profile = m, .radius = 28, .container = &container_}), 0, Qt::AlignTop);
  auto* who = new QVBoxLayout;
  who->setSpacing(6);
  auto* name = new StyledText(m.displayName(t.peopleThisPerson()), [] { return AppType::titleLarge(); });
  name->setObjectName(QStringLiteral("profile-name"));
  who->addWidget(name);
  who->addWidget(new MemberRatingLine(container_, m.id(), m.isOwner()));
  // The overrides are watched, so a title set by editMemberTitle appears here before the people
  // list has been read again. The same value is later handed to the title editor as its starting
  // text.
  const std::optional<QString> memberTitle = titleNow(watch_->watch(titleOverridesProvider), m);
  const std::vector<PersonTag> tags = personTags(t, m, memberTitle, false);
  if (!tags.empty()) who->addWidget(new PersonTagLine(tags));
  who->addWidget(new ProfileBadgeMarks(container_, m.id()), 0, Qt::AlignLeading);
  header->addLayout(who, 1);
  if (desktop && viewer && !self_) {
    const QString id = m.id();
    auto* message = new ActionPill(t.peopleMessage(), [self, id] {
      if (self) (void)messagePerson(self, self->container_, id);
    }, LumoGlyph::chat, true);
    message->setObjectName(QStringLiteral("profile-message"));
    header->addWidget(message, 0, Qt::AlignTop);
  }
  col->addLayout(header);
  // The pride cards stand under the header and bring their own gap below; the next card joins them
  // in one run, so the column's spacing does not add to it.
  auto* prideRun = new QVBoxLayout;
  prideRun->setSpacing(0);
  prideRun->addWidget(new ProfilePrideCards(container_, m.id(), m, m.displayName(t.peopleThisPerson()), self_, 12));
  col->addLayout(prideRun);
  // Says where the next card goes. The first call of `add` puts its card into prideRun, directly
  // under the pride cards, and switches the target to col for the rest. Which card comes first
  // varies: the facts if details may be seen, else the day route for a viewer who is not a worker,
  // else the details card. `add` holds this variable by reference, so it may be used only within
  // this function.
  QBoxLayout* nextIn = prideRun;
  const auto add = [&nextIn, col](QWidget* w) {
    nextIn->addWidget(w);
    nextIn = col;
  };

  if (details) {
    const std::optional<QString> since =
        m.memberSince() ? std::optional(wallText(*m.memberSince(), zone, QStringLiteral("d MMM yyyy"), locale))
                        : std::nullopt;
    const QString seen = m.lastSeenAt()
                             ? wallText(*m.lastSeenAt(), zone, QStringLiteral("d MMM, HH:mm"), locale)
                             : t.profileNever();
    const Detail sinceFact{t.profileMemberSince(), since, QStringLiteral("profile-member-since")};
    const Detail seenFact{t.profileLastSeen(), seen, QStringLiteral("profile-last-seen")};
    if (desktop) {
      addDetailsCard(add, t.profileFacts(),
                     detailRows({{t.profileUsernameLabel(), m.username()}, sinceFact,
                                 {t.profileLanguageLabel(), languageOf(m)}, seenFact},
                                true, t),
                     QStringLiteral("profile-facts"), true);
    } else {
      auto* facts = new FrameCardShell(new FactPair(sinceFact, seenFact, t));
      facts->setObjectName(QStringLiteral("profile-facts"));
      add(facts);
    }
  }
  // Depends on the viewer's role and not on `details`, so the row can appear even where the facts
  // above it are left out. An unknown viewer gets no row.
  if (viewer && viewer->role() != AppRole::worker) {
    // Where the member went today, on the map: an office view.
    const QString id = m.id();
    const QString name = m.displayName();
    std::vector<QWidget*> routeRows{new FrameRow({.title = t.mapDayRoute(),
                                                  .line = t.pickerToday(),
                                                  .trailing = new FrameRowChevron,
                                                  .onTap =
                                                      [this, id, name] {
                                                        const auto today = container_.read(orgTodayProvider);
                                                        const QDate day =
                                                            today.hasValue() ? today.value() : QDate::currentDate();
                                                        // The day is the organisation's where that has
                                                        // loaded and the device's otherwise. With no opener
                                                        // installed the tap has no effect.
                                                        if (profileRouteOpener()) (void)profileRouteOpener()(this, id, name, day);
                                                      },
                                                  .key = QStringLiteral("profile-day-route")})};
    add(new FrameListCard({.rows = routeRows}));
  }

  // Details, with the title row an admin may change.
  std::vector<Detail> rows;
  // The sentence must stay the first row in this branch: further down it is taken from the front
  // of the list, given a row without a value, and erased before the remaining rows are built.
  if (!details) {
    rows.push_back({t.profileDetailsPrivate(), std::nullopt, QStringLiteral("profile-details-private")});
  } else {
    // On the desktop the username and the language stand among the facts.
    if (!desktop) rows.push_back({t.profileUsernameLabel(), m.username()});
    // The office reads contact details; the server still leaves out what it may not see.
    if (adminAccess) rows.push_back({t.profileEmail(), m.contactEmail(), QStringLiteral("profile-email")});
    rows.push_back({t.peopleWorksIn(), m.timezone().value_or(t.peopleSameAsOrg())});
    if (!desktop) rows.push_back({t.profileLanguageLabel(), languageOf(m), QStringLiteral("profile-language")});
    rows.push_back({t.peopleAccessLevel(), appRoleLabel(m.role(), t)});
    const auto support = watch_->watch(memberSupportCodeProvider(m.id()));
    // Three cases leave the row out: the code has not loaded, there is none, or it is empty. The
    // text is copied for the tap, which puts it on the clipboard and confirms it if the page still
    // exists.
    if (const std::optional<QString>* code = support.valueOrNull(); code && *code && !(*code)->isEmpty()) {
      const QString text = **code;
      rows.push_back({t.supportIdTitle(), text, QStringLiteral("profile-support-id"), [self, text] {
                        pobi::Device::instance().clipboard().setText(text);
                        if (self) AppFeedback::success(self, uiTexts(self).supportIdCopied());
                      }});
    }
  }
  // Stays empty for a viewer who is not an admin, which makes the title a plain row; the chevron
  // follows the same flag, so the two agree.
  std::function<void()> onTitle;
  if (viewerAdmin) onTitle = [self, m, memberTitle] { if (self) (void)self->editTitle(m, memberTitle); };
  rows.push_back({t.profileTitleLabel(), memberTitle, QStringLiteral("profile-title-edit"), onTitle, viewerAdmin});
  QWidget* editAction = nullptr;
  if (viewerAdmin) {
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. This holds for the title editor and the menu too.
    auto* edit = new TextButton(t.commonEdit(), [self, m] { if (self) (void)self->edit(m); });
    edit->setObjectName(QStringLiteral("profile-edit"));
    editAction = edit;
  }
  std::vector<QWidget*> detailViews;
  // The private row is a sentence of its own, not a label waiting for its value.
  if (!details) {
    detailViews.push_back(new FrameRow({.title = rows.front().label, .key = rows.front().key}));
    // Removed so that the loop below does not build it a second time with "Not set" as its value.
    rows.erase(rows.begin());
  }
  for (QWidget* row : detailRows(rows, desktop, t)) detailViews.push_back(row);
  addDetailsCard(add, t.profileDetailsSection(), detailViews, QStringLiteral("profile-details"), desktop, editAction);

  // The pay basis picks both the label and the source of the second row. A missing amount leaves
  // `rate` empty, so an hourly member without a rate shows the hourly label with "Not set" beside
  // it. The three amounts go through moneyIn before they are put into their phrase.
  if (viewerAdmin) {
    QString basis, rateLabel;
    std::optional<QString> rate;
    switch (m.payBasis()) {
      case PayBasis::hourly:
        basis = t.profilePayBasisHourly();
        rateLabel = t.peopleRateLabel();
        if (m.hourlyRate()) rate = t.ratePerHour(moneyIn(t, *m.hourlyRate()));
        break;
      case PayBasis::perFlat:
        basis = t.profilePayBasisPerFlat();
        rateLabel = t.payOwnPrices();
        // Watched in this case alone, so other pay bases do not ask for the per-flat rates. While
        // they load, or when the list is empty, the row reads "Not set"; the watch then redraws
        // the page when they arrive.
        if (const auto prices = watch_->watch(typeRatesProvider(m.id()));
            prices.valueOrNull() && !prices.valueOrNull()->isEmpty())
          rate = t.payOwnPrices();
        break;
      case PayBasis::perDay:
        basis = t.profilePayBasisPerDay();
        rateLabel = t.profileDayRate();
        if (m.dayRate()) rate = t.ratePerDay(moneyIn(t, *m.dayRate()));
        break;
      case PayBasis::salary:
        basis = t.profilePayBasisSalary();
        rateLabel = t.profileSalary();
        if (m.salary()) rate = t.salaryPerPeriod(moneyIn(t, *m.salary()));
        break;
    }
    addDetailsCard(add, t.profilePaySection(),
                   detailRows({{t.profilePayBasis(), basis}, {rateLabel, rate}, {t.profilePayCycle(), payCycleText(t, m)}},
                              desktop, t),
                   QStringLiteral("profile-pay"), desktop);
  }
  // Hours and pay: an admin's for anyone, a manager's for workers only, and one's own.
  if (viewerAdmin || m.role() == AppRole::worker || self_) {
    std::vector<QWidget*> hoursRows{new FrameMenuRow({.glyph = LumoGlyph::clock,
                                                      .title = t.profilePayRowTitle(),
                                                      .subtitle = t.profileHoursAndPaySub(),
                                                      .onTap = [self, m] { if (self && workerTimesheetOpener()) workerTimesheetOpener()(self, m); },
                                                      .key = QStringLiteral("profile-hours")})};
    // Added to col directly, as are the cards below it. That is sound because the details card has
    // gone through `add` by now, so the place under the pride cards is taken.
    col->addWidget(new FrameListCard({.rows = hoursRows}));
  }
  if (self_ && prideIsOn(*watch_)) {
    std::vector<QWidget*> monthRows{new FrameMenuRow({.glyph = LumoGlyph::calendar,
                                                      .title = t.prideMyMonths(),
                                                      .onTap = [self] { if (self && myMonthsOpener()) myMonthsOpener()(self, self->container_); },
                                                      .key = QStringLiteral("profile-my-months")})};
    col->addWidget(new FrameListCard({.rows = monthRows}));
  }
  {
    auto* ratings = new MemberRatingsCard(container_, m.id(), m.isOwner(), {});
    const QString id = m.id();
    ratings->setSeeAll([self, id] { if (self && personRatingsOpener()) personRatingsOpener()(self, self->container_, id); });
    col->addWidget(ratings);
  }
  if (details) {
    std::optional<QString> days;
    if (m.memberSince()) {
      // Both ends count, hence the + 1: joined on 3 May and seen on 10 May gives daysTo 7, shown
      // as 8, and the day of joining itself shows 1. An invalid date leaves the value empty and
      // the row reads "Not set".
      const QDate joined = orgLocal(*m.memberSince(), zone).date();
      // Counted to the organisation's day, not the device's.
      if (joined.isValid()) days = QString::number(joined.daysTo(OrgClock::today()) + 1);
    }
    const QString opened = m.appOpenedAt()
                               ? wallText(*m.appOpenedAt(), zone, QStringLiteral("d MMM, HH:mm"), locale)
                               : t.profileNotOpenedYet();
    addDetailsCard(add, t.profileUsage(),
                   detailRows({{t.profileSessions(), QString::number(m.sessionCount())},
                               {t.profileDaysInSystem(), days},
                               {t.profileAppVersion(), appVersionText(t, m)},
                               {t.profileLastOpened(), opened}},
                              desktop, t),
                   QStringLiteral("profile-usage"), desktop);
  }
  col->addStretch(1);
  (void)adminAccess;
}

// The profile is taken by value here and in the coroutines below. A rebuild of the page destroys
// the click closure that held it, and a reference would dangle after the first wait.
QCoro::Task<void> PersonProfileScreen::editTitle(Profile member, std::optional<QString> current) {
  co_await editMemberTitle(this, container_, std::move(member), current);
}

// Asks for a title, shows it at once through an override, and saves it. The override is dropped on
// both ways out, success and failure, so that the page returns to the stored profile. The context
// widget may vanish during the waits: the save still runs to its end, but the messages are left
// out.
QCoro::Task<void> editMemberTitle(QWidget* context, pobi::ProviderContainer& container, Profile member,
                                  std::optional<QString> current) {
  QPointer<QWidget> self(context);
  const AppLocalizations& t = uiTexts(context);
  const QString old = current.value_or(QString());
  const SheetPromptAsk ask{.title = t.profileTitleLabel(),
                           .body = t.profileTitleBody(),
                           .initial = old,
                           .capitalization = Capitalization::sentences,
                           .fieldKey = QStringLiteral("profile-title-field"),
                           .validate = [&t](const QString& text) -> std::optional<QString> {
                             // A text of 60 characters passes and one of 61 is refused.
                             if (text.size() > 60) return t.profileTitleTooLong();
                             return std::nullopt;
                           }};
  const std::optional<QString> entered = co_await showSheetPrompt(context, ask);
  if (!entered || !self) co_return;
  // Ends of spaces do not count as a change: "Chef " against "Chef" saves nothing. An emptied
  // field does differ from an existing title and goes on to clear it.
  if (entered->trimmed() == old.trimmed()) co_return;
  PeopleRepository repo = container.read(peopleRepositoryProvider);
  const HeldContainer held(container);
  const QString id = member.id();
  const QString trimmed = entered->trimmed();
  // Shown at once wherever the title stands, until the members were read again.
  container.notifier(titleOverridesProvider).set(id, trimmed.isEmpty() ? std::nullopt : std::optional(trimmed));
  try {
    co_await repo.setTitle(id, *entered);
    AppHaptics::commit();
    if (self) AppFeedback::success(self, uiTexts(self).profileTitleSaved());
    // The container is asked for again after each wait, since it may be gone by then and get()
    // then gives null.
    if (pobi::ProviderContainer* c = held.get()) {
      written(QStringLiteral("profiles"), *c);
      // The own profile shows its title too.
      c->invalidate(profileProvider);
      // The title has been saved at this point. A failed reload is swallowed here because the
      // outer handler would otherwise report it as a failed save.
      try {
        (void)co_await c->future(allPeopleProvider);
      } catch (...) {
      }
    }
    // Cleared after the wait for the new list, not before; the old title would otherwise flash up
    // between the two.
    if (pobi::ProviderContainer* c = held.get()) c->notifier(titleOverridesProvider).clear(id);
  } catch (...) {
    // Takes back the title shown in advance, so the page returns to the one from the people list.
    if (pobi::ProviderContainer* c = held.get()) c->notifier(titleOverridesProvider).clear(id);
    CrashReporting::report(QStringLiteral("title save"), std::current_exception());
    AppHaptics::failure();
    if (self)
      AppFeedback::failure(self, std::current_exception(), uiTexts(self).profileTitleFailed());
  }
}

QCoro::Task<void> PersonProfileScreen::edit(Profile member) {
  QPointer<PersonProfileScreen> self(this);
  const std::optional<bool> saved = co_await showPersonEditorSheet(this, container_, member);
  // Closing the sheet without an answer gives nullopt, which also differs from true, so both that
  // and false end here without a message or a reload.
  if (!self || saved != true) co_return;
  AppFeedback::success(self, uiTexts(self).personSavedToast());
  self->refresh();
}

// Offers the choices personMenuChoices allows, runs the picked one and then updates the page.
// `changed` asks for a reload and `leave` for closing the page as well; a cancelled action leaves
// both false. Choices are matched by their string, so a new one needs an entry in the list below
// and a branch after the menu.
QCoro::Task<void> PersonProfileScreen::menu(Profile member, Profile viewer) {
  QPointer<PersonProfileScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  // Stays empty if the memberships have not loaded or none matches the viewer's organisation. It
  // is used by the removal from the organisation alone, so the other choices do not depend on it.
  QString orgName;
  const auto memberships = container_.read(myMembershipsProvider);
  if (const QList<OrgMembership>* all = memberships.valueOrNull())
    for (const OrgMembership& m : *all)
      if (m.orgId == viewer.orgId()) orgName = m.name;
  std::vector<SheetMenuEntry<QString>> entries;
  for (const QString& choice :
       personMenuChoices(viewer.role() == AppRole::admin, viewer.id() == member.id(), member.otherOrgs(),
                         !member.username().value_or(QString()).isEmpty())) {
    if (choice == QLatin1String("password"))
      entries.push_back({.value = choice,
                         .label = t.peopleSetNewPassword(),
                         .glyph = LumoGlyph::keyEntry,
                         .key = QStringLiteral("profile-menu-password")});
    else if (choice == QLatin1String("active"))
      entries.push_back({.value = choice,
                         .label = member.active() ? t.commonDeactivate() : t.peopleReactivate(),
                         .glyph = LumoGlyph::person,
                         .key = QStringLiteral("profile-menu-active")});
    else if (choice == QLatin1String("remove-org"))
      entries.push_back({.value = choice, .label = t.peopleRemoveFromOrg(), .glyph = LumoGlyph::logout,
                         .danger = true, .key = QStringLiteral("profile-menu-remove-org")});
    else if (choice == QLatin1String("delete"))
      entries.push_back({.value = choice, .label = t.peopleRemovePermanently(), .glyph = LumoGlyph::trashBin,
                         .danger = true, .key = QStringLiteral("profile-menu-delete")});
  }
  const std::optional<QString> picked =
      co_await showSheetMenu<QString>(this, entries, member.displayName(t.peopleThisPerson()));
  if (!picked || !self) co_return;
  pobi::ProviderContainer& c = self->container_;
  bool changed = false, leave = false;
  if (*picked == QLatin1String("password")) {
    changed = co_await resetPersonPassword(self, c, member);
  } else if (*picked == QLatin1String("active")) {
    changed = co_await togglePersonActive(self, c, member);
  } else if (*picked == QLatin1String("remove-org")) {
    changed = leave = co_await removePersonFromOrg(self, c, member, orgName);
  } else if (*picked == QLatin1String("delete")) {
    // Has more outcomes than yes and no: none does nothing, deleted reloads and closes the page,
    // and any other result reloads but keeps the page open, since the person is still there.
    const PersonChange change = co_await deletePerson(self, c, member);
    changed = change != PersonChange::none;
    leave = change == PersonChange::deleted;
  }
  if (!changed || !self) co_return;
  self->refresh();
  // Closed where it stands: the detail pane beside the list, or the page over it.
  if (leave)
    if (pobi::Route* route = pobi::Route::of(self)) route->navigator()->removeRoute(route);
}

// Opens nothing unless the viewer's profile has loaded and has admin access. The profile is read
// once and not watched, so a call made before it has loaded ends silently and is not repeated
// later. The coroutine finishes when the pushed page's wait does.
QCoro::Task<void> openPersonProfileScreen(QWidget* context, pobi::ProviderContainer& container, QString memberId) {
  const auto me = container.read(profileProvider);
  const ProfileValue* viewer = me.valueOrNull();
  if (!viewer || !*viewer || !(*viewer)->hasAdminAccess()) co_return;
  pobi::Navigator* nav = pobi::Navigator::of(context, true);
  if (!nav) co_return;
  (void)co_await nav->pushPage(new PersonProfileScreen(container, memberId), QStringLiteral("person-profile"));
}

}  // namespace app

// The people feature's hooks; the app's composition fills them (beside the profile, so the feature
// keeps one unity batch).
namespace app {
// Returns a reference so that the composition can assign the opener and callers see it. The static
// is created on first use, so it exists even if the assignment runs during start-up of another
// unit. Until it is assigned it is empty, and callers test it before the call.
MyMonthsOpener& myMonthsOpener() {
  static MyMonthsOpener hook;
  return hook;
}

PersonRatingsOpener& personRatingsOpener() {
  static PersonRatingsOpener hook;
  return hook;
}

// Tested in the hours row's tap; while it is empty the row is still shown, but a tap does nothing.
// The day route, ratings and months hooks behave the same way on this page.
WorkerTimesheetOpener& workerTimesheetOpener() {
  static WorkerTimesheetOpener hook;
  return hook;
}

ProfileRouteOpener& profileRouteOpener() {
  static ProfileRouteOpener hook;
  return hook;
}

PersonChatOpener& personChatOpener() {
  static PersonChatOpener hook;
  return hook;
}

}  // namespace app
