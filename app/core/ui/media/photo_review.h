#pragma once
// The dark page on which a member looks over the photos and clips just taken, before they go
// anywhere: one large at a time with a strip of thumbnails, removing, asking for a retake or
// sending them on. It changes nothing itself; its answer tells the caller what to do.
#include "app/core/media/picked_photo.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class QScrollArea;

namespace app {

class ViewerDisc;

// The page's sizes; its colours are black and white at the opacities beside them in the source.
namespace ReviewMetrics {
inline constexpr int kBarHeight = 44;
inline constexpr int kMargin = 12;
inline constexpr double kTitleText = 17;
inline constexpr int kRetakeHeight = 44;
inline constexpr int kGap = 10;
inline constexpr int kStripHeight = 68;
inline constexpr int kThumb = 56;
inline constexpr double kThumbRadius = 8;
inline constexpr double kThumbBorder = 2;
inline constexpr int kThumbDecodeWidth = 168;
inline constexpr int kThumbGap = 10;
inline constexpr int kRemoveDisc = 20;
inline constexpr double kRemoveGlyph = 14;
inline constexpr int kRemoveOverhang = 6;
inline constexpr int kUploadHeight = 50;
inline constexpr double kPillGlyph = 18;
inline constexpr double kPillText = 15;
inline constexpr int kPillInset = 18;
inline constexpr int kBigDecodeWidth = 1080;
inline constexpr double kBigRadius = 22;
inline constexpr int kBigMargin = 16;
inline constexpr double kVideoGlyph = 56;
inline constexpr QSize kNoPosterBox{240, 320};
inline constexpr double kGrowFrom = 0.18;
inline constexpr int kLeaveMs = 150;
inline constexpr int kSwipe = 48;
}  // namespace ReviewMetrics

struct PhotoReviewAnswer {
  QList<PickedPhoto> kept;
  std::optional<int> retakeAt;  // an index into `kept`
  bool upload = false;
  bool operator==(const PhotoReviewAnswer&) const = default;
};

// Opens the page over the window and completes with its answer; a page closed any other way
// answers the items it was given, no retake, no upload. `origin` is the tapped tray in window
// coordinates: the page seems to rise from it.
QCoro::Task<PhotoReviewAnswer> showPhotoReviewPage(QWidget* context, QList<PickedPhoto> items,
                                                   std::optional<QRect> origin = std::nullopt);

// Where the page grows from, as an alignment (-1..1 on both axes) of the route: the origin's
// centre, or the bottom centre without an origin or a laid-out route.
[[nodiscard]] QPointF reviewZoomCentre(std::optional<QRect> originInRoute, QSize routeSize);

// The picture an item shows: a video's poster, else its bytes, at most `width` pixels wide; null
// for a video without a poster or bytes that cannot be read.
[[nodiscard]] QImage reviewPicture(const PickedPhoto& item, int width);

class PhotoReviewPage : public QWidget {
  Q_OBJECT
 public:
  explicit PhotoReviewPage(QList<PickedPhoto> items, QWidget* parent = nullptr);

  [[nodiscard]] const QList<PickedPhoto>& items() const { return items_; }
  [[nodiscard]] int current() const { return current_; }
  [[nodiscard]] std::optional<PhotoReviewAnswer> answer() const { return answer_; }

  // Makes item `i` the large one.
  void showItem(int i);
  // Asks, then takes item `i` off the page; the last one gone closes it.
  QCoro::Task<void> remove(int i);
  void retake();
  void upload();
  // The close disc, Escape and any back request.
  void closeAsked();

 signals:
  void answered();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void showEvent(QShowEvent*) override;

 private:
  void finish(PhotoReviewAnswer answer);
  void rebuildFoot();
  void layoutChildren();
  [[nodiscard]] QRect pagerRect() const;
  [[nodiscard]] const QImage& bigOf(int i);

  QList<PickedPhoto> items_;
  QList<std::optional<QImage>> bigs_;
  int current_ = 0;
  bool answered_ = false;
  std::optional<PhotoReviewAnswer> answer_;
  std::optional<QPoint> pressAt_;
  ViewerDisc* close_;
  QWidget* retake_;
  QWidget* upload_;
  QWidget* foot_ = nullptr;
  QScrollArea* strip_ = nullptr;
  QList<QWidget*> thumbs_;
};

}  // namespace app
