#pragma once
// Providers: lazily built, cached values with dependencies, kept in a ProviderContainer.
//
// Providers are global constants; their identity is the address of the definition (for families:
// the definition plus the argument, compared by value). The container holds the states:
//
//   inline const pobi::Provider<int> answerProvider{"answerProvider", [](pobi::Ref&) { return 42; }};
//   inline const pobi::FutureProvider<Profile> profileProvider{"profileProvider",
//       [](pobi::Ref& ref) -> QCoro::Task<Profile> { co_return co_await load(ref.watch(idProvider)); }};
//   inline const pobi::FutureProviderFamily<Flat, QString> flatProvider{"flatProvider",
//       [](pobi::Ref& ref, const QString& id) -> QCoro::Task<Flat> { ... }, pobi::Lifetime::autoDispose};
//
//   ref.watch(p)      value now, and rebuild this provider when p changes
//   ref.read(p)       value now, no dependency
//   ref.listen(p, cb) callback on each change of p while this build lives
//
// What a read gives: Provider<T> -> T (raises the build's failure); FutureProvider<T> and
// StreamProvider<T> -> AsyncValue<T>; NotifierProvider<N> -> N::State.
//
// Change propagation is glitch-free and lazy: invalidating or changing a provider marks its dependents;
// they are rebuilt once, either when read or in one flush queued on the event loop (only those that are
// listened to). A dependent of several changed providers rebuilds once, after all of them are fresh.
//
// Auto-dispose providers (Lifetime::autoDispose) are dropped after the current event-loop turn once
// nothing listens (no subscription, no dependent) and no keepAlive() link is open; a listener that comes
// back within the turn keeps them.
//
// Widgets and other plain code observe providers with ProviderContainer::listen, which returns a
// Subscription (RAII: destroying or closing it stops the callbacks):
//
//   pobi::Subscription sub = container.listen(profileProvider,
//       [this](const pobi::AsyncValue<Profile>* previous, const pobi::AsyncValue<Profile>& next) { ... },
//       /*fireImmediately=*/true);
//
// The callback may take (const State* previous, const State& next), (const State& next) or no
// arguments. It runs synchronously on every change of the provider's state (previous is null for the
// immediate first call). For Provider<T> a build that fails does not call it (the observer hears of it).
//
// Everything runs on one thread (the UI thread).

#include "platform/async/clock.h"
#include "platform/async/microtask.h"
#include "platform/async/stream.h"
#include "platform/state/async_value.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <concepts>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace pobi {

class ElementBase;
class ProviderContainer;
class Ref;
struct ContainerCore;

enum class Lifetime { keepAlive, autoDispose };

// A provider whose own body must never run (it only works through an override) raises this.
class UnimplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Misuse of the library: reading a disposed container, using a Ref after its build ended, cycles.
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// ---------------------------------------------------------------------------------------------------
// Identity

class FamilyArgBase {
public:
    virtual ~FamilyArgBase() = default;
    [[nodiscard]] virtual bool equals(const FamilyArgBase& other) const = 0;
    [[nodiscard]] virtual std::size_t hash() const = 0;
};

template <typename A>
class FamilyArg final : public FamilyArgBase {
public:
    explicit FamilyArg(A v) : value(std::move(v)) {}
    [[nodiscard]] bool equals(const FamilyArgBase& other) const override
    {
        auto* o = dynamic_cast<const FamilyArg<A>*>(&other);
        return o && o->value == value;
    }
    [[nodiscard]] std::size_t hash() const override
    {
        if constexpr (requires(const A& a) { qHash(a, std::size_t(0)); })
            return std::size_t(qHash(value, std::size_t(0)));
        else
            return std::hash<A>{}(value);
    }
    A value;
};

struct ProviderId {
    const void* def = nullptr;
    std::shared_ptr<const FamilyArgBase> arg;

    bool operator==(const ProviderId& o) const
    {
        return def == o.def && (arg == o.arg || (arg && o.arg && arg->equals(*o.arg)));
    }
};

struct ProviderIdHash {
    std::size_t operator()(const ProviderId& id) const
    {
        return std::hash<const void*>{}(id.def) ^ (id.arg ? id.arg->hash() * 0x9e3779b97f4a7c15ull : 0);
    }
};

// ---------------------------------------------------------------------------------------------------
// Definitions

class ProviderBase {
public:
    virtual ~ProviderBase() = default;

