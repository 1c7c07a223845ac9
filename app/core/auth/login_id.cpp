/*
 * Sorts a typed identifier by trying e-mail, then phone, then username, and checks usernames; both
 * e-mail and username end as a lower-case address.
 */
#include "app/core/auth/login_id.h"

#include "app/l10n/app_localizations.h"

#include <QRegularExpression>

namespace app {

LoginId parseLoginId(const QString& text, const PhoneCountry& country) {
  const QString t = text.trimmed();
  if (t.contains(QLatin1Char('@'))) return {LoginIdKind::email, t.toLower()};
  static const QRegularExpression kNoise(QStringLiteral("[\\s\\-().]"));
  static const QRegularExpression kPhone(QStringLiteral("^(\\+|00)?\\d{7,15}$"));
  // Separators go before the match, so "(0171) 234-5678" is tested as the 11 digits "01712345678".
  const QString compact = QString(t).remove(kNoise);
  if (kPhone.match(compact).hasMatch()) {
    // A number that toE164 rejects falls through and is taken for a username.
    if (auto e164 = toE164(compact, country)) return {LoginIdKind::phone, *e164};
  }
  return {LoginIdKind::username, authEmailFor(t)};
}

QString authEmailFor(const QString& username) {
  const QString u = username.trimmed().toLower();
  if (u.contains(QLatin1Char('@'))) return u;
  return u + QLatin1Char('@') + QLatin1String(kUsernameDomain);
}

QString normaliseUsername(const QString& text) { return text.trimmed().toLower(); }

bool isValidUsername(const QString& text) {
  // Anchored to the whole text: "$" alone would also let a trailing line break through.
  static const QRegularExpression kPattern(QRegularExpression::anchoredPattern(QString::fromLatin1(kUsernamePattern)));
  return kPattern.match(text).hasMatch();
}

std::optional<QString> usernameError(const QString& text, const AppLocalizations& texts) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return texts.usernameEmpty();
  // The bounds 3 and 32 repeat those in kUsernamePattern and must change with it.
  if (t.size() < 3) return texts.usernameTooShort();
  if (t.size() > 32) return texts.usernameTooLong();
  // Tested before the pattern, which also rejects capitals, so that "Anna" gets the more exact
  // message.
  if (t != t.toLower()) return texts.usernameLowerOnly();
  if (!isValidUsername(t)) return texts.usernameCharset();
  return std::nullopt;
}

}  // namespace app
