#pragma once
// The seek track of playback: shows how far a recording has played, takes taps and drags, says
// where the pointer is while dragging, and offers 5-second steps to assistive technology and the
// arrow keys. The caller draws the track.
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class MediaScrubber : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    std::function<void(qint64 ms)> onSeek;
    std::function<void(qint64 ms)> onScrub;
    std::function<void()> onScrubStart;
    // Draws the track for a fraction 0..1; `dragging` while a drag runs.
    std::function<void(QPainter& p, const QRectF& box, double fraction, bool dragging)> track;
    int height = 44;
  };
  explicit MediaScrubber(Options options, QWidget* parent = nullptr);

  void setState(qint64 positionMs, qint64 durationMs, bool enabled);
  [[nodiscard]] bool live() const;
  // The fraction shown now.
  [[nodiscard]] double fraction() const;
  [[nodiscard]] bool dragging() const { return drag_.has_value(); }
  [[nodiscard]] QSize sizeHint() const override;
  // Assistive steps: the position plus or minus 5 s.
  void stepBy(int direction);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;

 private:
  [[nodiscard]] double fractionAt(double x) const;
  [[nodiscard]] qint64 at(double fraction) const;
  void seek(qint64 ms);
  void endDrag();
  Options o_;
  qint64 position_ = 0;
  qint64 duration_ = 0;
  bool enabled_ = true;
  std::optional<double> drag_;
  bool pressed_ = false;
  double pressX_ = 0;
};

}  // namespace app
