// The kit's views left open while the language changes: a field's hint, a failed view's words, a
// tooltip and a screen-reader name all say the new language's words at once, and words that are data
// stay as they were given.
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/refresh_square.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/sheet_async_view.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/shell/shell_icon_button.h"
#include "app/core/widgets/housekeeping/widgets/board_pieces.h"
#include "app/l10n/app_localizations.h"
#include "tests/support/language_checks.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace app {
namespace {

// Wraps the text as an exception_ptr, the form showError() takes. The text matters: the table
// expects general error words after "boom" and offline words after "network unreachable".
std::exception_ptr failure(const char* what) { return std::make_exception_ptr(std::runtime_error(what)); }

// One widget per case lives through en, de, ar and en again without being rebuilt. Words copied as
// plain text when the widget was made would therefore stay English at the first step and fail.
TEST(KitWords, HintsFailuresTooltipsAndNamesFollowEachChangeOfLanguage) {
  pobitest::AppLanguageKept before;
  using T = AppLocalizations;
  // `painted` and `named` hold ways to look words up, not strings, so one row serves all three
  // languages. `make` is a function so that the widget is built inside the loop, once English is
  // set, and not while the table is filled. An empty list asks for nothing by itself; leftover
  // words are still looked for.
  const struct Case {
    const char* what;
    std::function<QWidget*()> make;
    std::vector<UiWords> painted;  // among the texts it shows
    std::vector<UiWords> named;    // among its tooltips and screen-reader names
    QStringList kept{};            // data: shown the same in every language
  } cases[] = {
      {"a search field's hint", [] { return new GlassSearchField({.hint = &T::peopleSearch}); },
       {&T::peopleSearch}, {&T::peopleSearch}},
      {"a board's search field, its own hint", [] { return new BoardSearchField({}); }, {&T::boardSearchHint},
       {&T::boardSearchHint}},
      {"a boxed field's painted hint", [] { return new GlassPlainField({.hint = &T::guideTextHint}); },
       {&T::guideTextHint}, {&T::guideTextHint}},
      {"a prompt's text box", [] { return new GlassTextBox({.hint = &T::chatStatusTextHint}); },
       {&T::chatStatusTextHint}, {&T::chatStatusTextHint}},
      {"a field whose hint is a sample amount", [] { return new GlassPlainField({.hint = storedWords("0.00")}); },
       {}, {}, {QStringLiteral("0.00")}},
      {"a view whose load failed",
       [] {
         auto* v = new AsyncView([] {}, &T::tsLoadFailed);
         v->showError(failure("boom"));
         return v;
       },
       {&T::tsLoadFailed, &T::errorGenericBody, &T::commonRetry}, {&T::commonRetry}},
      {"a view whose load failed, with no words of its own",
       [] {
         // With no title given, the view must fall back to commonSomethingWentWrong. The row asks
         // for no retry words here, unlike the rows that pass a callback.
         auto* v = new AsyncView;
         v->showError(failure("boom"));
         return v;
       },
       {&T::commonSomethingWentWrong, &T::errorGenericBody}, {}},
      {"a view whose load failed offline",
       [] {
         // Same title and callback as the "boom" row above; only the failure's text differs. The
         // offline words are expected in place of tsLoadFailed, so the kind of failure outranks
         // the view's own title.
         auto* v = new AsyncView([] {}, &T::tsLoadFailed);
         v->showError(failure("network unreachable"));
         return v;
       },
       {&T::commonOffline, &T::errorOfflineCheck, &T::errorOfflineSafe}, {&T::commonRetry}},
      {"a sheet whose load failed",
       [] {
         auto* v = new SheetAsyncView(&T::pausesFailed, [] {});
         v->showError(failure("boom"));
         return v;
       },
       {&T::pausesFailed, &T::commonRetry}, {&T::commonRetry}},
      {"a top bar's round button", [] { return new ShellIconButton(LumoGlyph::globe, &T::langTitle, [] {}); }, {},
       {&T::langTitle}},
      {"a refresh square",
       [] {
         // The coroutine ends at once and is never started by a press here; the square only needs
         // something to call.
         return new RefreshSquare([]() -> QCoro::Task<void> { co_return; }, QStringLiteral("r"), &T::commonRefresh,
                                  LumoGlyph::refresh, RefreshSquareLook::square, Qt::black);
       },
       {}, {&T::commonRefresh}},
      {"an icon box", [] { return new ActionBox(LumoGlyph::compose, &T::chatNewDm, [] {}); }, {}, {&T::chatNewDm}},
      {"a toggle's tip",
       [] { return new TogglePill(LumoGlyph::filterFunnel, QStringLiteral("Ash"), false, {}, &T::listWorkOnlyHint); },
       {}, {&T::listWorkOnlyHint}},
      {"a sheet's close disc", [] { return new GlassCloseDisc([] {}); }, {}, {&T::commonClose}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before make() runs, since a widget may read its words while being built, and `from`
    // below takes English as the starting language.
    pobitest::useAppLanguage(QStringLiteral("en"));
    QWidget window;
    auto* l = new QVBoxLayout(&window);
    // The layout hands the new widget to `window`, which deletes it at the end of the case.
    l->addWidget(c.make());
    l->addStretch(1);
    window.resize(390, 500);
    window.show();
    QCoreApplication::processEvents();
    QString from = QStringLiteral("en");
    // Ending on English covers the way back to a language already used, and the step from
    // right-to-left to left-to-right.
    for (const QString& to : {QStringLiteral("de"), QStringLiteral("ar"), QStringLiteral("en")}) {
      pobitest::useAppLanguage(to);
      // Sent by hand to the top-level widgets; QWidget passes a LanguageChange on to its children.
      // sendEvent() returns only after delivery, so an event on the stack will do. processEvents()
      // then runs the layouts and repaints this queued.
      QEvent changed(QEvent::LanguageChange);
      for (QWidget* top : QApplication::topLevelWidgets()) QCoreApplication::sendEvent(top, &changed);
      QCoreApplication::processEvents();
      // Fetched after the switch, so that w(t) below gives the words of `to`.
      const AppLocalizations& t = *AppLocalizations::current();
      const QStringList shown = pobitest::shownTexts(&window);
      const QStringList names = pobitest::shownNames(&window);
      for (const UiWords& w : c.painted)
        EXPECT_TRUE(shown.contains(pobitest::plainOf(w(t))))
            << to.toStdString() << ": no \"" << w(t).toStdString() << "\" among\n  "
            << shown.join(QStringLiteral("\n  ")).toStdString();
      for (const UiWords& w : c.named)
        EXPECT_TRUE(names.contains(pobitest::plainOf(w(t))))
            << to.toStdString() << ": not named \"" << w(t).toStdString() << "\" among\n  "
            << names.join(QStringLiteral("\n  ")).toStdString();
      for (const QString& k : c.kept) EXPECT_TRUE(shown.contains(k)) << to.toStdString() << ": lost " << k.toStdString();
      // Turns the case's text into a file name: "a search field's hint" becomes
      // "a-search-field-s-hint", and in German the picture is
      // "kit-words-a-search-field-s-hint-de".
      QString shot = QString::fromLatin1(c.what).toLower();
      shot.replace(QRegularExpression(QStringLiteral("[^a-z]+")), QStringLiteral("-"));
      pobitest::renderScreenshot(&window, QStringLiteral("kit-words-%1-%2").arg(shot, to));
      // Looks through everything shown or named, not just the words the row lists, so a forgotten
      // word of the previous language fails as well.
      const QStringList left = pobitest::leftIn(shown + names, from, to);
      EXPECT_TRUE(left.isEmpty()) << from.toStdString() << " to " << to.toStdString() << ": "
                                  << left.join(QStringLiteral("; ")).toStdString();
      // The next step is compared with the language just left: en to de, de to ar, then ar to en.
      from = to;
    }
  }
}

}  // namespace
}  // namespace app
