/*
 * Checks how the chat list is ordered, filtered, counted and worded. Rows built from a small local
 * type go through the sorting, filter and unread rules, and the same type feeds the preview line.
 * Day and time labels are tested with explicit instants, a named zone and a given "now", so the
 * result does not depend on the machine's clock. Role lines are made from profiles parsed out of
 * JSON. The expected wording is English, taken from the current localizations.
 */
#include "app/core/domain/chat/logic/conversation_list.h"
#include "app/features/chat/logic/chat_day.h"
#include "app/features/chat/logic/kind_text.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace conversation_list_test {

using pobi::Instant;

// The list rules accept these local enums and the row below directly, so they work on whatever
// type they are given; the field and enumerator names are what they rely on, and renaming one here
// can stop the tests compiling.
enum class Kind { general, custom, dm };
enum class Notify { all, mentions, none };
enum class MsgKind { text, media, voice, file, location, contact, poll };
enum class Attach { photo, video };

// The fields of a chat-list row that these rules read.
struct Row {
  QString channelId;
  Kind kind = Kind::custom;
  // Empty means the chat has no messages, which affects sorting, the visibility of direct chats
  // and the preview.
  std::optional<Instant> lastMessageAt;
  // A time and not a flag, because pinned chats are ordered among themselves by it.
  std::optional<Instant> pinnedAt;
  int unread = 0;
  Notify notifyLevel = Notify::all;
  bool archived = false;
  QString title;
  std::optional<QString> lastPreview;
  std::optional<MsgKind> lastKind;
  // Three states: when it is empty, the attachment kind decides between photo and video.
  std::optional<bool> lastIsVideo;
  std::optional<Attach> lastAttachmentKind;
};

Instant at(qint64 secs) { return Instant::fromEpochMicros(secs * 1'000'000); }
// The parsed value is dereferenced unchecked, so the text must be a valid ISO instant.
Instant utc(const char* iso) { return *Instant::parse(QString::fromLatin1(iso)); }
QStringList ids(const QList<Row>& rows) {
  QStringList out;
  for (const Row& r : rows) out.append(r.channelId);
  return out;
}
const app::AppLocalizations& en() { return *app::AppLocalizations::current(); }

TEST(ChatConversationList, SortOrder) {
  const QList<Row> rows{
      {.channelId = "quiet1"},
      {.channelId = "fresh", .lastMessageAt = at(500)},
      {.channelId = "pinnedEmpty", .pinnedAt = at(10)},
      {.channelId = "quiet2"},
      {.channelId = "older", .lastMessageAt = at(100)},
      {.channelId = "pinnedLater", .lastMessageAt = at(1), .pinnedAt = at(20)},
  };
  // Pinned rows lead, latest pin first, so pinnedLater (20) beats pinnedEmpty (10) even though its
  // last message is the oldest. The others follow by newest message, and rows without one come
  // last in their original order: quiet1, then quiet2.
  EXPECT_EQ(ids(app::sortConversations(rows)),
            (QStringList{"pinnedLater", "pinnedEmpty", "fresh", "older", "quiet1", "quiet2"}));
}

