// The housekeeping records read from backend rows, and the rules derived from them.
#include <gtest/gtest.h>

#include "app/core/data/json_row.h"
#include "app/core/data/missing_names.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/housekeeping/logic/day_summary.h"
#include "app/core/domain/housekeeping/logic/elapsed_label.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/features/housekeeping/hk_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace app;
using namespace hktest;

namespace {

TEST(HkRecords, RoundReadsItsPlacesSortedWithTheRoundsHousekeeper) {
  // The places are given in the wrong order, 20 before 10, and neither names a housekeeper, so
  // both the sorting and the hand-down from the round show in the result.
  const QJsonObject row = json(R"({
    "id": "r1", "org_id": "o1", "work_date": "2026-03-29", "housekeeper_id": "hk1",
    "created_at": "2026-03-28T18:00:00.5+00:00", "manual_order": true,
    "assignment_flats": [
      {"id": "b", "org_id": "o1", "assignment_id": "r1", "sort_order": 20, "progress": "finished",
       "assignment_flat_counts": []},
      {"id": "a", "org_id": "o1", "assignment_id": "r1", "sort_order": 10, "occupancy": "checkout",
       "flats": {"id": "f1", "org_id": "o1", "name": "Loft 2", "active": true},
       "building": {"label": "Mill Court"},
       "assignment_flat_counts": [{"checklist_total": 8, "checklist_ticked": 3.9, "checklist_issues": 1,
                                   "proof_count": 2, "check_photo_count": 1}]}
    ]})");
  const DailyAssignment round = DailyAssignment::fromJson(row);
  EXPECT_EQ(round.workDate, QDate(2026, 3, 29));
  EXPECT_TRUE(round.manualOrder);
  ASSERT_EQ(round.flats.size(), 2);
  const AssignmentFlat& first = round.flats[0];
  EXPECT_EQ(first.id, "a");
  // The place row has no housekeeper of its own; the round passes its own id down while reading.
  EXPECT_EQ(first.housekeeperId, "hk1");
  EXPECT_EQ(first.occupancy, Occupancy::checkout);
  EXPECT_EQ(first.flat->name(), "Loft 2");
  EXPECT_EQ(first.buildingLabel, "Mill Court");
  EXPECT_EQ(first.checklistTotal, 8);
  // Fractions are cut off, not rounded: 3.9 ticked lines read as 3.
  EXPECT_EQ(first.checklistTicked, 3);
  EXPECT_EQ(first.checkPhotoCount, 1);
  // An empty counts list reads as no counts.
  EXPECT_EQ(round.flats[1].checklistTotal, 0);
  // Only "b" is finished. "a" has no progress in its row, and the one finished place is enough for
  // the round to count as started.
  EXPECT_EQ(round.finishedCount(), 1);
  EXPECT_TRUE(round.hasStartedWork());

  QJsonObject noPlaces = row;
  // A text where the list belongs reads as a round without places. A list holding something other
  // than an object is refused instead, as MalformedRowsFailTheRead shows.
  noPlaces.insert("assignment_flats", "nope");
  EXPECT_TRUE(DailyAssignment::fromJson(noPlaces).flats.isEmpty());
}

TEST(HkRecords, PlaceReadAloneTakesItsHousekeeperFromTheEmbeddedRound) {
  const AssignmentFlat alone = AssignmentFlat::fromJson(json(R"({
    "id": "a", "org_id": "o", "assignment_id": "r", "daily_assignments": {"housekeeper_id": "hk9"},
    "progress": "paused", "assignment_checklist_items": [{"ticked": true}, {"status": "issue"}, {}],
    "assignment_flat_media": [{}, {}]})"));
  EXPECT_EQ(alone.housekeeperId, "hk9");
  // "paused" is not a known progress, so it falls back to not started and the row is still read.
  EXPECT_EQ(alone.progress, Progress::notStarted);
  // Without the counts view the embedded rows are counted.
  EXPECT_EQ(alone.checklistTotal, 3);
  // Of the three lines one is ticked, one has the status issue and one is empty. The empty one
  // adds to the total only.
  EXPECT_EQ(alone.checklistTicked, 1);
  EXPECT_EQ(alone.checklistIssues, 1);
  EXPECT_EQ(alone.proofCount, 2);
  // A housekeeper passed in by the caller wins over the one in the embedded round.
  EXPECT_EQ(AssignmentFlat::fromJson(json(R"({"id": "a", "org_id": "o", "assignment_id": "r",
                                              "daily_assignments": {"housekeeper_id": "x"}})"),
                                     QStringLiteral("given"))
                .housekeeperId,
            "given");
}

