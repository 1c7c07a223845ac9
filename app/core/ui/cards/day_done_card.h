#pragma once
// The card of a day whose work is all done: a tick badge that pops in once, the title and praise.
#include <QWidget>

class QVariantAnimation;

namespace app {

class DayDoneCard : public QWidget {
  Q_OBJECT
 public:
  explicit DayDoneCard(const QString& title, QWidget* parent = nullptr);
  [[nodiscard]] double badgeScale() const { return scale_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  QWidget* badge_;
  QVariantAnimation* pop_ = nullptr;
  double scale_ = 1;
  bool shownOnce_ = false;
};

}  // namespace app
