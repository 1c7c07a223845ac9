#pragma once
// The frame in which admins and managers work: the phone tabs (home, clock, chat, tasks, more) or
// the desktop sidebar of every manager place, showing only the places whose screens exist.

#include <QWidget>

namespace pobi {
class ProviderContainer;
}

namespace app {

class ShellFrame;

class AdminShell : public QWidget {
  Q_OBJECT
 public:
  explicit AdminShell(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  [[nodiscard]] ShellFrame* frame() const { return frame_; }

 private:
  ShellFrame* frame_;
};

}  // namespace app
