#pragma once

#include <functional>

class QMainWindow;
class QWidget;

namespace pobi {

// Where the host's main window and the app's root view meet: the host registers its
// window, the app hands over its root, and the app never makes a top-level window.
class Shell {
 public:
  // Host side, before app::main(). Null unregisters.
  static void setWindow(QMainWindow* window);
  [[nodiscard]] static QMainWindow* window();

  // App side. The root becomes the window's content and the window owns it; the root
  // it replaces is deleted. With no window registered (tests) the root stays
  // parentless and the shell keeps it until the next setRoot.
  static void setRoot(QWidget* root);
  [[nodiscard]] static QWidget* root();

  // Runs `then` once the window on screen has painted its first frame, so that what is built next
  // does not keep the window from showing; at once when no window is shown (tests).
  static void afterFirstFrame(std::function<void()> then);
};

}  // namespace pobi
