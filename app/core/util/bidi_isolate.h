#pragma once
// Runs of the other direction inside a right-to-left line. A Latin name, an address that starts with
// its number ("12 Mill Lane") or a date with its time would otherwise be taken apart by the bidi
// rules: a number joins the Latin word before it, a house number jumps to the end. Set apart, each
// run keeps its own order. Left-to-right languages get their texts back unchanged.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace app {

[[nodiscard]] bool isRightToLeftLanguage(QStringView localeName);

// The text between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE in a right-to-left language: the
// run takes the direction of its own first letter.
[[nodiscard]] QString isolatedRun(QStringView localeName, const QString& text);

// The text with the spaces around each " · " widened when it holds Arabic letters: beside them the
// spaces take the Arabic face's narrow space, which glues the dot to a count.
[[nodiscard]] QString spacedSeparators(const QString& text);

// The parts, each isolated, joined by the separator (" · " unless given).
[[nodiscard]] QString joinIsolated(QStringView localeName, const QStringList& parts,
                                   const QString& separator = QStringLiteral(" \u00b7 "));

}  // namespace app
