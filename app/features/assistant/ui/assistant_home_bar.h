#pragma once
// The dark bar at the foot of the manager home that opens the assistant. It steps out of the way
// (fades out and takes no taps) while a toast is on screen. It says a briefing is ready only when
// today's briefing stands among the member's conversations.

#include <QDate>
#include <QList>
#include <QTimeZone>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace app {

class PressFeedback;
struct AssistantConversation;

class AssistantHomeBar : public QWidget {
  Q_OBJECT
 public:
  AssistantHomeBar(std::function<void()> onTap, bool briefingReady, QWidget* parent = nullptr);

  // A briefing conversation last written on `day` in `zone`.
  [[nodiscard]] static bool briefingReadyOn(const QList<AssistantConversation>& conversations, QDate day,
                                            const QTimeZone& zone);

 private:
  void follow(bool toastShown);
  PressFeedback* press_ = nullptr;
  QGraphicsOpacityEffect* fade_ = nullptr;
  QVariantAnimation* anim_ = nullptr;
};

}  // namespace app
