/*
 * Builds a row of toggles from a given selection and reports each change through a callback. A tap
 * works on the list passed in at construction, which the row does not update, so the owner has to
 * build a new row from the reported list before the next tap can add to it.
 */
#include "app/core/widgets/people/role_filter_pills.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/buttons/pills.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>

namespace app {

RoleFilterPills::RoleFilterPills(QList<RoleFilter> selected, std::function<void(QList<RoleFilter>)> onChanged,
                                 QString keyPrefix, QWidget* parent)
    : QWidget(parent) {
  setObjectName(keyPrefix);
  const AppLocalizations& t = uiTexts(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  for (RoleFilter f : kRoleFilters) {
    const QString label = f == RoleFilter::owners     ? t.roleFilterOwners()
                          : f == RoleFilter::admins   ? t.roleFilterAdmins()
                          : f == RoleFilter::managers ? t.roleFilterManagers()
                                                      : t.roleFilterWorkers();
    auto* pill = new FilterPill({.fit = true,
                                 .label = label,
                                 .selected = selected.contains(f),
                                 .onTap = [selected, f, onChanged] {
                                   // With owners and admins on, a tap on admins reports owners
                                   // alone, and a tap on workers reports all three.
                                   QList<RoleFilter> next = selected;
                                   if (next.contains(f)) next.removeAll(f);
                                   else next << f;
                                   if (onChanged) onChanged(next);
                                 }});
    pill->setObjectName(keyPrefix + QLatin1Char('-') + roleFilterName(f));
    // The added 4 evens out the shares: labels of 6 and 12 characters get stretches of 10 and 16,
    // not one to two.
    row->addWidget(pill, int(label.size()) + 4);
  }
}

}  // namespace app
