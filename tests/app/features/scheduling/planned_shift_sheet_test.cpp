// The planned shift sheet over fixed answers: its checks write nothing, a clash or an absence is
// warned once, several people go out in one call whose ids a retry keeps, a refusal says why and
// has the board read its week again, and how the sheet looks.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/orgs/org_members.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/scheduling/ui/admin_schedule_screen.h"
#include "app/features/scheduling/ui/colour_sheet.h"
#include "app/features/scheduling/ui/planned_shift_sheet.h"
#include "app/features/scheduling/ui/repeat_sheet.h"
#include "app/features/scheduling/ui/shift_moment_sheet.h"
#include "app/features/scheduling/ui/template_picker.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/paint/ui_paint.h"
#include "platform/async/clock.h"
#include "platform/location/fake_location.h"
#include "platform/prefs/prefs.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/app/features/scheduling/scheduling_test_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

using namespace app;
using schedtest::at;
using schedtest::planned;

// The Monday names the week in the week providers and is handed to each sheet; the Thursday is the
// day a new shift opens on. Both must stay in one week, or the sheet would check against a week
// that holds neither Hana's shift nor Iris's day off.
const QDate kMonday(2026, 3, 2);
const QDate kThursday(2026, 3, 5);

// The team that both member providers answer with. The first pair names its type and the braced
// ones after it take theirs from it, so that one has to stay written out.
QList<Profile> people() {
  QList<Profile> out;
  for (const auto& [id, name] : {std::pair{"m1", "Mara Lind"}, {"w1", "Hana Novak"}, {"w2", "Harry Cole"},
                                 {"w3", "Iris Bell"}})
    out << Profile::fromJson({{"id", id}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", name}});
  return out;
}
// The list is static, so the returned reference stays valid for the whole run and can be copied
// into cases freely.
const Profile& person(const char* id) {
  static const QList<Profile> all = people();
  for (const Profile& p : all)
    if (p.id() == QLatin1String(id)) return p;
  // An unknown id throws, which fails the test that asked for it at once instead of letting it go
  // on with a wrong person.
  throw std::out_of_range(id);
}

// What the schedule providers answer with. The coroutines below hold a pointer to it, so it has to
// outlive the container that calls them.
struct Answers {
  QList<PlannedShift> week;
  QList<Unavailability> away;
  // Goes up by one each time the week is fetched. A test notes it before a save and compares
  // afterwards to see whether the board read again.
  int reads = 0;
};
QCoro::Task<QList<PlannedShift>> weekOf(Answers* a) {
  ++a->reads;
  QList<PlannedShift> week = a->week;  // a copy: the answer is moved out
  co_return week;
}
QCoro::Task<QList<Unavailability>> awayOf(Answers* a) {
  // Copied for the same reason as the week: returning a local moves it, and the next read must
  // still find the entries.
  QList<Unavailability> away = a->away;
  co_return away;
}
QCoro::Task<ProfilesById> members() { co_return ProfilesById(people()); }
QCoro::Task<QList<Profile>> memberList() { co_return people(); }
QCoro::Task<QList<Shift>> noClockIns() { co_return QList<Shift>{}; }
QCoro::Task<QList<SwapRequest>> noSwaps() { co_return QList<SwapRequest>{}; }

// Reads a request's JSON arguments. A body that is not a JSON object gives an empty one, so a
// missing value shows up as a failed expectation and not as a crash.
QJsonObject argsOf(const pobi::HttpRequest& r) { return QJsonDocument::fromJson(r.body).object(); }

// The sheet runs on its real save path, while its data comes from fixed answers and its requests
// end in a fake transport. A test queues an answer, calls save, then reads the sheet's error and
// the recorded requests. Members are destroyed in reverse order, so the subscriptions go before
// the container, and the container before the client, prefs and answers it points to. Keep that
// order when adding one.
struct ShiftSheet : ::testing::Test {
  // It is Wednesday 4 March, 10:30 in London, the day before the shift being planned. Time moves
  // when a test advances it, never by itself.
  pobi::FakeClock clock{at("2026-03-04T10:30:00Z").epochMillis()};
  pobi::ScopedClock scoped{clock};
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  Answers answers;
  // Shared with the client, so a test can queue answers and look through the requests after the
  // client has sent them.
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  std::unique_ptr<pobi::ProviderContainer> c;
  std::vector<pobi::Subscription> subs;

  void SetUp() override {
    OrgClock::setTimezone(QStringLiteral("Europe/London"));
    // Hana works Thursday 09:00-13:00; Iris has Thursday off.
    PlannedShift hana = planned("s1", "w1", "2026-03-05T09:00:00Z", "2026-03-05T13:00:00Z", 30);
    // These values are what the edit tests look for in the request: the olive label, area a1, the
    // stored place and the 30-minute break. Changing one here means changing it there.
    hana.title = QStringLiteral("Riverside");
    hana.address = QStringLiteral("2 Mill Lane");
    hana.addressLat = 51.5;
    hana.addressLng = -0.1;
    hana.colour = QStringLiteral("olive");
    hana.areaOptionIds = {QStringLiteral("a1")};
    hana.createdBy = QStringLiteral("m1");
    hana.tasks = {ShiftTask{.id = "t1", .label = "Bins out"}};
    answers.week = {hana};
    Unavailability off;
    off.id = QStringLiteral("u1");
    off.workerId = QStringLiteral("w3");
    off.kind = UnavailabilityKind::timeOff;
    off.status = RequestStatus::approved;
    // London is on GMT, so the entry runs from Thursday's midnight to Friday's. Shifts planned for
    // Iris on Friday meet no absence, which the tests with several people rely on.
    off.startsAt = at("2026-03-05T00:00:00Z");
    off.endsAt = at("2026-03-06T00:00:00Z");
    answers.away = {off};
    const Profile me = Profile::fromJson({{"id", "m1"}, {"org_id", "o1"}, {"role", "manager"},
                                          {"full_name", "Mara Lind"}, {"timezone", "Europe/London"}});
    // The provider lambdas capture this pointer by value. Capturing the answers themselves would
    // copy them, and the count of reads would go up in the copy.
    Answers* a = &answers;
    // Everything the sheet reads about people, shifts and absences is overridden here. The client
    // is real but speaks to the fake transport, so what a save sends can be read back word for
    // word.
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(me)),
                      supabaseClientProvider.overrideWithValue(&client),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(std::optional<QString>("m1")),
                      orgTimezoneProvider.overrideWithValue(QString("Europe/London")),
                      orgProfilesProvider.overrideWith([](pobi::Ref&) { return members(); }),
                      orgMembersProvider.overrideWith([](pobi::Ref&) { return memberList(); }),
                      orgTodayShiftsProvider.overrideWith([](pobi::Ref&, const QDate&) { return noClockIns(); }),
                      openSwapsProvider.overrideWith([](pobi::Ref&) { return noSwaps(); }),
                      weekScheduleProvider.overrideWith([a](pobi::Ref&, const QDate&) { return weekOf(a); }),
                      weekUnavailabilityProvider.overrideWith([a](pobi::Ref&, const QDate&) { return awayOf(a); })},
        .clock = &clock});
    // The board keeps these while the sheet is open.
    subs.push_back(c->listen(weekScheduleProvider(kMonday), [] {}));
    // Listened to under the same Monday as the week, the key the sheets are given too.
    subs.push_back(c->listen(weekUnavailabilityProvider(kMonday), [] {}));
    subs.push_back(c->listen(orgProfilesProvider, [] {}));
    subs.push_back(c->listen(profileProvider, [] {}));
    // Lets the first answers arrive, so a test body starts with the week, the absences and the
    // people already there.
    settle();
  }

  // Flushing the container can post Qt events, and handling those can change providers again, so
  // the two take turns. Eight rounds are a fixed limit; the fake clock does not move here, so
  // anything waiting on it needs an advance as well.
  void settle() {
    for (int i = 0; i < 8; ++i) {
      c->flush();
      QCoreApplication::processEvents();
    }
  }

  // Without an argument the sheet plans a new shift on Thursday; with one it edits that shift. It
  // has no parent and belongs to the caller, so it is gone before the fixture's container is.
  std::unique_ptr<PlannedShiftSheet> sheet(std::optional<PlannedShift> existing = std::nullopt) {
    auto s = std::make_unique<PlannedShiftSheet>(*c, kThursday, std::move(existing), kMonday);
    ProvidersOf::setScope(s.get(), c.get());
    return s;
  }

  // Runs a save to its end. Each round moves the fake clock by 100 ms, up to 30 rounds or 3
  // seconds, so delays on that clock can pass without real waiting. A save that is held back by a
  // check ends too, so reaching the end says nothing about success: the caller looks at the error
  // and the number of writes. An answer has to be queued before the call when a request is
  // expected.
  void save(PlannedShiftSheet& s, bool publish = false) {
    auto done = sheettest::watchVoid(s.save(publish));
    for (int i = 0; i < 30 && !*done; ++i) {
      clock.advance(100);
      settle();
    }
    // One more round after the end, so that what the save set off, such as reading the week again,
    // is done before the test looks.
    settle();
    EXPECT_TRUE(*done);
  }

  // Counts the calls to server functions since the fixture was set up. The requests pile up over
  // the cases of a test, so tests compare with a count taken before the save.
  [[nodiscard]] int writes() const {
    int n = 0;
    for (const auto& r : http->requests)
      if (r.url.toString().contains(QStringLiteral("/rpc/"))) ++n;
    return n;
  }
};