    // The given name, or the provider's type when it has none.
    [[nodiscard]] QString name() const;
    [[nodiscard]] bool isAutoDispose() const { return lifetime_ == Lifetime::autoDispose; }
    [[nodiscard]] ProviderId id() const { return {def_, arg_}; }

    [[nodiscard]] virtual std::shared_ptr<ElementBase> createElement() const = 0;

protected:
    ProviderBase(QString name, Lifetime lifetime) : def_(this), name_(std::move(name)), lifetime_(lifetime) {}
    // A family member: identity is the family definition plus the argument.
    ProviderBase(const void* family, std::shared_ptr<const FamilyArgBase> arg, QString name, Lifetime lifetime)
        : def_(family), arg_(std::move(arg)), name_(std::move(name)), lifetime_(lifetime)
    {
    }
    ProviderBase(const ProviderBase&) = default; // copies keep the identity of the original

    const void* def_;
    std::shared_ptr<const FamilyArgBase> arg_;
    QString name_;
    Lifetime lifetime_;
};

// A family definition; invalidating it invalidates every member.
class FamilyBase {
public:
    virtual ~FamilyBase() = default;
    [[nodiscard]] const QString& name() const { return name_; }

protected:
    FamilyBase(QString name, Lifetime lifetime) : name_(std::move(name)), lifetime_(lifetime) {}
    QString name_;
    Lifetime lifetime_;
};

// Replaces what a provider (or every member of a family) builds, in one container.
struct Override {
    ProviderId id;
    bool wholeFamily = false;
    std::function<std::shared_ptr<ElementBase>(const ProviderBase& requested)> create;
};

// ---------------------------------------------------------------------------------------------------
// Observer and retry

struct ProviderContext {
    QString name;
    ProviderContainer* container = nullptr;
};

class ProviderObserver {
public:
    virtual ~ProviderObserver() = default;
    virtual void didAddProvider(const ProviderContext&) {}
    virtual void didUpdateProvider(const ProviderContext&) {}
    virtual void didDisposeProvider(const ProviderContext&) {}
    // A build failed: a plain provider raised, a future failed, a stream sent an error.
    virtual void providerDidFail(const ProviderContext&, std::exception_ptr error) {}
};

// (retries so far, the failure) -> delay in ms before the next try, or none to stay failed.
using RetryPolicy = std::function<std::optional<qint64>(int retryCount, std::exception_ptr error)>;

// ---------------------------------------------------------------------------------------------------
// Handles

// A callback registration on one provider; closing or destroying it stops the callbacks.
class Subscription {
public:
    Subscription() = default;
    ~Subscription() { close(); }
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void close();
    [[nodiscard]] bool isActive() const;

    struct Entry; // library internal

private:
    friend struct ContainerCore;
    std::weak_ptr<ElementBase> element_;
    std::shared_ptr<Entry> entry_;
};

// Keeps an auto-dispose provider alive until closed (or until the provider rebuilds or is disposed).
class KeepAliveLink {
public:
    KeepAliveLink() = default;
    void close();
    [[nodiscard]] bool isOpen() const;

    struct State; // library internal

private:
    friend class Ref;
    std::shared_ptr<State> state_;
};

// ---------------------------------------------------------------------------------------------------
// Elements: the per-container state of one provider.

class ElementBase : public std::enable_shared_from_this<ElementBase> {
public:
    virtual ~ElementBase();

    enum class Mark { clean, check, dirty };

    // Wiring, owned by the container.
    ContainerCore* core = nullptr;
    ProviderId id;
    QString name;
    bool autoDispose = false;

    Mark mark = Mark::dirty;
    bool building = false;
    bool built = false;
    bool disposed = false;
    bool queued = false;
    bool disposeCheckQueued = false;
    bool cancelled = false; // onCancel ran and no listener came back yet
    quint64 generation = 0;
    qint64 lastBuildMs = 0;

    // Retry of failed loads; ownRetry, when set by the build, replaces the container's rule.
    RetryPolicy ownRetry;
    int retryCount = 0;
    bool retryPending = false;
    TimerId retryTimer = 0;

    std::vector<ElementBase*> deps;
    std::vector<ElementBase*> previousDeps; // during a build: what the last build watched
    std::vector<ElementBase*> dependents;
    std::vector<std::shared_ptr<Subscription::Entry>> listeners;

