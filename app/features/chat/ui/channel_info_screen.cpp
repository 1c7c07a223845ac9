/*
 * Shows the details of one chat and runs the actions started there. render() watches the chat's
 * providers, copies their values into fields and rebuilds the bar and the body, as a group or as a
 * direct chat. The actions are coroutines that read those fields, ask in a sheet where needed, and
 * make group and notification changes through write(), which holds busy_, reports failures and
 * refreshes the chat data. Actions that end the page go through finish(), which hands over one
 * result at most. openChannelInfo() shows the page beside the conversation or as a pushed page and
 * awaits that result.
 */
#include "app/features/chat/ui/channel_info_screen.h"

#include "app/core/util/bidi_isolate.h"
#include "app/core/widgets/auth/account_parts.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/chat/data/chat_presence.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/chat/data/presence_rules.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/media/completer.h"
#include "app/core/net/offline.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/media/open_media.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/features/chat/ui/channel_media_section.h"
#include "app/features/chat/ui/group_avatar.h"
#include "app/features/chat/ui/notify_level_sheet.h"
#include "app/features/chat/ui/presence_widgets.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// Takes a null profile, so an id without a loaded profile can be passed straight from a lookup.
QString nameOf(const AppLocalizations& t, const Profile* p) {
  const std::optional<QString> name = p ? p->name() : std::nullopt;
  return name ? *name : t.commonSomeone();
}

// The container read once, as a watcher without a dependency.
struct InfoReader {
  // Borrowed, so a reader must not outlive the container. Having the same watch() shape as a
  // WatchScope lets chatProfilesNow() work with either.
  pobi::ProviderContainer& c;
  template <typename P>
  typename P::Value watch(const P& p) {
    return c.read(p);
  }
};

QString creationLine(const AppLocalizations& t, const ChatChannel& chat, const ProfilesById& profiles,
                     const Profile* viewer, const pobi::Instant& now) {
  const QString zone = viewerZoneOf(viewer);
  const QTimeZone tz(zone.toUtf8());
  const QTimeZone in = tz.isValid() ? tz : QTimeZone::utc();
  // Both instants move to the viewer's zone before their dates are compared, so "today" turns at
  // the viewer's midnight. Created at 23:30 UTC and seen at 00:30 UTC, a chat is one hour old
  // across two UTC dates, but in a zone two hours ahead both fall on one date and the line shows
  // the time alone.
  const bool today = chat.createdAt.toDateTime().toTimeZone(in).date() == now.toDateTime().toTimeZone(in).date();
  const QString date = formatViewerInstant(chat.createdAt, t.localeName(), zone,
                                           today ? QStringLiteral("HH:mm") : QStringLiteral("d MMM yyyy"));
  const QString on = isolatedRun(t.localeName(), date);
  // A chat without a recorded creator gets the shorter line; a creator whose profile is not found
  // is still mentioned, as "someone".
  if (!chat.createdBy) return t.chatCreatedOn(on);
  return t.chatCreatedByOn(isolatedRun(t.localeName(), nameOf(t, profiles.find(*chat.createdBy))), on);
}

QWidget* label(const QString& text, const QString& key = {}) {
  auto* l = new StyledText(text.toUpper(), [] { return AppType::style(600, 12, AppTheme::colors().faint, {}, 0.8); });
  if (!key.isEmpty()) l->setObjectName(key);
  return l;
}

// A given trailing widget wins; without one a danger row ends bare and other rows get a chevron.
// Callers pass an empty onTap while a write runs, which leaves the row drawn but without an
// action.
QWidget* infoRow(LumoGlyph glyph, const QString& title, std::optional<QString> line, std::function<void()> onTap,
                 const QString& key, bool danger = false, QWidget* trailing = nullptr) {
  const QColor ink = danger ? AppTheme::colors().danger : AppTheme::colors().inkText;
  auto* row = new FrameRow({.title = title,
                            .line = std::move(line),
                            .leading = new LumoIcon(glyph, 20, ink),
                            .trailing = trailing ? trailing
                                        : danger ? nullptr
                                                 : new FrameRowChevron,
                            .onTap = std::move(onTap),
                            .titleStyle = danger ? std::optional(AppType::style(500, 16, ink)) : std::nullopt,
                            .key = key});
  row->setMinimumHeight(58);
  return row;
}

// The dark camera badge on the group photo; a spinner while the new photo uploads.
class CameraBadge : public QWidget {
 public:
  // An empty onTap makes the badge a mere picture: no hand cursor, and a release on it does
  // nothing.
  CameraBadge(bool uploading, std::function<void()> onTap) : uploading_(uploading), onTap_(std::move(onTap)) {
    setFixedSize(34, 34);
    if (onTap_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::colors().page, 3));
    p.setBrush(AppTheme::colors().ink);
    // The pen is 3 wide and centred on the outline, so pulling the circle in by 1.5 keeps the
    // whole ring inside the 34-point widget.
    p.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    if (uploading_) {
      p.setPen(QPen(AppTheme::colors().gold, 2, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree: this starts at twelve o'clock and runs
      // three quarters of the way round clockwise. The offset 9.5 centres a 15-point square in 34.
      p.drawArc(QRectF(9.5, 9.5, 15, 15), 90 * 16, -270 * 16);
      return;
    }
    LumoIcon::paint(p, QRectF(9.5, 9.5, 15, 15), LumoGlyph::camera, AppTheme::colors().gold, 15);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The release has to land on the badge, so dragging off it before letting go cancels the tap.
    if (onTap_ && rect().contains(e->position().toPoint())) onTap_();
  }

 private:
  bool uploading_;
  std::function<void()> onTap_;
};

}  // namespace

