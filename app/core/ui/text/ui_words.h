#pragma once
// Words a view shows or names itself by (a hint, a failure's message, a tooltip), in the language
// shown: asked again when the language changes, so a view that stays open never keeps the words of
// the language before. Words that are data (a place's name) return what they captured.

#include <QString>

#include <functional>

namespace app {

class AppLocalizations;

using UiWords = std::function<QString(const AppLocalizations&)>;

// Words as stored (a name, a typed text): the same in every language.
[[nodiscard]] inline UiWords storedWords(QString words) {
  return [words = std::move(words)](const AppLocalizations&) { return words; };
}

}  // namespace app