// A new shift runs 09:00-17:00. The break is taken off the length that is shown: 480 minutes less
// 30 is 450, or 7.5h.
TEST_F(ShiftSheet, OpensOnTheDayAtNineForEightHoursAndCountsTheBreak) {
  auto s = sheet();
  EXPECT_EQ(s->starts(), WallTime(2026, 3, 5, 9, 0));
  EXPECT_EQ(s->ends(), WallTime(2026, 3, 5, 17, 0));
  // Looks the label up on each call, so the test keeps working if a change makes the sheet build a
  // new one.
  const auto lengthText = [&] { return s->findChild<StyledText*>("sched-length-text")->text(); };
  EXPECT_EQ(lengthText(), "8h shift");
  s->setBreak(30);
  EXPECT_EQ(lengthText(), "7.5h shift · 30 min break");
  // Moving the start keeps the length; moving the end leaves the start.
  s->setStart(WallTime(2026, 3, 5, 10, 0));
  EXPECT_EQ(s->ends(), WallTime(2026, 3, 5, 18, 0));
  s->setEnd(WallTime(2026, 3, 5, 12, 0));
  EXPECT_EQ(s->starts(), WallTime(2026, 3, 5, 10, 0));
  // Nobody chosen: the reason shows and neither save is offered; an open shift needs nobody.
  EXPECT_NE(s->findChild<QWidget*>("shift-missing-who"), nullptr);
  // A save that is not offered keeps its button but has an empty handler, so the test looks at the
  // handler and does not press.
  EXPECT_FALSE(s->findChild<GlassSheetButton*>("sched-save")->options().onPressed);
  s->setOpen(true);
  EXPECT_TRUE(s->findChild<GlassSheetButton*>("sched-publish-now")->options().onPressed);
  settle();
  EXPECT_EQ(s->findChild<QWidget*>("sched-who"), nullptr);
}

// The length must be more than nothing and at most 24 hours, the limit included. From 08:00 on the
// 6th, an end at 08:00 on the 7th is 1440 minutes and is written; one minute more is refused.
TEST_F(ShiftSheet, TimesThatCannotBeAShiftAreRefusedWithoutWriting) {
  struct Case {
    const char* name;
    WallTime end;
    const char* error;  // none: it writes
  } cases[] = {
      {"end equals start", WallTime(2026, 3, 6, 8, 0), "The end must be after the start."},
      {"a day and a minute", WallTime(2026, 3, 7, 8, 1), "A shift can't be longer than 24 hours. Plan one per day."},
      {"exactly a day", WallTime(2026, 3, 7, 8, 0), nullptr},
  };
  for (const Case& k : cases) {
    auto s = sheet();
    // Harry has no shift and no absence, so nothing but the times can stop the save.
    s->setPeople({person("w2")});
    s->setStart(WallTime(2026, 3, 6, 8, 0));
    s->setEnd(k.end);
    const int before = writes();
    http->answer(pobitest::jsonResponse(200, "null"));
    save(*s);
    if (k.error) {
      EXPECT_EQ(s->error(), QString::fromUtf8(k.error)) << k.name;
      EXPECT_EQ(writes(), before) << k.name;
      // The answer was queued for a write that did not happen. It is taken out again, or the next
      // case's request would be given it.
      http->queued.clear();
    } else {
      EXPECT_EQ(s->error(), std::nullopt) << k.name;
      EXPECT_EQ(writes(), before + 1) << k.name;
    }
  }
}

