// The pay movements (their order, sums and the day money has been owed since) and the pay history
// sheet over fixed periods and payments: its totals, its rows and the payment an admin picks.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/pay_balance_card.h"
#include "app/features/timesheets/ui/pay_history_sheet.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"
#include "tests/support/wrap_checks.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace app;

const AppLocalizations& hx() { return AppLocalizations::of(nullptr); }

pobi::Instant at(const char* utc) { return pobi::Instant::fromDateTime(QDateTime::fromString(utc, Qt::ISODate)); }

// Net pay is in pence and may be missing. Passing null for the lock time leaves it unset whatever
// the status says, so a test can vary the status and the lock time separately.
PayPeriod lockOf(const char* id, QDate start, QDate end, std::optional<qint64> net, const char* lockedAt,
                 PayPeriodStatus status = PayPeriodStatus::locked) {
  PayPeriod p;
  p.id = id;
  p.workerId = "w1";
  p.startDate = start;
  p.endDate = end;
  p.status = status;
  p.netPay = net;
  if (lockedAt) p.lockedAt = at(lockedAt);
  return p;
}

// A period id marks a payment made together with that period's approval; without one the payment
// stands alone. The note is independent of both.
PaySettlement paymentOf(const char* id, qint64 amount, const char* paidAt, std::optional<QString> note = {},
                        std::optional<QString> period = {}) {
  PaySettlement s;
  s.id = id;
  s.workerId = "w1";
  s.amount = amount;
  s.paidAt = at(paidAt);
  s.note = note;
  s.periodId = period;
  return s;
}

// Stands in for the app's time formatter, so expected subtitles can be written as plain ISO text
// in any locale.
QString stamp(const pobi::Instant& i) { return i.toDateTime().toString(Qt::ISODate); }

TEST(PayMovements, NewestFirstWithTheirTextsAndOnlyLockedPeriods) {
  PayPeriod bare = lockOf("p3", QDate(2026, 5, 15), QDate(2026, 5, 15), std::nullopt, "2026-05-16T09:00:00Z");
  // The input is deliberately out of order. By time the result is p3 on 16 May, s1 on the 10th, s3
  // on the 3rd, s2 on the 2nd and p1 on the 1st. p2 drops out for its status and p4 for its
  // missing lock time.
  const QList<PayMovement> m = pay_movements::payMovements(
      hx(),
      {lockOf("p1", QDate(2026, 4, 27), QDate(2026, 5, 3), 10000, "2026-05-01T09:00:00Z"),
       lockOf("p2", QDate(2026, 5, 4), QDate(2026, 5, 10), 5000, "2026-05-08T09:00:00Z", PayPeriodStatus::unlocked),
       lockOf("p4", QDate(2026, 5, 4), QDate(2026, 5, 10), 5000, nullptr), bare},
      {paymentOf("s1", 3000, "2026-05-10T12:00:00Z", QStringLiteral("Cash"), QStringLiteral("p1")),
       paymentOf("s2", 2000, "2026-05-02T12:00:00Z", std::nullopt, QStringLiteral("p1")),
       paymentOf("s3", 1000, "2026-05-03T12:00:00Z")},
      [](const pobi::Instant& i) { return stamp(i); });
  ASSERT_EQ(m.size(), 5) << "an unlocked period and one never locked give nothing";
  // A period of a single day still names both of its ends.
  EXPECT_EQ(m[0].title, "15 May – 15 May");
  EXPECT_EQ(m[0].pence, 0) << "no net and no total count as nothing";
  // This payment has both a note and a period. The note wins, so the text says Cash and not that
  // it was paid at approval; s2, with a period but no note, gets the approval wording.
  EXPECT_EQ(m[1].subtitle, "Cash · 2026-05-10T12:00:00Z") << "a note stands before the time";
  EXPECT_EQ(m[3].subtitle, "at approval · 2026-05-02T12:00:00Z");
  EXPECT_EQ(m[2].subtitle, "2026-05-03T12:00:00Z");
  EXPECT_EQ(m[4].subtitle, hx().balApprovedAt("2026-05-01T09:00:00Z"));
  EXPECT_EQ(m[4].range, (DateRange{QDate(2026, 4, 27), QDate(2026, 5, 3)}));
}

