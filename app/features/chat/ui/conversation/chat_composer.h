#pragma once
// The foot of an open conversation: the reply strip, the attach button, the text field that grows to
// five lines, and the send disc that stands in for the microphone once there is something to send.
// It keeps nothing of its own: the screen owns the text, the reply target and every action.
#include <QPlainTextEdit>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace app {

class LumoIcon;
class PressFeedback;
class StyledText;

// The text field: Enter sends, Shift+Enter breaks the line; files dropped on it are handed on.
class ComposerField : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit ComposerField(QWidget* parent = nullptr);
  std::function<void()> onSubmit;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
};

class ChatComposer : public QWidget {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<void()> onSend;
    std::function<void()> onAttach;
    std::function<void()> onRecord;
    std::function<void()> onCancelReply;
  };
  explicit ChatComposer(Hooks hooks, QWidget* parent = nullptr);
  [[nodiscard]] ComposerField* field() const { return field_; }
  [[nodiscard]] QString text() const;
  void setText(const QString& text);
  // The reply strip: the author's name and a preview; none hides it.
  void setReply(std::optional<std::pair<QString, QString>> authorAndPreview);
  void setRecordEnabled(bool enabled);

 private:
  void refreshTrailing();
  Hooks hooks_;
  QWidget* reply_ = nullptr;
  StyledText* replyName_ = nullptr;
  StyledText* replyText_ = nullptr;
  ComposerField* field_ = nullptr;
  PressFeedback* send_ = nullptr;
  PressFeedback* mic_ = nullptr;
  bool recordEnabled_ = true;
};

}  // namespace app
