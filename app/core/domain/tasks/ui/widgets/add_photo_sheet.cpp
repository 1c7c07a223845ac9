/*
 * Lets the user pick photos or videos and hands them back as PickedPhoto values, either from a
 * sheet or straight from the system picker. A pick runs through pickLibraryMedia or
 * pickLibraryPhotosMany, which send each file by its name to acceptLibraryVideo or
 * acceptLibraryStill; these read the bytes and discard the picked file. Problems meant for the
 * user travel through a PickReporter, while unknown picker errors are rethrown. The sheet rebuilds
 * its content in render() from its settings, busy_ and videoMode_, and closes itself with the
 * result as a QVariant. The show functions at the end turn that result back into typed values.
 */
#include "app/core/domain/tasks/ui/widgets/add_photo_sheet.h"

#include "app/core/data/providers_of.h"
#include "app/core/domain/tasks/data/task_attachment.h"
#include "app/core/media/leftovers.h"
#include "app/core/media/photo_processing.h"
#include "app/core/media/video_codec.h"
#include "app/core/media/video_processing.h"
#include "app/core/platform/file_pick.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/task_detail_look.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/l10n/app_localizations.h"
#include "platform/channels/channels.h"
#include "platform/ui/desktop.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace app {

namespace D = TaskDetailLook;

// While this is false the camera area stays a placeholder, and on a desktop the pill offers the
// computer's files instead of the library.
bool platformHasInAppCamera() { return false; }

namespace {

std::optional<QString> platformCode(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    // Rethrowing is how the type behind an exception_ptr is found; a null pointer or any other
    // exception has no code.
    std::rethrow_exception(error);
  } catch (const pobi::PlatformFailure& f) {
    return f.code;
  } catch (...) {
  }
  return std::nullopt;
}

std::optional<QString> extensionOf(const QString& name) {
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  // A name that only starts with a dot has no extension, nor does one that ends in a dot: ".jpg"
  // and "photo." give none, "a.tar.gz" gives "gz".
  if (dot <= 0 || dot == name.size() - 1) return std::nullopt;
  return name.mid(dot + 1);
}

std::optional<QString> mimeOfName(const QString& name) { return mimeForExtension(extensionOf(name)); }

bool isVideoName(const QString& name) {
  const std::optional<QString> mime = mimeOfName(name);
  return mime && mime->startsWith(QLatin1String("video/"), Qt::CaseInsensitive);
}

std::optional<QByteArray> readPicked(const QString& path) {
  QFile in(path);
  // None means the file could not be opened; an empty file gives empty bytes.
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  return in.readAll();
}

// The picker's own failures: said once to the reporter; true when the failure was one of them.
bool pickerFailed(const std::exception_ptr& e, const PickReporter& report) {
  // Without a platform code the error is not the picker's, and the callers rethrow it.
  if (!platformCode(e)) return false;
  // A pick overtaken by another one counts as handled but says nothing to the user.
  if (isSupersededPick(e)) return true;
  // Hand-over failures are shown to the user like the others but kept out of the crash reports.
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
  // The bytes are in memory before the file is discarded; every later step, the fallback included,
  // works from them and not from the path.
  const std::optional<QByteArray> bytes = readPicked(file.path);
  if (!bytes) {
    if (report) report([](const AppLocalizations& t) { return t.photoLoadFailed(); });
    co_return std::nullopt;
  }
  // The discard is started but not awaited, so it does not hold back the photo.
  [[maybe_unused]] auto discarding = Leftovers::discard(file.path);
  const std::optional<QString> mime = mimeOfName(file.name);
  auto processing = processPickedPhoto(*bytes, mime, file.name, kPhotoMaxEdge);
  const std::optional<ProcessedPhoto> small = co_await std::move(processing);
  if (small) co_return PickedPhoto{.name = small->fileName, .bytes = small->bytes, .mimeType = small->mimeType};
  // Not decodable here: kept as read, for the server to store.
  co_return PickedPhoto{.name = file.name, .bytes = *bytes, .mimeType = mime};
}

