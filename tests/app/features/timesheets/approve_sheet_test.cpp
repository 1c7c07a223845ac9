// The approve period sheet over fixed timesheets and balances and a fake backend: what is owed and
// prefilled, what keeps the confirm button back, what is sent, and what each refusal leaves.
#include "app/core/auth/auth_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/approve_period_sheet.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/app/core/domain/timesheets/pay_fixtures.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoroSignal>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Handed to the sheet as today, so no result depends on the machine's clock. It lies after 7 June,
// the default end in open(), so a plain open() works on a range that has already ended.
const QDate kApproveToday(2026, 6, 10);
const AppLocalizations& tx() { return AppLocalizations::of(nullptr); }

Profile worker() {
  return Profile::fromJson({{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Hannah Price"}});
}

// Start and end echo the query, which lets a test see that a moved end was really asked for. The
// gross is passed in, not worked out: 930 minutes at 1200 pence an hour would give 18600, so don't
// expect the figures to agree with each other.
Timesheet sheetOf(const TimesheetQuery& q, qint64 gross) {
  Timesheet ts;
  ts.start = q.start;
  ts.end = q.end;
  ts.totalMinutes = 930;
  ts.daysWorked = 2;
  ts.hourlyRatePence = 1200;
  ts.grossPence = gross;
  return ts;
}

// A zero timer fires on a later pass of the event loop, so the awaiting coroutine always suspends
// once. The timer lives in this coroutine's frame and so outlasts the wait.
QCoro::Task<void> aTurn() {
  QTimer turn;
  turn.setSingleShot(true);
  turn.start(0);
  co_await qCoro(&turn, &QTimer::timeout);
}

struct Approve : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  // What the providers answer; read again on every load.
  qint64 gross = 10000;
  // Left empty, the worker has no pay balance and nothing is carried into what is owed.
  std::optional<WorkerPayBalance> balance;
  // Runs last on each timesheet built, so it can override any figure from sheetOf, the gross and
  // the rate included.
  std::function<void(Timesheet&)> shape;
  // A turn of the event loop passes before each answer, as on a real network.
  bool aTurnPerRead = false;
  // Counted before any wait, so a read that has begun but not yet answered is included.
  int timesheetReads = 0;
  // Declared after the client because its overrides hold a plain pointer to it: members are
  // destroyed in reverse, so the container goes first. The window below goes earlier still, while
  // the container its sheet was built on exists.
  std::unique_ptr<pobi::ProviderContainer> container;
  sheettest::Window w;
  std::shared_ptr<pobi::test::Outcome<std::optional<ApprovalResult>>> outcome;
  // The sheet of the latest open(), not deleted here. After a pop, don't use it until open() has
  // set it again.
  ApprovePeriodSheet* sheet = nullptr;

  void SetUp() override {
    // Answers every request with the same locked period, whatever its path. Tests about refusals
    // replace this handler.
    http->handler = [](const pobi::HttpRequest&) {
      return pobitest::jsonResponse(200, R"({"id":"p1","org_id":"o1","worker_id":"w1","start_date":"2026-06-01",
                                            "end_date":"2026-06-07","status":"locked"})");
    };
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {
            profileProvider.overrideWithValue(ProfileValue(
                Profile::fromJson({{"id", "a1"}, {"org_id", "o1"}, {"role", "admin"}, {"full_name", "Ada"}}))),
            supabaseClientProvider.overrideWithValue(&client),
            timesheetProvider.overrideWith([this](pobi::Ref&, const TimesheetQuery& q) -> QCoro::Task<Timesheet> {
              // A lambda's captures live in the lambda object and the query arrives by reference,
              // so neither is sure to outlive a suspension. Both are copied to locals before the
              // first co_await, and the code after it uses only those copies.
              Approve* self = this;  // what the read needs, kept in its own frame before it waits
              const TimesheetQuery query = q;
              ++self->timesheetReads;
              if (self->aTurnPerRead) co_await aTurn();
              Timesheet ts = sheetOf(query, self->gross);
              if (self->shape) self->shape(ts);
              co_return ts;
            }),
            payBalanceProvider.overrideWith(
                [this](pobi::Ref&, const QString&) -> QCoro::Task<std::optional<WorkerPayBalance>> { co_return balance; }),
        }});
  }
  // Shows a new sheet and returns once its figures have loaded, so tests can read amounts straight
  // away. The task is watched, not awaited, because it finishes only when the sheet closes. A
  // failed ASSERT here leaves this helper but not the calling test.
  void open(QDate start = QDate(2026, 6, 1), QDate end = QDate(2026, 6, 7), QDate today = kApproveToday) {
    sheet = new ApprovePeriodSheet(*container, TimesheetQuery{"w1", start, end}, worker(), today);
    outcome = pobi::test::watchTask(showLiquidGlassSheet<ApprovalResult>(w.base, sheet));
    sheettest::finishMotion(w.nav);
    ASSERT_TRUE(sheettest::pumpUntil([&] { return sheet->owedNow().has_value(); }));
  }
  [[nodiscard]] QString shownError() const {
    auto* line = sheet->findChild<GlassPlainField*>()->errorLine();
    return line && line->isVisibleTo(sheet) ? sheet->findChild<FieldErrorLine*>()->property("text").toString() : QString();
  }
  // A missing view and a hidden one both give an empty string, so comparing with a real text also
  // proves that the view is showing.
  [[nodiscard]] QString textOf(const char* key) const {
    auto* v = sheet->findChild<StyledText*>(QString::fromLatin1(key));
    return v && v->isVisibleTo(sheet) ? v->text() : QString();
  }
  [[nodiscard]] bool shows(const char* key) const {
    auto* v = sheet->findChild<QWidget*>(QString::fromLatin1(key));
    return v && v->isVisibleTo(sheet);
  }
  // Picks the approval calls out of everything the transport recorded, in the order sent, with
  // each body parsed.
  [[nodiscard]] std::vector<QJsonObject> approvals() const {
    std::vector<QJsonObject> out;
    for (const auto& r : http->requests)
      if (r.url.path().endsWith("/rpc/approve_pay_period")) out.push_back(QJsonDocument::fromJson(r.body).object());
    return out;
  }
  // Handling one queued event can post another, so a single pass may stop halfway through an
  // update. Five passes let short chains run out without waiting on the clock.
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
};

