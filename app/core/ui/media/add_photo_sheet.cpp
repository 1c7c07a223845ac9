/*
 * Lets a person take or pick photos and clips and hands them back as PickedPhoto items with their
 * bytes in memory. Library files pass through acceptLibraryStill or acceptLibraryVideo; camera
 * shots pass through capture() or the two stop methods, and in a multi sheet gather in taken_
 * until the tray returns them. AddPhotoSheet owns the state: render() rebuilds the parts around
 * the camera, and sync() sends a State snapshot to CameraLive, which draws it and calls back
 * through Actions. The sheet's coroutines can outlast it, so after a wait they test a QPointer
 * before touching it.
 */
#include "app/core/ui/media/add_photo_sheet.h"

#include "app/core/data/providers_of.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/media/device_camera.h"
#include "app/core/media/image_decode.h"
#include "app/core/media/leftovers.h"
#include "app/core/media/mime_types.h"
#include "app/core/media/photo_processing.h"
#include "app/core/media/video_codec.h"
#include "app/core/media/video_processing.h"
#include "app/core/platform/file_pick.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/camera_look.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/media/photo_review.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/channels/channels.h"
#include "platform/ui/desktop.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <chrono>

namespace app {

namespace L = CameraLook;

namespace {

// An exception_ptr can only be inspected by rethrowing it, so this throws and catches on the spot.
// A null pointer and exceptions of other types both give none, which callers read as "not a
// platform failure".
std::optional<QString> platformCode(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PlatformFailure& f) {
    return f.code;
  } catch (...) {
  }
  return std::nullopt;
}

std::optional<QString> extensionOf(const QString& name) {
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  // Rejects names where the dot starts or ends the name: ".hidden" and "photo." have no extension,
  // "photo.jpg" gives "jpg" and "a.tar.gz" gives "gz".
  if (dot <= 0 || dot == name.size() - 1) return std::nullopt;
  return name.mid(dot + 1);
}

std::optional<QString> mimeOfName(const QString& name) { return mimeForExtension(extensionOf(name)); }

// Judges by the file name's extension alone, without opening the file. A name with no known type
// counts as a still.
bool isVideoName(const QString& name) {
  const std::optional<QString> mime = mimeOfName(name);
  return mime && mime->startsWith(QLatin1String("video/"), Qt::CaseInsensitive);
}

// Reads the whole file into memory. None means it could not be opened; an empty file gives an
// empty array, not none.
std::optional<QByteArray> readPicked(const QString& path) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  return in.readAll();
}

// The picker's own failures: said once to the reporter; true when the failure was one of them.
bool pickerFailed(const std::exception_ptr& e, const PickReporter& report) {
  // False tells the caller that this was not the picker's own failure, and the caller then
  // rethrows it.
  if (!platformCode(e)) return false;
  // Another pick took this one's place, so it counts as handled but nothing is shown or reported.
  if (isSupersededPick(e)) return true;
  // Hand-over failures, such as refused photo access, still get the message below but are kept out
  // of the crash reports.
  if (!isPhotosHandOverFailure(e)) CrashReporting::report(QStringLiteral("library pick"), e);
  if (report) report([](const AppLocalizations& t) { return t.photoLoadFailed(); });
  return true;
}

}  // namespace

bool isSupersededPick(const std::exception_ptr& error) {
  const std::optional<QString> code = platformCode(error);
  return code && (*code == QLatin1String("already_active") || *code == QLatin1String("multiple_request"));
}

bool isPhotosHandOverFailure(const std::exception_ptr& error) {
  const std::optional<QString> code = platformCode(error);
  return code && (*code == QLatin1String("invalid_image") || *code == QLatin1String("photo_access_denied"));
}

QCoro::Task<std::optional<PickedPhoto>> acceptLibraryStill(pobi::PickedFile file, PickReporter report) {
  // The file is read completely before anything else, so the steps after it work on the bytes and
  // no longer need the path. An unreadable file is reported and gives none.
  const std::optional<QByteArray> bytes = readPicked(file.path);
  if (!bytes) {
    if (report) report([](const AppLocalizations& t) { return t.photoLoadFailed(); });
    co_return std::nullopt;
  }
  // Comes after the read on purpose: from here on the file on disk is not used again.
  [[maybe_unused]] auto discarding = Leftovers::discard(file.path);
  const std::optional<QString> mime = mimeOfName(file.name);
  auto processing = processPickedPhoto(*bytes, mime, file.name, kPhotoMaxEdge);
  // None means the image could not be processed here, which is no failure for the user: the
  // original bytes go on under the original name and type.
  const std::optional<ProcessedPhoto> small = co_await std::move(processing);
  if (small) co_return PickedPhoto{.name = small->fileName, .bytes = small->bytes, .mimeType = small->mimeType};
  // Not decodable here: kept as read, for the server to store.
  co_return PickedPhoto{.name = file.name, .bytes = *bytes, .mimeType = mime};
}

// Checks the length first, then the size, and gives the file to Leftovers::discard on every way
// out. A failure in between is caught and turned into one message, so the caller sees either an
// item or none and no exception from the checks or the read.
QCoro::Task<std::optional<PickedPhoto>> acceptLibraryVideo(pobi::PickedFile file, PickReporter report) {
  std::optional<PickedPhoto> out;
  try {
    if (!file.path.isEmpty()) {
      const std::optional<qint64> micros = videoDurationMicros(file.path);
      // A clip whose length cannot be determined is let through; only a known length that is too
      // long is refused. This happens before the read, so a long clip is not loaded into memory
      // first.
      if (micros && !videoDurationOk(std::chrono::microseconds(*micros))) {
        if (report) report([](const AppLocalizations& t) { return t.attachVideoTooLong(60); });
        [[maybe_unused]] auto discarding = Leftovers::discard(file.path);
        co_return std::nullopt;
      }
    }
    const std::optional<QByteArray> bytes = readPicked(file.path);
    // Thrown to reach the general handler below, which says the video failed. An empty path skips
    // the length check and ends here too.
    if (!bytes) throw std::runtime_error("video unreadable");
    if (bytes->size() > kLibraryVideoMaxBytes) {
      if (report) report([](const AppLocalizations& t) { return t.attachVideoTooBig(25); });
    } else {
      out = PickedPhoto{.name = file.name, .bytes = *bytes, .mimeType = mimeOfName(file.name), .isVideo = true};
    }
  } catch (const VideoTooBigException&) {
    if (report) report([](const AppLocalizations& t) { return t.attachVideoTooBig(25); });
  } catch (...) {
    if (report) report([](const AppLocalizations& t) { return t.attachVideoFailed(); });
  }
  [[maybe_unused]] auto discarding = Leftovers::discard(file.path);
  co_return out;
}

// None covers both a closed picker and a failure that has been reported. A failure that is not the
// picker's own goes on to the caller, who must expect an exception.
QCoro::Task<std::optional<PickedPhoto>> pickLibraryMedia(bool allowVideo, PickReporter report) {
  std::optional<pobi::PickedFile> file;
  try {
    auto awaiting1 = pickOneFile(allowVideo ? pobi::FilePicker::Kind::media : pobi::FilePicker::Kind::image);
    file = co_await std::move(awaiting1);
  } catch (...) {
    if (pickerFailed(std::current_exception(), report)) co_return std::nullopt;
    throw;
  }
  if (!file) co_return std::nullopt;
  if (isVideoName(file->name)) {
    auto awaiting2 = acceptLibraryVideo(*file, report);
    co_return co_await std::move(awaiting2);
  }
  auto awaiting3 = acceptLibraryStill(*file, report);
  co_return co_await std::move(awaiting3);
}

// Takes the files one at a time, in picked order, so only one is being processed at any moment and
// the result keeps that order. Files that fail are left out after their own message, so the list
// can be shorter than the pick, or empty.
QCoro::Task<QList<PickedPhoto>> pickLibraryPhotosMany(bool allowVideo, PickReporter report) {
  QList<pobi::PickedFile> files;
  try {
    auto awaiting4 = pickManyFiles(allowVideo ? pobi::FilePicker::Kind::media : pobi::FilePicker::Kind::image);
    files = co_await std::move(awaiting4);
  } catch (...) {
    if (pickerFailed(std::current_exception(), report)) co_return QList<PickedPhoto>{};
    throw;
  }
  // Cut before any file is read, so the surplus costs no work. The first kPickLimit files are kept
  // and the message is given once.
  if (files.size() > kPickLimit) {
    if (report) report([](const AppLocalizations& t) { return t.chatTooManyMedia(kPickLimit); });
    files = files.mid(0, kPickLimit);
  }
  QList<PickedPhoto> out;
  for (const pobi::PickedFile& f : files) {
    const bool video = isVideoName(f.name);
    // A video that comes back from an images-only pick is skipped without a message.
    if (video && !allowVideo) continue;
    auto awaiting5 = video ? acceptLibraryVideo(f, report) : acceptLibraryStill(f, report);
    std::optional<PickedPhoto> one = co_await std::move(awaiting5);
    if (one) out << *one;
  }
  co_return out;
}

