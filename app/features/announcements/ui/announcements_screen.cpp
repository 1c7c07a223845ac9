/*
 * Shows an organisation's active announcements as a page of cards, and in a separate sheet who has
 * seen a given post. The screen watches the providers and builds a new set of cards on every
 * render; each card works on its own copy of a post and on flags settled at that moment. Marking
 * as read and archiving write through the repository and then invalidate the announcements, so the
 * change comes back through the providers instead of being patched into the card. The receipts
 * sheet watches its own data and counts the same audience rules through announcementAudienceIds.
 */
#include "app/features/announcements/ui/announcements_screen.h"

#include "app/core/auth/audience.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/announcements/data/announcement_repository.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/orgs/org_members.h"
#include "app/core/orgs/profiles_by_id.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_reason.h"
#include "app/features/announcements/ui/announcement_sheet.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

// Null both while the provider has no value and when its value holds no profile, so callers need a
// single test.
const Profile* profileOf(const pobi::AsyncValue<ProfileValue>& v) {
  return v.valueOrNull() && *v.valueOrNull() ? &**v.valueOrNull() : nullptr;
}

// A missing profile counts as no manager, which keeps the manager's buttons away until the role is
// known.
bool isManager(const Profile* p) { return p && (p->role() == AppRole::admin || p->role() == AppRole::manager); }

// Falls back to the "someone" text for an id that is not among the known profiles.
QString authorName(const AppLocalizations& t, const ProfilesById& people, const QString& id) {
  const Profile* p = people.find(id);
  return p ? p->displayName(t.commonSomeone()) : t.commonSomeone();
}

// The style is passed as a function, so the theme's colours are looked up when it is called and
// not when the caller is written out. An empty key leaves the object name unset.
QWidget* text(const QString& s, std::function<TextStyle()> style, const QString& key = {}) {
  auto* w = new StyledText(s, std::move(style));
  if (!key.isEmpty()) w->setObjectName(key);
  return w;
}

// The outlined capsule naming who a post is for.
class AudiencePill : public QWidget {
 public:
  // The Maximum policy lets the capsule shrink below its hint but not grow, so it hugs its label.
  explicit AudiencePill(QString label) : label_(std::move(label)) {
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }
  // The 44 is 12 of margin, a 14 glyph, a 6 gap and 12 of margin. A label 50.3 wide gives 94.3,
  // rounded up to 95 so that the text is not cut.
  [[nodiscard]] QSize sizeHint() const override { return {int(std::ceil(textWidth(style(), label_) + 44)), 28}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {60, 28}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    // Half a pixel inward, so the one-pixel outline falls wholly inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(c.strongHairline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const Qt::LayoutDirection dir = layoutDirection();
    const bool rtl = dir == Qt::RightToLeft;
    const double g = 14;
    LumoIcon::paint(p, QRectF(rtl ? width() - 12 - g : 12, (height() - g) / 2, g, g), LumoGlyph::peopleGroup, c.muted,
                    g, {}, dir);
    // Undoes the 44 of sizeHint(). At a width of 95 the text gets 51: from 32 to 83 left to right,
    // with the glyph at 12. Right to left, the text starts at 12 and the glyph at 69.
    const double tw = width() - 44;
    drawText(p, QRectF(rtl ? 12 : 32, 0, tw, height()), style(), label_,
             {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false, .direction = dir});
  }

 private:
  static TextStyle style() { return AppType::style(600, 12, AppTheme::colors().muted); }
  QString label_;
};

// Takes its arguments by value, so they live in the coroutine and the write can finish after the
// card that began it is gone.
QCoro::Task<void> seen(AnnouncementRepository repo, QString id, QString org) {
  try {
    auto marking = repo.markSeen(id, org);
    co_await std::move(marking);
  } catch (...) {
    // A seen mark that fails is never shown.
  }
}

