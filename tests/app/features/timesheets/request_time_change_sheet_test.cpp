// The request time change sheet over a fake backend: what the worker may send, what is sent (in the
// shift's own zone), how each refusal reads, and what the sheet answers; with its screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/request_time_change_sheet.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"
#include "tests/support/wrap_checks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Runs RequestTimeChangeSheet in a test window, with a fake transport that records requests and
// answers through a handler each test may set. A test opens the sheet with open(), changes its
// times or reason, calls send(), then checks the sheet's error, the row that was sent and the
// task's outcome. The recorded requests pile up through a test, while sheet and outcome are
// replaced by each open(). The shift made here is a finished one, 08:00 to 16:00 in London; keys
// passed in replace its fields, and a null QJsonValue clears one.
Shift shiftOf(QJsonObject extra) {
  QJsonObject row{{"id", "s1"},         {"org_id", "o1"},  {"worker_id", "w1"}, {"clock_in_at", "2026-03-02T08:00:00Z"},
                  {"clock_out_at", "2026-03-02T16:00:00Z"}, {"status", "completed"}, {"source", "app"},
                  {"created_at", "2026-03-02T08:00:00Z"}, {"tz", "Europe/London"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
  return Shift::fromJson(row);
}

// The client uses the transport and the container points at the client, so the members are
// declared in that order and destroyed in reverse.
struct TimeChangeSheet : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  pobi::ProviderContainer container{pobi::ProviderContainer::Options{
      .overrides = {profileProvider.overrideWithValue(ProfileValue(Profile::fromJson(
                        {{"id", "w1"}, {"org_id", "o1"}, {"role", "housekeeper"}, {"full_name", "Hana Berg"}}))),
                    supabaseClientProvider.overrideWithValue(&client)}}};
  sheettest::Window w;
  std::shared_ptr<pobi::test::Outcome<std::optional<bool>>> outcome;
  RequestTimeChangeSheet* sheet = nullptr;

  // Leaves sheet null when none is visible, so tests assert it before use.
  void open(Shift shift) {
    outcome = pobi::test::watchTask(RequestTimeChangeSheet::show(w.base, container, std::move(shift)));
    sheettest::finishMotion(w.nav);
    sheet = nullptr;
    // A sheet closed earlier may still be a child of the window, hence the check for visibility.
    for (auto* s : w.window.findChildren<RequestTimeChangeSheet*>())
      if (s->isVisible()) sheet = s;
  }
  // Reads are left out, so an empty result means that nothing was sent to be stored.
  [[nodiscard]] std::vector<pobi::HttpRequest> writes() const {
    std::vector<pobi::HttpRequest> out;
    for (const auto& r : http->requests)
      if (r.method != "GET") out.push_back(r);
    return out;
  }
  // The body may be one object or an array of rows; either way this gives the first row of the
  // latest write. With no write it is an empty object, whose fields read as empty strings.
  [[nodiscard]] QJsonObject sentRow() const {
    const auto sent = writes();
    if (sent.empty()) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(sent.back().body);
    return doc.isArray() ? doc.array().first().toObject() : doc.object();
  }
  // Waits until the sheet has answered, or has stopped working and shows an error. The outcome is
  // tested first, so a sheet that has answered is not asked anything more. A failed ASSERT here
  // leaves only this helper, and the test goes on.
  void send() {
    (void)sheet->submit();
    ASSERT_TRUE(sheettest::pumpUntil([&] { return outcome->done || (!sheet->busy() && sheet->error()); }));
  }
};

// Gives an empty text when there is no such label, so a comparison fails instead of crashing.
QString textOf(QWidget* root, const char* key) {
  auto* v = root->findChild<StyledText*>(QString::fromLatin1(key));
  return v ? v->text() : QString();
}

TEST_F(TimeChangeSheet, ARunningShiftStartsAtItsClockInAndCannotBeSentAsItIs) {
  open(shiftOf({{"clock_out_at", QJsonValue()}, {"status", "active"}}));
  ASSERT_TRUE(sheet);
  // With no clock-out both ends start at the clock-in, and equal ends are what validation refuses.
  EXPECT_EQ(sheet->clockIn(), sheet->clockOut());
  EXPECT_TRUE(textOf(sheet, "request-time-recorded").endsWith("still running"))
      << textOf(sheet, "request-time-recorded").toStdString();
  send();
  EXPECT_EQ(sheet->error(), uiTexts().reqFinishAfterStart());
  // The sheet refuses by itself, before any request leaves.
  EXPECT_TRUE(writes().empty());
  // True sets the finish and false the start.
  sheet->setEnd(true, WallTime(2026, 3, 2, 12, 0));
  EXPECT_EQ(sheet->error(), std::nullopt) << "a new time takes the message away";
}

// The recorded line wraps in a narrow sheet, its moments as the formatter writes them, and in no
// language does a line end inside a word.
TEST_F(TimeChangeSheet, TheRecordedLineWrapsBetweenItsWords) {
  const pobitest::AppLanguageKept kept;
  for (const char* language : {"en", "ar", "de"}) {
    SCOPED_TRACE(language);
    // The language is set before the sheet is built, as its texts are expected in that language.
    pobitest::useAppLanguage(QString::fromLatin1(language));
    RequestTimeChangeSheet made(container, shiftOf({}));
    auto* recorded = made.findChild<StyledText*>(QStringLiteral("request-time-recorded"));
    ASSERT_NE(recorded, nullptr);
    // London is still on UTC on 2 March, so the stored 16:00Z is 16:00 on the sheet.
    const QString end =
        formatWallPattern(WallTime(2026, 3, 2, 16, 0), QStringLiteral("EEE d MMM, HH:mm"), QString::fromLatin1(language));
    ASSERT_TRUE(recorded->text().contains(end)) << recorded->text().toStdString();
    // An empty list means that no width tried from 200 to 400 splits a word.
    EXPECT_EQ(pobitest::widthsBreakingAWord(*recorded, 200, 400), QList<int>{});
  }
}

TEST_F(TimeChangeSheet, AWholeDayIsTheLongestAndTimesTravelInTheShiftsZone) {
  const AppLocalizations& t = uiTexts();
  struct Case {
    const char* what;
    WallTime in, out;
    std::optional<QString> error;
  } cases[] = {
      {"equal ends", WallTime(2026, 3, 2, 9, 0), WallTime(2026, 3, 2, 9, 0), t.reqFinishAfterStart()},
      {"finish before start", WallTime(2026, 3, 2, 9, 0), WallTime(2026, 3, 2, 8, 59), t.reqFinishAfterStart()},
      {"a day and a minute", WallTime(2026, 3, 2, 9, 0), WallTime(2026, 3, 3, 9, 1), t.reqLongerThanDay()},
      {"exactly a day", WallTime(2026, 3, 2, 9, 0), WallTime(2026, 3, 3, 9, 0), std::nullopt},
  };
  // The limit includes its end: exactly 24 hours passes, and 24 hours and one minute does not.
  for (const Case& c : cases)
    EXPECT_EQ(RequestTimeChangeSheet::validationError(c.in, c.out, "Europe/London", t), c.error) << c.what;
  // Across the spring change-over a wall-clock day is 23 hours: still within a day.
  EXPECT_EQ(RequestTimeChangeSheet::validationError(WallTime(2026, 3, 28, 12, 0), WallTime(2026, 3, 29, 12, 30),
                                                    "Europe/London", t),
            std::nullopt);

  // An empty body with 201 has to count as success; the sheet needs no row back.
  http->handler = [](const pobi::HttpRequest&) { return pobitest::jsonResponse(201, ""); };
  open(shiftOf({{"tz", "America/New_York"}}));
  ASSERT_TRUE(sheet);
  // New York is 5 hours behind UTC on this date, so 08:00Z shows as 03:00.
  EXPECT_EQ(sheet->clockIn(), WallTime(2026, 3, 2, 3, 0)) << "the shift's zone, not the organisation's";
  sheet->setEnd(false, WallTime(2026, 3, 2, 2, 30));
  sheet->setReason(QStringLiteral("  Forgot to clock in  "));
  send();
  ASSERT_TRUE(outcome->done);
  EXPECT_EQ(outcome->value, std::optional<bool>(true));
  const QJsonObject row = sentRow();
  EXPECT_EQ(row.value("requested_clock_in_at").toString(), "2026-03-02T02:30:00.000-0500");
  // Only the start was changed, yet both ends are sent. The recorded 16:00Z goes out as 11:00 with
  // its offset, which is the same moment.
  EXPECT_EQ(row.value("requested_clock_out_at").toString(), "2026-03-02T11:00:00.000-0500");
  // The spaces around the reason are trimmed before it is sent.
  EXPECT_EQ(row.value("reason").toString(), "Forgot to clock in");
  EXPECT_EQ(row.value("requested_by").toString(), "w1");
  EXPECT_EQ(row.value("org_id").toString(), "o1");
  EXPECT_EQ(row.value("shift_id").toString(), "s1");
}

TEST_F(TimeChangeSheet, EachRefusalReadsInTheWorkersWordsAndKeepsWhatWasEntered) {
  const AppLocalizations& t = uiTexts();
  struct Case {
    const char* what;
    int status;
    // The first three cases share status 400, so the wording has to be chosen from the body and
    // not from the status.
    QByteArray body;
    QString shown;
  } cases[] = {
      {"locked", 400, R"({"code":"PL001","message":"That period has been approved and locked."})", t.reqPeriodLocked()},
      {"running", 400, R"({"code":"22023","message":"That shift has not finished yet."})", t.reqShiftNotFinished()},
      {"gone", 400, R"({"code":"P0002","message":"That shift no longer exists."})", t.reqShiftGone()},
      {"one open", 409,
       R"({"code":"23505","message":"duplicate key value violates unique constraint \"shift_edit_requests_one_open_idx\""})",
       t.reqAlreadyWaiting()},
      {"anything else", 500, R"({"message":"boom"})", t.reqSendFailed()},
  };
  for (const Case& c : cases) {
    http->handler = [&c](const pobi::HttpRequest&) { return pobitest::jsonResponse(c.status, c.body); };
    open(shiftOf({}));
    ASSERT_TRUE(sheet) << c.what;
    // 08:00 to 17:15 passes the sheet's own validation, so the refusal shown comes from the reply.
    sheet->setEnd(true, WallTime(2026, 3, 2, 17, 15));
    sheet->setReason(QStringLiteral("Stayed late"));
    send();
    EXPECT_EQ(sheet->error(), c.shown) << c.what;
    EXPECT_FALSE(outcome->done) << c.what << ": the sheet stays open";
    EXPECT_EQ(sheet->clockOut(), WallTime(2026, 3, 2, 17, 15)) << c.what;
    auto* button = qobject_cast<GlassSheetButton*>(sheet->findChild<QWidget*>("request-time-send"));
    // The button must work again after a refusal, so that the worker can retry without entering
    // everything anew.
    EXPECT_TRUE(button && button->actionEnabled()) << c.what;
    // Closes this sheet so that the next round's open() finds only its own.
    w.nav->pop();
    sheettest::finishMotion(w.nav);
  }
  // An exception that carries no backend code falls back to the general message.
  EXPECT_EQ(RequestTimeChangeSheet::humanise(std::make_exception_ptr(std::runtime_error("no network")), t),
            t.reqSendFailed());
}

TEST_F(TimeChangeSheet, Looks) {
  const Shift ended = shiftOf({});
  pobitest::shootSheetVariants("request-time-change-sheet", [&](const pobitest::ShotVariant&) {
    return new RequestTimeChangeSheet(container, ended);
  });
  pobitest::shootSheetVariants(
      "request-time-change-sheet-error",
      [&](const pobitest::ShotVariant&) {
        // A running shift has equal ends, so submitting it brings up the error without any reply
        // from the backend.
        auto* s = new RequestTimeChangeSheet(container, shiftOf({{"clock_out_at", QJsonValue()}, {"status", "active"}}));
        return s;
      },
      [](QWidget* content) {
        // The cast holds because the builder above returns exactly this type.
        auto* s = static_cast<RequestTimeChangeSheet*>(content);
        (void)s->submit();
        // Lets the view settle with the message in it before the picture is taken.
        pobitest::settleView();
      });
}

}  // namespace
