#pragma once
// A window with a navigator to open sheets in, and helpers to finish their motion and find their
// parts, for the sheet tests.
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/route_transitions.h"
#include "platform/ui/navigator.h"
#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace sheettest {

using pobi::test::pumpUntil;
using pobi::test::watchTask;

// A click in the middle of a view, as a person's would land: on the deepest child shown there, so
// the press inside a wrapper gets it (unhandled, it goes up to the parents). A sheet button is
// pressed through its tap target.
inline void tap(QWidget* w) {
  ASSERT_TRUE(w);
  if (auto* button = qobject_cast<app::GlassSheetButton*>(w)) w = button->press();
  const QPoint middle(w->width() / 2, w->height() / 2);
  QWidget* under = w->childAt(middle);
  QWidget* target = under ? under : w;
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(w, middle));
}

struct Window {
  QWidget window;
  pobi::Navigator* nav;
  QWidget* base;
  explicit Window(int width = 390, int height = 844) {
    base = new QWidget;
    base->setObjectName(QStringLiteral("base"));
    auto* button = new QWidget(base);  // something focusable on the page below
    button->setObjectName(QStringLiteral("base-field"));
    button->setFocusPolicy(Qt::StrongFocus);
    button->setGeometry(10, 10, 100, 30);
    nav = new pobi::Navigator(base, &window);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    window.resize(width, height);
    window.show();
    QCoreApplication::processEvents();
  }
  void resize(int width, int height) {
    window.resize(width, height);
    QCoreApplication::processEvents();
  }
};

// Content of a fixed size.
inline QWidget* block(int height, const QString& name = QStringLiteral("content")) {
  auto* w = new QWidget;
  w->setObjectName(name);
  w->setFixedHeight(height);
  return w;
}

// Runs every route's coming or going to its end at once.
inline void finishMotion(pobi::Navigator* nav) {
  for (int round = 0; round < 3; ++round) {
    for (QObject* o : nav->findChildren<QObject*>()) {
      if (auto* sheet = qobject_cast<app::SheetTransition*>(o)) sheet->route()->finishRun();
      if (auto* fade = qobject_cast<app::FadeScaleTransition*>(o)) fade->progress().finishRun();
    }
    QCoreApplication::processEvents();
  }
}

// Whether a task without a result has finished.
inline QCoro::Task<void> noteDone(QCoro::Task<void> task, std::shared_ptr<bool> done) {
  co_await task;
  *done = true;
}
inline std::shared_ptr<bool> watchVoid(QCoro::Task<void>&& task) {
  auto done = std::make_shared<bool>(false);
  [[maybe_unused]] auto running = noteDone(std::move(task), done);
  return done;
}

inline QWidget* barrierOf(pobi::Route* route) { return route->box()->parentWidget(); }

// A click on the barrier, away from the route's box.
inline void tapBarrier(pobi::Route* route) {
  QWidget* barrier = barrierOf(route);
  QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(barrier->width() / 2, 2));
}

template <typename T>
T* top(pobi::Navigator* nav) {
  return nav->top() ? qobject_cast<T*>(nav->top()->content()) : nullptr;
}

}  // namespace sheettest