// The balance carries 5000 − 3000 = 2000 pence, and with the gross of 10000 that makes 12000 owed,
// prefilled as 120.00.
TEST_F(Approve, OwedNowAddsTheCarriedBalancePrefillsPayNowAndRefusesMore) {
  balance = WorkerPayBalance{.owed = 5000, .paid = 3000};
  open();
  EXPECT_EQ(sheet->owedNow(), 12000);
  EXPECT_EQ(sheet->payNowText(), "120.00");
  EXPECT_EQ(textOf("approve-carried-value"), QStringLiteral("+£20.00"));
  EXPECT_EQ(textOf("approve-remainder"), tx().approvePaidInFull());
  // 150.00 is more than the 120.00 owed, so confirming is held back and there is no remainder to
  // show.
  sheet->typePayNow(QStringLiteral("150"));
  settle();
  EXPECT_FALSE(shows("approve-remainder"));
  EXPECT_FALSE(sheet->confirmButton()->actionEnabled());
  // Paying 5000 of 12000 leaves 7000 pending, the same split the approval result must report
  // below.
  sheet->typePayNow(QStringLiteral("50"));
  settle();
  EXPECT_EQ(textOf("approve-remainder"), tx().approveStaysPending(QStringLiteral("£70.00")));
  EXPECT_EQ(sheet->confirmButton()->options().label, tx().approveAndPay(QStringLiteral("£50.00")));
  sheet->setNote(QStringLiteral("  "));
  sheettest::tap(sheet->confirmButton());
  ASSERT_TRUE(sheettest::pumpUntil([&] { return outcome->done; }));
  // The outer value says the task returned, the inner one that the sheet closed with a result and
  // not empty-handed.
  ASSERT_TRUE(outcome->value && *outcome->value);
  EXPECT_EQ((*outcome->value)->paidPence, 5000);
  EXPECT_EQ((*outcome->value)->pendingPence, 7000);
  const auto sent = approvals();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["p_pay_now"].toString(), "50.00");
  // Gross and net are this period's own 100.00. The carried 20.00 counts towards what is owed but
  // is not sent as part of the period's pay.
  EXPECT_EQ(sent[0]["p_gross"].toString(), "100.00");
  EXPECT_EQ(sent[0]["p_net"].toString(), "100.00");
  EXPECT_EQ(sent[0]["p_total_minutes"].toInt(), 930);
  EXPECT_EQ(sent[0]["p_end"].toString(), "2026-06-07");
  EXPECT_FALSE(sent[0].contains("p_note")) << "an empty note is not sent";
}

