// The pure rules under the viewers and the small media helpers: fades, times, the scrub track,
// captions, page settling and drag-to-dismiss, report texts, names from links, micro previews.
#include "app/core/media/micro_preview.h"
#include "app/core/media/share_out.h"
#include "app/core/ui/media/file_viewer.h"
#include "app/core/ui/media/viewer_rules.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/app/core/media/media_test_support.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace app;
using mediatest::runTask;

namespace {

TEST(ViewerRules, FadeFollowsTheDragEitherWay) {
  struct Case {
    double offset, height, fade;
  };
  // The fade is the distance dragged over half the height, held at 1: 200 / 400 is 0.5 in either
  // direction, and 500 / 400 is cut to 1. A height of 0, as before the first layout, gives 0 and
  // no division.
  for (const Case& c : {Case{200, 800, 0.5}, Case{-200, 800, 0.5}, Case{500, 800, 1}, Case{0, 800, 0}, Case{100, 0, 0}})
    EXPECT_DOUBLE_EQ(viewerFadeFor(c.offset, c.height), c.fade) << c.offset << " " << c.height;
}

TEST(ViewerRules, ClipTimeDropsTheFraction) {
  struct Case {
    qint64 ms;
    const char* text;
  };
  // 59'900 ms stays at 0:59 because the fraction is cut, not rounded. Hours show once there are
  // some, and the minutes are then padded: 3'725 s is 1 h, 2 min and 5 s, so 1:02:05.
  for (const Case& c : {Case{0, "0:00"}, Case{59'900, "0:59"}, Case{65'000, "1:05"}, Case{3'600'000, "1:00:00"},
                        Case{3'725'000, "1:02:05"}})
    EXPECT_EQ(clipTime(c.ms), c.text) << c.ms;
}

TEST(ViewerRules, ScrubberFractionsPositionsAndSpokenValues) {
  // An unknown length of 0 gives the start of the track; there is nothing to divide by.
  EXPECT_EQ(scrubFraction(500, 0), 0);
  EXPECT_EQ(scrubFraction(5'000, 10'000), 0.5);
  EXPECT_EQ(scrubFraction(12'000, 10'000), 1);
  EXPECT_EQ(scrubFractionAt(-20, 200, false), 0);
  EXPECT_EQ(scrubFractionAt(260, 200, false), 1);
  // 10 / 200 is 0.05 from the left, and mirrored that is 1 - 0.05 = 0.95.
  EXPECT_EQ(scrubFractionAt(10, 200, true), 0.95) << "right to left: near the left edge is near the end";
  EXPECT_EQ(scrubFractionAt(10, 0, false), 0);
  EXPECT_EQ(scrubPositionAt(1, 10'000), 10'000);
  // 0.33333 of 1'000 ms is 333.33, which becomes a whole 333 ms.
  EXPECT_EQ(scrubPositionAt(0.33333, 1'000), 333);
  // The spoken value rounds to the nearest second, unlike clipTime, which cuts: 1'400 ms is spoken
  // as 1 and 1'500 ms as 2.
  EXPECT_EQ(scrubSpoken(1'400), "1 s");
  EXPECT_EQ(scrubSpoken(1'500), "2 s");
}

TEST(ViewerRules, GalleryCaptionJoinsCounterAndCaption) {
  // The index counts from 0 and the text from 1. A single picture gets no counter, and with no
  // caption either the answer is nullopt instead of an empty string.
  EXPECT_EQ(galleryCaption(0, 1, std::nullopt), std::nullopt);
  EXPECT_EQ(galleryCaption(0, 1, QString("Uploaded")), "Uploaded");
  EXPECT_EQ(galleryCaption(0, 2, std::nullopt), "1 / 2");
  EXPECT_EQ(galleryCaption(1, 5, QString("Taken in Pobi")), "2 / 5 · Taken in Pobi");
}

TEST(ViewerRules, MediaCaptionReadsSourceStampAndName) {
  const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(L10nLocale("en"));
  const AppLocalizations& t = *texts;
  const pobi::Instant at = pobi::Instant::fromEpochMicros(1'700'000'000'000'000);
  // The stamp is first made alone and then used as a part of the expected texts, so the test does
  // not depend on how a date is written.
  const QString stamp = mediaCaption(t, at, std::nullopt, "UTC", std::nullopt);
  // With neither source nor name there must be no separator left hanging at either end.
  EXPECT_FALSE(stamp.contains(" · "));
  EXPECT_EQ(mediaCaption(t, at, TaskAttachmentSource::camera, "UTC", QString("Ana")),
            "Taken in Pobi · " + stamp + " · Added Ana");
  EXPECT_TRUE(mediaCaption(t, at, TaskAttachmentSource::upload, "UTC", std::nullopt).startsWith("Uploaded · "));
}

TEST(ViewerRules, ReleasesSettleAtMostOnePageAway) {
  struct Case {
    double offset, velocity;
    int start, count, page;
  };
  // Pages are 400 wide, so page n rests at offset 400 * n. A drag that ends at 590 is at page
  // 1.475 and goes back to 1; 610 is at 1.525 and goes on to 2. A negative velocity moves towards
  // higher pages.
  const double w = 400;
  const Case cases[] = {
      {420, -20'000, 1, 5, 2},  // a fling never passes the next page
      {420, 20'000, 1, 5, 0},
      {10, 20'000, 0, 5, 0},    // never before the first page
      {1590, -9'000, 3, 4, 3},  // nor after the last
      {590, 0, 1, 5, 1},        // under half a page stays
      {610, 0, 1, 5, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(settlePage(c.offset, c.velocity, w, c.start, c.count), c.page) << c.offset << " " << c.velocity;
}

TEST(ViewerRules, ADropDismissesPastAQuarterUnlessZoomedOrAlone) {
  struct Case {
    double drop, vy;
    bool zoomed, first, dismiss;
  };
  // A quarter of the 800 height is 200, so a slow drop of 210 dismisses and 190 does not. At 100
  // the speed of 1'000 makes up for the short way. An upward drag does not dismiss, and either
  // flag blocks even a drop of half the height.
  const Case cases[] = {{210, 0, false, false, true},  {190, 0, false, false, false}, {100, 1'000, false, false, true},
                        {-400, 0, false, false, false}, {400, 0, true, false, false},  {400, 0, false, true, false}};
  for (const Case& c : cases) EXPECT_EQ(dropDismisses(c.drop, c.vy, 800, c.zoomed, c.first), c.dismiss) << c.drop;
}

TEST(ViewerRules, NamesTypesAndReportTexts) {
  EXPECT_EQ(mimeForName("a.PNG"), "image/png");
  EXPECT_EQ(mimeForName("clip.mov"), "video/quicktime");
  EXPECT_EQ(mimeForName("scan.heic"), "image/heic");
  // The two lookups differ in their fallback: a name that says nothing is a JPEG here, while
  // videoMimeFor answers video/mp4.
  EXPECT_EQ(mimeForName("noext"), "image/jpeg");
  EXPECT_EQ(videoMimeFor("A.M4V"), "video/x-m4v");
  EXPECT_EQ(videoMimeFor("a.avi"), "video/mp4");
  EXPECT_EQ(clampZoom(9), kZoomMax);
  EXPECT_EQ(clampZoom(0.1), kZoomMin);

  const QString signedUrl = "https://files.example/storage/v1/object/sign/b/clip.mp4?token=SECRET&x=1";
  // The signed link stands in both error texts, so each occurrence must lose its query, not just
  // the first. The bracket right after the link has to survive, which is why the expected text has
  // two closing ones. The address at the end carries neither scheme nor query.
  const QString text = videoFailureText(signedUrl, "boom at " + signedUrl + ")", "could not open (" + signedUrl + ")");
  EXPECT_FALSE(text.contains("SECRET"));
  EXPECT_EQ(text, "video load failed: could not open (https://files.example/storage/v1/object/sign/b/clip.mp4?…) "
                  "(boom at https://files.example/storage/v1/object/sign/b/clip.mp4?…)) at "
                  "files.example/storage/v1/object/sign/b/clip.mp4");
  // An empty link still gives a readable report, with a fixed word in place of the address.
  EXPECT_TRUE(videoFailureText("", "e", std::nullopt).endsWith("(e) at unparsable"));

  EXPECT_EQ(fileNameFromUrl("https://h/a/b/photo.JPG?x=1", "photo.jpg"), "photo.JPG");
  // A trailing slash is skipped. The last part is then "b", which has no extension, so the
  // fallback name is used; clip.mp4/ in the next case keeps its name.
  EXPECT_EQ(fileNameFromUrl("https://h/a/b/", "f"), "f");
  EXPECT_EQ(fileNameFromUrl("https://h/a/clip.mp4/", "f"), "clip.mp4");
  EXPECT_EQ(fileNameFromUrl("https://h/a/noext", "video.mp4"), "video.mp4");

  // Either the type or the name is enough to recognise a PDF: the first case has an unhelpful
  // name, the second no type at all.
  EXPECT_EQ(fileViewKindOf("a.bin", "application/pdf"), FileViewKind::pdf);
  EXPECT_EQ(fileViewKindOf("Scan.PDF", ""), FileViewKind::pdf);
  EXPECT_EQ(fileViewKindOf("x.heic", ""), FileViewKind::picture);
  EXPECT_EQ(fileViewKindOf("sheet.xlsx", ""), FileViewKind::elsewhere);
  EXPECT_EQ(fileViewKindOf("notes.txt", "text/plain"), FileViewKind::elsewhere);
}

TEST(MicroPreviews, ShrinkToTwentyAndNeverToZero) {
  struct Case {
    int w, h, pw, ph;
  };
  // The longer side shrinks to 20: 4000 x 3000 divided by 200 is 20 x 15. 10 x 5 is small enough
  // and stays. 1000 x 10 divided by 50 would be 0.2 high, so the height is raised to 1.
  for (const Case& c : {Case{4000, 3000, 20, 15}, Case{10, 5, 10, 5}, Case{1000, 10, 20, 1}}) {
    const std::optional<QString> text = runTask(microPreviewOf(mediatest::picture(c.w, c.h, "PNG")));
    ASSERT_TRUE(text) << c.w;
    EXPECT_LE(text->size(), kMicroPreviewMaxChars);
    // The text is decoded again, so the size is checked on what a reader of the preview gets.
    const QImage back = QImage::fromData(*microPreviewBytes(text));
    EXPECT_EQ(back.size(), QSize(c.pw, c.ph)) << c.w;
  }
  EXPECT_FALSE(runTask(microPreviewOf(QByteArray("not an image"))));
  EXPECT_FALSE(runTask(microPreviewOf(QByteArray())));
}

TEST(MicroPreviews, RefusesLongOrMalformedTextsAndForgetsTheOldestOf300) {
  EXPECT_FALSE(microPreviewBytes(QString(4001, 'A')));
  EXPECT_FALSE(microPreviewBytes(QString("***not base64***")));
  EXPECT_FALSE(microPreviewBytes(QString()));
  EXPECT_FALSE(microPreviewBytes(std::nullopt));
  QStringList texts;
  // 301 different texts are one more than the memory holds, so decoding them in order pushes out
  // exactly the first.
  for (int i = 0; i < 301; ++i) texts << QString::fromLatin1(QByteArray("preview-").append(QByteArray::number(i)).toBase64());
  for (const QString& t : texts) ASSERT_TRUE(microPreviewBytes(t));
  // This must be asked before the first text is decoded again below, since decoding is what fills
  // the memory.
  EXPECT_FALSE(microPreviewRemembered(texts.first()));
  EXPECT_TRUE(microPreviewRemembered(texts.last()));
  // Being forgotten costs only a new decoding; the result is the same.
  EXPECT_EQ(*microPreviewBytes(texts.first()), QByteArray("preview-0"));
}

TEST(SavingOut, ADownloadAnsweredWithAnotherStatusSavesNothing) {
  auto http = std::make_shared<mediatest::CannedHttp>();
  http->statuses.insert("https://h/missing.jpg", 404);
  http->answers.insert("https://h/ok.jpg", QByteArray("bytes"));
  // The transport is set for the whole process, so the test puts back null at its end.
  app::MediaFetcher::setHttp(http);
  try {
    runTask(downloadForSave("https://h/missing.jpg"));
    ADD_FAILURE() << "a 404 saved something";
  } catch (const SaveDownloadFailed& e) {
    // The status is part of the exception's text, so a report can tell a 404 from other failures.
    EXPECT_STREQ(e.what(), "http_404");
  }
  EXPECT_EQ(runTask(downloadForSave("https://h/ok.jpg")), QByteArray("bytes"));
  // The answer has 5 bytes against a limit of 3. The same link was accepted just above without
  // that limit.
  EXPECT_THROW(runTask(downloadForSave("https://h/ok.jpg", 3)), DownloadTooBig);
  EXPECT_THROW(runTask(downloadForSave(QString())), std::invalid_argument);
  app::MediaFetcher::setHttp(nullptr);
}

}  // namespace