// The first save stops at the warning, and a second one with nothing changed goes through as the
// confirmation. Changing the start forgets that confirmation. Both starts used here run into
// trouble: 09:00-17:00 and 08:00-16:00 each overlap Hana's 09:00-13:00 and fall on Iris's day off.
TEST_F(ShiftSheet, AClashOrAnAbsenceIsWarnedOnceAndANewTimeAsksAgain) {
  struct Case {
    const char* name;
    const char* worker;
    const char* warning;
  } cases[] = {
      {"Hana already works then", "w1", "Overlaps another shift for this person — save again to confirm."},
      {"Iris is off that day", "w3", "Iris Bell is marked unavailable then. Save again to plan it anyway."},
  };
  for (const Case& k : cases) {
    auto s = sheet();
    s->setPeople({person(k.worker)});
    const int before = writes();
    // No answer is queued for this save or the one after the new start, since neither may send
    // anything.
    save(*s);
    EXPECT_EQ(s->error(), QString::fromUtf8(k.warning)) << k.name;
    EXPECT_EQ(writes(), before) << k.name;
    // A new start brings the checks back.
    s->setStart(WallTime(2026, 3, 5, 8, 0));
    // The warning spoke of the old time, so it leaves the sheet as soon as the time changes,
    // before any new save.
    EXPECT_EQ(s->error(), std::nullopt);
    save(*s);
    EXPECT_EQ(s->error(), QString::fromUtf8(k.warning)) << k.name;
    // Saved again as it stands: it writes.
    http->answer(pobitest::jsonResponse(200, "null"));
    save(*s);
    EXPECT_EQ(writes(), before + 1) << k.name;
  }
  // A time that touches Hana's shift does not clash.
  auto after = sheet();
  after->setPeople({person("w1")});
  // The end moves along, giving 13:00-21:00. Hana finishes at 13:00, and sharing that one instant
  // is no overlap, so the first save already writes.
  after->setStart(WallTime(2026, 3, 5, 13, 0));
  http->answer(pobitest::jsonResponse(200, "null"));
  const int before = writes();
  save(*after);
  EXPECT_EQ(writes(), before + 1);
}

// Covers a save that fails and is tried again from the same open sheet. Both people travel as rows
// of one call, and the group and row ids of the first try must come back in the second, so that
// the retry names the same shifts and not two new ones.
TEST_F(ShiftSheet, TwoPeopleGoInOneCallWhoseIdsARetryKeeps) {
  auto s = sheet();
  s->setPeople({person("w2"), person("w3")});
  s->setStart(WallTime(2026, 3, 6, 9, 0));  // Friday: nobody away, no clash
  s->addTask(QStringLiteral("Fresh towels"));
  // Taken just before the save, so the reads made while the fixture was set up do not count.
  const int reads = answers.reads;
  http->answer(pobitest::jsonResponse(503, R"({"message":"unavailable"})"));
  save(*s, true);
  ASSERT_TRUE(s->error().has_value());
  EXPECT_TRUE(s->error()->startsWith("Could not save the shift. ")) << s->error()->toStdString();
  EXPECT_GT(answers.reads, reads);  // the board reads the week again
  const QJsonObject first = argsOf(http->last());
  EXPECT_TRUE(http->last().url.toString().endsWith("rpc/save_planned_shifts_v1"));
  const QJsonArray rows = first.value("p_rows").toArray();
  ASSERT_EQ(rows.size(), 2);
  // Rows follow the order in which the people were chosen.
  EXPECT_EQ(rows[0].toObject().value("worker_id").toString(), "w2");
  EXPECT_EQ(rows[1].toObject().value("worker_id").toString(), "w3");
  // Times go out in UTC with milliseconds. London is on GMT on 6 March, so 09:00 on its clock is
  // 09:00 here.
  EXPECT_EQ(rows[0].toObject().value("starts_at").toString(), "2026-03-06T09:00:00.000Z");
  EXPECT_TRUE(first.value("p_publish").toBool());
  EXPECT_EQ(first.value("p_tasks").toArray().size(), 1);
  // Checked before the retry, because two missing groups would compare as equal further down.
  ASSERT_FALSE(first.value("p_group").toString().isEmpty());

  http->answer(pobitest::jsonResponse(200, "null"));
  save(*s, true);
  const QJsonObject again = argsOf(http->last());
  EXPECT_EQ(again.value("p_group"), first.value("p_group"));
  EXPECT_EQ(again.value("p_rows").toArray()[0].toObject().value("id"), rows[0].toObject().value("id"));
  EXPECT_EQ(again.value("p_rows").toArray()[1].toObject().value("id"), rows[1].toObject().value("id"));
}

// The sheet words its message by the code in the answer, and the server's own text, "refused", is
// not shown. One code can read two ways: with PS002 a new shift asks for another person, while an
// edit, which has no row for choosing people, says to remove the shift or plan a new one.
TEST_F(ShiftSheet, ARefusalSaysWhy) {
  struct Case {
    const char* name;
    bool isNew;
    const char* code;
    const char* says;
  } cases[] = {
      {"someone left, new", true, "PS002", "Someone on this shift is no longer on the team. Pick who is working again."},
      {"someone left, edit", false, "PS002",
       "Could not save the shift. This person is no longer on the team: remove the shift, or plan a new one for "
       "someone else."},
      {"gone", false, "PS001",
       "Could not save the shift. It's no longer there — someone may have removed it. Pull down to refresh."},
  };
  for (const Case& k : cases) {
    // An edit opens on Hana's shift as it stands and needs no further input; a new shift needs a
    // person and a start first.
    auto s = k.isNew ? sheet() : sheet(answers.week.first());
    if (k.isNew) {
      s->setPeople({person("w2")});
      s->setStart(WallTime(2026, 3, 6, 9, 0));
    }
    // The raw text has a place for the code, so each case answers with the same shape of refusal.
    http->answer(pobitest::jsonResponse(
        400, QStringLiteral(R"({"code":"%1","message":"refused"})").arg(QLatin1String(k.code)).toUtf8()));
    save(*s);
    EXPECT_EQ(s->error(), QString::fromUtf8(k.says)) << k.name;
  }
}

