#pragma once
// One pill per role filter, widths after their labels; any number may be on.

#include "app/core/domain/people/logic/role_filter.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace app {

class RoleFilterPills : public QWidget {
  Q_OBJECT
 public:
  RoleFilterPills(QList<RoleFilter> selected, std::function<void(QList<RoleFilter>)> onChanged, QString keyPrefix,
                  QWidget* parent = nullptr);
};

}  // namespace app
