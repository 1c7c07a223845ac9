// The open-frame rules on batches of frame timings, and the probe on a real (offscreen) window.
#include "app/root/open_frame_probe.h"

#include "platform/state/async_value.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Report {
    QString what;
    QString text;
};

// A frame from its three parts, in microseconds, starting at `startUs`.
app::FrameTiming frame(qint64 waitedUs, qint64 buildUs, qint64 rasterUs, qint64 startUs = 0)
{
    // Example: frame(10'000, 300'000, 100'000) builds from 10'000 to 310'000 and rasters from
    // 315'000 to 415'000. Its parts add up to 410 ms although the frame spans 415 ms, so a probe
    // that measured the whole span would give a different total.
    app::FrameTiming t;
    t.vsyncStartUs = startUs;
    t.buildStartUs = startUs + waitedUs;
    t.buildFinishUs = t.buildStartUs + buildUs;
    t.rasterStartUs = t.buildFinishUs + 5'000; // the gap between build and raster is not counted
    t.rasterFinishUs = t.rasterStartUs + rasterUs;
    return t;
}

struct ProbeFixture : ::testing::Test {
    pobi::FakeClock clock;
    std::vector<Report> reports;
    app::OpenFrameProbe::Reporter reporter()
    {
        // Turns the exception into text at once, so tests can compare plain strings. The callback
        // captures the fixture, so a probe must not outlive it.
        return [this](const QString& what, std::exception_ptr e) { reports.push_back({what, pobi::exceptionText(e)}); };
    }
};

TEST_F(ProbeFixture, TheFirstSlowFrameInTheFirstTenSecondsIsReportedOnce)
{
    app::OpenFrameProbe probe(reporter(), &clock);
    clock.advance(2'000);
    probe.onTimings({frame(10'000, 300'000, 100'000)}); // 410 ms in all
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].what, "slow open frame");
    EXPECT_EQ(reports[0].text, "Bad state: waited 10 ms, build 300 ms, raster 100 ms, 2000 ms after launch");

    clock.advance(1'000);
    // Far slower than the first frame and still inside the ten seconds, so only the once-per-run
    // rule can hold it back.
    probe.onTimings({frame(0, 900'000, 0)});
    EXPECT_EQ(reports.size(), 1u) << "one report per run";
    EXPECT_TRUE(probe.reported());
}

TEST_F(ProbeFixture, RulesOnOneBatch)
{
    struct Case {
        const char* name;
        qint64 atMs;
        std::vector<app::FrameTiming> batch;
        QString expected; // empty: no report
    };
    // The limit is 400 ms for the sum of the three parts, and reaching it exactly counts: 399'999
    // us passes and 400'000 us is reported. In the mixed batch the second frame totals 403'997 us
    // and is chosen over the slower third one, because order decides, not size. Each part is cut
    // to whole milliseconds on its own, giving 20, 380 and 1.
    const std::vector<Case> cases{
        {"fast frames only", 1'000, {frame(1'000, 200'000, 150'000), frame(0, 399'999, 0)}, ""},
        {"exactly 400 ms", 1'000, {frame(0, 400'000, 0)}, "Bad state: waited 0 ms, build 400 ms, raster 0 ms, 1000 ms after launch"},
        {"first slow one of a batch, figures rounded down", 3'500,
         {frame(0, 10'000, 10'000), frame(20'999, 380'999, 1'999), frame(0, 800'000, 0)},
         "Bad state: waited 20 ms, build 380 ms, raster 1 ms, 3500 ms after launch"},
        {"at 10 s still counts", 10'000, {frame(0, 450'000, 0)}, "Bad state: waited 0 ms, build 450 ms, raster 0 ms, 10000 ms after launch"},
        {"after 10 s nothing counts", 10'500, {frame(0, 450'000, 0)}, ""},
    };
    for (const auto& c : cases) {
        // Each case needs its own clock and probe, since a probe reports once and the time after
        // launch must equal atMs. The shared report list is emptied for the same reason.
        pobi::FakeClock caseClock;
        reports.clear();
        app::OpenFrameProbe probe(reporter(), &caseClock);
        caseClock.advance(c.atMs);
        probe.onTimings(c.batch);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(reports.empty()) << c.name;
        } else {
            ASSERT_EQ(reports.size(), 1u) << c.name;
            EXPECT_EQ(reports[0].text, c.expected) << c.name;
        }
    }
}

// A window whose painting costs the given time on the fake clock.
class SlowPaintWidget : public QWidget {
public:
    SlowPaintWidget(pobi::FakeClock& clock, qint64 costMs) : clock_(clock), costMs_(costMs) {}
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        // Moving the clock inside the paint makes the paint itself appear to take costMs, without
        // any real delay.
        clock_.advance(costMs_);
    }

private:
    pobi::FakeClock& clock_;
    qint64 costMs_;
};

TEST_F(ProbeFixture, StartListensToTheWindowsFramesForElevenSeconds)
{
    auto probe = app::OpenFrameProbe::start(reporter(), &clock);
    ASSERT_TRUE(probe->isListening());
    SlowPaintWidget window(clock, 450);
    window.resize(200, 200);
    window.show();
    // The cap on turns makes a missing report fail the assertions below instead of hanging the
    // test.
    for (int turn = 0; turn < 200 && reports.empty(); ++turn)
        QCoreApplication::processEvents();

    ASSERT_GT(window.paints, 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].what, "slow open frame");
    EXPECT_TRUE(reports[0].text.startsWith("Bad state: waited ")) << reports[0].text.toStdString();
    EXPECT_TRUE(reports[0].text.contains(" 450 ms,")) << reports[0].text.toStdString();

    // This repaint costs another 450 ms, yet the count must stay at one.
    window.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), 1u);

    clock.advance(app::OpenFrameProbe::kListenMs);
    EXPECT_FALSE(probe->isListening());
}

} // namespace