// The week on the board holds this very shift at these very times, yet one save is enough: a shift
// is not held to clash with itself.
TEST_F(ShiftSheet, AnEditSendsTheShiftsOwnPlacesColourAndCoordinates) {
  auto s = sheet(answers.week.first());
  // An edit changes one planned shift that already has its person, so the rows for choosing people
  // and for an open shift are missing.
  EXPECT_EQ(s->findChild<QWidget*>("sched-who"), nullptr);
  EXPECT_EQ(s->findChild<QWidget*>("sched-open"), nullptr);
  EXPECT_EQ(s->tasks(), QStringList{"Bins out"});
  EXPECT_EQ(s->breakMinutes(), 30);
  http->answer(pobitest::jsonResponse(200, "null"));
  save(*s);
  EXPECT_EQ(s->error(), std::nullopt);
  // The update, then the hand-over of the area's flats to Hana.
  QJsonObject args;
  bool handedOver = false;
  for (const auto& r : http->requests) {
    // Arguments stay empty until the update is found, so a request counts as the hand-over when it
    // comes after the update. One sent earlier would not count.
    if (r.url.toString().endsWith("rpc/update_planned_shift_v1")) args = argsOf(r);
    else if (!args.isEmpty()) handedOver = true;
  }
  EXPECT_TRUE(handedOver);
  EXPECT_EQ(args.value("p_colour").toString(), "olive");
  EXPECT_EQ(args.value("p_areas").toArray(), QJsonArray({"a1"}));
  EXPECT_EQ(args.value("p_address_lat").toDouble(), 51.5);
  EXPECT_EQ(args.value("p_break").toInt(), 30);
}

// What the manager typed or pasted as the address goes through the address resolver, so pasted
// coordinates and map links keep their place; an edit that leaves the address alone keeps the stored
// place without resolving it again.
TEST_F(ShiftSheet, TheAddressIsResolvedUnlessAnEditLeavesItAsItWas) {
  // The fake answers in both directions. A place name is given for coordinates, and a position is
  // given for words. Its position differs from the typed coordinates, so the result shows which
  // way an address went.
  auto location = std::make_shared<pobi::FakeLocationServices>();
  pobi::Placemark palace;
  palace.name = QStringLiteral("Buckingham Palace");
  palace.locality = QStringLiteral("London");
  location->placemarks = {palace};
  location->locations = {pobi::GeoPosition{.latitude = 51.52, .longitude = -0.08}};
  // The instance is shared by the whole process, so it has to be cleared again at the end of the
  // test.
  pobi::LocationServices::setInstance(location);
  // The key sits on a widget inside the entry, not on the entry itself, so each entry is asked
  // whether it holds that child.
  const auto typeAddress = [](PlannedShiftSheet& sheet, const QString& text) {
    for (GlassEntry* e : sheet.findChildren<GlassEntry*>())
      if (e->findChild<QWidget*>(QStringLiteral("sched-address"))) e->setText(text);
  };
  // Returns the arguments of the last matching request. The loop runs on to the end because
  // earlier cases have left requests to the same function behind.
  const auto sent = [&](const char* rpc) {
    QJsonObject args;
    for (const auto& r : http->requests)
      if (r.url.toString().endsWith(QLatin1String(rpc))) args = argsOf(r);
    return args;
  };
  const struct {
    const char* what;
    const char* typed;
    const char* address;
    double lat, lng;
  } cases[] = {
      {"pasted coordinates", "51.5014, -0.1419", "Buckingham Palace, London", 51.5014, -0.1419},
      {"a map link", "https://www.google.com/maps/@51.5014,-0.1419,17z", "Buckingham Palace, London", 51.5014, -0.1419},
      {"words a geocoder knows", "  Old Street 1 ", "Old Street 1", 51.52, -0.08},
  };
  // Typed coordinates are kept exactly and only gain a name: 51.5014, -0.1419 becomes "Buckingham
  // Palace, London" at that very point. Typed words keep their text, trimmed to "Old Street 1",
  // and gain the geocoder's position 51.52, -0.08.
  for (const auto& k : cases) {
    auto s = sheet();
    s->setPeople({person("w2")});
    s->setStart(WallTime(2026, 3, 6, 9, 0));
    typeAddress(*s, QString::fromUtf8(k.typed));
    http->answer(pobitest::jsonResponse(200, "null"));
    save(*s);
    EXPECT_EQ(s->error(), std::nullopt) << k.what;
    const QJsonObject args = sent("rpc/save_planned_shifts_v1");
    EXPECT_EQ(args.value("p_address").toString(), k.address) << k.what;
    EXPECT_DOUBLE_EQ(args.value("p_address_lat").toDouble(), k.lat) << k.what;
    EXPECT_DOUBLE_EQ(args.value("p_address_lng").toDouble(), k.lng) << k.what;
  }
  // Hana's shift keeps "2 Mill Lane" at its stored place; a new address is resolved.
  const qsizetype asked = location->locationQueries.size();
  // The first round saves with the address untouched and expects 51.5 and -0.1 from the stored
  // shift. The second types coordinates over it. The number of text searches is compared after
  // both, so coordinates must not start one either.
  for (const bool changed : {false, true}) {
    auto s = sheet(answers.week.first());
    if (changed) typeAddress(*s, QStringLiteral("51.5014,-0.1419"));
    http->answer(pobitest::jsonResponse(200, "null"));
    save(*s);
    const QJsonObject args = sent("rpc/update_planned_shift_v1");
    EXPECT_EQ(args.value("p_address").toString(), changed ? "Buckingham Palace, London" : "2 Mill Lane");
    EXPECT_DOUBLE_EQ(args.value("p_address_lat").toDouble(), changed ? 51.5014 : 51.5);
    EXPECT_DOUBLE_EQ(args.value("p_address_lng").toDouble(), changed ? -0.1419 : -0.1);
  }
  EXPECT_EQ(location->locationQueries.size(), asked) << "the stored address was not looked up again";
  pobi::LocationServices::setInstance(nullptr);
}

// Presses the view named `key` in the window as a finger would, then lets the sheets settle.
void press(sheettest::Window& w, const QString& key) {
  // A closed sheet can linger with the same key, so hidden matches are passed over and the last
  // visible one is taken.
  QWidget* target = nullptr;
  for (QWidget* candidate : w.window.findChildren<QWidget*>(key))
    if (candidate->isVisible()) target = candidate;
  // This leaves the helper, not the test that called it. The test goes on and fails again at its
  // next check.
  ASSERT_NE(target, nullptr) << key.toStdString();
  // The kinds of button are set off through their own handlers, and any other widget gets a real
  // tap. A new kind of button with its own handler needs a branch here.
  if (auto* p = qobject_cast<PressFeedback*>(target)) p->activate();
  else if (auto* b = qobject_cast<GlassSheetButton*>(target)) b->options().onPressed();
  else sheettest::tap(target);
  sheettest::finishMotion(w.nav);
}