TEST(ChatConversationList, FiltersAndSearch) {
  const QList<Row> rows{
      {.channelId = "general", .kind = Kind::general, .title = "All team chat"},
      {.channelId = "group", .kind = Kind::custom, .unread = 2, .title = "#Ops", .lastPreview = "keys at desk"},
      {.channelId = "dmEmpty", .kind = Kind::dm, .title = "Anna"},
      {.channelId = "dm", .kind = Kind::dm, .lastMessageAt = at(5), .unread = 1, .title = "Bob",
       .lastPreview = "ops done"},
      {.channelId = "archived", .kind = Kind::custom, .unread = 3, .archived = true, .title = "#Ops old"},
  };
  // Title and preview are passed in as functions, so the search matches the text these return and
  // not fixed fields of the row.
  const auto title = [](const Row& r) { return r.title; };
  const auto preview = [](const Row& r) { return r.lastPreview.value_or(QString()); };
  struct Case {
    app::ChatFilter filter;
    QString query;
    QStringList want;
  };
  // A direct chat without messages is hidden, but groups without any stay, and the general chat
  // counts as a group. The query is trimmed and compared without case, so a blank one filters
  // nothing and " OPS " finds "#Ops" as well as "ops done".
  const Case cases[] = {
      {app::ChatFilter::all, "", {"general", "group", "dm"}},
      {app::ChatFilter::all, "   ", {"general", "group", "dm"}},
      {app::ChatFilter::unread, "", {"group", "dm"}},
      {app::ChatFilter::direct, "", {"dm"}},
      {app::ChatFilter::groups, "", {"general", "group"}},
      {app::ChatFilter::all, " OPS ", {"group", "dm"}},  // title of one, preview of the other
      {app::ChatFilter::all, "keys", {"group"}},
      {app::ChatFilter::all, "old", {}},                 // archived stays out even when it matches
      {app::ChatFilter::all, "anna", {}},                // a direct chat without messages too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids(app::filterConversations(rows, c.filter, preview, c.query, title)), c.want)
        << static_cast<int>(c.filter) << " " << c.query.toStdString();
  }
}

TEST(ChatConversationList, UnreadTotals) {
  QList<Row> rows{
      {.channelId = "a", .unread = 2},
      {.channelId = "muted", .unread = 5, .notifyLevel = Notify::mentions},
      {.channelId = "off", .unread = 7, .notifyLevel = Notify::none},
  };
  // Only the row that notifies for everything counts: 2, without the 5 of mentions or the 7 of
  // none.
  EXPECT_EQ(app::listUnreadTotal(rows), 2);
  EXPECT_EQ(app::archivedUnreadTotal(rows), 0);
  rows[1].archived = true;
  rows[0].archived = true;
  EXPECT_EQ(app::listUnreadTotal(rows), 0);
  // The archived total does include the mentions row: 2 + 5 = 7. The row named "off" also holds 7,
  // but it is not archived and adds nothing to either total.
  EXPECT_EQ(app::archivedUnreadTotal(rows), 7);
}

