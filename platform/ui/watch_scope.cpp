#include "platform/ui/watch_scope.h"

#include "platform/ui/failed_build.h"

#include "platform/async/microtask.h"

#include <QEvent>

namespace pobi {

WatchScope::WatchScope(QObject* owner, ProviderContainer& container, std::function<void()> rebuild)
    : QObject(owner), m_container(&container), m_core(container.core()), m_rebuild(std::move(rebuild)) {}

bool WatchScope::containerAlive() const {
    const auto core = m_core.lock();
    return core && !core->disposed && core->owner == m_container;
}

void WatchScope::checkContainer() const {
    if (!containerAlive()) throw StateError("provider container read after its session ended");
}

WatchScope::~WatchScope() {
    // Close before anything else goes, so no callback reaches a half-destroyed scope.
    m_subs.clear();
}

bool WatchScope::event(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) scheduleRebuild();
    return QObject::event(e);
}

void WatchScope::changed(const ProviderId& id) {
    auto it = m_subs.find(id);
    if (it == m_subs.end()) return;
    it->second.changed = true;
    // During a build the end of the build decides: a value read after its change needs no new turn.
    if (!m_building) scheduleRebuild();
}

void WatchScope::scheduleRebuild() {
    if (m_pending) return;
    m_pending = true;
    if (m_building) return;  // the running rebuild reschedules when it ends
    // Dropped when the scope (and so its widget) is gone by then.
    microtask(this, [this] {
        if (m_pending) rebuildNow();
    });
}

void WatchScope::rebuildNow() {
    // A rebuild asked for while the session was torn down finds the container gone: nothing to show.
    if (!containerAlive()) {
        m_pending = false;
        m_subs.clear();
        return;
    }
    if (m_building) {
        m_pending = true;
        return;
    }
    m_pending = false;
    m_building = true;
    const quint64 generation = ++m_generation;
    try {
        ++m_rebuilds;
        if (m_rebuild) m_rebuild();
    } catch (...) {
        m_building = false;
        // A view whose build threw shows the app's failure view over itself instead.
        auto* owner = qobject_cast<QWidget*>(parent());
        if (!owner || !hasFailedBuildView()) throw;
        coverWithFailedBuild(owner, std::current_exception(), QStringLiteral("view"));
        return;
    }
    m_building = false;
    // What this build did not watch is no longer a dependency.
    for (auto it = m_subs.begin(); it != m_subs.end();) {
        if (it->second.generation != generation) {
            it = m_subs.erase(it);
        } else {
            ++it;
        }
    }
    // A change that came after its value was read (or an ask during the build) gets its own turn.
    for (const auto& [id, w] : m_subs) {
        if (w.changed) m_pending = true;
    }
    if (m_pending) {
        m_pending = false;
        scheduleRebuild();
    }
}

} // namespace pobi
