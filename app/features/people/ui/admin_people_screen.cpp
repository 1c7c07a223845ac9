/*
 * Lists the organisation's people with a search field and role pills; an admin also sees pay,
 * waiting invites and a pill for adding someone. Search text, roles, the window's form and watched
 * data all lead to render(), which empties body_ and fills it again from query_, roles_ and the
 * present provider values. The search field and the role pills stand outside body_, so typing
 * never destroys the field being typed in. Pages and sheets are awaited in coroutines, and
 * refreshAll() then invalidates the people so that the next render shows the change. The add pill
 * sits in the title bar and therefore has a WatchScope of its own.
 */
#include "app/features/people/ui/admin_people_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/people/data/invites.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/widgets/people/person_pieces.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/widgets/ratings/rating_summaries.h"
#include "app/core/money/money.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/theme/app_metrics.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/shown_when_placed.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/closest_name.h"
#include "app/features/people/ui/invite_sheet.h"
#include "app/features/people/ui/invites_screen.h"
#include "app/features/people/ui/person_editor_sheet.h"
#include "app/features/people/ui/person_profile_screen.h"
#include "app/features/pride/ui/badge_mark.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/watch_scope.h"

#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

// Each card closes the sheet with its way as an int, which is turned back into the enum at the
// end; a sheet dismissed otherwise gives no value. `offerOthers` decides whether the second way is
// shown at all.
QCoro::Task<std::optional<AddPersonWay>> showAddPersonChooser(QWidget* context, bool offerOthers) {
  const AppLocalizations& t = uiTexts(context);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("add-person-chooser"));
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  col->addWidget(new GlassSheetHeader({.title = t.addChooserTitle()}));
  // Each way's line says who they are and how they sign in: read whole, in a card as in a sheet.
  col->addWidget(new GlassDestinationCard({.label = t.addInviteTitle(),
                                           .line = t.addInviteBody(),
                                           .glyph = LumoGlyph::keyEntry,
                                           .wrap = true,
                                           .onTap = [content] { popSheet(content, QVariant(int(AddPersonWay::invite))); },
                                           .key = QStringLiteral("add-invite")}));
  if (offerOthers)
    col->addWidget(new GlassDestinationCard({.label = t.addFromOthersTitle(),
                                             .line = t.addFromOthersBody(),
                                             .glyph = LumoGlyph::personAdd,
                                             .wrap = true,
                                             .onTap = [content] {
                                               popSheet(content, QVariant(int(AddPersonWay::fromOthers)));
                                             },
                                             .key = QStringLiteral("add-from-others")}));
  // The type asked for here has to match the int that the cards put into the QVariant.
  const std::optional<int> picked = co_await showLiquidGlassSheet<int>(context, content);
  if (!picked) co_return std::nullopt;
  co_return AddPersonWay(*picked);
}

