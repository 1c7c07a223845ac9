// The day list's painted rows while a drag pulls them past the top: they show what they show at rest,
// and a change that comes meanwhile reaches them, as the list shows it once back at rest.
#include <gtest/gtest.h>

#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/behaviour/drag_scroll.h"
#include "app/features/day_list/ui/day_list_entries.h"
#include "app/features/day_list/ui/day_list_view.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/support/event_wait.h"
#include "tests/support/window_checks.h"

#include <QJsonObject>
#include <QTest>
#include <QVBoxLayout>

using namespace app;

namespace {

DayListBody bodyOf(const QList<DayListRow>& rows) {
  DayListBodyInput in{.groupBy = DayListGroupBy::building};
  in.rows = rows;
  return dayListBody(in, uiTexts());
}

// A list at 390 x 844 in a window of its own.
DayListView* shownList(QWidget& window, const DayListBody& body) {
  window.resize(390, 844);
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  auto* list = new DayListView;
  column->addWidget(list);
  list->dayModel()->setEntries(body.entries);
  window.show();
  return list;
}

// The largest difference of a colour channel between the rows as `pulled` shows them, `off` down,
// and as `rest` shows them, over the `width` of the list's rows (its scroll bar stays put).
int worstApart(const QImage& pulled, const QImage& rest, int off, int width) {
  int worst = 0;
  for (int y = off; y < pulled.height(); ++y)
    for (int x = 0; x < width; ++x) {
      const QRgb a = pulled.pixel(x, y), b = rest.pixel(x, y - off);
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b))});
    }
  return worst;
}

TEST(DayListPull, RowsPulledPastTheTopShowWhatTheyShowAtRestAndTakeChanges) {
  const auto before = AppLocalizations::current();
  AppLocalizations::setCurrent(
      std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
  DragScroll::install();
  QList<Flat> flats;
  QHash<QString, DayStatus> statuses;
  for (int i = 0; i < 30; ++i) {
    flats << Flat::fromJson(QJsonObject{{"id", QStringLiteral("f%1").arg(i)}, {"org_id", "o"},
                                        {"name", QStringLiteral("Flat %1").arg(i)}, {"sort_order", i}});
    if (i % 2) statuses.insert(QStringLiteral("f%1").arg(i), DayStatus::checkout);
  }
  QList<DayListRow> rows = buildDayListRows({}, flats, {}, statuses, {}, {});
  DayListBody body = bodyOf(rows);
  QWidget window;
  DayListView* list = shownList(window, body);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWindow* handle = window.windowHandle();
  // The row under the press shows it; that is how it stands at rest too.
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(195, 200));
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  const QImage rest = pobitest::windowPixels(&window);
  const QPoint place = list->viewport()->pos();
  for (int i = 1; i <= 8; ++i) QTest::mouseMove(handle, QPoint(195, 200 + 10 * i), 30);
  ASSERT_TRUE(DragScroll::pulled(list));
  const int off = list->viewport()->y() - place.y();
  ASSERT_GT(off, 10);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  const QImage pulled = pobitest::windowPixels(&window);
  // A picture put down blends a soft edge a level or two apart from painting it there.
  const int width = list->viewport()->width();
  EXPECT_LE(worstApart(pulled, rest, off, width), 2) << "the rows move as they are";

  // The first flat of the list is picked while the rows are held past the top: it shows at once.
  const int row = list->dayModel()->rowOfKey(QStringLiteral("flat-card-f1"));
  ASSERT_GE(row, 0);
  body.entries[row].selected = true;
  list->dayModel()->updateEntries(body.entries, {row});
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  // The list lays its rows out again for the change, which puts them back in place under the held
  // pointer; they are still drawn as pulled until it lets go.
  ASSERT_TRUE(DragScroll::pulled(list));
  const int offNow = list->viewport()->y() - place.y();
  const QImage changed = pobitest::windowPixels(&window);
  EXPECT_GT(worstApart(changed, rest, offNow, width), 4) << "the picked flat is painted anew";

  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(195, 280), 30);
  ASSERT_TRUE(pobitest::waitUntil([&] { return !DragScroll::flinging(); }, 5000));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  EXPECT_FALSE(DragScroll::pulled(list));
  EXPECT_EQ(list->viewport()->pos(), place);
  const QImage back = pobitest::windowPixels(&window);
  EXPECT_LE(worstApart(changed, back, offNow, width), 2) << "pulled, the rows showed the change as at rest";
  AppLocalizations::setCurrent(before);
}

}  // namespace
