/*
 * Parses backend rows into order-request types and derives from them what the screens ask.
 * DraftRequest::fromJson reads a request together with its embedded lines, people and updates,
 * each through its own fromJson. Status, approval counts and place are worked out from the stored
 * fields on each call, so there is no second copy to keep in step. The free functions at the end
 * work on lists already loaded and ask the server nothing.
 */
#include "app/core/domain/orders/data/draft_models.h"

#include <QJsonArray>

#include <algorithm>

namespace app {

namespace {

// Only null or a missing key means no date. Any other value goes to workDate, the reader the
// required next_run uses, so a malformed date is not taken for an absent one.
std::optional<QDate> optDay(const JsonRow& r, const QString& key) {
  const QJsonValue v = r.value(key);
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  return r.workDate(key);
}

// A missing or null key gives an empty list, while a value of another kind is reported through
// fail. An element that is not an object reaches T::fromJson as an empty object, because toObject
// returns one.
template <typename T>
QList<T> embeddedRows(const JsonRow& r, const QString& key) {
  const QJsonValue v = r.value(key);
  QList<T> out;
  if (v.isNull() || v.isUndefined()) return out;
  if (!v.isArray()) r.fail(key, "a list");
  for (const QJsonValue& row : v.toArray()) out.append(T::fromJson(row.toObject()));
  return out;
}

}  // namespace

QString wireOf(DraftRepeatFreq freq) {
  switch (freq) {
    case DraftRepeatFreq::daily: return QStringLiteral("daily");
    case DraftRepeatFreq::weekly: return QStringLiteral("weekly");
    case DraftRepeatFreq::monthly: return QStringLiteral("monthly");
    case DraftRepeatFreq::once: break;
  }
  return QStringLiteral("once");
}

DraftRepeatFreq draftRepeatFreqFromWire(const QJsonValue& value) {
  // Comparing through wireOf keeps the spelling in one place. A new frequency has to be added to
  // this list as well as to wireOf, or it reads back as once.
  for (DraftRepeatFreq f : {DraftRepeatFreq::daily, DraftRepeatFreq::weekly, DraftRepeatFreq::monthly})
    if (value.isString() && value.toString() == wireOf(f)) return f;
  return DraftRepeatFreq::once;
}

DraftLine DraftLine::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "draft_request_lines row");
  (void)r.text(QStringLiteral("request_id"));
  return {r.text(QStringLiteral("id")), r.optText(QStringLiteral("item_id")), r.text(QStringLiteral("label")),
          r.requiredWholeNumber(QStringLiteral("quantity"))};
}

DraftPerson DraftPerson::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "draft_request_people row");
  (void)r.text(QStringLiteral("request_id"));
  // The values fill the struct by position. Several neighbours share a type, such as approvedAt
  // and declinedAt, so reordering the members without this list would still compile and swap them.
  return {r.text(QStringLiteral("id")), r.text(QStringLiteral("user_id")), r.text(QStringLiteral("role")),
          r.optInstant(QStringLiteral("approved_at")), r.optInstant(QStringLiteral("declined_at"))};
}

DraftUpdate DraftUpdate::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "draft_request_updates row");
  (void)r.text(QStringLiteral("request_id"));
  return {r.text(QStringLiteral("id")), r.text(QStringLiteral("body")), r.optText(QStringLiteral("created_by")),
          r.instant(QStringLiteral("created_at"))};
}

DraftRequest DraftRequest::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "draft_requests row");
  DraftRequest d;
  d.id = r.text(QStringLiteral("id"));
  (void)r.text(QStringLiteral("org_id"));
  d.seq = r.wholeNumber(QStringLiteral("seq"), 0);
  d.createdBy = r.optText(QStringLiteral("created_by"));
  d.createdAt = r.instant(QStringLiteral("created_at"));
  d.neededBy = optDay(r, QStringLiteral("needed_by"));
  d.supplier = r.optText(QStringLiteral("supplier"));
  d.lines = embeddedRows<DraftLine>(r, QStringLiteral("draft_request_lines"));
  d.people = embeddedRows<DraftPerson>(r, QStringLiteral("draft_request_people"));
  d.editedAt = r.optInstant(QStringLiteral("edited_at"));
  d.updates = embeddedRows<DraftUpdate>(r, QStringLiteral("draft_request_updates"));
  // The repository asks for the updates without an order, so newest first is established here. The
  // sort is stable: two updates with the same microsecond keep the order they arrived in.
  std::stable_sort(d.updates.begin(), d.updates.end(), [](const DraftUpdate& a, const DraftUpdate& b) {
    return a.createdAt.epochMicros() > b.createdAt.epochMicros();
  });
  d.placedAt = r.optInstant(QStringLiteral("placed_at"));
  d.placedBy = r.optText(QStringLiteral("placed_by"));
  d.receivedAt = r.optInstant(QStringLiteral("received_at"));
  d.receivedBy = r.optText(QStringLiteral("received_by"));
  d.flatId = r.optText(QStringLiteral("flat_id"));
  d.buildingOptionId = r.optText(QStringLiteral("building_option_id"));
  d.placeLabel = r.optText(QStringLiteral("place_label"));
  d.location = r.optText(QStringLiteral("location"));
  d.repeatId = r.optText(QStringLiteral("repeat_id"));
  return d;
}

