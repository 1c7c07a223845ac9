/*
 * Shows a chat's photos and videos as square tiles in two places: a short block that follows
 * providers through a WatchScope, and a full page that reads the repository itself and keeps its
 * own list, loading flag and error. In both, a render method clears the old widgets and builds new
 * ones from the present state, so changing state means changing the fields and then calling
 * render. Each tile is handed the list it stands in, which lets a tap open the gallery over that
 * list at the tile's own place. Taps and the page's load hold a QPointer, because the widget may
 * be gone by the time they run or resume.
 */
#include "app/features/chat/ui/channel_media_section.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/media/media_thumbs.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/media/media_gallery.h"
#include "app/core/ui/media/viewer_rules.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// A white rounded card around the section's body.
class MediaCard : public QWidget {
 protected:
  // The rect is drawn in by half a pixel on each side so that the outline, which is 1 wide and
  // centred on its path, lies wholly inside the widget.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.setBrush(AppTheme::colors().surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  }
};

// Widgets go by deleteLater, so one whose tap handler led to this render lives until control is
// back in the event loop. takeAt hands the layout item to the caller, which is why the item is
// deleted here; stretches have an item but no widget.
void clearMediaBox(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
}

}  // namespace

// A stored thumbnail wins for photos and videos alike. After that a photo falls back to its own
// attachmentPath, which may be unset too, so a photo can also end with no path.
std::optional<QString> mediaThumbPath(const ChatMessage& message) {
  if (message.attachmentThumbPath) return message.attachmentThumbPath;
  if (!message.attachmentIsVideo) return message.attachmentPath;
  return std::nullopt;
}

// A count of 13 with nothing loaded gives true, and 12 loaded with a count of 12 or none gives
// false. A count of 5 that lags behind 13 loaded items still gives true, through the second test.
bool mediaShowsSeeAll(std::optional<int> count, int loaded) {
  if (count && *count > kChatMediaShown) return true;
  return loaded > kChatMediaShown;
}

// The tile ------------------------------------------------------------------------------------------

ChatMediaTile::ChatMediaTile(pobi::ProviderContainer& container, ChatMessage message, QList<ChatMessage> siblings,
                             double side, QWidget* parent)
    : QWidget(parent), container_(container), message_(std::move(message)), siblings_(std::move(siblings)), side_(side) {
  setObjectName(QStringLiteral("chat-media-tile-") + message_.id);
  // Both grids pass a side that is already floored, so int() cuts nothing off and the tiles add up
  // to the width the grid worked out.
  setFixedSize(int(side), int(side));
  thumb_ = new MediaThumb({.width = side, .cornerRadius = 10});
  auto* press = new PressFeedback(thumb_, PressKind::card);
  press->setBorderRadius(10);
  QPointer<ChatMediaTile> self(this);
  press->setOnTap([self] { if (self) (void)self->open(); });
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press);
  // render writes to thumb_, so the first run has to come after the thumb is made.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// The path and the link provider come from the same optional, so the thumb gets both or neither. A
// video without a thumbnail gets neither and is told apart by its video flag and play badge.
void ChatMediaTile::render() {
  const std::optional<QString> path = mediaThumbPath(message_);
  thumb_->setInputs({.storagePath = path,
                     .linkProvider = path ? std::optional(chatAttachmentUrlProvider(*path)) : std::nullopt,
                     .container = &container_,
                     .video = message_.attachmentIsVideo,
                     .width = side_,
                     .cornerRadius = 10,
                     .playBadge = message_.attachmentIsVideo});
}