TEST(HkRecords, MalformedRowsFailTheRead) {
  // Missing ids and values of the wrong type fail the whole read, unlike unknown enumeration
  // texts, which fall back to a default.
  const char* bad[] = {
      R"({"org_id": "o", "assignment_id": "r"})",                                       // no id
      R"({"id": "a", "org_id": "o", "assignment_id": "r", "admin_note": 5})",          // number for a text
      R"({"id": "a", "org_id": "o", "assignment_id": "r", "started_at": "yesterday"})",  // unreadable time
      R"({"id": "a", "org_id": "o", "assignment_id": "r", "assignment_flat_counts": [7]})",
  };
  for (const char* row : bad) EXPECT_THROW(AssignmentFlat::fromJson(json(row)), RowFormatError) << row;
  // Dates are read in year-month-day order only; 29/03/2026 is refused rather than guessed at.
  EXPECT_THROW(DailyAssignment::fromJson(json(R"({"id": "r", "org_id": "o", "work_date": "29/03/2026",
                                                  "housekeeper_id": "h"})")),
               RowFormatError);
  EXPECT_THROW(DailyAssignment::fromJson(json(R"({"id": "r", "org_id": "o", "work_date": "2026-03-29",
                                                  "housekeeper_id": "h", "assignment_flats": [1]})")),
               RowFormatError);
  // A text is not taken for a boolean, so "yes" fails instead of reading as true or false.
  EXPECT_THROW(Flat::fromJson(json(R"({"id": "f", "org_id": "o", "name": "A", "active": "yes"})")), RowFormatError);
}

TEST(HkRecords, ChecksNeedAKnownVerdictAndATime) {
  // A check exists only with both a known verdict and a time. The first row lacks the time, the
  // second has an unknown verdict, and neither is an error; the place just has no check.
  struct Case {
    const char* row;
    bool hasCheck;
  } cases[] = {
      {R"({"check_verdict": "ok"})", false},
      {R"({"check_verdict": "meh", "checked_at": "2026-01-01T10:00:00Z"})", false},
      {R"({"check_verdict": "remarks", "checked_at": "2026-01-01T10:00:00Z"})", true},
  };
  for (const auto& c : cases) EXPECT_EQ(FlatCheck::fromJson(json(c.row)).has_value(), c.hasCheck) << c.row;

  const auto check = FlatCheck::fromJson(json(R"({"check_verdict": "remarks", "checked_at": "2026-01-01T10:00:00Z",
                                                 "check_note": "  mirror smudged \n\n towels \n"})"));
  // Each line of the note is one remark, trimmed, with blank lines dropped, so the four pieces of
  // this note give two remarks.
  EXPECT_EQ(check->remarks(), QStringList({"mirror smudged", "towels"}));
  EXPECT_EQ(check->remarkCount(), 2);
  FlatCheck noNote = *check;
  // Without a note there are no remarks, even though the verdict still says remarks.
  noNote.note.reset();
  EXPECT_TRUE(noNote.remarks().isEmpty());
}

