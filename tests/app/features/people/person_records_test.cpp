// A member's records before a removal for good: the range they cover, the delete sheet's words on
// what goes with her in each language, its export button (offered only with the PDF's fonts, one
// export at a time, the sheet left open) and its look: the red glyph square over the title, and a
// body that scrolls on a short window while every button stays in view.
#include "app/core/theme/app_theme.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/kit_style.h"
#include "app/core/ui/sheets/sheet_glyph_well.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/people/ui/person_actions.h"

#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QCoroTimer>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace person_records_tests {

using namespace app;
using namespace Qt::Literals::StringLiterals;

// Builds a member from the same kind of row the app parses. With no `since` the key is left out of
// the row instead of being sent as null, which is how the range tests get someone who never
// joined.
Profile memberSince(std::optional<const char*> since) {
  QJsonObject row{{"id", "m2"}, {"org_id", "o1"}, {"full_name", "Ann Lee"}};
  if (since) row.insert("member_since", *since);
  return Profile::fromJson(row);
}

// The range ends on `today` in each case; only the start is chosen, from the join day if there is
// one and otherwise by going back five years.
TEST(PersonRecords, RangeRunsFromTheJoinDayOrFiveYearsBack) {
  struct Case {
    const char* name;
    std::optional<const char*> since;
    QDate today;
    QDate start;
  };
  // 23:30 at two hours behind UTC is 01:30 UTC the next morning, so a text that reads 5 April
  // starts the range on the 6th. 29 February 2024 less five years falls in 2019, which has no such
  // day: the range must start on 1 March, where QDate::addYears alone would give 28 February.
  const QList<Case> cases{
      {"joined: the UTC date of joining", "2023-04-05T23:30:00-02:00", QDate(2025, 6, 18), QDate(2023, 4, 6)},
      {"never joined: five years back", std::nullopt, QDate(2025, 6, 18), QDate(2020, 6, 18)},
      {"29 February: the first of March", std::nullopt, QDate(2024, 2, 29), QDate(2019, 3, 1)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(personRecordsRange(memberSince(c.since), c.today), (PersonRecordsRange{c.start, c.today})) << c.name;
}

// The whole of `w` lies inside each view that holds it, up to its window.
bool shownWhole(const QWidget* w) {
  // Each ancestor clips what it holds, so checking against the window alone would pass a button
  // cut off by a scroll area or a sheet in between. The rectangle is mapped afresh into each
  // ancestor's coordinates; touching an edge still counts as inside.
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (!p->rect().contains(QRect(w->mapTo(p, QPoint(0, 0)), w->size()))) return false;
  // Geometry says nothing about a hidden widget, which may well lie inside all its parents.
  return w->isVisible();
}

// `exports` counts the export runs that were started, `failing` decides how a run ends, and
// `answer` watches the task of the sheet opened last, done once that sheet has given its result.
struct DeleteSheet : ::testing::Test {
  sheettest::Window window;
  int exports = 0;
  bool failing = false;
  std::shared_ptr<pobi::test::Outcome<std::optional<DeletePersonChoice>>> answer;

  // Opens the sheet and returns its export button, or null when none is offered. The look-up goes
  // by name through the whole window, so a test that opens a second sheet must first close the one
  // before and wait until it is gone.
  QWidget* open(bool offered) {
    answer = pobi::test::watchTask(showDeletePersonSheet(window.base, true, "Ann Lee", offered,
                                                         [this]() -> QCoro::Task<void> {
                                                           // Counted before the wait, so a second run that got
                                                           // through shows up at once and not 150 ms later.
                                                           ++exports;
                                                           // The wait keeps a run in progress while the test
                                                           // taps again; an export that ended at once would
                                                           // leave nothing to overlap with.
                                                           QTimer timer;
                                                           timer.start(150);
                                                           co_await timer;
                                                           // `failing` is read when the wait ends, so a test
                                                           // can switch it between runs without opening the
                                                           // sheet again.
                                                           if (failing) throw std::runtime_error("no fonts");
                                                         }));
    sheettest::finishMotion(window.nav);
    return window.window.findChild<QWidget*>(QStringLiteral("delete-person-export"));
  }
};

TEST_F(DeleteSheet, OffersTheExportOnlyWithTheFonts) {
  EXPECT_EQ(open(false), nullptr);
}

TEST_F(DeleteSheet, ExportsOnceAtATimeAndStaysOpen) {
  auto* button = qobject_cast<GlassSheetButton*>(open(true));
  ASSERT_NE(button, nullptr);
  pobitest::saveScreenshot(&window.window, QStringLiteral("delete-person-sheet-export"), QSize(390, 844));
  // A run that throws must free the button just as one that succeeds does, so both ends are tried
  // on the same open sheet.
  for (bool fail : {false, true}) {
    failing = fail;
    exports = 0;
    sheettest::tap(button->press());
    EXPECT_TRUE(button->engaged());
    // This tap lands while the first run is still waiting on its timer, so the count must stay at
    // 1.
    sheettest::tap(button->press());
    EXPECT_EQ(exports, 1);
    EXPECT_TRUE(sheettest::pumpUntil([&] { return !button->engaged(); }));
    EXPECT_TRUE(button->actionEnabled());
    EXPECT_FALSE(answer->done) << "the sheet stays open";
  }
}

// The sheet says her login, shifts, hours and pay go with her, in each language's words.
TEST_F(DeleteSheet, SaysWhatGoesWithHerInEveryLanguage) {
  const pobitest::AppLanguageKept kept;
  const struct {
    const char* language;
    QString words;
  } cases[] = {
      {"en", u"Ann Lee's login, shifts, hours and pay are deleted with them. Past reports will no longer include their "
             u"hours. This cannot be undone."_s},
      {"de", u"Der Zugang, die Schichten, Stunden und der Lohn von Ann Lee werden mit gelöscht. Frühere Berichte "
             u"enthalten die Stunden dann nicht mehr. Das lässt sich nicht rückgängig machen."_s},
      {"ar", u"تُحذف بيانات دخول Ann Lee ومناوباته وساعاته وأجره معه. لن تتضمن التقارير السابقة ساعاته بعد الآن. لا يمكن "
             u"التراجع عن ذلك."_s},
      {"es", u"El acceso, los turnos, las horas y la paga de Ann Lee se eliminan con él. Los informes anteriores ya no "
             u"incluirán sus horas. No se puede deshacer."_s},
      {"fr", u"La connexion, les shifts, les heures et la paie de Ann Lee sont supprimés avec son compte. Les rapports "
             u"passés n'incluront plus ses heures. C'est irréversible."_s},
      {"it", u"L'accesso, i turni, le ore e la paga di Ann Lee vengono eliminati con la persona. I report passati non "
             u"includeranno più le sue ore. Non si può annullare."_s},
      {"pt", u"O acesso, turnos, horas e pagamentos de Ann Lee são eliminados com a pessoa. Os relatórios anteriores "
             u"deixam de incluir as suas horas. Isto não pode ser anulado."_s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The language is set before the sheet opens, so the sheet is built with that language's
    // words.
    pobitest::useAppLanguage(QString::fromLatin1(c.language));
    open(false);
    auto* sheet = window.window.findChild<QWidget*>(QStringLiteral("delete-person-sheet"));
    ASSERT_TRUE(sheet);
    QStringList shown;
    // The list is searched for an exact entry, so the whole sentence must stand in one text
    // widget; a part of it, or the sentence split over two, does not match.
    for (const StyledText* line : sheet->findChildren<StyledText*>()) shown << line->text();
    EXPECT_TRUE(shown.contains(c.words)) << shown.join(u'\n').toStdString();
    sheettest::tap(window.window.findChild<QWidget*>(QStringLiteral("delete-person-cancel")));
    sheettest::finishMotion(window.nav);
    ASSERT_TRUE(sheettest::pumpUntil([&] { return answer->done; }));
    // The task can be done before the sheet widget is deleted. Waiting for both keeps the next
    // language's look-up from finding the old sheet and reading its words.
    ASSERT_TRUE(sheettest::pumpUntil(
        [&] { return window.window.findChild<QWidget*>(QStringLiteral("delete-person-sheet")) == nullptr; }));
  }
}

// From top to bottom: the red-tinted trash square, the title, the body, the two offers and the last
// row. A window too short for the body scrolls it under the kit's overlay bar; the buttons stay whole.
TEST_F(DeleteSheet, HeadsWithTheTrashSquareAndScrollsOnlyTheBody) {
  const pobitest::AppLanguageKept kept;
  pobitest::useAppStyle();
  // German at 390 wide fits in a height of 700 and not in 440, so with the same words and width
  // the height alone turns scrolling on. The 1280x480 row shows that a wide window can be too
  // short as well.
  const struct {
    const char* language;
    QSize window;
    bool scrolls;
  } cases[] = {
      {"en", {390, 844}, false}, {"ar", {1280, 800}, false}, {"de", {390, 700}, false},
      {"de", {390, 440}, true},  {"ar", {390, 440}, true},   {"en", {1280, 480}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.language << " " << c.window.width() << "x" << c.window.height());
    pobitest::useAppLanguage(QString::fromLatin1(c.language));
    window.resize(c.window.width(), c.window.height());
    open(true);
    QWidget* top = &window.window;
    auto* well = top->findChild<SheetGlyphWell*>(QStringLiteral("delete-person-well"));
    ASSERT_TRUE(well);
    EXPECT_EQ(well->size(), QSize(52, 52));
    EXPECT_EQ(well->glyph(), LumoGlyph::trashBin);
    // Inside the square off the glyph, and just beside the square on the sheet.
    const QImage shot = top->grab().toImage();
    // The square is 52 wide, so (6, 26) lies just inside its left edge at mid height, clear of the
    // glyph in the middle, and (-6, 26) lies as far outside it.
    const QColor tint = shot.pixelColor(well->mapTo(top, QPoint(6, 26)));
    const QColor sheet = shot.pixelColor(well->mapTo(top, QPoint(-6, 26)));
    // Red minus green is compared with the same difference on the sheet, so a warm sheet colour
    // does not pass for a tint. On a neutral sheet the difference is 0 and the square needs more
    // than 8.
    EXPECT_GT(tint.red() - tint.green(), sheet.red() - sheet.green() + 8) << "red-tinted";
    EXPECT_GT(tint.green(), 160) << "a tint, not the full red";
    auto* body = top->findChild<QScrollArea*>(QStringLiteral("delete-person-body"));
    ASSERT_TRUE(body);
    // Cancel is left out of the vertical order; it is only checked further down for being shown
    // whole.
    QList<QWidget*> order{well, top->findChild<QWidget*>(QStringLiteral("delete-person-title")), body};
    for (const char* key : {"delete-person-export", "delete-person-deactivate", "delete-person-delete"})
      order << top->findChild<QWidget*>(QString::fromLatin1(key));
    // A name that was not found is a null entry, which the loop below would dereference.
    ASSERT_FALSE(order.contains(nullptr));
    // The bottom of each must not be lower than the top of the next; touching is allowed. For the
    // body this measures the scroll area itself, not the longer text in it.
    for (qsizetype i = 1; i < order.size(); ++i)
      EXPECT_LE(order[i - 1]->mapTo(top, QPoint(0, order[i - 1]->height())).y(), order[i]->mapTo(top, QPoint()).y())
          << order[i - 1]->objectName().toStdString() << " above " << order[i]->objectName().toStdString();
    // A scroll range above 0 means the text is taller than the space left for it.
    EXPECT_EQ(body->verticalScrollBar()->maximum() > 0, c.scrolls);
    EXPECT_TRUE(dynamic_cast<const KitStyle*>(body->verticalScrollBar()->style())) << "the kit's bar";
    // A bar that took its own space would make the viewport narrower than the area around it.
    EXPECT_EQ(body->viewport()->width(), body->width()) << "the bar lies over the text";
    for (const char* key : {"delete-person-export", "delete-person-deactivate", "delete-person-cancel",
                            "delete-person-delete"})
      EXPECT_TRUE(shownWhole(top->findChild<QWidget*>(QString::fromLatin1(key)))) << key;
    sheettest::tap(top->findChild<QWidget*>(QStringLiteral("delete-person-cancel")));
    sheettest::finishMotion(window.nav);
    ASSERT_TRUE(sheettest::pumpUntil([&] { return answer->done; }));
    ASSERT_TRUE(sheettest::pumpUntil([&] { return top->findChild<QWidget*>(QStringLiteral("delete-person-sheet")) == nullptr; }));
  }
}

TEST(DeleteSheetShots, Screenshots) {
  const pobitest::AppLanguageKept kept;
  auto build = [](const pobitest::ShotVariant&) { return pobitest::pageUnderNavigator(); };
  auto open = [](QWidget* root) {
    // The sheet's result is not awaited, since the picture is taken while it is still open.
    pobi::Navigator* nav = pobitest::navigatorIn(root);
    (void)showDeletePersonSheet(nav, true, QStringLiteral("Ann Lee"), true, []() -> QCoro::Task<void> { co_return; });
    sheettest::finishMotion(nav);
  };
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("delete-person-sheet"), build, open).size(), 5);
  // A short phone: the body scrolls, the buttons stay.
  for (const QString& language : {u"de"_s, u"ar"_s})
    pobitest::shootOne(QStringLiteral("delete-person-sheet"), {QSize(390, 440), language == "ar"_L1}, language, build,
                       open, "390x440-"_L1 + language);
}

}  // namespace person_records_tests
