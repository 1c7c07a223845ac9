#pragma once
// The frame of the sign-in pages and the account pages that look like them: a top row with the
// back button, a large title with an optional subtitle, the page's own views and a foot of buttons.
// One column on a narrow window; a centred column at most 420 wide from 700 on.
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace app {

class AuthScaffold : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString title;
    std::optional<QString> subtitle;
    QWidget* subtitleView = nullptr;
    std::vector<QWidget*> children;
    bool showBack = true;
    std::function<void()> onBack;  // none: close the page when its navigator can
    std::vector<QWidget*> foot;
    QString key;
  };
  explicit AuthScaffold(Options options, QWidget* parent = nullptr);
  static constexpr int kWideFrom = 700;
  static constexpr int kColumnMax = 420;
  [[nodiscard]] bool wide() const { return wide_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void layOut();
  QWidget* top_;
  QWidget* scroll_;
  QWidget* column_;
  QWidget* foot_ = nullptr;
  QVBoxLayout* columnLayout_;
  bool wide_ = false;
};

}  // namespace app
