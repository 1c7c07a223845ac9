#pragma once
// What stands in place of a part of the view tree that failed to build: a card that says so and a
// button that builds the whole app again.

#include <QWidget>

#include <exception>
#include <functional>

class QBoxLayout;

namespace app {

class AppErrorBox : public QWidget {
  Q_OBJECT
 public:
  // Reports the failure under "error box: " + `library` when it appears.
  AppErrorBox(std::exception_ptr failure, const QString& library, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QBoxLayout* outer_;
};

// Raises the app epoch: everything under the restart root is built afresh.
void restartApp();

// Builds a view; a build that throws gives an AppErrorBox in its place.
[[nodiscard]] QWidget* buildOrErrorBox(const std::function<QWidget*()>& build, const QString& library);

}  // namespace app
