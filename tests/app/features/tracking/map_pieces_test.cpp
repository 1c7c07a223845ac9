// The shared map pieces: which parts of the date row act, the chip's width, the filter pill's tap and
// chosen state, where each marker puts its position, cluster taps on the map, and how they look.
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/map_look.h"
#include "app/core/ui/forms/chip_strip.h"
#include "app/features/tracking/ui/map_cards.h"
#include "app/features/tracking/ui/map_layers.h"
#include "app/features/tracking/ui/widgets/map_pieces.h"
#include "app/features/tracking/ui/widgets/route_layers.h"
#include "tests/support/screenshots.h"

#include <QAccessible>
#include <QDateTime>
#include <QTimeZone>
#include <QHBoxLayout>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using namespace app;

// An omitted point, or the point (0, 0), clicks the centre of the widget, since QPoint::isNull()
// is true when both coordinates are zero. The top-left pixel therefore can't be asked for.
void click(QWidget* w, QPoint at = {}) {
  QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
}

// The row is built afresh for each case, and its parts are found by object name. A change to
// "map-day-prev", "map-day-next", "map-day-pick" or "map-live-dot" in the row must be made here
// too.
TEST(MapDateRowTest, TheDateIsTappableOnlyWithAPickAndThePreviousArrowAlwaysActs) {
  struct Case {
    const char* name;
    bool live, canGoNext, withPick;
  };
  const Case cases[] = {
      {"today, live, with a pick", true, false, true},
      {"an earlier day, no pick", false, true, false},
      {"an earlier day, next blocked, no pick", false, false, false},
  };
  for (const Case& c : cases) {
    // The counters start again at zero for each case, so an expected count of 1 means one call
    // from this row's single click. The row's callbacks hold them by reference, so they are
    // declared before it.
    int previous = 0, next = 0, picks = 0;
    MapDateRow row({.dateText = QStringLiteral("Tue 2 Jun"),
                    .live = c.live,
                    .canGoNext = c.canGoNext,
                    .onPrevious = [&] { ++previous; },
                    .onNext = [&] { ++next; },
                    .onPick = c.withPick ? std::function<void()>([&] { ++picks; }) : std::function<void()>{}});
    row.resize(360, 44);
    row.show();
    auto* prev = row.findChild<QWidget*>(QStringLiteral("map-day-prev"));
    auto* nextArrow = row.findChild<QWidget*>(QStringLiteral("map-day-next"));
    ASSERT_TRUE(prev && nextArrow) << c.name;
    // The dot's presence alone is compared with the live flag: a row that isn't live must not have
    // the widget at all, hidden or otherwise.
    EXPECT_EQ(row.findChild<QWidget*>(QStringLiteral("map-live-dot")) != nullptr, c.live) << c.name;
    click(prev);
    EXPECT_EQ(previous, 1) << c.name;
    EXPECT_EQ(nextArrow->isEnabled(), c.canGoNext) << c.name;
    // The click is sent even when the arrow is disabled. A disabled widget doesn't act on mouse
    // events, so the count must then stay at 0; this checks the effect as well as the isEnabled()
    // flag above.
    click(nextArrow);
    EXPECT_EQ(next, c.canGoNext ? 1 : 0) << c.name;
    // An empty onPick must leave the row without the widget, so the lookup gives null and the
    // click is skipped. The count is still compared afterwards, and must be 0 in that case.
    auto* pick = row.findChild<QWidget*>(QStringLiteral("map-day-pick"));
    EXPECT_EQ(pick != nullptr, c.withPick) << c.name;
    if (pick) click(pick);
    EXPECT_EQ(picks, c.withPick ? 1 : 0) << c.name;
  }
}

TEST(MapStatusChipTest, WidthIsBothPaddingsTheDotAndTheText) {
  // The text's size picks the padding and the weight: 12 goes with 9 a side and weight 600, 13
  // with 10 a side and weight 500. Beside the text itself the chip then takes 2 * 9 + 12 = 30 or 2
  // * 10 + 12 = 32.
  for (const auto& [size, pad, weight] : {std::tuple{12.0, 9.0, 600}, std::tuple{13.0, 10.0, 500}}) {
    const QString text = QStringLiteral("On the clock · 2 min ago");
    EXPECT_EQ(MapStatusChip::styleFor(size).weight, weight) << size;
    EXPECT_DOUBLE_EQ(MapStatusChip::widthOf(nullptr, text, size),
                     2 * pad + 12 + textWidth(MapStatusChip::styleFor(size), text))
        << size;
  }
}

TEST(MapFilterPillTest, ATapRunsItsActionAndTheChosenStateAnimatesAndIsAnnounced) {
  int taps = 0;
  MapFilterPill pill(QStringLiteral("On the clock"), false, [&] { ++taps; });
  // No layout holds the pill, so it is given the size it asks for; the click at its centre depends
  // on that size.
  pill.resize(pill.sizeHint());
  pill.show();
  click(&pill);
  EXPECT_EQ(taps, 1);
  // The same interface is kept through the change below, and state() is read again from it. The
  // answer must therefore follow the pill's present state rather than one noted when the interface
  // was made.
  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&pill);
  ASSERT_NE(a11y, nullptr);
  EXPECT_EQ(a11y->role(), QAccessible::Button);
  EXPECT_FALSE(a11y->state().checked);
  pill.setChosen(true);
  // No event loop has run since setChosen(), so the animation can't have reached its end. The
  // accessible state has already changed at this moment: a screen reader is told at once and
  // doesn't wait for the drawing.
  EXPECT_LT(pill.chosenAmount(), 1) << "the change animates";
  EXPECT_TRUE(a11y->state().checked);
  // Runs the event loop until the amount reaches 1, for at most 2000 ms. Without a running loop
  // the animation's timer wouldn't advance.
  QTRY_COMPARE_WITH_TIMEOUT(pill.chosenAmount(), 1.0, 2000);
}

