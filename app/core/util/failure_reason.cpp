/*
 * Picks the user's sentence by testing the failure's dynamic type in a fixed order, from time-out
 * and missing network down to a general server failure. reasonOf hands the backend's error types
 * to helpers, which choose by code or status, and lets the texts of queries, functions and
 * PeopleException through only past isHouseSentence. The public overloads wrap it so that a throw
 * during the mapping itself still ends in a sentence.
 */
#include "app/core/util/failure_reason.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringList>

#include "app/core/net/error_text.h"
#include "app/core/net/offline.h"
#include "app/core/util/failure_kinds.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/timeout.h"
#include "platform/backend/errors.h"

namespace app {

namespace {

// A server message fit to show as it is: a real sentence, not the database's or the REST service's
// technical wording.
bool isHouseSentence(const QString& text) {
  // Fragments match anywhere, inside longer words too: "relation" also rules out "relationship".
  static const QStringList technical{
      QStringLiteral("violates"),      QStringLiteral("constraint"),        QStringLiteral("relation"),
      QStringLiteral("column"),        QStringLiteral("syntax"),            QStringLiteral("policy"),
      QStringLiteral("function"),      QStringLiteral("JSON"),              QStringLiteral("JWT"),
      QStringLiteral("null value"),    QStringLiteral("Exception"),         QStringLiteral("Error:"),
      QStringLiteral("undefined"),     QStringLiteral("permission denied"), QStringLiteral("duplicate key"),
      QStringLiteral("schema cache"),  QStringLiteral("request URL"),       QStringLiteral("Server Error"),
  };
  const QString t = text.trimmed();
  if (t.size() < 6) return false;
  const QChar first = t.front();
  // Only an ASCII capital counts, so codes such as "not_your_account" are refused, and so is a
  // sentence that opens with an accented or non-Latin letter.
  if (first < QLatin1Char('A') || first > QLatin1Char('Z')) return false;
  // Case matters: "Policy" opening a sentence passes, "policy" within one does not.
  for (const QString& fragment : technical)
    if (t.contains(fragment, Qt::CaseSensitive)) return false;
  return true;
}

QString queryRefusalReason(const AppLocalizations& l10n, const pobi::PostgrestException& refusal) {
  // The message is tried before the code, so a readable sentence wins even when the code has a
  // wording of its own below.
  if (isHouseSentence(refusal.message)) return refusal.message.trimmed();
  // A missing code becomes an empty text, matches no branch and ends in failServer.
  const QString code = refusal.code.value_or(QString());
  // PostgREST's codes for a request whose token is missing or not accepted.
  if (code == QLatin1String("PGRST301") || code == QLatin1String("PGRST302") || code == QLatin1String("PGRST303"))
    return l10n.failSignedOut();
  if (code == QLatin1String("42501")) return l10n.failNoPermission();
  // A unique violation. It must come before the test for all of class 23 below, which would answer
  // failCheck.
  if (code == QLatin1String("23505")) return l10n.failDuplicate();
  // PostgREST's answer when one row was asked for and the result was not a single row.
  if (code == QLatin1String("PGRST116")) return l10n.failGone();
  // SQLSTATE classes 22, data exceptions, and 23, integrity constraint violations.
  if (code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23"))) return l10n.failCheck();
  return l10n.failServer();
}

QString storageReason(const AppLocalizations& l10n, const pobi::StorageException& storage) {
  // The status is a text here; a missing one matches nothing and ends in failServer.
  const QString status = storage.statusCode.value_or(QString());
  if (status == QLatin1String("413")) return l10n.failTooBig();
  if (status == QLatin1String("403")) return l10n.failNoPermission();
  if (status == QLatin1String("404")) return l10n.failGone();
  return l10n.failServer();
}

// Accepts a bare text or an object with a text under "error". Anything else reads as empty, which
// isHouseSentence refuses for its length.
QString functionDetailsText(const QJsonValue& details) {
  if (details.isString()) return details.toString();
  if (details.isObject()) {
    const QJsonValue error = details.toObject().value(QLatin1String("error"));
    return error.isString() ? error.toString() : QString();
  }
  return {};
}

QString reasonOf(const AppLocalizations& l10n, const std::exception& failure) {
  // Order matters: a time-out whose text also names a network failure is still a time-out, and a
  // missing network wins over any server code.
  if (dynamic_cast<const pobi::TimeoutException*>(&failure)) return l10n.failTimeout();
  if (looksOffline(failure)) return l10n.failOffline();
  if (dynamic_cast<const TaskNotMoved*>(&failure)) return l10n.failGone();
  // Asked before the query branch, so a refusal recognised here is not reworded by its code.
  if (auto refusal = workRefusal(failure)) return *refusal;
  if (const auto* refusal = dynamic_cast<const pobi::PostgrestException*>(&failure))
    return queryRefusalReason(l10n, *refusal);
  if (const auto* auth = dynamic_cast<const pobi::AuthException*>(&failure))
    return auth->statusCode == QStringLiteral("401") ? l10n.failSignedOut() : l10n.failServer();
  if (const auto* storage = dynamic_cast<const pobi::StorageException*>(&failure))
    return storageReason(l10n, *storage);
  if (const auto* people = dynamic_cast<const PeopleException*>(&failure)) {
    // Needs its own test: the code starts in lower case and would otherwise end in failServer.
    if (people->text == QLatin1String("not_your_account")) return l10n.peopleNotYourLogin();
    return isHouseSentence(people->text) ? people->text.trimmed() : l10n.failServer();
  }
  if (const auto* function = dynamic_cast<const pobi::FunctionException*>(&failure)) {
    const QString text = functionDetailsText(function->details);
    return isHouseSentence(text) ? text.trimmed() : l10n.failServer();
  }
  return l10n.failServer();
}

}  // namespace

QString failureReason(const AppLocalizations& l10n, const std::exception& failure) noexcept {
  // An exception leaving a noexcept function ends the program, so one thrown by the mapping is
  // caught here.
  try {
    return reasonOf(l10n, failure);
  } catch (...) {
    return l10n.failServer();
  }
}

QString failureReason(const AppLocalizations& l10n, std::exception_ptr failure) noexcept {
  try {
    // Rethrowing is the way to get at the type behind the pointer. A null pointer skips it and
    // reaches the general sentence at the end.
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return failureReason(l10n, e);
  } catch (...) {
  }
  // Something that is no std::exception: only its (unknown) text form is left to test.
  return l10n.failServer();
}

QString couldNotSave(const AppLocalizations& l10n, const std::exception& failure) noexcept {
  return l10n.commonCouldNotSaveBare() + QLatin1Char(' ') + failureReason(l10n, failure);
}

QString couldNotSave(const AppLocalizations& l10n, std::exception_ptr failure) noexcept {
  return l10n.commonCouldNotSaveBare() + QLatin1Char(' ') + failureReason(l10n, failure);
}

}  // namespace app
