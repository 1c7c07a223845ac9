// Reading task rows: defaults, unknown wire values, legacy columns and rows that break their shape.
#include "app/core/domain/tasks/data/task_attachment.h"
#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/media/mime_types.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using app::Task;
using app::TaskFormatError;

namespace {

// Text that fails to parse, or that holds no object, comes back as an empty object without an
// error, so a typo in a literal shows up as missing keys and not as a parse failure.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// Builds on the four columns that the refusal cases below treat as required. Keys in `extra` are
// inserted last and replace the base value, so {"id": null} really takes the place of "t1".
QJsonObject taskRow(QJsonObject extra = {}) {
  QJsonObject row{{"id", "t1"}, {"org_id", "o1"}, {"title", "Fix the tap"}, {"created_by", "m1"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
  return row;
}

TEST(TaskRecords, UnknownWireValuesFallBackToDefaults) {
  struct Case {
    const char* row;
    app::TaskStatus status;
    app::TaskPriority priority;
    QList<app::TaskCategory> categories;
  };
  using S = app::TaskStatus;
  using P = app::TaskPriority;
  using C = app::TaskCategory;
  // An unknown or null status reads as open and an unknown or null priority as medium. Unknown and
  // null entries in `categories` are dropped one by one: cleaning, gardening, null leaves
  // cleaning. The single `category` column counts when the list is null; when both are set, the
  // list wins, so operations beats maintenance.
  const Case cases[] = {
      {R"({"status": "open", "priority": "medium"})", S::open, P::medium, {}},
      {R"({"status": null, "priority": null})", S::open, P::medium, {}},
      {R"({"status": "paused", "priority": "urgent"})", S::open, P::medium, {}},
      {R"({"status": "awaiting_approval", "priority": "high"})", S::awaitingApproval, P::high, {}},
      {R"({"status": "follow_up", "priority": "low"})", S::followUp, P::low, {}},
      {R"({"categories": ["cleaning", "gardening", null]})", S::open, P::medium, {C::cleaning}},
      {R"({"categories": null, "category": "maintenance"})", S::open, P::medium, {C::maintenance}},
      {R"({"categories": ["operations"], "category": "maintenance"})", S::open, P::medium, {C::operations}},
      {R"({"categories": null, "category": null})", S::open, P::medium, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const Task t = Task::fromJson(taskRow(json(c.row)));
    EXPECT_EQ(t.status, c.status);
    EXPECT_EQ(t.priority, c.priority);
    EXPECT_EQ(t.categories, c.categories);
  }
}

TEST(TaskRecords, RelationsStepsAndDerivedCounts) {
  // The subtasks arrive as s3, s1, s2 and s2 has no status, so that sorting and counting have
  // something to do.
  const Task t = Task::fromJson(taskRow(json(R"({
    "priority": "high", "mandatory": true, "photo_required": true, "sort_order": 4.7,
    "due_at": "2026-03-01T09:30:00.123456+00:00",
    "task_assignees": [{"profile_id": "a", "marked_done_at": "2026-03-01T10:00:00Z"}, {"profile_id": "b"}],
    "task_places": [{"id": "p1", "flat_id": "f1", "building_option_id": null}],
    "task_watchers": [{"user_id": "w1"}],
    "subtasks": [
      {"id": "s3", "org_id": "o1", "title": "c", "created_by": "m1", "sort_order": 3, "status": "done"},
      {"id": "s1", "org_id": "o1", "title": "a", "created_by": "m1", "sort_order": 1, "status": "done"},
      {"id": "s2", "org_id": "o1", "title": "b", "created_by": "m1", "sort_order": 2}]})")));
  EXPECT_EQ(t.sortOrder, 4);
  // The fraction .123456 s must come back as 123,456 microseconds; a reader that stops at
  // milliseconds would give 123,000.
  EXPECT_EQ(t.dueAt->epochMicros() % 1'000'000, 123'456);
  EXPECT_EQ(t.assigneeIds(), (QStringList{"a", "b"}));
  // A mark is a set `marked_done_at`: a has one, b lacks the key, so one of the two counts.
  EXPECT_TRUE(t.myMarkDone("a"));
  EXPECT_FALSE(t.myMarkDone("b"));
  EXPECT_EQ(t.marksDone(), 1);
  EXPECT_EQ(t.places.at(0).flatId, "f1");
  EXPECT_EQ(t.watcherIds, QStringList{"w1"});
  QStringList order;
  for (const Task& s : t.subtasks) {
    order << s.id;
    // The parent is high priority and mandatory, but a subtask without these columns takes the
    // plain defaults and inherits nothing.
    EXPECT_EQ(s.priority, app::TaskPriority::medium);
    EXPECT_FALSE(s.mandatory);
  }
  EXPECT_EQ(order, (QStringList{"s1", "s2", "s3"}));
  // s1 and s3 are done and s2 falls back to open, which makes two of three.
  EXPECT_EQ(t.subtasksDone(), 2);
  EXPECT_FALSE(t.allSubtasksDone());
  // Writing and reading again must lose nothing, including the microseconds, the nested relations
  // and the sorted subtasks.
  EXPECT_EQ(Task::fromJson(t.toJson()), t);

  // A relation that is not a list at all reads as empty instead of being refused. A task without
  // subtasks also answers false to allSubtasksDone, so "none left to do" is not taken for "all
  // done".
  const Task bare = Task::fromJson(taskRow(json(R"({"task_assignees": "nope", "subtasks": {}})")));
  EXPECT_TRUE(bare.assignees.isEmpty());
  EXPECT_TRUE(bare.assigneeIds().isEmpty());
  EXPECT_FALSE(bare.hasSubtasks());
  EXPECT_FALSE(bare.allSubtasksDone());
}

TEST(TaskRecords, RowsThatBreakTheirShapeAreRefused) {
  // Each row spoils one column of a row that is otherwise valid, so the throw can be traced to
  // that column. A list holding a malformed entry is refused, unlike a relation of the wrong type,
  // which reads as empty.
  const char* broken[] = {
      R"({"id": null})",
      R"({"title": 7})",
      R"({"description": 12})",
      R"({"mandatory": "yes"})",
      R"({"due_at": "not a time"})",
      R"({"task_assignees": ["a"]})",
      R"({"task_assignees": [{"marked_done_at": null}]})",
      R"({"task_watchers": [{"user_id": null}]})",
  };
  for (const char* row : broken) {
    SCOPED_TRACE(row);
    EXPECT_THROW(Task::fromJson(taskRow(json(row))), TaskFormatError);
  }
  // This row skips taskRow, which would fill in the missing `created_by`.
  EXPECT_THROW(Task::fromJson(json(R"({"id": "t", "org_id": "o", "title": "x"})")), TaskFormatError);
}

TEST(TaskRecords, RepeatingRulesAndComments) {
  struct Case {
    const char* at;
    const char* time;
  };
  // "7:30" lacks the leading zero and falls back to 09:00, as null does; "07:30:00" loses its
  // seconds.
  for (const Case& c : {Case{R"("7:30")", "09:00"}, Case{R"("07:30:00")", "07:30"}, Case{"null", "09:00"}}) {
    const auto r = app::TaskRecurrence::fromJson(json(
        (std::string(R"({"id": "r1", "org_id": "o", "created_by": "m", "freq": "weekly", "byweekday": [1, 5.9, 9],
            "next_run_at": "2026-01-05T07:00:00+00:00", "at_time": )") + c.at + "}").c_str()));
    EXPECT_EQ(r.timeOfDay, c.time);
    EXPECT_EQ(r.freq, app::RecurrenceFreq::weekly);
    // A fractional weekday is cut to its whole part, 5.9 to 5, and 9 passes through, so the reader
    // does no range check here.
    EXPECT_EQ(r.weekdays, (QList<int>{1, 5, 9}));
    EXPECT_EQ(r.interval, 1);
    EXPECT_TRUE(r.active);
    EXPECT_TRUE(r.templ.isEmpty());
  }
  // Numbers are cut to fit, but a weekday given as text is refused.
  EXPECT_THROW(app::TaskRecurrence::fromJson(json(R"({"id": "r", "org_id": "o", "created_by": "m",
      "next_run_at": "2026-01-05T07:00:00Z", "byweekday": ["mon"]})")), TaskFormatError);
  const auto u = app::TaskUpdate::fromJson(json(R"({"id": "u", "task_id": "t", "author_id": "a", "body": "ok",
      "created_at": "2026-01-05T07:00:00Z"})"));
  EXPECT_EQ(u.body, "ok");
  // The same comment without its `task_id` has no task to belong to and is refused.
  EXPECT_THROW(app::TaskUpdate::fromJson(json(R"({"id": "u", "author_id": "a", "body": "ok",
      "created_at": "2026-01-05T07:00:00Z"})")), TaskFormatError);
}

TEST(TaskAttachments, KindsAndReadableSizes) {
  // The type and size are JSON values so that a case can pass null for either.
  const auto attachment = [](QJsonValue mime, const char* name, QJsonValue size) {
    return app::TaskAttachment::fromJson({{"id", "a"}, {"org_id", "o"}, {"task_id", "t"}, {"storage_path", "o/t/1-x"},
                                          {"file_name", name}, {"mime_type", mime}, {"size_bytes", size},
                                          {"uploaded_by", "m"}, {"created_at", "2026-01-05T07:00:00Z"},
                                          {"source", "camera"}, {"thumb_path", QJsonValue::Null}});
  };
  struct Kind {
    QJsonValue mime;
    const char* name;
    bool video, image;
  };
  // A stored type wins over the name: image/png makes notes.txt an image. Without one the
  // extension decides, whatever its case, and a pdf is neither video nor image.
  for (const Kind& k : {Kind{QJsonValue::Null, "clip.MOV", true, false}, Kind{QJsonValue::Null, "photo.JPG", false, true},
                        Kind{"image/png", "notes.txt", false, true}, Kind{"video/mp4", "x", true, false},
                        Kind{QJsonValue::Null, "report.pdf", false, false}}) {
    SCOPED_TRACE(k.name);
    const auto a = attachment(k.mime, k.name, 1);
    EXPECT_EQ(a.isVideo(), k.video);
    EXPECT_EQ(a.isImage(), k.image);
    EXPECT_EQ(a.source, app::TaskAttachmentSource::camera);
  }
  struct Size {
    QJsonValue bytes;
    const char* text;
  };
  // The unit changes at exact powers of 1024, but the number is rounded: 1,048,575 bytes are still
  // under a megabyte and read "1024 KB", while one byte more gives "1.0 MB". Zero, null and
  // negative sizes give an empty text.
  for (const Size& s : {Size{1023, "1023 B"}, Size{1024, "1 KB"}, Size{1'048'575, "1024 KB"}, Size{1'048'576, "1.0 MB"},
                        Size{0, ""}, Size{QJsonValue::Null, ""}, Size{-5, ""}}) {
    EXPECT_EQ(attachment(QJsonValue::Null, "f", s.bytes).readableSize(), s.text);
  }
  EXPECT_EQ(app::mimeForExtension(QString("DOCX")), "application/msword");
  EXPECT_EQ(app::mimeForExtension(QString("MoV")), "video/quicktime");
  EXPECT_EQ(app::mimeForExtension(QString("zip")), std::nullopt);
  // An unknown extension and an absent one both give no type, so a caller has to handle the empty
  // answer.
  EXPECT_EQ(app::mimeForExtension(std::nullopt), std::nullopt);
  EXPECT_EQ(app::taskAttachmentSourceFrom(QJsonValue::Null), app::TaskAttachmentSource::upload);
}

}  // namespace