QCoro::Task<std::optional<PickedPhoto>> acceptLibraryVideo(pobi::PickedFile file, PickReporter report) {
  std::optional<PickedPhoto> out;
  try {
    if (!file.path.isEmpty()) {
      const std::optional<qint64> micros = videoDurationMicros(file.path);
      // An unknown duration is let through to the size check; only a known one can be refused
      // here. The 60 in the message is plain text, so it must be changed together with the limit
      // inside videoDurationOk.
      if (micros && !videoDurationOk(std::chrono::microseconds(*micros))) {
        if (report) report([](const AppLocalizations& t) { return t.attachVideoTooLong(60); });
        // This early return skips the discard at the end, so the file is discarded here as well.
        [[maybe_unused]] auto discarding = Leftovers::discard(file.path);
        co_return std::nullopt;
      }
    }
    const std::optional<QByteArray> bytes = readPicked(file.path);
    // Caught by the catch-all below, which turns it into the general video failure message.
    if (!bytes) throw std::runtime_error("video unreadable");
    // The limit is inclusive: a video of exactly kLibraryVideoMaxBytes passes. The 25 in the
    // messages is written out by hand and has to follow that constant.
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
  // Accepted, too big and failed videos all come through here, so each of them has its picked file
  // discarded.
  [[maybe_unused]] auto discarding = Leftovers::discard(file.path);
  co_return out;
}

QCoro::Task<std::optional<PickedPhoto>> pickLibraryMedia(bool allowVideo, PickReporter report) {
  std::optional<pobi::PickedFile> file;
  try {
    auto awaiting1 = pickOneFile(allowVideo ? pobi::FilePicker::Kind::media : pobi::FilePicker::Kind::image);
    file = co_await std::move(awaiting1);
  } catch (...) {
    if (pickerFailed(std::current_exception(), report)) co_return std::nullopt;
    throw;
  }
  // Nothing was chosen, which is no failure and gets no message.
  if (!file) co_return std::nullopt;
  if (isVideoName(file->name)) {
    auto awaiting2 = acceptLibraryVideo(*file, report);
    co_return co_await std::move(awaiting2);
  }
  auto awaiting3 = acceptLibraryStill(*file, report);
  co_return co_await std::move(awaiting3);
}

QCoro::Task<QList<PickedPhoto>> pickLibraryPhotosMany(bool allowVideo, PickReporter report) {
  QList<pobi::PickedFile> files;
  try {
    auto awaiting4 = pickManyFiles(allowVideo ? pobi::FilePicker::Kind::media : pobi::FilePicker::Kind::image);
    files = co_await std::move(awaiting4);
  } catch (...) {
    if (pickerFailed(std::current_exception(), report)) co_return QList<PickedPhoto>{};
    throw;
  }
  // A pick over the limit is not refused: the first kPickLimit files are kept in picker order and
  // the user is told about the limit.
  if (files.size() > kPickLimit) {
    if (report) report([](const AppLocalizations& t) { return t.chatTooManyMedia(kPickLimit); });
    files = files.mid(0, kPickLimit);
  }
  QList<PickedPhoto> out;
  for (const pobi::PickedFile& f : files) {
    const bool video = isVideoName(f.name);
    // The kind asked of the picker is not relied on: a file whose name says video is skipped
    // without a message when videos are not allowed.
    if (video && !allowVideo) continue;
    auto awaiting5 = video ? acceptLibraryVideo(f, report) : acceptLibraryStill(f, report);
    // Files are handled one after another, which keeps the order of the pick. One that comes back
    // empty is left out and the rest go on.
    std::optional<PickedPhoto> one = co_await std::move(awaiting5);
    if (one) out << *one;
  }
  co_return out;
}

// ---- sheet

namespace {

// The camera's place: a dark rounded area that says the camera cannot start here.
class CameraPlaceholder : public QWidget {
 public:
  CameraPlaceholder(bool video, bool preparing) : video_(video), preparing_(preparing) {
    setObjectName(QStringLiteral("camera-placeholder"));
    const AppLocalizations& t = uiTexts(this);
    // A running pick wins over both camera texts. The text is fixed at construction, so a change
    // of state needs a new placeholder, which render() makes.
    text_ = preparing ? t.attachPreparingVideo()
            : platformHasInAppCamera() ? t.attachCameraStarting()
                                       : t.attachCameraUnavailable();
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  [[nodiscard]] QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), D::kCameraRadius, D::kCameraRadius);
    p.fillPath(box, D::cameraGround());
    // Glyph and text are set around the middle line: at a height of 300 the glyph ends at 144 and
    // the text starts at 154. Without the glyph the text keeps its place.
    const double cy = height() / 2.0;
    if (!preparing_)
      LumoIcon::paint(p, QRectF(width() / 2.0 - D::kCameraGlyph / 2, cy - D::kCameraGlyph - 6, D::kCameraGlyph, D::kCameraGlyph),
                      video_ ? LumoGlyph::video : LumoGlyph::photos, D::cameraText(), D::kCameraGlyph, {}, layoutDirection());
    drawText(p, QRectF(16, cy + 4, width() - 32, 44), AppType::style(500, 15, D::cameraText()), text_,
             {.align = Qt::AlignHCenter | Qt::AlignTop, .maxLines = 2, .wrap = true, .direction = layoutDirection()});
  }

 private:
  bool video_;
  bool preparing_;
  QString text_;
};

