#pragma once
// A horizontal drag on a message row towards the end edge picks it as the reply target: the row
// follows the pointer (less and less past 72 points), the reply arrow shows behind it, and the
// reply fires once per drag when the row has moved 56 points. On release the row springs back.
#include "app/features/chat/ui/conversation/message_list.h"

#include <QObject>
#include <QPointF>

#include <functional>

namespace app {

class SpringAnimation;

inline constexpr double kSwipeFire = 56;
inline constexpr double kSwipeBand = 72;

// The offset shown for a raw drag distance: the distance up to 72, then a rubber band towards 144.
[[nodiscard]] double swipeShown(double raw);
// The raw distance that shows `offset`, so a drag that starts mid-spring goes on from there.
[[nodiscard]] double swipeRawOf(double offset);

class SwipeToReply : public QObject {
  Q_OBJECT
 public:
  // `onReply` answers the rows that take a reply (none: the row does not move).
  SwipeToReply(MessageListView* list, std::function<bool(const MessageRow&)> canReply,
               std::function<void(const MessageRow&)> onReply);

  // The drag, by hand: `sign` is +1 left to right, -1 right to left; deltas are in pointer points.
  void begin(const QString& rowKey, int sign);
  void move(double dx);
  void end(double velocity = 0);
  [[nodiscard]] double offset() const { return offset_; }
  [[nodiscard]] const QString& rowKey() const { return key_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void show(double offset);
  MessageListView* list_;
  std::function<bool(const MessageRow&)> canReply_;
  std::function<void(const MessageRow&)> onReply_;
  SpringAnimation* spring_;
  QString key_;
  int sign_ = 1;
  double raw_ = 0;
  double offset_ = 0;
  bool fired_ = false;
  bool dragging_ = false;
  // The pointer's press, until it moves far enough to tell a swipe from a tap or a scroll.
  std::optional<QPointF> pressAt_;
  QString pressKey_;
  QPointF lastAt_;
  qint64 lastMs_ = 0;
  double velocity_ = 0;
};

}  // namespace app