// A marker drawn alone into a transparent image of its own size.
QImage drawn(const MapMarker& m) {
  // The image takes whole pixels while the marker is painted into its exact size, so a fractional
  // size is rounded here. The image's memory starts out undefined, which is why it is filled
  // before painting: the tests read alpha 0 as "nothing drawn".
  QImage out(m.size.toSize(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  m.paint(p, QRectF(QPointF(0, 0), m.size));
  return out;
}

// Looks at the rows from "from" up to but not including "to", and one pixel with the faintest
// alpha is enough to make them count as drawn, soft edges and shadows included. An empty range
// gives true. The caller keeps "to" within the image's height.
bool rowsEmpty(const QImage& img, int from, int to) {
  for (int y = from; y < to; ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) != 0) return false;
  return true;
}

// On a phone the filter pills keep one row: spread over the panel when they fit, else in a strip that
// scrolls sideways; they never wrap there. The desktop's pane wraps them.
TEST(MapFilterPillsTest, APhoneKeepsThePillsOnOneRowWhateverTheWidth) {
  // There is no parent layout, so the height has to be asked for with heightForWidth() and set by
  // hand. The short wait lets pending layout events run before positions are read. The caller owns
  // the returned widget.
  const auto laidOut = [](bool desktop, int width) {
    auto* pills = new MapFilterPills(MapPeopleFilter::handymen, {}, desktop);
    pills->resize(width, pills->heightForWidth(width));
    pills->show();
    QTest::qWait(20);
    return pills;
  };
  // The width of 250 appears both for a phone and for the desktop, which shows that the desktop
  // flag, not the width, decides between scrolling and wrapping.
  const struct {
    const char* what;
    bool desktop;
    int width;
    bool oneRow;
    const char* name;
  } cases[] = {
      {"a phone's panel", false, 390, true, "map-filter-spread"},
      {"a narrow phone", false, 250, true, "map-filter-pills"},
      {"the desktop's pane", true, 250, false, "map-filter-pills"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<MapFilterPills> pills(laidOut(c.desktop, c.width));
    QSet<int> rows;
    int right = 0;
    for (auto* p : pills->findChildren<MapFilterPill*>()) {
      // A pill's own position is relative to its parent, which may be a strip inside the row.
      // Mapping the tops to the common ancestor makes them comparable, and the set then holds one
      // number per row of pills.
      rows.insert(p->mapTo(pills.get(), QPoint(0, 0)).y());
      right = std::max(right, p->geometry().right());
    }
    EXPECT_EQ(rows.size() == 1, c.oneRow);
    // The object name tells which arrangement was chosen: spread at 390 on a phone, and the
    // ordinary one in the other two cases.
    EXPECT_EQ(pills->objectName(), QString::fromLatin1(c.name));
    if (!c.desktop) {
      // A strip is expected on a phone in both arrangements, also where the pills fit. A fade on
      // either side is the sign that there is more to scroll to, so the spread row must show
      // neither.
      auto* strip = pills->findChild<ChipStrip*>();
      ASSERT_NE(strip, nullptr);
      EXPECT_EQ(strip->fadesRight() || strip->fadesLeft(), std::string(c.name) == "map-filter-pills")
          << "only a row wider than its room scrolls";
    }
  }
}

// The desktop pane's pills wrap 6 apart as they are drawn, across and down, their shadows' room
// overlapping; a row wide enough holds them all.
TEST(MapFilterPillsTest, OnADesktopThePillsStandSixApartAcrossAndDown) {
  for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    // The narrow width makes the four pills wrap into two rows, and the wide one holds them in a
    // single row.
    for (const int width : {292, 640}) {
      SCOPED_TRACE(std::to_string(width) + (dir == Qt::RightToLeft ? ", right to left" : ""));
      MapFilterPills pills(MapPeopleFilter::all, {}, true);
      pills.setLayoutDirection(dir);
      pills.resize(width, pills.heightForWidth(width));
      pills.show();
      QTest::qWait(20);
      // What each pill paints, in the pills' row.
      QList<QRect> drawn;
      const double room = MapPieceLook::kPillShadowRoom;
      for (auto* p : pills.findChildren<MapFilterPill*>()) {
        // The pills' geometry includes the room for their shadows, so this also checks that no
        // shadow room sticks out of the row.
        EXPECT_TRUE(pills.rect().contains(p->geometry())) << "inside the row";
        // Takes the shadow's room off the geometry to get the painted pill. The top loses one
        // pixel less than the room and the bottom one more, because the pill is painted one pixel
        // above the middle of its box.
        drawn << p->geometry().adjusted(int(room), int(room) - 1, -int(room), -int(room) - 1);
      }
      // Stops the test here when the count is wrong, since the checks below call first() and
      // last() on the rows and need at least one.
      ASSERT_EQ(drawn.size(), 4);
      // The key is the painted top and QMap keeps its keys sorted, so first() is the upper row and
      // last() the lower.
      QMap<int, QList<QRect>> rows;
      for (const QRect& r : drawn) rows[r.top()] << r;
      EXPECT_EQ(rows.size(), width == 640 ? 1 : 2);
      for (QList<QRect> row : rows) {
        // From right to left the pills come in falling order of x. Sorting by the left edge lets
        // the same gap formula serve both directions.
        std::sort(row.begin(), row.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1: a pill ending
        // at pixel 99 and a neighbour starting at 106 give 106 - 99 - 1 = 6.
        for (qsizetype i = 1; i < row.size(); ++i) EXPECT_NEAR(row[i].left() - row[i - 1].right() - 1, 6, 1);
      }
      if (rows.size() == 2) EXPECT_NEAR(rows.last().first().top() - rows.first().first().bottom() - 1, 6, 1);
      // bottom() + 1 is the painted pill's lower edge, and the room below it is one pixel more
      // than kPillShadowRoom, the counterpart of the shift taken off above. With less height the
      // last row's shadow would be cut.
      EXPECT_LE(rows.last().first().bottom() + 1 + room + 1, pills.height()) << "the last row's shadow room is kept";
    }
  }
}

TEST(MapMarkersTest, APinWithoutATagIsOnlyTheDiscAtTheBottomOfItsBox) {
  // A box 68 high has its centre at 34, and 34 * 13 / 34 = 13 below that is 47. The disc expected
  // below runs from 26 to 68 and so has its centre at 26 + 21 = 47, the same height.
  EXPECT_DOUBLE_EQ(PersonPinMarker::anchor.y(), 13.0 / 34.0);
  const QRectF disc = PersonPinMarker::discIn(QRectF(0, 0, 90, 68));
  EXPECT_EQ(disc, QRectF(24, 26, 42, 42));
  // The disc's centre lies on the anchor: (0, 0) is the box's centre, (0, 1) its bottom.
  EXPECT_DOUBLE_EQ(disc.center().y(), 34 * (1 + PersonPinMarker::anchor.y()));

  // The drawn marker is larger than its box by the bleed, so rows counted in the box are moved
  // down by it. The disc begins at row 26 of the box; looking at rows up to 22 leaves 4 for its
  // ring.
  const double bleed = MapPieceLook::kPinBleed;
  PersonPinMarker pin{QStringLiteral("AB"), std::nullopt, false, true, false, QColor(200, 0, 0)};
  const QImage bare = drawn(pin.at({51.5, -0.12}));
  EXPECT_TRUE(rowsEmpty(bare, 0, int(bleed + 22))) << "nothing above the disc and its ring";
  EXPECT_FALSE(rowsEmpty(bare, int(bleed + 60), int(bleed + 66))) << "the disc reaches the bottom";
  // The earlier image is already drawn, so the pin can be changed and drawn again. Rows 6 to 20 of
  // the box lie in the part that was empty a moment ago, so ink there can come from nothing but
  // the tag.
  pin.tagLabel = QStringLiteral("In 08:02");
  const QImage tagged = drawn(pin.at({51.5, -0.12}));
  EXPECT_FALSE(rowsEmpty(tagged, int(bleed + 6), int(bleed + 20))) << "the tag above the disc";
}

// A tag riding on the pin is drawn whole, also one wider than the pin: its chip ends clear of the
// drawn box's sides, the disc's centre still on the point.
TEST(MapMarkersTest, ATagWiderThanThePinRidesOnItWhole) {
  const auto columnEmpty = [](const QImage& img, int x) {
    for (int y = 0; y < img.height(); ++y)
      if (qAlpha(img.pixel(x, y)) != 0) return false;
    return true;
  };
  // The labels grow in length, from one that is short to ones with a weekday in them. Some have
  // letters outside ASCII, which is why they are read as UTF-8.
  for (const char* label : {"IN 08:02", "ARRIVÉE 06:00", "ARRIVÉE MER. 06:00", "ENTRADA QUA. 06:00"}) {
    const QString text = QString::fromUtf8(label);
    const MapMarker m = PersonPinMarker{QStringLiteral("HB"), text, false, true, false, std::nullopt}.at({51.5, -0.12});
    const QImage img = drawn(m);
    // A chip that is cut off leaves ink in the first or last column of the image. Both columns
    // being empty shows that it ends inside the box.
    EXPECT_TRUE(columnEmpty(img, 0) && columnEmpty(img, img.width() - 1)) << label << ": the chip is cut at a side";
    EXPECT_GE(img.width(), PunchTagMarker::tagSize(text).width()) << label;
    // Alignment 0 is the horizontal middle. The box has to widen equally on both sides for a long
    // tag, or the disc would move off its position.
    EXPECT_DOUBLE_EQ(m.alignment.x(), 0) << label;
  }
}

// A map without tiles, centred on the point, with these markers.
std::unique_ptr<PobiMap> mapWith(const QList<MapMarker>& markers) {
  // The centre is the same position that the tests below give their markers. In a widget of 300 by
  // 300 that position falls on pixel (150, 150), and the pixel reads and clicks count on it.
  auto map = std::make_unique<PobiMap>(PobiMap::Options{.center = {51.5, -0.12}, .zoom = 15},
                                       TileSources{"http://127.0.0.1:9/{z}/{x}/{y}.png", {}, "", {}});
  map->resize(300, 300);
  map->setMarkers(std::make_shared<const QList<MapMarker>>(markers));
  map->show();
  return map;
}

TEST(MapMarkersTest, EachMarkerPutsItsPointOnThePosition) {
  const AppColorRoles& c = AppTheme::colors();
  const QColor red(200, 0, 0);
  struct Case {
    const char* name;
    MapMarker marker;
    QColor atPoint;
    int below = 0;  // pixels under the point where the colour is looked for (clear of a text)
  };
  // The pin is given no initials, so the pixel at its point shows the disc's plain colour. The
  // cluster has its number in the middle and is read 15 pixels lower instead.
  const Case cases[] = {
      {"a person pin's disc", PersonPinMarker{{}, QStringLiteral("Out 17:00"), true, false, false, red}.at({51.5, -0.12}),
       red},
      {"a clock-in dot is white", PunchTagMarker{QStringLiteral("In"), false}.at({51.5, -0.12}), QColor(Qt::white)},
      {"a clock-out dot is dark", PunchTagMarker{QStringLiteral("Out"), true}.at({51.5, -0.12}), c.ink},
      {"a cluster is a white disc", ClusterMarker{7, {}}.at({51.5, -0.12}), c.surface, 15},
  };
  for (const Case& k : cases) {
    auto map = mapWith({k.marker});
    const QImage shot = map->grab().toImage();
    // Making a QColor from the pixel drops its alpha, so only red, green and blue are compared.
    // The coordinates are right for a device pixel ratio of 1.
    EXPECT_EQ(QColor(shot.pixel(150, 150 + k.below)).rgb(), k.atPoint.rgb()) << k.name;
  }
}

TEST(MapMarkersTest, ATapOnAClusterRunsItsActionAndNotTheMapsTap) {
  int clusterTaps = 0, mapTaps = 0;
  auto map = mapWith({ClusterMarker{3, [&] { ++clusterTaps; }}.at({51.5, -0.12})});
  // Both counters are checked after each click: the first click must reach the cluster without
  // also reaching the map, and the second the reverse.
  map->onTap = [&](GeoPoint) { ++mapTaps; };
  // This is 10 to the right of the cluster's centre and 5 above it, so the tap area is more than
  // the exact middle.
  click(map.get(), QPoint(160, 145));
  EXPECT_EQ(clusterTaps, 1);
  EXPECT_EQ(mapTaps, 0);
  click(map.get(), QPoint(40, 40));
  EXPECT_EQ(clusterTaps, 1);
  EXPECT_EQ(mapTaps, 1);
  EXPECT_EQ(ClusterMarker::textOf(12), "+12");
}

// The pieces over a plain map ground, as the two map screens stack them.
class MarkerStrip : public QWidget {
 public:
  // The strip has no layout or size hint of its own to speak for what it paints, so without a
  // minimum height the column could squeeze the markers away.
  explicit MarkerStrip(QWidget* parent) : QWidget(parent) { setMinimumHeight(96); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The positions are left at their default because no map places these markers: the loop below
    // gives each one its rectangle.
    const QList<MapMarker> markers{
        PersonPinMarker{QStringLiteral("HB"), QStringLiteral("In 08:02"), false, true, false, std::nullopt}.at({}),
        PersonPinMarker{QStringLiteral("AK"), std::nullopt, false, false, false, QColor(46, 125, 110)}.at({}),
        PunchTagMarker{QStringLiteral("Out 17:30"), true}.at({}),
        ClusterMarker{4, {}}.at({}),
    };
    double x = 8;
    for (const MapMarker& m : markers) {
      m.paint(p, QRectF(QPointF(x, 8), m.size));
      // Moves on by the full width of the marker's box plus 4, so the boxes don't overlap however
      // wide a tag makes its pin.
      x += m.size.width() + 4;
    }
  }
};

// The caller owns the returned host. The widgets put into its layouts become its children and are
// deleted with it.
QWidget* piecesHost() {
  auto* host = new QWidget;
  host->setAutoFillBackground(true);
  QPalette pal = host->palette();
  pal.setColor(QPalette::Window, MapLook::ground());
  host->setPalette(pal);
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(12);
  column->addWidget(new MapDateRow({.dateText = QStringLiteral("Tue 2 Jun"),
                                    .live = true,
                                    .canGoNext = false,
                                    .onPrevious = [] {},
                                    .onNext = [] {},
                                    .onPick = [] {}}));
  // This second row leaves out the live flag and the pick, so the picture shows a date that can't
  // be tapped beside one that can.
  column->addWidget(new MapDateRow({.dateText = QStringLiteral("Mon 1 Jun"), .canGoNext = true,
                                    .onPrevious = [] {}, .onNext = [] {}}));
  auto* middle = new QHBoxLayout;
  auto* chips = new QVBoxLayout;
  chips->setSpacing(8);
  chips->addWidget(new MapStatusChip(AppLocalizations::of().mapLive(), true, 13));
  chips->addWidget(new MapStatusChip(QStringLiteral("08:02 – 12:40"), false, 12));
  auto* pills = new QHBoxLayout;
  pills->setSpacing(6);
  pills->addWidget(new MapFilterPill(AppLocalizations::of().mapLive(), true, [] {}));
  pills->addWidget(new MapFilterPill(QStringLiteral("Hannah"), false, [] {}));
  // Takes up the width left over in the row, so the two pills keep their own width instead of
  // being stretched.
  pills->addStretch(1);
  chips->addLayout(pills);
  middle->addLayout(chips, 1);
  // The first action has to be a coroutine; this one finishes at once, as nothing is tapped here.
  middle->addWidget(new MapControls([]() -> QCoro::Task<void> { co_return; }, [] {}), 0, Qt::AlignTop);
  column->addLayout(middle);
  column->addWidget(new MarkerStrip(host));
  column->addStretch(1);
  return host;
}

TEST(PunchTagsTest, ATagNearerThan15MetresRidesOnThePinAndTheLastSuchWins) {
  const GeoPoint pin{51.5, -0.1};
  // Metres north of the pin, in degrees of latitude.
  const auto north = [&](double metres) { return GeoPoint{pin.lat + metres / 111320.0, pin.lng}; };
  // Builds a tag whose point's kind agrees with its "out" flag. The time is the present one, as
  // the checks on these tags look at label, place and count.
  const auto tag = [](const char* label, GeoPoint at, bool out) {
    return PunchTag{out, label, RoutePoint{at, pobi::Instant::now(), std::nullopt, "Ann", std::nullopt,
                                           out ? RoutePointKind::clockOut : RoutePointKind::clockIn, "ann"}};
  };
  struct Case {
    const char* name;
    QList<PunchTag> tags;
    std::optional<QString> rides;
    int left;
  };
  // The limit is 15 metres, tried from just outside. With both near, the tag at 12 m rides
  // although the other is at 3 m: the later place in the list decides, not the shorter distance.
  const Case cases[] = {
      {"10 m: on the pin", {tag("IN", north(200), false), tag("OUT", north(10), true)}, "OUT", 1},
      {"15 m (a hair over, past rounding): apart", {tag("IN", north(200), false), tag("OUT", north(15.001), true)},
       std::nullopt, 2},
      {"both near: the later one", {tag("IN", north(3), false), tag("OUT", north(12), true)}, "OUT", 1},
      {"none", {}, std::nullopt, 0},
  };
  // The case is copied on purpose: takeTagAtPin() removes the riding tag from the list it is
  // given, and the cases are const.
  for (Case c : cases) {
    const auto rides = takeTagAtPin(c.tags, pin);
    EXPECT_EQ(rides ? std::optional(rides->label) : std::nullopt, c.rides) << c.name;
    EXPECT_EQ(c.tags.size(), c.left) << c.name;
    int picked = 0;
    // Made from what is left in the list, so the tag that rides on the pin gets no second marker.
    // Running each marker's onTap shows that every remaining one reports its point.
    const QList<MapMarker> markers = punchTagMarkers(c.tags, 16, [&](const RoutePoint&) { ++picked; });
    ASSERT_EQ(markers.size(), c.left) << c.name;
    for (const MapMarker& m : markers) m.onTap();
    EXPECT_EQ(picked, c.left) << c.name;
  }
  // The label: the punch word and the time in the point's zone, in capitals.
  const pobi::Instant at = pobi::Instant::fromDateTime(QDateTime(QDate(2026, 6, 1), QTime(7, 2), QTimeZone::utc()));
  // The instant is 07:02 UTC on a June day, and London is then an hour ahead, so the label below
  // must read 08:02. A label made in UTC or in the machine's own zone could differ.
  const RoutePoint in{pin, at, QStringLiteral("Europe/London"), "Ann", std::nullopt, RoutePointKind::clockIn, "ann"};
  EXPECT_EQ(punchTagOf(uiTexts(), in, false).label, (uiTexts().punchIn() + " 08:02").toUpper());
  // The point is a clock-in, yet the tag is marked as out: the last argument decides, not the
  // point's kind.
  EXPECT_TRUE(punchTagOf(uiTexts(), in, true).isOut);
}

// A short route: the clock-in a little way from where the person is now. Its chip keeps off the pin's
// disc, where it would lie over the initials.
TEST(PunchTagsTest, ATagNearThePinKeepsItsChipOffTheDisc) {
  const GeoPoint pin{51.5, -0.1};
  // At zoom 16 and this latitude a pixel is about 1.49 m, so 25 m is about 17 pixels: far enough
  // not to ride on the pin, near enough for a chip above the dot to reach the disc.
  const GeoPoint south{pin.lat - 25 / 111320.0, pin.lng};
  const QList<PunchTag> tags{PunchTag{false, "IN 07:32", RoutePoint{south, pobi::Instant::now(), std::nullopt, "Ann",
                                                                    std::nullopt, RoutePointKind::clockIn, "ann"}}};
  // The chip's box is relative to its own dot and the disc's box to the pin. Moving the chip by
  // the distance between the two points, in pixels at this zoom, puts them in one frame. World
  // pixels grow southward, so a point to the south gets a positive y.
  const auto meetsDisc = [&](const PunchTagMarker& m, double zoom) {
    const QPointF apart = worldPixel(south, zoom) - worldPixel(pin, zoom);
    return PunchTagMarker::chipAround(m.label, m.side, m.lift).translated(apart).intersects(PersonPinMarker::discAround());
  };
  const PunchTagMarker alone = layOutPunchTags(tags, 16).first();
  // Guards the test's own premise: if the chip laid out without the pin missed the disc, the check
  // below would pass without proving anything.
  ASSERT_TRUE(meetsDisc(alone, 16)) << "the case: above its dot, the chip lies on the disc";
  const PunchTagMarker beside = layOutPunchTags(tags, 16, pin).first();
  // The layout was made once, for zoom 16, and has to hold while the map zooms towards 17. The
  // distance between the points nearly doubles on the way, from about 17 pixels to about 33.
  for (double zoom : {16.0, 16.5, 16.99}) EXPECT_FALSE(meetsDisc(beside, zoom)) << zoom;
}

// Clocked in and out at the spot where the person still is: the clock-out rides on the pin, and the
// clock-in's chip stands clear of the pin's own tag as well as its disc, which it would cover.
TEST(PunchTagsTest, AClockInAtThePinStandsClearOfTheTagOnThePin) {
  const GeoPoint pin{51.5, -0.1};
  const auto tag = [](const char* label, GeoPoint at, bool out) {
    return PunchTag{out, label, RoutePoint{at, pobi::Instant::now(), std::nullopt, "Ann", std::nullopt,
                                           out ? RoutePointKind::clockOut : RoutePointKind::clockIn, "ann"}};
  };
  // About 3 pixels at zoom 16, so the two points practically coincide without being equal.
  const GeoPoint south{pin.lat - 5 / 111320.0, pin.lng};
  struct Case {
    const char* name;
    GeoPoint in;
  } cases[] = {{"both on the spot", pin}, {"in 5 m south of it", south}};
  for (const Case& c : cases) {
    // Both tags are within 15 m of the pin, so it is the list's order that makes the clock-out
    // ride. With the two swapped, the clock-in would be taken.
    QList<PunchTag> tags{tag("IN 11:18", c.in, false), tag("OUT 11:31", pin, true)};
    const std::optional<PunchTag> rides = takeTagAtPin(tags, pin);
    ASSERT_TRUE(rides) << c.name;
    ASSERT_EQ(rides->label, QStringLiteral("OUT 11:31")) << c.name;
    ASSERT_EQ(tags.size(), 1) << c.name;
    // The riding label is passed along because the room to keep clear depends on how wide that tag
    // is, and the tag is no longer in the list.
    const PunchTagMarker in = layOutPunchTags(tags, 16, pin, rides->label).first();
    for (double zoom : {16.0, 16.5, 16.99}) {
      const QPointF apart = worldPixel(c.in, zoom) - worldPixel(pin, zoom);
      const QRectF chip = PunchTagMarker::chipAround(in.label, in.side, in.lift).translated(apart);
      EXPECT_FALSE(chip.intersects(PersonPinMarker::tagAround(rides->label))) << c.name << " at zoom " << zoom;
      EXPECT_FALSE(chip.intersects(PersonPinMarker::discAround())) << c.name << " at zoom " << zoom;
    }
  }
  // The box the layout keeps clear is where the pin paints its tag: the ink above the disc.
  const QString label = QStringLiteral("IN 11:18");
  const MapMarker m = PersonPinMarker{QStringLiteral("AN"), label, false, false, false, std::nullopt}.at(pin);
  QImage image(m.size.toSize(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  m.paint(p, QRectF(QPointF(), m.size));
  // Painting has to be finished before the image's pixels are read.
  p.end();
  // Turns the alignment, which runs from -1 to 1, into pixels of the box: 0 gives the middle, 1
  // the far edge. The result is where the geographic point lies in the image.
  const QPointF point(m.size.width() * (1 + m.alignment.x()) / 2, m.size.height() * (1 + m.alignment.y()) / 2);
  const QRectF discTop = PersonPinMarker::discAround().translated(point);
  QRect ink;
  // Stops at the disc's top so that the disc adds nothing to the ink. Only pixels more than half
  // opaque count, which leaves out faint edges and shadow, and the union grows into the smallest
  // rectangle round them.
  for (int y = 0; y < int(discTop.top()); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 128) ink |= QRect(x, y, 1, 1);
  const QRectF riding = PersonPinMarker::tagAround(label).translated(point);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_TRUE(riding.adjusted(-1, -1, 1, 1).contains(QRectF(ink))) << "ink outside the tag's box";
  // The containment check alone would also pass with a box far too large. Comparing the widths
  // keeps the box close to what is painted.
  EXPECT_GT(QRectF(ink).width(), riding.width() - 2);
}

TEST(PunchTagsTest, NearbyTagsKeepTheirChipsOffEachOtherAndOffTheDots) {
  const GeoPoint here{51.5, -0.1};
  // A degree of longitude shrinks with the cosine of the latitude, about 0.62 here, so the
  // eastward metres are divided by it. Without that, "15 m east" would come out as roughly 9 m on
  // the ground.
  const auto moved = [&](double north, double east) {
    return GeoPoint{here.lat + north / 111320.0, here.lng + east / (111320.0 * std::cos(here.lat * std::numbers::pi / 180))};
  };
  const auto tag = [](const char* label, GeoPoint at, bool out = false) {
    return PunchTag{out, label, RoutePoint{at, pobi::Instant::now(), std::nullopt, "Ann", std::nullopt,
                                           out ? RoutePointKind::clockOut : RoutePointKind::clockIn, "ann"}};
  };
  using S = TagSide;
  struct Case {
    const char* name;
    double zoom;
    QList<PunchTag> tags;
    QList<std::pair<TagSide, int>> places;  // side and lift, in the tags' order
  };
  // At zoom 16 the 200 m are about 134 pixels, at 12.5 only about 12, which is why the same two
  // tags need different sides. The last case shows the order of choice for tags on one spot:
  // above, below, right, left, then above again, one step higher.
  const Case cases[] = {
      {"far apart: both above", 16, {tag("IN 07:32", here), tag("OUT 08:32", moved(200, 0), true)},
       {{S::above, 0}, {S::above, 0}}},
      {"the same 200 m at a city zoom: the first below, off the second's dot", 12.5,
       {tag("IN 07:32", here), tag("OUT 08:32", moved(200, 0), true)}, {{S::below, 0}, {S::above, 0}}},
      {"out a little south-east of in: below", 16,
       {tag("IN 07:32", here), tag("OUT 08:32", moved(-8, 10), true)}, {{S::above, 0}, {S::below, 0}}},
      {"back in a little north: out below, in above", 16,
       {tag("OUT 08:32", here, true), tag("IN 10:32", moved(10, 0))}, {{S::below, 0}, {S::above, 0}}},
      {"three in a row 10 px apart: the third on the free side", 16,
       {tag("OUT 08:32", here, true), tag("IN 10:32", moved(0, 15)), tag("OUT 12:00", moved(0, -15), true)},
       {{S::above, 0}, {S::below, 0}, {S::left, 0}}},
      {"five on one spot: every side, then higher", 16,
       {tag("IN 07:32", here), tag("OUT 08:32", here, true), tag("IN 10:32", here), tag("OUT 11:02", here, true),
        tag("IN 12:00", here)},
       {{S::above, 0}, {S::below, 0}, {S::right, 0}, {S::left, 0}, {S::above, 1}}},
  };
  for (const Case& c : cases) {
    const QList<PunchTagMarker> laid = layOutPunchTags(c.tags, c.zoom);
    ASSERT_EQ(laid.size(), c.tags.size()) << c.name;
    for (qsizetype i = 0; i < laid.size(); ++i) {
      EXPECT_EQ(laid[i].side, c.places[i].first) << c.name << ", tag " << i;
      EXPECT_EQ(laid[i].lift, c.places[i].second) << c.name << ", tag " << i;
      // The markers come back in the order of the tags. The comparison of places and the checks on
      // screen both pair them by index.
      EXPECT_EQ(laid[i].label, c.tags[i].label) << c.name;
    }
    // On screen, through the zoom up to the next whole level: no chip on another chip or on another
    // tag's dot.
    for (double zoom = std::floor(c.zoom); zoom < std::floor(c.zoom) + 1; zoom += 0.125) {
      QList<QRectF> chips, dots;
      for (qsizetype i = 0; i < laid.size(); ++i) {
        const QPointF at = worldPixel(c.tags[i].point.position, zoom);
        chips << PunchTagMarker::chipAround(laid[i].label, laid[i].side, laid[i].lift).translated(at);
        dots << PunchTagMarker::dotAround().translated(at);
      }
      for (qsizetype i = 0; i < chips.size(); ++i)
        for (qsizetype j = 0; j < chips.size(); ++j) {
          // A chip is not compared with itself, nor here with its own dot; the last loop of this
          // test covers that pair. Going through both orders of i and j tests each chip against
          // the other's dot as well.
          if (i == j) continue;
          EXPECT_FALSE(chips[i].intersects(chips[j])) << c.name << " at zoom " << zoom << ": chips " << i << ", " << j;
          EXPECT_FALSE(chips[i].intersects(dots[j])) << c.name << " at zoom " << zoom << ": chip " << i << ", dot " << j;
        }
    }
  }
  // Whatever the side, the dot stays on the position (the box's alignment puts it there).
  for (TagSide side : {S::above, S::below, S::right, S::left}) {
    const MapMarker m = PunchTagMarker{QStringLiteral("IN 07:32"), false, side}.at(here);
    const QPointF point(m.size.width() * (1 + m.alignment.x()) / 2, m.size.height() * (1 + m.alignment.y()) / 2);
    const QRectF dot = PunchTagMarker::dotAround().translated(point);
    // The dot must lie inside the marker's box for each side, since the box is the area the marker
    // is given to paint in.
    EXPECT_TRUE(QRectF(QPointF(), m.size).contains(dot)) << int(side);
    EXPECT_FALSE(PunchTagMarker::chipAround(QStringLiteral("IN 07:32"), side).translated(point).intersects(dot))
        << int(side);
  }
}

// The callout card stands over its point, kept inside the map sideways, and its pointer's tip meets
// the point wherever the card stands: in the middle, near either side (where the card is pushed in),
// near the foot, and near the top, where the rows over the map hide its room and it stands below.
TEST(MapCalloutTest, ThePointerMeetsThePointWhereverTheCardStands) {
  // The map is 390 by 600, and the top 120 of it count as covered by the rows over it. A point at
  // y 150 leaves 30 pixels above it and one at 130 leaves 10, too little for the card, so those
  // cases expect it below.
  constexpr int kW = 390, kH = 600, kCovered = 120;
  const struct Case {
    const char* name;
    QPointF at;
    bool below;
  } cases[] = {
      {"the middle", {195, 400}, false},
      {"near the start side", {30, 400}, false},
      {"at the start side", {6, 400}, false},
      {"near the end side", {372, 400}, false},
      {"near the foot", {300, 590}, false},
      {"near the top", {60, 150}, true},
      {"near the top and the end side", {380, 130}, true},
  };
  // The points are given in plain x from the left, so the same expectations hold in both
  // directions; mirrored coordinates in the placing would show up here.
  for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      QWidget host;
      host.setLayoutDirection(dir);
      host.resize(kW, kH + 40);
      auto* map = new PobiMap({.center = {51.5, -0.12}, .zoom = 15}, TileSources{"http://127.0.0.1:9/{z}/{x}/{y}.png", {}, "", {}},
                              &host);
      // The map starts 40 down in its host, so that a mix-up between the map's and the host's
      // coordinates would move the card or its tip by 40 and fail.
      map->setGeometry(0, 40, kW, kH);
      host.show();
      const MapCamera cam = map->camera();
      // Works back from a pixel in the map to a position: the centre's world pixel plus the offset
      // from the middle. For (30, 400) that offset is (30 - 195, 400 - 300) = (-165, 100).
      const GeoPoint point =
          geoOfWorldPixel(worldPixel(cam.center, cam.zoom) + c.at - QPointF(kW / 2.0, kH / 2.0), cam.zoom);
      const pobi::Instant now = pobi::Instant::now();
      auto* region = new WorkerCalloutRegion(
          {.point = RoutePoint{point, now, std::nullopt, QStringLiteral("Hannah Wright"), QStringLiteral("12 Mill Lane"),
                               RoutePointKind::ping, QStringLiteral("hk")},
           .route = WorkerDayRoute{QStringLiteral("hk"), QStringLiteral("Hannah Wright"), {}, {}},
           .now = now},
          {}, &host);
      // The region belongs to the host and may be gone when the callback runs. The guarded pointer
      // turns null then, and the call is skipped.
      QPointer<WorkerCalloutRegion> placed = region;
      new MapAnchoredView(map, region, point, WorkerCalloutRegion::kLift, kCovered,
                          [placed](bool below, double x) { if (placed) placed->placed(below, x); });
      region->show();
      // Placing the card and laying it out take events, so they are run before any geometry is
      // read.
      QCoreApplication::processEvents();
      WorkerCallout* card = region->callout();
      // In the map's coordinates (the card stands beside the map, on the screen's host).
      const QPoint cardAt = card->mapTo(&host, QPoint(0, 0)) - map->pos();
      const QRect inMap(cardAt, card->size());
      EXPECT_GE(inMap.left(), 0);
      EXPECT_LE(inMap.right(), kW);
      EXPECT_EQ(inMap.top() >= c.at.y(), c.below) << "stands " << (c.below ? "below" : "above") << " its point";
      if (c.below) EXPECT_GE(inMap.top(), kCovered);
      // pointerTip() is relative to the card; adding the card's corner gives the tip in the map's
      // coordinates, where it can be compared with the case's point.
      const QPointF tip = QPointF(cardAt) + card->pointerTip();
      EXPECT_NEAR(tip.x(), c.at.x(), 1) << "the tip points at the point, not the card's middle " << inMap.center().x();
      // The tip stops kLift short of the point, above or below it, hence the absolute value. The 2
      // pixels of tolerance take up rounding.
      EXPECT_NEAR(std::abs(tip.y() - c.at.y()), WorkerCalloutRegion::kLift, 2);
      // The pointer is drawn there: its white reaches the rows short of its tip, close beside it
      // (a pointer leaning out to a point past the card's corner leans with it), and not under the
      // card's middle when the card was pushed aside.
      const QImage shot = host.grab().toImage();
      const QPoint hostTip = (QPointF(card->mapTo(&host, QPoint(0, 0))) + card->pointerTip()).toPoint();
      // Five pixels from the tip towards the card: downwards when the card stands below its point,
      // upwards when it stands above.
      const int row = hostTip.y() + (c.below ? 5 : -5);
      bool white = false;
      // The search reaches 20 to either side of the tip and is held inside the width of the
      // picture, because near a side it would otherwise read pixels that don't exist.
      for (int x = std::max(0, hostTip.x() - 20); x <= std::min(kW - 1, hostTip.x() + 20); ++x)
        white = white || QColor(shot.pixel(x, row)) == QColor(Qt::white);
      EXPECT_TRUE(white) << "no pointer near " << hostTip.x() << "," << row;
      const int middle = card->mapTo(&host, card->rect().center()).x();
      // The distance of 24 is beyond the 20 searched above, so the middle is clear of the stretch
      // where the pointer was looked for. With a smaller distance the pointer could rightly cover
      // it. Without tiles, the ground's colour is what shows there.
      if (std::abs(middle - hostTip.x()) > 24)
        EXPECT_EQ(QColor(shot.pixel(middle, row)), MapLook::ground()) << "no pointer under the card's middle";
    }
  }
}

TEST(MapPiecesShots, ThePiecesAtPhoneAndDesktopSizesInBothDirections) {
  // The function builds a new host for each variant it is asked for. The check below shows that
  // pictures were made; their look is not compared here.
  const QStringList paths = pobitest::shootVariants(QStringLiteral("map-pieces"),
                                                    [](const pobitest::ShotVariant&) { return piecesHost(); });
  EXPECT_FALSE(paths.isEmpty());
}

}  // namespace
