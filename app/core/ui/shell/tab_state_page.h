#pragma once
// A phone tab's page: room for both glass bars, a header, a body at least 280 high that reaches the
// bottom inset, and refresh (F5 or Ctrl+R on the desktop) with a spinner under the top bar.

#include <QCoroTask>
#include <QScrollArea>

#include <functional>

class QVBoxLayout;

namespace app {

class BusySpinner;

class TabStatePage : public QScrollArea {
  Q_OBJECT
 public:
  TabStatePage(QWidget* header, QWidget* body, std::function<QCoro::Task<void>()> refresh, double topInset,
               double bottomInset, QWidget* parent = nullptr);
  [[nodiscard]] QWidget* bodyBox() const { return bodyBox_; }
  [[nodiscard]] bool refreshing() const { return refreshing_; }
  QCoro::Task<void> runRefresh();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void fitBody();
  std::function<QCoro::Task<void>()> refresh_;
  QWidget* header_;
  QWidget* bodyBox_;
  BusySpinner* spinner_;
  QVBoxLayout* column_ = nullptr;
  double top_, bottom_;
  int room_ = 0;  // the shell's bar over the page's top
  bool refreshing_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 public:
  ~TabStatePage() override { *alive_ = false; }
};

}  // namespace app
