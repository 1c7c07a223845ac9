/*
 * Stores and rebuilds the device's memory of its last sign-in, and keeps the sign-in flag and the
 * forced sign-out reason beside it in Prefs. runLastSignInRecorder reacts to the session, the
 * profile and the door used: lastSignInFor describes the user as seen now, signInToRemember merges
 * that with the stored entry, and rememberLastSignIn writes the result if it differs. The stored
 * uid ties an entry to its user, so one member's name or identifier is not merged into another's.
 */
#include "app/core/auth/sign_in_memory.h"

#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/forced_sign_out.h"
#include "app/core/auth/login_id.h"
#include "app/core/auth/phone_number.h"
#include "app/core/auth/sign_in_ways.h"
#include "app/core/auth/sign_out.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <memory>

namespace app {

namespace {

const QString& usernameSuffix() {
  static const QString suffix = QLatin1Char('@') + QLatin1String(kUsernameDomain);
  return suffix;
}

QJsonObject toJson(const LastSignIn& sign) {
  return QJsonObject{{QStringLiteral("name"), sign.name},
                     {QStringLiteral("way"), signInWayName(sign.way)},
                     {QStringLiteral("identifier"), sign.identifier},
                     {QStringLiteral("isPhone"), sign.isPhone}};
}

}  // namespace

QString signInWayName(SignInWay way) {
  switch (way) {
    case SignInWay::password: return QStringLiteral("password");
    case SignInWay::google: return QStringLiteral("google");
    case SignInWay::apple: return QStringLiteral("apple");
  }
  // Reached only by a value outside the enum, as the switch covers each named way.
  return QStringLiteral("password");
}

// Goes through signInWayName, so both directions share one spelling; a new way must be added to
// this list too, or its stored entries are rejected.
std::optional<SignInWay> signInWayFrom(const QString& name) {
  for (SignInWay way : {SignInWay::password, SignInWay::google, SignInWay::apple})
    if (signInWayName(way) == name) return way;
  return std::nullopt;
}

QString LastSignIn::toString() const {
  return QStringLiteral("LastSignIn(") + signInWayName(way) + QStringLiteral(", ") +
         (isPhone ? maskedPhone(identifier) : identifier) + QLatin1Char(')');
}

std::optional<StoredSignIn> readLastSignIn(const std::optional<QString>& raw) {
  if (!raw) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(raw->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const QJsonValue name = o.value(QLatin1String("name")), way = o.value(QLatin1String("way")),
                   identifier = o.value(QLatin1String("identifier")), isPhone = o.value(QLatin1String("isPhone"));
  if (!name.isString() || !way.isString() || !identifier.isString() || !isPhone.isBool()) return std::nullopt;
  const auto known = signInWayFrom(way.toString());
  if (!known) return std::nullopt;
  StoredSignIn out{LastSignIn{name.toString(), *known, identifier.toString(), isPhone.toBool()}, std::nullopt};
  // An entry without a uid is still readable, but signInToRemember then treats it as belonging to
  // someone else.
  if (const QJsonValue uid = o.value(QLatin1String("uid")); uid.isString()) out.uid = uid.toString();
  return out;
}

std::optional<LastSignIn> lastSignIn(const pobi::Prefs& prefs) {
  auto stored = readLastSignIn(prefs.getString(QString::fromLatin1(kLastSignInKey)));
  if (!stored) return std::nullopt;
  return stored->sign;
}

bool signedInBefore(const pobi::Prefs& prefs) {
  return prefs.getBool(QString::fromLatin1(kSignedInBeforeKey)).value_or(false);
}

void rememberSignedIn(pobi::Prefs& prefs) {
  if (!signedInBefore(prefs)) prefs.setBool(QString::fromLatin1(kSignedInBeforeKey), true);
}

void rememberLastSignIn(pobi::Prefs& prefs, const LastSignIn& sign, const QString& uid) {
  QJsonObject o = toJson(sign);
  o.insert(QStringLiteral("uid"), uid);
  prefs.setString(QString::fromLatin1(kLastSignInKey), QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

void forgetLastSignIn(pobi::Prefs& prefs) { prefs.remove(QString::fromLatin1(kLastSignInKey)); }

std::optional<QString> forcedSignOutReason(const pobi::Prefs& prefs) {
  return prefs.getString(QString::fromLatin1(kForcedSignOutReasonKey));
}

void rememberForcedSignOut(pobi::Prefs& prefs, const QString& reason) {
  prefs.setString(QString::fromLatin1(kForcedSignOutReasonKey), reason);
}

void forgetForcedSignOut(pobi::Prefs& prefs) {
  if (prefs.contains(QString::fromLatin1(kForcedSignOutReasonKey)))
    prefs.remove(QString::fromLatin1(kForcedSignOutReasonKey));
}

QString firstWord(const std::optional<QString>& text) {
  const QString t = text.value_or(QString()).trimmed();
  if (t.isEmpty()) return {};
  static const QRegularExpression space(QStringLiteral("\\s"));
  const qsizetype at = t.indexOf(space);
  return at < 0 ? t : t.left(at);
}

LastSignIn lastSignInFor(const pobi::AuthUser& user, std::optional<SignInWay> way,
                         const std::optional<QString>& profileName) {
  const SignInWays ways = signInWaysOf(user);
  if (!way) {
    // A guess from the account: a confirmed phone or a username-only account means password even
    // when google or apple is linked. With both linked and neither of those, google wins.
    if (ways.usernameOnly || ways.confirmedPhone || (!ways.google && !ways.apple))
      way = SignInWay::password;
    else
      way = ways.google ? SignInWay::google : SignInWay::apple;
  }
  QString identifier;
  if (*way == SignInWay::password) {
    const QString email = user.email().value_or(QString()).trimmed().toLower();
    if (ways.confirmedPhone) {
      identifier = user.phone().value_or(QString());
      // The leading plus is what marks the identifier as a phone in the return below.
      if (!identifier.startsWith(QLatin1Char('+'))) identifier.prepend(QLatin1Char('+'));
    } else if (ways.usernameOnly) {
      // Cuts the username domain off the e-mail: "anna" plus the suffix becomes "anna". This
      // relies on usernameOnly meaning that the address ends in that suffix.
      identifier = email.left(email.size() - usernameSuffix().size());
    } else {
      identifier = email;
    }
  }
  QString name = firstWord(profileName);
  if (name.isEmpty()) {
    const QJsonObject meta = user.userMetadata();
    // A present "full_name" wins even if it isn't text; "name" is then not tried and the name
    // stays empty.
    const QJsonValue value = meta.contains(QLatin1String("full_name")) ? meta.value(QLatin1String("full_name"))
                                                                         : meta.value(QLatin1String("name"));
    if (value.isString()) name = firstWord(value.toString());
  }
  return LastSignIn{name, *way, identifier, identifier.startsWith(QLatin1Char('+'))};
}

// "+447700900123" becomes the digits 447700900123; read as calling code 44 and national number
// 7700900123, it shows "+44 •• ••• 0123". If the number can't be read, the prefix is left out and
// the last four of all the digits are shown.
QString maskedPhone(const QString& phone) {
  QString digits;
  // The ASCII limit matters because isDigit() also accepts digits of other scripts.
  for (QChar c : phone)
    if (c.isDigit() && c.unicode() < 128) digits += c;
  QString prefix, rest = digits;
  if (const auto number = readInternational(QLatin1Char('+') + digits);
      number && number->callingCode > 0 && !number->nationalNumber.isEmpty()) {
    prefix = QLatin1Char('+') + QString::number(number->callingCode);
    rest = number->nationalNumber;
  }
  if (rest.size() > 4) rest = rest.right(4);
  QStringList parts;
  if (!prefix.isEmpty()) parts << prefix;
  parts << QStringLiteral("\u2022\u2022") << QStringLiteral("\u2022\u2022\u2022") << rest;
  return parts.join(QLatin1Char(' '));
}

std::optional<LastSignIn> signInToRemember(const LastSignIn& fresh, const std::optional<StoredSignIn>& stored,
                                           const pobi::AuthUser& user, bool restored) {
  // Another user's entry, or one without a uid, is replaced whole; nothing of it is merged.
  if (!stored || stored->uid != user.id()) return fresh;
  const LastSignIn& old = stored->sign;
  // A username is recognised by elimination: a password sign-in that is neither a phone nor
  // contains "@".
  const bool oldIsUsername = old.way == SignInWay::password && !old.isPhone && !old.identifier.contains(QLatin1Char('@'));
  // A stored username is stale once the account is no longer username-only or its address differs.
  // Stored "anna" against an account now named "ben" gives way to the fresh identifier.
  const bool staleUsername =
      oldIsUsername && (!signInWaysOf(user).usernameOnly ||
                        user.email().value_or(QString()).trimmed().toLower() != old.identifier + usernameSuffix());
  LastSignIn candidate;
  // An empty fresh name, as when the profile hasn't loaded, doesn't wipe the stored one.
  candidate.name = fresh.name.isEmpty() ? old.name : fresh.name;
  // For a restored session the fresh way may be only a guess from the account, so the stored one
  // wins. An account with google and a confirmed phone would be guessed as password, yet a stored
  // google stays.
  candidate.way = restored ? old.way : fresh.way;
  const bool keepIdentifier = restored && !staleUsername;
  candidate.identifier = keepIdentifier ? old.identifier : fresh.identifier;
  candidate.isPhone = keepIdentifier ? old.isPhone : fresh.isPhone;
  // No difference means no write, so repeated notifications don't touch the preferences.
  if (candidate == old) return std::nullopt;
  return candidate;
}

std::monostate runLastSignInRecorder(pobi::Ref& ref) {
  pobi::Prefs* prefs = nullptr;
  try {
    prefs = ref.read(sharedPreferencesProvider);
  } catch (...) {
    return {};
  }
  if (!prefs) return {};
  struct State {
    // Unset until the first pass that reads the session, then fixed: it tells whether a session
    // already existed when recording began.
    std::optional<bool> startedSignedIn;
  };
  auto state = std::make_shared<State>();
  pobi::ProviderContainer* container = &ref.container();
  // Turns null when the Prefs object is destroyed, and record() then returns early.
  QPointer<pobi::Prefs> store(prefs);
  auto record = [state, container, store] {
    // Nothing is recorded while a sign-out is under way, so the memory isn't rewritten from a
    // session about to end.
    if (SigningOut::isSet() || !store) return;
    std::optional<pobi::Session> session;
    try {
      session = container->read(sessionProvider);
    } catch (...) {
      return;
    }
    if (!session) {
      if (!state->startedSignedIn) state->startedSignedIn = false;
      return;
    }
    if (!state->startedSignedIn) state->startedSignedIn = true;
    const pobi::AuthUser& user = session->user;
    std::optional<QString> profileName;
    try {
      const auto profile = container->read(profileProvider);
      // The name counts only from a settled profile with the session's user id; during a change of
      // member the provider may still hold the previous one.
      if (profile.hasValue() && !profile.isLoading() && !profile.hasError() && profile.value() &&
          profile.value()->id() == user.id())
        profileName = profile.value()->fullName();
    } catch (...) {
    }
    const std::optional<SignInWay> door = container->read(doorUsedProvider);
    const LastSignIn fresh = lastSignInFor(user, door, profileName);
    // Example: the app starts signed out, so startedSignedIn is false; a code sign-in then leaves
    // the door unset, and restored is still false, so the fresh way is stored. Had a session been
    // there at the start, restored would be true and the old way kept.
    const bool restored = !door && *state->startedSignedIn;
    const auto write = signInToRemember(
        fresh, readLastSignIn(store->getString(QString::fromLatin1(kLastSignInKey))), user, restored);
    if (write) rememberLastSignIn(*store, *write, user.id());
  };
  // Fires at once to settle startedSignedIn before a sign-in can happen; the other two listeners
  // only refine the entry when the name or door arrives later.
  ref.listen(sessionProvider, [record] { record(); }, /*fireImmediately=*/true);
  ref.listen(profileProvider, [record] { record(); });
  ref.listen(doorUsedProvider, [record] { record(); });
  return {};
}

}  // namespace app
