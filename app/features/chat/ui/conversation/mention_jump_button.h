#pragma once
// The round "@" button at the bottom end corner of the messages that jumps to the next unseen
// mention of the reader, with its count in a brass badge ("50+" above fifty).
#include <QWidget>

#include <functional>

namespace app {

class StyledText;

[[nodiscard]] QString mentionCountLabel(int count);

class MentionJumpButton : public QWidget {
  Q_OBJECT
 public:
  explicit MentionJumpButton(std::function<void()> onTap, QWidget* parent = nullptr);
  void setCount(int count);
  [[nodiscard]] int count() const { return count_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int count_ = 0;
  QWidget* badge_ = nullptr;
  StyledText* badgeText_ = nullptr;
};

}  // namespace app
