/*
 * Runs the member's conversation list, with its toolbar, filters, search, row menus and ways to
 * start a chat, and a second page for archived conversations. Provider changes, typing and filter
 * taps all lead to render, which filters and sorts the summaries; the home list keeps the row
 * widgets whose content did not change, while the archived page builds its rows anew. Menus and
 * new chats are coroutines that show a sheet, wait for a choice and then act, testing a QPointer
 * after the wait because the screen may be gone. On a desktop window a DetailHost sets the chat
 * beside the list, and an event filter on the navigator moves a chat that is already open into
 * that pane.
 */
#include "app/features/chat/ui/chat_home_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/badge_count.h"
#include "app/core/domain/chat/data/chat_presence.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/chat/data/presence_rules.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/orgs/org_members.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/features/chat/logic/dm_rules.h"
#include "app/features/chat/logic/kind_text.h"
#include "app/features/chat/ui/chat_me_sheet.h"
#include "app/features/chat/ui/chat_row.h"
#include "app/features/chat/ui/new_channel_sheet.h"
#include "app/features/chat/ui/notify_level_sheet.h"
#include "app/features/chat/ui/open_chat.h"
#include "app/features/chat/ui/presence_widgets.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// Widgets in keep lose their place in the layout but stay children of the same parent, so the
// caller can add them again in a new order. The others are deleted later, from the event loop, so
// a handler still running inside one of them can finish.
void clearChatLayout(QLayout* layout, const QSet<QWidget*>& keep = {}) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget(); w && !keep.contains(w)) w->deleteLater();
    delete item;
  }
}

