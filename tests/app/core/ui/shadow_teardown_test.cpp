// A box's shadow lives in an ancestor; tearing the views down in any order must leave nothing behind
// (run under valgrind: a freed underlay or a stale weak pointer shows there).
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct Tree {
  QWidget* host = new QWidget;
  QWidget* slot = new QWidget;
  QWidget* card = new QWidget;
  QPointer<app::ShadowUnderlay> shadow;

  Tree() {
    auto* l = new QVBoxLayout(host);
    l->setContentsMargins(30, 30, 30, 30);
    auto* s = new QVBoxLayout(slot);
    s->setContentsMargins(0, 0, 0, 0);
    card->setMinimumHeight(80);
    s->addWidget(card);
    l->addWidget(slot);
    shadow = app::ShadowUnderlay::castSoft(card, 14, {{QColor(0, 0, 0, 40), {0, 3}, 14, 0}});
    host->resize(300, 200);
    host->show();
    QCoreApplication::processEvents();
  }
};

TEST(ShadowTeardown, TheUnderlayGoesWithItsBoxInEveryOrder) {
  enum class Order { box, middle, host, boxLaterThenHost, hiddenThenHost };
  for (Order order : {Order::box, Order::middle, Order::host, Order::boxLaterThenHost, Order::hiddenThenHost}) {
    Tree t;
    ASSERT_TRUE(t.shadow);
    EXPECT_NE(t.shadow->parentWidget(), t.card);  // it lies outside the box
    QPointer<QWidget> host = t.host;
    switch (order) {
      case Order::box: delete t.card; break;
      case Order::middle: delete t.slot; break;
      case Order::host: delete t.host; break;
      case Order::boxLaterThenHost:
        t.card->deleteLater();
        delete t.host;
        break;
      case Order::hiddenThenHost:
        t.slot->hide();
        delete t.host;
        break;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_FALSE(t.shadow) << int(order);
    delete host.data();
  }
}

}  // namespace
