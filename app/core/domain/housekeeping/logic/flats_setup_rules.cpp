/*
 * Checks what the flats setup forms hold and prepares its lists and captions, with no state kept
 * between calls. Form checks return an error text or the clashing name, and none means the input
 * passes. Grouping takes each flat's label from one lookup, so heading and membership agree. The
 * setup check builds on the set of setups that the linen rules name for a type, where an absent
 * set means no restriction.
 */
#include "app/core/domain/housekeeping/logic/flats_setup_rules.h"

#include "app/core/domain/housekeeping/data/address_resolver.h"
#include "app/core/domain/housekeeping/logic/flat_bulk.h"
#include "app/core/money/money.h"
#include "app/l10n/app_localizations.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace app {

bool ResolvedAddress::looksLikeLink(const std::optional<QString>& text) {
  const QString t = text.value_or(QString()).trimmed();
  return t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"));
}

// A failed parse leaves ok false, so "12a" and an empty text end as -1, just like the out-of-range
// 0 and 201.
int parsedFlatCount(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok && n >= 1 && n <= kBulkFlatsMax ? n : -1;
}

std::optional<QString> takenFlatName(const QStringList& names, const QList<Flat>& flats,
                                     const std::optional<QString>& exceptId) {
  // The backend compares the same way, so the form refuses what the save would.
  const auto key = [](const QString& name) { return name.trimmed().toLower(); };
  // Maps the compared form to the name as listed, so typing " studio 1 " reports "Studio 1".
  // Without an exceptId no flat is skipped; when a flat is edited, its own id keeps it from
  // clashing with itself.
  QHash<QString, QString> listed;
  for (const Flat& f : flats)
    if (f.id() != exceptId) listed.insert(key(f.name()), f.name());
  for (const QString& name : names)
    if (const auto found = listed.constFind(key(name)); found != listed.constEnd()) return *found;
  return std::nullopt;
}

// An option id found in the map decides the label even if that label is blank; the flat's own text
// is used only when the id is absent or not in the map.
QString buildingLabelOf(const Flat& flat, const QHash<QString, QString>& buildingLabels) {
  if (flat.buildingOptionId() && buildingLabels.contains(*flat.buildingOptionId()))
    return buildingLabels.value(*flat.buildingOptionId()).trimmed();
  return flat.building().value_or(QString()).trimmed();
}

QList<FlatGroup> groupFlatsByBuilding(const QList<Flat>& flats, const QHash<QString, QString>& buildingLabels,
                                      const QString& noBuilding) {
  QList<QString> labels;
  QHash<QString, QList<Flat>> byLabel;
  QList<Flat> loose;
  for (const Flat& f : flats) {
    const QString label = buildingLabelOf(f, buildingLabels);
    if (label.isEmpty()) {
      loose << f;
      continue;
    }
    // The hash has no order of its own, so the list records each label once, at its first flat.
    if (!byLabel.contains(label)) labels << label;
    byLabel[label] << f;
  }
  // Labels that differ only in letter case stay separate groups, and the stable sort leaves them
  // in the order they first appeared.
  std::stable_sort(labels.begin(), labels.end(),
                   [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
  QList<FlatGroup> groups;
  for (const QString& label : labels) groups << FlatGroup{label, byLabel.value(label)};
  if (!loose.isEmpty()) groups << FlatGroup{noBuilding, loose};
  return groups;
}

std::optional<QSet<QString>> setupsOf(const QHash<LinenRuleKey, QList<LinenLine>>* rules,
                                      const std::optional<QString>& typeId) {
  if (!rules || !typeId) return std::nullopt;
  QSet<QString> ids;
  // A rule keyed by the type without a setup adds nothing here. If that is the type's only rule,
  // the result is none rather than an empty set, which setupFits would read as "no setup fits".
  for (auto it = rules->cbegin(); it != rules->cend(); ++it)
    if (it.key().typeOptionId == typeId && it.key().numberOptionId) ids.insert(*it.key().numberOptionId);
  if (ids.isEmpty()) return std::nullopt;
  return ids;
}

bool setupFits(const QHash<LinenRuleKey, QList<LinenLine>>* rules, const std::optional<QString>& typeId,
               const std::optional<QString>& setupId) {
  if (!setupId) return true;
  const std::optional<QSet<QString>> setups = setupsOf(rules, typeId);
  // With rules for setups A and B of a type, C is refused; for a type whose rules name no setup, C
  // is accepted.
  return !setups || setups->contains(*setupId);
}

bool sameLines(const QList<LineEdit>& a, const QList<LineEdit>& b) { return a == b; }

QList<LineEdit> lineEditsOf(const QList<LinenLine>& lines) {
  QList<LineEdit> out;
  for (const LinenLine& l : lines) out << LineEdit{l.setId, l.quantity};
  return out;
}

QList<LinenLine> linenLinesOf(const QList<LineEdit>& lines) {
  QList<LinenLine> out;
  for (const LineEdit& l : lines) out << LinenLine{l.id, l.quantity};
  return out;
}

// The join goes by set id, so a set missing from names still shows its quantity, next to the
// removed text.
QString linesText(const QList<LinenLine>& lines, const QHash<QString, QString>& names, const QString& removed) {
  QStringList parts;
  for (const LinenLine& l : lines)
    parts << QString::number(l.quantity) + QStringLiteral(" × ") + names.value(l.setId, removed);
  return parts.join(QStringLiteral(", "));
}

std::optional<QString> usualTimeError(const QString& trimmed, const AppLocalizations& t) {
  if (trimmed.isEmpty()) return std::nullopt;
  bool ok = false;
  const int minutes = trimmed.toInt(&ok);
  if (ok && minutes >= 5 && minutes <= 1440) return std::nullopt;
  return t.flatTypeUsualTimeRange();
}

std::optional<QString> priceError(const QString& trimmed, const AppLocalizations& t) {
  if (trimmed.isEmpty()) return std::nullopt;
  // Both a text that does not parse and a negative amount end in the same error; zero is a valid
  // price.
  const std::optional<qint64> pence = parsePounds(trimmed);
  if (pence && *pence >= 0) return std::nullopt;
  return t.peopleRateInvalid();
}

// A key without an option and a key whose option is no longer in the labels read differently, so
// the two cases can be told apart.
QString ruleCaption(const LinenRuleKey& key, const QHash<QString, QString>& optionLabels, const AppLocalizations& t) {
  // The number part's two words are the same in every language.
  const QString type = !key.typeOptionId ? t.linenNoType() : optionLabels.value(*key.typeOptionId, t.linenRemovedType());
  const QString number = !key.numberOptionId ? QStringLiteral("no number")
                                             : optionLabels.value(*key.numberOptionId, QStringLiteral("removed number"));
  return type + QStringLiteral(" + ") + number;
}

QString initialsOf(const QString& text) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList words = text.trimmed().split(blanks, Qt::SkipEmptyParts);
  QString out;
  for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i) {
    // Cuts at a grapheme boundary, since a visible character may take several QChars, such as a
    // letter with a combining accent. "garden flat two" gives "GF"; a blank text gives an empty
    // result.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, words[i]);
    const qsizetype end = finder.toNextBoundary();
    out += words[i].left(end > 0 ? end : 1).toUpper();
  }
  return out;
}

}  // namespace app
