#pragma once

#include "platform/state/provider.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <unordered_map>

namespace pobi {

// Lets a widget watch providers. The widget's rebuild function reads what it shows through watch();
// any change of a watched value schedules ONE rebuild on a later event-loop turn, however many
// watched values changed in this one. The watched set is the one declared by the last rebuild, so a
// provider the widget stopped watching is let go. Subscriptions end with the scope, which is a child
// of the widget (or a member of it).
//
//   m_watch = new pobi::WatchScope(this, container, [this] { render(); });
//   m_watch->rebuildNow();                 // the first build
//   void render() { m_name->setText(m_watch->watch(profileProvider).value().name); }
class WatchScope : public QObject {
    Q_OBJECT
public:
    WatchScope(QObject* owner, ProviderContainer& container, std::function<void()> rebuild);
    ~WatchScope() override;

    // The value now, and a rebuild whenever it changes.
    template <typename P>
    typename P::Value watch(const P& provider) {
        checkContainer();
        const ProviderId id = provider.id();
        auto it = m_subs.find(id);
        if (it == m_subs.end()) {
            Subscription sub = m_container->listen(provider, [this, id] { changed(id); });
            it = m_subs.emplace(id, Watched{std::move(sub)}).first;
        }
        it->second.generation = m_generation;
        auto value = m_container->read(provider);
        // Whatever changed up to this read is in the value we hand out.
        if (auto again = m_subs.find(id); again != m_subs.end()) again->second.changed = false;
        return value;
    }

    // The value now, without a dependency.
    template <typename P>
    typename P::Value read(const P& provider) {
        checkContainer();
        return m_container->read(provider);
    }

    [[nodiscard]] ProviderContainer& container() const { return *m_container; }

    // Runs the rebuild at once (the first build; or to force one) and cancels a pending one.
    void rebuildNow();
    // Asks for a rebuild on a later turn; several asks in one turn give one rebuild.
    void scheduleRebuild();
    [[nodiscard]] bool rebuildPending() const { return m_pending; }
    [[nodiscard]] int watchedCount() const { return int(m_subs.size()); }
    [[nodiscard]] int rebuildCount() const { return m_rebuilds; }
    // False once the container was disposed or destroyed: the session it served has ended, and a
    // widget that outlives it (deleted later, or kept by a sheet) must not read it again.
    [[nodiscard]] bool containerAlive() const;

protected:
    // A change of the app's language reaches every view's children: the view builds again, in the
    // new words.
    bool event(QEvent* e) override;

private:
    struct Watched {
        Subscription sub;
        quint64 generation = 0;
        bool changed = false;
    };

    void changed(const ProviderId& id);
    void checkContainer() const;

    ProviderContainer* m_container;
    std::weak_ptr<ContainerCore> m_core;
    std::function<void()> m_rebuild;
    std::unordered_map<ProviderId, Watched, ProviderIdHash> m_subs;
    quint64 m_generation = 0;
    bool m_pending = false;
    bool m_building = false;
    int m_rebuilds = 0;
};

} // namespace pobi
