/*
 * Reads typed fields out of one JSON object, throwing the caller's Error type with the record's
 * name and the key in the message. The opt readers tell absent from wrong, and text and instant
 * build on them by also refusing absence. The jsonOrNull overloads go the other way, writing none
 * as an explicit JSON null.
 */
#pragma once
// Strict reads of one backend row for records that must not guess: a key that is missing or null
// reads as none, a value of the wrong type fails with the record's own error.
#include "platform/backend/instant.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace app {

template <typename Error>
class StrictRow {
 public:
  StrictRow(const QJsonObject& row, QString what) : row_(row), what_(std::move(what)) {}

  // Error must be constructible from std::string. With what_ "shift" and key "start" the message
  // reads: shift: "start" is missing. Being noreturn, it lets callers use the value right after
  // their check.
  [[noreturn]] void fail(const QString& key, const char* why) const {
    throw Error(QStringLiteral("%1: \"%2\" %3").arg(what_, key, QLatin1String(why)).toStdString());
  }

  [[nodiscard]] std::optional<QString> optText(const QString& key) const {
    const QJsonValue v = row_.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) fail(key, "is not text");
    return v.toString();
  }
  [[nodiscard]] QString text(const QString& key) const {
    auto v = optText(key);
    if (!v) fail(key, "is missing");
    return *v;
  }
  [[nodiscard]] std::optional<double> optNumber(const QString& key) const {
    const QJsonValue v = row_.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isDouble()) fail(key, "is not a number");
    return v.toDouble();
  }
  [[nodiscard]] bool flag(const QString& key, bool fallback) const {
    const QJsonValue v = row_.value(key);
    if (v.isUndefined() || v.isNull()) return fallback;
    if (!v.isBool()) fail(key, "is not a flag");
    return v.toBool();
  }
  [[nodiscard]] std::optional<pobi::Instant> optInstant(const QString& key) const {
    auto t = optText(key);
    if (!t) return std::nullopt;
    auto parsed = pobi::Instant::parse(*t);
    if (!parsed) fail(key, "is not a time");
    return parsed;
  }
  [[nodiscard]] pobi::Instant instant(const QString& key) const {
    auto v = optInstant(key);
    if (!v) fail(key, "is missing");
    return *v;
  }

 private:
  // A reference, not a copy: the row must outlive this reader, so a temporary will not do.
  const QJsonObject& row_;
  QString what_;
};

[[nodiscard]] inline QJsonValue jsonOrNull(const std::optional<QString>& v) {
  return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
[[nodiscard]] inline QJsonValue jsonOrNull(const std::optional<double>& v) {
  return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

}  // namespace app