// Minutes without padding, seconds with two digits: 75 seconds gives "1:15" and 5 gives "0:05".
// Negative input counts as zero, and there are no hours, so 3600 gives "60:00".
QString recordingClock(std::chrono::seconds elapsed) {
  const qint64 s = std::max<qint64>(0, elapsed.count());
  return QString::number(s / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
}

// ---- sheet

namespace add_photo_views {

namespace {

// The camera's place without a picture: a dark rounded area saying why, or that it is getting ready.
class CameraPlaceholder : public QWidget {
 public:
  CameraPlaceholder(bool video, bool preparing, bool unavailable) : video_(video), preparing_(preparing) {
    setObjectName(QStringLiteral("camera-placeholder"));
    const AppLocalizations& t = uiTexts(this);
    // Preparing wins over unavailable, and starting is what remains. The text is fixed here, so a
    // change of state needs a new placeholder, which render() builds.
    text_ = preparing ? t.attachPreparingVideo() : unavailable ? t.attachCameraUnavailable() : t.attachCameraStarting();
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (preparing_) spinner_ = new BusySpinner(L::kCameraGlyph, L::cameraText(), QColor(255, 255, 255, 40), this);
  }
  [[nodiscard]] QString text() const { return text_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The spinner ends 6 above the middle and the text starts 4 below it, so the two never touch.
    // The glyph drawn when there is no spinner sits at the same distance.
    if (spinner_) spinner_->move((width() - spinner_->width()) / 2, height() / 2 - spinner_->height() - 6);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), L::kCameraRadius, L::kCameraRadius);
    p.fillPath(box, L::cameraGround());
    const double cy = height() / 2.0;
    if (!preparing_)
      LumoIcon::paint(p, QRectF(width() / 2.0 - L::kCameraGlyph / 2, cy - L::kCameraGlyph - 6, L::kCameraGlyph, L::kCameraGlyph),
                      video_ ? LumoGlyph::video : LumoGlyph::photos, L::cameraText(), L::kCameraGlyph, {}, layoutDirection());
    drawText(p, QRectF(16, cy + 4, width() - 32, 44), AppType::style(500, 15, L::cameraText()), text_,
             {.align = Qt::AlignHCenter | Qt::AlignTop, .maxLines = 2, .wrap = true, .direction = layoutDirection()});
  }

 private:
  bool video_;
  bool preparing_;
  QString text_;
  BusySpinner* spinner_ = nullptr;
};

// The picture an item shows in the tray and the flight: a clip's poster, else the photo.
std::optional<QByteArray> pictureOf(const PickedPhoto& item) {
  // A clip may have no poster. The tray then shows its video glyph instead, and keep() starts no
  // flight.
  if (item.isVideo) return item.posterBytes;
  return item.bytes;
}

// A round button over the picture: dimmed while it is off, a little smaller while pressed, with the
// focus ring after keyboard use; what it shows is its face's.
class CameraButton : public QAbstractButton {
 public:
  // A fraction in `side` is dropped. Subclasses supply only paintFace; dimming, pressing and the
  // focus ring are done once in the final paintEvent.
  CameraButton(double side, QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(int(side), int(side));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  virtual void paintFace(QPainter& p, const QRectF& r) = 0;
  void paintEvent(QPaintEvent*) final {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(L::kShutterDisabledOpacity);
    const QRectF r(rect());
    if (isDown()) {
      // Moving the origin to the centre and back makes the button shrink around its middle; a
      // plain scale would pull it towards the top left corner. The focus ring is drawn under the
      // same transform and shrinks with it.
      p.translate(r.center());
      p.scale(L::kShutterPressed, L::kShutterPressed);
      p.translate(-r.center());
    }
    paintFace(p, r);
    paintFocusRing(p, this, r, r.width() / 2);
  }
};

// A disc with a glyph: the flip and the retake pill's cancel.
class CameraDiscButton : public CameraButton {
 public:
  CameraDiscButton(LumoGlyph glyph, double side, double glyphSize, QColor fill, QColor ink, QWidget* parent = nullptr)
      : CameraButton(side, parent), glyph_(glyph), glyphSize_(glyphSize), fill_(std::move(fill)), ink_(std::move(ink)) {}

 protected:
  void paintFace(QPainter& p, const QRectF& r) override {
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawEllipse(r);
    // No direction is passed, so the glyph is drawn in its left-to-right form in every interface
    // language.
    LumoIcon::paint(p, r, glyph_, ink_, glyphSize_);
  }

 private:
  LumoGlyph glyph_;
  double glyphSize_;
  QColor fill_;
  QColor ink_;
};

// The big round button: a white ring around a face that says what a press does.
class ShutterButton : public CameraButton {
 public:
  enum class Face { photo, video, stop };
  explicit ShutterButton(QWidget* parent = nullptr) : CameraButton(L::kShutter, parent) {
    setObjectName(QStringLiteral("shutter"));
    setAccessibleRole(this, QAccessible::Button);
    setFace(Face::photo);
  }
  // Keeps the picture, the spoken name and the tooltip in step, so a screen reader hears "stop"
  // exactly when the stop face shows. Change the face only through here.
  void setFace(Face face) {
    face_ = face;
    const AppLocalizations& t = uiTexts(this);
    const QString label = face == Face::stop ? t.attachStopRecording() : face == Face::video ? t.attachRecordVideo() : t.attachTakePhoto();
    setAccessibleName(label);
    setToolTip(label);
    update();
  }
  [[nodiscard]] Face face() const { return face_; }

 protected:
  void paintFace(QPainter& p, const QRectF& r) override {
    const double ring = L::kShutterRing;
    p.setPen(QPen(Qt::white, ring));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on the outline it draws, so the circle is inset by half the ring's width to
    // keep the whole stroke inside the widget.
    p.drawEllipse(r.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    p.setPen(Qt::NoPen);
    const QColor accent = L::cameraRecord();
    if (face_ == Face::stop) {
      const QRectF square = r.adjusted(L::kShutterStopFace, L::kShutterStopFace, -L::kShutterStopFace, -L::kShutterStopFace);
      fillRounded(p, square, L::kShutterStopRadius, accent);
    } else {
      // The inset is the ring plus a gap of kShutterFace, which leaves a see-through band between
      // ring and face.
      const QRectF face = r.adjusted(ring + L::kShutterFace, ring + L::kShutterFace, -ring - L::kShutterFace, -ring - L::kShutterFace);
      p.setBrush(face_ == Face::video ? accent : QColor(Qt::white));
      p.drawEllipse(face);
      if (face_ == Face::video) {
        p.setBrush(QColor(255, 255, 255, 220));
        p.drawEllipse(QRectF(face.center() - QPointF(4, 4), QSizeF(8, 8)));
      }
    }
  }

 private:
  Face face_ = Face::photo;
};

// The square of what was taken: the newest picture, a count, and a spinner while clips are prepared.
class TakenTray : public QAbstractButton {
 public:
  explicit TakenTray(QWidget* parent = nullptr) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("taken-tray"));
    // The widget is larger than the square by half a badge, because the badge is centred on a
    // corner and its outer half would otherwise be cut off.
    const int side = int(L::kTakenTray + L::kTrayBadge / 2);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    const QString label = uiTexts(this).attachReviewTray();
    setAccessibleName(label);
    setToolTip(label);
    setAccessibleRole(this, QAccessible::Button);
    clip_ = new LumoIcon(LumoGlyph::video, 24, QColor(Qt::white), std::nullopt, this);
    clip_->setObjectName(QStringLiteral("tray-clip"));
    clip_->setFixedSize(int(L::kTakenTray), int(L::kTakenTray));
    // The glyph lies over the button as a child widget, so it must let presses through or the tray
    // could not be tapped there.
    clip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    clip_->hide();
    spinner_ = new BusySpinner(22, Qt::white, QColor(255, 255, 255, 60), this);
    spinner_->setObjectName(QStringLiteral("taken-preparing"));
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->hide();
  }
  // `newest` none: only clips still being prepared.
  void setContent(const std::optional<PickedPhoto>& newest, int count, bool preparing) {
    const std::optional<QByteArray> bytes = newest ? pictureOf(*newest) : std::nullopt;
    // sync() runs on every state change, once a second while recording, so the picture is decoded
    // again only when its bytes differ from those shown.
    if (bytes != shownBytes_) {
      shownBytes_ = bytes;
      picture_ = bytes ? decodeToFitWidth(*bytes, L::kTrayDecodeWidth) : QImage();
    }
    count_ = count;
    // Covers three cases alike: only clips in preparation, a clip without a poster, and bytes that
    // could not be decoded.
    clip_->setVisible(picture_.isNull());
    spinner_->setVisible(preparing);
    place();
    update();
  }
  // The square itself, without the badge's overhang.
  [[nodiscard]] QRect square() const {
    // Sits at the bottom on the start side, which leaves the spare strip at the top and at the end
    // for the badge.
    const int s = int(L::kTakenTray);
    const int top = height() - s;
    return layoutDirection() == Qt::RightToLeft ? QRect(width() - s, top, s, s) : QRect(0, top, s, s);
  }

 protected:
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::LayoutDirectionChange) place();
    QAbstractButton::changeEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!isEnabled()) p.setOpacity(L::kShutterDisabledOpacity);
    const QRectF sq(square());
    QPainterPath clip;
    clip.addRoundedRect(sq, L::kTakenTrayRadius, L::kTakenTrayRadius);
    // The rounded clip is for the picture and the veil only. It is lifted before the border and
    // the badge, since the badge reaches outside the square.
    p.save();
    p.setClipPath(clip);
    p.fillRect(sq, L::cameraDisc());
    if (!picture_.isNull()) {
      // Scales to cover: the shorter side fits exactly, the longer one overhangs equally on both
      // sides and is clipped.
      const QSizeF cover = QSizeF(picture_.size()).scaled(sq.size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(sq.center() - QPointF(cover.width(), cover.height()) / 2, cover), picture_);
    }
    if (spinner_->isVisible()) p.fillRect(sq, L::cameraVeil());
    p.restore();
    // A stroke 2 wide is centred on its path, so the path is inset by 1 to keep it inside the
    // square.
    strokeRounded(p, sq.adjusted(1, 1, -1, -1), L::kTakenTrayRadius - 1, Qt::white, 2);
    if (count_ > 0) {
      const double b = L::kTrayBadge;
      const bool rtl = layoutDirection() == Qt::RightToLeft;
      const QRectF badge(rtl ? sq.left() - b / 2 : sq.right() - b / 2, sq.top() - b / 2, b, b);
      p.setPen(Qt::NoPen);
      p.setBrush(L::cameraBadge());
      p.drawEllipse(badge);
      drawText(p, badge, AppType::style(700, 11, Qt::white), QString::number(count_), {.align = Qt::AlignCenter, .maxLines = 1});
    }
    paintFocusRing(p, this, sq, L::kTakenTrayRadius);
  }

 private:
  void place() {
    const QRect sq = square();
    clip_->move(sq.topLeft());
    // The spinner is centred on the square, not on the widget, whose middle is shifted by the
    // badge's overhang.
    spinner_->move(sq.center() - QPoint(spinner_->width() / 2, spinner_->height() / 2));
  }
  QImage picture_;
  std::optional<QByteArray> shownBytes_;
  int count_ = 0;
  LumoIcon* clip_;
  BusySpinner* spinner_;
};

