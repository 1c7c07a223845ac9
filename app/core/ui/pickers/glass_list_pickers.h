#pragma once
// The glass pickers of lists: one item or several out of a caller-built list, any number of the
// organisation's members (with group rows), exactly one person, and buildings and flats. Each is a
// sheet with a search field; the caller's selection is copied when the sheet opens and never
// written back. A sheet closed any other way than by its own choice answers none.

#include "app/core/auth/profile.h"
#include "app/core/places/place_ref.h"
#include "app/core/ui/glyphs/lumo_icon.h"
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
class GlassSheetButton;

// ---- list pickers

// One entry of a list picker; `id` is the item's identity inside the picker.
template <typename T>
struct GlassListItem {
  T value{};
  QString id{};
  QString label{};
  std::optional<QString> line{};
  std::optional<LumoGlyph> glyph{};
};

// An entry without its value, as the sheet shows it.
struct ListPickEntry {
  QString id;
  QString label;
  std::optional<QString> line;
  std::optional<LumoGlyph> glyph;
};

class GlassListPicker : public QWidget {
  Q_OBJECT
 public:
  GlassListPicker(QString eyebrow, QString title, std::vector<ListPickEntry> items, const QSet<QString>& selected,
                  bool multi, std::optional<QString> searchHint, QWidget* parent = nullptr);
  [[nodiscard]] QStringList shownIds() const { return shown_; }
  [[nodiscard]] const PickedIds& chosen() const { return chosen_; }
  [[nodiscard]] GlassSearchField* search() const { return search_; }
  [[nodiscard]] GlassSheetButton* done() const { return done_; }

 private:
  void rebuild();
  void tap(const QString& id);
  std::vector<ListPickEntry> items_;
  bool multi_;
  PickedIds chosen_;
  QStringList shown_;
  GlassSearchField* search_;
  QWidget* list_;
  GlassSheetButton* done_ = nullptr;
};

// Single choice: the id, or none.
QCoro::Task<std::optional<QString>> showListPickerEntries(QWidget* context, QString eyebrow,
                                                          std::vector<ListPickEntry> items, QString title,
                                                          std::optional<QString> searchHint,
                                                          std::optional<QString> selectedId);
// Several: the chosen ids in the order of the items, or none.
QCoro::Task<std::optional<QStringList>> showListPickerEntriesMulti(QWidget* context, QString eyebrow,
                                                                   std::vector<ListPickEntry> items,
                                                                   QString searchHint, QString title,
                                                                   QSet<QString> selectedIds);

template <typename T>
std::vector<ListPickEntry> listPickEntries(const std::vector<GlassListItem<T>>& items) {
  std::vector<ListPickEntry> out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back({item.id, item.label, item.line, item.glyph});
  return out;
}

// The chosen item's value, or none when the sheet is dismissed.
template <typename T>
QCoro::Task<std::optional<T>> showGlassListPicker(QWidget* context, QString eyebrow, std::vector<GlassListItem<T>> items,
                                                  QString title, std::optional<QString> searchHint = {},
                                                  std::optional<QString> selectedId = {}) {
  std::vector<ListPickEntry> entries = listPickEntries(items);
  const std::optional<QString> id = co_await showListPickerEntries(context, std::move(eyebrow), std::move(entries),
                                                                   std::move(title), std::move(searchHint),
                                                                   std::move(selectedId));
  if (!id) co_return std::nullopt;
  for (const auto& item : items)
    if (item.id == *id) co_return std::optional<T>(item.value);
  co_return std::nullopt;
}

// The chosen items' values in the order of `items` (possibly none of them), or none when dismissed.
template <typename T>
QCoro::Task<std::optional<std::vector<T>>> showGlassListPickerMulti(QWidget* context, QString eyebrow,
                                                                    std::vector<GlassListItem<T>> items,
                                                                    QString searchHint, QString title,
                                                                    QSet<QString> selectedIds = {}) {
  std::vector<ListPickEntry> entries = listPickEntries(items);
  const std::optional<QStringList> ids = co_await showListPickerEntriesMulti(
      context, std::move(eyebrow), std::move(entries), std::move(searchHint), std::move(title), std::move(selectedIds));
  if (!ids) co_return std::nullopt;
  std::vector<T> out;
  for (const auto& item : items)
    if (ids->contains(item.id)) out.push_back(item.value);
  co_return std::optional<std::vector<T>>(std::move(out));
}

// ---- people

