#pragma once
// Whether a tab's content is on screen, so hidden tabs can pause their work. A mark on a widget
// holds the flag; views read the nearest one and may listen to it.

#include <QObject>
#include <QWidget>

#include <functional>
#include <vector>

namespace app {

class ShownTab : public QObject {
  Q_OBJECT
 public:
  // Marks `w` (creating the mark on first use) with `shown`; listeners hear of changes only.
  static ShownTab* mark(QWidget* w, bool shown);
  // The nearest mark's flag; true when there is none.
  [[nodiscard]] static bool of(const QWidget* place);
  // False when `shown` is false, else `of(place)`.
  [[nodiscard]] static bool within(const QWidget* place, bool shown);
  // The nearest mark above `place` (itself included), or null.
  [[nodiscard]] static ShownTab* nearest(const QWidget* place);
  [[nodiscard]] bool shown() const { return shown_; }

 signals:
  void changed(bool shown);

 private:
  explicit ShownTab(QWidget* owner) : QObject(owner) {}
  bool shown_ = true;
};

// Builds each tab on its first showing and keeps it afterwards; only the selected one reads shown,
// and only while the stack itself is shown.
class LazyIndexedStack : public QWidget {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*()>;
  LazyIndexedStack(std::vector<Builder> children, int index = 0, QWidget* parent = nullptr);
  void setIndex(int index);
  [[nodiscard]] int index() const { return index_; }
  // The built child at `i`, or null when it has not been shown yet.
  [[nodiscard]] QWidget* builtAt(int i) const;
  [[nodiscard]] QWidget* slotAt(int i) const;

 protected:
  void showEvent(QShowEvent*) override;

 private:
  void sync();
  std::vector<Builder> builders_;
  std::vector<QWidget*> slots_;
  std::vector<QWidget*> built_;
  int index_;
  QMetaObject::Connection outer_;
};

// The destination content of a shell: shown only when selected, when every enclosing mark says
// shown and when its route is the top of its navigator.
class RouteShownTab : public QWidget {
  Q_OBJECT
 public:
  RouteShownTab(QWidget* child, bool shown, QWidget* parent = nullptr);
  void setShown(bool shown);
  void refresh();

 protected:
  void showEvent(QShowEvent*) override;

 private:
  bool shown_;
  QMetaObject::Connection outer_;
  std::vector<QMetaObject::Connection> navigators_;
};

}  // namespace app