// A small dark pill over the picture with a line of white text.
class CameraPill : public QWidget {
 public:
  explicit CameraPill(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(L::kCameraPillHeight); }
  void setText(const QString& text, int trailing = 0) {
    text_ = text;
    trailing_ = trailing;
    setAccessibleName(text);
    // Must agree with paintEvent: 12 of padding on each side makes 24, and the dot takes 14, which
    // is 8 for itself and 6 of gap. `trailing` is room kept free at the end for a child button.
    setFixedWidth(int(std::ceil(textWidth(style(), text_))) + 24 + (dot_ ? 14 : 0) + trailing_);
    update();
  }
  // Call before setText(), which is where the width is computed; this neither resizes nor
  // repaints.
  void setDot(bool dot) { dot_ = dot; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    fillRounded(p, r, r.height() / 2, L::cameraDisc());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The reserved room is at the end side, so it moves to the left in right-to-left text.
    QRectF text = r.adjusted(12, 0, -12 - trailing_, 0);
    if (rtl) text = r.adjusted(12 + trailing_, 0, -12, 0);
    if (dot_) {
      const QRectF dot(rtl ? text.right() - 8 : text.left(), r.center().y() - 4, 8, 8);
      p.setPen(Qt::NoPen);
      p.setBrush(L::cameraRecord());
      p.drawEllipse(dot);
      text = rtl ? text.adjusted(0, 0, -14, 0) : text.adjusted(14, 0, 0, 0);
    }
    drawText(p, text, style(), text_, {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1});
  }

 private:
  static TextStyle style() { return AppType::style(600, 14, Qt::white); }
  QString text_;
  int trailing_ = 0;
  bool dot_ = false;
};

}  // namespace

// The running camera: its picture filling the rounded area, and the controls over it.
class CameraLive : public QWidget {
 public:
  // What the controls do, supplied by the sheet. An empty function makes its control do nothing.
  struct Actions {
    std::function<void()> shutter;
    std::function<void()> flip;
    std::function<void()> tray;
    std::function<void()> cancelRetake;
  };
  // A complete snapshot of what the sheet wants shown. It replaces the previous one as a whole, so
  // a field left at its default switches that part off.
  struct State {
    bool videoMode = false;
    bool recording = false;
    bool busy = false;
    bool preparing = false;
    bool flash = false;
    bool canFlip = false;
    bool holding = false;
    std::chrono::seconds elapsed{0};
    std::optional<PickedPhoto> newest;
    int count = 0;
    bool clipsPending = false;
    // Index into the taken items, counted from zero; the pill shows it plus one.
    std::optional<int> retakeAt;
  };

  explicit CameraLive(Actions actions, QWidget* parent = nullptr) : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("camera-live"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const AppLocalizations& t = uiTexts(this);
    shutter_ = new ShutterButton(this);
    connect(shutter_, &QAbstractButton::clicked, this, [this] { if (actions_.shutter) actions_.shutter(); });
    flip_ = new CameraDiscButton(LumoGlyph::flipCamera, L::kFlipDisc, 22, L::cameraDisc(), Qt::white, this);
    flip_->setObjectName(QStringLiteral("camera-flip"));
    flip_->setToolTip(t.attachFlipCamera());
    flip_->setAccessibleName(t.attachFlipCamera());
    setAccessibleRole(flip_, QAccessible::Button);
    connect(flip_, &QAbstractButton::clicked, this, [this] { if (actions_.flip) actions_.flip(); });
    tray_ = new TakenTray(this);
    connect(tray_, &QAbstractButton::clicked, this, [this] { if (actions_.tray) actions_.tray(); });
    counter_ = new CameraPill(this);
    counter_->setObjectName(QStringLiteral("recording-counter"));
    counter_->setDot(true);
    retake_ = new CameraPill(this);
    retake_->setObjectName(QStringLiteral("retake-pill"));
    retakeCancel_ = new CameraDiscButton(LumoGlyph::close, L::kCameraPillHeight - 8, 14, QColor(255, 255, 255, 40),
                                         Qt::white, retake_);
    retakeCancel_->setObjectName(QStringLiteral("retake-cancel"));
    retakeCancel_->setToolTip(t.commonCancel());
    retakeCancel_->setAccessibleName(t.commonCancel());
    connect(retakeCancel_, &QAbstractButton::clicked, this, [this] { if (actions_.cancelRetake) actions_.cancelRetake(); });
    appear_.setStartValue(0.0);
    appear_.setEndValue(1.0);
    connect(&appear_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    land_.setStartValue(0.0);
    land_.setEndValue(1.0);
    land_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&land_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&land_, &QVariantAnimation::finished, this, [this] {
      // A null image is what makes landing() false and ends the drawing of the flight, so the end
      // of the animation must clear it.
      landing_ = QImage();
      update();
    });
  }

