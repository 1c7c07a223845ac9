// A member's records before a removal for good: the range they cover, the delete sheet's words on
// what goes with her in each language, and its export button (offered only with the PDF's fonts,
// one export at a time, the sheet left open).
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/people/ui/person_actions.h"

#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QCoroTimer>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

namespace person_records_tests {

using namespace app;
using namespace Qt::Literals::StringLiterals;

Profile memberSince(std::optional<const char*> since) {
  QJsonObject row{{"id", "m2"}, {"org_id", "o1"}, {"full_name", "Ann Lee"}};
  if (since) row.insert("member_since", *since);
  return Profile::fromJson(row);
}

TEST(PersonRecords, RangeRunsFromTheJoinDayOrFiveYearsBack) {
  struct Case {
    const char* name;
    std::optional<const char*> since;
    QDate today;
    QDate start;
  };
  const QList<Case> cases{
      {"joined: the UTC date of joining", "2023-04-05T23:30:00-02:00", QDate(2025, 6, 18), QDate(2023, 4, 6)},
      {"never joined: five years back", std::nullopt, QDate(2025, 6, 18), QDate(2020, 6, 18)},
      {"29 February: the first of March", std::nullopt, QDate(2024, 2, 29), QDate(2019, 3, 1)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(personRecordsRange(memberSince(c.since), c.today), (PersonRecordsRange{c.start, c.today})) << c.name;
}

struct DeleteSheet : ::testing::Test {
  sheettest::Window window;
  int exports = 0;
  bool failing = false;
  std::shared_ptr<pobi::test::Outcome<std::optional<DeletePersonChoice>>> answer;

  QWidget* open(bool offered) {
    answer = pobi::test::watchTask(showDeletePersonSheet(window.base, true, "Ann Lee", offered,
                                                         [this]() -> QCoro::Task<void> {
                                                           ++exports;
                                                           QTimer timer;
                                                           timer.start(150);
                                                           co_await timer;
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
  for (bool fail : {false, true}) {
    failing = fail;
    exports = 0;
    sheettest::tap(button->press());
    EXPECT_TRUE(button->engaged());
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
    pobitest::useAppLanguage(QString::fromLatin1(c.language));
    open(false);
    auto* sheet = window.window.findChild<QWidget*>(QStringLiteral("delete-person-sheet"));
    ASSERT_TRUE(sheet);
    QStringList shown;
    for (const StyledText* line : sheet->findChildren<StyledText*>()) shown << line->text();
    EXPECT_TRUE(shown.contains(c.words)) << shown.join(u'\n').toStdString();
    sheettest::tap(window.window.findChild<QWidget*>(QStringLiteral("delete-person-cancel")));
    sheettest::finishMotion(window.nav);
    ASSERT_TRUE(sheettest::pumpUntil([&] { return answer->done; }));
    ASSERT_TRUE(sheettest::pumpUntil(
        [&] { return window.window.findChild<QWidget*>(QStringLiteral("delete-person-sheet")) == nullptr; }));
  }
}

TEST(DeleteSheetShots, Screenshots) {
  auto build = [](const pobitest::ShotVariant&) { return pobitest::pageUnderNavigator(); };
  auto open = [](QWidget* root) {
    pobi::Navigator* nav = pobitest::navigatorIn(root);
    (void)showDeletePersonSheet(nav, true, QStringLiteral("Ann Lee"), true, []() -> QCoro::Task<void> { co_return; });
    sheettest::finishMotion(nav);
  };
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("delete-person-sheet"), build, open).size(), 5);
}

}  // namespace person_records_tests
