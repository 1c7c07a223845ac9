#pragma once
// A row that is removed by swiping it towards the start edge: a coloured panel shows behind it, a
// swipe past half its width (or thrown past it) asks the caller's confirmation, then the row folds
// away; a locked row resists like rubber and always springs back.
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QColor>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QVariantAnimation;

namespace app {

class SpringAnimation;

// The pure rules of the gesture; distances in points towards the start edge.
namespace SwipeRules {
// Where the row shows for a raw drag: unlocked, the drag within 0..width; locked, a rubber band that
// approaches the width and never reaches it.
[[nodiscard]] double shown(double rawDrag, double width, bool locked);
// The raw drag that shows `shownOffset` on a locked row.
[[nodiscard]] double rawForShown(double shownOffset, double width);
// A release velocity against the last movement counts as none.
[[nodiscard]] double releaseVelocity(double velocity, double lastMovement);
// The drag plus how far the throw would carry it: raw + v × 0.499.
[[nodiscard]] double projected(double rawDrag, double velocity);
enum class Release { springBack, locked, commit };
[[nodiscard]] Release decide(double rawDrag, double velocity, double lastMovement, double width, bool locked);
// The spring's start velocity on a locked row: the band's slope at the drag times the velocity.
[[nodiscard]] double lockedSpringVelocity(double velocity, double rawDrag, double width);
}  // namespace SwipeRules

class SwipeToRemove : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QWidget* content = nullptr;  // taken over
    std::function<QCoro::Task<bool>()> confirm;
    std::function<QCoro::Task<void>()> onRemoved;
    bool locked = false;
    std::function<void()> onLocked;
    QColor panelColor;
    LumoGlyph glyph = LumoGlyph::trashBin;
    double radius = 16;
    QString panelKey = QStringLiteral("swipe-remove-panel");
  };
  explicit SwipeToRemove(Options options, QWidget* parent = nullptr);
  ~SwipeToRemove() override;

  [[nodiscard]] double offset() const;
  [[nodiscard]] bool committing() const { return committing_; }
  [[nodiscard]] bool removed() const { return removed_; }
  [[nodiscard]] QWidget* panel() const { return panel_; }
  [[nodiscard]] double foldFactor() const { return fold_; }

  // The gesture, in points towards the start edge (the mouse handling feeds these; tests may too).
  void dragStart();
  void dragUpdate(double delta);
  void dragEnd(double velocity);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override;
  [[nodiscard]] int heightForWidth(int w) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void watch(QObject* o);
  void showOffset(double offset);
  void springTo(double target, double velocity);
  QCoro::Task<void> commit();
  [[nodiscard]] double rowWidth() const;
  [[nodiscard]] double direction() const;

  Options o_;
  QWidget* panel_;
  SpringAnimation* move_;
  QVariantAnimation* foldAnim_;
  double fold_ = 1;
  double raw_ = 0;
  double lastMovement_ = 0;
  bool committing_ = false;
  bool removed_ = false;
  // Pointer tracking.
  bool pressed_ = false;
  bool dragging_ = false;
  QPointF pressAt_;
  QPointF lastAt_;
  QElapsedTimer clock_;
  double velocity_ = 0;
  qint64 lastMs_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