// In a custom group only the group's own admin flag counts, so an organisation admin without that
// flag cannot manage it. Other kinds go by the viewer's role. An id missing from the map reads as
// not an admin, and without a viewer nothing can be managed.
bool canManageChat(const ChatChannel& chat, const Profile* viewer, const QHash<QString, bool>& admins) {
  if (!viewer) return false;
  if (chat.kind == ChannelKind::custom) return admins.value(viewer->id(), false);
  return viewer->role() == AppRole::admin || viewer->role() == AppRole::manager;
}

// Puts the viewer first, but only when listed, then the others by lower-cased name. Members
// without a known name compare as empty text and so come before the named ones; equal names keep
// their incoming order. With "Zed", the viewer and "amy" given, the result is the viewer, "amy",
// "Zed".
QStringList orderedMembers(const QStringList& ids, const QString& viewerId, const ProfilesById& profiles) {
  QStringList others;
  for (const QString& id : ids)
    if (id != viewerId) others << id;
  const auto key = [&](const QString& id) {
    const Profile* p = profiles.find(id);
    return (p && p->name() ? *p->name() : QString()).toLower();
  };
  std::stable_sort(others.begin(), others.end(), [&](const QString& a, const QString& b) { return key(a) < key(b); });
  if (ids.contains(viewerId)) others.prepend(viewerId);
  return others;
}

std::optional<QString> memberSubtitle(const AppLocalizations& t, const ChatChannel& chat, const QString& memberId,
                                      const QString& viewerId, const ProfilesById& profiles,
                                      const QHash<QString, bool>& admins, bool present, const pobi::Instant& now) {
  QStringList parts;
  const bool groupAdmin = chat.kind == ChannelKind::custom && admins.value(memberId, false);
  // The viewer's own line stops here: it carries the group admin mark and "you", but no role,
  // title or presence.
  if (memberId == viewerId) {
    if (groupAdmin) parts << t.chatGroupAdmin();
    parts << t.chatYou();
    return parts.join(QStringLiteral(" · "));
  }
  if (groupAdmin) parts << t.chatGroupAdmin();
  if (const Profile* p = profiles.find(memberId)) {
    // The owner is told apart only within the admin role, so the owner mark never shows for a
    // manager or a worker.
    if (p->role() == AppRole::admin) parts << (p->isOwner() ? t.roleOwner() : t.roleAdmin());
    else if (p->role() == AppRole::manager) parts << t.roleManager();
    if (const QString title = p->title().value_or(QString()).trimmed(); !title.isEmpty()) parts << title;
    parts << dmPresenceLine(t, p, present, now);
  }
  // Reached empty when the profile is not found and the member is no group admin; the row then has
  // no second line.
  if (parts.isEmpty()) return std::nullopt;
  return joinIsolated(t.localeName(), parts);
}

// The choice rests on the two group admin flags, not on organisation roles. One's own row offers
// leaving in a custom group and nothing elsewhere, and memberTap() takes the empty list as "open
// no menu".
QList<MemberAction> memberActionsFor(const ChatChannel& chat, const QString& memberId, const QString& viewerId,
                                     const QHash<QString, bool>& admins) {
  const bool self = memberId == viewerId;
  const bool custom = chat.kind == ChannelKind::custom;
  QList<MemberAction> out;
  if (!self) {
    out << MemberAction::profile << MemberAction::message;
    if (custom && admins.value(viewerId, false)) {
      out << (admins.value(memberId, false) ? MemberAction::removeAdmin : MemberAction::makeAdmin);
      out << MemberAction::remove;
    }
  } else if (custom) {
    out << MemberAction::leave;
  }
  return out;
}

// Trims twice because dropping the "#" can bare another space: " # ops " becomes "# ops", then "
// ops", then "ops". One "#" is dropped, so "##ops" keeps its second. groupBody() puts the sign
// back when it draws the title.
QString cleanGroupName(const QString& typed) {
  QString name = typed.trimmed();
  if (name.startsWith(QLatin1Char('#'))) name = name.mid(1);
  return name.trimmed();
}

std::optional<QString> groupNameError(const AppLocalizations& t, const QString& typed) {
  const QString name = cleanGroupName(typed);
  if (name.isEmpty()) return t.chatGroupNameRequired();
  // Measures the cleaned name in UTF-16 units, so a "#" followed by 60 letters still passes and 61
  // letters do not. A "#" alone was already refused above as empty.
  if (name.size() > 60) return t.chatGroupNameTooLong();
  return std::nullopt;
}

// The screen ---------------------------------------------------------------------------------------

