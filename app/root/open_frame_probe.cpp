/*
 * Times the repaints that follow launch and reports the first slow one. An application-wide event
 * filter turns a repaint request, its paints and the end of their handling into one timing, which
 * onTimings checks against the limits. The filter holds the probe weakly; the timer set by start
 * holds it strongly until listening stops.
 */
#include "app/root/open_frame_probe.h"

#include "app/core/perf/bad_state.h"
#include "app/core/perf/crash_forward.h"
#include "platform/state/async_value.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace app {

namespace {

// Plain division would round towards zero: 1999 gives 1, but -1 has to give -1, and -1001 gives
// -2.
qint64 frameWholeMs(qint64 us)
{
    // Rounded down, also for the odd negative figure of a clock that stepped back.
    return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
}

// Watches the application's events for repaint requests and the paints they lead to.
class OpenFrameRecorder final : public QObject {
public:
    OpenFrameRecorder(std::weak_ptr<OpenFrameProbe> probe, pobi::Clock& clock) : probe_(std::move(probe)), clock_(clock) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::UpdateRequest:
            // Child widgets get such requests too; only those for a window open a frame.
            if (watched->isWindowType() || (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()))
                begin();
            break;
        case QEvent::Expose:
            if (watched->isWindowType())
                begin();
            break;
        case QEvent::Paint:
            if (open_) {
                const qint64 now = nowUs();
                if (!painted_)
                    firstPaintUs_ = now;
                painted_ = true;
                // The filter runs before the event is delivered, so this is when the last paint
                // began.
                lastPaintUs_ = now;
            }
            break;
        default:
            break;
        }
        // False lets the event through; true would swallow it for the whole application.
        return false;
    }

private:
    qint64 nowUs() const { return clock_.nowMs() * 1000; }

    void begin()
    {
        // Requests that arrive while a frame is open belong to that frame.
        if (open_)
            return;
        open_ = true;
        painted_ = false;
        requestUs_ = nowUs();
        // Queued behind the request being handled now, so it runs once that handling is over.
        QTimer::singleShot(0, this, [this] { finish(); });
    }

    void finish()
    {
        open_ = false;
        // Locked before the clock is read, as the clock may have gone with the probe.
        auto probe = probe_.lock();
        if (!probe)
            return; // the probe, and maybe its clock, are gone
        const qint64 end = nowUs();
        FrameTiming t;
        t.vsyncStartUs = requestUs_;
        // With paints at 4 and 10 ms and the end at 30, build spans 4 to 10 and raster 10 to 30.
        // Without a paint both are empty.
        t.buildStartUs = painted_ ? firstPaintUs_ : end;
        t.buildFinishUs = painted_ ? lastPaintUs_ : end;
        t.rasterStartUs = t.buildFinishUs;
        t.rasterFinishUs = end;
        probe->onTimings({t});
    }

    std::weak_ptr<OpenFrameProbe> probe_;
    pobi::Clock& clock_;
    bool open_ = false;
    bool painted_ = false;
    qint64 requestUs_ = 0;
    qint64 firstPaintUs_ = 0;
    qint64 lastPaintUs_ = 0;
};

} // namespace

// The start time is read through clock(), so clock_ has to be declared before startedAt_.
OpenFrameProbe::OpenFrameProbe(Reporter reporter, pobi::Clock* clock)
    : reporter_(std::move(reporter)), clock_(clock), startedAt_(this->clock().nowMs())
{
    if (!reporter_)
        reporter_ = [](const QString& what, std::exception_ptr failure) {
            noteToCrash(what, pobi::exceptionText(failure));
        };
}

OpenFrameProbe::~OpenFrameProbe() { stopListening(); }

std::shared_ptr<OpenFrameProbe> OpenFrameProbe::start(Reporter reporter, pobi::Clock* clock)
{
    // Shared ownership must exist before listen, which calls weak_from_this.
    auto probe = std::make_shared<OpenFrameProbe>(std::move(reporter), clock);
    probe->listen();
    // The timer owns the probe until it stops listening.
    probe->clock().schedule(kListenMs, [probe] { probe->stopListening(); });
    return probe;
}

void OpenFrameProbe::listen()
{
    auto* app = QCoreApplication::instance();
    if (!app || recorder_)
        return;
    recorder_ = new OpenFrameRecorder(weak_from_this(), clock());
    app->installEventFilter(recorder_);
}

void OpenFrameProbe::stopListening()
{
    // Both the timer and the destructor come here, so a second call does nothing.
    if (!recorder_)
        return;
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(recorder_);
    // Its end-of-frame call may still be queued; deleting later drops that call with it.
    recorder_->deleteLater();
    recorder_ = nullptr;
}

void OpenFrameProbe::onTimings(const std::vector<FrameTiming>& timings)
{
    if (reported_)
        return;
    const qint64 elapsedMs = clock().nowMs() - startedAt_;
    if (elapsedMs > kWindowMs)
        return;
    for (const auto& t : timings) {
        if (t.totalUs() < kSlowFrameUs)
            continue;
        // Set before the reporter runs, so a reporter that throws or re-enters cannot cause a
        // second report.
        reported_ = true;
        const QString message = QStringLiteral("waited %1 ms, build %2 ms, raster %3 ms, %4 ms after launch")
                                    .arg(frameWholeMs(t.vsyncOverheadUs()))
                                    .arg(frameWholeMs(t.buildUs()))
                                    .arg(frameWholeMs(t.rasterUs()))
                                    .arg(elapsedMs);
        reporter_(QStringLiteral("slow open frame"), std::make_exception_ptr(BadState(message)));
        return;
    }
}

} // namespace app