// The pill that picks from the library or the computer's files.
class LibraryPill : public QWidget {
 public:
  explicit LibraryPill(QString label) : label_(std::move(label)) { setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed); }
  [[nodiscard]] QSize sizeHint() const override {
    // The 64 is the sum of what paintEvent sets aside: 20 before the glyph, 20 for it, 8 between
    // and 16 after the text. A label 100 wide gives a pill of 164, which leaves 164 - 48 - 16 =
    // 100 for the words; change both together.
    return QSize(int(std::ceil(textWidth(style(), label_))) + 64, 48);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    QPainterPath box;
    // Half a pixel inwards, so that the one-pixel outline, centred on the path, lies inside the
    // widget.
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
    // Right to left, the text box starts at the 16 margin and the glyph sits at the right end,
    // mirroring the other layout.
    drawText(p, QRectF(rtl ? 0 : tx, 0, width() - tx - 16, height()).translated(rtl ? 16 : 0, 0), style(), label_,
             {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false, .direction = layoutDirection()});
  }

 private:
  static TextStyle style() { return AppType::style(600, 15, AppTheme::colors().ink); }
  QString label_;
};

}  // namespace

AddPhotoSheet::AddPhotoSheet(Settings settings, QWidget* parent) : QWidget(parent), s_(std::move(settings)) {
  setObjectName(QStringLiteral("add-photo-sheet"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 16, 20, 20);
  col->setSpacing(14);
  // The body and its layout live as long as the sheet; render() only empties and refills that
  // layout, while the stretch below keeps the content at the top.
  body_ = new QWidget;
  auto* inner = new QVBoxLayout(body_);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(14);
  col->addWidget(body_);
  col->addStretch(1);
  render();
}

void AddPhotoSheet::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The camera area follows the window's height; the pill's words follow the window's kind.
  if (camera_) {
    const double h = window() ? window()->height() : 844;
    camera_->setFixedHeight(int(std::clamp(h * D::kCameraShare, D::kCameraMin, D::kCameraMax)));
  }
  if (int(pobi::Desktop::of(this)) != desktop_) render();
}

namespace {

// Empties a layout, the views of the layouts inside it too.
void emptyLayout(QLayout* l) {
  while (QLayoutItem* item = l->takeAt(0)) {
    // Removing a layout item leaves its widget alive, so the widget is hidden at once and deleted
    // later from the event loop, when no handler of its own is still running.
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    // A nested layout is its own item: it is emptied first, then the delete below frees it. A
    // stretch has neither widget nor layout and is simply deleted.
    if (QLayout* inner = item->layout()) emptyLayout(inner);
    delete item;
  }
}

}  // namespace