// The carry is 0 − 3000, and 2000 of gross still leaves −1000, which is floored at 0. The carried
// line keeps the full −£30.00, written with the true minus sign U+2212 and not a hyphen.
TEST_F(Approve, PaidAheadLeavesNothingOwedAndAnUnreadablePayNowCountsAsNothing) {
  balance = WorkerPayBalance{.owed = 0, .paid = 3000};
  gross = 2000;
  open();
  EXPECT_EQ(sheet->owedNow(), 0);
  EXPECT_EQ(sheet->payNowText(), "0.00");
  EXPECT_EQ(textOf("approve-carried-value"), QString(QChar(0x2212)) + QStringLiteral("£30.00"));
  EXPECT_EQ(sheet->confirmButton()->options().label, tx().approveNothingPaid());
  // Text that is no number reads as 0, which doesn't exceed the 0 owed, so the button stays
  // usable.
  sheet->typePayNow(QStringLiteral("abc"));
  settle();
  EXPECT_EQ(sheet->payNow(), 0);
  EXPECT_TRUE(sheet->confirmButton()->actionEnabled());
}

// Today, 10 June, falls inside 8 to 14 June, so the end is cut back to it. The second range ends
// on 9 June, a day earlier, and needs no notice.
TEST_F(Approve, ARangeThatHasNotEndedStopsAtTodayAndSaysSo) {
  open(QDate(2026, 6, 8), QDate(2026, 6, 14));
  EXPECT_EQ(sheet->end(), kApproveToday);
  EXPECT_TRUE(shows("approve-not-ended"));
  w.nav->pop();
  sheettest::finishMotion(w.nav);
  open(QDate(2026, 6, 1), QDate(2026, 6, 9));
  EXPECT_FALSE(shows("approve-not-ended"));
}

TEST_F(Approve, ARunningShiftHoldsConfirmBackAndUnknownPayStillApprovesAtNothing) {
  // The shift has no clock-out, which is what makes it running.
  shape = [](Timesheet& ts) {
    TimesheetDay day{.date = QDate(2026, 6, 3), .shifts = {paytest::clocked("2026-06-03T08:00:00Z", nullptr, "w1")}};
    ts.weeks = {TimesheetWeek{.start = QDate(2026, 6, 1), .days = {day}}};
  };
  open();
  EXPECT_TRUE(shows("approve-running"));
  EXPECT_FALSE(sheet->confirmButton()->actionEnabled());
  w.nav->pop();
  sheettest::finishMotion(w.nav);

  shape = [](Timesheet& ts) {
    ts.hourlyRatePence.reset();
    ts.grossPence = 0;
  };
  // The second open() asks for the same worker and dates, so the provider has to be told to run
  // again, or a kept answer could still hold the running shift.
  container->invalidate(timesheetProvider);
  open();
  EXPECT_EQ(textOf("approve-gross"), tx().approvePayNoRate());
  EXPECT_EQ(textOf("approve-net-value"), QStringLiteral("—"));
  EXPECT_EQ(textOf("approve-pay-unknown"), tx().approvePayUnknownWarning(QStringLiteral("£0.00")));
  EXPECT_TRUE(sheet->confirmButton()->actionEnabled());
}

