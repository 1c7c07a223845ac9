#pragma once
// The reader of the app's legal documents: a small Markdown subset (titles, headings, paragraphs,
// bullets, bold), the version as a pill and a link to the document on the public web site.

#include "app/core/ui/shell/page_title.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <vector>

namespace app {

struct LegalBlock {
  enum class Kind { paragraph = 0, title = 1, heading = 2 };
  Kind kind = Kind::paragraph;
  QString text;
  bool operator==(const LegalBlock&) const = default;
};

// "# " titles, "## " headings, paragraphs split at empty lines, "- " bullets written with "•".
[[nodiscard]] std::vector<LegalBlock> legalBlocks(const QString& text);

struct BoldSpan {
  QString text;
  bool bold = false;
  bool operator==(const BoldSpan&) const = default;
};

// Spans of one paragraph: a bullet's lead-in up to an early colon in bold, and text between pairs of
// "**" in bold. Line breaks stay as "\n" spans.
[[nodiscard]] std::vector<BoldSpan> legalBold(const QString& paragraph);

class LegalDocScreen : public QWidget {
  Q_OBJECT
 public:
  // How "Read online" opens an address; the system's browser unless replaced (tests).
  static std::function<void(const QUrl&)> openWeb;

  LegalDocScreen(PageTitle title, const QString& asset, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void showText(const QString& text);

  QString asset_;
  QWidget* body_ = nullptr;
};

}  // namespace app
