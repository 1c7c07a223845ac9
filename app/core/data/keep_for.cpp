#include "app/core/data/keep_for.h"

#include "platform/async/microtask.h"

namespace app {

namespace {

struct KeepForState {
    pobi::Ref ref; // a copy: knows whether this build is still the provider's current one
    pobi::Clock* clock = nullptr;
    pobi::KeepAliveLink link;
    qint64 lingerMs = 0;
    bool stale = false;
    pobi::TimerId staleTimer = 0;
    pobi::TimerId refreshTimer = 0;
    pobi::TimerId releaseTimer = 0;

    explicit KeepForState(const pobi::Ref& r) : ref(r) {}

    void cancel(pobi::TimerId& id)
    {
        if (id != 0)
            clock->cancel(std::exchange(id, 0));
    }

    void armRelease()
    {
        cancel(releaseTimer);
        releaseTimer = clock->schedule(lingerMs, [this] {
            releaseTimer = 0;
            // Someone may have come without a resume (a provider first only read); they keep it,
            // and their leaving arms the linger again.
            if (ref.listenerCount() == 0)
                link.close();
        });
    }

    void refresh()
    {
        if (ref.mounted())
            ref.invalidateSelf();
    }
};

} // namespace

void KeepFor::keepFor(pobi::Ref& ref, Options options)
{
    // Owned by the build's callbacks; every timer is cancelled in onDispose, before the state goes.
    auto st = std::make_shared<KeepForState>(ref);
    st->clock = &ref.clock();
    st->lingerMs = options.lingerMs;
    st->link = ref.keepAlive();

    st->staleTimer = st->clock->schedule(options.maxAgeMs.value_or(kStaleAfterMs), [raw = st.get()] {
        raw->staleTimer = 0;
        raw->stale = true;
    });
    if (options.maxAgeMs)
        st->refreshTimer = st->clock->schedule(*options.maxAgeMs, [raw = st.get()] {
            raw->refreshTimer = 0;
            raw->refresh();
        });

    ref.onCancel([raw = st.get()] { raw->armRelease(); });
    ref.onResume([st] {
        st->cancel(st->releaseTimer);
        if (st->stale) {
            std::weak_ptr<KeepForState> weak = st;
            pobi::microtask([weak] {
                if (auto s = weak.lock())
                    s->refresh();
            });
        }
    });
    ref.onDispose([st] {
        st->cancel(st->staleTimer);
        st->cancel(st->refreshTimer);
        st->cancel(st->releaseTimer);
    });

    // A provider that is only read, never listened to, has no last listener to leave: start its
    // linger once this turn is over unless someone listens by then.
    std::weak_ptr<KeepForState> weak = st;
    pobi::microtask([weak] {
        auto s = weak.lock();
        if (s && s->ref.mounted() && s->ref.listenerCount() == 0 && s->releaseTimer == 0)
            s->armRelease();
    });
}

} // namespace app