  // The session whose picture shows; its pictures repaint the area as they come.
  void setSession(std::shared_ptr<pobi::CameraSession> session) {
    // The old session can outlive this view's interest in it, since running coroutines hold it
    // too, so its callback is removed before the pointer is replaced. Passing null detaches the
    // view.
    if (session_) session_->setOnPreview({});
    session_ = std::move(session);
    if (!session_) return;
    // The session keeps this callback, so it holds a QPointer; a picture that arrives after the
    // view is gone does nothing.
    QPointer<CameraLive> self(this);
    session_->setOnPreview([self] {
      if (self) self->update();
    });
    const PobiMotion motion = PobiMotion::of(this);
    appear_.setDuration(motion.quick);
    appear_.start();
  }

  // The single entry for changes of state. Visibility, enabled state and texts are all set from
  // the snapshot, then place() runs last because new texts change the pills' widths.
  void setState(const State& s) {
    state_ = s;
    // Recording is tested first, so the shutter reads as stop for as long as a clip is running,
    // whatever the mode.
    shutter_->setFace(s.recording ? ShutterButton::Face::stop : s.videoMode ? ShutterButton::Face::video : ShutterButton::Face::photo);
    shutter_->setEnabled(!s.busy);
    flip_->setVisible(s.canFlip && !s.recording);
    flip_->setEnabled(!s.busy);
    tray_->setVisible(s.holding);
    // The tray stays visible while recording, if anything is held, but cannot be opened until the
    // clip has been stopped.
    tray_->setEnabled(!s.busy && !s.recording);
    if (s.holding) tray_->setContent(s.newest, s.count, s.clipsPending);
    counter_->setVisible(s.recording);
    if (s.recording)
      counter_->setText(recordingClock(s.elapsed) + QStringLiteral(" / ") +
                        recordingClock(std::chrono::seconds(L::kRecordLimitSeconds)));
    retake_->setVisible(s.retakeAt.has_value() && !s.recording);
    // The index is made human: 2 shows as 3. The cancel button's width plus 4 is reserved so that
    // the text does not run under it.
    if (s.retakeAt) retake_->setText(uiTexts(this).attachRetakingCount(*s.retakeAt + 1), retakeCancel_->width() + 4);
    place();
    update();
  }

  // The newest capture flies from the whole area into the tray.
  void land(const QByteArray& picture) {
    // Bytes that cannot be decoded leave a null image, so no flight starts and landing() stays
    // false.
    landing_ = decodeToFitWidth(picture, L::kLandDecodeWidth);
    if (landing_.isNull()) return;
    // A second capture during a flight starts over with the new picture; the earlier flight is not
    // finished first.
    land_.stop();
    land_.setDuration(L::kLandMs);
    land_.start();
  }
  [[nodiscard]] bool landing() const { return !landing_.isNull(); }

  // The tray with its start and bottom insets, where the review page rises from.
  [[nodiscard]] QRect traySlot() const {
    // Grows the square by its margins so that the rectangle reaches the bottom start corner of the
    // camera area.
    const QRect sq = slotSquare();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    return rtl ? QRect(sq.left(), sq.top(), sq.width() + L::kTrayStart, sq.height() + L::kTrayBottom)
               : QRect(sq.left() - L::kTrayStart, sq.top(), sq.width() + L::kTrayStart, sq.height() + L::kTrayBottom);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::LayoutDirectionChange) place();
    QWidget::changeEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(rect());
    QPainterPath box;
    box.addRoundedRect(area, L::kCameraRadius, L::kCameraRadius);
    p.fillPath(box, L::cameraGround());
    p.save();
    p.setClipPath(box);
    // Asks for the session's latest frame on each paint and keeps no copy. Before the first frame
    // the image is null and only the dark ground shows.
    const QImage picture = session_ ? session_->preview() : QImage();
    if (!picture.isNull()) {
      // The fade counts only while it runs; at any other time the picture is opaque, whatever
      // value the animation holds.
      p.setOpacity(appear_.state() == QAbstractAnimation::Running ? appear_.currentValue().toDouble() : 1.0);
      const QSizeF cover = QSizeF(picture.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(area.center() - QPointF(cover.width(), cover.height()) / 2, cover), picture);
      p.setOpacity(1);
    }
    if (state_.flash) p.fillRect(area, L::cameraFlash());
    if (state_.preparing) {
      p.fillRect(area, L::cameraVeil());
      drawText(p, QRectF(16, area.center().y() + 18, area.width() - 32, 40), AppType::style(500, 15, L::cameraText()),
               uiTexts(this).attachPreparingVideo(), {.align = Qt::AlignHCenter | Qt::AlignTop, .maxLines = 2});
    }
    p.restore();
    // Drawn after the picture, flash and veil, but still beneath the shutter, tray and pills,
    // because child widgets paint over their parent.
    if (!landing_.isNull()) paintLanding(p, area);
  }

 private:
  // The one source for the tray's place: place(), traySlot() and the flight's target all use it,
  // so they cannot drift apart.
  [[nodiscard]] QRect slotSquare() const {
    const int s = int(L::kTakenTray);
    const int top = height() - L::kTrayBottom - s;
    return layoutDirection() == Qt::RightToLeft ? QRect(width() - L::kTrayStart - s, top, s, s) : QRect(L::kTrayStart, top, s, s);
  }
  void paintLanding(QPainter& p, const QRectF& area) {
    const double t = land_.state() == QAbstractAnimation::Running ? land_.currentValue().toDouble() : 1.0;
    const QRectF to(slotSquare());
    QRectF at = to;
    double radius = L::kTakenTrayRadius;
    // With reduced motion nothing travels: the picture fades in at its final place.
    if (PobiMotion::of(this).reduced) {
      p.setOpacity(t);
    } else {
      // Each edge moves in a straight line from the area to the slot. From a width of 400 to one
      // of 50, at t = 0.5 the picture is 400 + (50 - 400) * 0.5 = 225 wide. The corner radius
      // blends in the same way.
      at = QRectF(area.left() + (to.left() - area.left()) * t, area.top() + (to.top() - area.top()) * t,
                  area.width() + (to.width() - area.width()) * t, area.height() + (to.height() - area.height()) * t);
      radius = L::kCameraRadius + (L::kTakenTrayRadius - L::kCameraRadius) * t;
    }
    QPainterPath clip;
    clip.addRoundedRect(at, radius, radius);
    p.save();
    p.setClipPath(clip);
    const QSizeF cover = QSizeF(landing_.size()).scaled(at.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(at.center() - QPointF(cover.width(), cover.height()) / 2, cover), landing_);
    p.restore();
    p.setOpacity(1);
  }
  // Positions the controls by hand, since they lie over the picture and not in a layout. It must
  // run again after a change of size, direction or pill text. The counter is at the top start, the
  // flip at the top end, and both swap sides in right-to-left text.
  void place() {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int w = width();
    const int h = height();
    shutter_->move((w - shutter_->width()) / 2, h - L::kShutterBottom - shutter_->height());
    flip_->move(rtl ? L::kFlipInset : w - L::kFlipInset - flip_->width(), L::kFlipInset);
    // QRect's right() and bottom() name the last pixel inside, hence the + 1 below: a square at 10
    // with width 50 has right() 59 but ends at 60.
    const QRect sq = slotSquare();
    // The tray's badge overhangs the square's top end corner.
    tray_->move(rtl ? sq.right() + 1 - tray_->width() : sq.left(), sq.bottom() + 1 - tray_->height());
    counter_->move(rtl ? w - L::kCounterInset - counter_->width() : L::kCounterInset, L::kCounterInset);
    retake_->move((w - retake_->width()) / 2, L::kRetakeTop);
    // The cancel button is 8 lower than the pill, so the gap is 4 above, below and at the end,
    // which matches the 4 added to its width in setState().
    const int gap = (retake_->height() - retakeCancel_->height()) / 2;
    retakeCancel_->move(rtl ? gap : retake_->width() - gap - retakeCancel_->width(), gap);
  }

  Actions actions_;
  State state_;
  // Shared with the sheet and with any capture or recording still running on it.
  std::shared_ptr<pobi::CameraSession> session_;
  ShutterButton* shutter_;
  CameraDiscButton* flip_;
  TakenTray* tray_;
  CameraPill* counter_;
  CameraPill* retake_;
  CameraDiscButton* retakeCancel_;
  QVariantAnimation appear_;
  QVariantAnimation land_;
  // Not null exactly while a flight is under way.
  QImage landing_;
};

}  // namespace add_photo_views

