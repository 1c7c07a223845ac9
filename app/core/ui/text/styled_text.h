#pragma once
// A text view in a type-scale style: wraps with the style's line height (never ending a paragraph
// on a line of one word), cuts after a number of lines with an ellipsis, or shrinks to fit one line.

#include "app/core/theme/app_type.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class StyledText : public QWidget {
  Q_OBJECT
 public:
  // `style` is asked again at every paint, so colours follow the theme's mode.
  using StyleFn = std::function<TextStyle()>;
  StyledText(QString text, StyleFn style, QWidget* parent = nullptr);

  void setText(const QString& text);
  [[nodiscard]] const QString& text() const { return text_; }
  void setStyle(StyleFn style);
  [[nodiscard]] TextStyle style() const { return style_(); }
  void setAlignment(Qt::Alignment a);
  void setMaxLines(int lines);     // 0: unlimited
  // One line, scaled down to the width when too wide; never below the floor (pixels) when one is
  // set, where the words wrap as far as the height allows.
  void setShrinkToFit(bool on);
  [[nodiscard]] bool shrinksToFit() const { return shrink_; }
  void setShrinkFloor(double pixels);  // 0: none
  void setNoWrap(bool on);         // one line, cut with an ellipsis
  // Wrapped lines of about one length: a title leaves no word alone on its last line.
  void setBalanced(bool on);

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  // The lines a text of one paragraph per line break takes when it does not wrap.
  [[nodiscard]] int hardLines() const;
  QString text_;
  StyleFn style_;
  Qt::Alignment align_ = Qt::AlignLeading | Qt::AlignTop;
  int maxLines_ = 0;
  bool shrink_ = false;
  double shrinkFloor_ = 0;
  bool noWrap_ = false;
  bool balanced_ = false;
};

}  // namespace app
