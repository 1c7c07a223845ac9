// The pending period card: what it says about the first waiting range and the others, what Open
// opens, and that it takes no room without ranges.
#include "app/features/timesheets/ui/pending_period_card.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Builds PendingPeriodCard directly from lists of ranges, with no backend or providers. The texts
// are read from title() and line(), and the Open callback writes into a local that the test
// compares. The card follows the order of its list: the first entry is the one it names and opens,
// and the rest are only counted.
TEST(PendingCard, NamesTheFirstRangeWithItsDaysAndCountsTheOthers) {
  struct Case {
    const char* what;
    // Both ends count, so 3 Mar to 9 Mar is 7 days and a range with equal ends is 1. With three
    // ranges the line adds the other two as "+2 more".
    QList<DateRange> ranges;
    QString title, line;
  } cases[] = {
      {"a week", {{QDate(2026, 3, 3), QDate(2026, 3, 9)}}, "3 Mar – 9 Mar not approved yet",
       "7 days awaiting your approval"},
      {"one day", {{QDate(2026, 3, 3), QDate(2026, 3, 3)}}, "3 Mar not approved yet", "1 day awaiting your approval"},
      {"three ranges",
       {{QDate(2026, 3, 23), QDate(2026, 3, 29)}, {QDate(2026, 3, 16), QDate(2026, 3, 22)},
        {QDate(2026, 3, 9), QDate(2026, 3, 15)}},
       "23 Mar – 29 Mar not approved yet", "7 days awaiting your approval · +2 more"},
  };
  for (const Case& c : cases) {
    PendingPeriodCard card(c.ranges, {});
    EXPECT_EQ(card.title(), c.title) << c.what;
    // From midnight on 23 March to midnight on 29 March is 6 days by date, plus one for the last
    // day. Counting must go by dates, as a day with a clock change is not 24 hours long.
    EXPECT_EQ(card.line(), c.line) << c.what << " (the week of 29 March holds the clock change)";
  }
}

TEST(PendingCard, OpenOpensTheFirstRangeAndNoRangesTakeNoRoom) {
  std::optional<DateRange> opened;
  PendingPeriodCard card({{QDate(2026, 3, 9), QDate(2026, 3, 15)}, {QDate(2026, 3, 2), QDate(2026, 3, 8)}},
                         [&](DateRange r) { opened = r; });
  // The card gets a size and is shown, and its events are handled, before the tap, so that the
  // button has been laid out.
  card.resize(390, 80);
  card.show();
  QCoreApplication::processEvents();
  sheettest::tap(card.findChild<QWidget*>("pending-open"));
  // The later week is expected because it is first in the list; the card does not look for the
  // earliest.
  EXPECT_EQ(opened, (DateRange{QDate(2026, 3, 9), QDate(2026, 3, 15)}));
  PendingPeriodCard none({}, {});
  // A maximum size of zero keeps a layout from giving the empty card any room, and the Open button
  // is not created at all.
  EXPECT_EQ(none.maximumSize(), QSize(0, 0));
  EXPECT_FALSE(none.findChild<QWidget*>("pending-open"));
}

TEST(PendingCard, Looks) {
  pobitest::shootVariants(QStringLiteral("pending-period-card"), [](const pobitest::ShotVariant&) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 24, 16, 16);
    col->addWidget(new PendingPeriodCard({{QDate(2026, 3, 9), QDate(2026, 3, 15)}, {QDate(2026, 3, 2), QDate(2026, 3, 8)}},
                                         {}));
    // The stretch takes the spare height, so the card is not pulled down the page.
    col->addStretch(1);
    return page;
  });
}

}  // namespace