// Drives the sheets for the label and the times through a real window, since they open above the
// shift sheet. The steps build on each other, and the save at the end must send what the last
// picks left.
TEST_F(ShiftSheet, TheLabelAndTheTimesArePickedInTheirOwnSheetsAndTheSaveSendsThem) {
  sheettest::Window w;
  // The scope is set on the window and not on the shift sheet, so that the sheets opened over it
  // in the same window find the container too.
  ProvidersOf::setScope(&w.window, c.get());
  auto* s = new PlannedShiftSheet(*c, kThursday, answers.week.first(), kMonday);
  auto* l = new QVBoxLayout(w.base);
  l->addWidget(s);
  QCoreApplication::processEvents();
  ASSERT_EQ(s->colour(), QStringLiteral("olive"));
  struct Pick {
    // Each row starts from the label the row before it left: plum is kept when the sheet is
    // closed, then cleared, then teal is picked. Reordering them changes what is expected.
    const char* what;
    const char* swatch;  // none: closed
    std::optional<QString> colour;
  } picks[] = {
      {"another label", "colour-plum", QStringLiteral("plum")},
      {"closing keeps it", nullptr, QStringLiteral("plum")},
      {"no label clears it", "colour-none", std::nullopt},
      {"a label again", "colour-teal", QStringLiteral("teal")},
  };
  for (const Pick& k : picks) {
    press(w, QStringLiteral("sched-colour"));
    ASSERT_NE(w.window.findChild<ColourSheet*>(), nullptr) << k.what;
    // A row without a swatch presses the close button, which must leave the label alone.
    press(w, QString::fromLatin1(k.swatch ? k.swatch : "colour-close"));
    settle();
    EXPECT_EQ(s->colour(), k.colour) << k.what;
  }
  // A closed sheet lingers until deleted: the shown one is the last visible.
  const auto moment = [&]() -> ShiftMomentSheet* {
    ShiftMomentSheet* shown = nullptr;
    for (auto* m : w.window.findChildren<ShiftMomentSheet*>())
      if (m->isVisible()) shown = m;
    return shown;
  };
  // The start is picked as one moment in the viewer's zone, the end moves with it.
  press(w, QStringLiteral("sched-starts"));
  ASSERT_NE(moment(), nullptr);
  EXPECT_EQ(moment()->moment(), WallTime(2026, 3, 5, 9, 0));
  // The first pick sets the hour and the second the minutes, giving 11:30. The start has moved by
  // two and a half hours, so the end goes from 13:00 to 15:30 and the shift keeps its four hours.
  moment()->pickOnDial(11, true);
  moment()->pickOnDial(30, true);
  press(w, QStringLiteral("moment-confirm"));
  settle();
  EXPECT_EQ(s->starts(), WallTime(2026, 3, 5, 11, 30));
  EXPECT_EQ(s->ends(), WallTime(2026, 3, 5, 15, 30));
  // The end alone; a cancelled pick changes nothing.
  press(w, QStringLiteral("sched-ends"));
  ASSERT_NE(moment(), nullptr);
  EXPECT_EQ(moment()->moment(), WallTime(2026, 3, 5, 15, 30));
  // Just the hour is picked before confirming, so 15:30 becomes 17:30. The start does not follow,
  // unlike the end when the start is moved.
  moment()->pickOnDial(17, true);
  press(w, QStringLiteral("moment-confirm"));
  press(w, QStringLiteral("sched-ends"));
  ASSERT_NE(moment(), nullptr);
  moment()->pickOnDial(20, true);
  press(w, QStringLiteral("moment-cancel"));
  settle();
  EXPECT_EQ(s->starts(), WallTime(2026, 3, 5, 11, 30));
  EXPECT_EQ(s->ends(), WallTime(2026, 3, 5, 17, 30));  // the minutes stay as they were
  http->answer(pobitest::jsonResponse(200, "null"));
  save(*s);
  QJsonObject args;
  // The update is looked for by its name, since the hand-over of the flats is sent after it and
  // the last request would be the wrong one.
  for (const auto& r : http->requests)
    if (r.url.toString().endsWith("rpc/update_planned_shift_v1")) args = argsOf(r);
  EXPECT_EQ(args.value("p_colour").toString(), "teal");
  // A template brings no label: the one picked before it goes.
  auto fresh = sheet();
  // The label is set first, so an empty one afterwards can come from nothing but the template.
  fresh->setColour(QStringLiteral("slate"));
  fresh->applyTemplate(ShiftTemplate{.name = "Night", .startMinutes = 22 * 60, .lengthMinutes = 8 * 60});
  EXPECT_EQ(fresh->colour(), std::nullopt);
}

// Goes the whole way from the board: the day is chosen, the card is found by the shift's id, and a
// tap must open the sheet on that shift and not on a new one.
TEST_F(ShiftSheet, TappingACardOnTheBoardOpensItsShift) {
  sheettest::Window w(390, 844);
  auto* screen = new AdminScheduleScreen(*c);
  auto* l = new QVBoxLayout(w.base);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(screen);
  ProvidersOf::setScope(&w.window, c.get());
  screen->selectDay(kThursday);
  settle();
  // The cards have to be laid out before one can be found and tapped at its place.
  pobitest::settleView();
  auto* card = screen->findChild<QWidget*>("planned-s1");
  ASSERT_NE(card, nullptr);
  sheettest::tap(card);
  // Opening needs both time on the fake clock and finished motion, so the two take turns for ten
  // rounds, 4 seconds in all.
  for (int i = 0; i < 10; ++i) {
    clock.advance(400);
    sheettest::finishMotion(w.nav);
  }
  auto* opened = w.window.findChild<PlannedShiftSheet*>();
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(opened->isNew());
  // The board is still there beneath the sheet with its own button.
  EXPECT_NE(screen->findChild<QWidget*>("sched-plan-shift"), nullptr);
}

// There is one row for each person on each date. The Fridays from 6 to 27 March are the 6th, 13th,
// 20th and 27th, so three people make 12 rows and one person makes 4. Both cases ask to publish,
// but the call for one person alone carries false.
TEST_F(ShiftSheet, ARepeatForThreePeopleIsOneCallAndAlonePublishesNothing) {
  struct Case {
    const char* name;
    QList<Profile> who;
    int rows;
    bool published;
  } cases[] = {
      {"three people, four Fridays", {person("w1"), person("w2"), person("w3")}, 12, true},
      {"one person, four Fridays", {person("w2")}, 4, false},
  };
  for (const Case& k : cases) {
    auto s = sheet();
    s->setPeople(k.who);
    s->setStart(WallTime(2026, 3, 6, 9, 0));
    // Fridays until 27 March: the clocks go forward on the 29th, past the last one.
    s->setRepeat(RepeatRule{.weekdays = {5}, .lastDay = QDate(2026, 3, 27)});
    http->answer(pobitest::jsonResponse(200, "12"));
    save(*s, true);
    EXPECT_EQ(s->error(), std::nullopt) << k.name;
    const QJsonObject args = argsOf(http->last());
    const QJsonArray rows = args.value("p_rows").toArray();
    ASSERT_EQ(rows.size(), k.rows) << k.name;
    EXPECT_EQ(args.value("p_publish").toBool(), k.published) << k.name;
    EXPECT_FALSE(args.value("p_group").toString().isEmpty()) << k.name;
    // By date, then by person.
    EXPECT_EQ(rows.last().toObject().value("starts_at").toString(), "2026-03-27T09:00:00.000Z") << k.name;
    // With rows ordered by date and then by person, the last row has to be the last Friday for the
    // last person chosen. Rows grouped by person would also end there, so the count above matters
    // as well.
    EXPECT_EQ(rows.last().toObject().value("worker_id").toString(), k.who.last().id()) << k.name;
  }
}

