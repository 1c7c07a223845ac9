/*
 * Picks a title by the kind of chat, gives up when that title is missing or blank, and builds the
 * initials from the title without its "#".
 */
#include "app/features/chat/data/share_face.h"

#include "app/core/ui/glyphs/person_avatar.h"
#include "app/l10n/app_localizations.h"

namespace app {

std::optional<ShareFace> shareFaceOf(const ChannelSummary& summary, const AppLocalizations& texts,
                                     const ProfilesById& profilesById) {
  std::optional<QString> title;
  switch (summary.kind) {
    case ChannelKind::general:
      title = texts.chatGeneralChannel();
      break;
    case ChannelKind::custom: {
      const QString name = summary.name.value_or(QString()).trimmed();
      if (!name.isEmpty()) title = QLatin1Char('#') + name;
      break;
    }
    case ChannelKind::dm:
      // The former member check has to come first, because the lookup dereferences both the other
      // member's id and the profile found for it.
      if (!summary.isFormerMember(profilesById)) title = profilesById.find(*summary.otherUserId)->name();
      break;
  }
  if (!title || title->trimmed().isEmpty()) return std::nullopt;
  QString bare = *title;
  // Takes out just the first "#", wherever it stands, so "#design" gives its initials from
  // "design" while the title keeps the sign.
  if (const qsizetype hash = bare.indexOf(QLatin1Char('#')); hash >= 0) bare.remove(hash, 1);
  return ShareFace{.chatId = summary.channelId,
                   .title = *title,
                   .initials = InitialsAvatar::initialsOf(bare),
                   .isGroup = summary.kind != ChannelKind::dm};
}

}  // namespace app
