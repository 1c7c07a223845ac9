#pragma once
// Small helpers the maintenance screens share.
#include "app/core/auth/auth_providers.h"
#include "platform/state/provider.h"

#include <QLayout>
#include <QList>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>

namespace app::maintenance_views {

// Takes every row out of a layout and lets its views go.
inline void clearRows(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    if (QLayout* inner = item->layout()) clearRows(inner);
    delete item;
  }
}

// The signed-in member's profile as loaded now; null while unknown.
inline const Profile* profileIn(pobi::ProviderContainer& c) {
  const auto profile = c.read(profileProvider);
  return profile.valueOrNull() && profile.valueOrNull()->has_value() ? &**profile.valueOrNull() : nullptr;
}

// Chips side by side, going on to a new row where the width ends (start edge first in either
// direction), so none is cut.
class ChipFlow : public QWidget {
 public:
  explicit ChipFlow(int gap = 12, QWidget* parent = nullptr) : QWidget(parent), gap_(gap) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  void add(QWidget* chip) {
    chip->setParent(this);
    chips_.append(chip);
    updateGeometry();
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override { return place(width, false); }
  [[nodiscard]] QSize sizeHint() const override {
    int w = 0;
    for (const QWidget* c : chips_) w += c->sizeHint().width() + gap_;
    return {std::max(0, w - gap_), heightForWidth(std::max(1, w))};
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    place(width(), true);
  }

 private:
  int place(int width, bool move) const {
    int x = 0, y = 0, row = 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (QWidget* c : chips_) {
      const QSize s = c->sizeHint();
      const int w = std::min(s.width(), width);
      if (x > 0 && x + w > width) x = 0, y += row + 6, row = 0;
      if (move) c->setGeometry(rtl ? width - x - w : x, y, w, s.height());
      x += w + gap_;
      row = std::max(row, s.height());
    }
    return y + row;
  }
  int gap_;
  QList<QWidget*> chips_;
};

}  // namespace app::maintenance_views
