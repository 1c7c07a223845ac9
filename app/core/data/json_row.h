#pragma once
// Strict reading of one backend row (column name -> value) into a record. A required column that is
// missing or of another type, an optional one of another type, or a time or date that does not
// parse raises RowFormatError (or the record's own failure type, given at construction), which fails
// the whole read that called it. Columns a row does not carry read as null, so one reader serves full
// rows and narrower embedded ones; device copies are read the same way.

#include "platform/backend/instant.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

namespace app {

class RowFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises the failure of a column that cannot be read; never returns.
using RowFailure = void (*)(const std::string& message);

// For records that fail with their own type: JsonRow(row, "shift row", raiseRowFailure<ShiftFormatError>).
template <typename Error>
[[noreturn]] void raiseRowFailure(const std::string& message) {
  throw Error(message);
}

class JsonRow {
 public:
  // `what` names the record in failure messages ("flats row").
  JsonRow(const QJsonObject& row, const char* what, RowFailure failure = &raiseRowFailure<RowFormatError>)
      : row_(row), what_(what), failure_(failure) {}

  [[nodiscard]] const QJsonObject& raw() const { return row_; }
  [[nodiscard]] QJsonValue value(const QString& key) const { return row_.value(key); }

  // Text, required.
  [[nodiscard]] QString text(const QString& key) const;
  // Text or null.
  [[nodiscard]] std::optional<QString> optText(const QString& key) const;
  // Any number truncated toward zero; null or missing gives `missing`.
  [[nodiscard]] int wholeNumber(const QString& key, int missing) const;
  [[nodiscard]] std::optional<int> optWholeNumber(const QString& key) const;
  // A required number, truncated.
  [[nodiscard]] int requiredWholeNumber(const QString& key) const;
  [[nodiscard]] std::optional<double> optReal(const QString& key) const;
  // A boolean; null or missing gives `missing`.
  [[nodiscard]] bool flag(const QString& key, bool missing) const;
  // An ISO-8601 time, held in UTC; null gives none.
  [[nodiscard]] std::optional<pobi::Instant> optInstant(const QString& key) const;
  [[nodiscard]] pobi::Instant instant(const QString& key) const;
  // "yyyy-MM-dd", read as that calendar date.
  [[nodiscard]] QDate workDate(const QString& key) const;

  // Raises "<what>: "<key>" is not <expected>".
  [[noreturn]] void fail(const QString& key, const char* expected) const;

 private:
  QJsonObject row_;
  const char* what_;
  RowFailure failure_;
};

[[nodiscard]] inline QJsonValue jsonOrNull(const std::optional<QString>& v) {
  return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
[[nodiscard]] inline QJsonValue jsonOrNull(const std::optional<double>& v) {
  return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// "yyyy-MM-dd" with four, two and two digits, as that calendar date; none for anything else.
[[nodiscard]] std::optional<QDate> dateFromDayKey(const QString& text);

}  // namespace app
