#pragma once
// The small views of stored media: the thumbnail of a photo or a video's poster with every state a
// download can be in, the time-stamped tile of a proof or job photo, the tile of an upload that
// waits in a batch, and the square that stands for a PDF.
#include "app/core/media/batch_upload.h"
#include "platform/backend/instant.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"

#include <QByteArray>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace pobi {
class WatchScope;
}

namespace app {

class AppLocalizations;
class BusySpinner;

// What a media tile draws at which size: its spinners, glyphs, badges, stamp and radii, so a tile
// reads the same in a message, a task and a proof grid; their colours sit beside them in the source.
namespace MediaTileMetrics {
inline constexpr double kWideThumb = 120;  // from here on a failure explains itself and offers a retry
inline constexpr int kResizeFactor = 3;    // thumbnails decode at three times their width
inline constexpr double kSpinner = 24;
inline constexpr double kFailedGlyph = 28;
inline constexpr double kMutedGlyphShare = 0.45;
inline constexpr double kTileRadius = 12;
inline constexpr double kBadgeRadius = 6;
inline constexpr double kBadgeGlyph = 12;
inline constexpr double kStampText = 11;
inline constexpr double kPendingSpinner = 22;
inline constexpr double kPendingGlyph = 24;
inline constexpr double kDismissDisc = 22;
inline constexpr double kDismissGlyph = 12;
inline constexpr double kRetryText = 12;
inline constexpr double kPdfSide = 48;
inline constexpr double kPdfText = 12.5;
inline constexpr double kPdfSpinner = 18;
inline constexpr int kSpinnerFadeMs = 500;
}  // namespace MediaTileMetrics

class MediaThumb : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    std::optional<QString> storagePath;            // none: the placeholder
    std::optional<pobi::AsyncValue<QString>> link;  // the caller's signed-link provider state
    // The signed link's provider in `container`, watched by the thumb itself: a link that lands after
    // the thumb was built fills it whether or not its page builds again, and a retry refreshes it.
    // When given it stands for `link`.
    std::optional<pobi::FutureProvider<QString>> linkProvider;
    pobi::ProviderContainer* container = nullptr;
    bool video = false;
    double width = 104;
    std::optional<double> height;  // none: square
    double cornerRadius = 0;
    std::optional<QByteArray> microPreview;
    bool playBadge = false;
    std::function<void()> onRetry;  // run after every retry; callers refresh their link in it
  };

  explicit MediaThumb(Inputs inputs, QWidget* parent = nullptr);
  ~MediaThumb() override;

  void setInputs(Inputs inputs);
  [[nodiscard]] int attempt() const { return attempt_; }
  // Whether the photo or poster itself is drawn (not a placeholder, a spinner or a failure).
  [[nodiscard]] bool showsPicture() const { return content_ == Content::picture && !picture_.isNull(); }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  enum class Content { picture, waiting, failed, muted };

  void watch(const std::optional<QString>& path);
  // Follows the link provider of the inputs, if any: its state now, and the scope that hears of changes.
  void followLinkOf(Inputs& inputs);
  // A new state of the link: a failed thumb tries the new link at once.
  void takeLink(std::optional<pobi::AsyncValue<QString>> link);
  [[nodiscard]] bool canRefreshLink() const;
  // Decides what shows and starts a load when one is due.
  void refresh();
  void retry();
  void scheduleAttempt();
  QCoro::Task<void> load(int attempt);
  [[nodiscard]] bool linkFailed() const;
  [[nodiscard]] bool large() const;
  void layoutChildren();

  Inputs in_;
  int attempt_ = 0;
  std::optional<QString> watched_;
  pobi::WatchScope* linkWatch_ = nullptr;
  std::optional<pobi::AsyncValue<QString>> watchedLink_;
  bool takingInputs_ = false;
  bool failed_ = false;
  bool shown_ = false;
  bool attemptScheduled_ = false;
  int loadingAttempt_ = -1;
  QPixmap picture_;
  Content content_ = Content::muted;
  bool retryOffered_ = false;
  QImage tiny_;

  QWidget* waiting_;
  QWidget* tinyView_;
  BusySpinner* ring_;
  QVariantAnimation* ringFade_;
  QWidget* failedView_;
  QWidget* retryView_;
  QWidget* badge_;
};

// A square photo of a proof or a job with its time and a badge saying where it came from.
class StampedMediaTile : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    std::function<void()> onRetry;
    std::optional<QString> storagePath;
    std::optional<pobi::AsyncValue<QString>> link;
    std::optional<pobi::FutureProvider<QString>> linkProvider;  // as the thumb's
    pobi::ProviderContainer* container = nullptr;
    bool video = false;
    bool takenInApp = false;
    pobi::Instant time;
    QString zone;  // the viewer's
    QString stampKey;
    double side = 104;
  };
  explicit StampedMediaTile(Inputs inputs, QWidget* parent = nullptr);
  [[nodiscard]] MediaThumb* thumb() const { return thumb_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Inputs in_;
  MediaThumb* thumb_;
  QLabel* stamp_;
  QWidget* badge_;
  QWidget* overlay_ = nullptr;
  int stripHeight_ = 0;
};

// The tile of a photo or video that waits in a batch upload: turning while it uploads; red, with a
// retry strip and a remove button, when it failed.
class PendingMediaTile : public QWidget {
  Q_OBJECT
 public:
  PendingMediaTile(PendingUpload upload, QString target, double side, QWidget* parent = nullptr);

  // Asks before a failed upload is let go; true only when the member confirms. Replaceable (tests).
  static std::function<QCoro::Task<bool>(QWidget* from, const AppLocalizations& texts)> confirmRemoval;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QCoro::Task<void> decodePicture();
  QCoro::Task<void> askToRemove();
  PendingUploads* uploads() const;

  PendingUpload upload_;
  QString target_;
  double side_;
  QPixmap picture_;
};

// A small square that stands for a PDF; it does not react while busy or without an action.
class PdfSquare : public QWidget {
  Q_OBJECT
 public:
  PdfSquare(const QString& key, bool busy, std::function<void()> onTap, QWidget* parent = nullptr);
  void setBusy(bool busy);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool busy_;
  std::function<void()> onTap_;
  BusySpinner* spinner_;
};

}  // namespace app
