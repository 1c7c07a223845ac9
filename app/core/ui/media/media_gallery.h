#pragma once
// The full-screen viewer of a row of photos and videos: one item a page, moved by drag, keys or
// the arrows, photos zoomed by wheel, pinch or keys and panned while zoomed, the shown item saved,
// a video opened in the video viewer, and the page dragged down to close. Items bring their own
// signed-link function; photos show from the media cache when a copy is there.
#include "app/core/ui/media/media_viewer.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class SpringAnimation;
class MediaViewerShell;

struct MediaItem {
  // A signed link to the file; may fail.
  std::function<QCoro::Task<QString>()> link;
  std::optional<QString> name;
  // The storage path the media cache keeps the photo under; none for videos.
  std::optional<QString> cacheKey;
  std::optional<QString> caption;
  bool isVideo = false;
};

// The one way media opens: the gallery over `items` at `index`, with the screen beneath still
// painted while the page is dragged away. Completes when it closes.
QCoro::Task<void> openMediaGallery(QWidget* context, int index, QList<MediaItem> items);

class MediaPhotoPage;

class MediaGalleryScreen : public QWidget {
  Q_OBJECT
 public:
  MediaGalleryScreen(QList<MediaItem> items, int index, QWidget* parent = nullptr);
  ~MediaGalleryScreen() override;

  [[nodiscard]] int index() const { return index_; }
  [[nodiscard]] int count() const { return int(items_.size()); }
  [[nodiscard]] MediaViewerShell* shell() const { return shell_; }
  [[nodiscard]] bool saving() const { return saving_; }
  // Moves to a page (animated unless `now`).
  void showPage(int page, bool now = false);
  [[nodiscard]] MediaPhotoPage* photoPage(int page) const;

  // The drag the pages report, at rest (not zoomed): start, steps, release.
  void dragStart();
  void dragBy(QPointF step);
  void dragEnd(QPointF velocity, bool zoomed);
  [[nodiscard]] double stripOffset() const { return offset_; }
  [[nodiscard]] double dropOffset() const;
  [[nodiscard]] bool closing() const { return closing_; }

  // The page's link, none while unresolved; whether its request failed.
  [[nodiscard]] std::optional<QString> linkOf(int page) const;
  [[nodiscard]] bool linkFailed(int page) const { return failed_.contains(page); }
  void retryLink(int page);
  void play(int page);
  void save(QWidget* button);

 protected:
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  enum class Axis { none, horizontal, vertical };
  void resolve(int page);
  QCoro::Task<void> resolveRun(int page, int attempt);
  QCoro::Task<void> saveRun(QWidget* button);
  void prepareAround(int page);
  void layoutPages();
  void setOffset(double offset);
  void settleTo(int page, double velocity);
  void endDrop(bool zoomed, double vy);
  void pageChanged(int page);
  [[nodiscard]] double pageWidth() const;
  [[nodiscard]] double maxOffset() const;

  QList<MediaItem> items_;
  int index_;
  bool saving_ = false;
  QHash<int, QString> links_;  // the empty text marks a request under way
  QSet<int> failed_;
  QHash<int, int> attempts_;
  QList<QWidget*> pages_;
  MediaViewerShell* shell_;
  QWidget* deck_;
  SpringAnimation* settle_;
  SpringAnimation* drop_;
  double offset_ = 0;
  Axis axis_ = Axis::none;
  QPointF slop_;
  double raw_ = 0;
  int startPage_ = 0;
  bool closing_ = false;
  bool dragging_ = false;
  QPointF lastMove_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One photo page: the picture fitted and zoomable, with its waiting, failed and "cannot show" states.
class MediaPhotoPage : public QWidget {
  Q_OBJECT
 public:
  MediaPhotoPage(MediaGalleryScreen* gallery, int page, std::optional<QString> cacheKey, QWidget* parent = nullptr);
  ~MediaPhotoPage() override;

  enum class State { waiting, shown, failed, cannotShow };
  [[nodiscard]] State state() const;
  [[nodiscard]] double zoom() const { return zoom_; }
  [[nodiscard]] bool zoomed() const;
  [[nodiscard]] QPointF pan() const { return pan_; }
  void zoomBy(double factor, std::optional<QPointF> at = std::nullopt);
  void resetZoom();
  void panBy(QPointF step);
  // The gallery's link for this page changed (resolved, failed, retried).
  void linkChanged();
  void retryPicture();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void watch(std::optional<QString> key);
  void newAttempt();
  void againNextFrame();
  QCoro::Task<void> load(int attempt);
  void start();
  [[nodiscard]] QRectF pictureRect() const;
  void clampPan();
  void layoutStates();

  MediaGalleryScreen* gallery_;
  int page_;
  std::optional<QString> cacheKey_;
  std::optional<QString> watched_;
  std::optional<QString> lastLink_;
  int attempt_ = 0;
  int loading_ = -1;
  bool failed_ = false;
  bool cannotShow_ = false;
  bool queued_ = false;
  QPixmap picture_;
  double zoom_ = 1;
  QPointF pan_;
  bool pressed_ = false;
  bool panning_ = false;
  QPointF last_;
  QList<QPair<qint64, QPointF>> moves_;
  QWidget* ring_;
  QWidget* failedView_;
  QMetaObject::Connection comeBack_;
};

}  // namespace app