namespace {

// A face stands 14 from the card's rounded edge, as the chevron does at the end: the row itself
// leaves a leading view only the 8 meant for a glyph well.
QWidget* insetFace(QWidget* face) {
  auto* box = new QWidget;
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  // The 8 left by the row and these 6 make the 14.
  h->addSpacing(6);
  h->addWidget(face);
  return box;
}

// The dark "Add person" pill of the title bar: admins only, nothing while the profile loads.
class AddPersonPill : public QWidget {
 public:
  AddPersonPill(pobi::ProviderContainer& container, std::function<void()> added)
      : container_(container), added_(std::move(added)) {
    setObjectName(QStringLiteral("people-add-slot"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
    watch_->rebuildNow();
  }

 private:
  void render() {
    const auto loaded = watch_->watch(profileProvider);
    const ProfileValue* p = loaded.valueOrNull();
    const bool admin = p && *p && (*p)->role() == AppRole::admin;
    // The pill's existence is the only record of the last role seen. A profile that reloads with
    // the same role therefore changes nothing, and the pill does not flicker.
    if (admin == bool(pill_)) return;
    if (pill_) {
      pill_->hide();
      pill_->deleteLater();
      // Cleared at once, because the object lives on until deleteLater() takes effect and the test
      // above goes by this pointer.
      pill_ = nullptr;
    }
    // Made before its title row takes it.
    setShownWhenPlaced(this, admin);
    if (!admin) return;
    QPointer<AddPersonPill> self(this);
    pill_ = new InkPillButton({.glyph = LumoGlyph::personAdd,
                               .label = uiTexts(this).peopleAddPerson(),
                               .onTap = [self] { if (self) (void)self->add(); },
                               .height = 40});
    pill_->setObjectName(QStringLiteral("people-add"));
    layout()->addWidget(pill_);
  }

  QCoro::Task<void> add() {
    QPointer<AddPersonPill> self(this);
    // Bound before the first wait, so the later steps need not reach the container through a
    // widget that may be gone.
    pobi::ProviderContainer& c = container_;
    // Others can be brought in from the organisations the member runs besides this one.
    int adminOf = 0;
    try {
      const QList<OrgMembership> memberships = co_await c.future(myMembershipsProvider);
      for (const OrgMembership& m : memberships)
        if (m.active && m.role == QLatin1String("admin")) ++adminOf;
    } catch (...) {
      // Memberships that cannot be read only take away the second way; inviting stays possible.
      adminOf = 0;
    }
    if (!self) co_return;
    // The count includes this organisation, whose admin the viewer is. So 1 means there is no
    // other to bring people from, and 2 means there is one.
    const std::optional<AddPersonWay> way = co_await showAddPersonChooser(self, adminOf > 1);
    if (!self || !way) co_return;
    if (*way == AddPersonWay::fromOthers) {
      const std::optional<bool> added = co_await showPersonEditorSheet(self, c, std::nullopt);
      // An empty optional is not equal to true, so a dismissed sheet counts as nobody added and
      // causes no refresh.
      if (self && added == true && self->added_) self->added_();
      co_return;
    }
    (void)co_await showInviteSheet(self, c);
    // The sheet's result is not looked at: people are read again however it closes, as an invite
    // may have been made in it.
    if (self && self->added_) self->added_();
  }

  pobi::ProviderContainer& container_;
  std::function<void()> added_;
  pobi::WatchScope* watch_;
  InkPillButton* pill_ = nullptr;
};

}  // namespace

AdminPeopleScreen::AdminPeopleScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("admin-people"));
  const AppLocalizations& t = uiTexts(this);
  auto* page = new QWidget;
  column_ = ShellPages::scrolledColumn(page, QStringLiteral("people-scroll"));
  auto* host = new DetailHost(page, LumoGlyph::peopleGroup, t.peopleChooseOne());
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(host);

  columnLayout_ = new QVBoxLayout(column_);
  FootReserve::keepClear(columnLayout_, QMargins(AppMetrics::kContentSide, 8, AppMetrics::kContentSide, 20));
  columnLayout_->setSpacing(12);
  search_ = new GlassSearchField({.hint = &AppLocalizations::peopleSearch,
                                  .onChanged =
                                      [this](const QString& text) {
                                        // Sets query_ directly instead of calling setQuery(),
                                        // which would write the text back into the field while it
                                        // is being typed in.
                                        query_ = text;
                                        render();
                                      },
                                  .fieldKey = QStringLiteral("people-search"),
                                  .onPage = true});
  search_->setObjectName(QStringLiteral("people-search-box"));
  columnLayout_->addWidget(search_);
  pills_ = new QWidget;
  auto* pillsBox = new QVBoxLayout(pills_);
  pillsBox->setContentsMargins(0, 0, 0, 0);
  columnLayout_->addWidget(pills_);
  body_ = new QWidget;
  auto* bodyBox = new QVBoxLayout(body_);
  bodyBox->setContentsMargins(0, 0, 0, 0);
  bodyBox->setSpacing(10);
  columnLayout_->addWidget(body_, 1);
  rebuildPills();
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  // Runs only once watch_ is assigned, because render() watches through that pointer. It also
  // needs body_ with its layout, so this stays last.
  watch_->rebuildNow();
}

std::vector<QWidget*> AdminPeopleScreen::titleActions() {
  QPointer<AdminPeopleScreen> self(this);
  return {new AddPersonPill(container_, [self] { if (self) self->refreshAll(); })};
}

void AdminPeopleScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Rows take the window's form, known once the page stands in it.
  if (pobi::Desktop::of(this) != renderedDesktop_) render();
}

void AdminPeopleScreen::setQuery(const QString& query) {
  query_ = query;
  // For a query set by code, such as the spelling suggestion, the field has to show it too.
  // render() is then called outright, so the result does not depend on whether setText() reports a
  // change.
  search_->setText(query);
  render();
}