TEST_F(Approve, EachRefusalKeepsTheSheetOpenWithItsSentence) {
  // The first three cases share status 400, so only the code in the body can tell them apart.
  // 23P01 is PostgreSQL's exclusion violation, and the last case has no code and falls to the
  // general sentence.
  struct Case {
    const char* what;
    int status;
    const char* body;
    QString error;
  } cases[] = {
      {"still clocked in", 400, R"({"code":"PL004","message":"The worker is still clocked in."})",
       tx().approveStillClockedIn(QStringLiteral("Hannah Price"))},
      {"future days", 400, R"({"code":"PL005","message":"future"})", tx().approveUpToToday()},
      {"hours changed", 400, R"({"code":"PL006","message":"stale"})", tx().approveHoursChanged()},
      {"overlap by constraint", 409,
       R"({"code":"23P01","message":"conflicting key value violates exclusion constraint \"pay_periods_no_overlap\""})",
       tx().tsOverlap()},
      {"anything else", 500, R"({"message":"boom"})", tx().tsApproveFailed()},
  };
  for (const Case& c : cases) {
    http->handler = [&c](const pobi::HttpRequest&) { return pobitest::jsonResponse(c.status, c.body); };
    open();
    // Taken after open(), whose own reads are then already counted, so a rise can only come from
    // the refusal.
    const int readsBefore = timesheetReads;
    sheettest::tap(sheet->confirmButton());
    ASSERT_TRUE(sheettest::pumpUntil([&] { return sheet->error().has_value(); })) << c.what;
    EXPECT_EQ(sheet->error(), c.error) << c.what;
    EXPECT_FALSE(sheet->busy()) << c.what;
    EXPECT_FALSE(outcome->done) << c.what;
    if (QString::fromLatin1(c.what) == "hours changed")
      EXPECT_TRUE(sheettest::pumpUntil([&] { return timesheetReads > readsBefore; })) << "the figures are read again";
    w.nav->pop();
    sheettest::finishMotion(w.nav);
  }
}

TEST_F(Approve, MovingTheEndReprefillsUntilPayNowIsTyped) {
  // The gross follows the end date: 7 June gives 7000 pence and 5 June gives 5000, so each new
  // prefill shows which range was loaded.
  shape = [](Timesheet& ts) { ts.grossPence = ts.end.day() * 1000; };
  open();
  EXPECT_EQ(sheet->payNowText(), "70.00");
  sheet->setEnd(QDate(2026, 6, 5));
  ASSERT_TRUE(sheettest::pumpUntil([&] { return sheet->owedNow() == 5000; }));
  EXPECT_EQ(sheet->payNowText(), "50.00");
  // Once typed, 20 must survive the next move although the amount owed falls to 4000.
  sheet->typePayNow(QStringLiteral("20"));
  sheet->setEnd(QDate(2026, 6, 4));
  ASSERT_TRUE(sheettest::pumpUntil([&] { return sheet->owedNow() == 4000; }));
  EXPECT_EQ(sheet->payNowText(), "20");
}

// Moving the end loads the new range with the button held back meanwhile; then the header names the
// first day asked for and the new last day, and the button stands whole in the sheet's foot.
TEST_F(Approve, ANewEndIsNamedInTheHeaderAndItsButtonShowsOnceItsFiguresLoad) {
  // In the first case the range ended before today and opens whole. In the second, today is 1
  // January, so the asked end of 3 January is cut and the header opens on 1 Jan 2027.
  const struct {
    const char* what;
    QDate start, end, today, moved;
    QString opened, range;
  } cases[] = {{"mid-week", QDate(2026, 6, 1), QDate(2026, 6, 7), QDate(2026, 6, 10), QDate(2026, 6, 5),
                QStringLiteral("1 Jun 2026 \u2013 7 Jun 2026"), QStringLiteral("1 Jun 2026 \u2013 5 Jun 2026")},
               {"a week across the year's end, on New Year's Day", QDate(2026, 12, 28), QDate(2027, 1, 3),
                QDate(2027, 1, 1), QDate(2026, 12, 30), QStringLiteral("28 Dec 2026 \u2013 1 Jan 2027"),
                QStringLiteral("28 Dec 2026 \u2013 30 Dec 2026")}};
  // Each read now has to pass through the event loop. The check straight after setEnd runs before
  // that loop turns, so it is sure to see the sheet still loading.
  aTurnPerRead = true;
  for (const auto& k : cases) {
    open(k.start, k.end, k.today);
    // Looks the label up afresh on each call, and gives a marker when there is none so that a
    // missing label can't pass for an empty one.
    const auto subtitle = [&] {
      auto* line = sheet->findChild<StyledText*>(QStringLiteral("glass-header-subtitle"));
      return line ? line->text().toStdString() : std::string("<none>");
    };
    EXPECT_EQ(subtitle(), tx().notifShiftEndedByAppBody(QStringLiteral("Hannah Price"), k.opened).toStdString()) << k.what;
    sheet->setEnd(k.moved);
    EXPECT_FALSE(sheet->confirmButton()->isVisibleTo(sheet)) << k.what << ": held back while the new range loads";
    ASSERT_TRUE(sheettest::pumpUntil([&] { return sheet->owedNow() && sheet->confirmButton()->isVisibleTo(sheet); }))
        << k.what;
    settle();
    EXPECT_EQ(subtitle(), tx().notifShiftEndedByAppBody(QStringLiteral("Hannah Price"), k.range).toStdString()) << k.what;
    GlassSheetButton* button = sheet->confirmButton();
    // The button's rectangle in the sheet's own coordinates, needed because its parent may be a
    // nested widget.
    const QRect shown(button->mapTo(sheet, QPoint(0, 0)), button->size());
    EXPECT_GE(button->height(), button->sizeHint().height()) << k.what;
    EXPECT_TRUE(sheet->rect().contains(shown)) << k.what;
    // Qt leaves out of the visible region whatever a parent clips, so a button partly scrolled
    // away would fail here even with the right size.
    EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << k.what << ": nothing of it cut off";
    w.nav->pop();
    sheettest::finishMotion(w.nav);
  }
}

