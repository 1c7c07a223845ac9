#pragma once
// The strip under the conversation's header that shows the chat's pinned messages one at a time:
// a bar per pin, the shown one's preview and its place among them. A tap and a hold are the screen's.
#include "app/core/domain/chat/data/chat_repository.h"

#include <QWidget>

#include <functional>

namespace app {

class AppLocalizations;
class StyledText;

// One line that stands for a pinned message: its words, else the sentence of its kind (a voice note
// with its length).
[[nodiscard]] QString pinPreview(const AppLocalizations& texts, const ChatMessage& message);

// The height of each bar for `count` pins: 32 for one, else shared out with 2 between bars.
[[nodiscard]] double pinBarHeight(int count);

class PinnedStrip : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    std::function<void()> onTap;
    std::function<void()> onHold;
  };
  explicit PinnedStrip(Options options, QWidget* parent = nullptr);

  // `pins` newest first, at least one; an index beyond them shows the last.
  void setPins(QList<PinnedMessage> pins, int index);
  [[nodiscard]] int shownIndex() const { return shown_; }
  [[nodiscard]] const QList<PinnedMessage>& pins() const { return pins_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QList<PinnedMessage> pins_;
  int shown_ = 0;
  QWidget* bars_ = nullptr;
  StyledText* label_ = nullptr;
  StyledText* preview_ = nullptr;
  StyledText* count_ = nullptr;
};

}  // namespace app
