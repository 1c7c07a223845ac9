#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace app {

class AppEpoch;

// The top of the view tree: builds its child afresh whenever the app epoch is raised, so every
// session, container and screen below starts over.
class AppRestartRoot : public QWidget {
  Q_OBJECT
 public:
  // The child gets the key "app-epoch-" + the epoch as its object name.
  AppRestartRoot(AppEpoch& epoch, std::function<QWidget*()> child, QWidget* parent = nullptr);

  [[nodiscard]] QWidget* child() const { return child_; }

 private:
  void rebuild(int epoch);

  std::function<QWidget*()> build_;
  QPointer<QWidget> child_;
};

}  // namespace app