// Builds one gallery item for each sibling and opens the gallery at this tile's message. Nothing
// of the tile is used after the co_await, since a render of the grid may delete the tile while the
// gallery is open.
QCoro::Task<void> ChatMediaTile::open() {
  const AppLocalizations& t = uiTexts(this);
  // A tile made without siblings opens on its own message alone, so this list has at least one
  // entry.
  const QList<ChatMessage> all = siblings_.isEmpty() ? QList<ChatMessage>{message_} : siblings_;
  // Stays 0 when the message is not among the siblings, and the gallery then starts at the first
  // item.
  int index = 0;
  for (int i = 0; i < all.size(); ++i)
    if (all[i].id == message_.id) index = i;
  const auto loaded = container_.read(profileProvider);
  const ProfileValue* me = loaded.valueOrNull();
  // A null profile stands for two cases: the value is not loaded, or it is loaded and holds no
  // profile.
  const QString zone = viewerZoneOf(me && *me ? &**me : nullptr);
  ContainerOnce reader{container_};
  const ProfilesById profiles = orgProfilesNow(reader);
  const auto repo = container_.read(chatRepositoryProvider);
  QList<MediaItem> items;
  for (const ChatMessage& m : all) {
    const QString path = m.attachmentPath.value_or(QString());
    const Profile* sender = profiles.find(m.senderId);
    // The link is a function holding its own copies of repo and path, so the URL is requested when
    // the gallery calls it and not for the whole list up front.
    items.append(MediaItem{.link = [repo, path]() { return repo->attachmentUrl(path); },
                           .cacheKey = m.attachmentIsVideo ? std::nullopt : std::optional(path),
                           .caption = mediaCaption(t, m.createdAt, std::nullopt, zone, sender ? sender->name() : std::nullopt, m.body),
                           .isVideo = m.attachmentIsVideo});
  }
  // clamp needs an upper bound that is not below the lower one; it is at least 0 here because
  // items has at least one entry.
  auto opening = openMediaGallery(this, std::clamp(index, 0, int(items.size()) - 1), items);
  co_await std::move(opening);
}

// The section ---------------------------------------------------------------------------------------

