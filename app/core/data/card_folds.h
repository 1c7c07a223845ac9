#pragma once
// Which cards of a screen's card group the member folded shut, remembered on the device per member
// and group ("folds." + group + "." + member id), so a folded section stays folded on the next visit.
// Kept across runs and organisations; the session reset leaves them alone.
//
//   const auto& folded = container.read(cardFoldsProvider("board"));   // ids of folded cards
//   container.notifier(cardFoldsProvider("board")).toggle("ready-to-assign");

#include "platform/prefs/prefs.h"
#include "platform/state/provider.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace app {

// Where folds are kept: the device's preferences store, as a list of texts per key.
class FoldStore {
public:
    virtual ~FoldStore() = default;
    // The list stored under the key; none when nothing (or a value of another kind) is stored there.
    // May raise.
    [[nodiscard]] virtual std::optional<QStringList> readList(const QString& key) = 0;
    // Stores the list without waiting for the disk. May raise.
    virtual void writeList(const QString& key, const QStringList& ids) = 0;
};

// The device's preferences store as a fold store. Holds the store weakly: once it is gone, nothing
// is read or written.
class PrefsFoldStore final : public FoldStore {
public:
    explicit PrefsFoldStore(pobi::Prefs* prefs) : prefs_(prefs) {}
    [[nodiscard]] std::optional<QStringList> readList(const QString& key) override;
    void writeList(const QString& key, const QStringList& ids) override;

private:
    QPointer<pobi::Prefs> prefs_;
};

// What the folds are built from: the signed-in member (none while there is no profile) and the store.
struct CardFoldsSource {
    std::optional<QString> memberId;
    std::shared_ptr<FoldStore> store;
    bool operator==(const CardFoldsSource&) const = default;
};

// The session fills this from the profile and the preferences store; until then there is no member,
// so folds live in memory only.
inline const pobi::Provider<CardFoldsSource> cardFoldsSourceProvider{
    "cardFoldsSourceProvider", [](pobi::Ref&) { return CardFoldsSource{}; }};

// The folded card ids of one group: a set, kept in the order the ids were folded.
class CardFolds : public pobi::Notifier<QStringList> {
public:
    explicit CardFolds(QString group) : group_(std::move(group)) {}

    QStringList build() override;

    // Folds the card when it is open, opens it when it is folded; stores the set.
    void toggle(const QString& id);
    // Folds (true) or opens (false) all of the given cards; stores the set.
    void setAll(const QStringList& ids, bool folded);

    [[nodiscard]] const QString& group() const { return group_; }
    // "folds." + group + "." + member id (or the group's own prefix + member id); none while there
    // is no profile.
    [[nodiscard]] const std::optional<QString>& key() const { return key_; }

    // Keeps a group's folds under `prefix` + member id instead; what was kept under the shared form
    // is read once, when nothing stands under the group's own key yet. Call before first use.
    static bool keepGroupUnder(const QString& group, const QString& prefix);

private:
    void apply(QStringList next);

    QString group_;
    std::optional<QString> key_;
    std::shared_ptr<FoldStore> store_;
};

// One member of the family below: the folds of one group.
class CardFoldsProvider final : public pobi::ProviderBase {
public:
    using NotifierType = CardFolds;
    using Value = QStringList;
    using State = QStringList;

    CardFoldsProvider(const pobi::FamilyBase* family, const QString& group);

    [[nodiscard]] std::shared_ptr<pobi::ElementBase> createElement() const override;
    static Value valueOf(pobi::ElementBase& el) { return static_cast<pobi::StateElement<Value>&>(el).require(); }
    static const Value* stateOf(pobi::ElementBase& el)
    {
        auto& s = static_cast<pobi::StateElement<Value>&>(el);
        return s.error || !s.state ? nullptr : &*s.state;
    }
    static CardFolds& notifierOf(pobi::ElementBase& el)
    {
        return static_cast<pobi::NotifierElement<CardFolds>&>(el).ensureNotifier();
    }

private:
    QString group_;
};

class CardFoldsFamily final : public pobi::FamilyBase {
public:
    CardFoldsFamily() : pobi::FamilyBase(QStringLiteral("cardFoldsProvider"), pobi::Lifetime::keepAlive) {}
    // Card groups in use: "board", "cleaning-day", "maintenance-day", "supplies".
    [[nodiscard]] CardFoldsProvider operator()(const QString& group) const { return CardFoldsProvider(this, group); }
};

// Never disposed on its own: folds are cheap and screens come back to them.
inline const CardFoldsFamily cardFoldsProvider;

} // namespace app
