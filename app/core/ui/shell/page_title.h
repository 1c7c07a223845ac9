#pragma once
// A page's title in the words of the language shown: asked again when the language changes, so a
// page that stays open never keeps the words of the language before. A title made of data (a flat's
// name) returns what it captured; a date or a number is formatted inside, in the language given.

#include "app/core/ui/text/ui_words.h"

namespace app {

using PageTitle = UiWords;

// The title of a page named by data as stored (a flat's name, a person's): the same in every language.
[[nodiscard]] inline PageTitle namedTitle(QString name) {
  return [name = std::move(name)](const AppLocalizations&) { return name; };
}

}  // namespace app
