/*
 * Checks how a caught failure becomes one sentence for the user, and which failures count as being
 * offline. A table pairs a maker of each failure with the text expected for it, and one test sends
 * every row through failureReason and looksOffline, first as an exception pointer and then, where
 * possible, as a std::exception. Most expectations point at a method of the localised texts and
 * not at its words, so wording can change without touching the table; a separate test pins a few
 * English sentences. The remaining tests cover the offline markers and the small predicates on
 * error codes.
 */
#include "app/core/util/failure_reason.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "app/core/net/error_text.h"
#include "app/core/net/offline.h"
#include "app/core/util/failure_kinds.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/timeout.h"
#include "platform/backend/errors.h"

namespace {

using pobi::PostgrestException;
using Texts = app::AppLocalizations;

// Looked up once, on first use. The static keeps the texts alive, so the returned reference stays
// valid for the whole run.
const Texts& en() {
  static const auto texts = app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en")));
  return *texts;
}

// Gives back a maker, not the failure itself: the arguments are copied into it and the exception
// is built on each call. It is built as exactly E, so a subclass keeps its own type inside the
// pointer.
template <typename E, typename... A>
std::function<std::exception_ptr()> raise(A... args) {
  return [=] { return std::make_exception_ptr(E(args...)); };
}

// The two pointers are kept as they are and read when the maker runs, so pass string literals,
// which live as long as the table.
std::function<std::exception_ptr()> refusal(const char* message, const char* code) {
  return [=] { return std::make_exception_ptr(PostgrestException(QString::fromUtf8(message), QString::fromUtf8(code))); };
}

// The status is 400 in every row, so differences between the expected sentences can come from the
// details alone.
std::function<std::exception_ptr()> functionFailure(QJsonValue details) {
  return [=] { return std::make_exception_ptr(pobi::FunctionException(400, details)); };
}

// The expected text is a function of the texts, which lets a row name either a localised method or
// a fixed sentence. Offline defaults to false and is written in the rows where it is true.
struct ReasonCase {
  const char* name;
  std::function<std::exception_ptr()> make;
  std::function<QString(const Texts&)> expected;
  bool offline = false;
};

QString shown(const char* text) { return QString::fromUtf8(text); }

// For sentences that come from the server and are shown as they are, whatever the language.
std::function<QString(const Texts&)> is(const char* text) {
  return [=](const Texts&) { return shown(text); };
}

// Several rows mark out when a server message may be shown although its code is not a work code.
// After trimming it needs six characters ("Abcdef" passes, "Abcde" does not), must not begin in
// lower case and must hold no technical fragment, as "Row blocked by policy on flats" does. Such a
// sentence beats the code: with 42501 the capitalised text is shown, while the same letters in
// lower case fall back to the no-permission text. Work codes skip this test but still need a
// message that is not blank.
const std::vector<ReasonCase>& reasonCases() {
  static const std::vector<ReasonCase> cases{
      // Time-out first, even when its text also names a network failure.
      {"timeout", raise<pobi::TimeoutException>(qint64(20000)), &Texts::failTimeout},
      {"timeout naming a socket failure",
       raise<pobi::TimeoutException>(qint64(20000), QStringLiteral("SocketException: Connection refused")),
       &Texts::failTimeout, true},
      {"refused connection", raise<pobi::TransportException>(QStringLiteral("SocketException: Connection refused")),
       &Texts::failOffline, true},
      {"offline text wins over a code", refusal("SocketException: Network is unreachable", "HK002"),
       &Texts::failOffline, true},
      {"plain failure naming a closed connection", raise<std::runtime_error>("Connection closed while reading"),
       &Texts::failOffline, true},
      {"task not moved", raise<app::TaskNotMoved>(), &Texts::failGone},
      // The work codes show the server's sentence, trimmed, even when it is no house sentence.
      {"HK refusal", refusal("  Clock in before you start.  ", "HK002"), is("Clock in before you start.")},
      {"SH refusal in lower case", refusal("shift already taken", "SH001"), is("shift already taken")},
      {"MT refusal", refusal("Job is closed", "MT004"), is("Job is closed")},
      {"HK with blank message", refusal("   ", "HK002"), &Texts::failServer},
      {"house sentence of 20 characters", refusal("Abcdefghijklmnopqrst", "42501"), is("Abcdefghijklmnopqrst")},
      {"same in lower case", refusal("abcdefghijklmnopqrst", "42501"), &Texts::failNoPermission},
      {"six characters pass", refusal("  Abcdef ", "XX000"), is("Abcdef")},
      {"five characters do not", refusal("  Abcde ", "XX000"), &Texts::failServer},
      {"technical fragment", refusal("Row blocked by policy on flats", "XX000"), &Texts::failServer},
      {"PGRST116", refusal("JSON object requested, multiple (or no) rows returned", "PGRST116"), &Texts::failGone},
      {"PGRST301", refusal("JWT expired", "PGRST301"), &Texts::failSignedOut},
      {"PGRST303", refusal("JWT expired", "PGRST303"), &Texts::failSignedOut},
      {"42501", refusal("permission denied for table flats", "42501"), &Texts::failNoPermission},
      {"23505", refusal("duplicate key value violates unique constraint", "23505"), &Texts::failDuplicate},
      {"23514", refusal("new row violates check constraint", "23514"), &Texts::failCheck},
      {"22001", refusal("value too long for type character varying(40)", "22001"), &Texts::failCheck},
      {"40001", refusal("could not serialize access", "40001"), &Texts::failServer},
      // The backend's answer to a statement timeout, told to try again.
      {"statement timeout", refusal("The database took too long to answer; try again shortly.", "57014"),
       is("The database took too long to answer; try again shortly.")},
      {"code compared case-sensitively", refusal("permission denied", "pgrst301"), &Texts::failServer},
      {"auth 401", raise<pobi::AuthException>(QStringLiteral("expired"), QStringLiteral("401")), &Texts::failSignedOut},
      {"auth 400", raise<pobi::AuthException>(QStringLiteral("bad"), QStringLiteral("400")), &Texts::failServer},
      {"auth without status", raise<pobi::AuthException>(QStringLiteral("bad")), &Texts::failServer},
      {"auth subclass 401",
       raise<pobi::AuthWeakPasswordException>(QStringLiteral("weak"), QStringLiteral("401"), QStringList{}),
       &Texts::failSignedOut},
      {"storage 413", raise<pobi::StorageException>(QStringLiteral("big"), QStringLiteral("413")), &Texts::failTooBig},
      {"storage 403", raise<pobi::StorageException>(QStringLiteral("no"), QStringLiteral("403")), &Texts::failNoPermission},
      {"storage 404", raise<pobi::StorageException>(QStringLiteral("gone"), QStringLiteral("404")), &Texts::failGone},
      {"storage 500", raise<pobi::StorageException>(QStringLiteral("oops"), QStringLiteral("500")), &Texts::failServer},
      {"people not your account", raise<app::PeopleException>(QStringLiteral("not_your_account")),
       &Texts::peopleNotYourLogin},
      {"people sentence", raise<app::PeopleException>(QStringLiteral("  That username is taken. ")),
       is("That username is taken.")},
      {"people code", raise<app::PeopleException>(QStringLiteral("username_taken")), &Texts::failServer},
      {"function map error sentence", functionFailure(QJsonObject{{"error", "You can't remove the owner."}}),
       is("You can't remove the owner.")},
      {"function map error not a text", functionFailure(QJsonObject{{"error", 5}}), &Texts::failServer},
      {"function map without error", functionFailure(QJsonObject{{"message", "Nice sentence here"}}),
       &Texts::failServer},
      {"function text sentence", functionFailure(QStringLiteral(" Invite code expired. ")), is("Invite code expired.")},
      {"function list", functionFailure(QJsonArray{"Invite code expired."}), &Texts::failServer},
      {"anything else", raise<std::runtime_error>("boom"), &Texts::failServer},
      {"not a std::exception", [] { return std::make_exception_ptr(42); }, &Texts::failServer},
  };
  return cases;
}

// The rows also fix which rule wins when two apply. A time-out that names a socket failure still
// reads as a time-out, though looksOffline is true for it, so the two functions may differ.
// Offline text in turn beats a work code such as HK002.
TEST(FailureReason, TableOfFailures) {
  for (const ReasonCase& c : reasonCases()) {
    SCOPED_TRACE(c.name);
    const std::exception_ptr failure = c.make();
    const QString expected = c.expected(en());
    // Compared as std::string so that a mismatch prints readable text.
    EXPECT_EQ(app::failureReason(en(), failure).toStdString(), expected.toStdString());
    EXPECT_EQ(app::looksOffline(failure), c.offline);
    // Callers that caught a std::exception get the same answers.
    try {
      // Thrown again to reach the overloads that take a std::exception, which have to find the
      // real type behind a base reference. The row that throws the number 42 is no std::exception;
      // it ends in the empty handler, since there is no such overload to try.
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      EXPECT_EQ(app::failureReason(en(), e), expected);
      EXPECT_EQ(app::looksOffline(e), c.offline);
    } catch (...) {
    }
  }
}

TEST(FailureReason, EnglishSentencesAndCouldNotSave) {
  const auto timeout = std::make_exception_ptr(pobi::TimeoutException(20000));
  // After a time-out the change may have been saved all the same, so the sentence asks the user to
  // look before trying again.
  EXPECT_EQ(app::failureReason(en(), timeout),
            QStringLiteral("The server didn't answer in time. Check your signal, then check whether it saved before "
                           "trying again."));
  // The same reason with a fixed opening in front, so a change to the reason's wording shows up in
  // both expectations.
  EXPECT_EQ(app::couldNotSave(en(), timeout),
            QStringLiteral("Couldn't save that. The server didn't answer in time. Check your signal, then check "
                           "whether it saved before trying again."));
  EXPECT_EQ(app::failureReason(en(), pobi::TransportException(QStringLiteral("SocketException: Failed host lookup"))),
            QStringLiteral("You're offline. Check your signal and try again."));
}

TEST(FailureReason, LooksOfflineMarkersAreCaseSensitive) {
  // Each marker is set between other characters to show that it is found anywhere in the text. In
  // lower case not one of them may match.
  for (const char* text : {"SocketException", "Failed host lookup", "ClientException", "Connection closed",
                           "Connection refused", "Connection timed out", "Network is unreachable"}) {
    EXPECT_TRUE(app::looksOfflineText(QStringLiteral("x %1 y").arg(QString::fromUtf8(text)))) << text;
    EXPECT_FALSE(app::looksOfflineText(QString::fromUtf8(text).toLower())) << text;
  }
  // The crash reporter's wider list is not this one.
  EXPECT_FALSE(app::looksOfflineText(QStringLiteral("Connection reset by peer")));
}

TEST(ErrorText, SmallPredicates) {
  // The answer is the trimmed sentence itself, so one call tells both whether the server refused
  // the work and what to show. Another prefix (PL003), a blank message or no code at all gives
  // none.
  EXPECT_EQ(app::workRefusal(PostgrestException(QStringLiteral(" Finish the flat first "), QStringLiteral("HK007"))),
            QStringLiteral("Finish the flat first"));
  EXPECT_EQ(app::workRefusal(PostgrestException(QStringLiteral("Finish the flat first"), QStringLiteral("PL003"))),
            std::nullopt);
  EXPECT_EQ(app::workRefusal(PostgrestException(QStringLiteral("  "), QStringLiteral("SH001"))), std::nullopt);
  EXPECT_EQ(app::workRefusal(PostgrestException(QStringLiteral("Finish"))), std::nullopt);

  // The code decides, and it must match in full: 23503 differs in one digit and is not a
  // duplicate. The same digits as the message of another kind of exception do not count either.
  EXPECT_TRUE(app::isUniqueViolation(PostgrestException(QStringLiteral("dup"), QStringLiteral("23505"))));
  EXPECT_FALSE(app::isUniqueViolation(PostgrestException(QStringLiteral("dup"), QStringLiteral("23503"))));
  EXPECT_FALSE(app::isUniqueViolation(std::make_exception_ptr(std::runtime_error("23505"))));

  // The busy statuses are a fixed list and not every 5xx: 501 is among the others below. A storage
  // failure without a status is not busy.
  for (const char* busy : {"408", "429", "500", "502", "503", "504"})
    EXPECT_TRUE(app::isBusyFetchFailure(pobi::StorageException(QStringLiteral("x"), QString::fromUtf8(busy)))) << busy;
  for (const char* other : {"404", "501", "413"})
    EXPECT_FALSE(app::isBusyFetchFailure(pobi::StorageException(QStringLiteral("x"), QString::fromUtf8(other)))) << other;
  EXPECT_FALSE(app::isBusyFetchFailure(pobi::StorageException(QStringLiteral("x"))));
  // The type matters as well as the number: 503 as a database error code does not count as a busy
  // fetch.
  EXPECT_FALSE(app::isBusyFetchFailure(std::make_exception_ptr(PostgrestException(QStringLiteral("x"), QStringLiteral("503")))));
}

}  // namespace

int main(int argc, char** argv) {
  // No widgets are made here, so the core application is enough.
  QCoreApplication qapp(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
