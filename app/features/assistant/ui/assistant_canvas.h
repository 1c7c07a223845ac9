#pragma once
// The pieces the assistant's views share: its tile (the dark square with the gold sparkle), the
// warm page behind its screen and the frame of its settings sheets.

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace app {

// The assistant's tile; up to a size of 40 it casts the small shadow, above it the large one.
class AssistantTile : public QWidget {
  Q_OBJECT
 public:
  explicit AssistantTile(double size = 36, double radius = 12, double glyph = 18, QWidget* parent = nullptr);
  [[nodiscard]] bool largeShadow() const { return size_ > 40; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  [[nodiscard]] int margin() const;
  double size_, radius_, glyph_;
};

[[nodiscard]] inline AssistantTile* kAssistantTile(double size = 36, double radius = 12, double glyph = 18) {
  return new AssistantTile(size, radius, glyph);
}

// The column of one of the assistant's sheets, and its head row begun with the tile; the caller adds the
// title (`assistantSheetTitle`) and what else the head holds.
struct AssistantSheetFrame {
  QVBoxLayout* column;
  QHBoxLayout* head;
};
[[nodiscard]] AssistantSheetFrame assistantSheetFrame(QWidget* sheet);
[[nodiscard]] QWidget* assistantSheetTitle(const QString& text);

// The warm off-white page with a sand glow from the top centre and a faint amber one from the
// bottom end corner; the child fills it.
class AssistantCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit AssistantCanvas(QWidget* child, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace app
