// The route maths and the map view under load, printed:
//  - a day route of 20,000 pings cleaned, shaped and thinned for the screen on a background worker,
//    with the longest pause the UI thread saw meanwhile;
//  - the map panned over 2,000 markers and 50 routes at 390 x 844 and 1280 x 800: frame times
//    (p50, p99, worst), against 16 ms at p99 and 33 ms for any frame.
// Needs no backend and no tiles (the map draws its plain ground). Runs offscreen:
//   build/<preset>/bench/tracking_bench
#include "app/features/tracking/data/route_geometry.h"
#include "app/features/tracking/ui/widgets/pobi_map.h"
#include "bench/bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

constexpr double kDeg = 1 / 111320.0;

app::Shift dayShift() {
  return app::Shift::fromJson({{"id", "s1"},
                               {"org_id", "o1"},
                               {"worker_id", "w1"},
                               {"clock_in_at", "2026-03-02T06:00:00Z"},
                               {"clock_in_lat", 51.5},
                               {"clock_in_lng", -0.12},
                               {"status", "active"},
                               {"source", "app"},
                               {"created_at", "2026-03-02T06:00:00Z"}});
}

// A wandering walk, a reading every 2 s, with a wild jump now and then.
QList<app::LocationPing> dayOfPings(int n) {
  QRandomGenerator rng(7);
  QList<app::LocationPing> out;
  out.reserve(n);
  double lat = 51.5, lng = -0.12, heading = 0;
  const pobi::Instant start = *pobi::Instant::parse(QStringLiteral("2026-03-02T06:00:00Z"));
  for (int i = 0; i < n; ++i) {
    heading += (rng.generateDouble() - 0.5) * 0.6;
    lat += std::cos(heading) * 2.5 * kDeg;
    lng += std::sin(heading) * 2.5 * kDeg / std::cos(lat * M_PI / 180);
    const bool wild = i % 997 == 0;
    out << app::LocationPing::at(wild ? lat + 0.05 : lat, lng, start.addSecs(2LL * i), 5 + rng.bounded(30));
  }
  return out;
}

void routeBench() {
  const app::Shift shift = dayShift();
  const QList<app::LocationPing> pings = dayOfPings(20'000);
  QElapsedTimer total;
  total.start();
  QFutureWatcher<app::ShiftGeometry> watcher;
  // The UI thread keeps a 4 ms beat; the longest gap between beats is its worst pause.
  QElapsedTimer beat;
  beat.start();
  qint64 worstGap = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    worstGap = std::max(worstGap, beat.restart());
  });
  ticker.start(4);
  QEventLoop loop;
  QObject::connect(&watcher, &QFutureWatcher<app::ShiftGeometry>::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(app::shiftGeometryAsync(shift, pings));
  loop.exec();
  ticker.stop();
  const double geometryMs = double(total.nsecsElapsed()) / 1e6;
  const app::ShiftGeometry g = watcher.result();

  QElapsedTimer thin;
  thin.start();
  QList<QPointF> screen;
  screen.reserve(g.positions.size());
  for (const app::RoutePosition& p : g.positions) screen << app::worldPixel({p.lat, p.lng}, 16);
  const QList<QPointF> kept = app::simplifiedLine(screen, 0.3);
  const double thinMs = double(thin.nsecsElapsed()) / 1e6;
  std::printf("day route of %lld pings: cleaned and shaped off the UI thread in %.1f ms (%lld kept, %lld arrows, "
              "%.1f km); longest UI pause %lld ms; thinned for zoom 16 in %.1f ms (%lld of %lld points)\n",
              qint64(pings.size()), geometryMs, qint64(g.pings.size()), qint64(g.arrows.size()),
              app::routeMetres(g.pings) / 1000, worstGap, thinMs, qint64(kept.size()), qint64(screen.size()));
}

bool panBench(QSize size) {
  QRandomGenerator rng(11);
  auto markers = std::make_shared<QList<app::MapMarker>>();
  for (int i = 0; i < 2000; ++i) {
    const QString initials = QString(QChar('A' + i % 26)) + QChar('A' + (i / 26) % 26);
    markers->append(app::WorkerMarker{initials, i % 3 == 0, i % 5 == 0, false, std::nullopt}.at(
        {51.45 + rng.generateDouble() * 0.1, -0.2 + rng.generateDouble() * 0.16}));
  }
  auto lines = std::make_shared<QList<app::MapPolyline>>();
  for (int r = 0; r < 50; ++r) {
    QList<app::GeoPoint> pts;
    double lat = 51.45 + rng.generateDouble() * 0.1, lng = -0.2 + rng.generateDouble() * 0.16, heading = 0;
    for (int i = 0; i < 400; ++i) {
      heading += (rng.generateDouble() - 0.5) * 0.5;
      lat += std::cos(heading) * 20 * kDeg;
      lng += std::sin(heading) * 32 * kDeg;
      pts << app::GeoPoint{lat, lng};
    }
    lines->append({pts, 4, QColor::fromHsv(r * 7 % 360, 160, 190)});
  }
  app::PobiMap map({.center = {51.5, -0.12}, .zoom = 13}, app::TileSources{"http://127.0.0.1:9/{z}/{x}/{y}.png", {}, "", {}});
  map.resize(size);
  if (!qEnvironmentVariableIsSet("BENCH_NO_MARKERS")) map.setMarkers(markers);
  if (!qEnvironmentVariableIsSet("BENCH_NO_LINES")) map.setPolylines(lines);
  QImage frame(size, QImage::Format_ARGB32_Premultiplied);
  {
    // The first frame draws everything once; panning is what is measured.
    QPainter first(&frame);
    map.render(&first);
  }
  std::vector<double> ms;
  for (int i = 0; i < 240; ++i) {
    const double t = i / 240.0 * 2 * M_PI;
    QElapsedTimer one;
    one.start();
    map.moveTo({{51.5 + 0.02 * std::sin(t), -0.12 + 0.03 * std::cos(t)}, 13});
    QPainter p(&frame);
    map.render(&p);
    p.end();
    ms.push_back(double(one.nsecsElapsed()) / 1e6);
  }
  const auto pc = benchsupport::percentiles(ms);
  const double worst = *std::max_element(ms.begin(), ms.end());
  char label[64];
  std::snprintf(label, sizeof label, "pan %dx%d, 2000 markers, 50 routes", size.width(), size.height());
  benchsupport::printCosts(label, ms, "frames");
  const bool ok = pc.p99 < 16 && worst <= 33;
  std::printf("  %s (p99 under 16 ms, none over 33 ms)\n", ok ? "within budget" : "OVER BUDGET");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  std::printf("load %s\n", benchsupport::loadAverage().c_str());
  routeBench();
  bool ok = true;
  for (QSize size : {QSize(390, 844), QSize(1280, 800)}) ok = panBench(size) && ok;
  return ok ? 0 : 1;
}
