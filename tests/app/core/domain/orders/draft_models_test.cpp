// A request's status from its answers and steps, who it waits for, when deleting it ends a repeat,
// how rows read, and what the create and update calls send.
#include "app/core/domain/orders/data/draft_models.h"
#include "app/core/domain/orders/data/drafts_repository.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using namespace app;

// The parse result is dereferenced unchecked, so the text has to be a full ISO instant with its
// offset, as in "2026-03-01T10:00:00Z".
pobi::Instant at(const char* iso) { return *pobi::Instant::parse(QString::fromLatin1(iso)); }

// People written as "role:user:answer" with answer "a" approved, "d" declined, "-" none.
DraftRequest request(const char* id, std::initializer_list<const char*> people, bool placed = false,
                     bool received = false) {
  // Every request gets the same creation time, and each answer or step set below reuses it, so a
  // status here depends on which times are present and not on their order.
  DraftRequest r;
  r.id = QString::fromLatin1(id);
  r.createdAt = at("2026-03-01T10:00:00Z");
  int n = 0;
  for (const char* p : people) {
    // The split keeps empty parts, so ":w:-" gives an empty role, user "w" and answer "-". An
    // entry needs both colons, because parts[2] is read below.
    const QStringList parts = QString::fromLatin1(p).split(QLatin1Char(':'));
    // The user comes before the role in the struct, the reverse of the written order. Ids count
    // from "1" anew in each request, and both answer times start empty, so "-" needs no branch of
    // its own.
    DraftPerson person{QString::number(++n), parts[1], parts[0], std::nullopt, std::nullopt};
    if (parts[2] == QLatin1String("a")) person.approvedAt = r.createdAt;
    if (parts[2] == QLatin1String("d")) person.declinedAt = r.createdAt;
    r.people << person;
  }
  // The two steps are set independently, which lets a case be received without having been placed.
  if (placed) r.placedAt = r.createdAt;
  if (received) r.receivedAt = r.createdAt;
  return r;
}

TEST(DraftModels, StatusFollowsTheAnswersAndTheSteps) {
  // The status and the completeness of the approval are separate questions. With no approver the
  // approval counts as complete, yet the status stays open. A received time outranks an approver
  // who hasn't answered: that case reads received, with complete still false and 0 approved. One
  // decline outweighs an approval beside it, though the approval is still counted, giving declined
  // with 1.
  struct Case {
    const char* what;
    DraftRequest r;
    DraftStatus status;
    bool complete;
    int approved;
  } cases[] = {
      {"no people", request("1", {}), DraftStatus::open, true, 0},
      {"viewers only", request("2", {"viewer:v:-", ":w:-"}), DraftStatus::open, true, 0},
      {"one of two approved", request("3", {"approver:a:a", "approver:b:-"}), DraftStatus::pending, false, 1},
      {"one declined outweighs", request("4", {"approver:a:a", "approver:b:d"}), DraftStatus::declined, false, 1},
      {"every approver approved", request("5", {"approver:a:a", "approver:b:a", "viewer:c:-"}), DraftStatus::approved,
       true, 2},
      {"placed", request("6", {"approver:a:a"}, true), DraftStatus::placed, true, 1},
      {"received without placed", request("7", {"approver:a:-"}, false, true), DraftStatus::received, false, 0},
      {"an approver spelt otherwise is a viewer", request("8", {"Approver:a:-"}), DraftStatus::open, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.r.status(), c.status) << c.what;
    EXPECT_EQ(c.r.approvalComplete(), c.complete) << c.what;
    EXPECT_EQ(c.r.approvedCount(), c.approved) << c.what;
  }
}

TEST(DraftModels, WhoARequestWaitsForAndWhenDeletingEndsARepeat) {
  // User "me" has an open answer in 1 and 4, has declined 2 and only views 3. In 4 another
  // approver is open as well, and that doesn't hold the request back from "me".
  const QList<DraftRequest> all{request("1", {"approver:me:-"}), request("2", {"approver:me:d"}),
                                request("3", {"viewer:me:-"}), request("4", {"approver:you:-", "approver:me:-"})};
  QStringList ids;
  for (const DraftRequest& r : awaitingMyApproval(all, QStringLiteral("me"))) ids << r.id;
  EXPECT_EQ(ids, QStringList({"1", "4"}));
  // Without a known user nothing waits, even though the list has open approvers.
  EXPECT_TRUE(awaitingMyApproval(all, std::nullopt).isEmpty());

  // This request stands for one that rule r1 has produced; the link is its repeatId, not its
  // position or people.
  DraftRequest made = request("9", {});
  made.repeatId = QStringLiteral("r1");
  // Each rule names the request it repeats: r1 repeats request 1 and is active, r2 repeats request
  // 2 and has ended.
  const QList<DraftRepeat> rules{{QStringLiteral("r1"), QStringLiteral("1"), DraftRepeatFreq::weekly, QDate(2026, 3, 2), true},
                                 {QStringLiteral("r2"), QStringLiteral("2"), DraftRepeatFreq::daily, QDate(2026, 3, 2), false}};
  // True needs three things together: a rule whose template is this request, that rule still
  // active, and no request in the list made by it. Each check below takes one of them away.
  EXPECT_TRUE(deleteStopsARepeat(QStringLiteral("1"), rules, all));
  EXPECT_FALSE(deleteStopsARepeat(QStringLiteral("1"), rules, all + QList<DraftRequest>{made})) << "it made another";
  EXPECT_FALSE(deleteStopsARepeat(QStringLiteral("2"), rules, all)) << "an ended rule";
  EXPECT_FALSE(deleteStopsARepeat(QStringLiteral("3"), rules, all)) << "no rule's template";
}

