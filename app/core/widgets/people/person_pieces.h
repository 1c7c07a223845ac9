#pragma once
// Small pieces of the people screens: a member's tags as rounded pills that wrap onto as many lines
// as they need (warning tags in red), and a round glyph button.

#include "app/core/domain/people/logic/role_filter.h"
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QLayout>
#include <QWidget>

#include <functional>

#include <vector>

namespace app {

class PressFeedback;

// Takes every item out of a layout that is built again, hiding its views and deleting them later
// (a tap handler of one of them may still be running).
void emptyLayout(QLayout* layout);

class PersonTagLine : public QWidget {
  Q_OBJECT
 public:
  explicit PersonTagLine(std::vector<PersonTag> tags, QWidget* parent = nullptr);
  [[nodiscard]] const std::vector<PersonTag>& tags() const { return tags_; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // Each tag's box for a line of `width`, in left-to-right order.
  [[nodiscard]] std::vector<QRectF> boxes(double width) const;
  std::vector<PersonTag> tags_;
};

// A round button with one glyph; faded and deaf without an action.
class GlyphDisc : public QWidget {
  Q_OBJECT
 public:
  GlyphDisc(LumoGlyph glyph, const QString& key, const QString& name, QWidget* parent = nullptr);
  void setAction(std::function<void()> onTap);
  [[nodiscard]] bool hasAction() const { return enabled_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  LumoGlyph glyph_;
  PressFeedback* press_;
  bool enabled_ = false;
};

}  // namespace app