QList<DraftPerson> DraftRequest::approvers() const {
  QList<DraftPerson> out;
  for (const DraftPerson& p : people)
    if (p.isApprover()) out << p;
  return out;
}

QList<DraftPerson> DraftRequest::viewers() const {
  QList<DraftPerson> out;
  for (const DraftPerson& p : people)
    if (!p.isApprover()) out << p;
  return out;
}

// With no approvers this is true, since all_of holds for an empty list. That is why status checks
// for an empty list before calling it.
bool DraftRequest::approvalComplete() const {
  const QList<DraftPerson> all = approvers();
  return std::all_of(all.begin(), all.end(), [](const DraftPerson& p) { return p.approvedAt.has_value(); });
}

// Counts approvers only; an approval time on a viewer's row does not add to it.
int DraftRequest::approvedCount() const {
  int n = 0;
  for (const DraftPerson& p : approvers()) n += p.approvedAt ? 1 : 0;
  return n;
}

// The order of the tests is the rule: received outranks placed, and both outrank the approvals, so
// a placed request stays placed even if an approver has declined.
DraftStatus DraftRequest::status() const {
  if (receivedAt) return DraftStatus::received;
  if (placedAt) return DraftStatus::placed;
  const QList<DraftPerson> all = approvers();
  if (all.isEmpty()) return DraftStatus::open;
  // One decline settles it whatever the others answered. With two approvers, one approved and one
  // declined gives declined; one approved and one silent gives pending; both approved gives
  // approved.
  if (std::any_of(all.begin(), all.end(), [](const DraftPerson& p) { return p.declinedAt.has_value(); }))
    return DraftStatus::declined;
  if (approvalComplete()) return DraftStatus::approved;
  return DraftStatus::pending;
}

// A flat wins if both ids are set. A request with only a label or a location has no place.
std::optional<PlaceRef> DraftRequest::place() const {
  if (flatId) return PlaceRef(FlatPlace{*flatId});
  if (buildingOptionId) return PlaceRef(BuildingPlace{*buildingOptionId});
  return std::nullopt;
}

DraftRepeat DraftRepeat::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "draft_request_repeats row");
  (void)r.text(QStringLiteral("org_id"));
  (void)r.optText(QStringLiteral("created_by"));
  return {r.text(QStringLiteral("id")), r.text(QStringLiteral("request_id")),
          draftRepeatFreqFromWire(r.value(QStringLiteral("freq"))), r.workDate(QStringLiteral("next_run")),
          r.flag(QStringLiteral("active"), true)};
}

DraftItem DraftItem::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "draft_items row");
  (void)r.text(QStringLiteral("org_id"));
  return {r.text(QStringLiteral("id")), r.optText(QStringLiteral("category_id")), r.text(QStringLiteral("label"))};
}

DraftCategory DraftCategory::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "draft_categories row");
  (void)r.text(QStringLiteral("org_id"));
  return {r.text(QStringLiteral("id")), r.text(QStringLiteral("label"))};
}

QList<DraftRequest> awaitingMyApproval(const QList<DraftRequest>& requests, const std::optional<QString>& myId) {
  QList<DraftRequest> out;
  // An empty id counts as no id; otherwise it would match a person row whose userId is empty.
  if (!myId || myId->isEmpty()) return out;
  for (const DraftRequest& r : requests)
    for (const DraftPerson& p : r.people)
      if (p.isApprover() && p.userId == *myId && !p.approvedAt && !p.declinedAt) {
        // Leaving the inner loop here lists a request once, even if two of its person rows match.
        out << r;
        break;
      }
  return out;
}

// A rule counts as having made something when another request carries its id in repeatId. Say rule
// A is active on request 7: if request 9 has repeatId A the answer is false, and if no other
// request has it the answer is true. The result rests entirely on the two lists passed in.
bool deleteStopsARepeat(const QString& requestId, const QList<DraftRepeat>& repeats, const QList<DraftRequest>& requests) {
  for (const DraftRepeat& rule : repeats) {
    if (!rule.active || rule.requestId != requestId) continue;
    const bool madeOthers = std::any_of(requests.begin(), requests.end(), [&](const DraftRequest& r) {
      return r.id != requestId && r.repeatId == rule.id;
    });
    if (!madeOthers) return true;
  }
  return false;
}

}  // namespace app
