#pragma once
// The select box of editors: the current choice under a caption; a tap opens the caller's picker.

#include <QWidget>

#include <functional>

namespace app {

class PressFeedback;

// A caption over a white box showing the current choice and a down chevron; a tap opens a picker.
class GlassSelectBox : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString label{};
    QString value{};
    bool valueSet = false;  // `value` is a real choice, not a placeholder
    std::function<void()> onTap{};
    QString tapKey{};
  };
  explicit GlassSelectBox(Options options, QWidget* parent = nullptr);
  [[nodiscard]] PressFeedback* press() const { return press_; }

 private:
  PressFeedback* press_;
};

}  // namespace app