ChannelMediaSection::ChannelMediaSection(pobi::ProviderContainer& container, QString chatId, QWidget* parent)
    : QWidget(parent), container_(container), chatId_(std::move(chatId)) {
  setObjectName(QStringLiteral("chat-media-section"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  head_ = new QWidget;
  new QHBoxLayout(head_);
  head_->layout()->setContentsMargins(0, 0, 0, 0);
  v->addWidget(head_);
  card_ = new MediaCard;
  card_->setObjectName(QStringLiteral("chat-media-card"));
  new QVBoxLayout(card_);
  card_->layout()->setContentsMargins(12, 12, 12, 12);
  v->addWidget(card_);
  // render fills the layouts of head_ and card_, so both must stand before the first run.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// The head is rebuilt on each run, while the body takes the first case that fits: first load,
// reload over shown tiles, failure without a value, empty list, grid. The order matters, as the
// last two read media.value().
void ChannelMediaSection::render() {
  const AppLocalizations& t = uiTexts(this);
  // Both providers are watched ahead of the early returns, so the scope depends on both whichever
  // branch is taken.
  const auto media = watch_->watch(channelMediaProvider(chatId_));
  const auto count = watch_->watch(channelMediaCountProvider(chatId_));
  // While the count is unknown, or is 0, the label falls back to the heading without a number.
  const std::optional<int> total = count.hasValue() ? std::optional(count.value()) : std::nullopt;
  const int loaded = media.hasValue() ? int(media.value().size()) : 0;
  auto* head = static_cast<QHBoxLayout*>(head_->layout());
  clearMediaBox(head);
  auto* label = new StyledText((total && *total > 0 ? t.chatMediaSectionCount(*total) : t.chatMediaSection()).toUpper(),
                               [] { return AppType::style(600, 12, AppTheme::colors().faint, {}, 0.8); });
  label->setObjectName(QStringLiteral("chat-media-label"));
  head->addWidget(label, 1, Qt::AlignBottom);
  if (mediaShowsSeeAll(total, loaded)) {
    QPointer<ChannelMediaSection> self(this);
    auto* link = new QWidget;
    auto* lh = new QHBoxLayout(link);
    lh->setContentsMargins(6, 4, 0, 4);
    lh->setSpacing(2);
    lh->addWidget(new StyledText(t.chatSeeAll(), [] { return AppType::style(600, 13, AppTheme::colors().deepBrass); }));
    lh->addWidget(new LumoIcon(LumoGlyph::chevronNext, 12, AppTheme::colors().deepBrass));
    auto* press = new PressFeedback(link, PressKind::pill);
    press->setObjectName(QStringLiteral("chat-info-media-see-all"));
    press->setOnTap([self] {
      if (self) (void)pushDetail(self, new ChannelMediaScreen(self->container_, self->chatId_));
    });
    head->addWidget(press);
  }
  QLayout* body = card_->layout();
  // A load that still carries an error does not count as the first one, so the retry row stays in
  // place instead of giving way to the skeleton.
  if (media.isLoading() && !media.hasValue() && !media.hasError()) {
    clearMediaBox(body);
    auto* bar = new SkeletonList(1, 18, AsyncLoadingShape::rows);
    body->addWidget(bar);
    return;
  }
  // The test on the body's count lets a section opened with a value that is already reloading
  // build its grid once; without it the card would stay empty until the reload ended.
  if (media.isLoading() && media.hasValue() && body->count() > 0) return;  // a reload keeps what is shown
  clearMediaBox(body);
  if (media.hasError() && !media.hasValue()) {
    QPointer<ChannelMediaSection> self(this);
    // The retry only invalidates the provider; the new state comes back through the watch and a
    // fresh render.
    body->addWidget(new InlineRetry(t.mediaLoadFailed(), [self] {
      if (self) self->container_.invalidate(channelMediaProvider(self->chatId_));
    }, media.error()));
    return;
  }
  // The tiles also get this shortened list as siblings, so a gallery opened from the block covers
  // at most twelve items.
  const QList<ChatMessage> shown = media.value().mid(0, kChatMediaShown);
  if (shown.isEmpty()) {
    auto* none = new StyledText(t.chatNoMediaYet(), [] { return AppType::style(400, 14, AppTheme::colors().muted); });
    none->setObjectName(QStringLiteral("chat-media-none"));
    body->addWidget(none);
    return;
  }
  auto* grid = new QWidget;
  auto* g = new QGridLayout(grid);
  g->setContentsMargins(0, 0, 0, 0);
  g->setSpacing(4);
  // 24 is the card's left and right margins of 12, and 8 is the two gaps of 4 between three
  // columns. A card 348 wide gives 324, then 316 / 3, floored to 105. A card narrower than 144 is
  // treated as 120 wide, giving 37.
  const double width = std::max(120.0, double(card_->width() - 24));
  const double side = std::floor((width - 8) / 3);
  for (int i = 0; i < shown.size(); ++i) g->addWidget(new ChatMediaTile(container_, shown[i], shown, side), i / 3, i % 3);
  body->addWidget(grid);
}

// The screen ------------------------------------------------------------------------------------------

ChannelMediaScreen::ChannelMediaScreen(pobi::ProviderContainer& container, QString chatId, QWidget* parent)
    : QWidget(parent), container_(container), chatId_(std::move(chatId)) {
  setObjectName(QStringLiteral("chat-media-screen"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, AppTheme::colors().page);
  setPalette(pal);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(new PobiGlassAppBar({.title = &AppLocalizations::chatAllMedia}));
  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->viewport()->setAutoFillBackground(false);
  body_ = new QWidget;
  new QVBoxLayout(body_);
  body_->layout()->setContentsMargins(16, 16, 16, 16);
  scroll_->setWidget(new PageWidth(body_));
  v->addWidget(scroll_, 1);
  // The first signal covers scrolling. The second covers a page too short to fill the viewport and
  // a window made taller, where the bar's value may never change.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { nearEnd(); });
  connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { nearEnd(); });
  render();
  (void)load();
}

// Asks for the next page once less than 400 pixels remain: with a maximum of 3000 and a value of
// 2650, 350 are left and a load starts. An empty list is left out because its first page is
// started by the constructor, or by the retry button after a failure.
void ChannelMediaScreen::nearEnd() {
  const QScrollBar* bar = scroll_->verticalScrollBar();
  const int left = std::max(0, bar->maximum() - bar->value());
  if (left < 400 && !loading_ && hasMore_ && !items_.isEmpty()) (void)load();
}

QCoro::Task<void> ChannelMediaScreen::load() {
  // Scroll signals come in bursts; this lets one read run at a time, so the same page is not
  // appended twice.
  if (loading_) co_return;
  QPointer<ChannelMediaScreen> self(this);
  loading_ = true;
  error_ = nullptr;
  // Puts up the skeleton or the busy cell before the wait. This may change the scroll range and so
  // call nearEnd, which loading_ already holds back.
  render();
  // The cursor is the time of the last item held, so items_ must keep the order in which the pages
  // came. The first page has no cursor.
  const std::optional<pobi::Instant> before = items_.isEmpty() ? std::nullopt : std::optional(items_.last().createdAt);
  try {
    const auto repo = container_.read(chatRepositoryProvider);
    auto reading = repo->channelMedia(chatId_, before, kChatMediaPage);
    const QList<ChatMessage> page = co_await std::move(reading);
    if (!self) co_return;
    self->items_.append(page);
    // A page that is not full marks the end: 59 items or none stop the loading, 60 keep it open. A
    // chat with exactly 60 items takes one more read, which comes back empty.
    self->hasMore_ = page.size() == kChatMediaPage;
  } catch (...) {
    if (!self) co_return;
    self->error_ = std::current_exception();
  }
  // Success and failure both end here, so a failed read does not leave loading_ set and block the
  // next one.
  self->loading_ = false;
  self->render();
}

// The number of columns and the tile size follow the viewport's width, so the grid is made again
// for the new size.
void ChannelMediaScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  render();
}

void ChannelMediaScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  QLayout* box = body_->layout();
  clearMediaBox(box);
  QPointer<ChannelMediaScreen> self(this);
  if (items_.isEmpty()) {
    if (error_) box->addWidget(new AppErrorState(t.commonSomethingWentWrong(), [self] { if (self) (void)self->load(); }, error_));
    else if (loading_) box->addWidget(new SkeletonList(3, 120, AsyncLoadingShape::cards));
    else box->addWidget(new AppEmptyState(t.chatNoMediaYet(), std::nullopt, LumoGlyph::gallery));
    static_cast<QVBoxLayout*>(box)->addStretch(1);
    return;
  }
  // 32 is the body's left and right margins of 16.
  const double width = std::max(140.0, double(scroll_->viewport()->width() - 32));
  // 140 is the largest side a tile gets, as rounding up adds a column rather than letting tiles
  // grow. A width of 361 gives 365 / 144, rounded up to 3 columns, and a side of (361 - 8) / 3,
  // floored to 117.
  const int columns = std::max(1, int(std::ceil((width + 4) / (140 + 4))));
  const double side = std::floor((width - 4 * (columns - 1)) / columns);
  auto* grid = new QWidget;
  auto* g = new QGridLayout(grid);
  g->setContentsMargins(0, 0, 0, 0);
  g->setSpacing(4);
  // Declared outside the loop because the busy cell takes the next free place: after 60 tiles in 3
  // columns that is row 20, column 0.
  int i = 0;
  for (; i < items_.size(); ++i) g->addWidget(new ChatMediaTile(container_, items_[i], items_, side), i / columns, i % columns);
  if (loading_) g->addWidget(new PatientBusy({.showWords = false}), i / columns, i % columns, Qt::AlignCenter);
  // Keeps the tiles packed at the top left, so the pixels lost to flooring are not spread between
  // them.
  g->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  box->addWidget(grid);
  static_cast<QVBoxLayout*>(box)->addStretch(1);
}

}  // namespace app
