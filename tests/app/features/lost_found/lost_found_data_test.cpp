// How a found item's row reads, what a draft and the repository's writes send, links in typed text,
// the device's copy of the collection rule, refusal codes, search and the kept line.
#include "app/core/i18n/ui_texts.h"
#include "app/features/stock/lost_found/data/lost_found_repository.h"
#include "app/features/stock/lost_found/ui/lost_found_form_screen.h"
#include "app/features/stock/lost_found/ui/lost_found_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using namespace app;

// A complete row that the tests bend to their needs. `changes` replaces or adds fields, and
// `dropped` is applied after it, so a key named in both ends up missing. A dropped key and a key
// set to null are different cases, and the tests use both.
QJsonObject row(const QJsonObject& changes = {}, const QStringList& dropped = {}) {
  QJsonObject r{{"id", "i1"},
                {"logged_by_name", "Hannah Reed"},
                {"created_at", "2026-03-01T09:00:00+00:00"},
                {"keep_until", "2026-05-30T09:00:00+00:00"},
                {"category", "keys"},
                {"name", "Car keys"},
                {"found_place_name", "Rose 4"},
                {"found_on", "2026-03-01"},
                {"left_kind", "storage"},
                {"left_place_name", "Back office"}};
  for (auto it = changes.begin(); it != changes.end(); ++it) r.insert(it.key(), it.value());
  for (const QString& key : dropped) r.remove(key);
  return r;
}

TEST(LostFoundData, RowsReadForgivingWhereTheBackendMayOmit) {
  // One row carries several oddities at once: an unknown kind, a null place, a number where a time
  // belongs, and three missing keys.
  const LostFoundItem odd = LostFoundItem::fromJson(
      row({{"left_kind", "shelf"}, {"found_place_name", QJsonValue()}, {"collected_at", 1700000000}},
          {"category", "logged_by_name", "left_place_name"}));
  // A kind that is not known reads as a link instead of failing the whole row.
  EXPECT_EQ(odd.leftKind, LeftKind::link);
  EXPECT_EQ(odd.category, LostFoundCategory::other);
  EXPECT_EQ(odd.loggedByName, QString());
  EXPECT_EQ(odd.foundPlaceName, QString());
  // A missing left place stays absent, while the missing logger and the null found place above
  // become empty strings.
  EXPECT_EQ(odd.leftPlaceName, std::nullopt);
  EXPECT_FALSE(odd.collected()) << "a number is no time";
  EXPECT_EQ(LostFoundItem::fromJson(row({{"category", "Keys"}})).category, LostFoundCategory::other) << "exact words only";
  EXPECT_EQ(odd.foundOn, QDate(2026, 3, 1)) << "a plain date, whatever the zone";
  // The name is required: without it the row is refused, not filled in.
  EXPECT_THROW((void)LostFoundItem::fromJson(row({}, {"name"})), RowFormatError);
  EXPECT_TRUE(LostFoundItem::fromJson(row({{"collected_at", "2026-03-02T10:00:00Z"}})).collected());
}