TEST(ApproveBreakdown, OneContractSendsNoContractsAndTwoSendBothInOrder) {
  Timesheet ts = sheetOf({"w1", QDate(2026, 6, 1), QDate(2026, 6, 14)}, 10000);
  const QJsonObject one = ApprovePeriodSheet::breakdownOf(ts);
  EXPECT_EQ(one["basis"].toString(), "hourly");
  EXPECT_EQ(one["rate"].toString(), "12.00");
  EXPECT_FALSE(one.contains("contracts"));
  // 480 minutes at 1200 pence an hour is 9600, sent as 96.00. The second segment has minutes and a
  // rate but no pence, and its gross must be left out, not worked out from them.
  ts.segments = {PaySegment{.start = QDate(2026, 6, 1), .end = QDate(2026, 6, 7), .terms = paytest::hourly(1200),
                            .minutes = 480, .pence = 9600},
                 PaySegment{.start = QDate(2026, 6, 8), .end = QDate(2026, 6, 14), .terms = paytest::hourly(1300),
                            .minutes = 60, .pence = std::nullopt}};
  const QJsonArray contracts = ApprovePeriodSheet::breakdownOf(ts)["contracts"].toArray();
  ASSERT_EQ(contracts.size(), 2);
  EXPECT_EQ(contracts[0].toObject()["from"].toString(), "2026-06-01");
  EXPECT_EQ(contracts[0].toObject()["gross"].toString(), "96.00");
  EXPECT_EQ(contracts[1].toObject()["rate"].toString(), "13.00");
  EXPECT_FALSE(contracts[1].toObject().contains("gross")) << "unknown pay has no gross";
}

TEST_F(Approve, Looks) {
  balance = WorkerPayBalance{.owed = 5000, .paid = 3000};
  shape = [](Timesheet& ts) {
    ts.adjustments = {PayAdjustment{.id = "d1", .workerId = "w1", .workDate = QDate(2026, 6, 2),
                                    .direction = AdjustmentDirection::deduction, .amount = 1000},
                      PayAdjustment{.id = "b1", .workerId = "w1", .workDate = QDate(2026, 6, 3),
                                    .direction = AdjustmentDirection::bonus, .amount = 600}};
  };
  pobitest::shootSheetVariants(QStringLiteral("approve-period-sheet"), [&](const pobitest::ShotVariant&) {
    return new ApprovePeriodSheet(*container, TimesheetQuery{"w1", QDate(2026, 6, 4), QDate(2026, 6, 14)}, worker(),
                                  kApproveToday);
  }, [](QWidget* content) {
    auto* s = static_cast<ApprovePeriodSheet*>(content);
    // Without this wait the picture could catch the sheet before its figures arrive. The £50 typed
    // next is a part payment, so the remainder is pictured too.
    sheettest::pumpUntil([s] { return s->owedNow().has_value(); });
    s->typePayNow(QStringLiteral("50"));
    pobitest::settleView();
  });
}

}  // namespace