void AdminPeopleScreen::setRoles(QList<RoleFilter> roles) {
  roles_ = std::move(roles);
  // The pills take their selection when they are made, so a change of roles needs new ones.
  rebuildPills();
  render();
}

void AdminPeopleScreen::rebuildPills() {
  // The cast relies on the constructor having given pills_ a QVBoxLayout; render() relies on the
  // same for body_. Another kind of layout there has to be changed here as well.
  auto* box = static_cast<QVBoxLayout*>(pills_->layout());
  emptyLayout(box);
  QPointer<AdminPeopleScreen> self(this);
  box->addWidget(new RoleFilterPills(
      roles_, [self](QList<RoleFilter> next) { if (self) self->setRoles(std::move(next)); },
      QStringLiteral("people-role")));
}

void AdminPeopleScreen::refreshAll() {
  // The ratings beside the names are read again with the members.
  container_.invalidate(orgRatingStatsProvider);
  invalidatePeopleFrom(container_);
}

QCoro::Task<void> AdminPeopleScreen::openPerson(QString memberId) {
  QPointer<AdminPeopleScreen> self(this);
  // From inside the list pane, so a desktop opens the person in the detail card beside it.
  co_await pushDetail(column_, new PersonProfileScreen(container_, memberId), memberId);
  // The page gives no result, so the people are read again each time it closes, in case the person
  // was edited.
  if (self) self->refreshAll();
}

// Gives null while the invites have no value and when none is live, so the caller tests it before
// adding it. The watch comes first, so the card can appear once the invites arrive. The card has
// no parent yet: a caller that does not place it has to delete it.
QWidget* AdminPeopleScreen::invitesCard(const AppLocalizations& t) {
  const auto invites = watch_->watch(orgInvitesProvider);
  const QList<Invite>* all = invites.valueOrNull();
  if (!all) return nullptr;
  // One moment serves the whole count, so all invites are judged alike: 5 invites of which 2 are
  // no longer live give a count of 3.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const int live = int(std::count_if(all->begin(), all->end(), [&](const Invite& i) { return i.liveAt(now); }));
  if (live == 0) return nullptr;
  auto* trailing = new QWidget;
  auto* tl = new QHBoxLayout(trailing);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->setSpacing(4);
  tl->addWidget(new FrameCountBadge(live));
  tl->addWidget(new FrameRowChevron);
  QPointer<AdminPeopleScreen> self(this);
  auto* row = new FrameRow({.title = t.invitesWaiting(live),
                            .leading = new FrameGlyphWell(LumoGlyph::keyEntry),
                            .trailing = trailing,
                            .onTap =
                                [self] {
                                  if (!self) return;
                                  (void)pushPage(self, new InvitesScreen(self->container_),
                                                 &AppLocalizations::invitesTitle);
                                },
                            .key = QStringLiteral("people-invites-waiting")});
  return new FrameListCard({.rows = {row}});
}

