#pragma once
// Drawing freehand lines on a still photo before it goes into a chat, with what the crop page shares:
// decoding for editing, fitting a picture into a box, painting a turned picture, and the pages' dark
// chrome. Strokes are kept in picture coordinates (0 to 1), so they stay on their spot at any size;
// Done renders them into a new image at the decoded picture's size. The original stays untouched.
#include "app/core/media/picked_photo.h"
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QPainter;

namespace app {

class AppLocalizations;

enum class MarkupPen { white, ink, brass, red };
[[nodiscard]] QColor markupPenColor(MarkupPen pen);
[[nodiscard]] QString markupPenLabel(const AppLocalizations& t, MarkupPen pen);
[[nodiscard]] QString markupPenName(MarkupPen pen);

struct MarkupStroke {
  MarkupPen pen = MarkupPen::red;
  QList<QPointF> points;  // picture coordinates, 0 to 1
  bool operator==(const MarkupStroke&) const = default;
};

// At most 1600 pixels on the longer side; raises when the bytes do not decode.
QCoro::Task<QImage> decodeForEditing(QByteArray bytes);
// Where content fitted whole and centred lies in a box at the origin.
[[nodiscard]] QRectF fitRectFor(QSizeF content, QSizeF box);
// The picture with the strokes, into the rectangle; strokes are 1.2 % of its longer side wide.
void paintMarkup(QPainter& p, const QImage& picture, const QRectF& rect, const QList<MarkupStroke>& strokes);
// The picture turned clockwise by quarter turns, filling the rectangle.
void paintTurned(QPainter& p, const QImage& picture, const QRectF& rect, int quarterTurns);
// A new photo of the finished picture: JPEG unless the original may see through, then PNG.
QCoro::Task<PickedPhoto> encodeEdited(QImage picture, PickedPhoto original, const char* noBytes);
// The picture with every stroke, at its own size.
[[nodiscard]] QImage bakeMarkup(const QImage& picture, const QList<MarkupStroke>& strokes);

// The dark chrome of the photo pages: a round glass button and a brass (or quiet) pill.
class PhotoDisc : public QWidget {
  Q_OBJECT
 public:
  PhotoDisc(LumoGlyph glyph, const QString& label, std::function<void()> onTap, const QString& key,
            QWidget* parent = nullptr);
  void setAction(std::function<void()> onTap);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  LumoGlyph glyph_;
  std::function<void()> onTap_;
};

class PhotoPill : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString label;
    std::function<void()> onTap;
    std::optional<LumoGlyph> glyph;
    bool busy = false;
    bool quiet = false;
    QString key;
  };
  explicit PhotoPill(Options options, QWidget* parent = nullptr);
  void setOptions(Options options);
  [[nodiscard]] bool enabledPill() const { return o_.onTap && !o_.busy; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  Options o_;
};

// What both photo pages stand in: the dark window, a top bar (close, the title, one quiet pill at the
// end), a body with a spinner until the picture decodes, and a foot row for the page's own tools.
struct PhotoPageTop {
  QString title;
  QString closeKey;
  std::function<void()> onClose;
  PhotoPill* trailing = nullptr;
  std::optional<QMargins> titleMargins;
};
struct PhotoPageFrame {
  QWidget* body = nullptr;
  QWidget* bottom = nullptr;
  QHBoxLayout* bottomRow = nullptr;
};
PhotoPageFrame buildPhotoPageFrame(QWidget* page, const PhotoPageTop& top);
// Puts the canvas where the spinner was or, without one, the words that the picture did not decode.
void settlePhotoPageBody(QWidget* body, QWidget* canvas, const QString& failed);
// Hands the result back once and takes the page off the navigator.
void leavePhotoPage(QWidget* page, std::function<void(std::optional<PickedPhoto>)>& onDone,
                    std::optional<PickedPhoto> result);

class PhotoMarkupPage : public QWidget {
  Q_OBJECT
 public:
  using OnDone = std::function<void(std::optional<PickedPhoto>)>;
  explicit PhotoMarkupPage(PickedPhoto photo, OnDone onDone = {}, QWidget* parent = nullptr);
  [[nodiscard]] bool decoded() const { return !picture_.isNull(); }
  [[nodiscard]] bool loadFailed() const { return failed_; }
  [[nodiscard]] const QList<MarkupStroke>& strokes() const { return strokes_; }
  [[nodiscard]] MarkupPen pen() const { return pen_; }
  void setPen(MarkupPen pen);
  void setOnDone(OnDone onDone) { onDone_ = std::move(onDone); }
  // Pointer handling, in canvas points.
  void start(QPointF at);
  void extend(QPointF at);
  void undo();
  QCoro::Task<void> finish();
  // Canvas point to picture coordinates, held inside the picture.
  [[nodiscard]] QPointF normalised(QPointF at) const;
  [[nodiscard]] QWidget* canvas() const;

 private:
  class Canvas;
  QCoro::Task<void> decode();
  void refresh();
  void done(std::optional<PickedPhoto> result);
  PickedPhoto photo_;
  OnDone onDone_;
  QImage picture_;
  bool failed_ = false;
  bool busy_ = false;
  bool finishing_ = false;
  QList<MarkupStroke> strokes_;
  MarkupPen pen_ = MarkupPen::red;
  Canvas* canvas_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* bottom_ = nullptr;
  PhotoPill* undo_ = nullptr;
  PhotoPill* done_ = nullptr;
  QWidget* pens_ = nullptr;
};

// Pushes a photo page over the whole window; completes with what the page hands back, or none when
// it goes without a word.
QCoro::Task<std::optional<PickedPhoto>> pushPhotoPage(QWidget* context, QWidget* page,
                                                      std::function<void(std::function<void(std::optional<PickedPhoto>)>)> bind);

// A new photo when Done was pressed with at least one stroke; none otherwise.
QCoro::Task<std::optional<PickedPhoto>> showPhotoMarkupPage(QWidget* context, PickedPhoto photo);

}  // namespace app