ChannelInfoScreen::ChannelInfoScreen(pobi::ProviderContainer& container, QString channelId, OnClose onClose,
                                     QWidget* parent)
    : QWidget(parent), container_(container), channelId_(std::move(channelId)), onClose_(std::move(onClose)) {
  setObjectName(QStringLiteral("chat-info"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, AppTheme::colors().page);
  setPalette(pal);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  // The bar's holder stays for the life of the screen; render() replaces only what is inside it.
  bar_ = new QWidget;
  new QVBoxLayout(bar_);
  bar_->layout()->setContentsMargins(0, 0, 0, 0);
  l->addWidget(bar_);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("chat-info-scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  body_ = new QVBoxLayout(inner);
  body_->setContentsMargins(withFoot(this, QMargins(20, 14, 20, 32)));
  body_->setSpacing(0);
  scroll->setWidget(new PageWidth(inner));
  l->addWidget(scroll, 1);
  // render() uses bar_, body_ and watch_, so the scope is created after the layouts, and the first
  // build is asked for only once all three are set.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// The first call wins and later ones do nothing, so an action that completes after the page was
// closed cannot deliver a second result. With onClose_ set, closing is left to that callback.
void ChannelInfoScreen::finish(std::optional<ChannelInfoResult> result) {
  if (finished_) return;
  finished_ = true;
  if (onClose_) {
    onClose_(std::move(result));
    return;
  }
  // Removes this screen's own route instead of popping the top one, which could be something
  // opened above it.
  if (pobi::Route* route = pobi::Route::of(this); route && route->isActive())
    route->navigator()->removeRoute(route, result ? pobi::RouteResult(QVariant::fromValue(*result)) : std::nullopt);
}

// Shared end of leaving and of both deletions. The message comes first, because finish() may take
// this screen down.
void ChannelInfoScreen::gone(const QString& text) {
  AppFeedback::success(this, text);
  finish(ChannelInfoResult{ChannelInfoResult::Kind::left, channelId_});
}

// Runs one change and returns whether it succeeded; failures are reported and shown here, so
// callers only undo their own state. The screen may be closed while the change runs, which is why
// self is tested after the await, here and again in the callers.
QCoro::Task<bool> ChannelInfoScreen::write(std::function<QCoro::Task<void>()> action) {
  QPointer<ChannelInfoScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  busy_ = true;
  // Redraws at once, so that the rows which test busy_ lose their tap handlers before the first
  // wait.
  render();
  try {
    auto running = action();
    // The action is a by-value parameter and so lives in this coroutine's frame until the end.
    // That matters when the action is itself a coroutine lambda, as in changePhoto(): its captures
    // sit in the lambda object, which must outlast its run.
    co_await std::move(running);
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    // The report is made even when the screen has gone; only the message to the user needs a live
    // widget.
    CrashReporting::report(QStringLiteral("chat info write"), e);
    AppHaptics::failure();
    if (self) {
      AppFeedback::error(self, looksOffline(e) ? t.commonOffline() : t.commonCouldNotSave(failureReason(t, e)));
      self->busy_ = false;
      self->render();
    }
    co_return false;
  }
  if (self) invalidateChatIn(container_, true);
  AppHaptics::commit();
  if (self) {
    // Cleared on success as on failure; if either path missed it, the page would stay without
    // taps.
    self->busy_ = false;
    self->render();
  }
  co_return true;
}

void ChannelInfoScreen::render() {
  const auto info = watch_->watch(channelInfoProvider(channelId_));
  const auto ids = watch_->watch(channelMemberIdsProvider(channelId_));
  const auto roles = watch_->watch(channelMemberRolesProvider(channelId_));
  const auto level = watch_->watch(channelNotifyLevelProvider(channelId_));
  // While the list is loading again or has failed, the last known members stay on the page.
  if (ids.hasValue()) memberIds_ = ids.value();
  // Roles do not linger like the member list: without a value nobody counts as a group admin,
  // which takes the managing rows of a custom group away until the roles are back.
  admins_ = roles.hasValue() ? roles.value() : QHash<QString, bool>();
  level_ = level.hasValue() ? level.value() : ChatNotifyLevel::all;
  if (info.hasValue()) {
    chat_ = info.value();
    // The switch's provisional value has done its work once the stored one agrees, and from then
    // on the stored value leads.
    if (pendingCanPost_ && *pendingCanPost_ == chat_->membersCanPost) pendingCanPost_.reset();
    if (chat_->photoPath != shownPath_) {
      // Keeps the picked photo on show until a path other than the uploaded one arrives. After an
      // upload to "b", the change from "a" to "b" equals uploadedPath_ and the preview stays; a
      // later change to "c" drops it, and the stored photo is drawn. While an upload runs
      // uploadedPath_ is empty, so the preview is left alone.
      if (localPhoto_ && uploadedPath_ && chat_->photoPath != uploadedPath_) {
        localPhoto_.reset();
        uploadedPath_.reset();
      }
      shownPath_ = chat_->photoPath;
    }
  }

  // The bar: "Chat info" for a direct chat once known, else "Group info".
  QLayout* barBox = bar_->layout();
  while (QLayoutItem* item = barBox->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  std::vector<QWidget*> actions;
  QPointer<ChannelInfoScreen> self(this);
  // onClose_ is set only when the page stands beside the conversation, so a pushed page gets no
  // disc.
  if (onClose_) actions.push_back(new GlassCloseDisc([self] { if (self) self->finish(std::nullopt); },
                                                     QStringLiteral("chat-info-close")));
  const bool dm = chat_ && chat_->kind == ChannelKind::dm;
  barBox->addWidget(new PobiGlassAppBar(
      {.title = [dm](const AppLocalizations& texts) { return dm ? texts.chatChatInfo() : texts.chatGroupInfo(); },
       .actions = actions}));

  // takeAt() only detaches the layout item, so item and widget are disposed of separately. The
  // widget goes with deleteLater() because render() can run inside that widget's own tap: the
  // delete row calls deleteChat(), which redraws before its handler has returned.
  while (QLayoutItem* item = body_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  // Only before the first successful read; chat_ is never cleared, so a later failed read leaves
  // the last known chat on the page. The empty widget below is a formality, since a loaded value
  // has already set chat_ and passes this branch by. Retrying invalidates the provider.
  if (!chat_) {
    auto* view = new AsyncView([this] { container_.invalidate(channelInfoProvider(channelId_)); },
                               &AppLocalizations::commonSomethingWentWrong, 4, AsyncLoadingShape::cards);
    view->setValue<ChatChannel>(info, [](const ChatChannel&) { return new QWidget; });
    body_->addWidget(view);
    body_->addStretch(1);
    return;
  }
  body_->addWidget(dm ? dmBody(*chat_) : groupBody(*chat_));
  body_->addStretch(1);
}

QWidget* ChannelInfoScreen::notificationsRow() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<ChannelInfoScreen> self(this);
  // Casting to void drops the task object, not the work: a QCoro task starts at once and runs on
  // by itself. The QPointer covers a tap that arrives when the screen is already gone.
  return infoRow(LumoGlyph::bell, t.quickNotifTitle(), chatNotifyLevelLabel(t, level_),
                 busy_ ? std::function<void()>() : [self] { if (self) (void)self->pickLevel(); },
                 QStringLiteral("chat-info-notifications"));
}

QWidget* ChannelInfoScreen::groupBody(const ChatChannel& chat) {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto loadedMe = w.watch(profileProvider);
  const ProfileValue* value = loadedMe.valueOrNull();
  // There are two ways to have no profile: no loaded value, and a loaded value that is empty.
  // Either leaves me null, which makes myId empty, turns managing off and lets no member be put
  // first.
  const Profile* me = value && *value ? &**value : nullptr;
  const QString myId = me ? me->id() : QString();
  const ProfilesById profiles = chatProfilesNow(w);
  const QSet<QString> present = w.watch(chatPresenceProvider);
  const pobi::Instant now = pobi::Instant::now();
  const bool manage = canManageChat(chat, me, admins_);
  const bool custom = chat.kind == ChannelKind::custom;
  QPointer<ChannelInfoScreen> self(this);
  // Decides when the row is built, not when it is tapped, so a change of busy_ has to be followed
  // by render() to take effect.
  const auto act = [this, self](std::function<void()> f) { return busy_ ? std::function<void()>() : f; };

  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  // The header: the photo opens when there is one, and changes for those who manage.
  auto* avatar = new GroupAvatar(
      {.kind = chat.kind, .photoPath = chat.photoPath, .radius = 52, .localBytes = localPhoto_, .container = &container_});
  avatar->setObjectName(QStringLiteral("chat-info-avatar"));
  const bool canOpen = chat.photoPath && !busy_;
  const bool canPick = manage && !busy_;
  QWidget* face = avatar;
  if (canOpen || canPick) {
    auto* press = new PressFeedback(avatar, PressKind::pill);
    press->setBorderRadius(52);
    press->setObjectName(canOpen ? QStringLiteral("chat-info-photo-open") : QStringLiteral("chat-info-photo-pick"));
    press->setAccessibleName(t.chatGroupPhoto());
    // Opening wins over picking. Someone who manages a group that already has a photo changes it
    // through the badge, while without a photo the picture itself starts the picker.
    press->setOnTap([self, canOpen] {
      if (!self) return;
      if (canOpen) (void)self->openPhoto();
      else (void)self->changePhoto();
    });
    face = press;
  }
  // canPick is false while busy, so the second test keeps the badge on the page during an upload,
  // when it shows the spinner and takes no tap.
  if (canPick || (busy_ && localPhoto_)) {
    auto* box = new QWidget;
    box->setFixedSize(108, 108);
    // Children placed by move() are not mirrored by Qt, so both directions are worked out by hand.
    // Left to right the 34-point badge stands at x 108 - 34 - 4 = 70, right to left at x 4, and at
    // y 70 in both.
    const bool rtl = box->layoutDirection() == Qt::RightToLeft;
    face->setParent(box);
    face->setFixedSize(104, 104);
    face->move(rtl ? 4 : 0, 0);
    auto* badge = new CameraBadge(busy_ && localPhoto_.has_value(),
                                  canPick ? std::function<void()>([self] { if (self) (void)self->changePhoto(); })
                                          : std::function<void()>());
    badge->setObjectName(QStringLiteral("chat-info-photo"));
    badge->setAccessibleName(t.chatGroupPhoto());
    // Given its parent after the face, so it is stacked above it.
    badge->setParent(box);
    badge->move(rtl ? 4 : 108 - 34 - 4, 108 - 34 - 4);
    face = box;
  }
  v->addWidget(face, 0, Qt::AlignHCenter);
  v->addSpacing(12);
  // The general channel has a translated title instead of its stored name; the others show the
  // stored name behind a "#".
  const QString title = chat.kind == ChannelKind::general ? t.chatGeneralChannel()
                                                          : QStringLiteral("#") + chat.name.value_or(QString());
  auto* titleRow = new QWidget;
  auto* th = new QHBoxLayout(titleRow);
  th->setContentsMargins(0, 0, 0, 0);
  th->setSpacing(6);
  th->addStretch(1);
  auto* name = new StyledText(title, [] { return AppType::titleLarge(); });
  name->setShrinkToFit(true);
  th->addWidget(name);
  if (custom && manage) th->addWidget(new LumoIcon(LumoGlyph::pencil, 16, AppTheme::colors().faint));
  th->addStretch(1);
  // The whole title line becomes the rename button where renaming is allowed. Both branches use
  // the same object name, so the title is found by it either way.
  if (custom && manage) {
    auto* press = new FrameRow({.lineView = titleRow, .onTap = act([self] { if (self) (void)self->rename(); }),
                                .key = QStringLiteral("chat-info-name")});
    v->addWidget(press);
  } else {
    titleRow->setObjectName(QStringLiteral("chat-info-name"));
    v->addWidget(titleRow);
  }
  auto centred = [](const QString& text, const QString& key) {
    auto* line = new StyledText(text, [] { return AppType::style(400, 14, AppTheme::colors().muted); });
    line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    line->setObjectName(key);
    return line;
  };
  v->addWidget(centred(t.chatGroupSummary(int(memberIds_.size())), QStringLiteral("chat-info-summary")));
  v->addWidget(centred(creationLine(t, chat, profiles, me, now), QStringLiteral("chat-info-created")));
  v->addSpacing(18);

  // Settings.
  std::vector<QWidget*> settings;
  if (manage) {
    // The tapped value wins over the stored one until they agree, so the toggle does not jump back
    // between the end of the write and the fresh read.
    const bool canPost = pendingCanPost_.value_or(chat.membersCanPost);
    settings.push_back(infoRow(LumoGlyph::sendPlane, t.chatMembersCanPost(), std::nullopt,
                               act([self] { if (self) (void)self->setMembersCanPost(); }),
                               QStringLiteral("chat-info-members-can-post"), false, new GlassToggle(canPost)));
  }
  settings.push_back(notificationsRow());
  v->addWidget(new FrameListCard({.rows = settings}));
  v->addSpacing(22);
  v->addWidget(new ChannelMediaSection(container_, chat.id));
  v->addSpacing(22);

  // Members.
  v->addWidget(label(t.chatMembersCount(int(memberIds_.size())), QStringLiteral("chat-info-members-label")));
  v->addSpacing(8);
  std::vector<QWidget*> rows;
  if (custom && manage)
    rows.push_back(infoRow(LumoGlyph::personAdd, t.chatAddMembers(), std::nullopt,
                           act([self] { if (self) (void)self->addMembers(); }), QStringLiteral("chat-info-add-members")));
  for (const QString& id : orderedMembers(memberIds_, myId, profiles)) {
    const Profile* p = profiles.find(id);
    const bool online = p && isOnline(p, present);
    // The dots are only a picture: the tap belongs to the whole row, and memberTap() decides what
    // the menu holds.
    auto* more = new LumoIcon(LumoGlyph::moreHorizontal, 20, AppTheme::colors().faint);
    more->setObjectName(QStringLiteral("chat-info-member-more-") + id);
    more->setFixedSize(44, 44);
    auto* row = new FrameRow({.title = nameOf(t, p),
                              .line = memberSubtitle(t, chat, id, myId, profiles, admins_, present.contains(id), now),
                              .leading = new PresenceAvatar({.profile = p ? std::optional(*p) : std::nullopt,
                                                             .radius = 22,
                                                             .online = online}),
                              .trailing = more,
                              .onTap = act([self, id] { if (self) (void)self->memberTap(id); }),
                              .key = QStringLiteral("chat-info-member-") + id});
    row->setMinimumHeight(66);
    rows.push_back(row);
  }
  v->addWidget(new FrameListCard({.rows = rows}));
  v->addSpacing(22);
  if (custom) {
    v->addWidget(new FrameListCard({.rows = {infoRow(LumoGlyph::logout, t.chatLeaveGroup(), std::nullopt,
                                                     act([self] { if (self) (void)self->leave(); }),
                                                     QStringLiteral("chat-info-leave-group"), true)}}));
    v->addSpacing(12);
  }
  // Deleting the chat is offered to everyone and goes through deleteChatForMe(). Deleting the
  // group is a separate row below, for those who manage a custom group.
  std::vector<QWidget*> exits{infoRow(LumoGlyph::trash, t.chatDeleteChat(), std::nullopt,
                                      act([self] { if (self) (void)self->deleteChat(); }),
                                      QStringLiteral("chat-info-delete-chat"), true)};
  if (custom && manage)
    exits.push_back(infoRow(LumoGlyph::trashX, t.chatDeleteGroup(), std::nullopt,
                            act([self] { if (self) (void)self->deleteGroup(); }), QStringLiteral("chat-info-delete-group"),
                            true));
  v->addWidget(new FrameListCard({.rows = exits}));
  return box;
}

QWidget* ChannelInfoScreen::dmBody(const ChatChannel& chat) {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto loadedMe = w.watch(profileProvider);
  const ProfileValue* value = loadedMe.valueOrNull();
  const Profile* me = value && *value ? &**value : nullptr;
  const ProfilesById profiles = chatProfilesNow(w);
  const QSet<QString> present = w.watch(chatPresenceProvider);
  const pobi::Instant now = pobi::Instant::now();
  const std::optional<QString> otherId = chat.otherUserId(me ? me->id() : QString());
  const Profile* other = otherId ? profiles.find(*otherId) : nullptr;
  // No other id, no profile, or an inactive one all count as a former member. The code below
  // relies on this test: when former is false, both other and otherId hold a value and can be
  // dereferenced. A former member's page keeps the name line and the delete row, without
  // notifications or media.
  const bool former = !other || !other->active();
  QPointer<ChannelInfoScreen> self(this);
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  v->addWidget(new PresenceAvatar({.profile = former ? std::nullopt : std::optional(*other),
                                   .fallbackName = former ? std::optional(t.chatFormerMember()) : std::nullopt,
                                   .radius = 52,
                                   .online = !former && isOnline(other, present),
                                   .ringWidth = 3,
                                   .ring = AppTheme::colors().page}),
               0, Qt::AlignHCenter);
  auto* name = new StyledText(former ? t.chatFormerMember() : nameOf(t, other), [] { return AppType::titleLarge(); });
  name->setShrinkToFit(true);
  name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  name->setObjectName(QStringLiteral("chat-info-person-name"));
  v->addWidget(name);
  if (!former) {
    auto* line = new StyledText(dmPresenceLine(t, other, present.contains(*otherId), now),
                                [] { return AppType::style(400, 14, AppTheme::colors().muted); });
    line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    v->addWidget(line);
    // Goes by the organisation role; for other viewers the button is not built at all.
    if (me && (me->role() == AppRole::admin || me->role() == AppRole::manager)) {
      // Copied, because the tap comes long after this function's locals are gone.
      const QString id = *otherId;
      auto* view = new ActionPill(t.commonViewProfile(), [self, id] {
        if (self) (void)openPersonProfile(self, self->container_, id);
      }, LumoGlyph::personRing, true);
      view->setObjectName(QStringLiteral("chat-info-person"));
      v->addWidget(view, 0, Qt::AlignHCenter);
    }
    v->addSpacing(18);
    v->addWidget(new FrameListCard({.rows = {notificationsRow()}}));
    v->addSpacing(22);
    v->addWidget(new ChannelMediaSection(container_, chat.id));
  }
  v->addSpacing(22);
  v->addWidget(new FrameListCard({.rows = {infoRow(LumoGlyph::trash, t.chatDeleteChat(), std::nullopt,
                                                   busy_ ? std::function<void()>()
                                                         : [self] { if (self) (void)self->deleteChat(); },
                                                   QStringLiteral("chat-info-delete-chat"), true)}}));
  return box;
}

QCoro::Task<void> ChannelInfoScreen::pickLevel() {
  QPointer<ChannelInfoScreen> self(this);
  if (!chat_) co_return;
  // Taken before the sheet opens, because a render() during the wait may change level_. The pick
  // is compared with what the sheet showed, and picking the same level writes nothing.
  const ChatNotifyLevel current = level_;
  auto asking = showNotifyLevelSheet(this, current, chat_->kind == ChannelKind::dm);
  const std::optional<ChatNotifyLevel> picked = co_await std::move(asking);
  if (!picked || *picked == current || !self) co_return;
  const auto repo = container_.read(chatRepositoryProvider);
  const QString id = channelId_;
  const ChatNotifyLevel level = *picked;
  auto writing = write([repo, id, level]() { return repo->setNotifyLevel(id, level); });
  (void)co_await std::move(writing);
}

QCoro::Task<void> ChannelInfoScreen::setMembersCanPost() {
  if (!chat_) co_return;
  QPointer<ChannelInfoScreen> self(this);
  // Flips what the toggle shows, not necessarily what is stored. With false stored, a tap sets
  // true here and write() draws it at once; a failure clears it and the toggle falls back to
  // false. On success it is left for render() to clear when the stored value catches up.
  const bool value = !pendingCanPost_.value_or(chat_->membersCanPost);
  pendingCanPost_ = value;
  const auto repo = container_.read(chatRepositoryProvider);
  const QString id = channelId_;
  // The actions given to write() capture the repository and plain copies, not the screen, so a
  // running change does not depend on the page staying open.
  auto writing = write([repo, id, value]() { return repo->setMembersCanPost(id, value); });
  const bool ok = co_await std::move(writing);
  if (!ok && self) {
    self->pendingCanPost_.reset();
    self->render();
  }
}

QCoro::Task<void> ChannelInfoScreen::deleteChat() {
  QPointer<ChannelInfoScreen> self(this);
  // Handled here by hand, since this path does not use write(). A false result just gives the page
  // its taps back; a true one ends it through gone().
  busy_ = true;
  render();
  auto deleting = deleteChatForMe(this, container_, channelId_);
  const bool deleted = co_await std::move(deleting);
  if (!self) co_return;
  self->busy_ = false;
  self->render();
  if (deleted) self->gone(uiTexts(self).chatChatDeleted());
}

// The id is taken by value because the row that was tapped may be rebuilt while the menu is open.
QCoro::Task<void> ChannelInfoScreen::memberTap(QString memberId) {
  QPointer<ChannelInfoScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const auto loaded = container_.read(profileProvider);
  const ProfileValue* me = loaded.valueOrNull();
  if (!me || !*me || !chat_) co_return;
  InfoReader reader{container_};
  const ProfilesById profiles = chatProfilesNow(reader);
  // Worked out from the fields as they stand at the tap; the roles may change while the menu is
  // open, and the menu does not follow.
  const QList<MemberAction> actions = memberActionsFor(*chat_, memberId, (**me).id(), admins_);
  if (actions.isEmpty()) co_return;
  std::vector<SheetMenuEntry<MemberAction>> entries;
  for (MemberAction a : actions) {
    switch (a) {
      case MemberAction::profile:
        entries.push_back({.value = a, .label = t.commonViewProfile(), .glyph = LumoGlyph::person, .key = QStringLiteral("chat-member-profile")});
        break;
      case MemberAction::message:
        entries.push_back({.value = a, .label = t.chatMessagePerson(), .glyph = LumoGlyph::chat, .key = QStringLiteral("chat-member-message")});
        break;
      case MemberAction::makeAdmin:
        entries.push_back({.value = a, .label = t.chatMakeAdmin(), .glyph = LumoGlyph::shieldCheck, .key = QStringLiteral("chat-member-make-admin")});
        break;
      case MemberAction::removeAdmin:
        entries.push_back({.value = a, .label = t.chatRemoveAdmin(), .glyph = LumoGlyph::minusCircle, .key = QStringLiteral("chat-member-remove-admin")});
        break;
      case MemberAction::remove:
        entries.push_back({.value = a, .label = t.chatRemoveFromGroup(), .glyph = LumoGlyph::personGear, .danger = true,
                           .key = QStringLiteral("chat-member-remove")});
        break;
      case MemberAction::leave:
        entries.push_back({.value = a, .label = t.chatLeaveGroup(), .glyph = LumoGlyph::logout, .danger = true,
                           .key = QStringLiteral("chat-member-leave")});
        break;
    }
  }
  auto asking = showSheetMenu(this, std::move(entries), nameOf(t, profiles.find(memberId)));
  const std::optional<MemberAction> picked = co_await std::move(asking);
  // A dismissed menu gives no value. Below this point container_ and channelId_ are used directly,
  // which needs the screen to be alive.
  if (!picked || !self) co_return;
  switch (*picked) {
    case MemberAction::profile: {
      // The office gets the profile, a worker the peek.
      auto opening = openPersonTapped(self, container_, memberId);
      co_await std::move(opening);
      break;
    }
    case MemberAction::message: {
      auto messaging = self->message(memberId);
      co_await std::move(messaging);
      break;
    }
    case MemberAction::makeAdmin:
    case MemberAction::removeAdmin: {
      const auto repo = container_.read(chatRepositoryProvider);
      const QString id = channelId_;
      // One repository call serves both entries, with the flag telling giving from taking.
      const bool flag = *picked == MemberAction::makeAdmin;
      auto writing = self->write([repo, id, memberId, flag]() { return repo->setMemberAdmin(flag, id, memberId); });
      // The await comes first and self is tested after it, because the screen may close during the
      // write. The roles are then read afresh, which swaps the entry in the next menu.
      if (co_await std::move(writing) && self) container_.invalidate(channelMemberRolesProvider(channelId_));
      break;
    }
    case MemberAction::remove: {
      auto removing = self->remove(memberId);
      co_await std::move(removing);
      break;
    }
    case MemberAction::leave: {
      auto leaving = self->leave();
      co_await std::move(leaving);
      break;
    }
  }
}

// Does not use write(), because it needs the chat id that openDm() returns and success ends the
// page. That is also why busy_ is reset only on failure: on success finish() hands the new chat to
// the opener and the page is done.
QCoro::Task<void> ChannelInfoScreen::message(QString memberId) {
  QPointer<ChannelInfoScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  busy_ = true;
  render();
  try {
    const auto repo = container_.read(chatRepositoryProvider);
    auto opening = repo->openDm(memberId);
    const QString chatId = co_await std::move(opening);
    // When the page was closed meanwhile, the direct chat may have been opened on the server, but
    // nobody is moved to it.
    if (!self) co_return;
    invalidateChatIn(container_, true);
    self->finish(ChannelInfoResult{ChannelInfoResult::Kind::open, chatId});
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    CrashReporting::report(QStringLiteral("chat info open dm"), e);
    if (self) {
      self->busy_ = false;
      self->render();
      AppFeedback::error(self, looksOffline(e) ? t.commonOffline() : t.commonCouldNotSave(failureReason(t, e)));
    }
  }
}

QCoro::Task<void> ChannelInfoScreen::remove(QString memberId) {
  QPointer<ChannelInfoScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  InfoReader reader{container_};
  // Looked up before the question and kept, so that the question and the later message name the
  // person alike even if the profiles change in between.
  const QString name = nameOf(t, chatProfilesNow(reader).find(memberId));
  auto asking = showSheetConfirm(this, {.title = t.chatRemoveMemberTitle(name),
                                        .message = t.chatRemoveMemberBody(),
                                        .confirmLabel = t.commonRemove(),
                                        .danger = true});
  if (!co_await std::move(asking) || !self) co_return;
  const auto repo = container_.read(chatRepositoryProvider);
  const QString id = channelId_;
  auto writing = write([repo, id, memberId]() { return repo->removeMember(id, memberId); });
  if (co_await std::move(writing) && self) AppFeedback::success(self, t.chatMemberRemoved(name));
}

QCoro::Task<void> ChannelInfoScreen::leave() {
  QPointer<ChannelInfoScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.chatLeaveGroupTitle(),
                                        .message = t.chatLeaveGroupBody(),
                                        .confirmLabel = t.chatLeaveGroup(),
                                        .danger = true});
  if (!co_await std::move(asking) || !self) co_return;
  const auto repo = container_.read(chatRepositoryProvider);
  const QString id = channelId_;
  auto writing = write([repo, id]() { return repo->leaveChannel(id); });
  // Only a successful write ends the page; after a failure write() has shown the error and the
  // page stays usable.
  if (co_await std::move(writing) && self) self->gone(t.chatLeftGroup());
}

QCoro::Task<void> ChannelInfoScreen::rename() {
  if (!chat_) co_return;
  QPointer<ChannelInfoScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const QString current = chat_->name.value_or(QString());
  auto asking = showSheetPrompt(this, {.title = t.chatRenameGroup(),
                                       .label = t.chatChannelName(),
                                       .initial = current,
                                       .capitalization = Capitalization::words,
                                       .fieldKey = QStringLiteral("chat-rename-field"),
                                       .validate = [&t](const QString& text) { return groupNameError(t, text); }});
  const std::optional<QString> typed = co_await std::move(asking);
  if (!typed || !self) co_return;
  // The sheet checks the text but hands it back as typed, so it is cleaned again here. With "ops"
  // as the current name, typing "#ops " cleans to "ops" and nothing is written.
  const QString name = cleanGroupName(*typed);
  if (name == current) co_return;
  const auto repo = container_.read(chatRepositoryProvider);
  const QString id = channelId_;
  auto writing = write([repo, id, name]() { return repo->renameChannel(id, name); });
  (void)co_await std::move(writing);
}

QCoro::Task<void> ChannelInfoScreen::addMembers() {
  // busy_ is not yet set while the picker is open, so this flag keeps a second picker from
  // opening. It is raised only after the early exits and lowered as soon as the picker closes,
  // before the write.
  if (adding_) co_return;
  QPointer<ChannelInfoScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const auto loaded = container_.read(profileProvider);
  const ProfileValue* me = loaded.valueOrNull();
  if (!me || !*me) co_return;
  const QString orgId = (**me).orgId();
  adding_ = true;
  InfoReader reader{container_};
  std::vector<Profile> candidates;
  // Offers active people of the organisation who are not in the group by the last known member
  // list.
  for (const Profile& p : orgProfilesNow(reader).values())
    if (p.active() && !memberIds_.contains(p.id())) candidates.push_back(p);
  const QString someone = t.commonSomeone();
  auto picking = showGlassPeoplePicker(this, t.chatGroupInfo(), [someone](const Profile& p) { return p.displayName(someone); },
                                       candidates, {}, t.chatChannelPickMembers());
  const std::optional<QStringList> picked = co_await std::move(picking);
  if (!self) co_return;
  self->adding_ = false;
  if (!picked || picked->isEmpty()) co_return;
  const auto repo = container_.read(chatRepositoryProvider);
  const QString id = channelId_;
  // Kept as a copy, both for the action and for the number in the message after it.
  const QStringList ids = *picked;
  auto writing = write([repo, id, orgId, ids]() { return repo->addMembers(id, orgId, ids); });
  if (co_await std::move(writing) && self) AppFeedback::success(self, t.chatMembersAdded(int(ids.size())));
}

QCoro::Task<void> ChannelInfoScreen::deleteGroup() {
  QPointer<ChannelInfoScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.chatDeleteGroupTitle(),
                                        .message = t.chatDeleteGroupBody(),
                                        .confirmLabel = t.commonDelete(),
                                        .danger = true});
  // A declined question leaves before busy_ is touched, so there is no state to restore.
  if (!co_await std::move(asking) || !self) co_return;
  const auto repo = container_.read(chatRepositoryProvider);
  const QString id = channelId_;
  auto writing = write([repo, id]() { return repo->deleteGroup(id); });
  if (co_await std::move(writing) && self) self->gone(t.chatGroupDeleted());
}