// One post with the actions its reader may take. Its contents are thrown away and built again
// whenever busy_ changes; a change to the post itself arrives as a new card from the screen.
class AnnouncementCard : public QWidget {
 public:
  AnnouncementCard(pobi::ProviderContainer& providers, Announcement a, QString author, bool manager, bool mine,
                   bool unread)
      : providers_(providers), a_(std::move(a)), author_(std::move(author)), manager_(manager), mine_(mine),
        unread_(unread) {
    setObjectName(QStringLiteral("announce-card-") + a_.id);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    build();
    QPointer<AnnouncementCard> self(this);
    // Waits for the event loop, so the write starts after the page has been put together, and not
    // at all if the card is destroyed first. It belongs to the constructor and not to build(), so
    // a change of busy_ does not send the mark again, though a new card for the same post does.
    QTimer::singleShot(0, this, [self] {
      if (self) markAnnouncementSeen(self->providers_, self->a_);
    });
  }

 private:
  // Runs from the constructor and from setBusy(), and draws everything from the fields, so calling
  // it again is harmless to the card's state.
  void build() {
    const AppLocalizations& t = uiTexts(this);
    while (QLayoutItem* item = layout_->takeAt(0)) {
      // The button whose tap led here may be among these widgets, so deletion waits for the event
      // loop and hiding covers the time until then.
      if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
      delete item;
    }
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new AudiencePill(announcementAudienceLabel(t, a_.audience)), 0);
    top->addStretch(1);
    top->addWidget(text(announcementWhen(t, a_.createdAt, viewerZoneOf(profileOf(providers_.read(profileProvider)))),
                        [] {
                          TextStyle s = AppType::style(500, 13, AppTheme::colors().muted);
                          // Digits of equal width keep the times of different cards aligned.
                          s.tabularFigures = true;
                          return s;
                        }));
    v->addLayout(top);
    v->addWidget(text(a_.title, [] { return AppType::style(700, 17, AppTheme::colors().inkText); }));
    // A body of blanks is left out, which also avoids an empty gap between title and rule.
    if (!a_.body.trimmed().isEmpty())
      v->addWidget(text(a_.body, [] { return AppType::style(400, 15, AppTheme::colors().inkText); }));
    auto* rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette pal = rule->palette();
    pal.setColor(QPalette::Window, AppTheme::colors().hairline);
    rule->setPalette(pal);
    v->addWidget(rule);
    auto* by = new QHBoxLayout;
    by->setSpacing(8);
    by->addWidget(new PersonAvatar({.name = author_, .radius = 12}), 0);
    auto* byLine = new StyledText(t.announcePostedBy(author_), [] { return AppType::style(500, 14, AppTheme::colors().muted); });
    // A long author name stays on one line and does not push the card's height.
    byLine->setMaxLines(1);
    by->addWidget(byLine, 1);
    v->addLayout(by);