// A new rule starts with no weekday and a last day four weeks after the start, 2 March plus 28
// days. The count takes the start day and each chosen weekday up to and including the last day.
TEST_F(ShiftSheet, TheRepeatSheetCountsTheStartDayAndKeepsTheCallersRule) {
  const QDate monday(2026, 3, 2);
  RepeatSheet fresh(std::nullopt, monday);
  EXPECT_TRUE(fresh.days().isEmpty());
  EXPECT_EQ(fresh.until(), QDate(2026, 3, 30));
  EXPECT_EQ(fresh.findChild<QWidget*>("repeat-summary"), nullptr);
  fresh.toggle(1);
  EXPECT_EQ(fresh.count(), 5);  // the start day and the four Mondays after it
  // Read with plain spaces: the summary keeps its last day and its count unbroken.
  const auto summary = [](QWidget& w) {
    // The summary holds no-break spaces, which would not compare equal to the plain ones in the
    // expected texts.
    return QString(w.findChild<StyledText*>("repeat-summary-text")->text()).replace(QChar(0x00A0), QLatin1Char(' '));
  };
  EXPECT_EQ(summary(fresh), "Every Mon until Mon 30 Mar · 5 days");
  // Wednesdays add the 4th, 11th, 18th and 25th to the five Mondays, which makes 9.
  fresh.toggle(3);
  EXPECT_EQ(summary(fresh), "Every Mon, Wed until Mon 30 Mar · 9 days");
  // Toggling a chosen day takes it away again. With no day left there is no repeat to describe,
  // and the summary goes.
  fresh.toggle(3);
  fresh.toggle(1);
  EXPECT_TRUE(fresh.days().isEmpty());
  EXPECT_EQ(fresh.findChild<QWidget*>("repeat-summary"), nullptr);
  // The start day counts though its weekday is not chosen; a last day before it leaves only the start.
  RepeatSheet thursday(RepeatRule{.weekdays = {1}, .lastDay = QDate(2026, 3, 16)}, QDate(2026, 3, 5));
  // Thursday the 5th is the start, and the Mondays are the 9th and the 16th: three days.
  EXPECT_EQ(thursday.count(), 3);
  // The last day lies one day before the start. The sheet keeps it as it was given and does not
  // move it forward.
  RepeatSheet moved(RepeatRule{.weekdays = {1}, .lastDay = QDate(2026, 3, 1)}, monday);
  EXPECT_EQ(moved.until(), QDate(2026, 3, 1));
  EXPECT_EQ(moved.count(), 1);
}

// Wrapped at a phone's width, the summary never leaves its count's word or the month alone on a line.
TEST_F(ShiftSheet, TheRepeatSummaryKeepsItsCountAndItsDateWhole) {
  for (const int width : {300, 330, 358}) {
    // The count is 12: the start on Thursday the 5th, four Mondays, three Wednesdays and four
    // Fridays. The check on the lines below looks for that number, so the two dates and the
    // weekdays here have to fit it.
    RepeatSheet sheet(RepeatRule{.weekdays = {1, 3, 5}, .lastDay = QDate(2026, 3, 30)}, QDate(2026, 3, 5));
    sheet.resize(width, sheet.heightForWidth(width));
    sheet.show();
    QCoreApplication::processEvents();
    auto* text = sheet.findChild<StyledText*>("repeat-summary-text");
    ASSERT_TRUE(text);
    // Lays the shown text out once more in the same font and width to learn where its lines break.
    QTextLayout layout(text->text(), text->style().font);
    QTextOption o;
    // Word wrapping breaks at plain spaces and not at no-break ones, which is what holds "12" and
    // "days" together.
    o.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(o);
    layout.beginLayout();
    QStringList lines;
    // Lines are created one after the other between beginning and ending the layout. Each needs
    // its width before the next is made, because the width decides how much text it takes and
    // where the next one starts.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(text->width());
      lines << text->text().mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // With no lines the loop below would check nothing and pass.
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
      const QString plain = QString(line).replace(QChar(0x00A0), QLatin1Char(' '));
      EXPECT_NE(plain, QStringLiteral("days")) << width;
      EXPECT_NE(plain, QStringLiteral("Mar")) << width;
      if (plain.contains(QStringLiteral("days"))) EXPECT_TRUE(plain.contains(QStringLiteral("12 days"))) << width;
    }
  }
}

// The sheet asks for the height of its wrapped texts and both buttons, at phone and desktop widths.
TEST_F(ShiftSheet, TheRepeatSheetIsAsTallAsItsContent) {
  // At each width the sheet gets exactly the height it asked for. If that were too little, a
  // button would end below the sheet's edge or be squeezed under the height it needs, and the two
  // checks on the buttons look for just that.
  for (const int width : {358, 512}) {
    RepeatSheet sheet(RepeatRule{.weekdays = {1, 3, 5}, .lastDay = QDate(2026, 3, 30)}, QDate(2026, 3, 5));
    ASSERT_TRUE(sheet.hasHeightForWidth()) << width;
    const int h = sheet.heightForWidth(width);
    sheet.resize(width, h);
    sheet.show();
    QCoreApplication::processEvents();
    for (const char* key : {"repeat-never", "repeat-done"}) {
      auto* button = sheet.findChild<QWidget*>(QString::fromLatin1(key));
      ASSERT_TRUE(button) << key;
      // The button may sit inside other widgets, so its position is mapped to the sheet before
      // comparing.
      const QRect at(button->mapTo(&sheet, QPoint(0, 0)), button->size());
      EXPECT_LE(at.bottom(), h) << key << " at " << width;
      EXPECT_GE(button->height(), button->sizeHint().height()) << key << " at " << width;
    }
  }
}

