#pragma once
// The region of a sheet or card that holds the caller's content. Content with a natural height
// takes it and scrolls, with faded edges, once taller than the room; content that fills its parent
// gets exactly the room. On a phone sheet a downward drag that starts with the content at its top
// moves the whole sheet, so a sheet can be pulled closed from anywhere in it.

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

class QScrollArea;

namespace app {

class GlassScrollFade;
class SheetDrag;

// Whether content may be laid out at its natural height (and scroll in the room), or fills the
// room it is given (it expands vertically, as a list does).
[[nodiscard]] bool sheetContentMayGrow(const QWidget* content);

// Follows a pointer's recent positions and gives the velocity it was moving at, in points per
// second, from the last 100 ms.
class DragVelocity {
 public:
  void reset() { samples_.clear(); }
  void add(qint64 ms, double y);
  [[nodiscard]] double velocity() const;

 private:
  std::vector<std::pair<qint64, double>> samples_;
};

class SheetRoom : public QWidget {
  Q_OBJECT
 public:
  // `drag` is none on a desktop card and on sheets that are not dismissible.
  SheetRoom(QWidget* content, SheetDrag* drag, QWidget* parent = nullptr);

  [[nodiscard]] QWidget* content() const { return content_; }
  // Gives the content up (to the body of another form): the room is left empty.
  [[nodiscard]] QWidget* takeContent();
  [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }
  [[nodiscard]] bool overflowing() const { return overflowing_; }
  [[nodiscard]] bool pulling() const { return pulling_; }
  // The room content takes at a width: its natural height, or its size hint when it fills.
  [[nodiscard]] int naturalHeight(int width) const;

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override { return naturalHeight(w); }
  [[nodiscard]] QSize sizeHint() const override;

  // The part of a pointer drag `dy` (positive downward) that the content still scrolls by; the rest
  // moved the sheet.
  double take(double dy);
  // The user's drag ended with a vertical velocity.
  void settle(double velocity);

 signals:
  // The content's natural height may have changed.
  void contentResized();

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  class FitOrGrow;
  void layOutContent();
  void scrollBy(double dy);
  QPointer<QWidget> content_;
  QPointer<SheetDrag> drag_;
  QScrollArea* scroll_;
  FitOrGrow* holder_;
  GlassScrollFade* fade_;
  bool overflowing_ = false;
  bool laying_ = false;
  bool pulling_ = false;
  // The pointer drag on the content: where it last was, and its recent samples for the velocity.
  bool pressed_ = false;
  bool moved_ = false;
  double lastY_ = 0;
  double scrollRemainder_ = 0;
  DragVelocity velocity_;
};

}  // namespace app