TEST(DraftModels, RowsReadWithTheirDefaults) {
  // The row leaves out the number, the lines and the people, and gives its updates oldest first,
  // so the reading itself has to supply the defaults and the order.
  const QJsonObject row{{"id", "r"},
                        {"org_id", "o"},
                        {"created_at", "2026-03-01T10:00:00+00:00"},
                        {"needed_by", "2026-03-01"},
                        {"draft_request_updates",
                         QJsonArray{QJsonObject{{"id", "u1"}, {"request_id", "r"}, {"body", "old"},
                                                {"created_at", "2026-03-01T10:00:00Z"}},
                                    QJsonObject{{"id", "u2"}, {"request_id", "r"}, {"body", "new"},
                                                {"created_at", "2026-03-02T10:00:00Z"}}}}};
  const DraftRequest r = DraftRequest::fromJson(row);
  EXPECT_EQ(r.seq, 0);
  EXPECT_TRUE(r.lines.isEmpty() && r.people.isEmpty());
  EXPECT_EQ(r.neededBy, QDate(2026, 3, 1));
  ASSERT_EQ(r.updates.size(), 2);
  EXPECT_EQ(r.updates[0].body, QStringLiteral("new")) << "newest first";
  // The organisation has no default: a row without it throws instead of reading as an empty id.
  QJsonObject noOrg = row;
  noOrg.remove("org_id");
  EXPECT_THROW((void)DraftRequest::fromJson(noOrg), RowFormatError);

  // A null frequency and an unknown one such as "yearly" both read as once, so a rule isn't taken
  // to repeat on a schedule the code doesn't know.
  for (const auto& [freq, read] : std::vector<std::pair<QJsonValue, DraftRepeatFreq>>{
           {QJsonValue("monthly"), DraftRepeatFreq::monthly}, {QJsonValue("once"), DraftRepeatFreq::once},
           {QJsonValue(), DraftRepeatFreq::once}, {QJsonValue("yearly"), DraftRepeatFreq::once}}) {
    // The row has no active key and a null creator. It is still accepted, and the rule counts as
    // active.
    const DraftRepeat rule = DraftRepeat::fromJson(
        {{"id", "x"}, {"org_id", "o"}, {"request_id", "r"}, {"created_by", QJsonValue()}, {"freq", freq},
         {"next_run", "2026-03-31"}});
    EXPECT_EQ(rule.freq, read);
    EXPECT_TRUE(rule.active);
  }
}

TEST(DraftModels, TheCallsSendTheSupplierAsTypedAndAPlaceOnlyWithItsLabel) {
  // The first line is free text without an item id, the second points at item i1.
  const QList<DraftLineInput> lines{{std::nullopt, QStringLiteral("Soap"), 2}, {QStringLiteral("i1"), QStringLiteral("Bleach"), 1}};
  // A label is passed here without a place, and user "a" is both an approver and a viewer.
  const QJsonObject noPlace = DraftsRepository::requestArgs(
      "r", {"a"}, lines, QStringLiteral("https://maps.example"), QDate(2026, 2, 28), std::nullopt,
      QStringLiteral("Harbour"), QStringLiteral(" Acme "), {"v", "a"});
  // The spaces around the name survive, so trimming isn't done on this side.
  EXPECT_EQ(noPlace["p_supplier"], " Acme ");
  // On a const object a missing key reads as undefined, which isNull() does not accept. Both keys
  // must therefore be sent with an explicit null.
  EXPECT_TRUE(noPlace["p_place_label"].isNull() && noPlace["p_location"].isNull());
  EXPECT_EQ(noPlace["p_needed_by"], "2026-02-28");
  EXPECT_EQ(noPlace["p_lines"].toArray().size(), 2);
  EXPECT_TRUE(noPlace["p_lines"].toArray()[0].toObject()["item_id"].isNull());
  EXPECT_EQ(noPlace["p_viewer_ids"].toArray().size(), 2) << "merging is the server's";
  // A building fills its own id field and brings the label along, while the flat field is still
  // sent, as null.
  const QJsonObject building = DraftsRepository::requestArgs(
      "r", {}, {}, std::nullopt, std::nullopt, PlaceRef(BuildingPlace{QStringLiteral("b1")}), QStringLiteral("Harbour"),
      QString(), {});
  EXPECT_EQ(building["p_building_option_id"], "b1");
  EXPECT_TRUE(building["p_flat_id"].isNull());
  EXPECT_EQ(building["p_place_label"], "Harbour");
}

}  // namespace
