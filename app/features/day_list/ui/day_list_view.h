#pragma once
// The day list's rows as a model and a painted delegate, so a day of thousands of flats scrolls
// without a widget per flat and a change of one flat repaints only its entry.

#include "app/core/domain/day_list/logic/day_list_rows.h"
#include "app/core/domain/day_list/logic/day_list_totals.h"
#include "app/core/orgs/profiles_by_id.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QList>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QTimer;

namespace app {

// A building (not a flat) on a person's day: a place of a round, or a handyman's job there.
struct BuildingEntry {
  AssigneeKind kind = AssigneeKind::cleaning;
  QString label;
  QString personId;
  Progress progress = Progress::notStarted;
  QString recordId;
  bool operator==(const BuildingEntry&) const = default;
};

struct DayListEntry {
  enum class Kind { heading, flat, building };
  Kind kind = Kind::flat;
  // The view key: "flat-card-" + flat id, "section-" + title, "subsection-…", "building-round-" + label.
  QString key;
  DayListRow row;
  QList<TotalLine> linen;
  bool selected = false;
  // The signed-in member may check the flat's cleaning now, or open its latest check.
  bool canCheck = false;
  bool canOpenCheck = false;
  // Headings and building cards.
  QString title;
  int count = 0;
  bool indent = false;
  bool pinGlyph = false;
  QString assignKey;  // the heading's assign pill; empty without one
  QList<DayListRow> groupRows;
  QList<BuildingEntry> buildings;
  int gapBelow = 8;

  // Everything the entry paints, hashed: equal keys and signatures draw the same.
  [[nodiscard]] size_t signature() const;
};

class DayListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit DayListModel(QObject* parent = nullptr);
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Same entries in the same order: only the entries that paint differently are announced.
  // Anything else: the list starts over.
  void setEntries(QList<DayListEntry> entries);
  // The entries at `rows` only (same keys, in place); the ones that paint differently are announced.
  void updateEntries(const QList<DayListEntry>& entries, const QList<int>& rows);
  [[nodiscard]] const DayListEntry& entry(int row) const { return entries_[row]; }
  [[nodiscard]] const QList<DayListEntry>& entries() const { return entries_; }
  [[nodiscard]] int rowOfKey(const QString& key) const { return byKey_.value(key, -1); }
  // Entries announced by the last setEntries; -1 after a new start.
  [[nodiscard]] int lastChanged() const { return lastChanged_; }
  // Repaints every entry (the people's names or the busy state changed).
  void repaintAll();

 private:
  QList<DayListEntry> entries_;
  QList<size_t> signatures_;
  QHash<QString, int> byKey_;
  int lastChanged_ = -1;
};

// What a tap on an entry's parts asks for; the screen wires them.
struct DayListHooks {
  std::function<void(const DayListRow&)> onStatus;
  std::function<void(const DayListRow&)> onEta;
  std::function<void(const DayListRow&)> onClearEta;
  std::function<void(const DayListRow&)> onAssign;
  std::function<void(const DayListRow&)> onCheck;
  std::function<void(const DayListAssignee&)> onOpenRound;
  std::function<void(const DayListAssignee&)> onAssigneeMenu;
  std::function<void(const DayListRow&)> onToggleSelect;
  // Shift with a click or Enter: every flat from the last one toggled to this one.
  std::function<void(const DayListRow&)> onSelectRange;
  std::function<void(const QList<DayListRow>&, const QString&)> onAssignMany;
  std::function<void(const BuildingEntry&, const QString&)> onRemoveBuilding;
  std::function<void(const BuildingEntry&)> onBuildingEntryMenu;
};

class DayListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  enum class Part { none, card, status, eta, assign, chip, headingAssign, buildingRemove, buildingEntry, check };
  struct Hit {
    Part part = Part::none;
    int index = -1;  // the chip or building line
  };

  explicit DayListDelegate(QListView* view);
  void setProfiles(ProfilesById profiles) {
    profiles_ = std::move(profiles);
    ++profilesSerial_;
  }
  void setHooks(DayListHooks hooks) { hooks_ = std::move(hooks); }
  // The zone check times are written in.
  void setViewerZone(QString zone) { zone_ = std::move(zone); }
  void setState(bool busy, bool selecting);
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] bool selecting() const { return selecting_; }
  // Wide rows instead of cards.
  [[nodiscard]] bool wide() const;

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  // Where a part of an entry lies in the view; an empty box when the entry has no such part.
  [[nodiscard]] QRect partRect(const QModelIndex& index, Part part, int n = 0) const;
  [[nodiscard]] Hit hitAt(const QModelIndex& index, const QPoint& pos) const;
  // Enter on the current entry: the flat's status, or the heading's assign pill.
  void activate(const QModelIndex& index, bool range = false);
  // The menu of the person's work under `pos` (view coordinates).
  void openMenu(const QModelIndex& index, const QPoint& pos);
  [[nodiscard]] QString nameOf(const QString& personId) const;

 private:
  struct Layout;
  [[nodiscard]] Layout layoutOf(const DayListEntry& e, int width) const;
  [[nodiscard]] QRect mirrored(const QRect& r, const QRect& box) const;
  void paintEntry(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  QListView* view_;
  ProfilesById profiles_;
  QString zone_;
  DayListHooks hooks_;
  bool busy_ = false;
  bool selecting_ = false;
  mutable QHash<QString, std::pair<size_t, QSize>> sizes_;
  int profilesSerial_ = 0;
  // The entries' pictures while the list is pulled past an end, by entry key.
  struct Picture {
    size_t key = 0;
    QImage image;
  };
  mutable QHash<QString, Picture> pulled_;
};

// The list view: keyboard, hover and focus of the painted entries.
class DayListView : public QListView {
  Q_OBJECT
 public:
  static constexpr int kHoldMs = 350;  // a press held this long picks a flat up
  explicit DayListView(QWidget* parent = nullptr);
  [[nodiscard]] DayListModel* dayModel() const { return model_; }
  [[nodiscard]] DayListDelegate* dayDelegate() const { return delegate_; }
  // Flats may be dragged to a new place; `onReorder` gets the flat's position among the flats
  // before and after the move.
  void setReorder(bool enabled, std::function<void(int from, int to)> onReorder);
  [[nodiscard]] bool reorderEnabled() const { return reorder_; }
  [[nodiscard]] std::optional<int> draggedRow() const { return dragging_ ? std::optional(pressRow_) : std::nullopt; }
  // The hold, for tests: picks up the flat under the pointer as a held press would.
  void pickUp();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  [[nodiscard]] int flatOrdinal(int modelRow) const;
  [[nodiscard]] int dropRow(QPoint pos) const;
  DayListModel* model_;
  DayListDelegate* delegate_;
  bool reorder_ = false;
  std::function<void(int, int)> onReorder_;
  QTimer* hold_;
  int pressRow_ = -1;
  QPoint pressPos_;
  bool dragging_ = false;
  int dropAt_ = -1;
};

}  // namespace app