TEST(LostFoundData, ADraftSendsEveryLeftColumnAndOnlyItsKindsValue) {
  LostFoundDraft d;
  d.category = LostFoundCategory::electronics;
  d.name = QStringLiteral("  Black phone ");
  d.description = QStringLiteral("   ");
  d.foundFlatId = QStringLiteral("f1");
  d.foundOn = QDate(2026, 3, 1);
  // The kind decides which left value is sent. The storage id, the building and the link are all
  // filled, as after switching kinds in a form, and only the building may go out.
  d.leftKind = LeftKind::place;
  d.leftStorageId = QStringLiteral("s1");  // left over from the storage kind
  d.leftBuildingId = QStringLiteral("b1");
  d.leftLink = QStringLiteral("https://maps.example/x");
  const QJsonObject sent = d.toRow();
  // The count is fixed because unused columns go out as null instead of being left out. On an
  // update, a missing column would keep its old value. `isNull()` is false for a missing key, so
  // the null checks also prove that the column is there.
  EXPECT_EQ(sent.size(), 11);
  EXPECT_EQ(sent["name"], "Black phone");
  // A description of nothing but spaces is sent as null, not as an empty string.
  EXPECT_TRUE(sent["description"].isNull());
  EXPECT_EQ(sent["found_on"], "2026-03-01");
  EXPECT_EQ(sent["left_kind"], "place");
  EXPECT_TRUE(sent["left_location_id"].isNull());
  EXPECT_EQ(sent["left_building_option_id"], "b1");
  EXPECT_TRUE(sent["left_link"].isNull());
  EXPECT_TRUE(sent.contains("found_building_option_id") && sent["found_building_option_id"].isNull());

  // The photo columns of an edit: untouched, replaced (thumbnail missing), or cleared.
  const UploadedMedia noThumb{QStringLiteral("o1/1-a.jpg"), std::nullopt};
  // The last argument says whether the photo changed. With false the photo columns are left out
  // and the stored ones stay as they are; with true they are written even when there is nothing to
  // put in them.
  EXPECT_FALSE(LostFoundRepository::updateRow(d, std::nullopt, false).contains("photo_path"));
  const QJsonObject replaced = LostFoundRepository::updateRow(d, noThumb, true);
  EXPECT_EQ(replaced["photo_path"], "o1/1-a.jpg");
  // The thumbnail is sent as null when the new photo has none, so the old photo's thumbnail can't
  // remain beside the new photo.
  EXPECT_TRUE(replaced.contains("photo_thumb_path") && replaced["photo_thumb_path"].isNull());
  const QJsonObject cleared = LostFoundRepository::updateRow(d, std::nullopt, true);
  EXPECT_TRUE(cleared.contains("photo_path") && cleared["photo_path"].isNull());
  const QJsonObject added = LostFoundRepository::addRow("i1", "o1", "u1", d, std::nullopt);
  EXPECT_EQ(added["created_by"], "u1");
  EXPECT_TRUE(added["photo_path"].isNull() && added["photo_thumb_path"].isNull());
}

