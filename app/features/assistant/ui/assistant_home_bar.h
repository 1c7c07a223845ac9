#pragma once
// The dark bar at the foot of the manager home that opens the assistant. It steps out of the way
// (fades out and takes no taps) while a toast is on screen.

#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace app {

class PressFeedback;

class AssistantHomeBar : public QWidget {
  Q_OBJECT
 public:
  explicit AssistantHomeBar(std::function<void()> onTap, QWidget* parent = nullptr);

 private:
  void follow(bool toastShown);
  PressFeedback* press_ = nullptr;
  QGraphicsOpacityEffect* fade_ = nullptr;
  QVariantAnimation* anim_ = nullptr;
};

}  // namespace app
