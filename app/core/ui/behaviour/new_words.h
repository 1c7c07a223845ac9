#pragma once
// A view made once with its words, made again when the app's language changes: a sheet or page whose
// content is built by one function holds it in this, and shows the new words at once.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace app {

class RemadeInNewWords : public QWidget {
  Q_OBJECT
 public:
  explicit RemadeInNewWords(std::function<QWidget*()> make, QWidget* parent = nullptr);
  [[nodiscard]] QWidget* current() const { return current_; }

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void remake();
  std::function<QWidget*()> make_;
  QPointer<QWidget> current_;
};

}  // namespace app