// Builds the optional parts first and hands the row only those that have content. Parts that stay
// empty are deleted here, as they have no parent that would do it.
QWidget* AdminPeopleScreen::personRow(const Profile& m, bool viewerIsAdmin, bool usernameOnly, const RowMarks& marks) {
  const AppLocalizations& t = uiTexts(this);
  const bool desktop = pobi::Desktop::of(this);
  const RatingStats stats = marks.ratings.value(m.id());
  // The badge has two possible places, under the name on a desktop and after it on a phone. Only
  // one of the two calls below runs for a row, so it is made at most once.
  const auto ratingBadge = [&]() -> QWidget* {
    if (stats.total <= 0) return nullptr;
    auto* badge = new RatingBadge(stats);
    badge->setObjectName(QStringLiteral("rating-badge-") + m.id());
    return badge;
  };
  // After the name: the cake on the member's birthday, else their latest badge; on a phone the rating.
  auto* nameEnd = new QWidget;
  auto* endRow = new QHBoxLayout(nameEnd);
  endRow->setContentsMargins(0, 0, 0, 0);
  endRow->setSpacing(6);
  if (marks.prideOn) {
    // The cake takes the place of the badge, so a member never shows both. marks.today is filled
    // in only when prideOn is set, which is why this test stays inside that branch.
    if (m.isBirthdayOn(marks.today))
      endRow->addWidget(new BadgeMark(BadgeKind::firstWeek, 18, true, LumoGlyph::cake, QStringLiteral("people-cake-") + m.id()));
    else if (const auto it = marks.badges.constFind(m.id()); it != marks.badges.cend())
      endRow->addWidget(new BadgeMark(it->badge, 18, true, std::nullopt, QStringLiteral("people-badge-") + m.id()));
  }
  if (!desktop)
    if (QWidget* badge = ratingBadge()) endRow->addWidget(badge);
  // An empty holder is dropped and passed on as null. It has no parent and no events of its own
  // yet, so a plain delete will do.
  if (endRow->count() == 0) {
    delete nameEnd;
    nameEnd = nullptr;
  }
  auto* lines = new QWidget;
  auto* col = new QVBoxLayout(lines);
  col->setContentsMargins(0, 2, 0, 0);
  col->setSpacing(6);
  if (desktop)
    if (QWidget* badge = ratingBadge()) col->addWidget(badge, 0, Qt::AlignLeading);
  // For any other viewer the pay line is not even built, rather than built and hidden.
  if (viewerIsAdmin) {
    const PayLine pay = payLineOf(t, m);
    // Mind the names: a pay line marked muted takes the `faint` colour, and an ordinary one takes
    // the colour called `muted`.
    const QColor color = pay.muted ? AppTheme::colors().faint : AppTheme::colors().muted;
    auto* payText = new StyledText(pay.text, [color] { return AppType::style(500, 13, color, 1.3); });
    payText->setObjectName(QStringLiteral("people-pay-") + m.id());
    col->addWidget(payText);
  }
  const std::vector<PersonTag> tags = personTags(t, m, titleNow(marks.titles, m), usernameOnly);
  if (!tags.empty()) col->addWidget(new PersonTagLine(tags));
  QPointer<AdminPeopleScreen> self(this);
  // The callback needs its own copy, since `m` refers to an element of a list that does not
  // outlive the render.
  const QString id = m.id();
  auto* row = new FrameRow({.title = m.displayName(),
                            .lineView = col->count() > 0 ? lines : nullptr,
                            .leading = insetFace(new PersonAvatar({.profile = m, .radius = 21, .container = &container_})),
                            .trailing = desktop ? nullptr : new FrameRowChevron,
                            .onTap = [self, id] { if (self) (void)self->openPerson(id); },
                            .key = QStringLiteral("person-") + id,
                            .titleEnd = nameEnd});
  // In this case the row was given null instead of `lines`, so nothing else would free it.
  if (col->count() == 0) delete lines;
  // Inactive people stay in the list and can still be opened, but are drawn at 55 % opacity. The
  // row takes ownership of the effect.
  if (!m.active()) {
    auto* fade = new QGraphicsOpacityEffect(row);
    fade->setOpacity(0.55);
    row->setGraphicsEffect(fade);
  }
  // The person open in the detail card keeps its row marked.
  return new SelectedRowMark(id, row);
}

void AdminPeopleScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  // Noted on every render, so that showEvent() can tell whether the rows were built for the other
  // form of window.
  renderedDesktop_ = pobi::Desktop::of(this);
  const auto people = watch_->watch(allPeopleProvider);
  const auto me = watch_->watch(profileProvider);
  const ProfileValue* viewer = me.valueOrNull();
  const bool admin = viewer && *viewer && (*viewer)->role() == AppRole::admin;
  QSet<QString> usernameOnly;
  // Watched for an admin only; for other viewers the set stays empty and the provider is not asked
  // for.
  if (admin) {
    const auto ids = watch_->watch(usernameOnlyIdsProvider);
    if (const QSet<QString>* loaded = ids.valueOrNull()) usernameOnly = *loaded;
  }
  auto* box = static_cast<QVBoxLayout*>(body_->layout());
  // Emptied before the branches, because each of them fills the box with its own state and
  // returns.
  emptyLayout(box);
  QPointer<AdminPeopleScreen> self(this);
  const QList<Profile>* all = people.valueOrNull();
  // The placeholder is for the first load alone. Once a list is there it is shown even if a later
  // read fails, and the error state further down is for a failure with no list.
  if (!all && !people.hasError()) {
    box->addWidget(new SkeletonList(5, 76, AsyncLoadingShape::rows));
    return;
  }
  // Made ahead of the branches because it stands above the error as well as above the list. It has
  // no parent yet, so a branch that does not show it must delete it, and a new early return must
  // do the same. For a viewer who is not an admin it is null, and deleting null does nothing.
  QWidget* invites = admin ? invitesCard(t) : nullptr;
  if (!all) {
    if (invites) box->addWidget(invites);
    box->addWidget(new AppErrorState(t.peopleLoadFailed(), [self] { if (self) self->refreshAll(); }, people.error()));
    return;
  }
  if (all->isEmpty()) {
    delete invites;
    box->addWidget(new AppEmptyState(t.peopleNoneTitle(), t.peopleNoneBody(), LumoGlyph::peopleTwo));
    return;
  }
  // The search runs before the roles, and its result is kept apart to tell two empty lists from
  // each other. If the query finds 2 people and the roles drop both, `matching` has 2 and `shown`
  // 0, and the way out is to lift the filter. If the query itself finds none, a similar name is
  // offered instead.
  const QList<Profile> matching = filterPeople(*all, query_);
  const QList<Profile> shown = filterByRoles(matching, roles_);
  if (shown.isEmpty() && !matching.isEmpty()) {
    delete invites;
    // Hands over an empty role list and leaves query_ as it is, so a search in progress is kept.
    auto* everyone = new GlassLinkRow(LumoGlyph::peopleTwo, t.peopleShowEveryone(),
                                      [self] { if (self) self->setRoles({}); }, QStringLiteral("people-show-everyone"));
    everyone->setObjectName(QStringLiteral("people-show-everyone"));
    box->addWidget(new AppEmptyState(t.peopleNoneForFilter(), std::nullopt, LumoGlyph::peopleTwo, everyone));
    return;
  }
  if (shown.isEmpty()) {
    delete invites;
    QStringList names;
    // The names come from the whole list, as `matching` is empty here and could offer nothing.
    for (const Profile& p : *all) names << p.displayName();
    const std::optional<QString> suggestion = closestName(query_, names);
    QWidget* action = nullptr;
    if (suggestion) {
      const QString name = *suggestion;
      auto* row = new GlassLinkRow(LumoGlyph::search, t.searchDidYouMean(name),
                                   [self, name] { if (self) self->setQuery(name); },
                                   QStringLiteral("people-did-you-mean"));
      row->setObjectName(QStringLiteral("people-did-you-mean"));
      action = row;
    }
    box->addWidget(new AppEmptyState(t.peopleNoMatchTitle(query_.trimmed()), t.peopleNoMatchBody(),
                                     LumoGlyph::search, action));
    return;
  }
  if (invites) box->addWidget(invites);
  // Counts the people left after search and roles, not the whole organisation.
  auto* count = new StyledText(t.peopleCount(int(shown.size())).toUpper(), [] { return AppType::sectionLabel(); });
  count->setObjectName(QStringLiteral("people-count"));
  box->addWidget(count);
  // Gathered once for the whole list, so personRow() only looks things up and sets no watches of
  // its own.
  RowMarks marks;
  // The list does not wait for the ratings. Until they have a value the rows stand without rating
  // badges, and the watch renders them again when it arrives.
  if (const auto ratings = watch_->watch(orgRatingStatsProvider); ratings.valueOrNull()) marks.ratings = *ratings.valueOrNull();
  marks.prideOn = prideIsOn(*watch_);
  // With pride off, the day and the badges are neither watched nor filled in, and personRow()
  // skips both marks.
  if (marks.prideOn) {
    marks.today = prideToday(*watch_).date();
    if (const auto badges = watch_->watch(latestBadgesProvider); badges.valueOrNull()) marks.badges = *badges.valueOrNull();
  }
  marks.titles = watch_->watch(titleOverridesProvider);
  if (renderedDesktop_) {
    // A card of its own for each person on a desktop.
    auto* cardsBox = new QWidget;
    cardsBox->setObjectName(QStringLiteral("people-cards"));
    auto* cards = new QVBoxLayout(cardsBox);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(8);
    for (const Profile& p : shown)
      cards->addWidget(new FrameListCard({.rows = {personRow(p, admin, usernameOnly.contains(p.id()), marks)}}));
    box->addWidget(cardsBox);
  } else {
    // On a phone all rows share one card, so they are collected first and handed over together.
    std::vector<QWidget*> rows;
    for (const Profile& p : shown) rows.push_back(personRow(p, admin, usernameOnly.contains(p.id()), marks));
    box->addWidget(new FrameListCard({.rows = rows}));
  }
  // body_ takes the spare height of the column; the stretch uses it up, so a short list stays at
  // the top instead of being pulled apart.
  box->addStretch(1);
}

}  // namespace app
