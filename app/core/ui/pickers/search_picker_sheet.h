#pragma once
// The generic many-of picker: any list of values with their ids, labels and optional subtitles; the
// user searches, ticks values (up to an optional maximum), may use shortcut rows, and confirms with
// Done. Built from the frame list pieces.

#include "app/core/ui/pickers/picker_rules.h"
#include "app/core/ui/pickers/team_shortcuts.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {

class GlassSearchField;

// An item without its value, as the sheet shows it.
struct SearchPickEntry {
  QString id;
  QString label;
  std::optional<QString> subtitle;
  // The view before the label (a group's own picture); none, or none made: the label's initials,
  // when the sheet shows avatars.
  std::function<QWidget*()> leading{};
};

struct SearchPickerOptions {
  QString title{};
  std::vector<SearchPickEntry> items{};
  QSet<QString> selectedIds{};
  std::vector<PickerShortcut> shortcuts{};
  bool showAvatar = true;
  std::optional<int> maxSelected{};
  std::optional<QString> tooManyText{};  // shown when the maximum refuses a tick
};

class SearchPickerSheet : public QWidget {
  Q_OBJECT
 public:
  explicit SearchPickerSheet(SearchPickerOptions options, QWidget* parent = nullptr);
  // The matching entries' ids in the order shown: picked ones first.
  [[nodiscard]] QStringList matches() const;
  [[nodiscard]] const PickedIds& picked() const { return picked_; }
  [[nodiscard]] GlassSearchField* search() const { return search_; }
  void tapItem(const QString& id);
  void tapShortcut(int index);
  // The picked ids in the order of the items.
  [[nodiscard]] QStringList result() const;

 private:
  void rebuild();
  SearchPickerOptions o_;
  PickedIds picked_;
  GlassSearchField* search_;
  QWidget* list_;
};

// The picked entries' ids in the order of the items, or none when dismissed.
QCoro::Task<std::optional<QStringList>> showSearchPickerEntries(QWidget* context, SearchPickerOptions options);

template <typename T>
QCoro::Task<std::optional<std::vector<T>>> showSearchPickerMulti(
    QWidget* context, std::function<QString(const T&)> idOf, std::vector<T> items,
    std::function<QString(const T&)> labelOf, QString title, std::optional<int> maxSelected = {},
    QSet<QString> selectedIds = {}, std::vector<PickerShortcut> shortcuts = {}, bool showAvatar = true,
    std::function<std::optional<QString>(const T&)> subtitleOf = {}, std::optional<QString> tooManyText = {},
    std::function<QWidget*(const T&)> leadingOf = {}) {
  SearchPickerOptions o;
  o.title = std::move(title);
  for (const T& item : items)
    o.items.push_back({idOf(item), labelOf(item), subtitleOf ? subtitleOf(item) : std::nullopt,
                       leadingOf ? std::function<QWidget*()>([leadingOf, item] { return leadingOf(item); })
                                 : std::function<QWidget*()>()});
  o.selectedIds = std::move(selectedIds);
  o.shortcuts = std::move(shortcuts);
  o.showAvatar = showAvatar;
  o.maxSelected = maxSelected;
  o.tooManyText = std::move(tooManyText);
  const std::optional<QStringList> ids = co_await showSearchPickerEntries(context, std::move(o));
  if (!ids) co_return std::nullopt;
  std::vector<T> out;
  for (const T& item : items)
    if (ids->contains(idOf(item))) out.push_back(item);
  co_return std::optional<std::vector<T>>(std::move(out));
}

}  // namespace app
