#pragma once
// The search and selection rules the list, people, person, place and search pickers share: the
// query, plain substring matching, the insertion-ordered selection, group rows and a maximum.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace app {

// The field's text trimmed and lower-cased; empty matches everything.
[[nodiscard]] QString pickerQuery(const QString& fieldText);
// Whether any of the texts, lower-cased, contains the query (always for an empty query). No accent
// folding and no word starts: "e" does not find "é".
[[nodiscard]] bool matchesQuery(const QString& query, std::initializer_list<QString> texts);

// A picker's selection: ids in the order they were added. The caller's set is copied into it once
// and never written back.
class PickedIds {
 public:
  PickedIds() = default;
  explicit PickedIds(const QSet<QString>& ids);
  explicit PickedIds(const QStringList& ids);

  [[nodiscard]] bool contains(const QString& id) const { return set_.contains(id); }
  [[nodiscard]] int size() const { return int(order_.size()); }
  [[nodiscard]] bool isEmpty() const { return order_.isEmpty(); }
  [[nodiscard]] const QStringList& ids() const { return order_; }
  void add(const QString& id);
  void remove(const QString& id);
  void toggle(const QString& id);
  void clear();

 private:
  QStringList order_;
  QSet<QString> set_;
};

// A group row stands selected when it names members and every one of them is picked.
[[nodiscard]] bool groupPicked(const QSet<QString>& groupIds, const PickedIds& picked);
// A picked group is taken away (other ticks stay); any other tap replaces the whole selection by
// the group, so a group without members clears it.
void tapGroup(PickedIds& picked, const QSet<QString>& groupIds);
// Ticks or unticks one id; a new tick is refused (false) once `max` ids are picked.
bool tapLimited(PickedIds& picked, const QString& id, std::optional<int> max);
// tapGroup under a maximum: taking a picked group away is always allowed; a group with more members
// than `max` is refused (false) and changes nothing.
bool tapGroupLimited(PickedIds& picked, const QSet<QString>& groupIds, std::optional<int> max);
// The caller's preselection under a maximum: as it is when it fits; otherwise the ids of items, in
// the items' order, up to `max` (ids of no item count nowhere and are left out first).
[[nodiscard]] PickedIds limitedPreselection(const QSet<QString>& selected, const QStringList& itemIds,
                                            std::optional<int> max);

// Positions of `matching` with the picked ones first, each block in its given order.
template <typename Id>
[[nodiscard]] std::vector<int> pickedFirst(const std::vector<int>& matching, Id idOf, const PickedIds& picked) {
  std::vector<int> out;
  out.reserve(matching.size());
  for (int i : matching)
    if (picked.contains(idOf(i))) out.push_back(i);
  for (int i : matching)
    if (!picked.contains(idOf(i))) out.push_back(i);
  return out;
}

// "people-group-" and the label in lower case with each run of white space as one "-".
[[nodiscard]] QString peopleGroupKey(const QString& label);

// A flat is found by its name, its address or its (trimmed) building label.
[[nodiscard]] bool flatMatches(const QString& query, const QString& name, const std::optional<QString>& address,
                               const std::optional<QString>& buildingLabel);
// The second line of a flat's row: the caller's line, else the trimmed building label, else none.
[[nodiscard]] std::optional<QString> flatLine(const std::optional<QString>& callerLine,
                                              const std::optional<QString>& buildingLabel);

}  // namespace app