namespace {

using add_photo_views::CameraLive;
using add_photo_views::CameraPlaceholder;

// The pill that picks from the library or the computer's files.
class LibraryPill : public QWidget {
 public:
  explicit LibraryPill(QString label) : label_(std::move(label)) { setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed); }
  [[nodiscard]] QSize sizeHint() const override {
    // The 64 are 20 before the glyph, 20 for the glyph, 8 between glyph and text and 16 after the
    // text; paintEvent uses the same numbers.
    return QSize(int(std::ceil(textWidth(style(), label_))) + 64, 48);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    QPainterPath box;
    // Half a pixel of inset puts the 1-wide outline on whole pixels and inside the widget.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    p.fillPath(box, c.surface);
    p.setPen(QPen(c.hairline, 1));
    p.drawPath(box);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double g = 20;
    const double x = 20;
    LumoIcon::paint(p, QRectF(rtl ? width() - x - g : x, (height() - g) / 2, g, g), LumoGlyph::image, c.ink, g, {},
                    layoutDirection());
    const double tx = x + g + 8;
    // In left-to-right text the label runs from 48 to 16 before the right edge. For right-to-left
    // the same width is shifted by 16, so it ends 48 before the right edge, where the glyph's
    // place begins.
    drawText(p, QRectF(rtl ? 0 : tx, 0, width() - tx - 16, height()).translated(rtl ? 16 : 0, 0), style(), label_,
             {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false, .direction = layoutDirection()});
  }

 private:
  static TextStyle style() { return AppType::style(600, 15, AppTheme::colors().ink); }
  QString label_;
};

// Empties a layout, the views of the layouts inside it too.
void emptyLayout(QLayout* l) {
  while (QLayoutItem* item = l->takeAt(0)) {
    // deleteLater() instead of delete, because render() can be called from a handler of a widget
    // that is being removed. Hidden at once, since the old widget would otherwise stay on screen
    // until the event loop deletes it.
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    // A nested layout is its own item, so it is emptied first and then deleted by the line below.
    if (QLayout* inner = item->layout()) emptyLayout(inner);
    delete item;
  }
}

// A fixed place in the column whose contents can be replaced, so that render() can rebuild one
// part without disturbing the order of the others.
QWidget* slotWidget() {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  return w;
}

// A share of the window's height, held between a minimum and a maximum, so the camera area stays
// usable in a low window and does not fill a tall one.
int cameraHeightFor(const QWidget* sheet) {
  const double h = sheet->window() ? sheet->window()->height() : 844;
  return int(std::clamp(h * L::kCameraShare, L::kCameraMin, L::kCameraMax));
}

// A file for a still or a clip in the app's scratch folder, where the start-up sweep finds what stays.
QString captureFilePath(const QString& name) {
  // Falls back to the system's temporary folder when the platform names none. The file is not
  // created here.
  const std::optional<QString> tmp = pobi::Device::instance().folders().temporary();
  return QDir(tmp.value_or(QDir::tempPath())).filePath(name);
}

}  // namespace

bool platformHasInAppCamera() { return hasInAppCamera(); }

AddPhotoSheet::AddPhotoSheet(Settings settings, QWidget* parent)
    : QWidget(parent), s_(std::move(settings)), chain_(std::make_shared<Completer<bool>>()) {
  setObjectName(QStringLiteral("add-photo-sheet"));
  // The chain starts out completed, so the first clip, or a tray opened before any clip, waits for
  // nothing.
  chain_->complete(true);
  hasCamera_ = platformHasInAppCamera();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 16, 20, 20);
  col->setSpacing(14);
  body_ = new QWidget;
  auto* inner = new QVBoxLayout(body_);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(14);
  headerSlot_ = slotWidget();
  modeSlot_ = slotWidget();
  cameraSlot_ = slotWidget();
  pillSlot_ = slotWidget();
  inner->addWidget(headerSlot_);
  inner->addWidget(modeSlot_);
  inner->addWidget(cameraSlot_);
  inner->addWidget(pillSlot_);
  col->addWidget(body_);
  col->addStretch(1);
  hold_ = new SheetHold(this, false);
  // A request from outside (a back gesture, Escape, a tap beside the sheet) lets it go only while
  // nothing taken is held; otherwise it asks first.
  pobi::PopGuard::install(this, [self = QPointer<AddPhotoSheet>(this)] {
    if (!self || !self->holding()) return true;
    [[maybe_unused]] auto asking = self->closeAsked();
    return false;
  });
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) { appStateChanged(state); });
  // The first drawing happens before the camera is asked for, so the sheet opens with the
  // placeholder in the camera's place.
  render();
}

AddPhotoSheet::~AddPhotoSheet() {
  ticker_.cancel();
  // The view is detached from the session before the sheet's own reference is dropped. A coroutine
  // still waiting on the session keeps it alive until it ends.
  if (live_) live_->setSession(nullptr);
  camera_.reset();
}

void AddPhotoSheet::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A widget can be shown several times, but the route must be followed and the camera started
  // only once. Neither is done in the constructor, where the sheet is not yet on a route.
  if (started_) return;
  started_ = true;
  [[maybe_unused]] auto following = followRoute();
  if (hasCamera_ && s_.mode != AddPhotoMode::libraryOnly) [[maybe_unused]] auto starting = initCamera();
}

// The sheet is closed once its route goes, though the view lives on through the closing motion: the
// camera goes dark at once and a recording under way is dropped.
QCoro::Task<void> AddPhotoSheet::followRoute() {
  QPointer<AddPhotoSheet> self = this;
  pobi::Route* route = pobi::Route::of(this);
  // Without a route there is nothing to wait for, and the camera is released by the destructor
  // alone.
  if (!route) co_return;
  auto waiting = route->result();
  co_await std::move(waiting);
  if (!self) co_return;
  // Set before the release, so that a camera still starting is dropped by initCamera() when it is
  // ready, and keep() ignores a still that arrives late.
  self->closed_ = true;
  self->releaseCamera();
}

void AddPhotoSheet::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The camera area follows the window's height; the pill's words follow the window's kind.
  const int h = cameraHeightFor(this);
  // Only the height changes here; the live view is kept, so the picture goes on without a break.
  if (placeholder_) placeholder_->setFixedHeight(h);
  if (live_) live_->setFixedHeight(h);
  // Compares with the kind of window noted when the pill was last built, because the words on the
  // pill depend on it.
  if (int(pobi::Desktop::of(this)) != desktop_) render();
}