class GlassPeoplePicker : public QWidget {
  Q_OBJECT
 public:
  GlassPeoplePicker(QString eyebrow, QString title, std::vector<Profile> people,
                    std::function<QString(const Profile&)> nameOf, const QSet<QString>& selected,
                    std::vector<PickerShortcut> shortcuts, QWidget* parent = nullptr);
  [[nodiscard]] QStringList shownIds() const { return shown_; }
  [[nodiscard]] const PickedIds& chosen() const { return chosen_; }
  [[nodiscard]] bool groupOn(const PickerShortcut& shortcut) const;
  void tapGroup(const PickerShortcut& shortcut);
  [[nodiscard]] GlassSearchField* search() const { return search_; }
  [[nodiscard]] GlassSheetButton* done() const { return done_; }

 private:
  void rebuild();
  std::vector<Profile> people_;
  std::function<QString(const Profile&)> nameOf_;
  std::vector<PickerShortcut> shortcuts_;
  PickedIds chosen_;
  QStringList shown_;
  GlassSearchField* search_;
  QWidget* list_;
  GlassSheetButton* done_;
};

// The chosen member ids in the order of `people`, or none when dismissed.
QCoro::Task<std::optional<QStringList>> showGlassPeoplePicker(QWidget* context, QString eyebrow,
                                                              std::function<QString(const Profile&)> nameOf,
                                                              std::vector<Profile> people, QSet<QString> selectedIds,
                                                              QString title, std::vector<PickerShortcut> shortcuts = {});

// ---- one person

struct GlassPerson {
  QString id{};
  QString name{};
  std::optional<Profile> profile{};
  std::optional<QString> line{};
  bool placeholder = false;  // not a person (nobody yet): a plus disc, hidden while searching
};

class GlassPersonPicker : public QWidget {
  Q_OBJECT
 public:
  GlassPersonPicker(QString eyebrow, QString title, std::vector<GlassPerson> people, std::optional<QString> nowId,
                    QWidget* parent = nullptr);
  [[nodiscard]] QStringList shownIds() const { return shown_; }
  [[nodiscard]] GlassSearchField* search() const { return search_; }
  // The list's maximum height in a window `windowHeight` high.
  [[nodiscard]] static int maxListHeight(double windowHeight, double keyboard = 0, double topInset = 0);

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void rebuild();
  void fitHeight();
  std::vector<GlassPerson> people_;
  std::optional<QString> nowId_;
  QStringList shown_;
  GlassSearchField* search_;
  class ListBox;
  ListBox* panel_;
};

// The tapped entry's id (the empty text for a placeholder of that id), or none when dismissed.
QCoro::Task<std::optional<QString>> showGlassPersonPicker(QWidget* context, QString eyebrow,
                                                          std::vector<GlassPerson> people, QString title,
                                                          std::optional<QString> nowId = {});

// ---- places

// A building and a flat as the place picker lists them, built by the caller from its own records.
// `line` is the caller's second line for the flat, if any.
struct PickerBuilding {
  QString id;
  QString label;
};
struct PickerFlat {
  QString id;
  QString name;
  std::optional<QString> address;
  std::optional<QString> building;
  std::optional<QString> line;
};

class GlassPlacePicker : public QWidget {
  Q_OBJECT
 public:
  GlassPlacePicker(QString eyebrow, QString title, std::vector<PickerFlat> flats,
                   std::vector<PickerBuilding> buildings, const QSet<QString>& selectedFlatIds,
                   const QSet<QString>& selectedBuildingIds, bool single, QWidget* parent = nullptr);
  ~GlassPlacePicker() override;
  [[nodiscard]] QStringList shownKeys() const { return shown_; }
  [[nodiscard]] const PickedIds& chosenFlats() const { return flatsChosen_; }
  [[nodiscard]] const PickedIds& chosenBuildings() const { return buildingsChosen_; }
  [[nodiscard]] GlassSearchField* search() const { return search_; }
  // The chosen buildings in the order of `buildings`, then the chosen flats in the order of `flats`.
  [[nodiscard]] QList<PlaceRef> result() const;

 private:
  void rebuild();
  struct Lists;
  std::unique_ptr<Lists> lists_;
  bool single_;
  PickedIds flatsChosen_;
  PickedIds buildingsChosen_;
  QStringList shown_;
  GlassSearchField* search_;
  QWidget* list_;
};

// Single mode: a list of the one tapped place; otherwise what Done gives; none when dismissed.
QCoro::Task<std::optional<QList<PlaceRef>>> showGlassPlacePicker(
    QWidget* context, std::vector<PickerBuilding> buildings, QString eyebrow, std::vector<PickerFlat> flats,
    QString title, QSet<QString> selectedBuildingIds = {}, QSet<QString> selectedFlatIds = {}, bool single = false);

}  // namespace app
