// The board's sheets over a fake backend: the daily note (what is sent, what is refused on the device,
// what a failure keeps) and the label colour (what each way of leaving answers), with their screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/widgets/day_list/widgets/eta_time_sheet.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/month_grid.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/features/scheduling/ui/colour_sheet.h"
#include "app/features/scheduling/ui/daily_note_sheet.h"
#include "app/features/scheduling/ui/shift_moment_sheet.h"
#include <QLineEdit>
#include "app/l10n/app_localizations.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/screenshots.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using namespace app;

// The expected "2026-03-04" in the save test is this day; change both together.
const QDate kDay(2026, 3, 4);

// gtest builds a new fixture for each test, so the recorded requests start empty. Members are
// destroyed in reverse order, and the order here matters: the client uses the transport, and the
// container holds a plain pointer to the client.
struct NoteSheets : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  // With auto refresh off, the client starts no token requests of its own, which writes() could
  // otherwise count beside the note's.
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  // The sheet gets its profile and client from these overrides. The profile's org_id "o1" is the
  // value the save test looks for in the sent row.
  pobi::ProviderContainer container{pobi::ProviderContainer::Options{
      .overrides = {profileProvider.overrideWithValue(ProfileValue(Profile::fromJson(
                        {{"id", "m1"}, {"org_id", "o1"}, {"role", "manager"}, {"full_name", "Mara Lind"}}))),
                    supabaseClientProvider.overrideWithValue(&client)}}};
  // Declared after the container, so the window and the sheets inside it are destroyed while the
  // container still exists.
  sheettest::Window w;

  // Opens the sheet and waits until it stands.
  std::shared_ptr<pobi::test::Outcome<bool>> outcome;
  // Not owned. open() sets it again each time and leaves it null when no sheet is visible, so
  // tests assert it before use.
  DailyNoteSheet* sheet = nullptr;
  // Starts the sheet's task without waiting for its answer: the outcome is filled in only once the
  // sheet has closed. An empty note opens the sheet for a day that has none.
  void open(std::optional<DailyNote> note) {
    outcome = pobi::test::watchTask(showDailyNoteSheet(w.base, container, kDay, std::move(note)));
    sheettest::finishMotion(w.nav);
    sheet = nullptr;
    // A test may open several sheets in the same window, and one closed earlier may still be among
    // its children, so only a visible one is taken.
    for (auto* s : w.window.findChildren<DailyNoteSheet*>())
      if (s->isVisible()) sheet = s;
  }
  // Returns copies of the requests that change data, in the order sent. Reads are left out, so a
  // test can count writes whatever the sheet loads.
  [[nodiscard]] std::vector<pobi::HttpRequest> writes() const {
    std::vector<pobi::HttpRequest> out;
    for (const auto& r : http->requests)
      if (r.method != "GET") out.push_back(r);
    return out;
  }
};

// A widget that doesn't exist counts as not showing. isVisibleTo() ignores whether the root itself
// is on screen and asks only whether something between the two is hidden.
bool showing(QWidget* root, const char* key) {
  auto* v = root->findChild<QWidget*>(QString::fromLatin1(key));
  return v && v->isVisibleTo(root);
}

