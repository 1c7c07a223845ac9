#pragma once
// The plain rules of the flats setup: how many flats a form asks for, which names are taken, how the
// flats list groups by building, which setups go with a type through the linen rules, what the
// option prompts accept, how a linen rule and a list line are named, and the initials of a
// suggested name.

#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/housekeeping/data/linen_models.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

// The trimmed count text as a whole number from 1 to 200, else -1.
[[nodiscard]] int parsedFlatCount(const QString& text);

// A heading of the flats list and the flats under it.
struct FlatGroup {
  QString heading;
  QList<Flat> flats;
};

// The name of the listed flat (other than `exceptId`) that one of `names` would repeat, spaces around
// and letter case aside; none when every name is free.
[[nodiscard]] std::optional<QString> takenFlatName(const QStringList& names, const QList<Flat>& flats,
                                                   const std::optional<QString>& exceptId);

// A flat's building label: its building option's label (by option id in `buildingLabels`), else its
// own building text; trimmed, empty for none.
[[nodiscard]] QString buildingLabelOf(const Flat& flat, const QHash<QString, QString>& buildingLabels);
// Flats by their building label (labels sorted by their lower-case form, plain character order),
// each keeping the given order; then, when any flat has no building, `noBuilding`.
[[nodiscard]] QList<FlatGroup> groupFlatsByBuilding(const QList<Flat>& flats,
                                                    const QHash<QString, QString>& buildingLabels,
                                                    const QString& noBuilding);

// The setup ids named with that type by the rules' keys; none without rules or a type, or when
// no key names one.
[[nodiscard]] std::optional<QSet<QString>> setupsOf(const QHash<LinenRuleKey, QList<LinenLine>>* rules,
                                                    const std::optional<QString>& typeId);
// No setup, no setups known for the type, or one of them.
[[nodiscard]] bool setupFits(const QHash<LinenRuleKey, QList<LinenLine>>* rules, const std::optional<QString>& typeId,
                             const std::optional<QString>& setupId);

// A line of a list being edited: what it names (a set or a stock item) and how many.
struct LineEdit {
  QString id;
  int quantity = 1;
  bool operator==(const LineEdit&) const = default;
};
// The same lines in the same order.
[[nodiscard]] bool sameLines(const QList<LineEdit>& a, const QList<LineEdit>& b);
[[nodiscard]] QList<LineEdit> lineEditsOf(const QList<LinenLine>& lines);
[[nodiscard]] QList<LinenLine> linenLinesOf(const QList<LineEdit>& lines);

// "2 × Double, 1 × Single" with `removed` for a name that is not known; empty for no lines.
[[nodiscard]] QString linesText(const QList<LinenLine>& lines, const QHash<QString, QString>& names,
                                const QString& removed);

// The usual minutes of a type: empty clears (none), else 5 to 1440. The error text, or none.
[[nodiscard]] std::optional<QString> usualTimeError(const QString& trimmed, const AppLocalizations& t);
// A price: empty clears, else an amount of at least 0.
[[nodiscard]] std::optional<QString> priceError(const QString& trimmed, const AppLocalizations& t);

// "Studio + 2", "No type + no number", "Removed type + removed number".
[[nodiscard]] QString ruleCaption(const LinenRuleKey& key, const QHash<QString, QString>& optionLabels,
                                  const AppLocalizations& t);

// The upper-cased first characters of the first two words.
[[nodiscard]] QString initialsOf(const QString& text);

}  // namespace app