    // Four cases: a manager's own post has receipts and archive, another's post has archive alone,
    // a member's unread post has "Got it", and a member's read post has no row at all.
    std::vector<QWidget*> actions;
    QPointer<AnnouncementCard> self(this);
    if (manager_ && mine_) {
      auto* receipts = new InkPillButton({.glyph = LumoGlyph::eye,
                                          .label = t.announceReceipts(),
                                          .onTap = busy_ ? std::function<void()>() : [self] { if (self) (void)self->openReceipts(); },
                                          .height = 50});
      receipts->setObjectName(QStringLiteral("announce-receipts"));
      actions.push_back(receipts);
    }
    if (manager_) {
      auto* archive = new InkPillButton({.glyph = LumoGlyph::archive,
                                         .label = t.taskArchive(),
                                         .onTap = busy_ ? std::function<void()>() : [self] { if (self) (void)self->archive(); },
                                         .height = 50,
                                         .light = true});
      archive->setObjectName(QStringLiteral("announce-archive"));
      actions.push_back(archive);
    }
    if (!manager_ && unread_) {
      auto* got = new InkPillButton({.glyph = LumoGlyph::tickBold,
                                     .label = t.announceGotIt(),
                                     .onTap = busy_ ? std::function<void()>() : [self] { if (self) (void)self->markRead(); },
                                     .height = 50,
                                     .busy = busy_,
                                     .busyVerb = BusyVerb::save});
      got->setObjectName(QStringLiteral("announce-got-it"));
      actions.push_back(got);
    }
    if (!actions.empty()) {
      auto* row = new QHBoxLayout;
      row->setSpacing(10);
      // Equal stretch: two buttons share the width in halves and a single one fills it.
      for (QWidget* w : actions) row->addWidget(w, 1);
      v->addLayout(row);
    }
    layout_->addWidget(new FrameListCard({.rows = {inner}}));
  }

  // Replaces every widget in the card, so pointers to its buttons do not outlast this call.
  void setBusy(bool on) {
    busy_ = on;
    build();
  }

  // The post's own organisation comes first, then the member's; empty when neither is known.
  QString orgFor() const {
    if (a_.orgId) return *a_.orgId;
    const Profile* me = profileOf(providers_.read(profileProvider));
    return me ? me->orgId() : QString();
  }

  void complain(const AppLocalizations& t, std::exception_ptr failure) {
    AppFeedback::error(this, t.commonCouldNotSave(failureReason(t, failure)));
  }

  // Writes the acknowledgement with the buttons disabled, then has the announcements fetched
  // again. unread_ is not changed here: "Got it" goes away when the screen builds a new card from
  // the refreshed unread list.
  QCoro::Task<void> markRead() {
    QPointer<AnnouncementCard> self(this);
    if (!profileOf(providers_.read(profileProvider))) co_return;
    // Held by shared pointer, as the failure text is needed after the await.
    const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
    setBusy(true);
    const AnnouncementRepository repo = providers_.read(announcementRepositoryProvider);
    std::exception_ptr failure;
    try {
      auto writing = repo.markRead(a_.id, orgFor());
      co_await std::move(writing);
    } catch (...) {
      // Stored so that success and failure are both handled below, outside the catch block.
      failure = std::current_exception();
    }
    if (!failure) {
      AppHaptics::commit();
      // Both the refresh and the message need a live widget, so they are skipped if the page was
      // closed meanwhile; the write itself still counts.
      if (self) invalidateAnnouncements(self);
    } else if (self) {
      self->complain(*texts, failure);
    }
    // Runs after success and failure alike, otherwise a failed write would leave the buttons dead.
    if (self) self->setBusy(false);
  }

  // Asks first and becomes busy after the answer, so a cancelled prompt leaves the card untouched.
  QCoro::Task<void> archive() {
    QPointer<AnnouncementCard> self(this);
    const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
    const AppLocalizations& t = *texts;
    auto asking = showSheetConfirm(this, {.title = t.announceArchiveTitle(),
                                          .message = t.announceArchiveBody(a_.title),
                                          .confirmLabel = t.taskArchive()});
    const bool confirmed = co_await std::move(asking);
    // The page may have closed while the prompt was open; then nothing is archived, even if the
    // answer was yes.
    if (!confirmed || !self) co_return;
    setBusy(true);
    const AnnouncementRepository repo = providers_.read(announcementRepositoryProvider);
    std::exception_ptr failure;
    try {
      auto writing = repo.archive(a_.id);
      co_await std::move(writing);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      AppHaptics::commit();
      if (self) invalidateAnnouncements(self);
    } else if (self) {
      self->complain(t, failure);
    }
    if (self) self->setBusy(false);
  }

  QCoro::Task<void> openReceipts() {
    // Drops the cached receipts before the sheet starts watching them, so each opening asks for
    // current ones.
    providers_.invalidate(announcementReadsProvider(a_.id));
    auto showing = showAnnouncementReceiptsSheet(this, a_);
    co_await std::move(showing);
  }

  pobi::ProviderContainer& providers_;
  Announcement a_;
  QString author_;
  // Settled by the screen when it builds the card and not updated afterwards.
  bool manager_, mine_, unread_;
  bool busy_ = false;
  QVBoxLayout* layout_;
};