    // What the current build registered; released when it is rebuilt or disposed.
    std::shared_ptr<Ref> ref;
    std::vector<std::function<void()>> onDispose, onCancel, onResume;
    std::vector<Subscription> buildSubscriptions;
    std::vector<std::shared_ptr<KeepAliveLink::State>> links;
    int openLinks = 0;

    [[nodiscard]] bool hasListeners() const { return !listeners.empty() || !dependents.empty(); }

    virtual void runBuild() = 0;
    // Stop what the current build started (stream subscriptions, loads).
    virtual void releaseBuild() {}
    // The element left its container for good.
    virtual void wasDisposed() {}

protected:
    void notifyListeners(const void* previous, const void* next);
    void stateChanged();
    void reportFailure(std::exception_ptr error);
    // Asks the container's retry rule and arms the retry timer when it gives a delay.
    void scheduleRetry(std::exception_ptr error);
    [[nodiscard]] Clock& clock() const;
};

// ---------------------------------------------------------------------------------------------------
// The container.

struct ContainerCore : std::enable_shared_from_this<ContainerCore> {
    ProviderContainer* owner = nullptr;
    std::unordered_map<ProviderId, std::shared_ptr<ElementBase>, ProviderIdHash> elements;
    std::vector<Override> overrides;
    std::vector<std::shared_ptr<ProviderObserver>> observers;
    RetryPolicy retry;
    Clock* clock = nullptr;
    std::vector<std::weak_ptr<ElementBase>> queue;
    bool flushQueued = false;
    bool flushing = false;
    bool disposed = false;

    ElementBase& obtain(const ProviderBase& provider);
    ElementBase* find(const ProviderId& id) const;
    void ensureFresh(ElementBase& el);
    void rebuild(ElementBase& el);
    void closeBuild(ElementBase& el);
    void stateChanged(ElementBase& el);
    void invalidate(ElementBase& el);
    void invalidateFamily(const void* family);
    void markDirty(ElementBase& el);
    void markCheck(ElementBase& el);
    void enqueue(ElementBase& el);
    void flush();
    void addDependency(ElementBase& dependent, ElementBase& dep);
    void removeDependency(ElementBase& dependent, ElementBase& dep);
    void listenerAdded(ElementBase& el, bool hadListeners);
    void listenerRemoved(ElementBase& el);
    void queueDisposeCheck(ElementBase& el);
    void disposeElement(ElementBase& el);
    void disposeAll();
    Subscription subscribe(ElementBase& el, std::function<void(const void*, const void*)> fn);
    [[nodiscard]] ProviderContext contextOf(const ElementBase& el) const;
    void checkUsable() const;
};

class ProviderContainer {
public:
    struct Options {
        std::vector<Override> overrides = {};
        std::vector<std::shared_ptr<ProviderObserver>> observers = {};
        RetryPolicy retry = {};   // none: failed loads stay failed
        Clock* clock = nullptr;   // retry delays; the process-wide clock when null
    };

    ProviderContainer();
    explicit ProviderContainer(Options options);
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    template <typename P>
    [[nodiscard]] typename P::Value read(const P& provider);

    template <typename P, typename F>
    [[nodiscard]] Subscription listen(const P& provider, F&& callback, bool fireImmediately = false);

    // The load of a future provider: its value, or its failure raised. Waits while it is loading.
    template <typename P>
    [[nodiscard]] QCoro::Task<typename P::Data> future(const P& provider);

    template <typename P>
    [[nodiscard]] typename P::NotifierType& notifier(const P& provider);

    void invalidate(const ProviderBase& provider);
    void invalidate(const FamilyBase& family);
    template <typename P>
    typename P::Value refresh(const P& provider)
    {
        invalidate(provider);
        return read(provider);
    }

    // Whether the provider has a state in this container right now.
    [[nodiscard]] bool exists(const ProviderBase& provider) const;
    // Subscriptions plus dependents of the provider (0 when it does not exist).
    [[nodiscard]] int listenerCount(const ProviderBase& provider) const;

    // Runs the queued rebuilds now instead of on the event loop.
    void flush();

    // Disposes every provider (their onDispose callbacks run); the container cannot be used afterwards.
    void dispose();
    [[nodiscard]] bool isDisposed() const { return core_->disposed; }

    [[nodiscard]] Clock& clock() const { return core_->clock ? *core_->clock : Clock::instance(); }
    [[nodiscard]] const std::shared_ptr<ContainerCore>& core() const { return core_; }

private:
    std::shared_ptr<ContainerCore> core_;
};

