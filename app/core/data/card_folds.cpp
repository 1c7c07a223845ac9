/*
 * Keeps the folded card ids of a group in memory and mirrors them to the store. build() picks the
 * key and loads the list; toggle and setAll edit a copy of the state and pass it to apply, which
 * publishes and then stores it. Without a member or a store, changes stay in memory.
 */
#include "app/core/data/card_folds.h"

#include <QHash>

namespace app {

namespace {

// Keeps the first of each id in order: a, b, a becomes a, b.
QStringList uniqueFoldIds(const QStringList& ids)
{
    QStringList out;
    for (const auto& id : ids)
        if (!out.contains(id))
            out.append(id);
    return out;
}

QHash<QString, QString>& ownPrefixes()
{
    // Built on first use, so keepGroupUnder also works during static initialisation.
    static QHash<QString, QString> prefixes;
    return prefixes;
}

} // namespace

bool CardFolds::keepGroupUnder(const QString& group, const QString& prefix)
{
    ownPrefixes().insert(group, prefix);
    return true;
}

std::optional<QStringList> PrefsFoldStore::readList(const QString& key)
{
    return prefs_ ? prefs_->getStringList(key) : std::nullopt;
}

void PrefsFoldStore::writeList(const QString& key, const QStringList& ids)
{
    if (prefs_)
        prefs_->setStringList(key, ids);
}

QStringList CardFolds::build()
{
    const CardFoldsSource source = ref().watch(cardFoldsSourceProvider);
    // Cleared first, so a build without a member cannot leave apply writing under the previous
    // member's key.
    key_.reset();
    store_ = source.store;
    if (!source.memberId || !store_)
        return {};
    const QString shared = QStringLiteral("folds.") + group_ + QLatin1Char('.') + *source.memberId;
    const auto own = ownPrefixes().constFind(group_);
    // Group "board" and member "m1" give "folds.board.m1"; with an own prefix "b." the key is
    // "b.m1".
    key_ = own == ownPrefixes().constEnd() ? shared : *own + *source.memberId;
    try {
        auto stored = store_->readList(*key_);
        // Copies the shared list over once; an empty list under the own key counts as stored and
        // stops this.
        if (!stored && *key_ != shared) {
            stored = store_->readList(shared);
            if (stored)
                store_->writeList(*key_, *stored);
        }
        return stored ? uniqueFoldIds(*stored) : QStringList{};
    } catch (...) {
        // An unreadable value is as good as none; the next change overwrites it.
        return {};
    }
}

void CardFolds::toggle(const QString& id)
{
    QStringList next = state();
    if (next.contains(id))
        next.removeAll(id);
    else
        next.append(id);
    apply(std::move(next));
}

void CardFolds::setAll(const QStringList& ids, bool folded)
{
    QStringList next = state();
    // Checks against the growing list, so a repeated id is added once.
    for (const auto& id : ids) {
        if (folded && !next.contains(id))
            next.append(id);
        else if (!folded)
            next.removeAll(id);
    }
    apply(std::move(next));
}

void CardFolds::apply(QStringList next)
{
    // Published before storing, so a failed write does not undo the change on screen.
    setState(next);
    if (!key_ || !store_)
        return; // no member yet: the change lives in memory until the next build
    try {
        store_->writeList(*key_, next);
    } catch (...) {
        // A fold that is not remembered is no reason to disturb the screen.
    }
}

CardFoldsProvider::CardFoldsProvider(const pobi::FamilyBase* family, const QString& group)
    : pobi::ProviderBase(static_cast<const void*>(family), std::make_shared<const pobi::FamilyArg<QString>>(group),
                         family->name(), pobi::Lifetime::keepAlive),
      group_(group)
{
}

std::shared_ptr<pobi::ElementBase> CardFoldsProvider::createElement() const
{
    auto el = std::make_shared<pobi::NotifierElement<CardFolds>>();
    // Captures a copy of the group, so the element does not depend on this provider object's
    // lifetime.
    el->make = [group = group_](pobi::Ref&) { return std::make_unique<CardFolds>(group); };
    return el;
}

} // namespace app