QCoro::Task<void> ChannelInfoScreen::changePhoto() {
  QPointer<ChannelInfoScreen> self(this);
  const auto loaded = container_.read(profileProvider);
  const ProfileValue* me = loaded.valueOrNull();
  if (!me || !*me || !chat_) co_return;
  const QString orgId = (**me).orgId();
  const auto& pick = AccountParts::instance().pickPhoto;
  // A picker set in AccountParts takes the place of the usual file picker.
  auto picking = pick ? pick(this) : pickPhotoFile(this);
  const std::optional<PickedPhoto> picked = co_await std::move(picking);
  if (!picked || !self) co_return;
  // Set before write(), whose first redraw then shows the picked photo with the spinner on its
  // badge.
  localPhoto_ = picked->bytes;
  // Forgets the path of an earlier upload; otherwise render() could measure this new preview
  // against it and drop the preview in the middle of the upload.
  uploadedPath_.reset();
  const auto repo = container_.read(chatRepositoryProvider);
  const QString id = channelId_;
  const std::optional<QString> previous = chat_->photoPath;
  const PickedPhoto photo = *picked;
  // write() returns only success or failure, so the new path travels through this shared slot.
  // Being shared, it stays valid for the action even when the page closes first.
  auto uploaded = std::make_shared<std::optional<QString>>();
  auto writing = write([repo, id, orgId, photo, previous, uploaded]() -> QCoro::Task<void> {
    auto shrinking = shrinkForAvatar(photo);
    const PickedPhoto small = co_await std::move(shrinking);
    auto setting = repo->setGroupPhoto(id, orgId, small, previous);
    *uploaded = co_await std::move(setting);
  });
  const bool ok = co_await std::move(writing);
  if (!self) co_return;
  if (ok) {
    // From here on render() can tell this upload's own path from a photo someone else sets later.
    self->uploadedPath_ = *uploaded;
  } else {
    self->localPhoto_.reset();
    // write() has already redrawn the page, but with the preview still in place, so dropping it
    // takes one more redraw.
    self->render();
  }
}