// Arabic names its weekdays in full: at the phone's width each chip still holds its name at the
// type scale's smallest size or more, inside the sheet.
TEST_F(ShiftSheet, EveryWeekdayChipHoldsItsNameAtTheSmallestSizeInEveryLanguage) {
  // Changing the language changes the catalogue and the default locale for the whole process, so
  // both are kept here and put back after the loop. The layout direction is put back as well,
  // since Arabic runs from right to left.
  const auto catalogue = AppLocalizations::current();
  const QLocale locale;
  for (const char* language : {"en", "ar", "de"}) {
    pobitest::useAppLanguage(QString::fromLatin1(language));
    for (const int width : {358, 512}) {
      RepeatSheet sheet(RepeatRule{.weekdays = {1, 3, 5}, .lastDay = QDate(2026, 3, 30)}, QDate(2026, 3, 5));
      sheet.resize(width, sheet.heightForWidth(width));
      sheet.show();
      QCoreApplication::processEvents();
      for (int d = 1; d <= 7; ++d) {
        auto* chip = sheet.findChild<QWidget*>(QStringLiteral("repeat-day-%1").arg(d));
        ASSERT_TRUE(chip) << d;
        // The name needed is taken from the chip's accessible name, which holds the weekday as the
        // current language writes it, and measured at the smallest size of the type scale.
        const double needs = textWidth(AppType::style(600, AppType::kSmallestSize), chip->accessibleName());
        EXPECT_GE(chip->width() - 6, needs) << language << " " << width << " day " << d;
        const QRect at(chip->mapTo(&sheet, QPoint(0, 0)), chip->size());
        // Wide enough is not the whole condition: a row of wide chips could run over the sheet's
        // edge, so each chip's rectangle must lie fully inside.
        EXPECT_TRUE(sheet.rect().contains(at)) << language << " " << width << " day " << d;
      }
    }
  }
  QApplication::setLayoutDirection(Qt::LeftToRight);
  QLocale::setDefault(locale);
  AppLocalizations::setCurrent(catalogue);
}

// The times are minutes from midnight and wrap round it: 22:00 is 1320, and 480 more is 1800,
// which reads as 06:00. The second case gives 570 + 90 = 660, or 11:00, and shows that a missing
// title and an empty task list leave no separators behind.
TEST_F(ShiftSheet, TemplatesReadTheirTimesAndApplyingOneKeepsTheBreak) {
  struct Case {
    int start, length;
    std::optional<QString> title;
    QStringList tasks;
    const char* line;
  } cases[] = {
      {22 * 60, 8 * 60, QStringLiteral("Night"), {"a", "b", "c"}, "22:00 – 06:00 · Night · 3 ✓"},
      {9 * 60 + 30, 90, std::nullopt, {}, "09:30 – 11:00"},
  };
  for (const Case& k : cases) {
    ShiftTemplate t{.startMinutes = k.start, .lengthMinutes = k.length, .tasks = k.tasks};
    t.title = k.title;
    EXPECT_EQ(templateLine(t), QString::fromUtf8(k.line));
  }
  auto s = sheet();
  s->setBreak(15);
  ShiftTemplate night{.name = "Night", .title = QStringLiteral("Night"), .startMinutes = 22 * 60,
                      .lengthMinutes = 8 * 60, .tasks = {"Lock up"}};
  // The template is laid on the sheet's own day, so a night from Thursday 22:00 ends on Friday at
  // 06:00.
  s->applyTemplate(night);
  EXPECT_EQ(s->starts(), WallTime(2026, 3, 5, 22, 0));
  EXPECT_EQ(s->ends(), WallTime(2026, 3, 6, 6, 0));
  EXPECT_EQ(s->tasks(), QStringList{"Lock up"});
  // The break was set before the template, which names none, and it has to stay at 15.
  EXPECT_EQ(s->breakMinutes(), 15);
}

// Two templates, so that after one removal has failed the other can still be removed.
QCoro::Task<QList<ShiftTemplate>> twoTemplates() {
  co_return QList<ShiftTemplate>{{.id = "t1", .name = "Morning", .startMinutes = 9 * 60, .lengthMinutes = 240},
                                 {.id = "t2", .name = "Night", .title = QStringLiteral("Lock up"),
                                  .startMinutes = 22 * 60, .lengthMinutes = 480, .tasks = {"Keys", "Bins"}}};
}

// A removal hides its row before the server has answered, and a failed one brings the row back
// with a line saying so. The test looks at the picker before and after each answer.
TEST_F(ShiftSheet, ARemovedTemplateHidesAtOnceAndComesBackWhenTheRemovalFails) {
  pobi::ProviderContainer templates({.overrides = {supabaseClientProvider.overrideWithValue(&client),
                                                   shiftTemplatesProvider.overrideWith([](pobi::Ref&) { return twoTemplates(); })},
                                     .clock = &clock});
  TemplatePicker picker(templates);
  // The picker listens to a container of its own, so the fixture's settle would flush the wrong
  // one. Each call also moves the clock by 800 ms.
  const auto pump = [&] {
    for (int i = 0; i < 8; ++i) {
      clock.advance(100);
      templates.flush();
      QCoreApplication::processEvents();
    }
  };
  pump();
  // The list is replaced whole; the one before may linger, hidden, until the loop deletes it.
  const auto shows = [&](const char* key) {
    // The picker itself is never shown, so plain visibility would be false for every row. Asking
    // relative to the picker tells whether the row itself has been hidden.
    for (QWidget* w : picker.findChildren<QWidget*>(key))
      if (w->isVisibleTo(&picker)) return true;
    return false;
  };
  ASSERT_TRUE(shows("template-t1"));
  http->yieldFirst = true;  // answers come a turn later, as over the network
  http->answer(pobitest::jsonResponse(503, R"({"message":"unavailable"})"));
  auto failing = sheettest::watchVoid(picker.removeNow(ShiftTemplate{.id = "t1", .name = "Morning"}));
  EXPECT_FALSE(shows("template-t1"));  // hidden before the answer
  for (int i = 0; i < 10 && !*failing; ++i) pump();
  ASSERT_TRUE(*failing);
  EXPECT_TRUE(shows("template-t1"));
  EXPECT_TRUE(shows("template-delete-failed"));
  // Removing the other clears the failure line.
  http->answer(pobitest::jsonResponse(204, ""));
  auto removing = sheettest::watchVoid(picker.removeNow(ShiftTemplate{.id = "t2", .name = "Night"}));
  // The line goes when the next removal begins, not when it succeeds: no answer has come yet at
  // this point.
  EXPECT_FALSE(shows("template-delete-failed"));
  EXPECT_FALSE(shows("template-t2"));
  // Lets the removal finish while the picker and its container still exist, since both are
  // destroyed when the test ends.
  for (int i = 0; i < 10 && !*removing; ++i) pump();
}

