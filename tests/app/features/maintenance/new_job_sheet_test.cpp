// The booking sheet's details without a backend: what Assign hands over after the switches, the day
// and the picked photos changed, and how the sheet looks at both sizes in both directions.
#include <gtest/gtest.h>

#include "app/core/widgets/maintenance/widgets/new_job_flow.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/support/screenshots.h"

#include <QBuffer>
#include <QImage>

using namespace app;

namespace new_job_sheet {

// Encodes a real PNG, so a preview has something to decode. A video gets the same image bytes;
// only its type and flag set it apart, which is enough for the play mark but not for playing it.
PickedPhoto photo(const char* name, bool video = false) {
  QImage image(80, 60, QImage::Format_RGB32);
  image.fill(QColor(90, 140, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  image.save(&buffer, "PNG");
  return {.name = name, .bytes = bytes, .mimeType = video ? "video/mp4" : "image/png", .isVideo = video};
}

// Permission starts as granted and the photo demand is left at its default, so flipping both
// switches must turn one off and the other on.
NewJobSheetInput input() {
  const Profile hugo = Profile::fromJson(QJsonObject{{"id", "h1"}, {"org_id", "o1"}, {"full_name", "Hugo Hand"}, {"role", "worker"}});
  return {.day = QDate(2026, 3, 16), .today = QDate(2026, 3, 14), .placeName = "Harbour 2",
          .address = QString(" 2 Quay Street "), .handyman = hugo, .note = "Tap leaks", .permissionGranted = true};
}

TEST(NewJobSheet, AssignHandsOverWhatTheSheetShows) {
  const auto before = AppLocalizations::current();
  AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale("en"))));
  QList<QDate> days;
  std::optional<AssignJobDetails> sent;
  // The first callback collects each day reported, the second keeps the details and answers with a
  // text. A text means the booking was refused; no value means it went through.
  NewJobDetailsSheet sheet(input(), [&](QDate d) { days << d; },
                           [&](AssignJobDetails d) -> QCoro::Task<std::optional<QString>> {
                             sent = d;
                             co_return QString("Couldn't assign that job: offline");
                           });
  sheet.setDay(QDate(2026, 3, 20));
  EXPECT_EQ(days, QList<QDate>{QDate(2026, 3, 20)});
  // Both switches flipped: photo needed on, permission off.
  for (GlassSwitchRow* row : sheet.findChildren<GlassSwitchRow*>()) row->press()->activate();
  sheet.addPhotos({photo("a.png"), photo("b.mp4", true), photo("c.png")});
  // Removing the first photo moves the others up, so "b.mp4" is now at index 0 and is the first
  // one handed over.
  sheet.removePhoto(0);
  ASSERT_TRUE(sheet.findChild<QWidget*>("assign-photo-play"));
  // The callback never suspends, so its answer has arrived by the time this call returns and the
  // checks below need no wait.
  sheet.assign();
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->note, "Tap leaks");
  EXPECT_TRUE(sent->photoRequired);
  EXPECT_FALSE(sent->permissionGranted);
  ASSERT_EQ(sent->photos.size(), 2);
  EXPECT_EQ(sent->photos[0].name, "b.mp4");
  // A refused booking keeps the sheet open with its inputs and says why.
  EXPECT_FALSE(sheet.busy());
  auto* error = sheet.findChild<FieldErrorLine*>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text(), "Couldn't assign that job: offline");
  EXPECT_EQ(sheet.photos().size(), 2);
  AppLocalizations::setCurrent(before);

  pobitest::shootVariants(QStringLiteral("maintenance-new-job"), [](const pobitest::ShotVariant&) {
    // The pictures need a sheet that is never assigned, so the day callback is left empty and the
    // other would simply accept.
    auto* shot = new NewJobDetailsSheet(input(), {}, [](AssignJobDetails) -> QCoro::Task<std::optional<QString>> {
      co_return std::nullopt;
    });
    shot->addPhotos({photo("a.png"), photo("b.mp4", true)});
    return shot;
  });
}

}  // namespace new_job_sheet
