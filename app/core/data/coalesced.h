#pragma once
// Runs one asynchronous job at a time. Calls that arrive while it runs fold into one more run after
// it, so a burst of calls costs at most two runs and nobody waits for a run they did not start.

#include <QCoroTask>

#include <functional>
#include <memory>

namespace app {

class Coalesced {
public:
    using Job = std::function<QCoro::Task<void>()>;

    explicit Coalesced(Job job);

    // While a run is under way: asks for one more run and completes at once. Otherwise runs the job
    // until no call came in during a run. A failure of the job is raised to the caller that started
    // the run; calls folded into that run are lost with it.
    QCoro::Task<void> call();

    [[nodiscard]] bool isRunning() const { return state_->running; }

    struct State {
        Job job;
        bool running = false;
        bool again = false;
    };

private:
    // Shared with the runs under way, so a run may outlive this object.
    std::shared_ptr<State> state_;
};

} // namespace app
