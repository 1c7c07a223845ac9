#pragma once
// Broadcast streams: a StreamController pushes events to every current listener, synchronously and in
// the order they subscribed. Listening hands back a StreamSubscription that stops delivery when it is
// cancelled or destroyed, so keep it for as long as you want events.
//
//   pobi::StreamController<QString> ctl;
//   auto sub = ctl.stream().listen([](const QString& v) { ... });
//   ctl.add("a");          // delivered at once
//   sub.cancel();          // or let `sub` go out of scope

#include "platform/async/microtask.h"

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pobi {

class StreamSubscription {
public:
    StreamSubscription() = default;
    explicit StreamSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~StreamSubscription() { cancel(); }
    StreamSubscription(StreamSubscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    StreamSubscription& operator=(StreamSubscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    StreamSubscription(const StreamSubscription&) = delete;
    StreamSubscription& operator=(const StreamSubscription&) = delete;

    void cancel()
    {
        if (auto fn = std::exchange(cancel_, {}))
            fn();
    }
    [[nodiscard]] bool isActive() const { return bool(cancel_); }

private:
    std::function<void()> cancel_;
};

template <typename T>
struct StreamHandlers {
    std::function<void(const T&)> onData;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onDone;
};

namespace detail {

template <typename T>
struct StreamCore {
    struct Listener {
        StreamHandlers<T> handlers;
        bool active = true;
    };
    std::vector<std::shared_ptr<Listener>> listeners;
    bool closed = false;
    std::function<void()> onListen; // first listener arrived
    std::function<void()> onCancel; // last listener left

    [[nodiscard]] bool hasListeners() const
    {
        for (const auto& l : listeners)
            if (l->active)
                return true;
        return false;
    }

    template <typename Fn>
    void each(Fn&& fn)
    {
        auto snapshot = listeners; // listeners may come and go during delivery
        for (auto& l : snapshot)
            if (l->active)
                fn(*l);
    }

    void prune()
    {
        std::erase_if(listeners, [](const auto& l) { return !l->active; });
    }
};

} // namespace detail

template <typename T>
class Stream {
public:
    using ListenFn = std::function<StreamSubscription(StreamHandlers<T>)>;

    // An empty stream: never emits; a listener gets its done callback on a later event-loop turn.
    Stream() = default;
    explicit Stream(ListenFn listen) : listen_(std::move(listen)) {}

    [[nodiscard]] StreamSubscription listen(std::function<void(const T&)> onData,
                                            std::function<void(std::exception_ptr)> onError = {},
                                            std::function<void()> onDone = {}) const
    {
        StreamHandlers<T> h{std::move(onData), std::move(onError), std::move(onDone)};
        if (listen_)
            return listen_(std::move(h));
        return emptyListen(std::move(h));
    }

    // A stream of fn(event) for each event of this one.
    template <typename Fn>
    [[nodiscard]] auto map(Fn fn) const -> Stream<std::decay_t<std::invoke_result_t<Fn, const T&>>>
    {
        using U = std::decay_t<std::invoke_result_t<Fn, const T&>>;
        Stream<T> source = *this;
        return Stream<U>([source, fn](StreamHandlers<U> h) {
            auto onData = h.onData;
            return source.listen(
                [onData, fn](const T& v) {
                    if (onData)
                        onData(fn(v));
                },
                h.onError, h.onDone);
        });
    }

    [[nodiscard]] static Stream empty() { return Stream(); }

private:
    static StreamSubscription emptyListen(StreamHandlers<T> h)
    {
        auto alive = std::make_shared<bool>(true);
        if (h.onDone)
            microtask([alive, done = h.onDone] {
                if (*alive)
                    done();
            });
        return StreamSubscription([alive] { *alive = false; });
    }

    ListenFn listen_;
};

template <typename T>
class StreamController {
public:
    StreamController() : core_(std::make_shared<detail::StreamCore<T>>()) {}
    // onListen runs when the first listener arrives, onCancel when the last one leaves.
    StreamController(std::function<void()> onListen, std::function<void()> onCancel) : StreamController()
    {
        core_->onListen = std::move(onListen);
        core_->onCancel = std::move(onCancel);
    }
    StreamController(const StreamController&) = delete;
    StreamController& operator=(const StreamController&) = delete;

    [[nodiscard]] Stream<T> stream() const
    {
        std::weak_ptr<detail::StreamCore<T>> weak = core_;
        return Stream<T>([weak](StreamHandlers<T> h) -> StreamSubscription {
            auto core = weak.lock();
            if (!core || core->closed) {
                // Listening to a finished stream: just the done event, later.
                return Stream<T>::empty().listen(h.onData, h.onError, h.onDone);
            }
            const bool first = !core->hasListeners();
            auto listener = std::make_shared<typename detail::StreamCore<T>::Listener>();
            listener->handlers = std::move(h);
            core->listeners.push_back(listener);
            if (first && core->onListen)
                core->onListen();
            std::weak_ptr<typename detail::StreamCore<T>::Listener> weakListener = listener;
            return StreamSubscription([weak, weakListener] {
                auto l = weakListener.lock();
                if (!l || !l->active)
                    return;
                l->active = false;
                if (auto c = weak.lock()) {
                    c->prune();
                    if (!c->hasListeners() && c->onCancel && !c->closed)
                        c->onCancel();
                }
            });
        });
    }

    void add(const T& value)
    {
        if (core_->closed)
            return;
        auto keep = core_;
        keep->each([&](auto& l) {
            if (l.handlers.onData)
                l.handlers.onData(value);
        });
    }

    void addError(std::exception_ptr error)
    {
        if (core_->closed)
            return;
        auto keep = core_;
        keep->each([&](auto& l) {
            if (l.handlers.onError)
                l.handlers.onError(error);
        });
    }

    template <typename E>
    void addError(E error)
    {
        addError(std::make_exception_ptr(std::move(error)));
    }

    // Sends done to every listener; later adds are ignored.
    void close()
    {
        if (core_->closed)
            return;
        core_->closed = true;
        auto keep = core_;
        keep->each([&](auto& l) {
            l.active = false;
            if (l.handlers.onDone)
                l.handlers.onDone();
        });
        keep->listeners.clear();
    }

    [[nodiscard]] bool hasListeners() const { return core_->hasListeners(); }
    [[nodiscard]] bool isClosed() const { return core_->closed; }

private:
    std::shared_ptr<detail::StreamCore<T>> core_;
};

} // namespace pobi
