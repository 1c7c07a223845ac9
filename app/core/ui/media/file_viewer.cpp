/*
 * Opens a document by kind: PDFs and pictures in an in-app screen, anything else through the
 * system. The screen starts its download while it is being constructed, and the result moves one
 * state value from loading to shown, failed or cannot show, from which a single layout routine
 * sets the ring, the page and the words. The downloaded bytes are kept, so a later save can be
 * given them. Both coroutines hold a shared alive flag that the destructor clears, and test it
 * after a wait before they touch the screen again.
 */
#include "app/core/ui/media/file_viewer.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/media/image_decode.h"
#include "app/core/media/share_out.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/media/pdf_pages.h"
#include "app/l10n/app_localizations.h"
#include "platform/device/device.h"

#include <QDebug>
#include <QPainter>
#include <QPointer>
#include <QUrl>

namespace app {

namespace M = ViewerMetrics;

namespace {

// A picture fitted and centred.
class FittedPicture : public QWidget {
 public:
  FittedPicture(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
    setObjectName(QStringLiteral("file-picture"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The scale works both ways, so a small picture grows too. A 4000x3000 image in an 800x800
    // widget becomes 800x600 and is drawn at (0, 100).
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), image_);
  }

 private:
  QImage image_;
};

}  // namespace

// A specific MIME type wins over the name: "a.pdf" sent as text/plain goes elsewhere. Only an
// empty type or application/octet-stream, which says nothing about the content, lets the extension
// decide, so "Scan.PDF" without a type is a PDF.
FileViewKind fileViewKindOf(const QString& fileName, const QString& mimeType) {
  const QString type = mimeType.toLower();
  if (type == QLatin1String("application/pdf")) return FileViewKind::pdf;
  if (type.startsWith(QLatin1String("image/"))) return FileViewKind::picture;
  if (!type.isEmpty() && type != QLatin1String("application/octet-stream")) return FileViewKind::elsewhere;
  const QString name = fileName.toLower();
  if (name.endsWith(QLatin1String(".pdf"))) return FileViewKind::pdf;
  for (const char* ext : {".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp", ".heic", ".heif", ".tif", ".tiff"})
    if (name.endsWith(QLatin1String(ext))) return FileViewKind::picture;
  return FileViewKind::elsewhere;
}

QCoro::Task<bool> showFileViewer(QWidget* context, QString fileName, std::optional<QString> mimeType, QString url) {
  const QString type = mimeType.value_or(QString());
  // The kind is settled before a screen is built, because FileViewerScreen::open() treats whatever
  // is not a picture as a PDF.
  if (fileViewKindOf(fileName, type) == FileViewKind::elsewhere) co_return pobi::Device::instance().links().open(QUrl(url));
  co_await pushMediaViewer(context, new FileViewerScreen(std::move(url), std::move(fileName), type));
  co_return true;
}

FileViewerScreen::FileViewerScreen(QString url, QString fileName, QString mimeType, QWidget* parent)
    : QWidget(parent), url_(std::move(url)), fileName_(std::move(fileName)), mimeType_(std::move(mimeType)) {
  setObjectName(QStringLiteral("file-viewer"));
  const AppLocalizations& t = uiTexts(this);
  body_ = new QWidget;
  shell_ = new MediaViewerShell({.content = body_,
                                 .actionKey = QStringLiteral("file-download"),
                                 .actionLabel = t.fileDownload(),
                                 .action = [this](QWidget* button) { download(button); },
                                 .caption = fileName_,
                                 .captionBottom = 0},
                                this);
  connect(shell_, &MediaViewerShell::contentResized, this, [this] { showState(); });
  ring_ = makeViewerRing(QStringLiteral("file-waiting"), body_);
  error_ = new ViewerWords(QStringLiteral("file-error"), t.chatFileOpenFailed(), body_);
  error_->hide();
  // This stays last. The coroutine runs at once up to its first wait, and a malformed URL takes it
  // right through to showState(), which needs shell_, ring_ and error_ in place.
  open();
}

FileViewerScreen::~FileViewerScreen() { *alive_ = false; }

QString FileViewerScreen::saveMimeType() const {
  return mimeType_.isEmpty() ? QStringLiteral("application/octet-stream") : mimeType_;
}

void FileViewerScreen::resizeEvent(QResizeEvent*) {
  shell_->setGeometry(rect());
  showState();
}

// Derives all visibility and geometry from state_, so it can be called again after a resize or a
// state change.
void FileViewerScreen::showState() {
  const QRect area = body_->rect();
  // The page keeps clear of the frame's discs at the top and its caption at the bottom.
  const int top = int(M::kDisc) + 2 * M::kBarMargin;
  if (view_) {
    view_->setGeometry(area.adjusted(0, top, 0, -top));
    view_->setVisible(state_ == State::shown);
  }
  if (state_ == State::loading) showViewerRing(ring_, false);
  else hideViewerRing(ring_);
  ring_->move((area.width() - ring_->width()) / 2, (area.height() - ring_->height()) / 2);
  const bool words = state_ == State::failed || state_ == State::cannotShow;
  error_->setText(state_ == State::cannotShow ? uiTexts(this).mediaCannotShow() : uiTexts(this).chatFileOpenFailed());
  // The object name follows the state too, so the two messages can be told apart by name although
  // they share one widget.
  error_->setObjectName(state_ == State::cannotShow ? QStringLiteral("file-cannot-show") : QStringLiteral("file-error"));
  error_->setVisible(words);
  error_->setGeometry(area);
}

QCoro::Task<void> FileViewerScreen::open() {
  // A copy of the shared flag outlives the screen, so it can still be read after a wait during
  // which the screen was destroyed.
  std::shared_ptr<bool> alive = alive_;
  const FileViewKind kind = fileViewKindOf(fileName_, mimeType_);
  State next = State::failed;
  try {
    const QUrl parsed(url_);
    // A relative or malformed address is thrown into the same path as a failed download and ends
    // as State::failed.
    if (!parsed.isValid() || parsed.scheme().isEmpty()) throw std::invalid_argument("no scheme");
    QByteArray bytes = co_await downloadForSave(url_, kShowMaxBytes);
    if (!*alive) co_return;
    // Stored before decoding, so the bytes are there for download() even when the file turns out
    // not to be showable.
    bytes_ = bytes;
    if (kind == FileViewKind::picture) {
      const QImage image = decodeImage(bytes);
      if (image.isNull()) {
        next = State::cannotShow;
      } else {
        view_ = new FittedPicture(image, body_);
        next = State::shown;
      }
    } else {
      QWidget* pages = co_await pdfPageView(bytes, body_);
      if (!*alive) co_return;
      view_ = pages;
      // A null page widget means the document could not be shown, which is a different message
      // from a failed load.
      next = pages ? State::shown : State::cannotShow;
    }
  } catch (const DownloadTooBig&) {
    // Too big for kShowMaxBytes is a limit on showing, so it reads as "cannot show" and not as a
    // failed load.
    next = State::cannotShow;
  } catch (const PdfPagesUnavailable& e) {
    qWarning().noquote() << e.what();
    next = State::failed;
  } catch (...) {
    next = State::failed;
  }
  if (!*alive) co_return;
  state_ = next;
  if (view_) view_->show();
  showState();
}

QCoro::Task<void> FileViewerScreen::download(QWidget* button) {
  std::shared_ptr<bool> alive = alive_;
  QPointer<FileViewerScreen> self = this;
  downloading_ = true;
  shell_->setBusy(true);
  try {
    // When the button is pressed before open() has its bytes, bytes_ is still unset; the URL goes
    // along in either case.
    const std::optional<SavedFile> where = co_await saveRemoteFile(button, saveMimeType(), fileName_, url_, bytes_);
    if (*alive && self) saidWhereSaved(self, where, [self](const QString& m) { AppFeedback::success(self, m); });
  } catch (...) {
    if (*alive && self) AppFeedback::error(self, uiTexts(self).fileDownloadFailed());
  }
  // Runs after success and failure alike, so the busy mark does not stay on once the save has
  // ended.
  if (*alive && self) {
    downloading_ = false;
    shell_->setBusy(false);
  }
}

}  // namespace app
