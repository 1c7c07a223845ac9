#include "app/core/data/json_row.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace app {

void JsonRow::fail(const QString& key, const char* expected) const {
  const std::string message = std::string(what_) + ": \"" + key.toStdString() + "\" is not " + expected;
  failure_(message);
  throw RowFormatError(message);  // a failure function that returned
}

QString JsonRow::text(const QString& key) const {
  const QJsonValue v = row_.value(key);
  if (!v.isString()) fail(key, "text");
  return v.toString();
}

std::optional<QString> JsonRow::optText(const QString& key) const {
  const QJsonValue v = row_.value(key);
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  if (!v.isString()) fail(key, "text or null");
  return v.toString();
}

std::optional<int> JsonRow::optWholeNumber(const QString& key) const {
  const QJsonValue v = row_.value(key);
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  if (!v.isDouble()) fail(key, "a number");
  const double d = std::trunc(v.toDouble());
  if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
    fail(key, "a whole number in range");
  return int(d);
}

int JsonRow::wholeNumber(const QString& key, int missing) const { return optWholeNumber(key).value_or(missing); }

int JsonRow::requiredWholeNumber(const QString& key) const {
  const auto n = optWholeNumber(key);
  if (!n) fail(key, "a number");
  return *n;
}

std::optional<double> JsonRow::optReal(const QString& key) const {
  const QJsonValue v = row_.value(key);
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  if (!v.isDouble()) fail(key, "a number or null");
  return v.toDouble();
}

bool JsonRow::flag(const QString& key, bool missing) const {
  const QJsonValue v = row_.value(key);
  if (v.isNull() || v.isUndefined()) return missing;
  if (!v.isBool()) fail(key, "a boolean or null");
  return v.toBool();
}

std::optional<pobi::Instant> JsonRow::optInstant(const QString& key) const {
  const QJsonValue v = row_.value(key);
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  if (!v.isString()) fail(key, "a time");
  auto at = pobi::Instant::parse(v.toString());
  if (!at) fail(key, "a readable time");
  return at;
}

pobi::Instant JsonRow::instant(const QString& key) const {
  const auto at = optInstant(key);
  if (!at) fail(key, "a time");
  return *at;
}

QDate JsonRow::workDate(const QString& key) const {
  const QJsonValue v = row_.value(key);
  if (!v.isString()) fail(key, "a date");
  const auto date = dateFromDayKey(v.toString());
  if (!date) fail(key, "a readable date");
  return *date;
}

std::optional<QDate> dateFromDayKey(const QString& text) {
  static const QRegularExpression re(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid()) return std::nullopt;
  return date;
}

}  // namespace app
