// The adjustments card: its totals, each row's money and author, and which actions it offers.
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/adjustments_card.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace app;

// U+2212, the true minus sign. An ASCII hyphen in an expected text would not match it.
const QString kM(QChar(0x2212));

// Amounts are in pence and percents in hundredths, so 500 is £5.00 and 1250 is 12.5%. The work
// date is a Wednesday inside the week that sheetWith sets.
PayAdjustment adj(const char* id, AdjustmentDirection d, std::optional<qint64> amount, std::optional<qint64> percent = {},
                  std::optional<QString> reason = {}, std::optional<QString> by = {}) {
  PayAdjustment a;
  a.id = id;
  a.workerId = "w1";
  a.workDate = QDate(2026, 6, 3);
  a.direction = d;
  // The amount decides the kind. With neither figure given the kind is percent and its figure
  // stays empty, a case that MoneyAndPercentTexts uses.
  a.kind = amount ? AdjustmentKind::amount : AdjustmentKind::percent;
  a.amount = amount;
  a.percent = percent;
  a.reason = reason;
  a.createdBy = by;
  return a;
}

// The week runs from Monday 1 to Sunday 7 June 2026. The default gross is 8000 pence, £80.00,
// which percent adjustments are worked out from.
Timesheet sheetWith(QList<PayAdjustment> adjustments, qint64 gross = 8000) {
  Timesheet ts;
  ts.start = QDate(2026, 6, 1);
  ts.end = QDate(2026, 6, 7);
  ts.grossPence = gross;
  ts.adjustments = std::move(adjustments);
  return ts;
}

QString textOf(QWidget* root, const char* key) {
  auto* v = root->findChild<StyledText*>(QString::fromLatin1(key));
  return v ? v->text() : QStringLiteral("<none>");
}

// Trailing zeros are dropped but a zero between digits stays: 1250 gives "12.5" and 1205 gives
// "12.05". A negative percent reads as "0".
TEST(AdjustmentsCard, MoneyAndPercentTexts) {
  struct Case {
    qint64 hundredths;
    const char* text;
  } percents[] = {{1200, "12"}, {1250, "12.5"}, {1205, "12.05"}, {0, "0"}, {-5, "0"}};
  for (const Case& c : percents) EXPECT_EQ(AdjustmentsCard::percentText(c.hundredths), c.text) << c.hundredths;
  // 12.5% of 8000 pence is 1000 pence, so the text ends in £10.00. The minus stands before both
  // the percent and the money.
  EXPECT_EQ(AdjustmentsCard::moneyOf(adj("a", AdjustmentDirection::deduction, std::nullopt, 1250), 8000),
            kM + "12.5% (" + kM + QStringLiteral("£10.00)"));
  EXPECT_EQ(AdjustmentsCard::moneyOf(adj("b", AdjustmentDirection::bonus, 500), 8000), QStringLiteral("+£5.00"));
  EXPECT_EQ(AdjustmentsCard::moneyOf(adj("c", AdjustmentDirection::bonus, std::nullopt), 8000), QStringLiteral("+0% (+£0.00)"))
      << "a percent without its figure";
}

TEST(AdjustmentsCard, TotalsShowOnlyWhatThereIs) {
  struct Case {
    const char* what;
    QList<PayAdjustment> adjustments;
    QString deductions, bonuses;
  } cases[] = {
      {"none", {}, "<none>", "<none>"},
      {"bonuses only", {adj("b", AdjustmentDirection::bonus, 500)}, "<none>", QStringLiteral("+£5.00")},
      {"deductions only", {adj("d", AdjustmentDirection::deduction, 300)}, kM + QStringLiteral("£3.00"), "<none>"},
      {"both", {adj("d", AdjustmentDirection::deduction, 300), adj("b", AdjustmentDirection::bonus, 500)}, kM + QStringLiteral("£3.00"),
       QStringLiteral("+£5.00")},
  };
  for (const Case& c : cases) {
    // The card is read without being shown, so its texts must be in place once it is constructed.
    AdjustmentsCard card({.timesheet = sheetWith(c.adjustments)});
    EXPECT_EQ(textOf(&card, "adj-total-deductions"), c.deductions) << c.what;
    EXPECT_EQ(textOf(&card, "adj-total-bonuses"), c.bonuses) << c.what;
    // The line for an empty list exists exactly when there are no adjustments, whatever their
    // direction.
    EXPECT_EQ(card.findChild<QWidget*>("adj-none") != nullptr, c.adjustments.isEmpty()) << c.what;
  }
}

