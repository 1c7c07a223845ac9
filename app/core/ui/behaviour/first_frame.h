#pragma once
// Small behaviours around the view tree: focus traversal waits for the first frame, and an action
// runs once the page it belongs to has finished opening.

#include <QWidget>

#include <functional>

namespace app {

class FirstFrameFocusGate : public QWidget {
  Q_OBJECT
 public:
  explicit FirstFrameFocusGate(QWidget* child, QWidget* parent = nullptr);
  [[nodiscard]] bool ready() const { return ready_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool ready_ = false;
  bool waiting_ = false;
};

// After the next frame, when `stillWanted` holds and the page of `context` is still open, runs
// `action`. A page that is closed before then never runs it.
void afterOpenSettles(QWidget* context, std::function<bool()> stillWanted, std::function<void()> action);

// The focus a page names for its opening: `field` takes it once, after it is first shown and its
// page has opened, when it can (a focus given before the page is on screen goes nowhere).
void focusWhenShown(QWidget* field);

}  // namespace app
