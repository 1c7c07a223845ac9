/*
 * Loads the PDF module, checks that its version fits and turns its callback into a result that can
 * be awaited.
 */
#include "app/core/ui/media/pdf_pages.h"

#include "app/core/media/completer.h"
#include "app/core/modules/lazy_module.h"
#include "app/core/ui/media/pdf_module.h"

#include <QWidget>

#include <string>

namespace app {

QCoro::Task<QWidget*> pdfPageView(QByteArray bytes, QWidget* parent, int waitMs, const char* moduleFile) {
  const char* file = moduleFile ? moduleFile : kPdfModuleFile;
  using Entry = const PdfModule* (*)();
  auto entry = reinterpret_cast<Entry>(lazyModuleSymbol(file, kPdfModuleEntry));
  const PdfModule* module = entry ? entry() : nullptr;
  if (!module) throw PdfPagesUnavailable("PDF pages cannot be shown: " + lazyModuleError(file).toStdString());
  // Checked before pageView is touched, since another build may lay out the struct differently.
  if (module->version != kPdfModuleVersion)
    throw PdfPagesUnavailable("PDF pages cannot be shown: the PDF module is from another build");
  Completer<QWidget*> view;
  // The callback keeps its own copy of the completer; a null view is passed on as a result, not
  // thrown.
  module->pageView(bytes, parent, waitMs, [view](QWidget* shown) mutable { view.complete(shown); });
  co_return co_await view.future();
}

}  // namespace app