// Lists each recipient of a post with the time they saw it. It stays current while open, because
// members, profiles and receipts are all watched.
class ReceiptsSheet : public QWidget {
 public:
  ReceiptsSheet(pobi::ProviderContainer& providers, Announcement a) : providers_(providers), a_(std::move(a)) {
    setObjectName(QStringLiteral("announce-receipts-sheet"));
    const AppLocalizations& t = uiTexts(this);
    // The header is built once; this slot is the part render() refills.
    slot_ = new QWidget;
    auto* sv = new QVBoxLayout(slot_);
    sv->setContentsMargins(0, 0, 0, 0);
    auto* full = new GlassFullSheet({.header = new GlassSheetHeader({.title = t.announceReceipts(),
                                                                     .eyebrow = a_.title,
                                                                     .closeKey = QStringLiteral("announce-receipts-close")}),
                                     .children = {slot_}});
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(full);
    // Must follow slot_, which the first render fills.
    watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
    watch_->rebuildNow();
  }

 private:
  void render() {
    const AppLocalizations& t = uiTexts(this);
    // All three sources are watched before the early returns below, so a sheet showing a message
    // still updates when any of them changes.
    const auto membersV = watch_->watch(orgMembersProvider);
    const ProfilesById people = orgProfilesNow(*watch_);
    const auto reads = watch_->watch(announcementReadsProvider(a_.id));
    std::vector<Profile> members;
    if (const QList<Profile>* list = membersV.valueOrNull()) members.assign(list->begin(), list->end());
    while (QLayoutItem* item = slot_->layout()->takeAt(0)) {
      if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
      delete item;
    }
    auto sheetLine = [](const QString& s) {
      auto* w = new QWidget;
      auto* v = new QVBoxLayout(w);
      v->setContentsMargins(6, 16, 6, 16);
      v->addWidget(text(s, [] { return AppType::style(500, 15, AppTheme::colors().muted); }));
      return w;
    };
    // An error counts only without a value. If a refresh fails while earlier receipts are at hand,
    // those stay on screen.
    if (!reads.hasValue() && reads.hasError()) {
      slot_->layout()->addWidget(sheetLine(t.announceReceiptsLoadFailed()));
      return;
    }
    const QStringList audience = announcementAudienceIds(a_, members);
    // Happens, for example, when the author is the one admin of a post to the admins, as authors
    // are not counted among their readers.
    if (audience.isEmpty()) {
      slot_->layout()->addWidget(sheetLine(t.announceReceiptsNoOne()));
      return;
    }
    const QString zone = viewerZoneIn(*watch_);
    // Keyed by member for the lookup in each row. If a member has several receipts, the last in
    // the list wins.
    QHash<QString, pobi::Instant> seenAt;
    if (const QList<ReadReceipt>* list = reads.valueOrNull())
      for (const ReadReceipt& r : *list) seenAt.insert(r.profileId, r.readAt);
    std::vector<QWidget*> rows;
    for (const QString& id : audience) {
      const QString name = authorName(t, people, id);
      auto* row = new QWidget;
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(14, 10, 14, 10);
      h->setSpacing(10);
      h->addWidget(new PersonAvatar({.name = name, .radius = 14}), 0);
      auto* n = new StyledText(name, [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
      n->setMaxLines(1);
      h->addWidget(n, 1, Qt::AlignVCenter);
      const bool has = seenAt.contains(id);
      // The id in the object name keeps the status of each row separately addressable.
      auto* status = text(has ? t.announceSeenBy(announcementWhen(t, seenAt.value(id), zone)) : t.announceNotSeen(),
                          [has] { return AppType::style(600, 13, has ? AppTheme::colors().confirmGreen : AppTheme::colors().muted); },
                          QStringLiteral("receipt-status-") + id);
      // Until the receipts arrive, every row would read "not seen". The status is therefore
      // transparent but still laid out, so the names do not shift when it appears.
      if (!reads.hasValue()) {
        auto* fade = new QGraphicsOpacityEffect(status);
        fade->setOpacity(0);
        status->setGraphicsEffect(fade);
      }
      h->addWidget(status, 0, Qt::AlignVCenter);
      rows.push_back(row);
    }
    slot_->layout()->addWidget(new FrameListCard({.rows = rows}));
  }

  pobi::ProviderContainer& providers_;
  Announcement a_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* slot_;
};

}  // namespace

// Day without a leading zero, short month and 24-hour time in the viewer's zone, as in "5 Mar,
// 14:07" for English.
QString announcementWhen(const AppLocalizations& t, const pobi::Instant& at, const QString& zone) {
  return formatViewerTime(at, t.localeName(), zone, QStringLiteral("d MMM, HH:mm"));
}

QString announcementAudienceLabel(const AppLocalizations& t, AnnouncementAudience audience) {
  switch (audience) {
    case AnnouncementAudience::admins: return t.taskAudienceAdmins();
    case AnnouncementAudience::managers: return t.taskAudienceManagers();
    case AnnouncementAudience::custom: return t.announceAudienceCustom();
    // Leaves the switch for the return below, which also catches a value that matches no case.
    // With no default label, a compiler can warn when a new audience is added.
    case AnnouncementAudience::all: break;
  }
  return t.taskAudienceAll();
}

// Named groups are expanded from the members passed in, so the result follows people joining or
// changing role. A custom audience uses the ids stored with the post, without checking them
// against the members.
QStringList announcementAudienceIds(const Announcement& a, const std::vector<Profile>& members) {
  QStringList ids;
  switch (a.audience) {
    case AnnouncementAudience::admins: ids = expandAudience(TaskAudience::admins, members); break;
    case AnnouncementAudience::managers: ids = expandAudience(TaskAudience::managers, members); break;
    case AnnouncementAudience::all: ids = expandAudience(TaskAudience::all, members); break;
    case AnnouncementAudience::custom: ids = a.recipientIds; break;
  }
  // Authors do not count as readers of their own post: one by A to the admins A and B yields B
  // alone.
  ids.removeAll(a.createdBy);
  return ids;
}

// Starts the write and returns without waiting; a failure stays silent. Does nothing without a
// profile. A post with no organisation of its own is marked under the member's.
void markAnnouncementSeen(pobi::ProviderContainer& providers, const Announcement& a) {
  const Profile* me = profileOf(providers.read(profileProvider));
  if (!me) return;
  (void)seen(providers.read(announcementRepositoryProvider), a.id, a.orgId.value_or(me->orgId()));
}

AnnouncementsScreen::AnnouncementsScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("announcements"));
  // Without focus the widget would get no key presses, and the refresh key would not work.
  setFocusPolicy(Qt::StrongFocus);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  // The layout is set before this, because render() adds the page body to it.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void AnnouncementsScreen::keyPressEvent(QKeyEvent* e) {
  // The desktop's pull to refresh.
  if (isRefreshKey(e)) {
    invalidateAnnouncements(this);
    return;
  }
  // Other keys go to the base class, so they can travel on to the parent.
  QWidget::keyPressEvent(e);
}

