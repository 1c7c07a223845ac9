// Object paths, safe file names, and the rules that settle an upload whose row failed.
#include "app/core/media/media_upload.h"
#include "app/core/media/safe_file_name.h"

#include "platform/async/clock.h"
#include "platform/async/timeout.h"
#include "platform/backend/errors.h"
#include "tests/app/core/media/media_test_support.h"

#include <gtest/gtest.h>

using mediatest::runTask;

namespace {

// Checks the text and decision rules around an upload: how a name becomes an object path, how a
// saved file's name is cleaned, and what becomes of an upload whose row could not be written. Most
// tests run a table of inputs through one function. The failure tests build on each other: a
// failure is first sorted into definite or not, and that decides whether the row is looked up and
// the stored object removed.
TEST(MediaPaths, NamesAreCleanedPerUtf16Unit) {
  // The path carries the current time in milliseconds, so a fixed clock gives the known prefix
  // 1700000000123.
  pobi::FakeClock clock(1'700'000'000'123);
  pobi::ScopedClock scoped(clock);
  struct Case {
    QString name;
    const char* path;
  };
  // One underscore stands for each UTF-16 unit that is not allowed: ü gives one, while the emoji
  // is two units and gives two. Slashes in the name are replaced as well, so a name cannot add
  // folders below the prefix, though its dots stay.
  const Case cases[] = {
      {QStringLiteral("Küche 1.jpg"), "org/flat/1700000000123-K_che_1.jpg"},
      {QString::fromUtf8("a\xF0\x9F\x98\x80.png"), "org/flat/1700000000123-a__.png"},
      {QStringLiteral("../../etc/passwd"), "org/flat/1700000000123-.._.._etc_passwd"},
      {QStringLiteral("ok_name-2.v1.MOV"), "org/flat/1700000000123-ok_name-2.v1.MOV"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::mediaObjectPath(c.name, "org/flat"), c.path);
  EXPECT_EQ(app::posterPathFor("a/b/1-clip.mp4"), "a/b/1-clip.mp4.thumb.jpg");
}

// Beside the save-on-device cases: blank pieces, names another system keeps for devices (left as
// they are) and code points past ASCII.
TEST(MediaPaths, SafeFileNames) {
  struct Case {
    QString name;
    QString safe;
  };
  // Blank pieces at the end of a path are passed over, so "dir" is what remains. A name with
  // nothing usable left becomes the fallback. Control characters are dropped and not replaced, and
  // 130 letters are cut to 120.
  const Case cases[] = {
      {"dir/  /", "dir"},
      {"..", "file"},
      {QString("in\x07voice\n.pdf"), "invoice.pdf"},
      {"CON", "CON"},
      {"nul.txt", "nul.txt"},
      {"console.txt", "console.txt"},
      {QString(130, QChar(0x00E9)), QString(120, QChar(0x00E9))},
  };
  for (const Case& c : cases) EXPECT_EQ(app::safeFileName(c.name, "file"), c.safe) << c.name.toStdString();
  // Outside the basic plane a character is one code point of the 120, never cut in half.
  const QString smiles = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(130);
  // The 120 characters kept here are 240 UTF-16 units, so a limit counted in units would keep only
  // 60 of them.
  const QString safe = app::safeFileName(smiles, "f");
  EXPECT_EQ(safe, QString::fromUtf8("\xF0\x9F\x98\x80").repeated(120));
}

// The status is passed as text, and the error name is separate from the message, so a case can set
// one without the other.
std::exception_ptr storageFailure(const char* status, const char* message, std::optional<QString> error = {}) {
  return std::make_exception_ptr(pobi::StorageException(message, QString(status), std::move(error)));
}
std::exception_ptr dbFailure(std::optional<QString> code) {
  return std::make_exception_ptr(pobi::PostgrestException("refused", std::move(code)));
}

TEST(MediaSettling, WhatCountsAsAlreadyThereAndAsDefinite) {
  // Three signs are each enough: the 409 status, the error name, or the message in whatever
  // capitals it comes.
  EXPECT_TRUE(app::isAlreadyUploaded(storageFailure("409", "x")));
  EXPECT_TRUE(app::isAlreadyUploaded(storageFailure("400", "x", QString("Duplicate"))));
  EXPECT_TRUE(app::isAlreadyUploaded(storageFailure("400", "The resource Already Exists")));
  EXPECT_FALSE(app::isAlreadyUploaded(storageFailure("403", "new row violates row-level security policy")));
  // A duplicate key reported by the database concerns the row and says nothing about the stored
  // object.
  EXPECT_FALSE(app::isAlreadyUploaded(dbFailure(QString("23505"))));

  struct Case {
    std::exception_ptr failure;
    bool definite;
  };
  // A definite refusal means the row was certainly not written. The PGRST prefix does not settle
  // it, as two such codes fall on different sides. A shortened or missing code, a timeout and a
  // lost connection all leave the outcome open.
  const Case cases[] = {
      {dbFailure(QString("23505")), true},
      {dbFailure(QString("42501")), true},
      {dbFailure(QString("PGRST204")), true},
      {dbFailure(QString("HK002")), true},
      {dbFailure(QString("PGRST116")), false},
      {dbFailure(QString("2350")), false},
      {dbFailure(std::nullopt), false},
      {std::make_exception_ptr(pobi::TimeoutException(20'000)), false},
      {std::make_exception_ptr(pobi::TransportException("SocketException: Connection refused")), false},
      {storageFailure("500", "x"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(app::isDefiniteRefusal(c.failure), c.definite);
}

TEST(MediaSettling, FatesOfAFailedRowWrite) {
  // The last two fields say whether the row check and the removal must have been called.
  struct Case {
    const char* what;
    std::exception_ptr failure;
    std::optional<bool> rowExists;  // none: the check itself fails
    app::UploadFate fate;
    bool asked;
    bool removed;
  };
  const auto lost = std::make_exception_ptr(pobi::TransportException("SocketException: Connection reset"));
  // In the first case the row is said to exist and the upload is dropped all the same, because a
  // definite refusal is not checked. When the check itself fails, the object is kept, since a row
  // may point to it.
  const Case cases[] = {
      {"definite refusal", dbFailure(QString("42501")), true, app::UploadFate::dropped, false, true},
      {"lost answer, row there", lost, true, app::UploadFate::recorded, true, false},
      {"lost answer, no row", lost, false, app::UploadFate::dropped, true, true},
      {"lost answer, check fails", lost, std::nullopt, app::UploadFate::unknown, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool asked = false;
    bool removed = false;
    const auto check = [&]() -> QCoro::Task<bool> {
      asked = true;
      if (!c.rowExists) throw pobi::TransportException("SocketException: Connection refused");
      co_return *c.rowExists;
    };
    const auto removal = [&]() -> QCoro::Task<void> {
      removed = true;
      // Thrown after the flag is set: the call still counts, and the fate must come out the same
      // although the removal failed.
      throw pobi::StorageException("gone wrong", QString("500"));  // ignored
      // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
      // the call itself and not travel through the task.
      co_return;
    };
    EXPECT_EQ(runTask(app::settleFailedUpload(c.failure, check, removal)), c.fate);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(removed, c.removed);
  }
}

}  // namespace