// Rebuilds the header, the mode switch and the library pill from the current state on each call,
// and ends in sync(). The live camera view is the exception: it is created once per run of the
// camera and left alone, so its picture and animations survive. Call it when one of the rebuilt
// parts changes; for the live area alone sync() is enough.
void AddPhotoSheet::render() {
  const AppLocalizations& t = uiTexts(this);
  emptyLayout(headerSlot_->layout());
  headerSlot_->layout()->addWidget(new GlassSheetHeader(
      {.title = s_.allowVideo ? t.attachAddPhotoOrVideo() : t.attachAddPhoto(),
       .eyebrow = s_.eyebrow,
       .closeKey = QStringLiteral("attach-close"),
       .onClose = [self = QPointer<AddPhotoSheet>(this)] {
         // While recording the close button does nothing; the clip has to be stopped first. With
         // items held it asks, otherwise the sheet closes without a result.
         if (!self || self->recording_) return;
         if (self->holding()) {
           [[maybe_unused]] auto asking = self->closeAsked();
           return;
         }
         popSheet(self);
       }}));

  emptyLayout(modeSlot_->layout());
  const bool modes = s_.allowVideo && s_.mode != AddPhotoMode::libraryOnly;
  modeSlot_->setVisible(modes);
  if (modes) {
    std::function<void(const bool&)> choose;
    // Left empty while busy or recording, so the mode cannot change under a running capture.
    if (!busy_ && !recording_) choose = [this](const bool& video) {
      videoMode_ = video;
      // Deferred because render() removes the very control that is calling; its handler returns
      // first and the rebuild follows on the next turn of the event loop.
      QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
    };
    auto* seg = makeGlassSegmented<bool>({false, true}, {t.attachModePhoto(), t.attachModeVideo()}, videoMode_,
                                         [](const bool& v) { return v ? QStringLiteral("video-mode-video")
                                                                      : QStringLiteral("video-mode-photo"); },
                                         choose, {LumoGlyph::photos, LumoGlyph::video});
    seg->setObjectName(QStringLiteral("video-mode-toggle"));
    seg->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    modeSlot_->layout()->addWidget(seg);
  }

  // The camera area: the live picture while the camera runs, else the placeholder saying why not.
  cameraSlot_->setVisible(s_.mode != AddPhotoMode::libraryOnly);
  if (s_.mode != AddPhotoMode::libraryOnly) {
    // Three cases: a camera without a view gets one, no camera gets a placeholder, and a camera
    // that already has its view falls through both branches untouched.
    if (camera_ && !live_) {
      if (placeholder_) placeholder_->hide(), placeholder_->deleteLater(), placeholder_ = nullptr;
      live_ = new CameraLive({.shutter = [this] {
                                // Read at the press, not when the view is built, so a later change
                                // of mode needs no new CameraLive.
                                if (videoMode_) [[maybe_unused]] auto run = toggleRecording();
                                else [[maybe_unused]] auto run = capture();
                              },
                              .flip = [this] { flip(); },
                              .tray = [this] { [[maybe_unused]] auto run = openTray(); },
                              .cancelRetake = [this] { cancelRetake(); }});
      live_->setFixedHeight(cameraHeightFor(this));
      cameraSlot_->layout()->addWidget(live_);
      live_->setSession(camera_);
      live_->show();
    } else if (!camera_) {
      // The session is taken away before the view is hidden and scheduled for deletion, so no
      // further frames are sent to it.
      if (live_) live_->setSession(nullptr), live_->hide(), live_->deleteLater(), live_ = nullptr;
      if (placeholder_) placeholder_->hide(), placeholder_->deleteLater();
      // Made anew on each render without a camera, because its text and spinner are fixed at
      // construction.
      placeholder_ = new CameraPlaceholder(videoMode_, preparing_, cameraFailed_ || !hasCamera_);
      placeholder_->setFixedHeight(cameraHeightFor(this));
      cameraSlot_->layout()->addWidget(placeholder_);
      placeholder_->show();
    }
  }

  emptyLayout(pillSlot_->layout());
  pillSlot_->setVisible(s_.mode != AddPhotoMode::cameraOnly);
  if (s_.mode != AddPhotoMode::cameraOnly) {
    const bool desktop = pobi::Desktop::of(this);
    desktop_ = int(desktop);
    // "From the computer" is used only on a desktop without a camera; with a camera the pill reads
    // as the library.
    const QString label = desktop && !hasCamera_ ? t.attachFromComputer() : t.attachFromLibrary();
    auto* face = new LibraryPill(label);
    auto* press = new PressFeedback(face, PressKind::pill);
    press->setObjectName(QStringLiteral("photo-library"));
    press->setAccessibleName(label);
    setAccessibleRole(press, QAccessible::Button);
    const bool off = busy_ || recording_;
    press->setEnabled(!off);
    if (off) press->setWindowOpacity(0.5);
    press->setOnTap([this] { [[maybe_unused]] auto run = pickFromLibrary(); });
    auto* row = new QWidget;
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addStretch(1);
    rl->addWidget(press);
    rl->addStretch(1);
    pillSlot_->layout()->addWidget(row);
  }
  // Widgets added to a parent that is already visible are not shown at once. The old ones are
  // still children until their deferred deletion, but emptyLayout() hid them explicitly, so the
  // attribute test keeps them from coming back.
  for (QWidget* slot : {headerSlot_, modeSlot_, pillSlot_})
    for (QWidget* w : slot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
  sync();
}

// What the live area shows, from the sheet's state; cheap, so every change calls it.
void AddPhotoSheet::sync() {
  // Done before the early return, since items can be held while no camera is running.
  hold_->setHold(holding());
  if (!live_) return;
  CameraLive::State state{.videoMode = videoMode_,
                          .recording = recording_,
                          .busy = busy_,
                          .preparing = preparing_,
                          .flash = flash_,
                          .canFlip = canFlip_,
                          .holding = holding(),
                          .elapsed = elapsed_,
                          .count = pending_ + int(taken_.size()),
                          .clipsPending = pending_ > 0,
                          .retakeAt = retakeAt_};
  // The newest is the last, unless it is still flying in: then the one before it.
  if (!taken_.isEmpty()) {
    // With three items and a flight the tray shows index 1, the second. A single item has none
    // before it, so it shows in the tray at once.
    const bool flying = live_->landing() && taken_.size() >= 2;
    state.newest = taken_[taken_.size() - (flying ? 2 : 1)];
  }
  live_->setState(state);
}

void AddPhotoSheet::showError(const PickMessage& message) {
  // A message for a sheet that is no longer visible is dropped.
  if (isVisible()) AppFeedback::error(this, message(uiTexts(this)));
}

// Chooses a camera, opens it and waits for it to start. The session stays in a local variable
// until then, so a camera_ that is set always means one that has started. Any failure along the
// way, including having no camera at all, ends in the unavailable placeholder.
QCoro::Task<void> AddPhotoSheet::initCamera() {
  QPointer<AddPhotoSheet> self = this;
  const bool sound = s_.allowVideo;
  // After the first start, lens_ holds the lens last used or flipped to, and it overrides the
  // preference given to the sheet.
  const pobi::CameraLens wanted = lens_.value_or(s_.preferredLens);
  std::shared_ptr<pobi::CameraSession> session;
  try {
    const QList<pobi::CameraInfo> cameras = deviceCamera().cameras();
    if (cameras.isEmpty()) throw pobi::CameraFailure(QStringLiteral("none"), QStringLiteral("no cameras"));
    // The first camera stands in when none faces the wanted way, so a device with only a front
    // camera still works.
    pobi::CameraInfo chosen = cameras.first();
    for (const pobi::CameraInfo& c : cameras)
      if (c.lens == wanted) {
        chosen = c;
        break;
      }
    QSet<int> lenses;
    // Counts facings, not cameras: two back cameras make one entry, and then there is nothing to
    // flip to.
    for (const pobi::CameraInfo& c : cameras) lenses.insert(int(c.lens));
    // Stores the facing actually opened, not the one wanted, so the next flip goes to the other
    // side of what is on screen.
    lens_ = chosen.lens;
    canFlip_ = lenses.size() > 1;
    session = deviceCamera().open(chosen, sound);
    auto starting = session->start();
    co_await std::move(starting);
  } catch (...) {
    // No camera, access refused or a camera that would not start: the placeholder says so.
    if (self && !self->closed_) {
      self->cameraFailed_ = true;
      self->render();
    }
    co_return;
  }
  if (!self || self->closed_) co_return;  // the session goes with this frame
  self->cameraFailed_ = false;
  self->camera_ = std::move(session);
  self->render();
}

// Leaves drawing to the callers: flip() and appStateChanged() render afterwards, while
// followRoute() does not, as the sheet is closing.
void AddPhotoSheet::releaseCamera() {
  stopTicker();
  recording_ = false;
  if (live_) live_->setSession(nullptr);
  camera_.reset();
}

void AddPhotoSheet::appStateChanged(Qt::ApplicationState state) {
  if (closed_) return;
  if (state == Qt::ApplicationActive) {
    // The camera comes back only if this handler took it away. Merely becoming active must not
    // open a second session beside a running one.
    if (!releasedForLifecycle_) return;
    releasedForLifecycle_ = false;
    [[maybe_unused]] auto starting = initCamera();
    return;
  }
  if (!camera_) return;
  // Another program has the screen: the camera goes dark, and a recording under way is dropped.
  releasedForLifecycle_ = true;
  releaseCamera();
  render();
}

void AddPhotoSheet::flip() {
  if (busy_ || recording_ || !camera_) return;
  // A running camera means initCamera() has set lens_, so this always toggles from a real value.
  lens_ = lens_ == pobi::CameraLens::front ? pobi::CameraLens::back : pobi::CameraLens::front;
  releaseCamera();
  // Puts the placeholder up while the other camera starts; initCamera() then renders again with a
  // new live view.
  render();
  [[maybe_unused]] auto starting = initCamera();
}

void AddPhotoSheet::cancelRetake() {
  retakeAt_.reset();
  // Only the pill in the live area changes, so no full render is needed.
  sync();
}

// True means the caller must not take more. Clips still in preparation count towards the limit,
// since each may become an item. A retake replaces an item and so is never refused.
bool AddPhotoSheet::sayIfFull() {
  if (!s_.multi || retakeAt_) return false;
  if (pending_ + taken_.size() < kPickLimit) return false;
  // The message is given once; later presses are refused silently until openTray() resets the flag
  // after a review.
  if (!fullSaid_) {
    fullSaid_ = true;
    // The error toast plays the failure haptic.
    showError([](const AppLocalizations& t) { return t.chatTooManyMedia(kPickLimit); });
  }
  return true;
}

void AddPhotoSheet::keep(const PickedPhoto& item) {
  if (closed_) return;
  if (!s_.multi) {
    // A single-item sheet holds nothing: the first item is the answer and closes it.
    popSheet(this, QVariant::fromValue(item));
    return;
  }
  // The index is checked against the list as it is now; if it no longer fits, the item is added at
  // the end instead of being lost.
  if (retakeAt_ && *retakeAt_ < taken_.size()) taken_[*retakeAt_] = item;
  else taken_.append(item);
  retakeAt_.reset();
  const std::optional<QByteArray> picture = add_photo_views::pictureOf(item);
  // Starts the flight before render(), because sync() asks landing() to decide which picture the
  // tray shows.
  if (picture && live_) live_->land(*picture);
  render();
}

// Takes one still. busy_ keeps a second press out until the picture has arrived, and each way on
// from there clears it. The session is copied, so it survives the wait even if the sheet lets go
// of the camera meanwhile.
QCoro::Task<void> AddPhotoSheet::capture() {
  if (!camera_ || busy_) co_return;
  if (sayIfFull()) co_return;
  QPointer<AddPhotoSheet> self = this;
  std::shared_ptr<pobi::CameraSession> session = camera_;
  AppHaptics::tick();
  busy_ = true;
  flash_ = true;
  sync();
  // The flash ends by the clock, not when the picture arrives, so a slow camera does not leave the
  // area white.
  pobi::Clock::instance().schedule(L::kFlashMs, [self] {
    if (!self) return;
    self->flash_ = false;
    self->sync();
  });
  const qint64 now = pobi::Clock::instance().nowMs();
  const QString path = captureFilePath(QStringLiteral("photo_") + QString::number(now) + QStringLiteral(".jpg"));
  std::optional<PickedPhoto> item;
  try {
    auto taking = session->takePicture(path);
    co_await std::move(taking);
    QFile in(path);
    if (in.open(QIODevice::ReadOnly))
      item = PickedPhoto{.name = QStringLiteral("photo_") + QString::number(now) + QStringLiteral(".jpg"),
                         .bytes = in.readAll(),
                         .mimeType = QStringLiteral("image/jpeg"),
                         .source = TaskAttachmentSource::camera};
    [[maybe_unused]] auto discarding = Leftovers::discard(path);
  } catch (...) {
    // A still that did not come is not worth a word: the member presses again.
  }
  if (!self) co_return;
  self->busy_ = false;
  // An empty file counts as no picture. render() then switches the controls back on, which on the
  // other branch keep() takes care of.
  if (item && !item->bytes.isEmpty()) self->keep(*item);
  else self->render();
}

void AddPhotoSheet::startTicker() {
  QPointer<AddPhotoSheet> self = this;
  // Fires once after a second; tick() starts it again for the next one, so cancelling it ends the
  // count.
  ticker_.start(pobi::Clock::instance(), 1000, [self] {
    if (self) self->tick();
  });
}

void AddPhotoSheet::stopTicker() { ticker_.cancel(); }

// Time is counted in ticks. At the limit the ticker is not restarted, the full time is shown once
// more, and the clip is stopped just as a press on the shutter would do it.
void AddPhotoSheet::tick() {
  elapsed_ += std::chrono::seconds(1);
  if (elapsed_ >= std::chrono::seconds(L::kRecordLimitSeconds)) {
    sync();
    [[maybe_unused]] auto stopping = s_.multi ? stopRecording() : stopRecordingThenPop();
    return;
  }
  startTicker();
  sync();
}

QCoro::Task<void> AddPhotoSheet::toggleRecording() {
  // Comes before the busy and limit tests, so a running clip can always be stopped.
  if (recording_) {
    auto stopping = s_.multi ? stopRecording() : stopRecordingThenPop();
    co_await std::move(stopping);
    co_return;
  }
  if (!camera_ || busy_) co_return;
  if (sayIfFull()) co_return;
  QPointer<AddPhotoSheet> self = this;
  std::shared_ptr<pobi::CameraSession> session = camera_;
  AppHaptics::tick();
  const QString path =
      captureFilePath(QStringLiteral("clip_") + QString::number(pobi::Clock::instance().nowMs()) + QStringLiteral(".mp4"));
  try {
    auto starting = session->startRecording(path);
    co_await std::move(starting);
  } catch (...) {
    if (self) self->showError([](const AppLocalizations& t) { return t.attachVideoFailed(); });
    co_return;
  }
  if (!self) co_return;
  // Set only after the recorder has confirmed, so the counter starts at 0:00 with the real
  // recording and a failed start leaves no state to undo.
  self->recording_ = true;
  self->elapsed_ = std::chrono::seconds(0);
  self->startTicker();
  self->render();
}

namespace {

// A recorded clip, compressed with its poster: the item the sheet keeps.
QCoro::Task<PickedPhoto> processedClip(QString file) {
  // Lives in the coroutine's frame, so it is still there while the work is awaited. A failure is
  // not handled here: it goes to the stop methods, which choose the message.
  const VideoProcessor processor;
  auto processing = processor.process(file);
  const ProcessedVideo video = co_await std::move(processing);
  // The extension follows the type the processor produced, so name and content agree.
  const QString name = QStringLiteral("video_") + QString::number(pobi::Clock::instance().nowMs()) +
                       (video.mimeType == QLatin1String("video/webm") ? QStringLiteral(".webm") : QStringLiteral(".mp4"));
  // An empty poster becomes none, which is what pictureOf() and the tray look for.
  co_return PickedPhoto{.name = name,
                        .bytes = video.bytes,
                        .mimeType = video.mimeType,
                        .source = TaskAttachmentSource::camera,
                        .isVideo = true,
                        .posterBytes = video.posterBytes.isEmpty() ? std::nullopt : std::optional(video.posterBytes)};
}

// Needs a real exception, since rethrowing a null pointer is undefined. Both callers come here
// only without a clip, when their catch block has stored one. Everything but the size limit gives
// the general message.
PickMessage clipFailure(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const VideoTooBigException&) {
    return [](const AppLocalizations& t) { return t.attachVideoTooBig(kVideoMaxMegabytes); };
  } catch (...) {
  }
  return [](const AppLocalizations& t) { return t.attachVideoFailed(); };
}

}  // namespace

