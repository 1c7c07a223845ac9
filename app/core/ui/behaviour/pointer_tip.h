#pragma once
// The view of a one-time tip: a dark card with an arrow that points at a control, and a ring
// around the control. It shows once per member and organisation, one tip at a time, only while the
// control is fully visible on a settled page of a shown tab with room for the card.
#include "app/core/onboarding/pointer_tips.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class QVariantAnimation;

namespace pobi {
class ProviderContainer;
class Subscription;
}

namespace app {

struct PointerGeometry {
  bool below = true;
  double cardShift = 0;
  double arrow = 150;
  double cardWidth = 300;
  QSizeF targetSize;
  bool operator==(const PointerGeometry&) const = default;
};

// Where the card goes for a control at `target` (window coordinates), inside the visible area
// `area` (the overlay less insets, cut to the enclosing scroll view and a bottom limit), with a card
// of height `cardHeight`. None when the control is not fully visible or there is no room.
[[nodiscard]] std::optional<PointerGeometry> pointerGeometry(const QRectF& target, const QRectF& area,
                                                             double cardHeight);
// The same geometry differs enough to move the card (more than half a point, or another side or size).
[[nodiscard]] bool pointerMoved(const PointerGeometry& a, const PointerGeometry& b);

class PointerCard;

class PointerTip : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kDefaultCardHeight = 112;
  static constexpr double kSlop = 18;

  struct Options {
    PointerId id = PointerId::clockIn;
    bool show = false;             // the owning screen wants the tip now
    QString title;
    QString body;
    QWidget* child = nullptr;      // the control, taken over
    QWidget* bottomLimit = nullptr;  // the card stays above its top
    pobi::ProviderContainer* container = nullptr;  // found above the view when not given
  };
  explicit PointerTip(Options options, QWidget* parent = nullptr);
  ~PointerTip() override;

  void setShow(bool show);
  [[nodiscard]] bool showing() const { return showing_; }
  [[nodiscard]] bool done() const { return done_; }
  [[nodiscard]] PointerCard* card() const { return card_; }
  [[nodiscard]] QWidget* ring() const { return ring_; }
  [[nodiscard]] const std::optional<PointerGeometry>& lastGeometry() const { return applied_; }
  // Evaluates now instead of after the next settle.
  void evaluate();
  void dismiss();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void schedule();
  void attach();
  void watchAncestors();
  [[nodiscard]] QPointF targetTopLeft() const;
  void hideNow();
  void place();
  [[nodiscard]] std::optional<PointerGeometry> geometryNow();
  [[nodiscard]] bool routeReady() const;
  [[nodiscard]] std::optional<PointerIdentity> identity() const;
  void setFade(double v);
  void pointerEvent(QEvent* e);

  Options o_;
  std::shared_ptr<const void> owner_ = std::make_shared<int>(0);
  pobi::ProviderContainer* container_ = nullptr;
  std::vector<std::unique_ptr<pobi::Subscription>> subs_;
  QPointer<QWidget> window_;
  // The views between the tip and its window: a move of any of them moves the control.
  std::vector<QPointer<QWidget>> ancestors_;
  QPointF placedAt_;  // where the ring and the card were last put for the control, in the window
  PointerCard* card_ = nullptr;
  QWidget* ring_ = nullptr;
  QVariantAnimation* fade_;
  double fadeValue_ = 0;
  bool showing_ = false;
  bool done_ = false;
  bool scheduled_ = false;
  std::optional<PointerGeometry> applied_;
  std::optional<double> cardHeight_;
  std::optional<QPointF> downAt_;
  std::tuple<const void*, int, quint64> lastPointer_{nullptr, 0, 0};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The dark card of a tip: the title in bold, the line, a "Got it" button, and an arrow on the side
// of its control. A click anywhere on it closes it, a long press too.
class PointerCard : public QWidget {
  Q_OBJECT
 public:
  PointerCard(PointerId id, QString title, QString body, std::function<void()> onClose, QWidget* parent = nullptr);
  void setLayoutFor(double width, bool below, double arrow);
  void setFade(double opacity, double scale);
  [[nodiscard]] bool below() const { return below_; }
  [[nodiscard]] double arrow() const { return arrow_; }
  [[nodiscard]] double cardHeight() const;  // the body's height, without the arrow
  [[nodiscard]] QWidget* gotIt() const { return gotIt_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QString title_, body_;
  std::function<void()> onClose_;
  QWidget* text_;
  QWidget* gotIt_;
  double width_ = 300;
  bool below_ = true;
  double arrow_ = 150;
  double opacity_ = 1;
  double scale_ = 1;
};

}  // namespace app
