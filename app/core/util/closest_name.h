#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// A near name to suggest when a search of three or more characters found nothing: within one edit
// for three characters, two from four on, against the whole name or one of its words. None when a
// name contains the query (a real match exists) or nothing is near enough.
[[nodiscard]] std::optional<QString> closestName(const QString& query, const QStringList& names);

}  // namespace app