TEST(PayMovements, OwedSinceFollowsTheRunningBalance) {
  // The subtitles play no part in the running balance, so the formatter returns an empty string.
  const auto movements = [](QList<PayPeriod> periods, QList<PaySettlement> payments) {
    return pay_movements::payMovements(hx(), periods, payments, [](const pobi::Instant&) { return QString(); });
  };
  const PayPeriod may1 = lockOf("a", QDate(2026, 4, 24), QDate(2026, 4, 30), 10000, "2026-05-01T09:00:00Z");
  const PayPeriod may8 = lockOf("b", QDate(2026, 5, 1), QDate(2026, 5, 7), 5000, "2026-05-08T09:00:00Z");
  const PaySettlement may10 = paymentOf("x", 10000, "2026-05-10T09:00:00Z");
  // The balance runs 10000, 15000, then 5000 after the payment. It never reaches zero, so money
  // has been owed since 1 May, even though the payment equals the whole first week.
  EXPECT_EQ(pay_movements::owedSince(movements({may1, may8}, {may10})), at("2026-05-01T09:00:00Z"));
  const PaySettlement may12 = paymentOf("y", 5000, "2026-05-12T09:00:00Z");
  // The second payment brings the balance to exactly zero, so there is no day to report.
  EXPECT_EQ(pay_movements::owedSince(movements({may1, may8}, {may10, may12})), std::nullopt);
  const PayPeriod may20 = lockOf("c", QDate(2026, 5, 8), QDate(2026, 5, 14), 2000, "2026-05-20T09:00:00Z");
  // After the balance has been at zero, the next approval starts a new debt: the answer is 20 May
  // and not the earlier 1 May.
  EXPECT_EQ(pay_movements::owedSince(movements({may1, may8, may20}, {may10, may12})), at("2026-05-20T09:00:00Z"));
  // Locked and paid at the same instant, the 2000 approved and the 2000 paid cancel out, and no
  // debt may appear between the two.
  const PaySettlement atApproval = paymentOf("z", 2000, "2026-05-20T09:00:00Z", std::nullopt, QStringLiteral("c"));
  EXPECT_EQ(pay_movements::owedSince(movements({may1, may8, may20}, {may10, may12, atApproval})), std::nullopt)
      << "paid in full at approval owes nothing";
}

// The provider overrides read the two lists from the fixture when they run, so a test has to fill
// the lists before it makes a container or builds a sheet. Nothing here touches a backend.
struct History : ::testing::Test {
  QList<PayPeriod> periods;
  QList<PaySettlement> payments;
  std::unique_ptr<pobi::ProviderContainer> container;
  sheettest::Window w;

  // Each call replaces the previous container and destroys it, so any sheet or reference that uses
  // the old one must be gone or no longer needed by then.
  pobi::ProviderContainer& make() {
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {
            payPeriodsProvider.overrideWith(
                [this](pobi::Ref&, const QString&) -> QCoro::Task<QList<PayPeriod>> { co_return periods; }),
            settlementsProvider.overrideWith(
                [this](pobi::Ref&, const QString&) -> QCoro::Task<QList<PaySettlement>> { co_return payments; }),
        }});
    return *container;
  }
  // The caller owns the returned sheet, which has no parent.
  PayHistorySheet* build(bool canRemove) {
    auto* s = new PayHistorySheet(make(), QStringLiteral("w1"), canRemove, QStringLiteral("Hannah Price"));
    s->resize(390, 700);
    s->show();
    // With both lists empty there are no movements to wait for, and a loaded sheet looks the same
    // as one still loading, so the wait ends at once in that case.
    sheettest::pumpUntil([&] { return !s->movements().isEmpty() || (periods.isEmpty() && payments.isEmpty()); });
    // A few more rounds of events let the finished load reach the widgets; for the empty case this
    // is the only time the sheet gets to load.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    return s;
  }
  // A missing widget gives a marker and not an empty string, so a failure shows whether the label
  // was absent or just blank.
  static QString text(QWidget* root, const char* key) {
    auto* v = root->findChild<StyledText*>(QString::fromLatin1(key));
    return v ? v->text() : QStringLiteral("<none>");
  }
};