// Stopping in a multi sheet. The camera is free again at once, so the next shot can be taken while
// this clip is prepared in the background; pending_ stands for it in the count until it arrives or
// fails.
QCoro::Task<void> AddPhotoSheet::stopRecording() {
  if (!recording_ || !camera_) co_return;
  QPointer<AddPhotoSheet> self = this;
  std::shared_ptr<pobi::CameraSession> session = camera_;
  stopTicker();
  AppHaptics::tick();
  // Cleared before the first wait, so a second press or the ticker cannot stop the same clip
  // twice.
  recording_ = false;
  ++pending_;
  render();
  std::optional<QString> file;
  try {
    auto stopping = session->stopRecording();
    file = co_await std::move(stopping);
  } catch (...) {
  }
  // The sheet went away while the recorder was finishing, so nobody wants the file and it is
  // handed over for removal.
  if (!self) {
    [[maybe_unused]] auto discarding = Leftovers::discard(file);
    co_return;
  }
  // The retake is claimed now, not when the clip is ready. Preparing takes a while, and a retake
  // chosen in the meantime must not be taken by this clip.
  const std::optional<int> retake = retakeAt_;
  retakeAt_.reset();
  if (!file) {
    --pending_;
    showError([](const AppLocalizations& t) { return t.attachVideoFailed(); });
    render();
    co_return;
  }
  // Clips are prepared one after another, in the order they were recorded.
  std::shared_ptr<Completer<bool>> before = chain_;
  // Each clip waits for the completer of the one before and leaves its own as the new end. If B is
  // stopped while A is being prepared, B waits for A's, so A is added to the list first even if B
  // would be quicker.
  auto mine = std::make_shared<Completer<bool>>();
  chain_ = mine;
  auto waiting = before->future();
  co_await std::move(waiting);
  std::optional<PickedPhoto> clip;
  std::exception_ptr failure;
  // Failures are stored instead of thrown, since the steps below must run either way.
  try {
    auto processing = processedClip(*file);
    clip = co_await std::move(processing);
  } catch (...) {
    failure = std::current_exception();
  }
  [[maybe_unused]] auto discarding = Leftovers::discard(*file);
  // The work finishes even without the sheet; only the result is dropped then.
  if (self) {
    --self->pending_;
    if (clip) {
      // The list may have changed during the wait, so the index is checked again before it is
      // used.
      if (retake && *retake < self->taken_.size()) self->taken_[*retake] = *clip;
      else self->taken_.append(*clip);
    } else {
      self->showError(clipFailure(failure));
    }
    self->render();
  }
  // Must be reached after success, failure and a closed sheet alike: the next clip and openTray()
  // wait for it and would otherwise never go on.
  mine->complete(true);
}

