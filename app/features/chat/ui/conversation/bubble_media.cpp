/*
 * Supplies the painted bubbles with pictures, opens their media and files, and runs the voice
 * notes. Painting asks for a picture or a voice state and gets an answer at once; whatever is
 * missing is loaded by a coroutine that ends in repaint_, after which the bubble asks again. Which
 * note plays, and what follows it, lives in the shared playbackProvider, while positions, busy
 * marks and the drag are kept here. The coroutines may outlast this object, so they hold a
 * QPointer to it and check that after a wait before touching members.
 */
#include "app/features/chat/ui/conversation/bubble_media.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/avatar.h"
#include "app/core/data/fresh_link.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/chat/logic/voice_player.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/media/media_cache.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/media/open_media.h"
#include "app/core/ui/media/viewer_rules.h"
#include "app/features/chat/logic/voice_chain.h"
#include "app/features/chat/ui/channel_media_section.h"
#include "app/l10n/app_localizations.h"

#include <QUrl>

#include <cmath>

namespace app {

namespace {

// Decides which messages may join a run of voice notes; followingOf passes it on. A deleted note,
// or one without an attachment, does not qualify.
bool playsOn(const ChatMessage& m) {
  return m.kind == MessageKind::voice && m.attachmentPath && !m.deletedAt;
}

// A player call whose failure changes nothing the bubble shows.
QCoro::Task<void> quietly(QCoro::Task<void> call) {
  // The callers drop the returned task and nobody awaits it, so a failure has to end here.
  try {
    co_await std::move(call);
  } catch (...) {
  }
}

// Fills the box and cuts the overhang evenly from both sides. A 400 x 200 picture for a box of 100
// x 100 at ratio 2 has a target of 200 x 200, stays 400 x 200 and is copied from x = 100. Setting
// the ratio on the result makes it draw at 100 x 100 again.
QPixmap coverFit(const QPixmap& picture, QSize box, qreal dpr) {
  const QSize target = (QSizeF(box) * dpr).toSize();
  const QPixmap scaled = picture.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  QPixmap out = scaled.copy((scaled.width() - target.width()) / 2, (scaled.height() - target.height()) / 2,
                            target.width(), target.height());
  out.setDevicePixelRatio(dpr);
  return out;
}

}  // namespace

// The prefix keeps a member's photo apart from an attachment with the same path, since their links
// come from different providers. A photo "a.jpg" of side 44 has the key "photo:a.jpg@44x44".
QString BubbleMedia::pictureKey(const QString& path, QSize box, Link link) {
  return (link == Link::avatar ? QStringLiteral("photo:") : QString()) + path + QLatin1Char('@') +
         QString::number(box.width()) + QLatin1Char('x') + QString::number(box.height());
}

// The host is also the QObject parent and deletes this object with itself. The messages are asked
// for anew at each use, so the answers follow the list as it grows.
BubbleMedia::BubbleMedia(pobi::ProviderContainer& c, QWidget* host, std::function<QList<ChatMessage>()> messages,
                         std::function<void()> repaint)
    : QObject(host), c_(c), host_(host), messages_(std::move(messages)), repaint_(std::move(repaint)) {}

BubbleMedia::~BubbleMedia() = default;

QPixmap BubbleMedia::picture(const ChatMessage& m, QSize box) {
  const std::optional<QString> path = mediaThumbPath(m);
  if (!path || !m.attachmentPath) return {};
  return stored(*path, box, Link::attachment);
}

QPixmap BubbleMedia::photo(const QString& path, int side) { return stored(path, QSize(side, side), Link::avatar); }

QPixmap BubbleMedia::stored(const QString& path, QSize box, Link link) {
  if (box.isEmpty()) return {};
  const QString key = pictureKey(path, box, link);
  if (auto it = pictures_.constFind(key); it != pictures_.constEnd()) return *it;
  const qreal dpr = host_ ? host_->devicePixelRatioF() : 1.0;
  // Twice the box's width in device pixels: 200 at ratio 2 asks for 800. A picture wider in shape
  // than its box is fitted by height, and the spare width keeps it sharp. loadStored reckons the
  // same width, so both ask for the same decode.
  const int width = int(std::lround(box.width() * dpr * 2));
  // A picture already decoded shows on the first frame.
  if (const auto source = storageImageFor(path, std::nullopt, width)) {
    const QPixmap ready = cachedStorageImage(*source);
    if (!ready.isNull()) {
      const QPixmap fitted = coverFit(ready, box, dpr);
      remember(key, fitted);
      return fitted;
    }
  }
  if (!loading_.contains(key) && !failed_.contains(key)) {
    // Marked before the call, because a coroutine runs at once up to its first real wait and could
    // already be finished on return. A mark set afterwards would then stay and block further
    // loads.
    loading_.insert(key);
    [[maybe_unused]] auto loading = loadStored(path, box, link);
  }
  return {};
}

void BubbleMedia::remember(const QString& key, const QPixmap& picture) {
  // A long chat's pictures are not all kept: the image cache below holds them again cheaply.
  if (pictures_.size() >= kPicturesKept) pictures_.clear();
  pictures_.insert(key, picture);
}

QCoro::Task<void> BubbleMedia::loadStored(QString path, QSize box, Link link) {
  // The path, box and link are taken by value because the caller's frame is gone by the time the
  // link arrives.
  QPointer<BubbleMedia> self(this);
  const QString key = pictureKey(path, box, link);
  const qreal dpr = host_ ? host_->devicePixelRatioF() : 1.0;
  const int width = int(std::lround(box.width() * dpr * 2));
  QPixmap loaded;
  try {
    // The copy on this device first; the link only when there is none. Members' photos have links
    // of their own.
    std::optional<StorageImageSource> source = storageImageFor(path, std::nullopt, width);
    if (!source && link == Link::attachment) {
      auto linking = c_.future(chatAttachmentUrlProvider(path));
      const QString signedLink = co_await std::move(linking);
      if (!self) co_return;
      source = storageImageFor(path, signedLink, width);
    } else if (!source) {
      auto linking = c_.future(avatarUrlForProvider(path));
      const std::optional<QString> signedLink = co_await std::move(linking);
      if (!self) co_return;
      // A member without a photo link leaves the source unset, which ends below as a failed load.
      if (signedLink && !signedLink->isEmpty()) source = storageImageFor(path, signedLink, width);
    }
    if (source) {
      auto decoding = loadStorageImage(*source);
      loaded = co_await std::move(decoding);
    }
  } catch (...) {
    // A thrown error is turned into an empty picture, so failures of both kinds share the clean-up
    // below and the loading mark is removed.
    loaded = QPixmap();
  }
  if (!self) co_return;
  loading_.remove(key);
  if (loaded.isNull()) {
    // The tiny preview or the initials stay; the next open of the conversation tries again.
    failed_.insert(key);
    co_return;
  }
  remember(key, coverFit(loaded, box, dpr));
  // The repainted bubble calls stored again and finds the picture at its first lookup.
  if (repaint_) repaint_();
}

ChatMediaGallery BubbleMedia::galleryAt(const ChatMessage& tapped) const {
  ChatMediaGallery out;
  if (!tapped.attachmentPath) return out;
  const AppLocalizations& t = *AppLocalizations::current();
  const auto& me = c_.read(profileProvider);
  const ProfileValue* mine = me.valueOrNull();
  // The profile may still be loading or may hold none; both reach viewerZoneOf as a null pointer.
  const QString zone = viewerZoneOf(mine && *mine ? &**mine : nullptr);
  ContainerOnce reader{c_};
  const ProfilesById profiles = orgProfilesNow(reader);
  for (const ChatMessage& m : messages_()) {
    if (m.kind != MessageKind::media || !m.attachmentPath || m.deletedAt) continue;
    // Taken before the item is added, so it counts the kept media and not the messages. With a
    // text, a photo, a voice note and then the tapped video, the items are photo and video and the
    // index is 1.
    if (m.id == tapped.id) out.index = int(out.items.size());
    const QString path = *m.attachmentPath;
    const Profile* sender = profiles.find(m.senderId);
    out.items.append(MediaItem{.link = freshLinkFrom(c_, chatAttachmentUrlProvider(path)),
                               .cacheKey = m.attachmentIsVideo ? std::nullopt : std::optional(path),
                               .caption = mediaCaption(t, m.createdAt, std::nullopt, zone,
                                                       sender ? sender->name() : std::nullopt, m.body),
                               .isVideo = m.attachmentIsVideo});
  }
  if (out.items.isEmpty()) {
    // Not in the loaded run (a search hit, a pin): it opens alone.
    const QString path = *tapped.attachmentPath;
    const Profile* sender = profiles.find(tapped.senderId);
    out.items.append(MediaItem{.link = freshLinkFrom(c_, chatAttachmentUrlProvider(path)),
                               .cacheKey = tapped.attachmentIsVideo ? std::nullopt : std::optional(path),
                               .caption = mediaCaption(t, tapped.createdAt, std::nullopt, zone,
                                                       sender ? sender->name() : std::nullopt, tapped.body),
                               .isVideo = tapped.attachmentIsVideo});
  }
  return out;
}

QCoro::Task<void> BubbleMedia::openMedia(ChatMessage m) {
  if (!m.attachmentPath || !host_) co_return;
  ChatMediaGallery gallery = galleryAt(m);
  QWidget* from = host_;
  // The hook replaces the real viewer when it is set. The app:: prefix is needed because this
  // method hides the free function of the same name.
  auto opening = openMediaHook ? openMediaHook(from, gallery.index, std::move(gallery.items))
                               : app::openMedia(from, gallery.index, std::move(gallery.items));
  co_await std::move(opening);
}

QCoro::Task<void> BubbleMedia::openFile(ChatMessage m) {
  if (!m.attachmentPath) co_return;
  QPointer<BubbleMedia> self(this);
  QPointer<QWidget> host = host_;
  const AppLocalizations& t = *AppLocalizations::current();
  const QString name = m.fileName().value_or(t.chatAttachFile());
  const QString mime = m.fileMime().value_or(QString());
  // Read before the first wait, so reporting a failure needs nothing but the host.
  const QString failedText = t.chatFileOpenFailed();
  bool opened = false;
  try {
    auto linking = c_.future(chatAttachmentUrlProvider(*m.attachmentPath));
    const QString link = co_await std::move(linking);
    if (!self || !host) co_return;
    auto opening = fileOpener()(host, name, mime, link);
    opened = co_await std::move(opening);
  } catch (...) {
    opened = false;
  }
  // A thrown error and an opener that answers false end in the same message. The check is on the
  // host alone, as no member is used after the opener returns.
  if (!opened && host) AppFeedback::error(host, failedText);
}

// --- Voice notes ---

std::shared_ptr<VoicePlayer> BubbleMedia::player() {
  std::shared_ptr<VoicePlayer> p = c_.read(voicePlayerProvider);
  // Subscribes when the provider hands out a player not yet listened to; asking again for the same
  // one adds no second set of listeners.
  if (p && p != listened_) listen(p);
  return p;
}

void BubbleMedia::listen(const std::shared_ptr<VoicePlayer>& p) {
  listened_ = p;
  QPointer<BubbleMedia> self(this);
  // Only the conversation that holds the playing note follows it.
  auto mine = [self]() -> std::optional<QString> {
    // A non-empty answer also proves that this object is alive, which is why the listeners below
    // use self without a check of their own. It is empty when nothing plays or when the note
    // belongs to another conversation.
    if (!self) return std::nullopt;
    const Playback<ChatMessage>& now = self->c_.read(playbackProvider);
    if (!now.messageId) return std::nullopt;
    for (const ChatMessage& m : self->messages_())
      if (m.id == *now.messageId) return now.messageId;
    return std::nullopt;
  };
  positionSub_ = p->position().listen([self, mine](const qint64& ms) {
    const auto id = mine();
    if (!id) return;
    self->positions_.insert(*id, ms);
    if (self->repaint_) self->repaint_();
  });
  // Clears the position and the busy mark before idle repaints, so the bubble goes back to its
  // resting look in one step.
  failedSub_ = p->failed().listen([self, mine](const QString&) {
    const auto id = mine();
    if (!id) return;
    self->positions_.remove(*id);
    self->busy_.remove(*id);
    self->idle();
    if (self->host_) AppFeedback::error(self->host_, uiTexts(self->host_).chatVoicePlayFailed());
  });
  completedSub_ = p->completed().listen([self, mine](const std::monostate&) {
    if (!mine()) return;
    [[maybe_unused]] auto going = self->playOn();
  });
}

void BubbleMedia::idle() {
  // Resets the shared state as a whole: the current note, the playing flag and the queue go
  // together.
  c_.notifier(playbackProvider).setState({});
  if (repaint_) repaint_();
}

VoiceLook BubbleMedia::voice(const QString& messageId) const {
  const Playback<ChatMessage>& now = c_.read(playbackProvider);
  VoiceLook look;
  look.current = now.messageId == messageId;
  look.playing = look.current && now.playing;
  look.busy = busy_.contains(messageId);
  // A remembered position shows just for the current note; others stand at 0 even if a value is
  // still stored for them.
  look.positionMs = look.current ? positions_.value(messageId, 0) : 0;
  // Reported beside the position, not in its place, so playback can go on updating the one while
  // the finger moves the other.
  if (drag_ && drag_->first == messageId) look.dragMs = drag_->second;
  look.noOutput = noOutput_;
  return look;
}

QList<ChatMessage> BubbleMedia::followingOf(const QString& messageId) const {
  const QList<ChatMessage> all = messages_();
  // A note that is not among the loaded messages gets an empty queue, so playback ends with it.
  for (qsizetype i = 0; i < all.size(); ++i)
    if (all[i].id == messageId) return followingVoiceNotes(all, i, playsOn);
  return {};
}

// A null answer covers both a missing player and one with nothing to sound on, so the callers need
// a single test.
std::shared_ptr<VoicePlayer> BubbleMedia::soundingPlayer() {
  std::shared_ptr<VoicePlayer> p = player();
  if (p && !p->hasOutput()) {
    // Nothing to hear it on: the bubbles say so rather than pretend to play.
    noOutput_ = true;
    if (repaint_) repaint_();
    return nullptr;
  }
  return p;
}

void BubbleMedia::toggleVoice(const ChatMessage& m) {
  if (!m.attachmentPath) return;
  const std::shared_ptr<VoicePlayer> p = soundingPlayer();
  if (!p) return;
  const Playback<ChatMessage> now = c_.read(playbackProvider);
  if (now.messageId == m.id) {
    // Pausing or resuming ends the run: only this note goes on.
    [[maybe_unused]] auto call = quietly(now.playing ? p->pause() : p->resume());
    // The state changes at once, without waiting for the player, so the button answers the tap
    // immediately.
    c_.notifier(playbackProvider).setState({.messageId = m.id, .playing = !now.playing, .queue = {}});
    if (repaint_) repaint_();
    return;
  }
  // A second tap while the link is still being fetched must not start the note twice.
  if (busy_.contains(m.id)) return;
  [[maybe_unused]] auto starting = startVoice(m, std::nullopt);
}

void BubbleMedia::dragVoice(const ChatMessage& m, std::optional<qint64> positionMs) {
  // There is one drag at a time, and a new one replaces the old. No position means the drag is
  // over, and it is cleared just by the note that owns it.
  if (positionMs && m.attachmentPath) drag_ = std::make_pair(m.id, *positionMs);
  else if (drag_ && drag_->first == m.id) drag_.reset();
  if (repaint_) repaint_();
}

void BubbleMedia::seekVoice(const ChatMessage& m, qint64 positionMs) {
  // The bar stays where it was let go.
  if (drag_ && drag_->first == m.id) drag_.reset();
  if (!m.attachmentPath) return;
  const std::shared_ptr<VoicePlayer> p = soundingPlayer();
  if (!p) return;
  // Stored before the player answers; otherwise the bar of the current note would jump back until
  // the next position report.
  positions_.insert(m.id, positionMs);
  const Playback<ChatMessage> now = c_.read(playbackProvider);
  if (now.messageId == m.id) {
    [[maybe_unused]] auto seeking = quietly(p->seek(positionMs));
    if (repaint_) repaint_();
    return;
  }
  if (busy_.contains(m.id)) return;
  [[maybe_unused]] auto starting = startVoice(m, positionMs);
}

QCoro::Task<void> BubbleMedia::startVoice(ChatMessage m, std::optional<qint64> at) {
  QPointer<BubbleMedia> self(this);
  const QString id = m.id;
  // Both callers have checked the attachment path, which is read below without a test. The busy
  // mark lasts until the note sounds or fails.
  busy_.insert(id);
  if (repaint_) repaint_();
  try {
    auto linking = c_.future(chatAttachmentUrlProvider(*m.attachmentPath));
    const QString link = co_await std::move(linking);
    if (!self) co_return;
    // The local copy keeps the player alive through the waits that follow. Up to the next check of
    // self just locals are used.
    const std::shared_ptr<VoicePlayer> p = player();
    auto stopping = p->stop();
    co_await std::move(stopping);
    auto playing = p->play(QUrl(link));
    co_await std::move(playing);
    // The seek has to follow play, which is what gives the player its new source; before that it
    // would apply to the old one.
    if (at) {
      auto seeking = p->seek(*at);
      co_await std::move(seeking);
    }
    if (!self) co_return;
    positions_.insert(id, at.value_or(0));
    // Published after the player has started, so the earlier note stays current until then. The
    // queue is fixed here: notes that arrive later do not join the run.
    c_.notifier(playbackProvider).setState({.messageId = id, .playing = true, .queue = followingOf(id)});
  } catch (...) {
    if (!self) co_return;
    positions_.remove(id);
    idle();
    if (host_) AppFeedback::error(host_, uiTexts(host_).chatVoicePlayFailed());
  }
  // Success and failure both come through here, so a note that failed can be tapped again.
  busy_.remove(id);
  if (repaint_) repaint_();
}

QCoro::Task<void> BubbleMedia::playOn() {
  QPointer<BubbleMedia> self(this);
  // A copy, because the shared state may change during the waits below. The finished note's
  // position is dropped so that its bar starts from 0 next time.
  const Playback<ChatMessage> now = c_.read(playbackProvider);
  if (now.messageId) positions_.remove(*now.messageId);
  if (now.queue.isEmpty()) {
    idle();
    co_return;
  }
  // The queue shortens by one at each step: with B, C and D waiting, B plays and C and D are kept
  // for the next completion.
  const ChatMessage next = now.queue.first();
  const QList<ChatMessage> rest = now.queue.mid(1);
  try {
    auto linking = c_.future(chatAttachmentUrlProvider(next.attachmentPath.value_or(QString())));
    const QString link = co_await std::move(linking);
    if (!self) co_return;
    auto playing = player()->play(QUrl(link));
    co_await std::move(playing);
    if (!self) co_return;
    positions_.insert(next.id, 0);
    // The new state is set once the next note sounds. Its completion leads back here through the
    // listener, until the queue is empty and idle ends the run.
    c_.notifier(playbackProvider).setState({.messageId = next.id, .playing = true, .queue = rest});
  } catch (...) {
    // The run stops quietly.
    if (self) idle();
    co_return;
  }
  if (repaint_) repaint_();
}

}  // namespace app
