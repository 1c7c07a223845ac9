#include "app/core/ui/behaviour/scroll_place.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace app {
namespace {

constexpr int kRow = 40;

// A page of twenty rows in a view five rows tall; a tap on a row makes a new one just above it.
struct Page {
  QScrollArea area;
  QVBoxLayout* rows = nullptr;
  QWidget* made = nullptr;

  Page() {
    ScrollPlace::install();
    auto* content = new QWidget;
    rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < 20; ++i) {
      auto* row = new QPushButton(QStringLiteral("Row %1").arg(i));
      row->setObjectName(QStringLiteral("row-%1").arg(i));
      row->setFixedHeight(kRow);
      QObject::connect(row, &QPushButton::clicked, row, [this, row] {
        made = new QWidget;
        made->setFixedHeight(kRow);
        rows->insertWidget(rows->indexOf(row), made);
      });
      rows->addWidget(row);
    }
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true);
    area.setWidget(content);
    area.resize(300, 5 * kRow);
    area.show();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  QWidget* row(int i) const { return area.widget()->findChild<QWidget*>(QStringLiteral("row-%1").arg(i)); }
  int inView(QWidget* w) const { return w->mapTo(area.viewport(), QPoint()).y(); }
};

// Scrolled, the tapped row stays where it was when a row comes in above it; at the very top the
// view stays at the top, so the new row shows where the tapped one stood.
TEST(ScrollPlaceTest, ARowMadeAboveTheTappedOneMovesThePageOnlyOnceScrolled) {
  const struct {
    const char* what;
    int scrolled;
    int tapped;
    int valueAfter;
  } cases[] = {
      {"scrolled", 100, 5, 100 + kRow},
      {"at the top", 0, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Page page;
    QScrollBar* bar = page.area.verticalScrollBar();
    bar->setValue(c.scrolled);
    Page::settle();
    ASSERT_EQ(bar->value(), c.scrolled);
    QWidget* tapped = page.row(c.tapped);
    const int before = page.inView(tapped);
    QTest::mouseClick(tapped, Qt::LeftButton, {}, tapped->rect().center());
    Page::settle();
    ASSERT_TRUE(page.made);
    EXPECT_EQ(bar->value(), c.valueAfter);
    if (c.scrolled > 0) EXPECT_EQ(page.inView(tapped), before);
    else EXPECT_EQ(page.inView(page.made), before);
  }
}

// A block above the tapped row's card grows while one below shrinks by as much: the page keeps its
// length and only the card moves in it, and the row stays where it stood in the view.
TEST(ScrollPlaceTest, ARowWhoseCardAloneMovesStaysWhereItWas) {
  ScrollPlace::install();
  QScrollArea area;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* above = new QWidget;
  above->setFixedHeight(4 * kRow);
  auto* card = new QWidget;
  auto* rows = new QVBoxLayout(card);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (int i = 0; i < 6; ++i) {
    auto* row = new QPushButton(QStringLiteral("Row %1").arg(i));
    row->setFixedHeight(kRow);
    rows->addWidget(row);
  }
  auto* below = new QWidget;
  below->setFixedHeight(10 * kRow);
  column->addWidget(above);
  column->addWidget(card);
  column->addWidget(below);
  area.setFrameShape(QFrame::NoFrame);
  area.setWidgetResizable(true);
  area.setWidget(content);
  area.resize(300, 5 * kRow);
  area.show();
  Page::settle();
  QScrollBar* bar = area.verticalScrollBar();
  bar->setValue(3 * kRow);
  Page::settle();
  const int length = bar->maximum();
  auto* tapped = static_cast<QWidget*>(rows->itemAt(2)->widget());
  const int before = tapped->mapTo(area.viewport(), QPoint()).y();
  QTest::mousePress(tapped, Qt::LeftButton, {}, tapped->rect().center());
  QTest::mouseRelease(tapped, Qt::LeftButton, {}, tapped->rect().center());
  above->setFixedHeight(6 * kRow);
  below->setFixedHeight(8 * kRow);
  Page::settle();
  ASSERT_EQ(bar->maximum(), length) << "the page keeps its length";
  ASSERT_EQ(card->y(), 6 * kRow) << "the card moved";
  EXPECT_EQ(tapped->mapTo(area.viewport(), QPoint()).y(), before);
  EXPECT_EQ(bar->value(), 5 * kRow);
}

}  // namespace
}  // namespace app