// The balance card says where the balance stands in one sentence: the hint that nothing is owed
// yet is for an office that has approved nothing, never beside a settled or paid-ahead headline.
TEST(PayBalance, TheHeadlineAndTheNothingOwedHintNeverContradict) {
  const PayPeriod lock = lockOf("p", QDate(2026, 5, 1), QDate(2026, 5, 7), 8000, "2026-05-08T09:00:00Z");
  // The expected hint follows the approved periods and the right to record, not the headline. A
  // payment of 1000 with nothing approved reads as £10.00 ahead and still shows the hint, while
  // 8000 approved and paid is settled without it. A viewer who cannot record never gets it.
  struct Case {
    const char* what;
    WorkerPayBalance balance;
    QList<PayPeriod> periods;
    QList<PaySettlement> payments;
    bool canRecord;
    QString headline;
    bool hint;
  } cases[] = {
      {"nothing yet", {0, 0}, {}, {}, true, hx().balSettled(), true},
      {"approved and paid at approval", {8000, 8000}, {lock},
       {paymentOf("s", 8000, "2026-05-08T09:00:00Z", std::nullopt, QStringLiteral("p"))}, true, hx().balSettled(), false},
      {"approved, paid ahead", {8000, 9000}, {lock}, {paymentOf("s", 9000, "2026-05-09T09:00:00Z")}, true,
       hx().balAhead(QStringLiteral("£10.00")), false},
      {"paid before any approval", {0, 1000}, {}, {paymentOf("s", 1000, "2026-05-09T09:00:00Z")}, true,
       hx().balAhead(QStringLiteral("£10.00")), true},
      {"approved and owed", {8000, 0}, {lock}, {}, true, hx().balOwed(QStringLiteral("£80.00")), false},
      {"a viewer who records nothing", {0, 0}, {}, {}, false, hx().balSettled(), false},
  };
  for (const Case& c : cases) {
    PayBalanceCard card({.balance = c.balance, .periods = c.periods, .settlements = c.payments, .canRecord = c.canRecord});
    auto* headline = card.findChild<StyledText*>(QStringLiteral("bal-headline"));
    ASSERT_NE(headline, nullptr) << c.what;
    EXPECT_EQ(headline->text(), c.headline) << c.what;
    EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("bal-nothing-owed")) != nullptr, c.hint) << c.what;
  }
}

// The balance line of work not yet approved wraps on a phone, its days as the formatter writes them,
// and in no language does a line end inside a word.
TEST(PayBalance, TheLineOfWorkNotYetApprovedWrapsBetweenItsWords) {
  const pobitest::AppLanguageKept kept;
  const PayPeriod lock = lockOf("p", QDate(2026, 12, 14), QDate(2026, 12, 20), 8000, "2026-12-21T09:00:00Z");
  for (const char* language : {"en", "ar", "de"}) {
    // Adds the language to any failure inside the loop, since the same checks run for all three.
    SCOPED_TRACE(language);
    pobitest::useAppLanguage(QString::fromLatin1(language));
    PayBalanceCard card({.balance = WorkerPayBalance{8000, 0},
                         .periods = {lock},
                         .unapproved = UnapprovedPay{QDate(2026, 12, 28), 20229, QDate(2026, 12, 30)}});
    auto* parts = card.findChild<StyledText*>(QStringLiteral("bal-now-parts"));
    ASSERT_NE(parts, nullptr);
    // The expected day goes through the formatter in the language under test, 30 Dec in English
    // for example, because the month's name and the digits can differ between languages.
    const QString lastDay =
        formatWallPattern(WallTime(QDate(2026, 12, 30)), QStringLiteral("d MMM"), QString::fromLatin1(language));
    ASSERT_TRUE(parts->text().contains(lastDay)) << parts->text().toStdString();
    // Tries widths from 160 to 400 and collects those at which a line ends inside a word.
    // Comparing with an empty list makes a failure print the widths at fault.
    EXPECT_EQ(pobitest::widthsBreakingAWord(*parts, 160, 400), QList<int>{});
  }
  // A new page is built for each variant. The stretch below the card takes up the spare height, so
  // the card keeps its natural size at the top.
  pobitest::shootVariants(QStringLiteral("pay-balance-unapproved"), [&](const pobitest::ShotVariant&) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(new PayBalanceCard({.balance = WorkerPayBalance{8000, 0},
                                          .periods = {lock},
                                          .unapproved = UnapprovedPay{QDate(2026, 12, 28), 20229, QDate(2026, 12, 30)}}));
    column->addStretch(1);
    return page;
  });
}

