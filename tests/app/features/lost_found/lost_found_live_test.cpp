// A housekeeper logs a found phone with a photo through the form; the manager's log shows it with its
// thumbnail and marks it collected; a second collection is refused and the first one stands.
#include "app/core/auth/auth_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/session/app_providers.h"
#include "app/features/stock/lost_found/data/lost_found_repository.h"
#include "app/features/stock/lost_found/ui/lost_found_form_screen.h"
#include "app/features/stock/lost_found/ui/lost_found_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"
#include "tests/support/event_wait.h"
#include "tests/support/member_client.h"

#include <QBuffer>
#include <QImage>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace lost_found_live {

using pobitest::run;
using pobitest::superuserValue;

QString q(const std::string& s) { return QString::fromStdString(s); }

// QImage encodes through the buffer straight into `bytes`, so the form gets a real picture that
// can be decoded and scaled down. The open buffer is what the encoder writes to; without it the
// returned array would stay empty.
QByteArray jpeg() {
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(QColor(20, 20, 24));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes;
}

TEST(LostFoundLive, AHousekeeperLogsAPhoneAndTheManagerCollectsItOnce) {
  // The member found under "worker" is handed to the app further down with the role "housekeeper".
  // The first is the key the test looks her up by, the second is what the form reads from its
  // profile.
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& hannah = org.byRole("worker");
  const auto& max = org.byRole("manager");
  // The same names stand here in the database rows and below in the overridden profiles. Keep the
  // two spellings equal, because the stored and shown names are compared with them later.
  pobitest::asSuperuser("update public.profiles set full_name = 'Hannah Reed' where id = $1", {hannah.id});
  pobitest::asSuperuser("update public.profiles set full_name = 'Max Field' where id = $1", {max.id});
  const std::string flat = superuserValue("select gen_random_uuid()");
  pobitest::asSuperuser("insert into public.flats (id, org_id, name) values ($1, $2, 'Rose 4')", {flat, org.id});
  const std::string store = superuserValue("select gen_random_uuid()");
  pobitest::asSuperuser("insert into public.stock_locations (id, org_id, name) values ($1, $2, 'Back office')",
                        {store, org.id});
  // Each client acts as its own member, unlike the superuser statements above. The containers and
  // screens below take it as a raw pointer, so it is declared before them and outlives them.
  auto hannahClient = pobitest::signedIn(hannah);
  auto maxClient = pobitest::signedIn(max);
  const auto profile = [&](const pobitest::TestMember& m, const char* role, const char* name) {
    return app::Profile::fromJson(
        QJsonObject{{"id", q(m.id)}, {"org_id", q(org.id)}, {"role", role}, {"full_name", name}});
  };

  // Just the profile and the client are replaced. The list providers stay real, so what the
  // screens show comes from the database.
  pobi::ProviderContainer asHannah(pobi::ProviderContainer::Options{
      .overrides = {app::profileProvider.overrideWithValue(app::ProfileValue(profile(hannah, "housekeeper", "Hannah Reed"))),
                    app::supabaseClientProvider.overrideWithValue(hannahClient.get())}});
  // Read through Hannah's own client, so this also shows that a housekeeper can list the storage
  // areas. One location was inserted, and `areas[0]` is used below, hence the hard stop on any
  // other size.
  const QList<app::LostFoundStorage> areas =
      run(app::LostFoundRepository(hannahClient.get()).storages());
  ASSERT_EQ(areas.size(), 1);
  app::LostFoundFormScreen form(asHannah, std::nullopt);
  form.resize(390, 844);
  form.show();
  form.setCategory(app::LostFoundCategory::electronics);
  form.findChild<QPlainTextEdit*>(QStringLiteral("lf-name"))->setPlainText(QStringLiteral("Black phone"));
  form.setFoundAt(app::PlaceRef(app::FlatPlace{q(flat)}), QStringLiteral("Rose 4"));
  form.setStorage(areas[0]);
  const QByteArray photo = jpeg();
  // The same bytes serve as the photo and as its poster. The save is expected to leave two objects
  // in storage, which is counted below.
  form.setPhoto(app::PickedPhoto{.name = QStringLiteral("phone.jpg"), .bytes = photo,
                                 .mimeType = QStringLiteral("image/jpeg"), .posterBytes = photo});
  run(form.save());
  const std::string id = form.itemId().toStdString();
  ASSERT_FALSE(id.empty());
  // In SQL, joining text with a null gives null, so one missing column is enough to fail the whole
  // comparison.
  EXPECT_EQ(superuserValue("select created_by::text || ' ' || logged_by_name || ' ' || found_place_name || ' ' || "
                           "left_place_name from public.lost_found_items where id = $1", {id}),
            hannah.id + " Hannah Reed Rose 4 Back office");
  const std::string photoPath = superuserValue("select photo_path from public.lost_found_items where id = $1", {id});
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the path begins with the organisation's id and a slash.
  EXPECT_EQ(photoPath.rfind(org.id + "/", 0), 0u) << photoPath;
  EXPECT_EQ(superuserValue("select count(*) from storage.objects where bucket_id = 'lost-found' and name like $1",
                           {org.id + "/%"}), "2") << "the photo and its thumbnail";

  // The manager's log: the item waits, with its thumbnail link; collecting moves it.
  pobi::ProviderContainer asMax(pobi::ProviderContainer::Options{
      .overrides = {app::profileProvider.overrideWithValue(app::ProfileValue(profile(max, "manager", "Max Field"))),
                    app::supabaseClientProvider.overrideWithValue(maxClient.get())}});
  app::LostFoundScreen log(asMax);
  log.resize(390, 844);
  log.show();
  // The log loads its list asynchronously, and `first()` on the next line needs an item to be
  // there.
  ASSERT_TRUE(pobitest::waitUntil([&] { return log.shownItems().size() == 1; }, 10000));
  // This is a copy, taken while the item still waits. It keeps its uncollected state when the log
  // changes.
  const app::LostFoundItem logged = log.shownItems().first();
  EXPECT_EQ(logged.name, QStringLiteral("Black phone"));
  ASSERT_TRUE(logged.photoThumbPath);
  // The link is asked for as Max, so a thumbnail uploaded by Hannah has to be within the manager's
  // reach too.
  EXPECT_FALSE(run(app::LostFoundRepository(maxClient.get()).signedUrl(*logged.photoThumbPath)).isEmpty());

  run(log.setCollected(logged, true));
  log.setTab(app::LostFoundTab::collected);
  // The size is tested first so that `first()` is not called on an empty list while the tab is
  // still filling.
  ASSERT_TRUE(pobitest::waitUntil([&] {
    return log.shownItems().size() == 1 && log.shownItems().first().collectedByName == QStringLiteral("Max Field");
  }, 10000));
  // Kept as text for the last check: a second collection that overwrote the time would change this
  // value.
  const std::string collectedAt = superuserValue("select collected_at::text from public.lost_found_items where id = $1", {id});
  EXPECT_NE(collectedAt, "<null>");

  // Hannah cannot collect, and a second collection by the office is refused, not doubled.
  std::exception_ptr refused;
  // The exception is kept as a pointer because `lostFoundRefusal` takes one and turns it into the
  // sentence the user reads.
  try {
    run(app::LostFoundRepository(hannahClient.get()).setCollected(q(id), true));
  } catch (...) {
    refused = std::current_exception();
  }
  EXPECT_EQ(app::lostFoundRefusal(app::uiTexts(), refused), app::uiTexts().lostFoundOnlyOffice());
  // Max was allowed to collect a moment ago, so his role cannot be the reason here: the item being
  // collected already is.
  EXPECT_THROW(run(app::LostFoundRepository(maxClient.get()).setCollected(q(id), true)), pobi::PostgrestException);
  EXPECT_EQ(superuserValue("select collected_at::text from public.lost_found_items where id = $1", {id}), collectedAt);
}

}  // namespace lost_found_live