QCoro::Task<void> ChannelInfoScreen::openPhoto() {
  // The viewer does not set busy_, so viewing_ keeps a second tap from opening another one on top.
  if (viewing_ || !chat_ || !chat_->photoPath) co_return;
  QPointer<ChannelInfoScreen> self(this);
  viewing_ = true;
  const QString path = *chat_->photoPath;
  const auto repo = container_.read(chatRepositoryProvider);
  // The last part of the path serves as the name, so "a/b/c.jpg" gives "c.jpg". The URL is asked
  // for through a callback, which holds the repository and not the screen.
  auto viewing = showPhotoViewer(this, path.section(QLatin1Char('/'), -1), [repo, path]() { return repo->attachmentUrl(path); },
                                 path);
  co_await std::move(viewing);
  if (self) self->viewing_ = false;
}

// Gives no result for a null context, for a page closed without an outcome and for a route result
// of another type, so the caller handles just two cases: a chat to open or a chat that has ended.
QCoro::Task<std::optional<ChannelInfoResult>> openChannelInfo(QWidget* context, QString chatId) {
  if (!context) co_return std::nullopt;
  pobi::ProviderContainer& container = ProvidersOf::providers(context);
  DetailPane* pane = DetailPane::maybeOf(context);
  if (pane && pane->deeper() && pane->host()) {
    // Beside the conversation: the aside closes itself and hands its result over; a screen that
    // goes without closing (the pane was rebuilt) ends with none.
    Completer<std::optional<ChannelInfoResult>> done;
    QPointer<DetailPane> at(pane);
    // The result is completed before the aside closes, because closing may destroy the screen and
    // set off the handler below, which completes with none.
    auto* screen = new ChannelInfoScreen(container, chatId, [done, at](std::optional<ChannelInfoResult> result) mutable {
      done.complete(std::move(result));
      if (at) at->closeAside();
    });
    // Covers a screen destroyed without finish(); without it the await below would never end.
    QObject::connect(screen, &QObject::destroyed, [done]() mutable { done.complete(std::nullopt); });
    pane->openAside(screen);
    auto waiting = done.future();
    co_return co_await std::move(waiting);
  }
  // Created without onClose, so finish() removes the route and carries the outcome as its result.
  auto pushing = pobi::Navigator::of(context)->pushPage(new ChannelInfoScreen(container, chatId));
  const pobi::RouteResult result = co_await std::move(pushing);
  if (!result || !result->canConvert<ChannelInfoResult>()) co_return std::nullopt;
  co_return result->value<ChannelInfoResult>();
}

}  // namespace app