TEST_F(History, TheTotalsBoxSaysWhatIsApprovedPaidAndOwed) {
  // The status is approved less paid: 10000 less 3000 leaves £70.00 owed, and 1000 less 3000 is
  // £20.00 ahead. The paid total carries the true minus sign, U+2212, not a hyphen, and has no
  // sign at all when it is zero.
  struct Case {
    const char* what;
    QList<PayPeriod> periods;
    QList<PaySettlement> payments;
    QString approved, paid, status;
  } cases[] = {
      {"nothing yet", {}, {}, QStringLiteral("£0.00"), QStringLiteral("£0.00"), hx().balSettled()},
      {"paid exactly",
       {lockOf("p", QDate(2026, 5, 1), QDate(2026, 5, 7), 8000, "2026-05-08T09:00:00Z")},
       {paymentOf("s", 8000, "2026-05-09T09:00:00Z")},
       QStringLiteral("£80.00"), QString(QChar(0x2212)) + QStringLiteral("£80.00"), hx().balSettled()},
      {"still owed",
       {lockOf("p", QDate(2026, 5, 1), QDate(2026, 5, 7), 10000, "2026-05-08T09:00:00Z")},
       {paymentOf("s", 3000, "2026-05-09T09:00:00Z")},
       QStringLiteral("£100.00"), QString(QChar(0x2212)) + QStringLiteral("£30.00"), hx().balOwed(QStringLiteral("£70.00"))},
      {"paid ahead",
       {lockOf("p", QDate(2026, 5, 1), QDate(2026, 5, 7), 1000, "2026-05-08T09:00:00Z")},
       {paymentOf("s", 3000, "2026-05-09T09:00:00Z")},
       QStringLiteral("£10.00"), QString(QChar(0x2212)) + QStringLiteral("£30.00"), hx().balAhead(QStringLiteral("£20.00"))},
  };
  for (const Case& c : cases) {
    // The lists have to be set before build, which makes a new container that loads from them.
    periods = c.periods;
    payments = c.payments;
    // The sheet is destroyed at the end of each round, before the next build replaces the
    // container it reads from.
    std::unique_ptr<PayHistorySheet> s(build(false));
    EXPECT_EQ(text(s.get(), "hist-approved"), c.approved) << c.what;
    EXPECT_EQ(text(s.get(), "hist-paid"), c.paid) << c.what;
    EXPECT_EQ(text(s.get(), "hist-status"), c.status) << c.what;
    EXPECT_EQ(s->findChild<QWidget*>("hist-empty") != nullptr, c.periods.isEmpty() && c.payments.isEmpty()) << c.what;
  }
}

