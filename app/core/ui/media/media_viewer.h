#pragma once
// The frame every full-screen viewer wears (black page, close and save discs, caption strip, the
// fade of a drag-to-dismiss) and the one way a viewer opens: a full-window route of its own, which
// nothing beneath an open viewer can stack a second one onto.
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>


namespace app {

class PatientBusy;
class SpringAnimation;

// The viewers' sizes; colours are black and white at the opacities beside them.
namespace ViewerMetrics {
inline constexpr double kDisc = 44;
inline constexpr double kDiscGlyph = 22;
inline constexpr double kDiscOpacity = 0.45;
inline constexpr int kBarMargin = 12;
inline constexpr double kBusy = 20;
inline constexpr double kCaptionText = 13;
inline constexpr double kCaptionOpacity = 0.54;
inline constexpr int kCaptionPadding = 10;
inline constexpr double kRing = 28;
inline constexpr double kMutedText = 0.7;
inline constexpr int kVideoCaptionBottom = 64;
inline constexpr double kPlayCircle = 72;
inline constexpr int kRingLateMs = 500;
inline constexpr double kWheelZoomStep = 1.15;
inline constexpr double kKeyPan = 48;
}  // namespace ViewerMetrics

// Opens `viewer` over the whole window; completes when it closes, or at once (deleting the viewer)
// when a viewer is on top and `context` does not sit inside it.
QCoro::Task<void> pushMediaViewer(QWidget* context, QWidget* viewer, bool seeThrough = false);
// Whether `w` sits inside an open viewer's route.
[[nodiscard]] bool isInMediaViewer(const QWidget* w);
// Closes the viewer that holds `w`.
void closeMediaViewer(QWidget* w);

// A white glyph on a black disc at 45 %: the close and action buttons of the frame.
class ViewerDisc : public QAbstractButton {
  Q_OBJECT
 public:
  ViewerDisc(LumoGlyph glyph, const QString& name, const QString& tip, QWidget* parent = nullptr);
  void setBusy(bool busy);
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  LumoGlyph glyph_;
  bool busy_ = false;
  bool hover_ = false;
  PatientBusy* spinner_ = nullptr;
};

// White text at 70 % in the middle of a viewer, with an optional text button under it (a retry).
class ViewerWords : public QWidget {
  Q_OBJECT
 public:
  ViewerWords(const QString& name, const QString& text, QWidget* parent = nullptr);
  void setText(const QString& text);
  // Adds the button under the text.
  QAbstractButton* addButton(const QString& name, const QString& label, std::function<void()> onTap);
  [[nodiscard]] QAbstractButton* button() const { return button_; }
  [[nodiscard]] QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QString text_;
  QAbstractButton* button_ = nullptr;
};

// The brass waiting ring of a viewer; a late one stays invisible for its first 300 ms.
[[nodiscard]] QWidget* makeViewerRing(const QString& name, QWidget* parent);
void showViewerRing(QWidget* ring, bool late);
void hideViewerRing(QWidget* ring);

class MediaViewerShell : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QWidget* content = nullptr;
    QString actionKey;
    QString actionLabel;
    std::function<void(QWidget* actionButton)> action;
    std::optional<QString> caption;
    int captionBottom = 0;
    // The vertical drag offset of a viewer that can be dragged away; none for the others.
    SpringAnimation* drop = nullptr;
  };
  explicit MediaViewerShell(Options options, QWidget* parent = nullptr);

  [[nodiscard]] static double fadeFor(double offset, double height);

  void setBusy(bool busy);
  void setCaption(std::optional<QString> caption);
  [[nodiscard]] double fade() const { return fade_; }
  [[nodiscard]] ViewerDisc* actionButton() const { return action_; }
  [[nodiscard]] ViewerDisc* closeButton() const { return close_; }
  [[nodiscard]] QWidget* content() const { return o_.content; }

 signals:
  // The content took a new size: the viewer lays out what it holds.
  void contentResized(QSize size);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent*) override;

 private:
  void follow();
  void layoutChildren();
  void takeFocus();
  Options o_;
  double offset_ = 0;
  double fade_ = 0;
  ViewerDisc* close_;
  ViewerDisc* action_;
  QWidget* captionStrip_;
};

}  // namespace app
