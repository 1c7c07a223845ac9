#pragma once
// The body of a help article: a small text format of paragraphs, numbered steps and tips, with labels
// written between two "**". Front matter and web-only blocks are dropped.
#include <QList>
#include <QString>

#include <variant>

namespace app {

struct HelpText {
  QString text;
  bool operator==(const HelpText&) const = default;
};
struct HelpLabel {
  QString text;
  bool operator==(const HelpLabel&) const = default;
};
using HelpSpan = std::variant<HelpText, HelpLabel>;

struct HelpParagraph {
  QList<HelpSpan> spans;
  bool operator==(const HelpParagraph&) const = default;
};
struct HelpStep {
  qint64 number = 0;
  QList<HelpSpan> spans;
  bool operator==(const HelpStep&) const = default;
};
struct HelpTip {
  QList<HelpSpan> spans;
  bool operator==(const HelpTip&) const = default;
};
using HelpBlock = std::variant<HelpParagraph, HelpStep, HelpTip>;

[[nodiscard]] QList<HelpBlock> parseHelpBody(const QString& text);
[[nodiscard]] QList<HelpSpan> parseHelpSpans(const QString& text);

}  // namespace app
