/*
 * Shows the photos and videos picked for a chat one at a time, lets the user caption, crop, draw
 * on or remove them, and hands back the final list, or nothing when the sheet is closed. The state
 * is items_ and current_: refresh() rebuilds the top bar, the preview and the strip from them,
 * while the caption field stays and writes each edit straight into the current item. Code that
 * changes current_ therefore has to load that item's caption and then refresh. Sending and closing
 * both end in done(), which answers the waiting showMediaSendSheet() and takes the page away.
 */
#include "app/features/chat/ui/media_send_sheet.h"

#include "app/features/chat/logic/send_rules.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/media/completer.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/chat/ui/conversation/mention_picker.h"
#include "app/features/chat/ui/photo_crop_page.h"
#include "app/features/chat/ui/photo_markup_page.h"
#include "app/l10n/app_localizations.h"
#include "app/core/ui/paint/ui_paint.h"
#include "platform/ui/navigator.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

const QColor kSheetDark(15, 14, 12);
const QColor kSheetCream(242, 236, 224);
const QColor kSheetRing(228, 193, 133);

// The recipient's face on the sheet's dark bar. Avatars are dark discs themselves, so a light rim
// shows where the disc ends.
class FaceSeat : public QWidget {
 public:
  static constexpr int kSide = 22;
  explicit FaceSeat(QWidget* face) {
    setObjectName(QStringLiteral("media-send-face"));
    setFixedSize(kSide, kSide);
    // The seat becomes the face's parent, so the face is destroyed together with it.
    face->setParent(this);
    face->setFixedSize(kSide, kSide);
    face->move(0, 0);
    auto* rim = new Rim(this);
    rim->setGeometry(rect());
    rim->raise();
  }

 private:
  // The rim is a child of its own because children paint over their parent: drawn by the seat
  // itself, it would vanish under the face.
  class Rim : public QWidget {
   public:
    explicit Rim(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      QColor rim = kSheetCream;
      rim.setAlphaF(0.6);
      p.setPen(QPen(rim, 1.5));
      p.setBrush(Qt::NoBrush);
      // Moved in by half the 1.5 px pen, so the stroke is not cut at the widget's edge.
      p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
  };
};

// Names a picture by its content. Sizes stored under this key stay right when items are removed
// and their indexes shift, and two items with the same bytes share one entry.
QString bytesKey(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// Decodes no wider than `width` and never enlarges. Empty or unreadable bytes give a null image,
// for which the preview and the thumbnails draw the video glyph.
QImage decodeAt(const QByteArray& bytes, int width) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  // The size is the stored one, before the orientation is applied. With a width of 1080, a 4000 by
  // 3000 picture is read at 1080 by 810 and, if marked as turned, comes out 810 by 1080. The floor
  // of 1 keeps very flat pictures valid: 5000 by 2 at width 168 would round to a height of 0.
  if (size.isValid() && size.width() > width)
    reader.setScaledSize(QSize(width, std::max(1, int(std::lround(double(size.height()) * width / size.width())))));
  return reader.read();
}

// The big picture of the current item, fitted whole into a dark rounded box.
class Preview : public QWidget {
 public:
  Preview(QImage picture, bool video) : picture_(std::move(picture)), video_(video) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = QRectF(rect()).adjusted(54, 18, -54, -18);
    // Without a picture the box takes a 240 by 320 shape, so there is still a frame for the glyph.
    const QSizeF content = picture_.isNull() ? QSizeF(240, 320) : QSizeF(picture_.size());
    const QRectF box = fitRectFor(content, area.size()).translated(area.topLeft());
    QPainterPath clip;
    clip.addRoundedRect(box, 22, 22);
    p.fillPath(clip, QColor(30, 28, 25));
    if (!picture_.isNull()) {
      p.save();
      p.setClipPath(clip);
      p.drawImage(box, picture_);
      p.restore();
    } else {
      QColor faint = Qt::white;
      faint.setAlphaF(0.54);
      LumoIcon::paint(p, QRectF(box.center() - QPointF(32, 32), QSizeF(64, 64)), LumoGlyph::video, faint, 64);
    }
    // The edge is stroked after the clip is lifted; under the clip its outer half would be lost.
    p.setPen(QPen(QColor(255, 255, 255, 20), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip);
    if (video_) {
      p.setPen(QPen(Qt::white, 3));
      p.drawEllipse(box.center(), 32, 32);
      QPainterPath play;
      // The triangle runs from 9 left to 15 right of the middle, which puts its centroid at (-9 -
      // 9 + 15) / 3 = -1, close to the ring's centre.
      play.moveTo(box.center() + QPointF(-9, -14));
      play.lineTo(box.center() + QPointF(15, 0));
      play.lineTo(box.center() + QPointF(-9, 14));
      play.closeSubpath();
      p.fillPath(play, Qt::white);
    }
  }