// Builds a complete new page body from the current provider values and swaps it for the old one.
// It runs again after any watched value changes, which is how a write made from a card becomes
// visible.
void AnnouncementsScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto active = watch_->watch(activeAnnouncementsProvider);
  const auto unread = watch_->watch(unreadAnnouncementsProvider);
  const Profile* me = profileOf(watch_->watch(profileProvider));
  const ProfilesById people = orgProfilesNow(*watch_);
  // A set, since every card in the list asks whether its id is in it. Until the unread list has
  // loaded it is empty, and no card offers "Got it".
  QSet<QString> unreadIds;
  if (const QList<Announcement>* list = unread.valueOrNull())
    for (const Announcement& a : *list) unreadIds.insert(a.id);
  const bool manager = isManager(me);
  // Empty without a profile, so a post that has an author is not taken for the reader's own.
  const QString myId = me ? me->id() : QString();
  pobi::ProviderContainer* c = &providers_;
  QPointer<AnnouncementsScreen> self(this);
  // The first argument is the retry action for a failed load; it refreshes the same data as the
  // refresh key.
  auto* view = new AsyncView([self] { invalidateAnnouncements(self); }, &AppLocalizations::announceLoadFailed,
                             4, AsyncLoadingShape::cards);
  view->setValue<QList<Announcement>>(active, [&](const QList<Announcement>& list) -> QWidget* {
    if (list.isEmpty()) {
      QWidget* action = nullptr;
      // The empty page offers composing to managers and admins; other members see the text without
      // a button.
      if (manager) {
        auto* pill = new InkPillButton({.glyph = LumoGlyph::plus,
                                        .label = t.notifAnnouncementPostedTitle(),
                                        .onTap = [self] { if (self) (void)composeAnnouncement(self); }});
        pill->setObjectName(QStringLiteral("empty-new-announcement"));
        action = pill;
      }
      return new AppEmptyState(t.announceNoneTitle(), t.announceNoneBody(), LumoGlyph::announce, action);
    }
    auto* host = new QWidget;
    auto* column = ShellPages::scrolledColumn(host, QStringLiteral("announce-scroll"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(withFoot(this, QMargins(20, 8, 20, 24)));
    col->setSpacing(12);
    col->addWidget(new GlassSectionLabel(t.announceCount(list.size())));
    // Name, role, ownership and unread state are worked out here and handed over, so a card needs
    // no subscriptions of its own.
    for (const Announcement& a : list)
      col->addWidget(new AnnouncementCard(*c, a, authorName(t, people, a.createdBy), manager, a.createdBy == myId,
                                          unreadIds.contains(a.id)));
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    col->addStretch(1);
    return host;
  });
  // Null on the first render. Later the old body leaves the layout before the new one enters, and
  // is deleted from the event loop because a handler inside it may still be running.
  if (body_) {
    layout()->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = new PageWidth(view);
  layout()->addWidget(body_);
}

// The post is taken by value and moved into the sheet, so it does not depend on the card that
// opened it.
QCoro::Task<void> showAnnouncementReceiptsSheet(QWidget* context, Announcement announcement) {
  pobi::ProviderContainer& providers = ProvidersOf::providers(context);
  auto showing = showLiquidGlassSheetResult(context, new ReceiptsSheet(providers, std::move(announcement)));
  co_await std::move(showing);
}

QCoro::Task<void> openAnnouncements(QWidget* context) {
  pobi::ProviderContainer& providers = ProvidersOf::providers(context);
  auto pushing = pushPage(context, new AnnouncementsScreen(providers), &AppLocalizations::announcementsTitle);
  co_await std::move(pushing);
}

// Opens the composer and, after a post, refreshes the list and confirms with a toast.
QCoro::Task<void> composeAnnouncement(QWidget* context) {
  QPointer<QWidget> self(context);
  auto asking = showAnnouncementSheet(context);
  const std::optional<bool> posted = co_await std::move(asking);
  // Stops on false from the close button and on an empty result from a dismissal, since an empty
  // optional also differs from true. The context may have been destroyed while the sheet was open.
  if (!self || posted != true) co_return;
  invalidateAnnouncements(self);
  AppFeedback::success(self, uiTexts(self).announcementPostedToast());
}

}  // namespace app
