#pragma once
// What a conversation shows while it has no messages: its avatar with a chat mark, "No messages yet",
// a line, and a pill to say hello when the conversation offers one.
#include <QWidget>

#include <functional>

namespace app {

class ChatEmptyCard : public QWidget {
  Q_OBJECT
 public:
  ChatEmptyCard(QWidget* avatar, const QString& line, std::function<void()> onSayHello = {}, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace app
