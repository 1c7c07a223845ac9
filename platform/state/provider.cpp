/*
 * Runs the element graph behind the providers. ContainerCore owns the elements by id and links
 * them with raw pointers in deps and dependents. A change travels down as marks and queues the
 * marked elements; a read or a flush then goes up through ensureFresh, which settles dependencies
 * before rebuild runs a body. Ref, Subscription and KeepAliveLink point weakly at the element, so
 * a handle may outlive it. The generation counter ties Ref, keep-alive links and retry timers to
 * one build.
 */
#include "platform/state/provider.h"

#include <algorithm>
#include <cxxabi.h>

namespace pobi {

// Rethrowing is the way to reach the object inside an exception_ptr. A null pointer gives an empty
// string.
QString exceptionText(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (const QString& s) {
        return s;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString ProviderBase::name() const
{
    if (!name_.isEmpty())
        return name_;
    int status = 0;
    // ProviderBase is polymorphic, so typeid names the concrete provider type. If demangling
    // fails, status is non-zero and the raw name is used.
    const char* raw = typeid(*this).name();
    char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    QString text = QString::fromLatin1(status == 0 && demangled ? demangled : raw);
    std::free(demangled);
    return text;
}

// --- handles ---

struct Subscription::Entry {
    std::function<void(const void*, const void*)> fn;
    // Cleared on close and on dispose, so a notification round already running over a copy of the
    // list skips this entry.
    bool active = true;
};

// Shared by the handle, its copies and the element's links list. Dropping the handle does not
// close the link; it then stays open until the build ends.
struct KeepAliveLink::State {
    std::weak_ptr<ElementBase> element;
    quint64 generation = 0;
    bool open = true;
};

Subscription::Subscription(Subscription&& other) noexcept
    : element_(std::move(other.element_)), entry_(std::move(other.entry_))
{
}

Subscription& Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        close();
        element_ = std::move(other.element_);
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void Subscription::close()
{
    // Emptying entry_ first makes a nested close a no-op, for instance from an onCancel callback
    // that listenerRemoved runs.
    auto entry = std::move(entry_);
    if (!entry || !entry->active)
        return;
    entry->active = false;
    auto el = element_.lock();
    if (!el || el->disposed || !el->core)
        return;
    std::erase(el->listeners, entry);
    el->core->listenerRemoved(*el);
}

bool Subscription::isActive() const
{
    auto el = element_.lock();
    return entry_ && entry_->active && el && !el->disposed;
}

void KeepAliveLink::close()
{
    if (!state_ || !state_->open)
        return;
    state_->open = false;
    auto el = state_->element.lock();
    // An onDispose callback may close the link when endElementBuild has raised the generation but
    // not yet closed the links. openLinks is left alone then, as it is about to be reset to 0.
    if (!el || el->disposed || el->generation != state_->generation || !el->core)
        return;
    el->openLinks -= 1;
    if (el->openLinks == 0 && !el->hasListeners())
        el->core->queueDisposeCheck(*el);
}

bool KeepAliveLink::isOpen() const { return state_ && state_->open; }

// --- elements ---

ElementBase::~ElementBase() = default;

void ElementBase::notifyListeners(const void* previous, const void* next)
{
    if (listeners.empty())
        return;
    // A callback may dispose this element, so hold it until the loop ends. An entry added during
    // the loop first hears of the next change.
    auto keep = shared_from_this();
    auto snapshot = listeners; // callbacks may subscribe or unsubscribe
    for (auto& entry : snapshot)
        if (entry->active)
            entry->fn(previous, next);
}

void ElementBase::stateChanged()
{
    if (core)
        core->stateChanged(*this);
}

void ElementBase::reportFailure(std::exception_ptr error)
{
    if (!core)
        return;
    const auto ctx = core->contextOf(*this);
    auto observers = core->observers;
    for (auto& o : observers)
        o->providerDidFail(ctx, error);
}

// An empty policy, or one that gives no delay, leaves the provider failed. Example: the first
// failure asks with retryCount 0; the timer sets retryPending, rebuild raises the count to 1, and
// a second failure asks with 1. A rebuild for another reason starts again at 0.
void ElementBase::scheduleRetry(std::exception_ptr error)
{
    if (!core)
        return;
    const RetryPolicy& rule = ownRetry ? ownRetry : core->retry;
    if (!rule)
        return;
    const auto delay = rule(retryCount, error);
    if (!delay)
        return;
    std::weak_ptr<ElementBase> weak = weak_from_this();
    const quint64 gen = generation;
    retryTimer = clock().schedule(*delay, [weak, gen] {
        auto el = weak.lock();
        if (!el || el->disposed || el->generation != gen || !el->core)
            return;
        // The timer has fired, so its id is forgotten before endElementBuild could try to cancel
        // it. Without listeners the element is just marked, and the retry waits for the next read.
        el->retryTimer = 0;
        el->retryPending = true;
        el->core->invalidate(*el);
    });
}

Clock& ElementBase::clock() const
{
    return core && core->clock ? *core->clock : Clock::instance();
}

// --- container core ---

void ContainerCore::checkUsable() const
{
    if (disposed)
        throw StateError("provider container used after dispose");
}

ElementBase* ContainerCore::find(const ProviderId& id) const
{
    auto it = elements.find(id);
    return it == elements.end() ? nullptr : it->second.get();
}

// Creates a missing element but does not build it: it starts out dirty, so callers follow with
// ensureFresh. The reference survives later insertions because the map stores shared pointers.
ElementBase& ContainerCore::obtain(const ProviderBase& provider)
{
    checkUsable();
    const ProviderId id = provider.id();
    if (auto* el = find(id))
        return *el;

    std::shared_ptr<ElementBase> el;
    // The first match wins, so an override for one family member has to come before an override
    // for the whole family to take effect.
    for (const auto& o : overrides) {
        if (o.id == id || (o.wholeFamily && id.arg && o.id.def == id.def)) {
            el = o.create(provider);
            break;
        }
    }
    if (!el)
        el = provider.createElement();
    el->core = this;
    el->id = id;
    el->name = provider.name();
    el->autoDispose = provider.isAutoDispose();
    elements.emplace(id, el);
    return *el;
}

void ContainerCore::ensureFresh(ElementBase& el)
{
    if (el.mark == ElementBase::Mark::clean)
        return;
    if (el.building)
        throw StateError("circular dependency through " + el.name.toStdString());
    // Settle every dependency first, also when already dirty: a dependency that changed during our
    // rebuild would otherwise make us build twice, once with a mix of old and new values.
    const auto deps = el.deps;
    for (auto* d : deps)
        ensureFresh(*d);
    // Still check here means that no dependency reported a change. Example: C watches B, and B
    // watches A. A changes, so B is dirty and C is check. If B rebuilds from 5 to 5, setState
    // returns early and C becomes clean without a build; if B becomes 6, stateChanged makes C
    // dirty and it rebuilds below.
    if (el.mark == ElementBase::Mark::check)
        el.mark = ElementBase::Mark::clean;
    if (el.mark == ElementBase::Mark::dirty)
        rebuild(el);
}

namespace {
// Per-build state that must not leak into the next build; shared by rebuild and dispose.
void endElementBuild(ElementBase& el)
{
    el.generation += 1; // the old Ref is no longer mounted, also inside its onDispose callbacks
    auto callbacks = std::exchange(el.onDispose, {});
    el.onCancel.clear();
    el.onResume.clear();
    for (auto& fn : callbacks)
        fn();
    el.buildSubscriptions.clear();
    for (auto& link : el.links)
        link->open = false;
    el.links.clear();
    el.openLinks = 0;
    el.releaseBuild();
    // 0 means no timer is armed. The timer has to be cancelled on the clock that scheduled it, so
    // core must still be set here.
    if (el.retryTimer != 0) {
        auto& clock = el.core && el.core->clock ? *el.core->clock : Clock::instance();
        clock.cancel(el.retryTimer);
        el.retryTimer = 0;
    }
}
} // namespace

void ContainerCore::closeBuild(ElementBase& el) { endElementBuild(el); }

void ContainerCore::rebuild(ElementBase& el)
{
    auto keep = el.shared_from_this();
    auto keepCore = shared_from_this();
    closeBuild(el);
    if (el.retryPending) {
        el.retryCount += 1;
        el.retryPending = false;
    } else {
        el.retryCount = 0;
    }

    // Dependencies that this build watches again keep their edge, so they never see a spurious
    // "last listener left".
    el.previousDeps = std::exchange(el.deps, {});
    el.ref = std::make_shared<Ref>(el.weak_from_this(), el.generation, weak_from_this());
    // Set before the body runs, so an invalidation during the build leaves the element dirty and
    // queued instead of being overwritten afterwards.
    el.mark = ElementBase::Mark::clean;
    el.building = true;
    el.lastBuildMs = (clock ? *clock : Clock::instance()).nowMs();
    try {
        el.runBuild();
    } catch (...) {
        // Typed elements turn failures into state; nothing else may escape a build.
    }
    el.building = false;
    const auto previous = std::exchange(el.previousDeps, {});
    for (auto* d : previous) {
        // Example: the last build watched A and B, this one B and C. B kept its edge,
        // addDependency gave C a new one, and A is released here.
        if (std::find(el.deps.begin(), el.deps.end(), d) != el.deps.end())
            continue;
        removeDependency(el, *d);
    }
    // stateChanged tells observers nothing until built is set, so the first build is reported as
    // an addition, not as an update.
    if (!el.built) {
        el.built = true;
        const auto ctx = contextOf(el);
        auto obs = observers;
        for (auto& o : obs)
            o->didAddProvider(ctx);
    }
}

void ContainerCore::addDependency(ElementBase& dependent, ElementBase& dep)
{
    if (&dependent == &dep)
        throw StateError("provider " + dep.name.toStdString() + " watches itself");
    if (std::find(dependent.deps.begin(), dependent.deps.end(), &dep) != dependent.deps.end())
        return;
    dependent.deps.push_back(&dep);
    if (dependent.building) {
        auto& prev = dependent.previousDeps;
        if (std::find(prev.begin(), prev.end(), &dep) != prev.end())
            return; // the edge from the previous build still stands
    }
    const bool had = dep.hasListeners();
    dep.dependents.push_back(&dependent);
    listenerAdded(dep, had);
}

void ContainerCore::removeDependency(ElementBase& dependent, ElementBase& dep)
{
    auto it = std::find(dep.dependents.begin(), dep.dependents.end(), &dependent);
    if (it == dep.dependents.end())
        return;
    dep.dependents.erase(it);
    listenerRemoved(dep);
}

void ContainerCore::stateChanged(ElementBase& el)
{
    if (el.built) {
        const auto ctx = contextOf(el);
        auto obs = observers;
        for (auto& o : obs)
            o->didUpdateProvider(ctx);
    }
    const auto dependents = el.dependents;
    for (auto* d : dependents)
        markDirty(*d);
}

void ContainerCore::markDirty(ElementBase& el)
{
    if (el.mark == ElementBase::Mark::dirty)
        return;
    // Coming from check, the dependents were already marked when this element became check, so no
    // second walk is needed.
    const bool wasClean = el.mark == ElementBase::Mark::clean;
    el.mark = ElementBase::Mark::dirty;
    enqueue(el);
    if (wasClean)
        for (auto* d : el.dependents)
            markCheck(*d);
}

void ContainerCore::markCheck(ElementBase& el)
{
    // Stopping at marked elements visits a shared dependent once. With D watching B and C, the
    // walk through B marks D and the one through C ends here.
    if (el.mark != ElementBase::Mark::clean)
        return;
    el.mark = ElementBase::Mark::check;
    enqueue(el);
    for (auto* d : el.dependents)
        markCheck(*d);
}

void ContainerCore::invalidate(ElementBase& el)
{
    if (el.disposed)
        return;
    markDirty(el);
}

void ContainerCore::invalidateFamily(const void* family)
{
    std::vector<ElementBase*> members;
    for (auto& [id, el] : elements)
        if (id.def == family && id.arg)
            members.push_back(el.get());
    for (auto* el : members)
        invalidate(*el);
}

// The flags give one queue entry per element and one microtask per burst. A running flush needs no
// microtask, as its loop takes up new entries.
void ContainerCore::enqueue(ElementBase& el)
{
    if (!el.queued) {
        el.queued = true;
        queue.push_back(el.weak_from_this());
    }
    if (!flushQueued && !flushing) {
        flushQueued = true;
        std::weak_ptr<ContainerCore> weak = weak_from_this();
        microtask([weak] {
            if (auto core = weak.lock(); core && !core->disposed)
                core->flush();
        });
    }
}

void ContainerCore::flush()
{
    if (flushing || disposed)
        return;
    auto keep = shared_from_this();
    flushing = true;
    flushQueued = false;
    while (!queue.empty() && !disposed) {
        auto batch = std::exchange(queue, {});
        for (auto& weak : batch) {
            auto el = weak.lock();
            if (!el)
                continue;
            // Cleared before the rebuild, so an element marked again while it builds can enter the
            // next batch.
            el->queued = false;
            // Unlistened providers stay marked and rebuild when next read.
            if (el->disposed || el->mark == ElementBase::Mark::clean || !el->hasListeners())
                continue;
            try {
                ensureFresh(*el);
            } catch (...) {
                // A cycle was already reported to whoever read the provider.
            }
        }
    }
    flushing = false;
}

// cancelled is set when the last listener leaves, so the very first listener does not trigger
// onResume.
void ContainerCore::listenerAdded(ElementBase& el, bool hadListeners)
{
    if (hadListeners || !el.cancelled)
        return;
    el.cancelled = false;
    auto callbacks = el.onResume;
    for (auto& fn : callbacks)
        fn();
}

void ContainerCore::listenerRemoved(ElementBase& el)
{
    if (el.hasListeners() || el.disposed)
        return;
    el.cancelled = true;
    auto callbacks = el.onCancel;
    for (auto& fn : callbacks)
        fn();
    queueDisposeCheck(el);
}

// The conditions are tested again inside the microtask, since a listener may have come back by
// then. If an open link prevents the disposal, closing the last link queues a new check.
void ContainerCore::queueDisposeCheck(ElementBase& el)
{
    if (!el.autoDispose || el.disposeCheckQueued || el.disposed)
        return;
    el.disposeCheckQueued = true;
    std::weak_ptr<ElementBase> weak = el.weak_from_this();
    std::weak_ptr<ContainerCore> weakCore = weak_from_this();
    microtask([weak, weakCore] {
        auto el = weak.lock();
        auto core = weakCore.lock();
        if (!el || !core || core->disposed)
            return;
        el->disposeCheckQueued = false;
        if (!el->disposed && !el->hasListeners() && el->openLinks == 0)
            core->disposeElement(*el);
    });
}

// disposed is set first so that nested closes and dispose checks turn back early. keep is needed
// because erasing the map entry may drop the last other owner. core stays set until the retry
// timer is cancelled.
void ContainerCore::disposeElement(ElementBase& el)
{
    auto keep = el.shared_from_this();
    auto keepCore = shared_from_this();
    el.disposed = true;
    endElementBuild(el);
    for (auto& entry : el.listeners)
        entry->active = false;
    el.listeners.clear();
    const auto deps = std::exchange(el.deps, {});
    // A dependency that loses its last listener here may queue its own dispose check, so chains of
    // auto-dispose providers are dropped link by link.
    for (auto* d : deps)
        removeDependency(el, *d);
    elements.erase(el.id);
    const auto ctx = contextOf(el);
    auto obs = observers;
    for (auto& o : obs)
        o->didDisposeProvider(ctx);
    el.core = nullptr;
    // Comes last because it resumes coroutines waiting on a future provider at once, and they must
    // find the element disposed.
    el.wasDisposed();
}

void ContainerCore::disposeAll()
{
    if (disposed)
        return;
    auto keepCore = shared_from_this();
    // Set before callbacks run, so obtain and Ref calls made from onDispose raise StateError.
    disposed = true;
    auto all = std::exchange(elements, {});
    for (auto& [id, el] : all) {
        el->disposed = true;
        endElementBuild(*el);
    }
    for (auto& [id, el] : all) {
        const auto ctx = contextOf(*el);
        for (auto& o : observers)
            o->didDisposeProvider(ctx);
        for (auto& entry : el->listeners)
            entry->active = false;
        el->listeners.clear();
        el->deps.clear();
        el->dependents.clear();
        el->core = nullptr;
    }
    // Waiters wake after the pass above has detached all elements, so resumed code does not meet a
    // half-dismantled graph.
    for (auto& [id, el] : all)
        el->wasDisposed();
    queue.clear();
}

// The element and the returned handle share the entry; a caller that discards the handle ends the
// registration at once.
Subscription ContainerCore::subscribe(ElementBase& el, std::function<void(const void*, const void*)> fn)
{
    auto entry = std::make_shared<Subscription::Entry>();
    entry->fn = std::move(fn);
    const bool had = el.hasListeners();
    el.listeners.push_back(entry);
    listenerAdded(el, had);
    Subscription sub;
    sub.element_ = el.weak_from_this();
    sub.entry_ = entry;
    return sub;
}

ProviderContext ContainerCore::contextOf(const ElementBase& el) const { return {el.name, owner}; }

// --- container ---

ProviderContainer::ProviderContainer() : ProviderContainer(Options{}) {}

// The clock is a plain pointer that is not owned here, so it must outlive the container, whose
// disposal may still cancel timers on it.
ProviderContainer::ProviderContainer(Options options) : core_(std::make_shared<ContainerCore>())
{
    core_->owner = this;
    core_->overrides = std::move(options.overrides);
    core_->observers = std::move(options.observers);
    core_->retry = std::move(options.retry);
    core_->clock = options.clock;
}

ProviderContainer::~ProviderContainer() { dispose(); }

void ProviderContainer::dispose() { core_->disposeAll(); }

void ProviderContainer::invalidate(const ProviderBase& provider)
{
    core_->checkUsable();
    // A provider without an element is skipped, not created; its first read builds it anyway.
    if (auto* el = core_->find(provider.id()))
        core_->invalidate(*el);
}

void ProviderContainer::invalidate(const FamilyBase& family)
{
    core_->checkUsable();
    core_->invalidateFamily(&family);
}

bool ProviderContainer::exists(const ProviderBase& provider) const { return core_->find(provider.id()) != nullptr; }

int ProviderContainer::listenerCount(const ProviderBase& provider) const
{
    auto* el = core_->find(provider.id());
    return el ? int(el->listeners.size() + el->dependents.size()) : 0;
}

void ProviderContainer::flush() { core_->flush(); }

// --- ref ---

bool Ref::mounted() const
{
    auto el = element_.lock();
    return el && !el->disposed && el->generation == generation_ && el->core && !el->core->disposed;
}

ElementBase& Ref::requireMounted() const
{
    auto el = element_.lock();
    if (!el || el->disposed || el->generation != generation_ || !el->core || el->core->disposed)
        throw StateError("Ref used after its provider was rebuilt or disposed");
    return *el;
}

ProviderContainer& Ref::requireContainer() const { return *requireMounted().core->owner; }

// This marks and queues; the Ref stays mounted until the rebuild actually runs.
void Ref::invalidateSelf()
{
    auto& el = requireMounted();
    el.core->invalidate(el);
}

void Ref::retryWith(RetryPolicy policy) { requireMounted().ownRetry = std::move(policy); }

void Ref::onDispose(std::function<void()> fn) { requireMounted().onDispose.push_back(std::move(fn)); }
void Ref::onCancel(std::function<void()> fn) { requireMounted().onCancel.push_back(std::move(fn)); }
void Ref::onResume(std::function<void()> fn) { requireMounted().onResume.push_back(std::move(fn)); }

KeepAliveLink Ref::keepAlive()
{
    auto& el = requireMounted();
    KeepAliveLink link;
    link.state_ = std::make_shared<KeepAliveLink::State>();
    link.state_->element = el.weak_from_this();
    link.state_->generation = el.generation;
    el.links.push_back(link.state_);
    el.openLinks += 1;
    return link;
}

int Ref::listenerCount() const
{
    auto el = element_.lock();
    return el ? int(el->listeners.size() + el->dependents.size()) : 0;
}

// Needs no mounted Ref: one from an older build reads the element's current value, and gets 0 once
// the element is gone.
qint64 Ref::lastBuildMs() const
{
    auto el = element_.lock();
    return el ? el->lastBuildMs : 0;
}

QString Ref::name() const
{
    auto el = element_.lock();
    return el ? el->name : QString();
}

// Goes through core_ instead of the element, so it still finds the container's clock after the
// provider is disposed.
Clock& Ref::clock() const
{
    auto core = core_.lock();
    return core && core->clock ? *core->clock : Clock::instance();
}

} // namespace pobi
