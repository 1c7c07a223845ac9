#pragma once
// One wrapped line of words in several colours, as a pay line reads: a grey period, a green amount
// paid and an amber amount left. At most `maxLines` lines; what does not fit is left off.

#include "app/core/theme/app_type.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace app {

class TintedRuns : public QWidget {
  Q_OBJECT
 public:
  struct Run {
    QString text;
    QColor colour;
    int weight = 0;  // 0: the style's
    bool operator==(const Run&) const = default;
  };
  // `style` gives the font and line height; each run brings its own colour.
  TintedRuns(QList<Run> runs, std::function<TextStyle()> style, int maxLines = 2, QWidget* parent = nullptr);
  [[nodiscard]] const QList<Run>& runs() const { return runs_; }
  [[nodiscard]] QString text() const;

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  QList<Run> runs_;
  std::function<TextStyle()> style_;
  int maxLines_;
};

}  // namespace app