 private:
  QImage picture_;
  bool video_;
};

// One thumbnail of the strip, ringed when current, with its remove button.
class Thumb : public QWidget {
 public:
  Thumb(QImage picture, bool current, std::function<void()> onTap, std::function<void()> onRemove, int index)
      : picture_(std::move(picture)), current_(current), onTap_(std::move(onTap)) {
    // The picture takes 56 of the 62 px, at the bottom left. The 20 px remove button starts at x
    // 42 and y 0, so it hangs 6 px over the picture's top and right edges.
    setFixedSize(62, 62);
    setObjectName(QStringLiteral("media-thumb-") + QString::number(index));
    setCursor(Qt::PointingHandCursor);
    auto* remove = new RemoveDot(std::move(onRemove));
    remove->setObjectName(QStringLiteral("media-remove-") + QString::number(index));
    remove->setParent(this);
    remove->move(width() - 20, 0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 6, 56, 56);
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    p.fillPath(clip, QColor(30, 28, 25));
    if (!picture_.isNull()) {
      p.save();
      p.setClipPath(clip);
      // Covers the square and lets the clip cut what sticks out, unlike the preview, which shows
      // the picture whole.
      const QSizeF cover = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(box.center() - QPointF(cover.width() / 2, cover.height() / 2), cover), picture_);
      p.restore();
    } else {
      QColor faint = Qt::white;
      faint.setAlphaF(0.54);
      LumoIcon::paint(p, box.adjusted(16, 16, -16, -16), LumoGlyph::video, faint, 24);
    }
    if (current_) {
      p.setPen(QPen(kSheetRing, 2));
      p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Counts only when the release is still inside, so sliding off the thumbnail cancels the tap.
    if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  class RemoveDot : public QWidget {
   public:
    explicit RemoveDot(std::function<void()> onTap) : onTap_(std::move(onTap)) {
      setFixedSize(20, 20);
      setCursor(Qt::PointingHandCursor);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(rect()));
      LumoIcon::paint(p, QRectF(3, 3, 14, 14), LumoGlyph::close, Qt::black, 14);
    }
    // Handling the release here also accepts it, so it does not go on to the thumbnail below and
    // select the item that is being removed.
    void mouseReleaseEvent(QMouseEvent* e) override {
      if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }

   private:
    std::function<void()> onTap_;
  };
  QImage picture_;
  bool current_;
  std::function<void()> onTap_;
};

// Empties a layout together with its widgets and nested layouts. Deleting a layout item does not
// delete its widget, so the two are handled separately.
void clearBox(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    // A tap on a thumbnail or its remove button leads back here while that widget's own event
    // handler is still running. Deleting it at once would pull the handler and its callback from
    // under the call, so it waits for the event loop.
    if (item->widget()) item->widget()->deleteLater();
    if (item->layout()) clearBox(item->layout());
    delete item;
  }
}

}  // namespace

// Decides whether crop and markup are offered, and edit() checks it again. An item with no bytes
// is not a still even when nothing marks it as a video.
bool isStillPhoto(const MediaToSend& item) {
  return !item.videoPath && !item.photo.isVideo && !item.photo.bytes.isEmpty();
}

