#include "app/core/data/checklist_status.h"

namespace app {

QString checklistStatusName(ChecklistStatus status)
{
    switch (status) {
    case ChecklistStatus::done:
        return QStringLiteral("done");
    case ChecklistStatus::issue:
        return QStringLiteral("issue");
    case ChecklistStatus::pending:
        break;
    }
    return QStringLiteral("pending");
}

ChecklistStatus checklistStatusFrom(const QString& stored)
{
    if (stored == QLatin1String("done"))
        return ChecklistStatus::done;
    if (stored == QLatin1String("issue"))
        return ChecklistStatus::issue;
    return ChecklistStatus::pending;
}

} // namespace app
