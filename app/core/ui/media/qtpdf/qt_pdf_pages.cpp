// The PDF module: Qt Pdf and its renderer are mapped only once a PDF is shown.
#include "app/core/ui/media/pdf_module.h"

#include <QBuffer>
#include <QPalette>
#include <QPdfDocument>
#include <QPdfView>
#include <QTimer>

#include <memory>

namespace app {

namespace {

// All pages one under another, fitted to the width, on black.
QWidget* makeView(QPdfDocument* document, QWidget* parent) {
  auto* pdf = new QPdfView(parent);
  pdf->hide();
  pdf->setObjectName(QStringLiteral("file-pdf"));
  pdf->setDocument(document);
  pdf->setPageMode(QPdfView::PageMode::MultiPage);
  pdf->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  pdf->setFrameShape(QFrame::NoFrame);
  QPalette pal = pdf->palette();
  pal.setColor(QPalette::Dark, Qt::black);
  pal.setColor(QPalette::Window, Qt::black);
  pal.setColor(QPalette::Base, Qt::black);
  pdf->setPalette(pal);
  pdf->viewport()->setAutoFillBackground(false);
  return pdf;
}

void pageView(const QByteArray& bytes, QWidget* parent, int waitMs, std::function<void(QWidget*)> done) {
  auto once = std::make_shared<std::function<void(QWidget*)>>(std::move(done));
  auto finish = [once](QWidget* view) {
    if (auto f = std::exchange(*once, nullptr)) f(view);
  };
  // Holds the buffer and the document; a plain object, so that its connections are gone before its
  // children are.
  auto* holder = new QObject(parent);
  QObject::connect(holder, &QObject::destroyed, [finish] { finish(nullptr); });
  auto* buffer = new QBuffer(holder);
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  auto* document = new QPdfDocument(holder);
  auto settled = std::make_shared<bool>(false);
  auto settle = [holder, document, parent, finish, settled] {
    if (std::exchange(*settled, true)) return;
    if (document->status() == QPdfDocument::Status::Ready && document->pageCount() > 0) {
      QWidget* view = makeView(document, parent);
      // The holder becomes the view's younger sibling: when the parent goes, the view goes first,
      // waiting for its render thread, which still reads the document, and taking its connections
      // along; then the document. A view closed on its own takes the document along.
      holder->setParent(nullptr);
      holder->setParent(parent);
      QObject::connect(view, &QObject::destroyed, holder, [holder] { holder->deleteLater(); });
      finish(view);
    } else {
      // Before `done`, which may take the parent and the holder with it.
      holder->deleteLater();
      finish(nullptr);
    }
  };
  document->load(buffer);
  // A buffer holds the whole file, yet the document may still report that it is loading.
  if (document->status() != QPdfDocument::Status::Loading) {
    settle();
    return;
  }
  QObject::connect(document, &QPdfDocument::statusChanged, holder, [settle](QPdfDocument::Status s) {
    if (s != QPdfDocument::Status::Loading) settle();
  });
  QTimer::singleShot(waitMs, holder, settle);
}

const PdfModule kModule{kPdfModuleVersion, &pageView};

}  // namespace

}  // namespace app

extern "C" Q_DECL_EXPORT const app::PdfModule* pobiPdfModule() { return &app::kModule; }