TEST_F(History, OnlyAnAdminPicksAPaymentToRemove) {
  periods = {lockOf("p", QDate(2026, 5, 1), QDate(2026, 5, 7), 8000, "2026-05-08T09:00:00Z")};
  payments = {paymentOf("s1", 2000, "2026-05-09T09:00:00Z")};
  pobi::ProviderContainer& c = make();
  // Opened through the app's own function, since the result is what matters: the task ends with
  // the payment that was picked. The fixture's list is not changed by it.
  auto outcome = sheettest::watchTask(showPayHistorySheet(w.base, c, true, QStringLiteral("Hannah"), "w1"));
  sheettest::finishMotion(w.nav);
  QWidget* bin = nullptr;
  // The button's name carries the payment's id. It appears only once the payments have loaded,
  // which can be after the sheet's opening motion has ended.
  const bool found = sheettest::pumpUntil([&] { return (bin = w.window.findChild<QWidget*>("hist-remove-s1")) != nullptr; });
  ASSERT_TRUE(found);
  // Motion is finished again after the rows have arrived, so that the tap meets a button at rest.
  sheettest::finishMotion(w.nav);
  sheettest::tap(bin);
  ASSERT_TRUE(sheettest::pumpUntil([&] { return outcome->done; }));
  ASSERT_TRUE(outcome->value && *outcome->value);
  EXPECT_EQ((*outcome->value)->id, "s1");
}

TEST_F(History, OthersSeeThePaymentsWithoutARemoveButton) {
  periods = {lockOf("p", QDate(2026, 5, 1), QDate(2026, 5, 7), 8000, "2026-05-08T09:00:00Z")};
  payments = {paymentOf("s1", 2000, "2026-05-09T09:00:00Z")};
  std::unique_ptr<PayHistorySheet> viewer(build(false));
  // Finding the payment's row first proves that the list has loaded, so the missing remove button
  // is down to the viewer's rights and not to an empty sheet.
  EXPECT_TRUE(viewer->findChild<QWidget*>("hist-settlement-s1"));
  EXPECT_FALSE(viewer->findChild<QWidget*>("hist-remove-s1"));
}

TEST_F(History, Looks) {
  // The two weeks come to £800.00 approved and the payments to £520.00, so the pictures show
  // £280.00 owed. The first payment shares its time with the first approval, and the second has a
  // note, which puts both kinds of payment row in view.
  periods = {lockOf("p1", QDate(2026, 5, 4), QDate(2026, 5, 10), 42000, "2026-05-11T09:00:00Z"),
             lockOf("p2", QDate(2026, 5, 11), QDate(2026, 5, 17), 38000, "2026-05-18T09:00:00Z")};
  payments = {paymentOf("s1", 42000, "2026-05-11T09:00:00Z", std::nullopt, QStringLiteral("p1")),
              paymentOf("s2", 10000, "2026-05-19T15:30:00Z", QStringLiteral("Bank transfer"))};
  pobi::ProviderContainer& filled = make();
  pobitest::shootSheetVariants(QStringLiteral("pay-history-sheet"), [&](const pobitest::ShotVariant&) {
    return new PayHistorySheet(filled, QStringLiteral("w1"), true, QStringLiteral("Hannah Price"));
  }, [](QWidget*) {
    // The periods and payments arrive through coroutines, so events are processed before the view
    // settles; otherwise a picture could be taken before the rows are there.
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    pobitest::settleView();
  });
  // A container of its own, because calling make again would destroy the one that the filled
  // sheets refer to.
  pobi::ProviderContainer empty({.overrides = {
      payPeriodsProvider.overrideWith([](pobi::Ref&, const QString&) -> QCoro::Task<QList<PayPeriod>> { co_return {}; }),
      settlementsProvider.overrideWith(
          [](pobi::Ref&, const QString&) -> QCoro::Task<QList<PaySettlement>> { co_return {}; })}});
  pobitest::shootSheetVariants(QStringLiteral("pay-history-sheet-empty"), [&](const pobitest::ShotVariant&) {
    return new PayHistorySheet(empty, QStringLiteral("w1"), false, QStringLiteral("Hannah Price"));
  });
}

}  // namespace
