/*
 * Plain search in list order, so " north wing " finds "North Wing"; a blank label finds only a
 * blank option.
 */
#include "app/core/domain/housekeeping/logic/building_options.h"

namespace app {

std::optional<FlatOption> matchBuildingOption(const QList<FlatOption>& options, const QString& label) {
  const QString wanted = label.trimmed().toLower();
  for (const FlatOption& option : options)
    if (option.label.trimmed().toLower() == wanted) return option;
  return std::nullopt;
}

}  // namespace app
