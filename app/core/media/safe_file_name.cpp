/*
 * Reduces a name to one plain path piece, then shortens it by code points while trying to keep its
 * extension.
 */
#include "app/core/media/safe_file_name.h"

#include <QRegularExpression>

namespace app {

namespace {

constexpr qsizetype kMaxCodePoints = 120;
constexpr qsizetype kMaxExtension = 20;

// The first n code points (a surrogate pair is never split).
QString firstCodePoints(const QString& s, qsizetype n) {
  // UCS-4 has one unit per code point, so a cut between units cannot split a surrogate pair.
  const auto ucs4 = s.toUcs4();
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()), std::min<qsizetype>(n, ucs4.size()));
}

}  // namespace

QString safeFileName(const QString& name, const QString& fallback) {
  static const QRegularExpression kControls(QStringLiteral("[\\x{0000}-\\x{001F}\\x{007F}]"));
  static const QRegularExpression kSeparators(QStringLiteral("[/\\\\]"));
  static const QRegularExpression kDots(QStringLiteral("\\.{2,}"));
  QString s = QString(name).remove(kControls);
  QString last;
  // Blank pieces are passed over, so "a/b/" gives "b".
  for (const QString& piece : s.split(kSeparators))
    if (!piece.trimmed().isEmpty()) last = piece;
  s = last.replace(kDots, QStringLiteral(".")).trimmed();
  while (s.startsWith(QLatin1Char('.'))) s.remove(0, 1);
  // Taking off a leading dot can bare a blank: ". a" becomes " a" and then "a".
  s = s.trimmed();
  if (s.isEmpty()) return fallback;
  const qsizetype points = s.toUcs4().size();
  if (points <= kMaxCodePoints) return s;
  const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
  if (dot >= 1) {
    const QString ext = s.mid(dot);
    const qsizetype extPoints = ext.toUcs4().size();
    // The extension counts toward the limit: ".jpg" takes 4 code points, so 116 remain for the
    // stem.
    if (extPoints <= kMaxExtension) return firstCodePoints(s.left(dot), kMaxCodePoints - extPoints) + ext;
  }
  return firstCodePoints(s, kMaxCodePoints);
}

}  // namespace app
