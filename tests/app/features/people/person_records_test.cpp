// A member's records before a removal for good: the range they cover, and the delete sheet's export
// button (offered only with the PDF's fonts, one export at a time, the sheet left open).
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/features/people/ui/person_actions.h"

#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"

#include <QCoroTimer>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

namespace person_records_tests {

using namespace app;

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

}  // namespace person_records_tests
