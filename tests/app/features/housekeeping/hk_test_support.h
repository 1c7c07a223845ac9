#pragma once
// Small builders for the housekeeping tests: rows from JSON text, times, the English texts.

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/backend/instant.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <stdexcept>

namespace hktest {

inline QJsonObject json(const char* text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
  if (!doc.isObject()) throw std::invalid_argument(("bad test row: " + error.errorString()).toStdString());
  return doc.object();
}

inline pobi::Instant at(const char* iso) { return *pobi::Instant::parse(QString::fromLatin1(iso)); }

inline std::unique_ptr<app::AppLocalizations> english() {
  return app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en")));
}

}  // namespace hktest
