#pragma once
// Optimistic local values that a screen shows until the server's copy arrives. Callers set the key
// before sending the write and clear it once the row was read again or the write failed.
//
// A present key is the override, whatever its value: with T = std::optional<QString> a key that maps
// to none shows none in place of the server's value.

#include "platform/state/provider.h"

#include <QHash>
#include <QString>

namespace app {

template <typename T>
class LocalOverrides : public pobi::Notifier<QHash<QString, T>> {
public:
    using Map = QHash<QString, T>;

    Map build() override { return {}; }

    void set(const QString& key, T value)
    {
        Map next = this->state();
        next.insert(key, std::move(value));
        this->setState(std::move(next));
    }
    void clear(const QString& key)
    {
        Map next = this->state();
        next.remove(key);
        this->setState(std::move(next));
    }
    void clearAll() { this->setState(Map{}); }
};

} // namespace app
