#pragma once
// Small helpers the maintenance screens share.
#include "app/core/auth/auth_providers.h"
#include "platform/state/provider.h"

#include <QLayout>
#include <QWidget>

namespace app::maintenance_views {

// Takes every row out of a layout and lets its views go.
inline void clearRows(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    if (QLayout* inner = item->layout()) clearRows(inner);
    delete item;
  }
}

// The signed-in member's profile as loaded now; null while unknown.
inline const Profile* profileIn(pobi::ProviderContainer& c) {
  const auto profile = c.read(profileProvider);
  return profile.valueOrNull() && profile.valueOrNull()->has_value() ? &**profile.valueOrNull() : nullptr;
}

}  // namespace app::maintenance_views