TEST(HkRecords, WorkedTimeLeavesOutPauses) {
  AssignmentFlat f;
  f.startedAt = at("2026-05-01T10:00:00Z");
  f.pausedSeconds = 300;
  f.pausedAt = at("2026-05-01T10:40:00Z");
  // The running pause stops the clock at 10:40. That is 40 minutes from the start, less 300
  // seconds of earlier pauses, which leaves 35.
  EXPECT_EQ(f.activeElapsed(at("2026-05-01T10:50:00Z")), std::chrono::minutes(35));
  // The duration belongs to finished places only; until then it is empty, while activeElapsed
  // already runs.
  EXPECT_EQ(f.duration(), std::nullopt);
  // A finished place ignores a pause left running.
  f.finishedAt = at("2026-05-01T11:00:00Z");
  // Time counts up to the finish at 11:00, not to the moment asked about: 60 minutes less 5 of
  // pauses is 55.
  EXPECT_EQ(f.activeElapsed(at("2026-05-01T12:00:00Z")), std::chrono::minutes(55));
  EXPECT_EQ(f.duration(), std::chrono::minutes(55));
  // Never negative, none before the start.
  f.pausedSeconds = 99'999;
  // 99,999 seconds of pauses are more than the hour worked, so the result is held at zero.
  EXPECT_EQ(f.activeElapsed(at("2026-05-01T12:00:00Z")), std::chrono::microseconds(0));
  // A place not yet started gives no value, which callers can tell apart from zero minutes worked.
  EXPECT_EQ(AssignmentFlat().activeElapsed(at("2026-05-01T12:00:00Z")), std::nullopt);
}