TEST_F(NoteSheets, SavesTheTrimmedTitleAndNoEmptyDetails) {
  struct Case {
    const char* what;
    const char* title;
    const char* body;
    const char* sentTitle;
    QJsonValue sentBody;
  } cases[] = {
      {"details of spaces are none", "  Window cleaners  ", "   ", "Window cleaners", QJsonValue::Null},
      {"details are trimmed too", "Keys", "\n Back door \n", "Keys", QStringLiteral("Back door")},
  };
  for (const Case& c : cases) {
    // Both cases share one fixture. Without this the second case would find two writes and fail
    // the count of one below.
    http->requests.clear();
    open(std::nullopt);
    ASSERT_TRUE(sheet) << c.what;
    EXPECT_FALSE(sheet->findChild<QWidget*>("note-delete")) << "a day without a note offers no delete";
    sheet->setTitle(QString::fromUtf8(c.title));
    sheet->setBody(QString::fromUtf8(c.body));
    (void)sheet->save();
    // The reply arrives through the event loop, so the test pumps events until the sheet's own
    // task has ended, not just save().
    ASSERT_TRUE(sheettest::pumpUntil([&] { return outcome->done; })) << c.what;
    sheettest::finishMotion(w.nav);
    EXPECT_EQ(outcome->value, true) << c.what;
    const auto sent = writes();
    ASSERT_EQ(sent.size(), 1u) << c.what;
    EXPECT_EQ(sent[0].method, "POST") << c.what;
    // The row is matched by organisation and day, not by id, so saving needs no id from a note
    // that isn't there yet.
    EXPECT_EQ(QUrlQuery(sent[0].url).queryItemValue("on_conflict"), "org_id,day") << c.what;
    // The body may be one object or an array with one row. object() gives an empty object for an
    // array, and then the first element is taken.
    QJsonObject row = QJsonDocument::fromJson(sent[0].body).object();
    if (row.isEmpty()) row = QJsonDocument::fromJson(sent[0].body).array().first().toObject();
    EXPECT_EQ(row["title"].toString(), QString::fromUtf8(c.sentTitle)) << c.what;
    EXPECT_EQ(row["body"], c.sentBody) << c.what;
    EXPECT_EQ(row["day"].toString(), "2026-03-04") << c.what;
    EXPECT_EQ(row["org_id"].toString(), "o1") << c.what;
  }
}