// Two rules meet here. The people chosen suggest the kind of work until one is picked by hand, and
// places that were chosen stay behind when assignment is switched off.
TEST_F(ShiftSheet, PlacesGoOutOnlyWhileAssignmentIsOnAndPeopleSuggestTheKindUntilOneIsPicked) {
  // Harry once more under the same id, now marked as a handyman, which turns the suggestion from
  // cleaning to maintenance.
  const Profile handyman = Profile::fromJson({{"id", "w2"}, {"org_id", "o1"}, {"role", "worker"},
                                              {"full_name", "Harry Cole"}, {"is_handyman", true}});
  auto s = sheet();
  s->setPeople({handyman});
  EXPECT_EQ(s->kind(), ShiftAssignKind::maintenance);
  s->setPeople({person("w3")});
  EXPECT_EQ(s->kind(), ShiftAssignKind::cleaning);
  s->setKind(ShiftAssignKind::both);
  s->setPeople({handyman});
  EXPECT_EQ(s->kind(), ShiftAssignKind::both);  // picked by hand: kept

  s->setStart(WallTime(2026, 3, 6, 9, 0));
  // The places are set before assignment goes off, so empty lists in the request show that the
  // switch, and not an empty choice, held them back.
  s->setPlaces({QStringLiteral("a1")}, {QStringLiteral("b1")});
  s->setAutoAssign(false);
  // The choice is stored in the prefs as well as in this sheet. That is how the new sheet at the
  // end of the test starts without its row of places.
  EXPECT_EQ(prefs.getBool("sched.auto_assign"), false);
  EXPECT_EQ(s->findChild<QWidget*>("sched-places"), nullptr);
  http->answer(pobitest::jsonResponse(200, "null"));
  const size_t before = http->requests.size();
  save(*s);
  // All requests are counted here and not just the server functions, so a hand-over sent in any
  // form would show.
  ASSERT_EQ(http->requests.size(), before + 1);  // no hand-over follows
  const QJsonObject args = argsOf(http->last());
  EXPECT_EQ(args.value("p_areas").toArray(), QJsonArray());
  EXPECT_EQ(args.value("p_buildings").toArray(), QJsonArray());
  // The next new shift starts with assignment off.
  EXPECT_EQ(sheet()->findChild<QWidget*>("sched-places"), nullptr);
}

// The length is the end less the start, held between 15 and 1440 minutes. From 09:00, an end at
// 17:00 gives 480, an end at 08:00 gives -60 and is raised to 15, and noon the next day gives 1620
// and is cut to 1440. A template can so be saved from times that a shift itself would be refused
// for.
TEST_F(ShiftSheet, ATemplateKeepsTheShapeWithItsLengthHeldToAQuarterHourAndADay) {
  struct Case {
    const char* name;
    WallTime end;
    int length;
  } cases[] = {
      {"eight hours", WallTime(2026, 3, 5, 17, 0), 480},
      {"end before start", WallTime(2026, 3, 5, 8, 0), 15},
      {"more than a day", WallTime(2026, 3, 6, 12, 0), 1440},
  };
  for (const Case& k : cases) {
    auto s = sheet();
    s->setEnd(k.end);
    s->addTask(QStringLiteral("Keys"));
    http->answer(pobitest::jsonResponse(201, ""));
    // This goes past the checks of a normal save: nobody is chosen on the sheet, and the template
    // is still written.
    auto done = sheettest::watchVoid(s->saveAsTemplate(QStringLiteral("Morning")));
    for (int i = 0; i < 10 && !*done; ++i) settle();
    ASSERT_TRUE(*done) << k.name;
    const QJsonObject row = argsOf(http->last());
    EXPECT_EQ(row.value("length_minutes").toInt(), k.length) << k.name;
    // The start is sent as minutes from midnight, 540 for 09:00, without the day.
    EXPECT_EQ(row.value("start_minutes").toInt(), 9 * 60) << k.name;
    EXPECT_EQ(row.value("tasks").toArray(), QJsonArray({"Keys"})) << k.name;
    settle();
    EXPECT_NE(s->findChild<QWidget*>("sched-template-saved"), nullptr) << k.name;
  }
}

// Takes pictures of the sheets in their main states. Each builder makes a new sheet when it is
// called and sets it up from scratch, so no state carries over from one variant to the next.
TEST_F(ShiftSheet, Looks) {
  pobitest::shootSheetVariants("shift-sheet-new", [&](const pobitest::ShotVariant&) {
    auto* s = new PlannedShiftSheet(*c, kThursday, std::nullopt, kMonday);
    ProvidersOf::setScope(s, c.get());
    s->setPeople({person("w2"), person("w3")});
    s->setBreak(30);
    s->setPlaces({QStringLiteral("a1")}, {});
    s->addTask(QStringLiteral("Fresh towels in every flat"));
    return s;
  });
  pobitest::shootSheetVariants("shift-repeat-sheet", [&](const pobitest::ShotVariant&) {
    return new RepeatSheet(RepeatRule{.weekdays = {1, 3, 5}, .lastDay = QDate(2026, 3, 30)}, QDate(2026, 3, 5));
  });
  pobitest::shootSheetVariants("shift-sheet-repeating", [&](const pobitest::ShotVariant&) {
    auto* s = new PlannedShiftSheet(*c, kThursday, std::nullopt, kMonday);
    ProvidersOf::setScope(s, c.get());
    s->setOpen(true);
    // Weekday 4 is Thursday, the same as the start day, so the rule falls on the 5th, 12th, 19th
    // and 26th of March.
    s->setRepeat(RepeatRule{.weekdays = {4}, .lastDay = QDate(2026, 3, 26)});
    return s;
  });
  // Declared outside the builder, because the pickers go on reading from it after the builder has
  // returned.
  pobi::ProviderContainer templates({.overrides = {supabaseClientProvider.overrideWithValue(&client),
                                                   shiftTemplatesProvider.overrideWith([](pobi::Ref&) { return twoTemplates(); })},
                                     .clock = &clock});
  pobitest::shootSheetVariants("shift-template-picker", [&](const pobitest::ShotVariant&) {
    auto* picker = new TemplatePicker(templates);
    // The templates arrive asynchronously. Without these rounds the picture could be taken before
    // the list is filled.
    for (int i = 0; i < 8; ++i) {
      templates.flush();
      QCoreApplication::processEvents();
    }
    return picker;
  });
  pobitest::shootSheetVariants("shift-sheet-edit", [&](const pobitest::ShotVariant&) {
    // Opens on Hana's shift, so the picture has a title, an address, a label, a break and a task
    // to show.
    auto* s = new PlannedShiftSheet(*c, kThursday, answers.week.first(), kMonday);
    ProvidersOf::setScope(s, c.get());
    return s;
  });
}

}  // namespace
