#pragma once
// The ring under a text field that fills as characters are used, and turns red with the count of
// those left once only a few remain.
#include "app/core/ui/fields/text_controller.h"

#include <QPointer>
#include <QWidget>

namespace app {

// Characters as a person counts them (grapheme clusters), so an emoji or an accented letter is one.
[[nodiscard]] int userCharacterCount(const QString& text);
// The start of `text` holding at most `max` such characters, never half of one.
[[nodiscard]] QString firstUserCharacters(const QString& text, int max);

class CharsLeft : public QWidget {
  Q_OBJECT
 public:
  CharsLeft(TextController* controller, int limit, int warnAt = 10, QWidget* parent = nullptr);

  [[nodiscard]] int used() const;
  [[nodiscard]] int left() const;
  [[nodiscard]] bool warning() const { return left() <= warnAt_; }
  [[nodiscard]] double fraction() const;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void labelIt();
  QPointer<TextController> controller_;
  int limit_;
  int warnAt_;
};

// The ring itself on a 22-point square: a track and, above a fraction of 0, a clockwise arc from the top.
void paintCharsRing(QPainter& p, const QRectF& square, double fraction, const QColor& color);

}  // namespace app