void AddPhotoSheet::render() {
  auto* inner = static_cast<QVBoxLayout*>(body_->layout());
  emptyLayout(inner);
  const AppLocalizations& t = uiTexts(this);
  inner->addWidget(new GlassSheetHeader({.title = s_.allowVideo ? t.attachAddPhotoOrVideo() : t.attachAddPhoto(),
                                         .eyebrow = s_.eyebrow,
                                         .closeKey = QStringLiteral("attach-close")}));
  if (s_.allowVideo && s_.mode != AddPhotoMode::libraryOnly) {
    std::function<void(const bool&)> choose;
    // During a pick no handler is passed, so the mode cannot change. videoMode_ steers the toggle
    // and the placeholder; the library pick goes by s_.allowVideo.
    if (!busy_) choose = [this](const bool& video) {
      videoMode_ = video;
      // Queued, because render() takes away the very control whose callback is running. If the
      // sheet is destroyed first, Qt drops the call.
      QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
    };
    auto* seg = makeGlassSegmented<bool>({false, true}, {t.attachModePhoto(), t.attachModeVideo()}, videoMode_,
                                         [](const bool& v) { return v ? QStringLiteral("video-mode-video")
                                                                      : QStringLiteral("video-mode-photo"); },
                                         choose, {LumoGlyph::photos, LumoGlyph::video});
    seg->setObjectName(QStringLiteral("video-mode-toggle"));
    seg->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    inner->addWidget(seg);
  }
  // The old placeholder was just marked for deletion, and resizeEvent uses camera_ whenever it is
  // set, so it must be cleared even when no new one follows.
  camera_ = nullptr;
  if (s_.mode != AddPhotoMode::libraryOnly) {
    auto* camera = new CameraPlaceholder(videoMode_, busy_);
    const QSize screen = window() ? window()->size() : QSize(390, 844);
    // The same share and bounds as in resizeEvent, so a rebuild between two resizes does not make
    // the area jump.
    camera->setFixedHeight(int(std::clamp(screen.height() * D::kCameraShare, D::kCameraMin, D::kCameraMax)));
    inner->addWidget(camera);
    camera_ = camera;
  }
  if (s_.mode != AddPhotoMode::cameraOnly) {
    const bool desktop = pobi::Desktop::of(this);
    // Remembered so that resizeEvent can notice when the window's kind no longer fits the label.
    desktop_ = int(desktop);
    const QString label = desktop && !platformHasInAppCamera() ? t.attachFromComputer() : t.attachFromLibrary();
    auto* face = new LibraryPill(label);
    auto* press = new PressFeedback(face, PressKind::pill);
    press->setObjectName(QStringLiteral("photo-library"));
    press->setAccessibleName(label);
    setAccessibleRole(press, QAccessible::Button);
    press->setEnabled(!busy_);
    if (busy_) press->setWindowOpacity(0.5);
    press->setOnTap([this] { [[maybe_unused]] auto run = pickFromLibrary(); });
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(press);
    row->addStretch(1);
    inner->addLayout(row);
  }
  // Children added to a parent that is already on screen are not shown at once by Qt. The old
  // widgets are still children here, but their explicit hide() sets this attribute, so they stay
  // hidden.
  for (QWidget* w : body_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
}

void AddPhotoSheet::showError(const PickMessage& message) {
  // A message is a function of the texts, so its wording is looked up only when shown; once the
  // sheet is hidden, it is dropped.
  if (isVisible()) AppFeedback::error(this, message(uiTexts(this)));
}

QCoro::Task<void> AddPhotoSheet::pickFromLibrary() {
  // One pick at a time: a second call returns before touching anything.
  if (busy_) co_return;
  // The sheet can be destroyed while the picker is open, so after each co_await it is reached only
  // through this pointer.
  QPointer<AddPhotoSheet> self = this;
  busy_ = true;
  render();
  const PickReporter report = [self](PickMessage m) {
    if (self) self->showError(m);
  };
  std::exception_ptr failure;
  try {
    if (s_.multi) {
      auto awaiting6 = pickLibraryPhotosMany(s_.allowVideo, report);
      const QList<PickedPhoto> picked = co_await std::move(awaiting6);
      // Nothing is ever held here (no camera), so a pick goes back at once.
      if (self && !picked.isEmpty()) {
        // busy_ stays set on the way out, so no second pick can start while the sheet closes. An
        // empty pick goes past this and leaves the sheet open.
        popSheet(self, QVariant::fromValue(picked));
        co_return;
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
    // Held back so that the reset below runs first; the failure then goes on to whoever holds the
    // task, and the sheet can be used again.
    failure = std::current_exception();
  }
  if (self) {
    self->busy_ = false;
    self->render();
  }
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<std::optional<PickedPhoto>> showAddPhotoSheet(QWidget* context) {
  // With multi off the sheet closes with a single PickedPhoto, the type asked for in the next
  // line.
  auto* sheet = new AddPhotoSheet({.multi = false});
  auto awaiting8 = showLiquidGlassSheet<PickedPhoto>(context, sheet);
  co_return co_await std::move(awaiting8);
}

QCoro::Task<QList<PickedPhoto>> showAddPhotosSheet(QWidget* context, AddPhotosAsk ask) {
  if (ask.mode == AddPhotoMode::libraryOnly) {
    // No sheet is built for this mode: the picker opens directly and messages appear over the
    // calling widget, as long as it still exists and is visible.
    QPointer<QWidget> shown = context;
    auto awaiting9 = pickLibraryPhotosMany(ask.allowVideo, [shown](PickMessage m) {
      if (shown && shown->isVisible()) AppFeedback::error(shown, m(uiTexts(shown)));
    });
    co_return co_await std::move(awaiting9);
  }
  auto* sheet = new AddPhotoSheet({.multi = true, .eyebrow = ask.eyebrow, .allowVideo = ask.allowVideo, .mode = ask.mode});
  auto awaiting10 = showLiquidGlassSheetResult(context, sheet);
  const pobi::RouteResult result = co_await std::move(awaiting10);
  // Closed without a pick, which callers see as an empty list.
  if (!result || !result->isValid()) co_return QList<PickedPhoto>{};
  if (result->canConvert<QList<PickedPhoto>>()) co_return result->value<QList<PickedPhoto>>();
  // A single photo is wrapped into a list, so callers need to handle only one form of answer; a
  // value of any other type ends as an empty list.
  if (result->canConvert<PickedPhoto>()) co_return QList<PickedPhoto>{result->value<PickedPhoto>()};
  co_return QList<PickedPhoto>{};
}

}  // namespace app
