#pragma once
// The settings-style lists of the app: a white card with a soft shadow holding rows between
// hairlines, each a title with an optional second line, a glyph well at the start and a trailing
// piece. Stateless views: callbacks are their only output.

#include "app/core/theme/app_type.h"
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {

class PressFeedback;

// The card's colours, shared with the other white cards of sheets.
namespace FrameLook {
[[nodiscard]] QColor cardBorder();
[[nodiscard]] QColor paleWell();
[[nodiscard]] QColor greyGlyph();
// White, radius 20, around `box`; the soft shadow lies outside the card (castCardShadow).
void paintCard(QPainter& p, const QRectF& box, double radius, const QWidget* place);
void castCardShadow(QWidget* card, double radius);
}  // namespace FrameLook

class FrameListCard : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    std::vector<QWidget*> rows{};  // taken over
    std::optional<QString> title{};
    std::optional<QString> subtitle{};
    std::function<void()> onAdd{};
    std::optional<QString> addLabel{};
    QString addKey{};
    QWidget* trailing = nullptr;  // ignored when an add action is given
  };
  explicit FrameListCard(Options options, QWidget* parent = nullptr);
  [[nodiscard]] bool hasHeader() const { return header_ != nullptr; }
  // Where hairlines are drawn (their top edges, in the card's coordinates).
  [[nodiscard]] std::vector<int> ruleTops() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* e) override;

 private:
  class Over;
  QWidget* header_ = nullptr;
  std::vector<QWidget*> rows_;
  Over* over_;
};

class FrameRow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString title{};
    std::optional<QString> line{};
    QWidget* lineView = nullptr;  // shown instead of the line
    QWidget* leading = nullptr;
    QWidget* trailing = nullptr;
    std::function<void()> onTap{};
    std::function<void()> onLongPress{};
    std::optional<TextStyle> titleStyle{};
    QString key{};
    QWidget* titleEnd = nullptr;  // on the title's line, after it; the title then keeps to one line
  };
  explicit FrameRow(Options options, QWidget* parent = nullptr);
  // None when the row takes no taps.
  [[nodiscard]] PressFeedback* press() const { return press_; }
  [[nodiscard]] bool showsLine() const { return showsLine_; }

 private:
  PressFeedback* press_ = nullptr;
  bool showsLine_ = false;
};

class FrameMenuRow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    LumoGlyph glyph = LumoGlyph::chevronNext;
    QString title{};
    std::optional<QString> subtitle{};
    int count = 0;
    QWidget* trailing = nullptr;
    std::function<void()> onTap{};
    QWidget* iconView = nullptr;
    QString key{};
  };
  explicit FrameMenuRow(Options options, QWidget* parent = nullptr);
  [[nodiscard]] PressFeedback* press() const { return press_; }

 private:
  PressFeedback* press_;
};

// The add row of a list: a plus and a brass label.
class FrameBrassRow : public QWidget {
  Q_OBJECT
 public:
  FrameBrassRow(const QString& label, std::function<void()> onTap, const QString& key = {}, QWidget* parent = nullptr);
  [[nodiscard]] PressFeedback* press() const { return press_; }

 private:
  PressFeedback* press_;
};

class FrameGlyphWell : public QWidget {
  Q_OBJECT
 public:
  explicit FrameGlyphWell(LumoGlyph glyph, bool muted = false, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {36, 36}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  LumoGlyph glyph_;
  bool muted_;
};

class FrameCountBadge : public QWidget {
  Q_OBJECT
 public:
  explicit FrameCountBadge(int count, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;
  // The badge's width for a count, and the badge painted at `topLeft`, for views that draw it.
  [[nodiscard]] static double widthFor(int count);
  static void paint(QPainter& p, QPointF topLeft, int count);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
};

// The card of FrameListCard around one child, without header or hairlines.
class FrameCardShell : public QWidget {
  Q_OBJECT
 public:
  explicit FrameCardShell(QWidget* child, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  class Border;
  Border* border_;
};

class FrameRule : public QWidget {
  Q_OBJECT
 public:
  explicit FrameRule(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class FrameRowChevron : public QWidget {
  Q_OBJECT
 public:
  explicit FrameRowChevron(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {26, 16}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};

class FrameDragHandle : public QWidget {
  Q_OBJECT
 public:
  explicit FrameDragHandle(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {26, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The warm add pill: a plus and a brown label.
class FrameAddPill : public QWidget {
  Q_OBJECT
 public:
  FrameAddPill(const QString& label, std::function<void()> onTap, const QString& key = {}, QWidget* parent = nullptr);
  [[nodiscard]] PressFeedback* press() const { return press_; }

 private:
  PressFeedback* press_;
};

}  // namespace app
