/*
 * Rules without any widget code: a query is normalised once and then tested against texts, and
 * taps change a PickedIds owned by the caller. The limited variants check the maximum first and
 * then hand over to the unlimited ones, so a refused tap leaves the selection untouched.
 */
#include "app/core/ui/pickers/picker_rules.h"

#include <QRegularExpression>

namespace app {

QString pickerQuery(const QString& fieldText) { return fieldText.trimmed().toLower(); }

bool matchesQuery(const QString& query, std::initializer_list<QString> texts) {
  if (query.isEmpty()) return true;
  for (const QString& t : texts)
    if (t.toLower().contains(query)) return true;
  return false;
}

PickedIds::PickedIds(const QSet<QString>& ids) {
  for (const QString& id : ids) add(id);
}

PickedIds::PickedIds(const QStringList& ids) {
  for (const QString& id : ids) add(id);
}

// The list keeps the order and the set answers contains(). Both change together, so a repeated id
// keeps its first position and size() counts distinct ids.
void PickedIds::add(const QString& id) {
  if (set_.contains(id)) return;
  set_.insert(id);
  order_ << id;
}

void PickedIds::remove(const QString& id) {
  if (set_.remove(id)) order_.removeOne(id);
}

void PickedIds::toggle(const QString& id) {
  if (contains(id))
    remove(id);
  else
    add(id);
}

void PickedIds::clear() {
  set_.clear();
  order_.clear();
}

bool groupPicked(const QSet<QString>& groupIds, const PickedIds& picked) {
  if (groupIds.isEmpty()) return false;
  for (const QString& id : groupIds)
    if (!picked.contains(id)) return false;
  return true;
}

void tapGroup(PickedIds& picked, const QSet<QString>& groupIds) {
  if (groupPicked(groupIds, picked)) {
    for (const QString& id : groupIds) picked.remove(id);
    return;
  }
  // QSet iterates in no defined order, so ids() has no meaningful order after a group tap.
  picked.clear();
  for (const QString& id : groupIds) picked.add(id);
}

// With a maximum of 3 and three ids picked, a fourth is refused while a tap on one of the three
// still unticks it.
bool tapLimited(PickedIds& picked, const QString& id, std::optional<int> max) {
  if (max && !picked.contains(id) && picked.size() >= *max) return false;
  picked.toggle(id);
  return true;
}

// Only the group's size is compared, because tapGroup replaces the selection instead of adding to
// it: with a maximum of 5 and 4 picked, a new group of 3 passes and leaves 3.
bool tapGroupLimited(PickedIds& picked, const QSet<QString>& groupIds, std::optional<int> max) {
  if (max && !groupPicked(groupIds, picked) && groupIds.size() > *max) return false;
  tapGroup(picked, groupIds);
  return true;
}

PickedIds limitedPreselection(const QSet<QString>& selected, const QStringList& itemIds, std::optional<int> max) {
  if (!max || selected.size() <= *max) return PickedIds(selected);
  // With a maximum of 2, items a, b, c, d and a, c, d selected, this yields a, c.
  PickedIds out;
  for (const QString& id : itemIds) {
    if (out.size() >= *max) break;
    if (selected.contains(id) && !out.contains(id)) out.add(id);
  }
  return out;
}

QString peopleGroupKey(const QString& label) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  return QStringLiteral("people-group-") + label.toLower().replace(space, QStringLiteral("-"));
}

bool flatMatches(const QString& query, const QString& name, const std::optional<QString>& address,
                 const std::optional<QString>& buildingLabel) {
  if (query.isEmpty()) return true;
  if (matchesQuery(query, {name, address.value_or(QString())})) return true;
  const QString building = buildingLabel.value_or(QString()).trimmed();
  return !building.isEmpty() && building.toLower().contains(query);
}

std::optional<QString> flatLine(const std::optional<QString>& callerLine, const std::optional<QString>& buildingLabel) {
  if (callerLine) return callerLine;
  const QString building = buildingLabel.value_or(QString()).trimmed();
  if (building.isEmpty()) return std::nullopt;
  return building;
}

}  // namespace app