TEST_F(NoteSheets, ABlankTitleIsRefusedHereAndTypingClearsTheMessage) {
  open(std::nullopt);
  ASSERT_TRUE(sheet);
  sheet->setTitle(QStringLiteral("   "));
  (void)sheet->save();
  // One pass of the event loop is enough here, since the refusal waits for no reply.
  QCoreApplication::processEvents();
  EXPECT_TRUE(showing(sheet, "note-title-error"));
  EXPECT_TRUE(writes().empty()) << "nothing is sent for a blank title";
  // The sheet stays open after a refusal, so its task has no answer yet.
  EXPECT_FALSE(outcome->done);
  // The leading spaces stay in: one character that isn't a space is enough, wherever it stands in
  // the text.
  sheet->setTitle(QStringLiteral("   B"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(showing(sheet, "note-title-error")) << "gone at the first non-blank character";
}

TEST_F(NoteSheets, AFailedSaveKeepsTheTextsAndAClosedSheetAnswersNothing) {
  // Reads still succeed with an empty list and only writes fail, so the error under test comes
  // from the save.
  http->handler = [](const pobi::HttpRequest& r) {
    return r.method == "GET" ? pobitest::jsonResponse(200, "[]")
                             : pobitest::jsonResponse(500, R"({"message":"boom"})");
  };
  // Opened with an existing note, because the delete button checked below isn't offered on a day
  // without one.
  open(DailyNote{.id = "n1", .title = "Old", .body = std::nullopt});
  ASSERT_TRUE(sheet);
  sheet->setTitle(QStringLiteral("Window cleaners"));
  (void)sheet->save();
  // Waits for the message and not for the outcome, which stays open after a failed save.
  ASSERT_TRUE(sheettest::pumpUntil([&] { return showing(sheet, "note-save-error"); }));
  // Once the failure is shown the sheet has left its saving state and its buttons work again, so
  // the user can retry, delete or close.
  EXPECT_FALSE(sheet->saving());
  EXPECT_TRUE(qobject_cast<GlassSheetButton*>(sheet->findChild<QWidget*>("note-delete"))->actionEnabled());
  EXPECT_EQ(qobject_cast<GlassEntry*>(sheet->findChild<QWidget*>("glass-text-box"))->text(), "Window cleaners");
  EXPECT_FALSE(outcome->done);
  auto* close = w.window.findChild<QWidget*>("note-close");
  ASSERT_TRUE(close);
  sheettest::tap(close);
  sheettest::finishMotion(w.nav);
  ASSERT_TRUE(sheettest::pumpUntil([&] { return outcome->done; }));
  // Closing answers false rather than an empty value: true is kept for a note that was saved or
  // deleted.
  EXPECT_EQ(outcome->value, false);
}

// remove() asks for confirmation first, and the DELETE goes out through the button of that
// question.
TEST_F(NoteSheets, DeletesTheNoteOnceConfirmed) {
  open(DailyNote{.id = "n1", .title = "Old", .body = QStringLiteral("Body")});
  ASSERT_TRUE(sheet);
  (void)sheet->remove();
  sheettest::finishMotion(w.nav);
  GlassSheetButton* yes = nullptr;
  // The sheet has a delete button of its own, so the search skips everything inside the sheet and
  // keeps the danger button labelled "Delete" outside it.
  for (auto* b : w.window.findChildren<GlassSheetButton*>())
    if (b->options().danger && b->options().label == "Delete" && !sheet->isAncestorOf(b)) yes = b;
  ASSERT_TRUE(yes);
  yes->options().onPressed();
  ASSERT_TRUE(sheettest::pumpUntil([&] { return outcome->done; }));
  EXPECT_EQ(outcome->value, true);
  const auto sent = writes();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "DELETE");
  // The filter limits the delete to the row whose id is n1.
  EXPECT_EQ(QUrlQuery(sent[0].url).queryItemValue("id"), "eq.n1");
}

TEST(ColourSheets, EachWayOfLeavingAnswersAsTheShiftNeedsIt) {
  struct Case {
    const char* what;
    std::optional<QString> current;
    const char* press;  // none: the close disc
    // Three different answers: a name sets that label, an empty text removes it, and nullopt means
    // the sheet was left without a choice. The empty text and nullopt must not be mixed up.
    std::optional<QString> answer;
    int marked;
  } cases[] = {
      {"the marked swatch answers its name again", QStringLiteral("olive"), "colour-olive", QStringLiteral("olive"), 1},
      {"no label on a plain shift answers the empty text", std::nullopt, "colour-none", QString(), 0},
      {"closing answers nothing", QStringLiteral("teal"), nullptr, std::nullopt, 1},
      {"a name from elsewhere marks nothing", QStringLiteral("mauve"), "colour-plum", QStringLiteral("plum"), 0},
  };
  for (const Case& c : cases) {
    // A new window for each case, so findChild() can't return the sheet of the case before.
    sheettest::Window w;
    auto outcome = pobi::test::watchTask(showColourSheet(w.base, c.current));
    sheettest::finishMotion(w.nav);
    auto* sheet = w.window.findChild<ColourSheet*>();
    ASSERT_TRUE(sheet) << c.what;
    int swatches = 0, marked = 0;
    // Counts the colour buttons by the prefix of their object names, without the "none" and close
    // buttons, which share it. A swatch counts as marked when it holds an icon, so "mauve" gives
    // six swatches and no mark.
    for (auto* p : sheet->findChildren<PressFeedback*>())
      if (p->objectName().startsWith("colour-") && p->objectName() != "colour-none" &&
          p->objectName() != "colour-close") {
        ++swatches;
        if (p->findChild<LumoIcon*>()) ++marked;
      }
    EXPECT_EQ(swatches, 6) << c.what;
    EXPECT_EQ(marked, c.marked) << c.what;
    auto* target = w.window.findChild<QWidget*>(QString::fromLatin1(c.press ? c.press : "colour-close"));
    ASSERT_TRUE(target) << c.what;
    // Press-feedback widgets are activated directly; any other kind of target gets a tap.
    if (auto* p = qobject_cast<PressFeedback*>(target)) p->activate();
    else sheettest::tap(target);
    sheettest::finishMotion(w.nav);
    ASSERT_TRUE(sheettest::pumpUntil([&] { return outcome->done; })) << c.what;
    // The outcome wraps the sheet's answer, itself optional, in a second optional. value_or()
    // flattens the two, so closing compares as nullopt while "no label" still holds an empty text.
    EXPECT_EQ(outcome->value.value_or(std::nullopt), c.answer) << c.what;
  }
}

// Wednesday 4 March inside its week, Monday the 2nd to Sunday the 8th. The minute 37 is no
// multiple of five, so any rounding to five-minute steps would show in the answer.
ShiftMomentAsk momentAsk() {
  return {.title = "Start",
          .subtitle = "All times London",
          .initial = WallTime(2026, 3, 4, 9, 37),
          .firstDay = QDate(2026, 3, 2),
          .lastDay = QDate(2026, 3, 8),
          .today = QDate(2026, 3, 4)};
}

TEST(MomentSheets, ConfirmGivesThePickedMomentUnroundedAndEveryOtherWayNothing) {
  struct Case {
    const char* what;
    // Runs on the open sheet before the button is pressed; an empty function leaves the sheet as
    // it opened.
    std::function<void(ShiftMomentSheet&)> act;
    const char* press;
    std::optional<WallTime> answer;
  } cases[] = {
      {"at once: the initial moment, unrounded", {}, "moment-confirm", WallTime(2026, 3, 4, 9, 37)},
      {"a late evening on the last day", [](ShiftMomentSheet& s) {
         // Picks the day first, then the hour and the minute with the same call: lifting at 23
         // turns the dial to minutes, so 55 is taken as the minute and the result is 23:55 on the
         // 8th.
         s.grid()->options().onPick(QDate(2026, 3, 8));
         s.pickOnDial(23, true);
         s.pickOnDial(55, true);
       }, "moment-confirm", WallTime(2026, 3, 8, 23, 55)},
      {"cancel", [](ShiftMomentSheet& s) { s.pickOnDial(11, true); }, "moment-cancel", std::nullopt},
      {"the close disc", {}, "moment-close", std::nullopt},
  };
  for (const Case& c : cases) {
    sheettest::Window w;
    auto outcome = pobi::test::watchTask(showShiftMomentSheet(w.base, momentAsk()));
    sheettest::finishMotion(w.nav);
    auto* sheet = w.window.findChild<ShiftMomentSheet*>();
    ASSERT_TRUE(sheet) << c.what;
    // Calling an empty std::function throws, so cases without an action are skipped.
    if (c.act) c.act(*sheet);
    auto* target = w.window.findChild<QWidget*>(QString::fromLatin1(c.press));
    ASSERT_TRUE(target) << c.what;
    if (auto* b = qobject_cast<GlassSheetButton*>(target)) b->options().onPressed();
    else sheettest::tap(target);
    sheettest::finishMotion(w.nav);
    ASSERT_TRUE(sheettest::pumpUntil([&] { return outcome->done; })) << c.what;
    EXPECT_EQ(outcome->value.value_or(std::nullopt), c.answer) << c.what;
  }
}

TEST(MomentSheets, TheDialTurnsToMinutesWhenTheFingerLiftsAndTypingKeepsTheLastGoodValue) {
  ShiftMomentSheet sheet(momentAsk());
  sheet.resize(390, 700);
  sheet.show();
  EXPECT_EQ(sheet.hourBox()->field()->text(), QString());  // boxes, not fields, at first
  // The second argument tells whether the finger has lifted. While it is false the hour follows
  // the finger but the dial stays on hours, so 14 is later replaced by 15.
  sheet.pickOnDial(14, false);
  EXPECT_FALSE(sheet.minutesActive()) << "still on hours while the finger moves";
  sheet.pickOnDial(15, true);
  EXPECT_TRUE(sheet.minutesActive());
  sheet.pickOnDial(20, true);
  EXPECT_TRUE(sheet.minutesActive()) << "a minute pick does not go back to hours";
  EXPECT_EQ(sheet.moment(), WallTime(2026, 3, 4, 15, 20));

  sheet.tapBox(false);  // the hour box becomes active
  sheet.tapBox(false);  // tapped again: both boxes are fields
  ASSERT_TRUE(sheet.typing());
  // The rows build on each other, because a refused entry keeps the last good value. "24" leaves
  // the hour at 8, "75" leaves the minute at 20, an empty hour stays 8 while the minute becomes
  // 45, and "x" with "7" ends at 08:07.
  struct Typed {
    const char* hour;
    const char* minute;
    int h, m;
  } typed[] = {{"08", "20", 8, 20}, {"24", "20", 8, 20}, {"24", "75", 8, 20}, {"", "45", 8, 45}, {"x", "7", 8, 7}};
  // The whole field replaced in one edit, as a paste does.
  const auto type = [](QLineEdit* field, const char* text) {
    // With everything selected, insert() replaces the old text in one step, so the sheet sees no
    // half-typed value in between. An empty text is done by deleting the selection.
    field->selectAll();
    if (*text) field->insert(QString::fromLatin1(text));
    else field->del();
  };
  for (const Typed& k : typed) {
    type(sheet.hourBox()->field(), k.hour);
    type(sheet.minuteBox()->field(), k.minute);
    EXPECT_EQ(sheet.moment(), WallTime(2026, 3, 4, k.h, k.m)) << k.hour << ":" << k.minute;
  }
  // Follows from the last typed row, with hour and minute padded to two digits.
  EXPECT_EQ(sheet.confirmLabel(), "Set Wed 4 Mar, 08:07");
  sheet.toggleDial();
  EXPECT_TRUE(sheet.dialShown());
  EXPECT_FALSE(sheet.typing()) << "the dial leaves typing";
}

TEST(MomentSheets, OnlyTheDaysInTheBoundsCanBeTapped) {
  ShiftMomentAsk ask = momentAsk();
  ask.initial = WallTime(2026, 2, 20, 6, 0);  // before the first day: it still opens there
  ShiftMomentSheet sheet(ask);
  // The grid gives its month as the first day of that month. The bounds don't move the initial
  // moment: 20 February stays although the first day is 2 March.
  EXPECT_EQ(sheet.grid()->month(), QDate(2026, 2, 1));
  EXPECT_EQ(sheet.moment(), WallTime(2026, 2, 20, 6, 0));
  // Turns the grid to March first, since the days looked up next belong to that month.
  sheet.grid()->options().onMonth(QDate(2026, 3, 1));
  // Both bounds count as inside: the 8th is the last day and is offered, while the 9th and the 1st
  // lie just outside.
  EXPECT_TRUE(sheet.grid()->lookOf(QDate(2026, 3, 8))->offered);
  EXPECT_FALSE(sheet.grid()->lookOf(QDate(2026, 3, 9))->offered);
  EXPECT_FALSE(sheet.grid()->lookOf(QDate(2026, 3, 1))->offered);
}

// The week of 28 December to 3 January: the grid's arrow steps into January, where the 2nd is picked,
// and its weeks begin on Monday, as the week board's do in English.
TEST(MomentSheets, TheArrowsStepIntoTheNextMonthAndWeeksBeginOnMonday) {
  sheettest::Window w;
  auto outcome = pobi::test::watchTask(showShiftMomentSheet(
      w.base, {.title = "Starts", .subtitle = "All times London", .initial = WallTime(2026, 12, 29, 9, 0),
               .firstDay = QDate(2026, 11, 29), .lastDay = QDate(2027, 12, 29), .today = QDate(2026, 12, 29)}));
  sheettest::finishMotion(w.nav);
  auto* sheet = w.window.findChild<ShiftMomentSheet*>();
  ASSERT_TRUE(sheet);
  GlassMonthGrid* grid = sheet->grid();
  EXPECT_EQ(grid->weekdayLabels().value(0), QStringLiteral("M"));
  // Each of the seven columns takes about a seventh of the width, so a cell starting left of that
  // is in the first column.
  EXPECT_LT(grid->cellOf(QDate(2026, 12, 28))->x(), grid->width() / 7) << "Monday the 28th opens its row";
  auto* next = grid->findChild<PressFeedback*>(QStringLiteral("picker-next"));
  ASSERT_TRUE(next && next->isVisible());
  next->activate();
  EXPECT_EQ(grid->month(), QDate(2027, 1, 1));
  // The cell for 2 January is looked up only after the step, when the grid shows January.
  grid->cellOf(QDate(2027, 1, 2))->activate();
  auto* confirm = w.window.findChild<GlassSheetButton*>(QStringLiteral("moment-confirm"));
  ASSERT_TRUE(confirm);
  confirm->options().onPressed();
  sheettest::finishMotion(w.nav);
  ASSERT_TRUE(sheettest::pumpUntil([&] { return outcome->done; }));
  // Changing month and day leaves the time alone, so the 09:00 of 29 December carries over to 2
  // January.
  EXPECT_EQ(outcome->value.value_or(std::nullopt), WallTime(2027, 1, 2, 9, 0));
}

TEST(MomentSheets, TheHourStandsLeftOfTheMinuteInArabicToo) {
  // The direction belongs to the whole application, so it is set back at the end. The sheet lives
  // in an inner block and is gone by then, and the check inside is an EXPECT, which lets the test
  // run on to the reset.
  QApplication::setLayoutDirection(Qt::RightToLeft);
  {
    ShiftMomentSheet sheet(momentAsk());
    sheet.resize(390, 700);
    sheet.show();
    QCoreApplication::processEvents();
    // Both corners are mapped into the sheet's coordinates, so they compare correctly even if the
    // boxes have different parents. Qt mirrors rows in right-to-left layouts, which would put the
    // minute first.
    EXPECT_LT(sheet.hourBox()->mapTo(&sheet, QPoint()).x(), sheet.minuteBox()->mapTo(&sheet, QPoint()).x());
  }
  QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(ScheduleSheetShots, BothSizesInEnglishAndArabic) {
  pobi::ProviderContainer container;
  // Puts a sheet on a filled page with margins. The layout makes the sheet a child of the page, so
  // deleting the page deletes both; the stretch takes the spare height and keeps the sheet at the
  // top.
  const auto page = [](QWidget* sheet) {
    auto* p = new QWidget;
    p->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(p);
    col->setContentsMargins(20, 24, 20, 16);
    col->addWidget(sheet);
    col->addStretch(1);
    return p;
  };
  // The sheet is built directly rather than through showDailyNoteSheet(), and the container has no
  // overrides, so no fake backend is set up for the pictures.
  pobitest::shootVariants(QStringLiteral("daily-note-sheet"), [&](const pobitest::ShotVariant&) {
    auto* sheet = new DailyNoteSheet(container, kDay,
                                     DailyNote{.id = "n1", .title = "Window cleaners from 10:00",
                                               .body = QStringLiteral("Leave the balcony doors shut.")});
    return page(sheet);
  });
  pobitest::shootVariants(QStringLiteral("colour-sheet"), [&](const pobitest::ShotVariant&) {
    return page(new ColourSheet(QStringLiteral("ochre")));
  });
  pobitest::shootVariants(QStringLiteral("shift-moment-sheet"), [&](const pobitest::ShotVariant&) {
    return page(new ShiftMomentSheet(momentAsk()));
  });
  pobitest::shootVariants(
      QStringLiteral("shift-moment-sheet-dial"), [&](const pobitest::ShotVariant&) {
        auto* sheet = new ShiftMomentSheet(momentAsk());
        // Toggled before the sheet goes on its page, so this picture differs from the one above
        // only in the dial.
        sheet->toggleDial();
        return page(sheet);
      });
}

}  // namespace
