// The office's job menu without a backend: its head (the job's day, its place, the close key), the
// three cards and the delete row under them, what each entry answers for a job not started and one
// under way, and how the sheet looks at both sizes, in both directions and in German.
#include <gtest/gtest.h>

#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/maintenance/ui/job_menu_sheet.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QVBoxLayout>

using namespace app;

namespace job_menu_sheet {

// The date is fixed because the tests compare the weekday and the day written out, in the header
// as well as on the card for moving the job.
MaintenanceJob jobAt(JobProgress progress) {
  MaintenanceJob job;
  job.id = QStringLiteral("j1");
  job.orgId = QStringLiteral("o1");
  job.workDate = QDate(2026, 3, 16);  // a Monday
  job.flatName = QStringLiteral("Harbour 2");
  job.progress = progress;
  return job;
}

// Where `w` stands in `column`, top and bottom.
QRect boxIn(QWidget* w, QWidget* column) { return {w->mapTo(column, QPoint(0, 0)), w->size()}; }

TEST(JobMenuSheet, HeadsWithTheDayAndPlaceAndEndsInADeleteRowUnderTheCards) {
  pobitest::AppLanguageKept kept;
  // Set before a sheet is built, since the expected texts below are written out in English.
  pobitest::useAppLanguage(QStringLiteral("en"));
  // The two cases differ in progress and in handyman. The tasks card is there in both, but for a
  // started job its line explains why the job stays and its answer is the hint instead of the
  // move.
  struct Case {
    const char* what;
    JobProgress progress;
    std::optional<QString> handyman;
    const char* handymanLine;
    const char* tasksLine;
    const char* tasksAnswer;
  } cases[] = {
      {"not started, Hugo's", JobProgress::notStarted, QStringLiteral("Hugo Hand"), "Now Hugo Hand",
       "Becomes a task. The job is removed.", "tasks"},
      {"under way, nobody's", JobProgress::inProgress, std::nullopt, "Now Nobody yet",
       "A job that has been started stays in Maintenance. Use Make a task instead.", "tasks-hint"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What the sheet's task returns when the widget with this name is tapped. The close key
    // returns nothing, which is how a dismissed menu differs from a chosen entry.
    struct Tap {
      const char* key;
      std::optional<QString> answer;
    } taps[] = {{"job-menu-reassign", QStringLiteral("reassign")},
                {"job-move-day", QStringLiteral("move")},
                {"job-move-tasks", QString::fromLatin1(c.tasksAnswer)},
                {"job-delete", QStringLiteral("delete")},
                {"job-menu-close", std::nullopt}};
    // A tap closes the sheet, so each of the five taps gets a new window and sheet: ten sheets
    // over the two cases.
    for (const Tap& tap : taps) {
      SCOPED_TRACE(tap.key);
      sheettest::Window w(390, 844);
      auto answer = sheettest::watchTask(showJobMenuSheet(w.base, jobAt(c.progress), c.handyman));
      sheettest::finishMotion(w.nav);
      QWidget* column = w.window.findChild<QWidget*>(QStringLiteral("job-menu-sheet"));
      ASSERT_NE(column, nullptr);
      auto* header = column->findChild<GlassSheetHeader*>();
      ASSERT_NE(header, nullptr);
      EXPECT_EQ(header->findChild<StyledText*>(QStringLiteral("glass-header-eyebrow"))->text(), QStringLiteral("JOB · MON 16 MAR"));
      // The place is looked for among all the header's texts, so the check does not depend on
      // which label holds it.
      QStringList said;
      for (StyledText* text : header->findChildren<StyledText*>()) said << text->text();
      EXPECT_TRUE(said.contains(QStringLiteral("Harbour 2"))) << said.join(QStringLiteral(" | ")).toStdString();
      ASSERT_NE(header->findChild<QWidget*>(QStringLiteral("job-menu-close")), nullptr);

      // Three cards 10 apart, then the delete row, no card, 6 below them.
      QWidget* reassign = column->findChild<GlassDestinationCard*>(QStringLiteral("job-menu-reassign"));
      // Asking for the card class makes the lookup fail if an entry of that name is some other
      // widget. The delete row is looked up as a plain widget, because it is then shown to be no
      // card and to hold none.
      QWidget* move = column->findChild<GlassDestinationCard*>(QStringLiteral("job-move-day"));
      QWidget* tasks = column->findChild<GlassDestinationCard*>(QStringLiteral("job-move-tasks"));
      QWidget* remove = column->findChild<QWidget*>(QStringLiteral("job-delete"));
      ASSERT_TRUE(reassign && move && tasks && remove);
      EXPECT_EQ(qobject_cast<GlassDestinationCard*>(remove), nullptr);
      EXPECT_EQ(remove->findChild<GlassDestinationCard*>(), nullptr);
      // `QRect::bottom()` is the last row inside the rectangle, one less than top plus height,
      // hence the extra 1. A card at 0 with height 60 has its bottom at 59, so a next card at 70
      // gives 70 - 59 - 1 = 10.
      EXPECT_EQ(boxIn(move, column).top() - boxIn(reassign, column).bottom() - 1, 10);
      EXPECT_EQ(boxIn(tasks, column).top() - boxIn(move, column).bottom() - 1, 10);
      EXPECT_EQ(boxIn(remove, column).top() - boxIn(tasks, column).bottom() - 1, 6);
      EXPECT_EQ(remove->accessibleName(), QStringLiteral("Delete job"));
      // A card's accessible name is its title, then ", ", then its line. The first part is dropped
      // and the rest joined again, so a line with commas of its own comes back whole.
      const auto lineOf = [](QWidget* card) {
        const QStringList parts = card->findChild<PressFeedback*>()->accessibleName().split(QStringLiteral(", "));
        return parts.mid(1).join(QStringLiteral(", "));
      };
      EXPECT_EQ(lineOf(reassign), QString::fromLatin1(c.handymanLine));
      EXPECT_EQ(lineOf(move), QStringLiteral("Now Mon 16 Mar"));
      EXPECT_EQ(lineOf(tasks), QString::fromLatin1(c.tasksLine));

      // The key is found by name in the whole window, so the same line serves the cards, the
      // delete row and the close key in the header.
      sheettest::tap(w.window.findChild<QWidget*>(QString::fromLatin1(tap.key)));
      sheettest::finishMotion(w.nav);
      // A hard stop, because the next line dereferences the result, which is there only once the
      // task is done.
      ASSERT_TRUE(sheettest::pumpUntil([&] { return answer->done; }, 2000)) << "the sheet stayed open";
      EXPECT_EQ(*answer->value, tap.answer);
    }
  }
}

// Left open through a change of language, the menu says the new words.
TEST(JobMenuSheet, AnOpenMenuTakesTheNewWords) {
  pobitest::AppLanguageKept kept;
  pobitest::useAppLanguage(QStringLiteral("en"));
  sheettest::Window w(390, 844);
  // The task is kept because the sheet stays open over the change of language and is closed only
  // at the end.
  auto answer = sheettest::watchTask(showJobMenuSheet(w.base, jobAt(JobProgress::notStarted), QStringLiteral("Hugo Hand")));
  sheettest::finishMotion(w.nav);
  ASSERT_NE(w.window.findChild<QWidget*>(QStringLiteral("job-delete")), nullptr);
  pobitest::useAppLanguage(QStringLiteral("de"));
  // The test sends the event to the top-level windows by hand, and Qt's widgets pass it on to
  // their children, which is how the open sheet hears of the change.
  QEvent changed(QEvent::LanguageChange);
  for (QWidget* top : QApplication::topLevelWidgets()) QCoreApplication::sendEvent(top, &changed);
  const AppLocalizations& de = AppLocalizations::of();
  // The delete row is looked up again on each round, because the sheet may replace its widgets for
  // the new words and a pointer kept from before could be stale.
  ASSERT_TRUE(sheettest::pumpUntil([&] {
    QWidget* remove = w.window.findChild<QWidget*>(QStringLiteral("job-delete"));
    return remove && remove->isVisible() && remove->accessibleName() == de.jobDeleteAction();
  }, 2000));
  // Only visible headings count, so an old header that is merely hidden does no harm, while two
  // showing at once would fail.
  QStringList eyebrows;
  for (StyledText* text : w.window.findChildren<StyledText*>(QStringLiteral("glass-header-eyebrow")))
    if (text->isVisible()) eyebrows << text->text();
  ASSERT_EQ(eyebrows.size(), 1);
  EXPECT_TRUE(eyebrows[0].startsWith(QStringLiteral("AUFTRAG · "))) << eyebrows[0].toStdString();
  // Closing the sheet finishes its task while the window still exists, so nothing is left waiting
  // when the test ends.
  w.nav->pop();
  sheettest::finishMotion(w.nav);
  EXPECT_TRUE(sheettest::pumpUntil([&] { return answer->done; }, 2000));
}

TEST(JobMenuSheet, Screenshots) {
  // Builds just an empty navigator; the sheet is opened on it afterwards by `open`, once for each
  // variant.
  const auto build = [](const pobitest::ShotVariant&) {
    auto* root = new QWidget;
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new pobi::Navigator(new QWidget, root));
    return root;
  };
  // A job under way is shown here, so the pictures carry the longer line on the tasks card.
  const auto open = [](QWidget* root) {
    auto* nav = root->findChild<pobi::Navigator*>();
    (void)showJobMenuSheet(nav, jobAt(JobProgress::inProgress), QStringLiteral("Hugo Hand"));
    sheettest::finishMotion(nav);
  };
  // Checking the number of pictures makes a variant that was skipped fail the test instead of
  // going unnoticed.
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("maintenance-job-menu"), build, open).size(), 5);
}

}  // namespace job_menu_sheet