TEST(LostFoundData, LinksInText) {
  // The scheme matches in either case and the link comes back as typed. It runs up to the next
  // space, so a full stop directly behind it stays part of it. Of two links the first is taken,
  // and other schemes such as ftp give none.
  struct Case {
    const char* text;
    std::optional<QString> link;
  } cases[] = {
      {"by the front door", std::nullopt},
      {"See HTTPS://maps.example/a?b=1. thanks", QStringLiteral("HTTPS://maps.example/a?b=1.")},
      {"http://one.example then https://two.example", QStringLiteral("http://one.example")},
      {"ftp://maps.example", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(firstLinkIn(QString::fromLatin1(c.text)), c.link) << c.text;
}

TEST(LostFoundData, CollectingKeepsTenDaysAndUndoingKeepsTheDate) {
  const LostFoundItem item = LostFoundItem::fromJson(row());
  const pobi::Instant noon = *pobi::Instant::parse(QStringLiteral("2026-03-01T12:00:00Z"));
  // Collecting sets the date to ten days from now, whatever it was: from noon on 1 March it
  // becomes noon on 11 March, earlier than the row's 30 May.
  const LostFoundItem collected = item.flipped(QStringLiteral("Max Field"), true, noon);
  EXPECT_EQ(collected.keepUntil, *pobi::Instant::parse(QStringLiteral("2026-03-11T12:00:00Z")));
  EXPECT_EQ(collected.collectedByName, QStringLiteral("Max Field"));
  const LostFoundItem back = collected.flipped(QStringLiteral("Max Field"), false, noon.addSecs(60));
  EXPECT_FALSE(back.collected());
  EXPECT_EQ(back.collectedByName, std::nullopt);
  // Undoing clears who collected and when, but does not bring back 30 May; the date stays at 11
  // March.
  EXPECT_EQ(back.keepUntil, collected.keepUntil);
}

TEST(LostFoundData, RefusalCodesReadAsTheirSentences) {
  const AppLocalizations& t = uiTexts();
  struct Case {
    const char* code;
    // No text means that the code is not one of this feature's own refusals.
    std::optional<QString> text;
  } cases[] = {{"LF001", t.lostFoundRequired()}, {"LF003", t.lostFoundRequired()}, {"LF004", t.lostFoundOnlyOffice()},
               {"LF005", t.lostFoundOnlyOffice()}, {"LF006", t.lostFoundGone()},   {"55000", std::nullopt},
               {"23505", std::nullopt}};
  for (const Case& c : cases) {
    const auto e = std::make_exception_ptr(pobi::PostgrestException(QStringLiteral("no"), QString::fromLatin1(c.code)));
    EXPECT_EQ(lostFoundRefusal(t, e), c.text) << c.code;
  }
  // The code is read from a backend exception's code field. The same letters in another
  // exception's message count for nothing.
  EXPECT_EQ(lostFoundRefusal(t, std::make_exception_ptr(std::runtime_error("LF001"))), std::nullopt);
}

TEST(LostFoundData, StorageAnswersMustBeListsOfNamedAreas) {
  EXPECT_EQ(LostFoundRepository::storagesOf(QJsonDocument::fromJson(R"([{"id":"s1","name":"Cellar"}])").array()),
            QList<LostFoundStorage>({{QStringLiteral("s1"), QStringLiteral("Cellar")}}));
  // An object in place of a list, or an area without a name, throws instead of giving an empty or
  // partial list.
  EXPECT_THROW((void)LostFoundRepository::storagesOf(QJsonObject()), RowFormatError);
  EXPECT_THROW((void)LostFoundRepository::storagesOf(QJsonDocument::fromJson(R"([{"id":"s1"}])").array()),
               RowFormatError);
}

TEST(LostFoundData, SearchKeptLineAndFirstDay) {
  const AppLocalizations& t = uiTexts();
  const LostFoundItem keys = LostFoundItem::fromJson(row());
  const LostFoundItem wallet = LostFoundItem::fromJson(
      row({{"category", "bags"}, {"name", "Wallet"}, {"description", "Has KEYS inside"}}));
  const LostFoundItem phone = LostFoundItem::fromJson(row({{"category", "electronics"}, {"name", "Phone"}}));
  // The query is trimmed and its case ignored. The first item matches by its name; the second is
  // filed under bags and matches only through its description.
  for (const LostFoundItem* i : {&keys, &wallet}) EXPECT_TRUE(lostFoundMatches(t, *i, QStringLiteral("  Keys "))) << i->name.toStdString();
  EXPECT_FALSE(lostFoundMatches(t, phone, QStringLiteral("keys")));
  EXPECT_TRUE(lostFoundMatches(t, phone, QStringLiteral("hannah"))) << "the logger";

  const pobi::Instant now = *pobi::Instant::parse(QStringLiteral("2026-03-01T12:00:00Z"));
  LostFoundItem waiting = keys;
  // Twenty days ahead is too far off for the line to show; 13 days and 23 hours is near enough.
  waiting.keepUntil = now.addSecs(20 * 86400);
  EXPECT_FALSE(lostFoundShowsKept(waiting, now));
  waiting.keepUntil = now.addSecs(14 * 86400 - 3600);
  EXPECT_TRUE(lostFoundShowsKept(waiting, now));
  waiting.keepUntil = now.addSecs(-86400);
  EXPECT_TRUE(lostFoundShowsKept(waiting, now)) << "past its date";

  // 2027 has no 29 February, so a year back from 29 February 2028 moves on to 1 March.
  // `QDate::addYears(-1)` alone would give 28 February.
  EXPECT_EQ(lostFoundFirstDay(QDate(2028, 2, 29)), QDate(2027, 3, 1));
  EXPECT_EQ(lostFoundFirstDay(QDate(2026, 3, 15)), QDate(2025, 3, 15));
}

}  // namespace