TEST(HkRecords, AttentionAndOpenChecks) {
  // Builds a place from just the values that the attention rule is tested on.
  auto place = [](Progress p, int total, int ticked, int issues, std::optional<QString> note) {
    AssignmentFlat f;
    f.progress = p;
    f.checklistTotal = total;
    f.checklistTicked = ticked;
    f.checklistIssues = issues;
    f.workerNote = std::move(note);
    return f;
  };
  // Only finished places can need attention, so the first row does not, despite its open lines,
  // issues and note. Once finished, an unticked line, an issue or a note is enough. The last row
  // shows that a note counts by being there, even when its text is empty.
  struct Case {
    AssignmentFlat flat;
    bool needsAttention;
  } cases[] = {
      {place(Progress::inProgress, 4, 1, 2, "x"), false},
      {place(Progress::finished, 0, 0, 0, std::nullopt), false},
      {place(Progress::finished, 4, 4, 0, std::nullopt), false},
      {place(Progress::finished, 4, 3, 0, std::nullopt), true},
      {place(Progress::finished, 4, 4, 1, std::nullopt), true},
      {place(Progress::finished, 0, 0, 0, QString()), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.flat.needsAttention(), c.needsAttention);

  AssignmentFlat checked;
  checked.check = FlatCheck{CheckVerdict::remarks, "dust", std::nullopt, at("2026-01-01T10:00:00Z"), {}, {}};
  EXPECT_TRUE(checked.checkOpen());
  // Nothing but the check is set on this place, so an open check alone is enough to need a human.
  EXPECT_TRUE(checked.needsHuman());
  // The time of the fix is what closes a check with remarks; the verdict itself stays as it was.
  checked.check->fixedAt = at("2026-01-01T11:00:00Z");
  EXPECT_FALSE(checked.checkOpen());
}

TEST(HkRecords, EnumerationsFallBackInsteadOfFailing) {
  EXPECT_EQ(occupancyFromString(std::nullopt), Occupancy::turnover);
  // The match is case-sensitive, so "Checkin" is unknown and falls back to turnover, just like a
  // missing value.
  EXPECT_EQ(occupancyFromString(QStringLiteral("Checkin")), Occupancy::turnover);
  EXPECT_EQ(occupancyFromString(QStringLiteral("staying")), Occupancy::staying);
  const FlatOption option = FlatOption::fromJson(json(R"({"id": "o", "org_id": "g", "label": "Loft",
                                                        "kind": "flat", "clean_price": 35, "max_minutes": 45.7})"));
  EXPECT_EQ(option.kind, FlatOptionKind::type);
  // The price is held as a whole number of hundredths, so 35 becomes 3500. Minutes are cut to
  // whole ones, 45.7 to 45, and a missing active flag reads as true.
  EXPECT_EQ(option.cleanPrice, 3500);
  EXPECT_EQ(option.maxMinutes, 45);
  EXPECT_TRUE(option.active);
  const Flat flat = Flat::fromJson(json(R"({"id": "f", "org_id": "o", "name": "A", "address_source": "gps",
                                           "building": "  ", "address_lat": 51.5})"));
  // An unknown address source and a building name of blanks both read as absent. A latitude
  // without a longitude leaves the flat neither pinnable nor with an address.
  EXPECT_EQ(flat.addressSource(), std::nullopt);
  EXPECT_EQ(flat.buildingName(), std::nullopt);
  EXPECT_FALSE(flat.isPinnable());
  EXPECT_FALSE(flat.hasAddress());
  const auto item = AssignmentChecklistItem::fromJson(json(R"({"id": "i", "assignment_flat_id": "a",
                                                             "label": "Bins", "status": "Done"})"));
  // "Done" with a capital is not a known status. It falls back to pending, so an unreadable line
  // does not pass as finished work.
  EXPECT_EQ(item.status, ChecklistStatus::pending);
}

TEST(HkRecords, ChecklistLineCopyKeepsTheNoteUnlessGiven) {
  AssignmentChecklistItem line;
  line.issueNote = QStringLiteral("leak");
  line.tickedBy = QStringLiteral("m");
  // The note is left out of this call, so the old one stays, and tickedBy is carried over as well.
  // Only a note passed in, as in the last check, replaces it.
  const auto done = line.copyWith(ChecklistStatus::done, true);
  EXPECT_TRUE(done.isDone());
  EXPECT_EQ(done.issueNote, "leak");
  EXPECT_EQ(done.tickedBy, "m");
  EXPECT_EQ(line.copyWith(ChecklistStatus::issue, false, QStringLiteral("drip")).issueNote, "drip");
}

TEST(HkRecords, ProofVideosByTypeOrExtension) {
  // The type decides when there is one, then the file name, and the storage path only when there
  // is no name. So "notes" without an extension is no video although its path ends in .mp4.
  // Extensions match in any case, as clip.MOV shows.
  struct Case {
    std::optional<QString> mime;
    std::optional<QString> fileName;
    QString path;
    bool video;
  } cases[] = {
      {std::nullopt, "clip.MOV", "x/1.bin", true},
      {std::nullopt, "notes", "x/1.mp4", false},
      {std::nullopt, std::nullopt, "x/1.webm", true},
      {"video/quicktime", "photo.jpg", "x", true},
      {"image/jpeg", "a.m4v.jpg", "x", false},
  };
  for (const auto& c : cases) {
    FlatProof p;
    p.mimeType = c.mime;
    p.fileName = c.fileName;
    p.storagePath = c.path;
    EXPECT_EQ(p.isVideo(), c.video) << c.fileName.value_or(c.path).toStdString();
  }
  const FlatProof check = FlatProof::fromJson(json(R"({"id": "p", "org_id": "o", "assignment_flat_id": "a",
    "storage_path": "o/a/1.jpg", "created_at": "2026-01-01T10:00:00Z", "kind": "check", "source": "camera"})"));
  EXPECT_TRUE(check.isCheck);
  EXPECT_EQ(check.source, TaskAttachmentSource::camera);
  // This row lacks assignment_flat_id, and a proof that belongs to no place is refused.
  EXPECT_THROW(FlatProof::fromJson(json(R"({"id": "p", "org_id": "o", "storage_path": "s",
                                           "created_at": "2026-01-01T10:00:00Z"})")),
               RowFormatError);
}

TEST(HkRecords, PlaceNamesFallBackAndReportTheMissingOne) {
  const auto texts = english();
  QStringList reported;
  // The reports are state shared by the whole process, so names already reported by an earlier
  // test are cleared first.
  MissingNames::resetForTest();
  MissingNames::setReporter([&](const QString& what, std::exception_ptr, const QString&) { reported << what; });
  AssignmentFlat place;
  place.id = QStringLiteral("a1");
  place.buildingLabel = QStringLiteral("Mill Court");
  EXPECT_EQ(place.placeName(*texts), "Mill Court");
  EXPECT_TRUE(reported.isEmpty());
  place.buildingLabel.reset();
  // With the label gone and no flat set, the name falls back to a fixed text and the gap is
  // reported once. Asking with the label present reported nothing.
  EXPECT_EQ(place.placeName(*texts), "Name not available");
  EXPECT_EQ(reported.size(), 1);
  // The reporter holds a reference to the local list, so it has to be taken out before the test
  // returns.
  MissingNames::setReporter({});
}

TEST(HkRecords, FlatListOrderIsSortOrderThenNaturalNames) {
  // The name doubles as the id, so flats with different names also have different ids.
  auto flat = [](int order, const char* name) {
    return Flat::fromJson(QJsonObject{{"id", name}, {"org_id", "o"}, {"name", name}, {"sort_order", order}});
  };
  // With equal sort orders the numbers inside names are compared as numbers, so 2 comes before 10.
  // Comparing plain text would put "Flat 10" first.
  EXPECT_LT(compareFlatsForList(flat(5, "Flat 2"), flat(5, "Flat 10")), 0);
  // The sort order goes before the name, so Zed at 0 precedes Alpha at 1. Swapping the two flips
  // the sign, which sorting relies on.
  EXPECT_LT(compareFlatsForList(flat(0, "Zed"), flat(1, "Alpha")), 0);
  EXPECT_GT(compareFlatsForList(flat(1, "Alpha"), flat(0, "Zed")), 0);
}

TEST(HkRecords, MonthGridCoversWholeWeeks) {
  // Any day of the month may be passed in. February 2027 starts on a Monday and ends on a Sunday,
  // so it needs no padding: 28 days. 1 March 2026 is a Sunday, so the grid reaches back to 23
  // February and on to 5 April, six weeks or 42 days.
  struct Case {
    QDate month;
    QDate first;
    QDate last;
    int count;
  } cases[] = {
      {QDate(2027, 2, 14), QDate(2027, 2, 1), QDate(2027, 2, 28), 28},
      {QDate(2026, 3, 1), QDate(2026, 2, 23), QDate(2026, 4, 5), 42},
      {QDate(2026, 6, 30), QDate(2026, 6, 1), QDate(2026, 7, 5), 35},
  };
  for (const auto& c : cases) {
    const QList<QDate> grid = monthGridDates(c.month);
    ASSERT_EQ(grid.size(), c.count);
    EXPECT_EQ(grid.first(), c.first);
    EXPECT_EQ(grid.last(), c.last);
    // Qt numbers Monday as 1, so the first column of the grid is Monday.
    EXPECT_EQ(grid.first().dayOfWeek(), 1);
  }
}

TEST(HkRecords, DaySummaryAndElapsedLabels) {
  const DaySummary planned = DaySummary::fromCounts(json(R"({"flats": 3, "finished": 2, "in_progress": 1})"), 1);
  // The second argument adds to the planned places: 2 finished out of 3 plus 1 gives 0.5. The
  // place in progress does not count as done.
  EXPECT_DOUBLE_EQ(planned.plannedProgress(), 0.5);
  // A day with nothing planned gives 0 instead of dividing by zero.
  EXPECT_DOUBLE_EQ(DaySummary::fromCounts({}, 0).plannedProgress(), 0.0);
  EXPECT_EQ(DaySummary::fromCounts({}, 4), (DaySummary{0, 0, 0, 4}));
  // Missing counts read as 0, but a number sent as text is refused.
  EXPECT_THROW((void)DaySummary::fromCounts(json(R"({"in_progress": "1"})"), 0), RowFormatError);

  const auto texts = english();
  using std::chrono::minutes;
  using std::chrono::seconds;
  // Seconds are cut off, so one second short of the hour still reads as 59 minutes. From 60
  // minutes on the label has hours, and keeps the minutes even at zero.
  EXPECT_EQ(elapsedLabel(*texts, minutes(59) + seconds(59)), "59 min");
  EXPECT_EQ(elapsedLabel(*texts, minutes(60)), "1 h 0 min");
  EXPECT_EQ(elapsedLabel(*texts, minutes(135)), "2 h 15 min");
  // A negative span, as when two clocks disagree, shows as zero.
  EXPECT_EQ(elapsedLabel(*texts, -minutes(5)), "0 min");
  EXPECT_EQ(OccupancyX::label(Occupancy::turnover, *texts), "Out → In");
  EXPECT_TRUE(OccupancyX::changesLinen(Occupancy::service));
  EXPECT_FALSE(OccupancyX::changesLinen(Occupancy::checkin));
  EXPECT_EQ(ProgressX::label(Progress::finished, *texts), "Finished");
}

}  // namespace
