// The repository against the local backend: a request made twice under one id is one request; its
// approver answers, the office places it, and a copy retried under one id is one copy.
#include "app/core/domain/orders/data/drafts_repository.h"
#include "tests/support/member_client.h"

#include <gtest/gtest.h>

namespace drafts_live {

using pobitest::run;
using pobitest::superuserValue;

// The test support hands out std::string, the repository takes QString.
QString q(const std::string& s) { return QString::fromStdString(s); }

TEST(DraftsLive, ARetriedRequestAndARetriedCopyAreMadeOnce) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& max = org.byRole("manager");
  const auto& ann = org.byRole("worker");
  auto annClient = pobitest::signedIn(ann);
  auto maxClient = pobitest::signedIn(max);
  const app::DraftsRepository asAnn(annClient.get());
  const app::DraftsRepository asMax(maxClient.get());
  // The id is drawn once, before the loop, so both attempts carry the same one. Drawing it inside
  // would make two separate requests.
  const QString id = q(superuserValue("select gen_random_uuid()"));
  const QList<app::DraftLineInput> lines{{std::nullopt, QStringLiteral("Bin bags"), 3}};
  for (int attempt = 0; attempt < 2; ++attempt)
    EXPECT_EQ(run(asAnn.createRequest(id, {q(max.id)}, lines, std::nullopt, QDate(2026, 3, 31), std::nullopt,
                                      std::nullopt, QStringLiteral("Acme"), {})),
              id);

  // Read as the manager, who is the request's one approver and hasn't answered yet.
  QList<app::DraftRequest> seen = run(asMax.requests());
  // The assertion stops the test before seen[0] is read from an empty list.
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen[0].status(), app::DraftStatus::pending);
  EXPECT_EQ(app::awaitingMyApproval(seen, q(max.id)).size(), 1);
  EXPECT_EQ(seen[0].lines.size(), 1);
  EXPECT_EQ(seen[0].seq, 1);

  // The approval goes in before the step. Afterwards both are present, and placed is the status
  // that shows.
  run(asMax.respond(true, id, q(max.id)));
  run(asMax.markStep(id, QStringLiteral("placed")));
  seen = run(asAnn.requests());
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen[0].status(), app::DraftStatus::placed);

  // The copy gets a fresh id of its own, again shared by both attempts.
  const QString copy = q(superuserValue("select gen_random_uuid()"));
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(run(asAnn.copyRequest(id, QDate(2026, 4, 30), copy)), copy);
  seen = run(asAnn.requests());
  ASSERT_EQ(seen.size(), 2);
  // The original is already placed, so a pending first entry means that the copy is listed ahead
  // of it.
  EXPECT_EQ(seen[0].status(), app::DraftStatus::pending) << "a copy asks its approvers again";
  EXPECT_EQ(seen[0].neededBy, QDate(2026, 4, 30));
}

}  // namespace drafts_live