// ---------------------------------------------------------------------------------------------------
// Ref: what a provider's body gets. One per build; after the provider rebuilds or is disposed the old
// Ref is no longer mounted and may not watch, read or listen.

class Ref {
public:
    Ref(std::weak_ptr<ElementBase> element, quint64 generation, std::weak_ptr<ContainerCore> core)
        : element_(std::move(element)), generation_(generation), core_(std::move(core))
    {
    }

    // False once the provider was rebuilt or disposed (or the container is gone).
    [[nodiscard]] bool mounted() const;

    template <typename P>
    typename P::Value watch(const P& provider)
    {
        auto& self = requireMounted();
        auto& dep = self.core->obtain(provider);
        self.core->ensureFresh(dep);
        self.core->addDependency(self, dep);
        return P::valueOf(dep);
    }

    template <typename P>
    typename P::Value read(const P& provider)
    {
        return requireContainer().read(provider);
    }

    // Waits for a future provider's load and rebuilds this provider when that provider changes.
    template <typename P>
    QCoro::Task<typename P::Data> future(const P& provider)
    {
        auto& self = requireMounted();
        auto& dep = self.core->obtain(provider);
        self.core->ensureFresh(dep);
        self.core->addDependency(self, dep);
        return self.core->owner->future(provider);
    }

    // Callbacks on changes of another provider while this build lives.
    template <typename P, typename F>
    void listen(const P& provider, F&& callback, bool fireImmediately = false)
    {
        auto& self = requireMounted();
        auto sub = self.core->owner->listen(provider, std::forward<F>(callback), fireImmediately);
        if (self.generation == generation_)
            self.buildSubscriptions.push_back(std::move(sub));
    }

    template <typename P>
    typename P::NotifierType& notifier(const P& provider)
    {
        return requireContainer().notifier(provider);
    }

    void invalidate(const ProviderBase& provider) { requireContainer().invalidate(provider); }
    void invalidate(const FamilyBase& family) { requireContainer().invalidate(family); }
    template <typename P>
    typename P::Value refresh(const P& provider)
    {
        return requireContainer().refresh(provider);
    }
    // Rebuild this provider (lazily, or in the next flush when it is listened to).
    void invalidateSelf();
    // This provider's own retry rule for failed loads, in place of the container's.
    void retryWith(RetryPolicy policy);

    // Runs when this build ends: on rebuild or dispose.
    void onDispose(std::function<void()> fn);
    // Runs when the last listener leaves; onResume when one comes back after that.
    void onCancel(std::function<void()> fn);
    void onResume(std::function<void()> fn);
    // Holds an auto-dispose provider until the link is closed or this build ends.
    KeepAliveLink keepAlive();

    [[nodiscard]] int listenerCount() const;
    [[nodiscard]] qint64 lastBuildMs() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] Clock& clock() const;
    [[nodiscard]] ProviderContainer& container() const { return requireContainer(); }

private:
    ElementBase& requireMounted() const;
    ProviderContainer& requireContainer() const;

    std::weak_ptr<ElementBase> element_;
    quint64 generation_;
    std::weak_ptr<ContainerCore> core_;
};

// ---------------------------------------------------------------------------------------------------
// Typed elements

namespace detail {

template <typename T>
struct IsAsyncValue : std::false_type {};
template <typename T>
struct IsAsyncValue<AsyncValue<T>> : std::true_type {};

// Plain values and notifier states notify only on a real change; async states on every set.
template <typename S>
bool sameState(const S& a, const S& b)
{
    if constexpr (!IsAsyncValue<S>::value && std::equality_comparable<S>)
        return a == b;
    else
        return false;
}

} // namespace detail

template <typename S>
class StateElement : public ElementBase {
public:
    std::optional<S> state;
    std::exception_ptr error; // plain providers: the build failed

    void setState(S next)
    {
        if (state && !error && detail::sameState(*state, next))
            return;
        std::optional<S> previous = std::move(state);
        state.emplace(std::move(next));
        error = nullptr;
        stateChanged();
        notifyListeners(previous ? &*previous : nullptr, &*state);
    }

    void setError(std::exception_ptr e)
    {
        state.reset();
        error = e;
        stateChanged();
        reportFailure(e);
    }

    const S& require() const
    {
        if (error)
            std::rethrow_exception(error);
        if (!state)
            throw StateError("provider " + name.toStdString() + " has no state");
        return *state;
    }
};

