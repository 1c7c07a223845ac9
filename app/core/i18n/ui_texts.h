#pragma once
// The catalogue the kit's views read: the view's own, else the app's current one, else English
// (views can be built before the app has chosen a language, and in tests).

class QObject;

namespace app {
class AppLocalizations;
[[nodiscard]] const AppLocalizations& uiTexts(const QObject* context = nullptr);
}  // namespace app