// A round toolbar button: a glyph on a light disc, or on a dark one, with a red count.
class ToolbarDisc : public QWidget {
 public:
  ToolbarDisc(LumoGlyph glyph, bool dark, int count, const QString& tip, std::function<void()> onTap)
      : dark_(dark) {
    setFixedSize(40, 40);
    setToolTip(tip);
    setAccessibleName(tip);
    auto* icon = new LumoIcon(glyph, 20, dark ? AppTheme::colors().onInk : AppTheme::colors().inkText);
    auto* box = new QWidget;
    box->setFixedSize(40, 40);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(icon, 0, Qt::AlignCenter);
    box->setAttribute(Qt::WA_TranslucentBackground);
    auto* press = new PressFeedback(box, PressKind::pill, this);
    press->setBorderRadius(20);
    press->setOnTap(std::move(onTap));
    // The press area is placed by hand, without a layout, to cover exactly the 40 by 40 disc
    // painted beneath it.
    press->setGeometry(0, 0, 40, 40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(dark_ ? Qt::NoPen : QPen(AppTheme::colors().hairline, 1));
    p.setBrush(dark_ ? AppTheme::colors().ink : AppTheme::colors().surface);
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }

 private:
  bool dark_;
};

// The red count over a toolbar button's top-end corner.
class RedCount : public QWidget {
 public:
  explicit RedCount(int count) : text_(QString::number(count)) {
    // The badge overlaps the button, so presses on it have to pass through to the button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One digit would need 15 and gets the minimum of 18, which with the radius of 9 makes a
    // circle. Two digits give 22 and three give 29.
    setFixedSize(std::max(18, 8 + 7 * int(text_.size())), 18);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().danger);
    p.drawRoundedRect(QRectF(rect()), 9, 9);
    const TextStyle st = AppType::style(600, 11, AppTheme::colors().onInk);
    p.setFont(fontFor(st, text_));
    p.setPen(st.color);
    p.drawText(QRectF(rect()), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

// Hands back the same button, so the call can stand inside addWidget. The button must have its
// size and object name beforehand, as the badge takes its place and its own name from them: on a
// button 40 wide, the badge for 5 is 18 wide and sits at x = 22. A count of 0 or less adds
// nothing.
QWidget* withCount(QWidget* button, int count) {
  if (count <= 0) return button;
  auto* badge = new RedCount(count);
  badge->setObjectName(button->objectName() + QStringLiteral("-count"));
  badge->setParent(button);
  badge->move(button->width() - badge->width(), 0);
  return button;
}

// The search pill while not searching.
class SearchPill : public QWidget {
 public:
  // This only looks like a field. Its tap switches the screen to searching, and renderToolbar then
  // puts a real field in its place.
  SearchPill(const QString& hint, std::function<void()> onTap) {
    setMinimumHeight(40);
    auto* face = new QWidget;
    auto* h = new QHBoxLayout(face);
    h->setContentsMargins(14, 0, 14, 0);
    h->setSpacing(8);
    h->addWidget(new LumoIcon(LumoGlyph::search, 18, AppTheme::colors().faint));
    auto* text = new StyledText(hint, [] { return AppType::style(400, 15, AppTheme::colors().faint); });
    text->setNoWrap(true);
    h->addWidget(text, 1, Qt::AlignVCenter);
    auto* press = new PressFeedback(face, PressKind::pill);
    press->setBorderRadius(20);
    press->setOnTap(std::move(onTap));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(press);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.setBrush(AppTheme::colors().surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
  }
};

// The container read once, as a watcher without a dependency.
struct HomeReader {
  pobi::ProviderContainer& c;
  // Has the same call as a WatchScope, so chatProfilesNow can take either. newDm uses this one,
  // since a tap needs the values once and should not subscribe to them.
  template <typename P>
  typename P::Value watch(const P& p) {
    return c.read(p);
  }
};

// Folds two cases into one null: the profile is not loaded, or it is loaded and empty. Callers
// keep the AsyncValue in a local for as long as they use the pointer, which is taken from it.
const ProfileValue* meIn(const pobi::AsyncValue<ProfileValue>& loaded) {
  const ProfileValue* value = loaded.valueOrNull();
  return value && *value ? value : nullptr;
}

// What a row shows, as one text: a row is made again only when this changes.
QString signatureOf(const ChatRowContent& c, const ChatRowInputs& in) {
  // Whatever a row shows or acts on has to be listed here, or a change in that alone leaves the
  // old row standing. The time goes in as the text shown and not as the clock, so a passing minute
  // remakes a row only when its text differs.
  const ChannelSummary& s = in.summary;
  // Null for a conversation without an other user, and for one whose profile is not found; the
  // emoji and avatar parts are then empty.
  const Profile* other = s.otherUserId ? in.profiles.find(*s.otherUserId) : nullptr;
  QStringList parts{c.title, c.preview, c.time.value_or(QString()), QString::number(s.unread),
                    QString::number(int(s.notifyLevel)), s.pinnedAt ? s.pinnedAt->toString() : QString(),
                    QString::number(s.unreadMentionIds.size()), s.photoPath.value_or(QString()),
                    QString::number(isOnline(other, in.present)),
                    other ? activeStatusEmoji(other, in.now).value_or(QString()) : QString(),
                    other && other->avatarUrl() ? *other->avatarUrl() : QString()};
  // The separator is a control character that ordinary text does not hold, so the parts cannot run
  // together: title "ab" with preview "c" differs from title "a" with preview "bc".
  return parts.join(QChar(0x1F));
}

}  // namespace

// Keeps the archived rows whose title or last preview holds the query, then sorts them. Case and
// outer blanks do not count: " Plan " becomes "plan" and finds "Floor planning". A query of blanks
// alone filters nothing out.
QList<ChannelSummary> archivedConversations(const QList<ChannelSummary>& rows, const QString& query,
                                            const std::function<QString(const ChannelSummary&)>& titleOf) {
  const QString q = query.trimmed().toLower();
  QList<ChannelSummary> kept;
  for (const ChannelSummary& s : rows) {
    if (!s.archived) continue;
    if (!q.isEmpty() && !titleOf(s).toLower().contains(q) && !s.lastPreview.value_or(QString()).toLower().contains(q))
      continue;
    kept.append(s);
  }
  return sortConversations(kept);
}

// The home -------------------------------------------------------------------------------------

ChatHomeScreen::ChatHomeScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("chat-home"));
  // Without a focus policy the screen would not take the keyboard focus, and keyPressEvent would
  // miss the refresh key.
  setFocusPolicy(Qt::StrongFocus);
  const AppLocalizations& t = uiTexts(this);
  listBox_ = new QWidget;
  listBox_->setObjectName(QStringLiteral("chat-list"));
  column_ = new QVBoxLayout(listBox_);
  column_->setContentsMargins(0, 8, 0, 0);
  column_->setSpacing(8);
  toolbar_ = new QWidget;
  toolbar_->setObjectName(QStringLiteral("chat-toolbar"));
  new QHBoxLayout(toolbar_);
  toolbar_->layout()->setContentsMargins(16, 0, 16, 0);
  column_->addWidget(toolbar_);
  caption_ = new QWidget;
  new QVBoxLayout(caption_);
  caption_->layout()->setContentsMargins(20, 0, 20, 0);
  column_->addWidget(caption_);
  pills_ = new QWidget;
  new QHBoxLayout(pills_);
  pills_->layout()->setContentsMargins(16, 0, 16, 0);
  column_->addWidget(pills_);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("chat-scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  list_ = new QVBoxLayout(inner);
  // Its end stands at a phone's floating bar, no further.
  FootReserve::keepClear(list_, QMargins(0, 0, 0, 16), 0);
  list_->setSpacing(0);
  // Made once and kept. render shows it only while there are no summaries and otherwise hides it
  // behind the rows' own host, which is inserted above it.
  async_ = new AsyncView([this] { container_.invalidate(channelSummariesProvider); },
                         &AppLocalizations::commonSomethingWentWrong, 4, AsyncLoadingShape::rows);
  list_->addWidget(async_);
  list_->addStretch(1);
  scroll->setWidget(inner);
  column_->addWidget(scroll, 1);
  // On a desktop window the list's pane title carries the archived and new tiles.
  QPointer<ChatHomeScreen> self(this);
  // Left empty here, because the tile inside shows a count from a provider; renderToolbar fills
  // it.
  archivedTile_ = new QWidget;
  new QHBoxLayout(archivedTile_);
  archivedTile_->layout()->setContentsMargins(0, 0, 0, 0);
  newTile_ = new ActionBox(LumoGlyph::compose, &AppLocalizations::chatNewDm, [self] { if (self) (void)self->plus(); }, true);
  newTile_->setObjectName(QStringLiteral("chat-new"));
  PaneTitle::set(this, &AppLocalizations::chatTitle, {archivedTile_, newTile_});
  host_ = new DetailHost(listBox_, LumoGlyph::chat, t.chatChooseOne());
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(host_);
  // render reaches for the toolbar, caption, pills, list and archived tile, so the scope is
  // started after they have been made.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// A tile with a parent is left for that parent to delete, and one already deleted reads as null,
// so neither is freed twice.
ChatHomeScreen::~ChatHomeScreen() {
  // The tiles belong to the pane title only once a desktop window showed it.
  for (QWidget* tile : {archivedTile_.data(), newTile_.data()})
    if (tile && !tile->parent()) delete tile;
}

void ChatHomeScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A page over the list hides it, and a hidden list hears of no resize: its navigator tells it
  // when the window changes form or a page moves onto it.
  if (pobi::Navigator* nav = pobi::Navigator::maybeOf(this); nav != nav_) {
    // The filter moves with the screen: it leaves the old navigator before it is set on the new
    // one, so events are taken from a single navigator.
    if (nav_) nav_->removeEventFilter(this);
    nav_ = nav;
    if (nav) nav->installEventFilter(this);
  }
  takeOpenChatIntoPane();
  // Times, statuses and presence lines are worked out at the moment of rendering, so a list that
  // comes back into view is worked out again.
  render();
}

// Reacts to the navigator's resizes and new children, and folds a burst of them into one check:
// takePending_ stays set until that check runs. The event itself is passed on and not consumed.
bool ChatHomeScreen::eventFilter(QObject* watched, QEvent* e) {
  if (watched == nav_ && (e->type() == QEvent::Resize || e->type() == QEvent::ChildAdded) && !takePending_) {
    takePending_ = true;
    // Once the navigator holds its routes and the window its new size, and after a shell around the
    // list, which moves what is open itself when the window changes form, has had its turn.
    QPointer<ChatHomeScreen> self(this);
    QMetaObject::invokeMethod(this, [self] {
      if (!self) return;
      // The second queued call lands behind whatever was already posted when the first one ran; a
      // single call could come before the shell's own move.
      QMetaObject::invokeMethod(self, [self] {
        if (!self) return;
        // Cleared before the move, so that events caused by the move can ask for a new check.
        self->takePending_ = false;
        self->takeOpenChatIntoPane();
      }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, e);
}

// Moves an open chat, with the pages above it, from the window's navigator into the pane beside
// the list. The tests come before the first move, so a case that does not fit leaves the routes as
// they were.
void ChatHomeScreen::takeOpenChatIntoPane() {
  pobi::Navigator* nav = nav_;
  if (!nav || !host_ || !pobi::Desktop::of(this) || nav->routes().empty()) return;
  // Only while this list is the page under them (not a form the shell is leaving).
  QWidget* base = nav->basePage();
  // The base is either this screen or a page that contains it. In the second case isVisibleTo
  // rules out a list its container keeps hidden; isVisible would not do, as the container may
  // itself be hidden under the open page.
  if (!base || (base != this && (!base->isAncestorOf(this) || !isVisibleTo(base)))) return;
  // A copy, so the loop below does not lean on the navigator's own list while routes are being
  // moved out.
  const std::vector<pobi::Route*> over = nav->routes();
  const QString chatId = chatOfRoute(over.front());
  if (chatId.isEmpty()) return;
  // The pages opened over the conversation go with it; a sheet open there keeps it where it is.
  if (std::any_of(over.begin(), over.end(), [](const pobi::Route* r) { return r->isModal(); })) return;
  // If the chat itself is not taken over, the pages above it stay too, so they are not parted from
  // the chat they belong to.
  if (!host_->adoptRoute(over.front(), QVariant(chatId))) return;
  // Starts at 1 because the chat at the front has just been adopted. Going upwards keeps the
  // order: with a chat, its info and its media open, the media page ends on top again.
  for (size_t i = 1; i < over.size(); ++i) host_->detailNavigator()->adopt(over[i]);
}

void ChatHomeScreen::keyPressEvent(QKeyEvent* e) {
  // The desktop's pull to refresh.
  if (isRefreshKey(e)) {
    // Invalidating is enough, as render watches both providers and runs again when their values
    // change.
    container_.invalidate(channelSummariesProvider);
    container_.invalidate(chatPinsWarmupProvider);
    return;
  }
  QWidget::keyPressEvent(e);
}

void ChatHomeScreen::setFilter(ChatFilter filter) {
  filter_ = filter;
  render();
}

// The toolbar key does not contain the query. When a search is already open the key would match
// and the field would keep its old text, so it is cleared to force a rebuild with the new one.
void ChatHomeScreen::setSearch(const QString& text) {
  searching_ = true;
  query_ = text;
  toolbarKey_.clear();
  render();
}

// Rebuilds the bar only when the search mode, the window form or the archived count has changed.
// This matters while typing: each keystroke runs render, and a rebuild would replace the field
// that has the cursor.
void ChatHomeScreen::renderToolbar() {
  const AppLocalizations& t = uiTexts(this);
  const bool desktop = pobi::Desktop::of(this);
  // Watched ahead of the early return, so a new count is noticed even when the bar was left alone
  // last time.
  const int archivedUnread = badgeCountOf(watch_->watch(archivedUnreadCountProvider));
  const QString key = QStringLiteral("%1|%2|%3").arg(searching_).arg(desktop).arg(archivedUnread);
  QPointer<ChatHomeScreen> self(this);
  // The tile lives in the pane title and not in this bar, so it is compared by its own remembered
  // count, before the key is tested. It may already be gone together with the title, hence the
  // null test.
  if (archivedTileCount_ != archivedUnread && archivedTile_) {
    // The pane title's tile shows the archived unread total.
    archivedTileCount_ = archivedUnread;
    QLayout* box = archivedTile_->layout();
    while (QLayoutItem* item = box->takeAt(0)) {
      if (item->widget()) item->widget()->deleteLater();
      delete item;
    }
    auto* archived = new ActionBox(LumoGlyph::archiveDown, &AppLocalizations::chatArchivedTitle, [self] {
      if (self) (void)pushPage(self, new ArchivedChatsScreen(self->container_), &AppLocalizations::chatArchivedTitle);
    }, false, archivedUnread);
    archived->setObjectName(QStringLiteral("chat-archived"));
    box->addWidget(archived);
  }
  if (key == toolbarKey_) return;
  toolbarKey_ = key;
  auto* bar = static_cast<QHBoxLayout*>(toolbar_->layout());
  clearChatLayout(bar);
  bar->setSpacing(8);
  if (searching_) {
    bar->addWidget(new ChatMeButton(container_));
    auto* field = new GlassSearchField({.hint = &AppLocalizations::chatSearchHint,
                                        .onChanged = [self](const QString& text) {
                                          if (!self) return;
                                          // The key stays the same here, so the render that
                                          // follows filters the list and leaves this field in
                                          // place.
                                          self->query_ = text;
                                          self->render();
                                        },
                                        .fieldKey = QStringLiteral("chat-search-field"),
                                        .autofocus = true,
                                        .onPage = true});
    // A new archived count rebuilds the bar in the middle of a search; putting the query back
    // keeps what was typed.
    field->setText(query_);
    bar->addWidget(field, 1);
    auto* cancel = new ActionPill(t.commonCancel(), [self] {
      if (!self) return;
      self->searching_ = false;
      // Dropped together with the mode, so that the next search starts from an empty field.
      self->query_.clear();
      self->render();
    }, LumoGlyph::close, true);
    cancel->setObjectName(QStringLiteral("chat-search-cancel"));
    bar->addWidget(cancel);
    return;
  }
  bar->addWidget(new ChatMeButton(container_));
  auto* search = new SearchPill(t.chatSearchHint(), [self] {
    if (!self) return;
    self->searching_ = true;
    self->render();
  });
  search->setObjectName(QStringLiteral("chat-search"));
  bar->addWidget(search, 1);
  // On a desktop window the pane title carries these two buttons, so the bar leaves them out. They
  // have the same object names in both places.
  if (!desktop) {
    auto* archived = new ToolbarDisc(LumoGlyph::archiveDown, false, archivedUnread, t.chatArchivedTitle(), [self] {
      if (self) (void)pushPage(self, new ArchivedChatsScreen(self->container_), &AppLocalizations::chatArchivedTitle);
    });
    archived->setObjectName(QStringLiteral("chat-archived"));
    bar->addWidget(withCount(archived, archivedUnread));
    auto* fresh = new ToolbarDisc(LumoGlyph::plus, true, 0, t.chatNewDm(), [self] { if (self) (void)self->plus(); });
    fresh->setObjectName(QStringLiteral("chat-new"));
    bar->addWidget(fresh);
  }
}

// Watches the providers, redraws the toolbar, caption and pills, then brings the rows in line with
// the filtered list. The providers are read before the early return for missing summaries, so the
// scope stays subscribed to them on that path too.
void ChatHomeScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto loadedMe = watch_->watch(profileProvider);
  const ProfileValue* me = meIn(loadedMe);
  const ProfilesById profiles = chatProfilesNow(*watch_);
  const auto summaries = watch_->watch(channelSummariesProvider);
  (void)watch_->watch(chatPinsWarmupProvider);
  const auto hidden = watch_->watch(hiddenSendersProvider);
  const QSet<QString> present = watch_->watch(chatPresenceProvider);
  // One moment for the whole run, so that the caption and the rows are worked out against the same
  // time.
  const pobi::Instant now = pobi::Instant::now();
  const bool canGroup = me && ((*me)->role() == AppRole::admin || (*me)->role() == AppRole::manager);
  renderToolbar();

  // The caption about the member's own pause or status.
  clearChatLayout(caption_->layout());
  if (const std::optional<QString> caption = chatHomeCaption(t, me ? &**me : nullptr, now)) {
    auto* line = new StyledText(*caption, [] { return AppType::style(500, 13, AppTheme::colors().muted); });
    line->setObjectName(QStringLiteral("chat-appbar-caption"));
    caption_->layout()->addWidget(line);
  }
  // Hidden when empty, because the column would otherwise keep its spacing of 8 around an empty
  // widget.
  caption_->setVisible(caption_->layout()->count() > 0);

  // Counts conversations and not messages: unread numbers of 5, 1 and 0 give 2.
  int unreadChats = 0;
  if (summaries.hasValue())
    for (const ChannelSummary& s : summaries.value())
      if (s.unread > 0) ++unreadChats;
  auto* pillRow = static_cast<QHBoxLayout*>(pills_->layout());
  // The pill that was tapped can be among these, with its handler still running through setFilter;
  // the delayed deletion lets it finish.
  clearChatLayout(pillRow);
  pillRow->setSpacing(8);
  // The label is translated, while name is fixed and becomes the end of the object name, so a
  // lookup by name does not depend on the language.
  const struct {
    ChatFilter filter;
    QString label;
    const char* name;
  } pills[] = {{ChatFilter::all, t.chatFilterAll(), "all"},
               {ChatFilter::unread, t.chatFilterUnread(), "unread"},
               {ChatFilter::direct, t.chatFilterDirect(), "direct"},
               {ChatFilter::groups, t.chatFilterGroups(), "groups"}};
  QPointer<ChatHomeScreen> self(this);
  for (const auto& p : pills) {
    const ChatFilter f = p.filter;
    auto* pill = new FilterPill({.fit = true,
                                 .label = p.label,
                                 .selected = filter_ == f,
                                 .onTap = [self, f] { if (self) self->setFilter(f); },
                                 .count = f == ChatFilter::unread && unreadChats > 0 ? std::optional(unreadChats)
                                                                                      : std::nullopt});
    pill->setObjectName(QStringLiteral("chat-chip-") + QString::fromLatin1(p.name));
    pillRow->addWidget(pill);
  }
  pillRow->addStretch(1);

  // Counts the rows built in this run; it stays 0 when each row shown could be kept.
  made_ = 0;
  const std::optional<Profile> meProfile = me ? std::optional(**me) : std::nullopt;
  // Until the hidden senders are loaded the set is empty and nobody counts as hidden. Once they
  // arrive, the watch runs render again.
  const QSet<QString> hiddenSenders = hidden.hasValue() ? hidden.value() : QSet<QString>();
  if (!summaries.hasValue()) {
    // The first load, or a failure with nothing to show: the skeleton or the error state.
    if (rowsHost_) rowsHost_->hide();
    // The rows are hidden and not cleared, so those still matching can be used again when the
    // summaries come back.
    async_->show();
    async_->setValue<QList<ChannelSummary>>(summaries, [](const QList<ChannelSummary>&) { return new QWidget; });
    return;
  }
  async_->hide();
  const QList<ChannelSummary>& all = summaries.value();
  const auto titleOf = [&](const ChannelSummary& s) { return s.title(t, profiles); };
  const auto previewOf = [](const ChannelSummary& s) { return s.lastPreview.value_or(QString()); };
  // Filtering comes first, then sorting. The query counts only in search mode; otherwise an empty
  // one is passed.
  const QList<ChannelSummary> shown =
      sortConversations(filterConversations(all, filter_, previewOf, searching_ ? query_ : QString(), titleOf));
  // Made with the first value and put at index 0, above the async view and the stretch at the end.
  // Later runs use the same host.
  if (!rowsHost_) {
    rowsHost_ = new QWidget;
    rowsHost_->setObjectName(QStringLiteral("chat-rows"));
    rows_ = new QVBoxLayout(rowsHost_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    list_->insertWidget(0, rowsHost_);
  }
  rowsHost_->show();
  // Works out which row widgets can stay. kept_ holds the row, its wrapper and its signature by
  // channel id from the last run; next is built from the chats shown now, so those that left are
  // forgotten. keep shields the wrappers in use from being deleted, and order remembers where each
  // one goes.
  QSet<QWidget*> keep;
  QHash<QString, Kept> next;
  QList<QWidget*> order;
  for (const ChannelSummary& s : shown) {
    ChatRowInputs in{s, profiles, meProfile, now, hiddenSenders, present};
    const ChatRowContent content = chatRowContent(t, in);
    // The content and the signature must be taken before in is moved into a new row further down.
    const QString signature = signatureOf(content, in);
    Kept row = kept_.value(s.channelId);
    // A chat not seen before gets an empty entry here and fails the first test. A chat whose
    // widgets are gone fails too, and so does one whose signature changed.
    if (!row.row || !row.mark || row.signature != signature) {
      const QString id = s.channelId;
      // The callbacks outlive this run, so they hold their own copies of the id and the summary.
      // The menu reads the unread count, notify level and pin from that copy; they are part of the
      // signature, so a change in them makes a new row with a new copy.
      row.row = new ChatRow(std::move(in), [self, id] { if (self) self->open(id); },
                            [self, s] { if (self) (void)self->longPress(s); }, &container_);
      // The wrapper is what stands in the layout, so keep and order hold the wrapper and not the
      // row.
      row.mark = new SelectedRowMark(s.channelId, row.row);
      row.signature = signature;
      ++made_;
    }
    next.insert(s.channelId, row);
    keep.insert(row.mark);
    order.append(row.mark);
  }
  // Rows of chats that left the list, or were made again, go; the others only move.
  clearChatLayout(rows_, keep);
  kept_ = next;
  // The layout is empty by now, and adding in order places the kept wrappers anew. If A, B, C
  // becomes C, A, B with unchanged signatures, no row is built.
  for (QWidget* w : order) rows_->addWidget(w);
  empty_ = nullptr;  // went with the layout's other rows
  if (shown.isEmpty()) {
    empty_ = emptyState(filter_, searching_ ? query_ : QString(), canGroup);
    rows_->addWidget(empty_);
  }
}

// A query that is not blank decides before the filter does, so a search without hits names the
// query whichever pill is selected. The widget has no parent until the caller adds it to a layout.
QWidget* ChatHomeScreen::emptyState(ChatFilter filter, const QString& query, bool canGroup) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<ChatHomeScreen> self(this);
  auto button = [](const QString& label, std::function<void()> onTap, const QString& key) -> QWidget* {
    auto* b = new InkPillButton({.glyph = LumoGlyph::plus, .label = label, .onTap = std::move(onTap), .height = 44});
    b->setObjectName(key);
    return b;
  };
  AppEmptyState* state = nullptr;
  if (!query.trimmed().isEmpty()) {
    state = new AppEmptyState(t.chatNoResultsFor(query.trimmed()), t.chatSearchArchivedHint(), LumoGlyph::search);
  } else {
    // A new filter value needs its own case here, because state is used right after the switch.
    switch (filter) {
      case ChatFilter::all:
        state = new AppEmptyState(t.chatEmptyAll(), std::nullopt, LumoGlyph::chat,
                                  button(t.chatNewDm(), [self] { if (self) (void)self->newDm(); }, QStringLiteral("chat-empty-new")));
        break;
      case ChatFilter::unread:
        state = new AppEmptyState(t.chatEmptyUnread(), std::nullopt, LumoGlyph::tickAll);
        break;
      case ChatFilter::direct:
        state = new AppEmptyState(t.chatEmptyDirect(), std::nullopt, LumoGlyph::personRing,
                                  button(t.chatNewDm(), [self] { if (self) (void)self->newDm(); }, QStringLiteral("chat-empty-new")));
        break;
      case ChatFilter::groups:
        // The button is left out for members who may not create a group; canGroup comes from the
        // role that render has just read.
        state = new AppEmptyState(t.chatEmptyGroups(), std::nullopt, LumoGlyph::peopleGroup,
                                  canGroup ? button(t.chatNewChannel(), [self] { if (self) (void)self->newGroup(); },
                                                    QStringLiteral("chat-empty-group"))
                                           : nullptr);
        break;
    }
  }
  state->setObjectName(QStringLiteral("chat-empty"));
  return state;
}

void ChatHomeScreen::open(const QString& chatId) {
  // From the list's own subtree, so a split view opens the chat beside the list.
  QWidget* from = listBox_ ? listBox_ : this;
  (void)openChat(from, chatId);
}

// The summary is taken by value, so it lives in the coroutine's frame and stays valid when a
// render deletes the row while the menu is open.
QCoro::Task<void> ChatHomeScreen::longPress(ChannelSummary s) {
  QPointer<ChatHomeScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  std::vector<SheetMenuEntry<ChatRowAction>> entries;
  // Offers one of the two: a conversation with 1 or more unread can be marked read, one with 0 can
  // be marked unread.
  if (s.unread >= 1)
    entries.push_back({.value = ChatRowAction::markRead, .label = t.chatMarkRead(), .glyph = LumoGlyph::tickAll,
                       .key = QStringLiteral("chat-menu-read")});
  else
    entries.push_back({.value = ChatRowAction::markUnread, .label = t.chatMarkUnread(), .glyph = LumoGlyph::chatSquare,
                       .key = QStringLiteral("chat-menu-unread")});
  entries.push_back({.value = ChatRowAction::archive, .label = t.taskArchive(), .glyph = LumoGlyph::archive,
                     .key = QStringLiteral("chat-menu-archive")});
  // The present level stands in the label, so the member sees it without opening the next sheet.
  entries.push_back({.value = ChatRowAction::notifications,
                     .label = t.quickNotifTitle() + QStringLiteral(" · ") + chatNotifyLevelLabel(t, s.notifyLevel),
                     .glyph = LumoGlyph::bell,
                     .key = QStringLiteral("chat-menu-notifications")});
  entries.push_back({.value = s.pinnedAt ? ChatRowAction::unpin : ChatRowAction::pin,
                     .label = s.pinnedAt ? t.chatUnpin() : t.chatPin(),
                     .glyph = LumoGlyph::pushPin,
                     .key = QStringLiteral("chat-menu-pin")});
  entries.push_back({.value = ChatRowAction::deleteChat, .label = t.chatDeleteChat(), .glyph = LumoGlyph::trash,
                     .danger = true, .key = QStringLiteral("chat-menu-delete")});
  auto asking = showSheetMenu(this, std::move(entries));
  const std::optional<ChatRowAction> picked = co_await std::move(asking);
  // No value means the menu was closed without a choice. The pointer is tested as well, since the
  // members are used from here on.
  if (!picked || !self) co_return;
  // Deleting has a call of its own; the other choices go through runChatRowAction.
  if (*picked == ChatRowAction::deleteChat) {
    auto deleting = deleteChatForMe(self, container_, s.channelId);
    (void)co_await std::move(deleting);
    co_return;
  }
  auto running = runChatRowAction(self, container_, s, *picked);
  co_await std::move(running);
}

// Asks what to create and passes on to newGroup or newDm. The role is read at the tap, and the
// group entry is offered to admins and managers.
QCoro::Task<void> ChatHomeScreen::plus() {
  QPointer<ChatHomeScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const auto loaded = container_.read(profileProvider);
  const ProfileValue* me = meIn(loaded);
  const bool canGroup = me && ((*me)->role() == AppRole::admin || (*me)->role() == AppRole::manager);
  enum class NewAction { message, group };
  std::vector<SheetMenuEntry<NewAction>> entries{
      {.value = NewAction::message, .label = t.chatNewDm(), .glyph = LumoGlyph::pencil, .key = QStringLiteral("chat-new-dm")}};
  if (canGroup)
    entries.push_back({.value = NewAction::group, .label = t.chatNewChannel(), .glyph = LumoGlyph::personAdd,
                       .key = QStringLiteral("chat-new-group")});
  auto asking = showSheetMenu(this, std::move(entries));
  const std::optional<NewAction> picked = co_await std::move(asking);
  if (!picked || !self) co_return;
  if (*picked == NewAction::group) {
    auto running = self->newGroup();
    co_await std::move(running);
  } else {
    auto running = self->newDm();
    co_await std::move(running);
  }
}

QCoro::Task<void> ChatHomeScreen::newGroup() {
  QPointer<ChatHomeScreen> self(this);
  auto creating = showNewChannelSheet(this, container_);
  const std::optional<ChatChannel> created = co_await std::move(creating);
  // Closing the sheet gives no channel, and then nothing is opened.
  if (!created || !self) co_return;
  self->open(created->id);
}

// Reads the roster, lets the member pick someone, then opens that conversation. dmRunning_ keeps a
// second tap from starting another run; the exits below that still find the screen alive clear it,
// so a new exit has to clear it too.
QCoro::Task<void> ChatHomeScreen::newDm() {
  if (dmRunning_) co_return;
  dmRunning_ = true;
  QPointer<ChatHomeScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  pobi::ProviderContainer* c = &container_;
  const auto loaded = c->read(profileProvider);
  const ProfileValue* me = meIn(loaded);
  const std::optional<Profile> meProfile = me ? std::optional(**me) : std::nullopt;
  HomeReader reader{*c};
  // The active members read fresh for this tap; a failure says so with a retry.
  const ReadForTapOptions options{.base = {&orgRosterProvider}, .retry = [self] {
    if (self) (void)self->newDm();
  }};
  auto reading = readForTap(this, *c, orgMembersProvider, QStringLiteral("chat new message roster"), options);
  const std::optional<QList<Profile>> roster = co_await std::move(reading);
  if (!self) co_return;
  if (!roster) {
    // Needed for the retry above as well: it calls newDm again, which would return at once with
    // the flag still set.
    self->dmRunning_ = false;
    co_return;
  }
  const ProfilesById overlaid = chatProfilesNow(reader);
  const QSet<QString> present = c->read(chatPresenceProvider);
  const pobi::Instant now = pobi::Instant::now();
  std::vector<GlassPerson> people;
  // The fresh roster decides who is listed. The name, profile and presence line come from the
  // overlaid profile when there is one, and from the roster entry otherwise.
  for (const Profile& member : *roster) {
    if (meProfile && member.id() == meProfile->id()) continue;
    if (!canDm(meProfile, member)) continue;
    const Profile* live = overlaid.find(member.id());
    const Profile& p = live ? *live : member;
    people.push_back({.id = p.id(),
                      .name = p.displayName(t.commonSomeone()),
                      .profile = p,
                      .line = dmPresenceLine(t, &p, present.contains(p.id()), now)});
  }
  auto picking = showGlassPersonPicker(this, t.chatNewChatEyebrow(), std::move(people), t.chatMessageSomeone());
  const std::optional<QString> picked = co_await std::move(picking);
  if (!self) co_return;
  // A closed picker and an empty id are treated alike: the run ends without opening anything.
  if (!picked || picked->isEmpty()) {
    self->dmRunning_ = false;
    co_return;
  }
  try {
    const auto repo = c->read(chatRepositoryProvider);
    auto opening = repo->openDm(*picked);
    const QString chatId = co_await std::move(opening);
    if (!self) co_return;
    // Cleared before the chat opens, so the button works again when the member comes back to the
    // list.
    self->dmRunning_ = false;
    invalidateChat(self);
    self->open(chatId);
  } catch (...) {
    // The report and the haptic do not need the screen and happen even if it has been closed
    // during the wait; the message does, so it stands behind the test.
    const std::exception_ptr e = std::current_exception();
    CrashReporting::report(QStringLiteral("open dm"), e);
    AppHaptics::failure();
    if (self) {
      self->dmRunning_ = false;
      AppFeedback::failure(self, e, t.chatActionFailed());
    }
  }
}

// Archived ---------------------------------------------------------------------------------------

ArchivedChatsScreen::ArchivedChatsScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("chat-archived-screen"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 8, 0, 0);
  l->setSpacing(8);
  auto* searchRow = new QWidget;
  auto* sv = new QVBoxLayout(searchRow);
  sv->setContentsMargins(16, 0, 16, 0);
  // The field stands outside body_, so the render started by each keystroke clears the list below
  // and leaves the field and its cursor alone.
  sv->addWidget(new GlassSearchField({.hint = &AppLocalizations::chatArchivedSearchBox,
                                      .onChanged = [this](const QString& text) {
                                        query_ = text;
                                        render();
                                      },
                                      .fieldKey = QStringLiteral("chat-archived-search"),
                                      .onPage = true}));
  // The search and the list keep to the page's readable width on a wide window.
  l->addWidget(new PageWidth(searchRow, std::nullopt, true));
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("chat-archived-scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  inner->setObjectName(QStringLiteral("chat-archived-list"));
  body_ = new QVBoxLayout(inner);
  body_->setContentsMargins(0, 0, 0, 16);
  body_->setSpacing(0);
  scroll->setWidget(new PageWidth(inner));
  l->addWidget(scroll, 1);
  // render clears and fills body_, so the scope is started after it has been made.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// Clears the page's list and builds it again on each run, without keeping rows as the home does.
// Loading and failure are left to the AsyncView; the function given to it makes the list once
// there are summaries.
void ArchivedChatsScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto loadedMe = watch_->watch(profileProvider);
  const ProfileValue* me = meIn(loadedMe);
  const ProfilesById profiles = chatProfilesNow(*watch_);
  const auto summaries = watch_->watch(channelSummariesProvider);
  const auto hidden = watch_->watch(hiddenSendersProvider);
  const QSet<QString> present = watch_->watch(chatPresenceProvider);
  const pobi::Instant now = pobi::Instant::now();
  clearChatLayout(body_);
  auto* view = new AsyncView([this] { container_.invalidate(channelSummariesProvider); },
                             &AppLocalizations::commonSomethingWentWrong);
  QPointer<ArchivedChatsScreen> self(this);
  view->setValue<QList<ChannelSummary>>(summaries, [&](const QList<ChannelSummary>& all) -> QWidget* {
    const QList<ChannelSummary> shown =
        archivedConversations(all, query_, [&](const ChannelSummary& s) { return s.title(t, profiles); });
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    if (shown.isEmpty()) {
      const QString q = query_.trimmed();
      // Tells two empty lists apart: nothing is archived, or nothing archived matches the query. A
      // query of blanks counts as none.
      auto* state = q.isEmpty() ? new AppEmptyState(t.chatNoArchived(), t.chatArchivedEmptyBody(), LumoGlyph::archiveDown)
                                : new AppEmptyState(t.chatNoResultsFor(q), std::nullopt, LumoGlyph::archiveDown);
      state->setObjectName(QStringLiteral("chat-archived-empty"));
      v->addWidget(state);
      return box;
    }
    for (const ChannelSummary& s : shown) {
      const QString id = s.channelId;
      // Made with an empty tap callback, because the real one needs a pointer to the row, which
      // exists only after this line.
      auto* row = new ChatRow({s, profiles, me ? std::optional(**me) : std::nullopt, now,
                               hidden.hasValue() ? hidden.value() : QSet<QString>(), present},
                              {}, [self, s] { if (self) (void)self->longPress(s); }, &container_);
      // Opened from the row itself: outside any split view, a full page on this stack.
      QPointer<ChatRow> at(row);
      // Replaces the tap on the row's press area, so the row must contain a PressFeedback. The row
      // may be deleted by a later render, hence the QPointer.
      row->findChild<PressFeedback*>()->setOnTap([at, id] { if (at) (void)openChat(at, id); });
      v->addWidget(row);
    }
    return box;
  });
  body_->addWidget(view);
  // Takes up the space left over, so a short list stays at the top.
  body_->addStretch(1);
}

// The menu here has two fixed entries, to unarchive or delete, whatever the row's unread count or
// pin. The summary is a copy, as the row under the menu can be rebuilt during the wait.
QCoro::Task<void> ArchivedChatsScreen::longPress(ChannelSummary s) {
  QPointer<ArchivedChatsScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  std::vector<SheetMenuEntry<ChatRowAction>> entries{
      {.value = ChatRowAction::unarchive, .label = t.chatUnarchive(), .glyph = LumoGlyph::archive,
       .key = QStringLiteral("chat-menu-unarchive")},
      {.value = ChatRowAction::deleteChat, .label = t.chatDeleteChat(), .glyph = LumoGlyph::trash, .danger = true,
       .key = QStringLiteral("chat-menu-delete")}};
  auto asking = showSheetMenu(this, std::move(entries));
  const std::optional<ChatRowAction> picked = co_await std::move(asking);
  if (!picked || !self) co_return;
  if (*picked == ChatRowAction::deleteChat) {
    auto deleting = deleteChatForMe(self, container_, s.channelId);
    (void)co_await std::move(deleting);
    co_return;
  }
  auto running = runChatRowAction(self, container_, s, *picked);
  co_await std::move(running);
}

}  // namespace app