// Stopping in a single-item sheet. There is nothing to go on with, so the sheet stays busy under
// the preparing veil until the clip is ready and closes with it, or shows the error and can be
// used again.
QCoro::Task<void> AddPhotoSheet::stopRecordingThenPop() {
  if (!recording_ || !camera_) co_return;
  QPointer<AddPhotoSheet> self = this;
  std::shared_ptr<pobi::CameraSession> session = camera_;
  stopTicker();
  AppHaptics::tick();
  recording_ = false;
  busy_ = true;
  preparing_ = true;
  render();
  std::optional<QString> file;
  std::optional<PickedPhoto> clip;
  std::exception_ptr failure;
  // One try covers both stopping and processing, as either failure ends the same way. Which of the
  // two it was only shows in the stored exception.
  try {
    auto stopping = session->stopRecording();
    file = co_await std::move(stopping);
    auto processing = processedClip(*file);
    clip = co_await std::move(processing);
  } catch (...) {
    failure = std::current_exception();
  }
  [[maybe_unused]] auto discarding = Leftovers::discard(file);
  if (!self) co_return;
  self->busy_ = false;
  self->preparing_ = false;
  if (clip) {
    popSheet(self, QVariant::fromValue(*clip));
    co_return;
  }
  self->showError(clipFailure(failure));
  self->render();
}

std::optional<QRect> AddPhotoSheet::traySlot() const {
  if (!live_ || !live_->isVisible()) return std::nullopt;
  const QRect slot = live_->traySlot();
  // Converted to the window's coordinates, because the review page is not a child of the live
  // view. None is given while no camera picture is visible.
  return QRect(live_->mapTo(window(), slot.topLeft()), slot.size());
}

QCoro::Task<void> AddPhotoSheet::openTray() {
  // Waiting for clips can take a while, and more taps on the tray in that time must not open more
  // pages.
  if (trayOpening_) co_return;
  QPointer<AddPhotoSheet> self = this;
  trayOpening_ = true;
  std::shared_ptr<Completer<bool>> chain = chain_;
  auto waiting = chain->future();
  // Waits for the last clip queued so far, and with it all before it, so the review or the result
  // includes clips that were still in preparation at the tap.
  co_await std::move(waiting);
  // The list can be empty here when the only clips held have failed.
  if (!self || self->taken_.isEmpty()) {
    if (self) self->trayOpening_ = false;
    co_return;
  }
  if (!self->s_.review) {
    self->trayOpening_ = false;
    popSheet(self, QVariant::fromValue(QList<PickedPhoto>(self->taken_)));
    co_return;
  }
  auto reviewing = showPhotoReviewPage(self, QList<PickedPhoto>(self->taken_), self->traySlot());
  const PhotoReviewAnswer answer = co_await std::move(reviewing);
  if (!self) co_return;
  self->trayOpening_ = false;
  // The review's answer replaces the list as a whole, so removals made there take effect. A retake
  // it asks for is aimed at an index in this new list.
  self->taken_ = answer.kept;
  self->retakeAt_ = answer.retakeAt;
  // Items may have been removed, so a later hit on the limit deserves its message again.
  self->fullSaid_ = false;
  self->render();
  if (answer.upload && !self->taken_.isEmpty()) popSheet(self, QVariant::fromValue(QList<PickedPhoto>(self->taken_)));
}

QCoro::Task<void> AddPhotoSheet::closeAsked() {
  // Several requests to close can come in while the question is open; only the first one asks.
  if (asking_) co_return;
  QPointer<AddPhotoSheet> self = this;
  asking_ = true;
  const AppLocalizations& t = uiTexts(this);
  // Clips in preparation are lost as well, so the question counts them.
  const int n = pending_ + int(taken_.size());
  bool sure = false;
  try {
    auto asking = showSheetConfirm(this, {.title = t.attachDiscardTakenTitle(),
                                          .message = t.attachDiscardTakenBody(n),
                                          .confirmLabel = t.attachDiscardTaken(),
                                          .cancelLabel = t.attachKeepTaken(),
                                          .danger = true});
    // If the question itself fails, `sure` stays false and nothing is thrown away.
    sure = co_await std::move(asking);
  } catch (...) {
  }
  if (!self) co_return;
  self->asking_ = false;
  // Closes with an empty list, which showAddPhotosSheet() passes on as "nothing chosen".
  if (sure) popSheet(self, QVariant::fromValue(QList<PickedPhoto>{}));
}

// Opens the library from within the sheet. While it runs the sheet is busy; unless the pick closes
// the sheet, that state is taken back at the end, after failures too.
QCoro::Task<void> AddPhotoSheet::pickFromLibrary() {
  if (busy_) co_return;
  QPointer<AddPhotoSheet> self = this;
  busy_ = true;
  preparing_ = true;
  render();
  // The picker can outlast the sheet, so its messages go through a QPointer and are dropped when
  // the sheet is gone.
  const PickReporter report = [self](PickMessage m) {
    if (self) self->showError(m);
  };
  std::exception_ptr failure;
  try {
    if (s_.multi) {
      auto awaiting6 = pickLibraryPhotosMany(s_.allowVideo, report);
      const QList<PickedPhoto> picked = co_await std::move(awaiting6);
      if (self && !picked.isEmpty()) {
        // Nothing held: the pick is the answer, with no review.
        if (!self->holding()) {
          popSheet(self, QVariant::fromValue(picked));
          co_return;
        }
        // With a limit of 10, 7 items taken and 1 clip in preparation, 2 places are left: of 5
        // picked photos the first 2 are kept and the message is shown. With no room nothing is
        // added.
        const int room = kPickLimit - int(self->taken_.size()) - self->pending_;
        if (room < picked.size()) self->showError([](const AppLocalizations& t) { return t.chatTooManyMedia(kPickLimit); });
        if (room > 0) self->taken_.append(picked.mid(0, room));
      }
    } else {
      auto awaiting7 = pickLibraryMedia(s_.allowVideo, report);
      const std::optional<PickedPhoto> one = co_await std::move(awaiting7);
      if (self && one) {
        popSheet(self, QVariant::fromValue(*one));
        co_return;
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    self->busy_ = false;
    self->preparing_ = false;
    self->render();
  }
  // Thrown only now, so that the sheet is usable again before the failure travels on.
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<std::optional<PickedPhoto>> showAddPhotoSheet(QWidget* context, pobi::CameraLens preferredLens) {
  auto* sheet = new AddPhotoSheet({.multi = false, .preferredLens = preferredLens});
  auto awaiting8 = showLiquidGlassSheet<PickedPhoto>(context, sheet);
  co_return co_await std::move(awaiting8);
}

QCoro::Task<QList<PickedPhoto>> showAddPhotosSheet(QWidget* context, AddPhotosAsk ask) {
  // No sheet is built for this mode; the system's picker opens directly and its answer is returned
  // as it is.
  if (ask.mode == AddPhotoMode::libraryOnly) {
    QPointer<QWidget> shown = context;
    auto awaiting9 = pickLibraryPhotosMany(ask.allowVideo, [shown](PickMessage m) {
      // The asking widget may be hidden or gone by the time the picker reports, and then the
      // message is dropped.
      if (shown && shown->isVisible()) AppFeedback::error(shown, m(uiTexts(shown)));
    });
    co_return co_await std::move(awaiting9);
  }
  auto* sheet = new AddPhotoSheet(
      {.multi = true, .review = ask.review, .eyebrow = ask.eyebrow, .allowVideo = ask.allowVideo, .mode = ask.mode});
  auto awaiting10 = showLiquidGlassSheetResult(context, sheet);
  const pobi::RouteResult result = co_await std::move(awaiting10);
  // A sheet closed without an answer gives an empty list, so callers need not tell closing from
  // choosing nothing.
  if (!result || !result->isValid()) co_return QList<PickedPhoto>{};
  // The tray, the library and the discard question all answer with a list. A lone item is accepted
  // as well and wrapped in one.
  if (result->canConvert<QList<PickedPhoto>>()) co_return result->value<QList<PickedPhoto>>();
  if (result->canConvert<PickedPhoto>()) co_return QList<PickedPhoto>{result->value<PickedPhoto>()};
  co_return QList<PickedPhoto>{};
}

}  // namespace app
