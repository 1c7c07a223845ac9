#pragma once
// A row of chips or tabs wider than its room: it scrolls sideways, keeps the chosen one in sight
// and fades the edge beyond which more chips lie, on either side and in either direction.

#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace app {

class ChipStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFade = 28;
  // `row` keeps its natural width; `side` is the room kept beside the chosen chip when it is revealed.
  ChipStrip(QWidget* row, int side = 16, QWidget* parent = nullptr);
  // The chip to keep in sight: revealed now and after every resize.
  void setChosen(QWidget* chip);
  void setFadeColor(const QColor& c);
  [[nodiscard]] QScrollArea* area() const { return area_; }
  [[nodiscard]] QWidget* chosen() const { return chosen_; }
  // Whether the start (left) and end (right) edges on screen fade, as painted now.
  [[nodiscard]] bool fadesLeft() const;
  [[nodiscard]] bool fadesRight() const;

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  class Fades;
  void reveal();
  void scrollTo(QWidget* chip);
  QScrollArea* area_;
  QWidget* row_;
  Fades* fades_;
  QPointer<QWidget> chosen_;
  int side_;
};

}  // namespace app
