#pragma once
// Cuts a message text into plain runs and web-link runs, so a bubble can make the links tappable.
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace app {

struct TextRun {
  QString text;
  std::optional<QUrl> uri;  // none for a plain run
  bool operator==(const TextRun&) const = default;
};

// Only http and https links with a host; punctuation that ends a sentence stays outside the link.
[[nodiscard]] QList<TextRun> splitLinks(const QString& text);

}  // namespace app
