/*
 * Checks the rules that decide what a chat message may carry and how it is labelled, from files
 * and text length to places, contacts and media. Each test calls plain functions or value types
 * with its own data and shares no state with the others. Most walk a table of cases that sit on
 * either side of a limit, and the failure output names the row or its input. File cases go through
 * two routes, the chat's own picker check and the sorting of items shared into the app, because
 * the two treat empty files differently.
 */
#include "app/core/platform/share_in/shared_items.h"
#include "app/features/chat/logic/contact_picker.h"
#include "app/features/chat/logic/file_rules.h"
#include "app/features/chat/logic/media_to_send.h"
#include "app/features/chat/logic/send_rules.h"
#include "app/features/chat/logic/shared_place.h"

#include <gtest/gtest.h>

#include <limits>

namespace attachments_test {

using app::FileRefusal;

TEST(ChatAttachments, FileTypesAndSizes) {
  // The chat's + > File refuses only a type it has no file message for and a file over the limit; the
  // same file shared into the app on its own is also left out when it is empty or its size is not known.
  // A photo goes to a chat from a share as a photo, so it has no sharing column.
  struct Case {
    const char* name;
    std::optional<QString> ext;
    // In bytes; -1 stands for a size that could not be read, which the picker accepts and sharing
    // refuses.
    qint64 size;
    std::optional<FileRefusal> want;
    std::optional<app::SharedRefusal> shared;
  };
  using app::SharedRefusal;
  // The limit itself is allowed: 26,214,400 is 25 × 1024 × 1024, and one byte more is too big.
  // Type is judged before size, so a zip is unsupported whether it has 0 or 99,999,999 bytes.
  const Case cases[] = {
      {"pdf", "pdf", 10, std::nullopt, std::nullopt},
      {"upper case", "PDF", 10, std::nullopt, std::nullopt},
      {"exactly the limit", "docx", 26'214'400, std::nullopt, std::nullopt},
      {"one byte more", "docx", 26'214'401, FileRefusal::tooBig, SharedRefusal::tooBig},
      {"no extension", std::nullopt, 10, FileRefusal::unsupported, SharedRefusal::unsupported},
      {"zip", "zip", 10, FileRefusal::unsupported, SharedRefusal::unsupported},
      {"a photo is not a file", "jpg", 10, FileRefusal::unsupported, std::nullopt},
      {"unsupported before too big", "zip", 99'999'999, FileRefusal::unsupported, SharedRefusal::unsupported},
      {"empty", "pdf", 0, std::nullopt, SharedRefusal::unreadable},
      {"a size that could not be told", "txt", -1, std::nullopt, SharedRefusal::unreadable},
      {"unsupported before empty", "zip", 0, FileRefusal::unsupported, SharedRefusal::unsupported},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::checkChatFile(c.ext, c.size), c.want) << c.name;
    // Pictures and clips take another path when shared, so the jpg row's empty shared column is
    // not an expectation.
    if (app::isPictureOrClipExtension(c.ext)) continue;
    app::ShareArrival one;
    // Sharing works from the file name, not a separate extension, so one is put together here:
    // "f.pdf" for pdf, plain "f" when there is none.
    one.items = {{QStringLiteral("/share/f"), c.ext ? QStringLiteral("f.") + *c.ext : QStringLiteral("f"), c.size, {}}};
    const app::SortedShare sorted = app::sortShared(one, app::chatFileMime);
    // One item went in, so the first entry left out is the whole answer; an empty list means the
    // file was accepted.
    const std::optional<SharedRefusal> shared =
        sorted.leftOut.isEmpty() ? std::nullopt : std::optional(sorted.leftOut.first().why);
    EXPECT_EQ(shared, c.shared) << c.name << ", shared in";
  }
  // The lookup ignores case, so "M4a" finds the same type as "m4a".
  EXPECT_EQ(app::chatFileMime(QStringLiteral("M4a")), std::optional<QString>("audio/mp4"));
  EXPECT_EQ(app::chatFileMime(QStringLiteral("xlsx")),
            std::optional<QString>("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
}

TEST(ChatAttachments, ReadableBytes) {
  // Units step by 1024 and are picked before rounding, which is why 1,048,575 bytes reads "1024
  // KB" and not "1.0 MB". KB is rounded to a whole number (1536 / 1024 = 1.5 gives "2 KB"), while
  // MB and GB keep one decimal.
  const QList<QPair<qint64, QString>> cases{
      {0, "0 B"},         {1023, "1023 B"},     {1024, "1 KB"},           {1536, "2 KB"},
      {1'048'575, "1024 KB"}, {1'048'576, "1.0 MB"}, {1'572'864, "1.5 MB"}, {1'073'741'823, "1024.0 MB"},
      {1'073'741'824, "1.0 GB"}, {5'476'083'302, "5.1 GB"},
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(app::readableFileBytes(bytes), want) << bytes;
}

TEST(ChatAttachments, TextLimitCountsCodePoints) {
  const QString emoji = QString::fromUtf8("😀");
  EXPECT_FALSE(app::bodyTooLong(emoji.repeated(4000)));  // 8000 UTF-16 units
  EXPECT_TRUE(app::bodyTooLong(emoji.repeated(4001)));
  // Whitespace at the ends is not counted: 4004 characters here, but 4000 once trimmed.
  EXPECT_FALSE(app::bodyTooLong("  " + QString(4000, 'a') + "\n "));
  EXPECT_TRUE(app::bodyTooLong(QString(4001, 'a')));
}

TEST(ChatAttachments, CappedFieldsKeepTheFirst4000CodePointsOfAnEditThatGrowsPastThem) {
  const QString emoji = QString::fromUtf8("😀");
  const QString full = QString(4000, 'a');
  struct Case {
    const char* name;
    QString before;
    QString after;
    QString want;
  };
  // Only growth is cut. Going from 4100 to 4099 characters is left alone although it is over the
  // limit, so a long text can be shortened step by step. In the surrogate case 3999 letters and
  // one emoji make 4000 code points but 4001 units; cutting at 4000 units would leave half an
  // emoji.
  const Case cases[] = {
      {"a paste into an empty field is cut", {}, QString(5000, 'b'), QString(4000, 'b')},
      {"4000 emoji are 8000 units and stay whole", {}, emoji.repeated(4000), emoji.repeated(4000)},
      {"a cut never splits a surrogate pair", {}, QString(3999, 'a') + emoji + emoji, QString(3999, 'a') + emoji},
      {"one more at the limit leaves the limit", full, full + "x", full},
      {"deleting from a text over the limit is allowed", QString(4100, 'a'), QString(4099, 'a'), QString(4099, 'a')},
      {"at the limit nothing changes", QString(10, 'a'), full, full},
  };
  for (const Case& c : cases) EXPECT_EQ(app::capChatBody(c.before, c.after), c.want) << c.name;
}

TEST(ChatAttachments, PlacesAndContacts) {
  EXPECT_EQ(app::coordinateLabel(51.5, -0.12), "51.5000,-0.1200");
  // Without a label the name falls back to the coordinates, with four decimals and no space.
  const app::SharedPlace bare(51.5, -0.12, std::nullopt);
  EXPECT_EQ(bare.name(), "51.5000,-0.1200");
  EXPECT_TRUE(bare.isPinnable());
  EXPECT_EQ(app::SharedPlace(1, 2, QStringLiteral("1 High St")).name(), "1 High St");
  EXPECT_FALSE(app::SharedPlace(91, 0, std::nullopt).isPinnable());
  // NaN compares false with everything, so a check that only looked for values beyond the bounds
  // would let it through.
  EXPECT_FALSE(app::SharedPlace(std::numeric_limits<double>::quiet_NaN(), 0, std::nullopt).isPinnable());

  struct Case {
    QString name;
    QStringList numbers;
    app::PhoneContact want;
  };
  // The first number that is not blank is used, trimmed: "  " is skipped and " +44 20 " becomes
  // "+44 20". That number also serves as the name when there is none; with neither, the name is
  // empty.
  const Case cases[] = {
      {"", {"  ", " +44 20 "}, {"+44 20", "+44 20"}},
      {" Bo ", {}, {"Bo", std::nullopt}},
      {"", {}, {"", std::nullopt}},
      {"Al", {"1", "2"}, {"Al", "1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(app::phoneContactFrom(c.name, c.numbers), c.want) << c.name.toStdString();
  const QJsonObject payload = app::PhoneContact{"Bo", std::nullopt}.toPayload();
  // The key has to be present with a JSON null when there is no number, not left out.
  EXPECT_TRUE(payload.contains("phone"));
  EXPECT_TRUE(payload.value("phone").isNull());
}

TEST(ChatAttachments, MediaSizesAndEdits) {
  app::MediaToSend item{"a.jpg", app::PickedPhoto{.name = "a.jpg"}, QStringLiteral("/tmp/v.mp4"), "hi",
                        QSizeF(1079.6, 1920.2)};
  // Sizes are rounded to whole pixels: 1079.6 becomes 1080 and 1920.2 becomes 1920.
  EXPECT_EQ(item.sizePayload(), (QJsonObject{{"w", 1080}, {"h", 1920}}));
  EXPECT_TRUE(item.withCaption("x").sizePayload().contains("w"));
  EXPECT_EQ(item.withCaption("x").caption, "x");
  // A new photo brings its own key and keeps the caption, but the video path and the size belonged
  // to the old media and are dropped.
  const app::MediaToSend edited = item.withPhoto(app::PickedPhoto{.name = "a-crop.jpg"});
  EXPECT_EQ(edited.key, "a-crop.jpg");
  EXPECT_EQ(edited.caption, "hi");
  EXPECT_FALSE(edited.videoPath);
  EXPECT_TRUE(edited.sizePayload().isEmpty());
  // One side of zero makes the whole size unusable, so neither w nor h is sent.
  item.size = QSizeF(0, 800);
  EXPECT_TRUE(item.sizePayload().isEmpty());
}

}  // namespace attachments_test
