// The app's announcement repository against the local backend: the manager posts to the housekeepers
// as chosen people; the handyman's list never holds it; the housekeeper marks it seen twice and
// acknowledges it twice, and one receipt results, which the author reads.
#include "app/core/domain/announcements/data/announcement_repository.h"
#include "platform/backend/errors.h"
#include "tests/support/member_client.h"

#include <gtest/gtest.h>

namespace announcement_live {

using pobitest::run;
using pobitest::superuserValue;

// A manager and two workers are each signed in with a client and repository of their own, so each
// call runs with that member's rights. The manager's two posts, one for a chosen worker and one
// for everyone, are compared through what the two workers can list, mark and read. The steps build
// on each other: the marks need the first post, the receipts need the marks, and archiving comes
// last because it empties a list checked earlier. The helpers turn the test support's std::string
// ids into QString and lists into titles.
QString q(const std::string& s) { return QString::fromStdString(s); }

QStringList titles(const QList<app::Announcement>& list) {
  QStringList out;
  for (const app::Announcement& a : list) out << a.title;
  return out;
}

TEST(AnnouncementLive, APostToTheHousekeepersIsNotTheHandymansAndItsReceiptIsWrittenOnce) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  const auto& max = org.byRole("manager");
  const auto& hannah = org.byRole("worker", 0);
  const auto& harry = org.byRole("worker", 1);
  auto maxClient = pobitest::signedIn(max);
  auto hannahClient = pobitest::signedIn(hannah);
  auto harryClient = pobitest::signedIn(harry);
  const app::AnnouncementRepository maxRepo(maxClient.get()), hannahRepo(hannahClient.get()),
      harryRepo(harryClient.get());

  // The spaces around title and body are there to be trimmed before the post is stored.
  const app::Announcement toHousekeepers = run(maxRepo.post(app::AnnouncementAudience::custom, QStringLiteral("  Linen day  "),
                                                            QStringLiteral(" Bring the bags down. "), q(max.id), q(org.id),
                                                            {q(hannah.id)}));
  EXPECT_EQ(toHousekeepers.title, QStringLiteral("Linen day"));
  EXPECT_EQ(toHousekeepers.body, QStringLiteral("Bring the bags down."));
  EXPECT_EQ(toHousekeepers.recipientIds, QStringList{q(hannah.id)}) << "the chosen people, though the insert read none";
  // A person is passed although the audience is everyone. The count is taken as superuser, past
  // the row rules, so "0" means no rows and not hidden ones.
  const app::Announcement forAll = run(maxRepo.post(app::AnnouncementAudience::all, QStringLiteral("Team lunch"), QString(),
                                                    q(max.id), q(org.id), {q(hannah.id)}));
  EXPECT_EQ(superuserValue("select count(*)::text from public.announcement_recipients where announcement_id = $1",
                           {forAll.id.toStdString()}),
            "0")
      << "a post for everyone writes no people";

  EXPECT_EQ(titles(run(harryRepo.active())), QStringList{QStringLiteral("Team lunch")});
  // The later post comes first, and the comparison checks that order too.
  EXPECT_EQ(titles(run(hannahRepo.active())), QStringList({QStringLiteral("Team lunch"), QStringLiteral("Linen day")}));
  // Harry was not chosen, so his mark has to fail loudly instead of being dropped.
  EXPECT_THROW(run(harryRepo.markRead(toHousekeepers.id, q(org.id))), pobi::PostgrestException);

  run(hannahRepo.markSeen(toHousekeepers.id, q(org.id)));
  run(hannahRepo.markSeen(toHousekeepers.id, q(org.id)));  // the row is there: no failure
  EXPECT_TRUE(run(hannahRepo.myReadIds(q(hannah.id))).isEmpty()) << "seen is not acknowledged";
  run(hannahRepo.markRead(toHousekeepers.id, q(org.id)));
  run(hannahRepo.markRead(toHousekeepers.id, q(org.id)));
  // A set cannot show duplicates; the receipt count of 1 below proves that four marks left one
  // row.
  EXPECT_EQ(run(hannahRepo.myReadIds(q(hannah.id))), QSet<QString>{toHousekeepers.id});
  const QList<app::ReadReceipt> receipts = run(maxRepo.readsFor(toHousekeepers.id));
  ASSERT_EQ(receipts.size(), 1);
  EXPECT_EQ(receipts[0].profileId, q(hannah.id));
  // Asking for another member's receipts gives an empty list, not an error.
  EXPECT_TRUE(run(harryRepo.readsFor(toHousekeepers.id)).isEmpty());

  run(maxRepo.archive(forAll.id));
  EXPECT_EQ(titles(run(harryRepo.active())), QStringList{}) << "archived posts leave the list";
}

}  // namespace announcement_live