TEST(ChatDay, LabelsAndKeysInTheZone) {
  const QString zone = "Europe/London";
  // 23:30 yesterday in London, seen at 00:10 (summer time, UTC+1).
  const Instant seen = utc("2026-07-14T23:10:00Z");
  const Instant lateYesterday = utc("2026-07-14T22:30:00Z");
  // Both instants fall on 14 July in UTC, yet in London 22:30Z is 23:30 on the 14th and 23:10Z is
  // 00:10 on the 15th. Keys made from UTC dates would put them on the same day.
  EXPECT_EQ(app::chatDayKey(lateYesterday, zone), "2026-07-14");
  EXPECT_EQ(app::chatDayKey(seen, zone), "2026-07-15");
  EXPECT_EQ(app::chatDayLabel(en(), lateYesterday, zone, seen), "Yesterday");
  // The list's label differs from the day label: an earlier day gives a date, not "Yesterday", and
  // only the current day gives a time.
  EXPECT_EQ(app::conversationTimeLabel(lateYesterday, "en", seen, zone), "14 Jul");
  EXPECT_EQ(app::conversationTimeLabel(utc("2026-07-14T23:05:00Z"), "en", seen, zone), "00:05");

  struct Case {
    const char* instant;
    const char* now;
    const char* want;
  };
  // Weekday names reach back six days at most: 10 July seen on the 16th is "Friday", while the 9th
  // would share its weekday with today and so gets a date. A coming day gets a date too. The year
  // appears only when it differs, but 30 December, five days before 4 January, is still just
  // "Tuesday".
  const Case cases[] = {
      {"2026-07-16T08:00:00Z", "2026-07-16T20:00:00Z", "Today"},
      {"2026-07-13T08:00:00Z", "2026-07-16T20:00:00Z", "Monday"},
      {"2026-07-10T08:00:00Z", "2026-07-16T20:00:00Z", "Friday"},
      {"2026-07-09T08:00:00Z", "2026-07-16T20:00:00Z", "Thu 9 Jul"},  // exactly seven days ago
      {"2026-07-17T08:00:00Z", "2026-07-16T20:00:00Z", "Fri 17 Jul"},  // a day ahead
      {"2025-12-30T08:00:00Z", "2026-01-04T20:00:00Z", "Tuesday"},
      {"2025-12-27T08:00:00Z", "2026-01-04T20:00:00Z", "27 Dec 2025"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::chatDayLabel(en(), utc(c.instant), zone, utc(c.now)), c.want) << c.instant;
}

TEST(ChatKindText, PreviewLines) {
  struct Case {
    const char* name;
    Row row;
    std::optional<QString> sender;
    QString want;
  };
  const Instant t = at(100);
  // The checks run in order: no message time, then preview text, then kind. Without a preview, a
  // text message or an unknown kind reads as deleted, and no sender is put before that or before
  // "No messages yet". For media the video flag outranks the attachment kind, so false with a
  // video attachment gives "Sent a photo".
  const Case cases[] = {
      {"no messages", {}, "Anna", "No messages yet"},
      {"preview", {.lastMessageAt = t, .lastPreview = "hi"}, std::nullopt, "hi"},
      {"preview from", {.lastMessageAt = t, .lastPreview = "hi"}, "Anna", "Anna: hi"},
      {"nothing known", {.lastMessageAt = t}, std::nullopt, "Message deleted"},
      {"text kind", {.lastMessageAt = t, .lastKind = MsgKind::text}, "Anna", "Message deleted"},
      {"only a video attachment", {.lastMessageAt = t, .lastAttachmentKind = Attach::video}, std::nullopt,
       "Sent a video"},
      {"photo, flag wins", {.lastMessageAt = t, .lastKind = MsgKind::media, .lastIsVideo = false,
                            .lastAttachmentKind = Attach::video}, std::nullopt, "Sent a photo"},
      {"voice from", {.lastMessageAt = t, .lastKind = MsgKind::voice}, "Bob", "Bob: Sent a voice note"},
      {"poll", {.lastMessageAt = t, .lastKind = MsgKind::poll}, std::nullopt, "Sent a poll"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::previewLine(en(), c.row, c.sender), c.want) << c.name;
  EXPECT_EQ(app::kindSentence(en(), MsgKind::location), "Sent a location");
  EXPECT_EQ(app::kindSentence(en(), MsgKind::media, true), "Sent a video");
}

TEST(ChatKindText, RoleLines) {
  // Adds the ids shared by all the profiles, so each case lists only the fields that affect its
  // line. The row is taken by value, so the inserts change a copy.
  const auto member = [](QJsonObject row) {
    row.insert("id", "u");
    row.insert("org_id", "o");
    return app::Profile::fromJson(row);
  };
  // Ownership replaces the admin role instead of standing beside it, and the title is trimmed
  // before it is joined on.
  EXPECT_EQ(app::roleLine(en(), member({{"role", "admin"}, {"is_owner", true}, {"title", " Boss "}})),
            QString::fromUtf8("Owner · Boss"));
  EXPECT_EQ(app::roleLine(en(), member({{"role", "admin"}})), "Admin");
  EXPECT_EQ(app::roleLine(en(), member({{"role", "manager"}, {"is_handyman", true}})),
            QString::fromUtf8("Manager · Handyman"));
  // A plain worker has no word of its own, so only the duties show, with housekeeper ahead of
  // handyman.
  EXPECT_EQ(app::roleLine(en(), member({{"role", "worker"}, {"is_housekeeper", true}, {"is_handyman", true}})),
            QString::fromUtf8("Housekeeper · Handyman"));
  // A title of spaces counts as none; with nothing else to say the line is empty and has no stray
  // separator.
  EXPECT_EQ(app::roleLine(en(), member({{"role", "worker"}, {"title", "  "}})), "");
}

}  // namespace conversation_list_test