// A poster comes before the item's own bytes, and an empty poster counts as none. measure() and
// withSizes() both key sizes by this result, so they have to keep using the same choice.
QByteArray pictureBytesOf(const MediaToSend& item) {
  if (item.photo.posterBytes && !item.photo.posterBytes->isEmpty()) return *item.photo.posterBytes;
  return item.photo.bytes;
}

std::optional<QSizeF> previewSizeOf(const QByteArray& picture) {
  if (picture.isEmpty()) return std::nullopt;
  QByteArray copy = picture;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return std::nullopt;
  // The reader reports the size before rotation. The Rotate90 bit is also part of the 270 degree
  // and the mirrored quarter turns, so one test covers them all: a stored 4000 by 3000 with a
  // quarter turn becomes 3000 by 4000 and is then limited to 1080 by 1440.
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
  if (size.width() > 1080) return QSizeF(1080, std::round(double(size.height()) * 1080 / size.width()));
  return QSizeF(size);
}

// Builds the parts that stay for the sheet's life: the empty holders for bar, preview and strip,
// then the foot with recipient, caption and send button. refresh() fills the holders and updates
// send_, so it has to come last.
MediaSendSheet::MediaSendSheet(QList<MediaToSend> items, std::optional<QString> recipientName, QWidget* toFace,
                               QWidget* parent)
    : QWidget(parent), items_(std::move(items)), recipientName_(std::move(recipientName)) {
  setObjectName(QStringLiteral("media-send-sheet"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kSheetDark);
  setPalette(pal);
  const AppLocalizations& t = uiTexts(this);
  QPointer<MediaSendSheet> self(this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  top_ = new QWidget;
  // The layout installs itself on top_. refresh() casts it back to QHBoxLayout, as it does with
  // the strip's, so these types have to stay in step.
  new QHBoxLayout(top_);
  top_->layout()->setContentsMargins(12, 8, 12, 8);
  v->addWidget(top_);
  preview_ = new QWidget;
  new QVBoxLayout(preview_);
  preview_->layout()->setContentsMargins(0, 0, 0, 0);
  v->addWidget(preview_, 1);
  strip_ = new QWidget;
  new QHBoxLayout(strip_);
  strip_->layout()->setContentsMargins(12, 0, 12, 0);
  strip_->layout()->setSpacing(8);
  strip_->setFixedHeight(68);
  v->addWidget(strip_);
  auto* bottom = new QWidget;
  auto* outer = new QVBoxLayout(bottom);
  outer->setContentsMargins(withFoot(this, QMargins(12, 8, 12, 12)));
  outer->setSpacing(8);
  // The mention picker's room: it pushes the preview up rather than covering the strip.
  mentionRoom_ = new QWidget;
  mentionRoom_->hide();
  outer->addWidget(mentionRoom_);
  foot_ = new QWidget;
  auto* bv = new QVBoxLayout(foot_);
  bv->setContentsMargins(0, 0, 0, 0);
  bv->setSpacing(8);
  outer->addWidget(foot_);
  if (recipientName_) {
    auto* to = new QHBoxLayout;
    to->setSpacing(6);
    to->addWidget(new StyledText(t.chatSendTo(), [] { return AppType::style(500, 13, QColor(242, 236, 224, 150)); }));
    if (toFace) to->addWidget(new FaceSeat(toFace));
    auto* name = new StyledText(*recipientName_, [] { return AppType::style(600, 13, kSheetCream); });
    name->setNoWrap(true);
    name->setObjectName(QStringLiteral("media-send-to"));
    to->addWidget(name, 1);
    bv->addLayout(to);
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  caption_ = new QLineEdit;
  caption_->setObjectName(QStringLiteral("media-caption"));
  caption_->setPlaceholderText(t.chatAddCaption());
  caption_->setFrame(false);
  caption_->setMinimumHeight(44);
  caption_->setFont(fieldFont(AppType::style(400, 15)));
  QPalette cp = caption_->palette();
  cp.setColor(QPalette::Base, QColor(255, 255, 255, 26));
  cp.setColor(QPalette::Text, kSheetCream);
  cp.setColor(QPalette::PlaceholderText, QColor(242, 236, 224, 120));
  caption_->setPalette(cp);
  caption_->setTextMargins(12, 0, 12, 0);
  // Capped at 4000 code points, not UTF-16 units: a caption of emoji may be as long as one of letters.
  connect(caption_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Text set by setCaption() skips the cap. When an edit is cut, setCaption() enters this
    // handler again with the shortened text, and that inner call stores it; the outer one must
    // return, or it would put the long text back into the item.
    if (!settingCaption_) {
      const QString capped = capChatBody(captionBefore_, text);
      if (capped.size() != text.size()) {
        setCaption(capped);
        return;
      }
    }
    // Kept equal to the field's text, because the next edit is capped against what stood there
    // before it.
    captionBefore_ = text;
    if (current_ >= 0 && current_ < items_.size()) items_[current_] = items_[current_].withCaption(text);
  });
  row->addWidget(caption_, 1);
  send_ = new PhotoPill({.label = t.chatSendCount(int(items_.size())),
                         .onTap = [self] { if (self) self->send(); },
                         .glyph = LumoGlyph::arrowUp,
                         .key = QStringLiteral("media-send")});
  row->addWidget(send_);
  bv->addLayout(row);
  v->addWidget(bottom);
  for (const MediaToSend& item : items_) measure(item);
  if (!items_.isEmpty()) setCaption(items_.first().caption);
  refresh();
}

// An empty list makes no overlay, but once there is one, an empty list is passed on so that
// earlier members do not linger. The overlay is made once and attached to the caption field and
// the foot.
void MediaSendSheet::offerMentions(QList<Profile> members, bool showEveryone) {
  if (members.isEmpty() && !mentions_) return;
  if (!mentions_) {
    mentions_ = new MentionOverlay(caption_, foot_, this);
    mentions_->setMaxListHeight(130);  // with the card's edges and shadow, 140 at most
    mentions_->installEventFilter(this);
  }
  mentions_->setMembers(std::move(members), showEveryone);
}

bool MediaSendSheet::eventFilter(QObject* watched, QEvent* e) {
  if (watched == mentions_ && (e->type() == QEvent::Show || e->type() == QEvent::Hide || e->type() == QEvent::Resize)) {
    // The overlay stands 4 above the foot; its top 8 are shadow room, which the block's spacing gives.
    const bool shown = e->type() != QEvent::Hide && mentions_->isVisible();
    // An overlay 140 high reaches 144 above the foot. The layout's spacing already gives 8 of
    // that, so the room takes 136.
    if (shown) mentionRoom_->setFixedHeight(std::max(0, mentions_->height() - 4));
    mentionRoom_->setVisible(shown);
  }
  // The filter only watches; the base call lets the event go on to the overlay.
  return QWidget::eventFilter(watched, e);
}

// A picture whose size cannot be read gets no entry, and withSizes() then leaves that item's own
// size as it is.
void MediaSendSheet::measure(const MediaToSend& item) {
  const QByteArray picture = pictureBytesOf(item);
  if (picture.isEmpty()) return;
  if (const std::optional<QSizeF> size = previewSizeOf(picture)) sizes_.insert(bytesKey(picture), *size);
}

// Has to run after every change to items_ or current_. It leaves the caption field alone, so the
// text and the cursor survive a rebuild.
void MediaSendSheet::refresh() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<MediaSendSheet> self(this);
  // Points into items_ and is good only during this call; the callbacks below take the guarded
  // sheet or an index instead.
  const MediaToSend* item = current_ >= 0 && current_ < items_.size() ? &items_[current_] : nullptr;
  auto* top = static_cast<QHBoxLayout*>(top_->layout());
  clearBox(top);
  top->addWidget(new PhotoDisc(LumoGlyph::close, t.commonClose(), [self] { if (self) self->close(); },
                               QStringLiteral("media-send-close")));
  top->addSpacing(52);
  auto* title = new StyledText(t.chatPreviewTitle(int(items_.size())), [] { return AppType::style(600, 17, kSheetCream); });
  title->setAlignment(Qt::AlignCenter);
  title->setShrinkToFit(true);
  top->addWidget(title, 1);
  if (item && isStillPhoto(*item)) {
    top->addWidget(new PhotoDisc(LumoGlyph::fitAll, t.chatCropOpen(), [self] { if (self) (void)self->crop(); },
                                 QStringLiteral("media-crop")));
    top->addSpacing(8);
    top->addWidget(new PhotoDisc(LumoGlyph::pencil, t.chatMarkupDraw(), [self] { if (self) (void)self->markup(); },
                                 QStringLiteral("media-markup")));
  } else {
    // Fills the place of the two tools, so the title does not slide to the side for an item that
    // cannot be edited.
    top->addSpacing(96);
  }
  clearBox(preview_->layout());
  if (item) {
    // The play mark needs a real sign of a video: an item that merely has no bytes is not a still,
    // but gets no mark.
    auto* page = new Preview(decodeAt(pictureBytesOf(*item), 1080), !isStillPhoto(*item) && (item->photo.isVideo || item->videoPath));
    page->setObjectName(QStringLiteral("media-preview-") + QString::number(current_));
    preview_->layout()->addWidget(page);
  }
  auto* strip = static_cast<QHBoxLayout*>(strip_->layout());
  clearBox(strip);
  strip_->setVisible(items_.size() >= 2);
  if (items_.size() >= 2) {
    // Each thumbnail remembers its index, which holds only until the list changes; removing an
    // item rebuilds the strip with new ones. Pictures are decoded at 168, three times the 56 px
    // they are drawn at.
    for (int i = 0; i < items_.size(); ++i)
      strip->addWidget(new Thumb(decodeAt(pictureBytesOf(items_[i]), 168), i == current_,
                                 [self, i] { if (self) self->showItem(i); }, [self, i] { if (self) self->remove(i); }, i));
    strip->addStretch(1);
  }
  send_->setOptions({.label = t.chatSendCount(int(items_.size())),
                     .onTap = [self] { if (self) self->send(); },
                     .glyph = LumoGlyph::arrowUp,
                     .key = QStringLiteral("media-send")});
}

void MediaSendSheet::setCaption(const QString& text) {
  // An item's own caption is shown whole, even one over the limit; only edits are capped.
  settingCaption_ = true;
  // setText() emits textChanged before it returns, so the flag is up exactly while the handler
  // runs for this text.
  caption_->setText(text);
  settingCaption_ = false;
}

void MediaSendSheet::showItem(int index) {
  // An index past either end is ignored, which is what stops a swipe at the first and the last
  // item.
  if (index == current_ || index < 0 || index >= items_.size()) return;
  // current_ has to move before the caption is set: the text handler writes into items_[current_]
  // and would otherwise overwrite the caption of the item being left.
  current_ = index;
  setCaption(items_[current_].caption);
  refresh();
}

void MediaSendSheet::remove(int index) {
  if (index < 0 || index >= items_.size()) return;
  // Removing the only item closes the sheet like a cancel, so the caller never gets an empty list
  // from here.
  if (items_.size() == 1) {
    done(std::nullopt);
    return;
  }
  items_.removeAt(index);
  // Keeps the index inside the shorter list: when the last of three is current and removed,
  // current_ goes from 2 to 1.
  if (current_ >= items_.size()) current_ = int(items_.size()) - 1;
  setCaption(items_[current_].caption);
  refresh();
}

// Works on copies and adds the measured size to each item that has one, found by the picture's
// content.
QList<MediaToSend> MediaSendSheet::withSizes() const {
  QList<MediaToSend> out;
  for (const MediaToSend& item : items_) {
    MediaToSend copy = item;
    const QByteArray picture = pictureBytesOf(item);
    if (!picture.isEmpty())
      if (auto it = sizes_.constFind(bytesKey(picture)); it != sizes_.constEnd()) copy.size = *it;
    out.append(copy);
  }
  return out;
}

void MediaSendSheet::send() { done(withSizes()); }
void MediaSendSheet::close() { done(std::nullopt); }

void MediaSendSheet::done(std::optional<QList<MediaToSend>> result) {
  // The callback is taken out of the member before it is called, so a second or nested call finds
  // it empty. It also has to run before the route goes, because the sheet's destruction answers
  // with nothing.
  if (onDone_) std::exchange(onDone_, {})(std::move(result));
  if (pobi::Route* route = pobi::Route::of(this); route && route->isActive()) route->navigator()->removeRoute(route);
}

QCoro::Task<void> MediaSendSheet::crop() { return edit(true); }
QCoro::Task<void> MediaSendSheet::markup() { return edit(false); }

// Opens the crop or the markup page on the current still and puts the result back in its place.
// editing_ keeps a second tap from opening another page while one is up.
QCoro::Task<void> MediaSendSheet::edit(bool cropping) {
  if (editing_) co_return;
  // Remembered before the wait: the result belongs to this item even if another has become current
  // by then.
  const int index = current_;
  if (index < 0 || index >= items_.size() || !isStillPhoto(items_[index])) co_return;
  editing_ = true;
  QPointer<MediaSendSheet> self(this);
  // A copy, because a reference into items_ might not survive changes to the list during the wait.
  const PickedPhoto photo = items_[index].photo;
  std::optional<PickedPhoto> edited;
  if (cropping) {
    auto opening = showPhotoCropPage(this, photo);
    edited = co_await std::move(opening);
  } else {
    auto opening = showPhotoMarkupPage(this, photo);
    edited = co_await std::move(opening);
  }
  // The sheet can be destroyed while the page is open, so from here on members are reached only
  // through the checked pointer.
  if (!self) co_return;
  self->editing_ = false;
  // A cancelled edit changes nothing, and neither does one whose index no longer exists.
  if (!edited || index >= self->items_.size()) co_return;
  self->items_[index] = self->items_[index].withPhoto(*edited);
  // Edited bytes have a new key, so without measuring again withSizes() would find no size for
  // them.
  self->measure(self->items_[index]);
  self->refresh();
}

void MediaSendSheet::mousePressEvent(QMouseEvent* e) { pressAt_ = e->position(); }

void MediaSendSheet::mouseReleaseEvent(QMouseEvent* e) {
  // A sideways swipe over the preview moves to the next or the previous item.
  if (!pressAt_) return;
  const QPointF d = e->position() - *pressAt_;
  pressAt_.reset();
  // The move must be at least 60 px sideways and no less sideways than up or down: 80 across and
  // 30 down counts, 80 across and 100 down does not.
  if (std::abs(d.x()) < 60 || std::abs(d.x()) < std::abs(d.y())) return;
  // Dragging left means next in a left-to-right layout and previous in a right-to-left one.
  const bool forward = (d.x() < 0) != (layoutDirection() == Qt::RightToLeft);
  showItem(current_ + (forward ? 1 : -1));
}

// Pushes the sheet as a page and waits for its answer: the items with captions, edits and sizes,
// or nothing when it was closed.
QCoro::Task<std::optional<QList<MediaToSend>>> showMediaSendSheet(QWidget* context, QList<MediaToSend> items,
                                                                  std::optional<QString> recipientName,
                                                                  QList<Profile> members, bool showEveryone,
                                                                  QWidget* toFace) {
  Completer<std::optional<QList<MediaToSend>>> done;
  auto* sheet = new MediaSendSheet(std::move(items), std::move(recipientName), toFace);
  sheet->offerMentions(std::move(members), showEveryone);
  sheet->setOnDone([done](std::optional<QList<MediaToSend>> result) mutable { done.complete(std::move(result)); });
  // Covers a sheet that goes away without done(), for example when its route is removed from
  // outside; otherwise the caller would wait for ever. It also fires after a normal end, when the
  // answer has already been given.
  QObject::connect(sheet, &QObject::destroyed, [done]() mutable { done.complete(std::nullopt); });
  (void)pobi::Navigator::of(context, true)->pushRoute(sheet, pobi::RouteOptions{.kind = pobi::RouteKind::Page});
  auto waiting = done.future();
  co_return co_await std::move(waiting);
}

}  // namespace app