template <typename T>
class PlainElement final : public StateElement<T> {
public:
    std::function<T(Ref&)> body;
    void runBuild() override
    {
        try {
            this->setState(body(*this->ref));
        } catch (...) {
            this->setError(std::current_exception());
        }
    }
};

template <typename T>
struct FutureSlot {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::function<void()> onDone;
};

template <typename T>
QCoro::Task<void> runFutureBody(std::shared_ptr<Ref> ref, std::function<QCoro::Task<T>(Ref&)> body,
                                std::shared_ptr<FutureSlot<T>> slot)
{
    try {
        slot->value.emplace(co_await body(*ref));
    } catch (...) {
        slot->error = std::current_exception();
    }
    slot->done = true;
    if (auto fn = std::move(slot->onDone))
        fn();
}

// Someone waiting for a future provider's load; woken on every completion and on dispose.
struct FutureWaiters {
    std::vector<std::coroutine_handle<>> handles;
    void wakeAll()
    {
        auto hs = std::exchange(handles, {});
        for (auto h : hs)
            h.resume();
    }
};

template <typename T>
class FutureElement final : public StateElement<AsyncValue<T>> {
public:
    std::function<QCoro::Task<T>(Ref&)> body;
    std::shared_ptr<FutureWaiters> waiters = std::make_shared<FutureWaiters>();

    void runBuild() override
    {
        auto slot = std::make_shared<FutureSlot<T>>();
        auto running = runFutureBody<T>(this->ref, body, slot);
        if (slot->done) {
            complete(*slot);
            return;
        }
        this->setState(this->state ? this->state->asLoading() : AsyncValue<T>::loading());
        std::weak_ptr<ElementBase> weak = this->weak_from_this();
        const quint64 gen = this->generation;
        slot->onDone = [weak, gen, slot] {
            auto el = weak.lock();
            if (!el || el->disposed || el->generation != gen)
                return; // a newer build or a dispose made this load moot
            static_cast<FutureElement<T>*>(el.get())->complete(*slot);
        };
    }

    void complete(FutureSlot<T>& slot)
    {
        auto keepWaiters = waiters;
        if (slot.error) {
            auto base = this->state ? *this->state : AsyncValue<T>::loading();
            this->setState(base.withError(slot.error));
            this->reportFailure(slot.error);
            this->scheduleRetry(slot.error);
        } else {
            this->setState(AsyncValue<T>::data(std::move(*slot.value)));
        }
        keepWaiters->wakeAll();
    }

    // Those still waiting find the provider gone and fail.
    void wasDisposed() override { waiters->wakeAll(); }
};

template <typename T>
class StreamElement final : public StateElement<AsyncValue<T>> {
public:
    std::function<Stream<T>(Ref&)> body;
    StreamSubscription subscription;

    void runBuild() override
    {
        this->setState(this->state ? this->state->asLoading() : AsyncValue<T>::loading());
        Stream<T> stream;
        try {
            stream = body(*this->ref);
        } catch (...) {
            onError(std::current_exception());
            return;
        }
        std::weak_ptr<ElementBase> weak = this->weak_from_this();
        const quint64 gen = this->generation;
        auto self = [weak, gen]() -> StreamElement<T>* {
            auto el = weak.lock();
            if (!el || el->disposed || el->generation != gen)
                return nullptr;
            return static_cast<StreamElement<T>*>(el.get());
        };
        subscription = stream.listen(
            [self](const T& v) {
                if (auto* el = self())
                    el->setState(AsyncValue<T>::data(v));
            },
            [self](std::exception_ptr e) {
                if (auto* el = self())
                    el->onError(e);
            });
    }

    void onError(std::exception_ptr e)
    {
        auto base = this->state ? *this->state : AsyncValue<T>::loading();
        this->setState(base.withError(e));
        this->reportFailure(e);
    }

    void releaseBuild() override { subscription.cancel(); }
};

// ---------------------------------------------------------------------------------------------------
// Notifiers: a class with build() and methods that change the state through setState().
//
//   class Counter : public pobi::Notifier<int> {
//   public:
//       int build() override { return 0; }
//       void increment() { setState(state() + 1); }
//   };
//   inline const pobi::NotifierProvider<Counter> counterProvider{"counterProvider"};
//   container.notifier(counterProvider).increment();

template <typename S>
class Notifier {
public:
    using State = S;
    virtual ~Notifier() = default;

