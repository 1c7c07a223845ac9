#pragma once
// What the PDF module (Qt Pdf) hands the App library. Both sides are built together; the version
// only guards against a module left over from another build.
#include <QByteArray>

#include <functional>

class QWidget;

namespace app {

inline constexpr int kPdfModuleVersion = 1;
inline constexpr const char* kPdfModuleFile = "libPobiPdf.so";
inline constexpr const char* kPdfModuleEntry = "pobiPdfModule";

struct PdfModule {
  int version;
  // Reads the document in `bytes`, waiting at most `waitMs` for it, then calls `done` once on the UI
  // thread: with a hidden view of its pages on `parent`, or with null when there are no pages to
  // show or `parent` went away first.
  void (*pageView)(const QByteArray& bytes, QWidget* parent, int waitMs, std::function<void(QWidget* view)> done);
};

}  // namespace app
