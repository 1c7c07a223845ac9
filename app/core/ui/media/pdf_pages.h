#pragma once
// PDF pages inside the app, through the PDF module loaded the first time a PDF is shown.
#include <QByteArray>
#include <QCoroTask>

#include <stdexcept>

class QWidget;

namespace app {

// The PDF module could not be loaded; what() says why.
class PdfPagesUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A hidden view on `parent` of the pages in `bytes`; null when they hold no pages to show (or not
// within `waitMs`), or when `parent` went away meanwhile. Throws PdfPagesUnavailable. `moduleFile`
// is for tests.
QCoro::Task<QWidget*> pdfPageView(QByteArray bytes, QWidget* parent, int waitMs = 10'000,
                                  const char* moduleFile = nullptr);

}  // namespace app