    // Runs on first use and on every rebuild; ref() is valid from here on.
    virtual S build() = 0;

    [[nodiscard]] const S& state() const
    {
        if (!element_ || !element_->state)
            throw StateError("notifier read before its first build");
        return *element_->state;
    }
    void setState(S next)
    {
        if (!element_ || element_->disposed)
            throw StateError("notifier used after its provider was disposed");
        element_->setState(std::move(next));
    }
    [[nodiscard]] Ref& ref() const { return *element_->ref; }

private:
    template <typename N>
    friend class NotifierElement;
    StateElement<S>* element_ = nullptr;
};

template <typename N>
class NotifierElement final : public StateElement<typename N::State> {
public:
    std::function<std::unique_ptr<N>(Ref&)> make;
    std::unique_ptr<N> notifier;

    N& ensureNotifier()
    {
        if (!notifier) {
            notifier = make(*this->ref);
            static_cast<Notifier<typename N::State>&>(*notifier).element_ = this;
        }
        return *notifier;
    }

    void runBuild() override
    {
        auto& n = ensureNotifier();
        try {
            this->setState(n.build());
        } catch (...) {
            this->setError(std::current_exception());
        }
    }
};

// ---------------------------------------------------------------------------------------------------
// Provider kinds

template <typename P, typename Arg>
class Family;

struct FamilyMemberTag {};

template <typename T>
class Provider final : public ProviderBase {
public:
    using Value = T;
    using State = T;
    using Result = T;
    using Body = std::function<T(Ref&)>;

    Provider(QString name, Body body, Lifetime lifetime = Lifetime::keepAlive)
        : ProviderBase(std::move(name), lifetime), body_(std::move(body))
    {
    }
    Provider(FamilyMemberTag, const void* family, std::shared_ptr<const FamilyArgBase> arg, QString name, Body body,
             Lifetime lifetime)
        : ProviderBase(family, std::move(arg), std::move(name), lifetime), body_(std::move(body))
    {
    }

    [[nodiscard]] std::shared_ptr<ElementBase> createElement() const override
    {
        auto el = std::make_shared<PlainElement<T>>();
        el->body = body_;
        return el;
    }
    static T valueOf(ElementBase& el) { return static_cast<StateElement<T>&>(el).require(); }
    static const T* stateOf(ElementBase& el)
    {
        auto& s = static_cast<StateElement<T>&>(el);
        return s.error || !s.state ? nullptr : &*s.state;
    }

    [[nodiscard]] Override overrideWith(Body body) const
    {
        Provider copy = *this;
        copy.body_ = std::move(body);
        return {id(), false, [copy](const ProviderBase&) { return copy.createElement(); }};
    }
    [[nodiscard]] Override overrideWithValue(T value) const
    {
        return overrideWith([value](Ref&) { return value; });
    }

private:
    Body body_;
};

template <typename T>
class FutureProvider final : public ProviderBase {
public:
    using Value = AsyncValue<T>;
    using State = AsyncValue<T>;
    using Data = T;
    using Result = QCoro::Task<T>;
    using Body = std::function<QCoro::Task<T>(Ref&)>;

    FutureProvider(QString name, Body body, Lifetime lifetime = Lifetime::keepAlive)
        : ProviderBase(std::move(name), lifetime), body_(std::move(body))
    {
    }
    FutureProvider(FamilyMemberTag, const void* family, std::shared_ptr<const FamilyArgBase> arg, QString name,
                   Body body, Lifetime lifetime)
        : ProviderBase(family, std::move(arg), std::move(name), lifetime), body_(std::move(body))
    {
    }

    [[nodiscard]] std::shared_ptr<ElementBase> createElement() const override
    {
        auto el = std::make_shared<FutureElement<T>>();
        el->body = body_;
        return el;
    }
    static Value valueOf(ElementBase& el) { return static_cast<StateElement<Value>&>(el).require(); }
    static const Value* stateOf(ElementBase& el)
    {
        auto& s = static_cast<StateElement<Value>&>(el);
        return s.state ? &*s.state : nullptr;
    }

    [[nodiscard]] Override overrideWith(Body body) const
    {
        FutureProvider copy = *this;
        copy.body_ = std::move(body);
        return {id(), false, [copy](const ProviderBase&) { return copy.createElement(); }};
    }
    [[nodiscard]] Override overrideWithValue(T value) const
    {
        return overrideWith([value](Ref&) -> QCoro::Task<T> { co_return value; });
    }

private:
    Body body_;
};

