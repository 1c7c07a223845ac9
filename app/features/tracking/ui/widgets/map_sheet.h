#pragma once
// The draggable sheet both map screens lay over the map: a handle, a header with a large number and
// the screen's list. It rests at the height its content needs (16 % to 42 % of the room), snaps to
// that rest, 16 % and 90 %, and carries the map's floating controls and the tile attribution just
// above its top edge.
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace app {

class AppLocalizations;
class StyledText;

// "Under 1m", "59m", "1h 1m".
[[nodiscard]] QString shortDuration(std::chrono::microseconds duration, const AppLocalizations& t);

class MapSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kSmallest = 0.16;
  static constexpr double kRest = 0.42;
  static constexpr double kLargest = 0.9;

  // Stands in `host` (the map's area) and follows its size; controls and attribution ride above it.
  MapSheet(QWidget* host, QWidget* controls, const QString& attribution);

  // Replaces the header and the body; the sheet fits its rest to them after this turn of the loop.
  void setContent(QWidget* header, QWidget* body);
  // While held the sheet is not fitted; the first fit after it moves by animation.
  void setHoldSize(bool hold);
  // At most this wide, at the start edge of a wider map (the day route on a desktop); none: the
  // map's whole width.
  void setMaxWidth(std::optional<int> width);
  // Up to the largest size, unless already at 0.89 or above.
  void raiseSheet();
  void jumpTo(double extent);

  [[nodiscard]] static double openFraction(double contentHeight, double availableHeight);
  [[nodiscard]] double extent() const { return extent_; }
  [[nodiscard]] std::optional<double> rest() const { return rest_; }
  [[nodiscard]] QList<double> snapSizes() const;
  [[nodiscard]] bool controlsShown() const;
  [[nodiscard]] QWidget* attributionLabel() const { return attribution_; }
  // The content changed inside a part handed before.
  void contentChanged() { scheduleFit(); }
  // Runs the fit now (tests, and after the host's size changes).
  void fit();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void setExtent(double e);
  void animateTo(double e);
  void place();
  void scheduleFit();
  [[nodiscard]] double contentHeight() const;

  QPointer<QWidget> host_;
  QWidget* controls_;
  QWidget* attribution_;
  QScrollArea* scroll_;
  QWidget* column_;
  QVBoxLayout* columnLayout_;
  QWidget* header_ = nullptr;
  QWidget* body_ = nullptr;
  double extent_ = kRest;
  std::optional<double> rest_;
  int lastHeight_ = 0;
  std::optional<int> maxWidth_;
  bool hold_ = false;
  bool animateNextFit_ = false;
  bool fitQueued_ = false;
  std::optional<double> dragFrom_;
  double dragExtent_ = 0;
  QVariantAnimation* anim_;
};

// The sheet's header: the large figure, its unit, an optional line under them, and an optional chip
// beside them (or under them when it does not fit).
class MapSheetHeader : public QWidget {
  Q_OBJECT
 public:
  MapSheetHeader(const QString& number, const QString& unit, std::optional<QString> line, QWidget* trailing,
                 std::optional<QString> trailingText = {}, double trailingSize = 13, QWidget* parent = nullptr);
  [[nodiscard]] bool trailingUnder() const { return under_; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void arrange(int width);
  QWidget* column_;
  QWidget* trailing_;
  QWidget* underMark_ = nullptr;
  double headerWidth_ = 0;
  double chipWidth_ = 0;
  bool under_ = false;
};

}  // namespace app
