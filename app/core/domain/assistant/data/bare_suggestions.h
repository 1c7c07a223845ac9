#pragma once
// Follow-up suggestions that the model wrote as a bare JSON list at the end of its answer instead of
// sending them apart: cut off the text and used as the suggestions.

#include <QString>
#include <QStringList>

namespace app {

struct BareSplit {
  QStringList suggestions;  // at most three
  QString text;
};

// Never fails: without a complete list of texts at the very end, no suggestions and the text as it was.
[[nodiscard]] BareSplit splitBareSuggestions(const QString& text);

}  // namespace app