template <typename T>
class StreamProvider final : public ProviderBase {
public:
    using Value = AsyncValue<T>;
    using State = AsyncValue<T>;
    using Data = T;
    using Result = Stream<T>;
    using Body = std::function<Stream<T>(Ref&)>;

    StreamProvider(QString name, Body body, Lifetime lifetime = Lifetime::keepAlive)
        : ProviderBase(std::move(name), lifetime), body_(std::move(body))
    {
    }
    StreamProvider(FamilyMemberTag, const void* family, std::shared_ptr<const FamilyArgBase> arg, QString name,
                   Body body, Lifetime lifetime)
        : ProviderBase(family, std::move(arg), std::move(name), lifetime), body_(std::move(body))
    {
    }

    [[nodiscard]] std::shared_ptr<ElementBase> createElement() const override
    {
        auto el = std::make_shared<StreamElement<T>>();
        el->body = body_;
        return el;
    }
    static Value valueOf(ElementBase& el) { return static_cast<StateElement<Value>&>(el).require(); }
    static const Value* stateOf(ElementBase& el)
    {
        auto& s = static_cast<StateElement<Value>&>(el);
        return s.state ? &*s.state : nullptr;
    }

    [[nodiscard]] Override overrideWith(Body body) const
    {
        StreamProvider copy = *this;
        copy.body_ = std::move(body);
        return {id(), false, [copy](const ProviderBase&) { return copy.createElement(); }};
    }

private:
    Body body_;
};

template <typename N>
class NotifierProvider final : public ProviderBase {
public:
    using NotifierType = N;
    using Value = typename N::State;
    using State = typename N::State;
    using Result = std::unique_ptr<N>;
    using Factory = std::function<std::unique_ptr<N>()>;

    explicit NotifierProvider(QString name, Lifetime lifetime = Lifetime::keepAlive)
        : NotifierProvider(std::move(name), [] { return std::make_unique<N>(); }, lifetime)
    {
    }
    NotifierProvider(QString name, Factory make, Lifetime lifetime = Lifetime::keepAlive)
        : ProviderBase(std::move(name), lifetime), make_(std::move(make))
    {
    }
    // A family member: its notifier is made from the member's argument.
    NotifierProvider(FamilyMemberTag, const void* family, std::shared_ptr<const FamilyArgBase> arg, QString name,
                     std::function<std::unique_ptr<N>(Ref&)> make, Lifetime lifetime)
        : ProviderBase(family, std::move(arg), std::move(name), lifetime), memberMake_(std::move(make))
    {
    }

    [[nodiscard]] std::shared_ptr<ElementBase> createElement() const override
    {
        auto el = std::make_shared<NotifierElement<N>>();
        if (memberMake_)
            el->make = memberMake_;
        else
            el->make = [make = make_](Ref&) { return make(); };
        return el;
    }
    static Value valueOf(ElementBase& el) { return static_cast<StateElement<Value>&>(el).require(); }
    static const Value* stateOf(ElementBase& el)
    {
        auto& s = static_cast<StateElement<Value>&>(el);
        return s.error || !s.state ? nullptr : &*s.state;
    }
    static N& notifierOf(ElementBase& el) { return static_cast<NotifierElement<N>&>(el).ensureNotifier(); }

    [[nodiscard]] Override overrideWith(Factory make) const
    {
        NotifierProvider copy = *this;
        copy.make_ = std::move(make);
        copy.memberMake_ = {};
        return {id(), false, [copy](const ProviderBase&) { return copy.createElement(); }};
    }

private:
    Factory make_;
    std::function<std::unique_ptr<N>(Ref&)> memberMake_;
};

// ---------------------------------------------------------------------------------------------------
// Families: one provider per argument value. `family(arg)` gives the member to watch or read.

template <typename P, typename Arg>
class Family final : public FamilyBase {
public:
    using Body = std::function<typename P::Result(Ref&, const Arg&)>;

    Family(QString name, Body body, Lifetime lifetime = Lifetime::keepAlive)
        : FamilyBase(std::move(name), lifetime), body_(std::move(body))
    {
    }

    [[nodiscard]] P operator()(const Arg& arg) const { return member(arg, body_); }

