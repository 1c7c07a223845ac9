#pragma once
// The message actions overlay: the pressed bubble lifted out of the list over a dimmed conversation,
// the quick reactions above it and the card of actions below it, placed so that all three fit the
// window. It only chooses; the screen acts on the choice.
#include "app/features/chat/logic/message_menu_layout.h"
#include "app/features/chat/ui/conversation/message_actions.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QPainter;

#include <functional>
#include <optional>

namespace app {

class FadeScaleEffect;
class MotionValue;

struct MessageActionsChoice {
  enum class Kind { reaction, more, action };
  Kind kind = Kind::action;
  QString emoji;                                   // reaction
  MessageActionKind action = MessageActionKind::reply;  // action
  bool operator==(const MessageActionsChoice&) const = default;
};

// The pressed bubble as the list draws it: `picture` stands `offset` from the bubble's top left (it
// takes in the tail and the shadow), `rect` is the bubble in global coordinates.
struct LiftedBubble {
  QPixmap picture;
  QPointF offset;
  QRectF rect;
  // The picture drawn afresh with its top left at the painter's origin, where words stay words.
  std::function<void(QPainter&)> paint;
};

struct MessageActionsAsk {
  LiftedBubble bubble;
  MessageActionsOffer offer;
  bool onRight = false;  // the bubble stands at the window's right edge
  std::optional<QString> myReaction;
  std::function<void()> onClosed;  // once the overlay has finished closing, whatever the result
};

// The overlay's page; public for tests.
class MessageActionsOverlay : public QWidget {
  Q_OBJECT
 public:
  MessageActionsOverlay(MessageActionsAsk ask, QRectF rect, MotionValue* progress, QWidget* parent = nullptr);
  ~MessageActionsOverlay() override;
  [[nodiscard]] const MessageActionsPlacement& placement() const { return placed_; }
  [[nodiscard]] QRectF bubbleShown() const;  // where the lifted bubble stands now
  void setLeaving() { leaving_ = true; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void choose(const MessageActionsChoice& choice);
  void dismiss();
  void rebuild();
  void follow();
  [[nodiscard]] QWidget* makeCard();
  MessageActionsAsk ask_;
  QRectF rect_;  // the bubble in the overlay's coordinates
  MenuLayout layout_;
  MessageActionsPlacement placed_;
  QPointer<MotionValue> progress_;
  bool leaving_ = false;
  bool chosen_ = false;
  QWidget* pill_ = nullptr;
  QWidget* card_ = nullptr;
  QWidget* bubble_ = nullptr;
  QPointer<FadeScaleEffect> pillFx_;
  QPointer<FadeScaleEffect> cardFx_;
  QPointF pressAt_;
  QElapsedTimer pressClock_;
  bool pressed_ = false;
};

// The plain menu for a message whose bubble is not laid out (a pin out of view): pin, unpin and the
// deletions; none when it is dismissed or cancelled.
QCoro::Task<std::optional<MessageAction>> showMessageMenu(QWidget* context, bool canDeleteForEveryone, bool canPin,
                                                          bool canUnpin);

// Opens the overlay over the window of `context`; none when it is dismissed.
QCoro::Task<std::optional<MessageActionsChoice>> showMessageActions(QWidget* context, MessageActionsAsk ask);

}  // namespace app
