#pragma once
// Small helpers the maintenance screens share.
#include "app/core/auth/auth_providers.h"
#include "app/core/theme/flat_work_look.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "platform/state/provider.h"

#include <QScrollArea>
#include <QVBoxLayout>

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
inline std::optional<Profile> profileIn(pobi::ProviderContainer& c) {
  // A copy: the read value is a temporary, so a pointer into it would dangle.
  const auto profile = c.read(profileProvider);
  return profile.valueOrNull() ? *profile.valueOrNull() : std::nullopt;
}

// Shows at most one state view (loading, failure, nothing); a new one only when the kind changes.
class StateSlot : public QWidget {
 public:
  StateSlot() {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
  }
  // None: no state view, the slot takes no room.
  void showState(QWidget* state, const QString& kind) {
    if (kind == kind_) {
      delete state;
      return;
    }
    kind_ = kind;
    clearRows(layout());
    if (state) layout()->addWidget(state);
    setVisible(state != nullptr);
  }

 private:
  QString kind_;
};

// A day's page: a header over the whole width (the day navigator and what goes with it), then the
// day's list beside the open job on a desktop window.
struct DayPage {
  QVBoxLayout* header;
  QVBoxLayout* column;
};
inline DayPage buildDayPage(QWidget* page, const QString& emptyText) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(16, 4, 16, 24);
  column->setSpacing(FlatWorkLook::kListGap);
  scroll->setWidget(new PageWidth(list, std::nullopt, true));
  auto* host = new DetailHost(scroll, LumoGlyph::maintenance, emptyText);
  auto* headerBox = new QWidget;
  auto* header = new QVBoxLayout(headerBox);
  header->setContentsMargins(16, 12, 16, 8);
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(new PageWidth(headerBox, std::nullopt, true));
  l->addWidget(host, 1);
  return {header, column};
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