    [[nodiscard]] Override overrideWith(Body body) const
    {
        const Family* self = this;
        return {ProviderId{this, nullptr}, true, [self, body](const ProviderBase& requested) {
                    const auto& arg = static_cast<const FamilyArg<Arg>&>(*requested.id().arg).value;
                    return self->member(arg, body).createElement();
                }};
    }

private:
    P member(const Arg& arg, const Body& body) const
    {
        auto box = std::make_shared<const FamilyArg<Arg>>(arg);
        return P(FamilyMemberTag{}, this, box, name_,
                 [body, box](Ref& ref) { return body(ref, box->value); }, lifetime_);
    }

    Body body_;
};

template <typename T, typename Arg>
using ProviderFamily = Family<Provider<T>, Arg>;
template <typename T, typename Arg>
using FutureProviderFamily = Family<FutureProvider<T>, Arg>;
template <typename T, typename Arg>
using StreamProviderFamily = Family<StreamProvider<T>, Arg>;
// The body makes the notifier of one argument: [](Ref&, const Arg& a) { return std::make_unique<N>(a); }
template <typename N, typename Arg>
using NotifierProviderFamily = Family<NotifierProvider<N>, Arg>;

// ---------------------------------------------------------------------------------------------------
// Container templates

template <typename P>
typename P::Value ProviderContainer::read(const P& provider)
{
    auto keep = core_;
    auto& el = core_->obtain(provider);
    core_->ensureFresh(el);
    if (!el.hasListeners())
        core_->queueDisposeCheck(el);
    return P::valueOf(el);
}

template <typename P, typename F>
Subscription ProviderContainer::listen(const P& provider, F&& callback, bool fireImmediately)
{
    using S = typename P::State;
    auto keep = core_;
    auto& el = core_->obtain(provider);
    core_->ensureFresh(el);
    std::function<void(const S*, const S&)> fn;
    if constexpr (std::is_invocable_v<F, const S*, const S&>)
        fn = std::forward<F>(callback);
    else if constexpr (std::is_invocable_v<F, const S&>)
        fn = [cb = std::forward<F>(callback)](const S*, const S& next) mutable { cb(next); };
    else
        fn = [cb = std::forward<F>(callback)](const S*, const S&) mutable { cb(); };
    auto sub = core_->subscribe(el, [fn](const void* prev, const void* next) {
        fn(static_cast<const S*>(prev), *static_cast<const S*>(next));
    });
    if (fireImmediately) {
        if (const S* now = P::stateOf(el))
            fn(nullptr, *now);
    }
    return sub;
}

template <typename P>
typename P::NotifierType& ProviderContainer::notifier(const P& provider)
{
    auto& el = core_->obtain(provider);
    core_->ensureFresh(el);
    return P::notifierOf(el);
}

namespace detail {
// A plain pointer on purpose (g++ 12 may destroy co_await temporaries twice); the caller owns it.
struct FutureWaitAwaiter {
    FutureWaiters* waiters;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { waiters->handles.push_back(h); }
    void await_resume() const noexcept {}
};
} // namespace detail

template <typename P>
QCoro::Task<typename P::Data> ProviderContainer::future(const P& provider)
{
    using T = typename P::Data;
    auto& first = core_->obtain(provider);
    core_->ensureFresh(first);
    std::weak_ptr<ElementBase> weak = first.weak_from_this();
    // Hold it while we wait, as a listener would.
    Subscription hold = listen(provider, [] {});
    for (;;) {
        auto el = weak.lock();
        if (!el || el->disposed)
            throw StateError("provider disposed while its load was awaited");
        auto* fe = dynamic_cast<FutureElement<T>*>(el.get());
        if (!fe) {
            // Stream providers: wait for the first value or error through a listener.
            const auto* s = P::stateOf(*el);
            if (s && !s->isLoading()) {
                if (s->hasError())
                    std::rethrow_exception(s->error());
                co_return s->value();
            }
            auto waiters = std::make_shared<FutureWaiters>();
            Subscription once = listen(provider, [waiters] { waiters->wakeAll(); });
            el.reset();
            co_await detail::FutureWaitAwaiter{waiters.get()};
            continue;
        }
        core_->ensureFresh(*fe);
        const auto& s = *fe->state;
        if (!s.isLoading()) {
            if (s.hasError())
                std::rethrow_exception(s.error());
            co_return s.value();
        }
        auto waiters = fe->waiters;
        el.reset();
        co_await detail::FutureWaitAwaiter{waiters.get()};
    }
}

} // namespace pobi
