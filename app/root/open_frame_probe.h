#pragma once
// Reports the first slow frame shortly after launch, once per run.
//
// Qt Widgets reports no frame timings of its own, so `start` measures what the desktop has: a frame
// begins when a window is asked to repaint (an UpdateRequest, or the Expose that paints a window
// first) and ends when that request has been handled. Within it, the wait before the first widget
// paints counts as the frame's vsync overhead, the paints up to the last one as its build, and the
// last paint with the flush to the screen as its raster time.
//
// It stands above core: only Qt Widgets tells a widget that is a window from one that is not.

#include "platform/async/clock.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace app {

// One frame, each mark in microseconds on one time base.
struct FrameTiming {
    qint64 vsyncStartUs = 0;
    qint64 buildStartUs = 0;
    qint64 buildFinishUs = 0;
    qint64 rasterStartUs = 0;
    qint64 rasterFinishUs = 0;

    [[nodiscard]] qint64 vsyncOverheadUs() const { return buildStartUs - vsyncStartUs; }
    [[nodiscard]] qint64 buildUs() const { return buildFinishUs - buildStartUs; }
    [[nodiscard]] qint64 rasterUs() const { return rasterFinishUs - rasterStartUs; }
    [[nodiscard]] qint64 totalUs() const { return vsyncOverheadUs() + buildUs() + rasterUs(); }
};

class OpenFrameProbe : public std::enable_shared_from_this<OpenFrameProbe> {
public:
    // (label, failure); by default a crash-report note of the label and the failure's text.
    using Reporter = std::function<void(const QString& what, std::exception_ptr failure)>;

    static constexpr qint64 kWindowMs = 10'000;   // frames later than this after start are not ours
    static constexpr qint64 kListenMs = 11'000;   // how long start() listens
    static constexpr qint64 kSlowFrameUs = 400'000;

    // Without a clock the process-wide one.
    explicit OpenFrameProbe(Reporter reporter = {}, pobi::Clock* clock = nullptr);
    ~OpenFrameProbe();
    OpenFrameProbe(const OpenFrameProbe&) = delete;
    OpenFrameProbe& operator=(const OpenFrameProbe&) = delete;

    // Makes a probe, listens to the frames of every window and stops listening 11 s later. The probe
    // keeps itself alive until then; the result is only for looking at it.
    static std::shared_ptr<OpenFrameProbe> start(Reporter reporter = {}, pobi::Clock* clock = nullptr);

    // A batch of frames: reports the first one of 400 ms or more, unless one was reported already or
    // more than 10 s passed since the probe was made.
    void onTimings(const std::vector<FrameTiming>& timings);

    [[nodiscard]] qint64 startedAt() const { return startedAt_; }
    [[nodiscard]] bool reported() const { return reported_; }
    [[nodiscard]] bool isListening() const { return recorder_ != nullptr; }

private:
    void listen();
    void stopListening();
    [[nodiscard]] pobi::Clock& clock() const { return clock_ ? *clock_ : pobi::Clock::instance(); }

    Reporter reporter_;
    pobi::Clock* clock_;
    qint64 startedAt_;
    bool reported_ = false;
    QObject* recorder_ = nullptr;
};

} // namespace app
