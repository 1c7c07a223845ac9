/*
 * Paints a group chat's round picture and keeps it in step with the stored photo. Bytes handed in
 * directly are decoded once in the constructor; otherwise follow() runs under a watch scope, turns
 * the photo's path and link into an image source and fills image_ from the cache or a load.
 * paintEvent() draws image_ when it is set and a mark when it is not, so a missing photo needs no
 * state of its own.
 */
#include "app/features/chat/ui/group_avatar.h"

#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/media/media_cache.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "platform/ui/watch_scope.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace app {

QWidget* groupFaceOf(const ChannelSummary& chat, double radius, pobi::ProviderContainer* container) {
  if (chat.kind == ChannelKind::dm) return nullptr;
  return new GroupAvatar({.kind = chat.kind, .photoPath = chat.photoPath, .radius = radius, .container = container});
}

// Local bytes win over a stored photo: even when they do not decode, no path is watched and the
// mark is drawn.
GroupAvatar::GroupAvatar(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  const int side = int(std::round(2 * o_.radius));
  setFixedSize(side, side);
  if (o_.localBytes) {
    QImage decoded = QImage::fromData(*o_.localBytes);
    const int w = decodeWidth(o_.radius);
    if (!decoded.isNull() && decoded.width() > w) decoded = decoded.scaledToWidth(w, Qt::SmoothTransformation);
    image_ = QPixmap::fromImage(decoded);
    return;
  }
  if (!o_.photoPath || !o_.container) return;
  watch_ = new pobi::WatchScope(this, *o_.container, [this] { follow(); });
  // follow() goes through watch_, so the first run has to wait until the member is set.
  watch_->rebuildNow();
}

void GroupAvatar::follow() {
  const QString path = *o_.photoPath;
  const auto link = watch_->watch(chatAttachmentUrlProvider(path));
  const std::optional<QString> url = link.hasValue() ? std::optional(link.value()) : std::nullopt;
  const std::optional<StorageImageSource> source = storageImageFor(path, url, decodeWidth(o_.radius));
  if (!source || (loadedLink_ == url && !image_.isNull())) return;
  if (const QPixmap cached = cachedStorageImage(*source); !cached.isNull()) {
    image_ = cached;
    update();
    return;
  }
  loadedLink_ = url;
  QPointer<GroupAvatar> self(this);
  // What the load needs comes in as parameters, which a coroutine keeps in its own frame; captures
  // would be gone once follow() returns and this local lambda ends.
  auto load = [](QPointer<GroupAvatar> self, StorageImageSource source) -> QCoro::Task<void> {
    try {
      auto loading = loadStorageImage(std::move(source));
      const QPixmap picture = co_await std::move(loading);
      if (self) {
        self->image_ = picture;
        self->update();
      }
    } catch (...) {
      // The mark stays.
    }
  };
  (void)load(self, *source);
}

void GroupAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF disc(rect());
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::colors().ink);
  p.drawEllipse(disc);
  if (!image_.isNull()) {
    QPainterPath clip;
    clip.addEllipse(disc);
    p.setClipPath(clip);
    // Covers the disc and crops the rest: a 400 by 200 photo on a 52 px disc is drawn 104 by 52,
    // losing 26 at each side.
    const QSizeF scaled = QSizeF(image_.size()).scaled(disc.size(), Qt::KeepAspectRatioByExpanding);
    p.drawPixmap(QRectF(disc.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), image_,
                 QRectF(image_.rect()));
    return;
  }
  if (o_.kind == ChannelKind::general) {
    const TextStyle style = AppType::style(600, 0.75 * o_.radius, AppTheme::colors().gold);
    p.setFont(style.font);
    p.setPen(style.color);
    p.drawText(disc, Qt::AlignCenter, QStringLiteral("#"));
    return;
  }
  const double size = 0.8 * o_.radius;
  LumoIcon::paint(p, QRectF(disc.center() - QPointF(size / 2, size / 2), QSizeF(size, size)), LumoGlyph::peopleGroup,
                  AppTheme::colors().gold, size);
}

}  // namespace app
