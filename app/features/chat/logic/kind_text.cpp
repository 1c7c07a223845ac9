/*
 * Builds a member's role line by collecting the parts that apply in a fixed order and joining
 * them, so a member with none gets an empty string.
 */
#include "app/features/chat/logic/kind_text.h"

#include <QStringList>

namespace app {

QString roleLine(const AppLocalizations& texts, const Profile& member) {
  QStringList parts;
  if (member.role() == AppRole::admin) parts.append(member.isOwner() ? texts.roleOwner() : texts.roleAdmin());
  if (member.role() == AppRole::manager) parts.append(texts.roleManager());
  // Trimming first keeps a title of only spaces from leaving an empty part between separators.
  const QString title = member.title().value_or(QString()).trimmed();
  if (!title.isEmpty()) parts.append(title);
  if (member.isHousekeeper()) parts.append(texts.roleHousekeeper());
  if (member.isHandyman()) parts.append(texts.roleHandyman());
  return parts.join(QStringLiteral(" · "));
}

}  // namespace app