TEST(AdjustmentsCard, AuthorsAndActions) {
  // The map knows a1 alone. An author id outside it reads as "Someone", while an adjustment
  // without an author drops the "by" part altogether.
  QHash<QString, Profile> people{{"a1", Profile::fromJson({{"id", "a1"}, {"org_id", "o1"}, {"full_name", "Ada Admin"}})}};
  // Each call builds its own card and copies both texts out before that card is destroyed.
  const auto lineOf = [&](std::optional<QString> by) {
    AdjustmentsCard card({.timesheet = sheetWith({adj("x", AdjustmentDirection::bonus, 500, {}, QStringLiteral("Cover"), by)}),
                          .profiles = people});
    return std::make_pair(textOf(&card, "adj-row-title"), textOf(&card, "adj-row-line"));
  };
  EXPECT_EQ(lineOf(QStringLiteral("a1")), std::make_pair(QStringLiteral("+£5.00 · Cover"), QStringLiteral("Wed 3 Jun · by Ada Admin")));
  EXPECT_EQ(lineOf(QStringLiteral("gone")).second, QStringLiteral("Wed 3 Jun · by Someone"));
  EXPECT_EQ(lineOf(std::nullopt).second, QStringLiteral("Wed 3 Jun"));

  // With neither callback given the card is read-only: the row has no remove button and there is
  // no add button.
  AdjustmentsCard readOnly({.timesheet = sheetWith({adj("x", AdjustmentDirection::bonus, 500)})});
  EXPECT_FALSE(readOnly.findChild<QWidget*>("adj-remove-x"));
  EXPECT_FALSE(readOnly.findChild<QWidget*>("adj-add-bonus"));

  std::optional<AdjustmentDirection> added;
  std::optional<QString> removed;
  AdjustmentsCard office({.timesheet = sheetWith({}),
                          .onAdd = [&](AdjustmentDirection d) { added = d; },
                          .onRemove = [&](PayAdjustment a) { removed = a.id; }});
  // Sized, shown and run through the event loop before the tap, so the button has its place on
  // screen.
  office.resize(390, 200);
  office.show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(office.findChild<QWidget*>("adj-add-deduction")) << "the add buttons stand without adjustments too";
  sheettest::tap(office.findChild<QWidget*>("adj-add-deduction")->findChild<PressFeedback*>());
  EXPECT_EQ(added, AdjustmentDirection::deduction);
  // Here onRemove is given without onAdd. The remove button carries the adjustment's id in its
  // name, and the callback gets the whole adjustment, from which the id is kept.
  AdjustmentsCard withRow({.timesheet = sheetWith({adj("x", AdjustmentDirection::bonus, 500)}),
                           .onRemove = [&](PayAdjustment a) { removed = a.id; }});
  withRow.resize(390, 200);
  withRow.show();
  QCoreApplication::processEvents();
  sheettest::tap(withRow.findChild<QWidget*>("adj-remove-x"));
  EXPECT_EQ(removed, QStringLiteral("x"));
}

// One percent deduction with a known author and one fixed bonus without an author, so both kinds
// of row are in the picture. The empty callbacks are there to make the add and remove buttons
// appear.
TEST(AdjustmentsCard, Looks) {
  pobitest::shootVariants(QStringLiteral("adjustments-card"), [](const pobitest::ShotVariant&) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 24, 16, 16);
    col->addWidget(new AdjustmentsCard(
        {.timesheet = sheetWith({adj("d", AdjustmentDirection::deduction, std::nullopt, 1250, QStringLiteral("Late"), QStringLiteral("a1")),
                                 adj("b", AdjustmentDirection::bonus, 500, {}, QStringLiteral("Covered Sunday"))}),
         .profiles = {{"a1", Profile::fromJson({{"id", "a1"}, {"org_id", "o1"}, {"full_name", "Ada Admin"}})}},
         .onAdd = [](AdjustmentDirection) {},
         .onRemove = [](PayAdjustment) {}}));
    // Takes up the spare height, so the card stays at the top of the page and isn't stretched.
    col->addStretch(1);
    return page;
  });
}

}  // namespace
