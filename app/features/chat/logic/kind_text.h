#pragma once
// The short sentences that stand for a message's kind, a chat row's preview line and a member's roles.
// `kindSentence` and `previewLine` are templates over the message kind (an enum with text, media, voice,
// file, location, contact, poll) and the chat-list row, which carries `lastMessageAt`, `lastPreview`,
// `lastKind`, `lastIsVideo` and `lastAttachmentKind` (an enum with `video`), all optional.
#include "app/core/auth/profile.h"
#include "app/l10n/app_localizations.h"

#include <QString>

#include <optional>
#include <type_traits>

namespace app {

template <class Kind>
[[nodiscard]] QString kindSentence(const AppLocalizations& texts, Kind kind, bool isVideo = false) {
  switch (kind) {
    case Kind::text:
      return QString();
    case Kind::media:
      return isVideo ? texts.notifChatSentVideo() : texts.notifChatSentPhoto();
    case Kind::voice:
      return texts.notifChatSentVoiceNote();
    case Kind::file:
      return texts.notifChatSentFile();
    case Kind::location:
      return texts.notifChatSentLocation();
    case Kind::contact:
      return texts.notifChatSentContact();
    case Kind::poll:
      return texts.notifChatSentPoll();
  }
  return QString();
}

// File and poll messages are stored with an empty body: a blank preview is no preview.
template <class R>
[[nodiscard]] bool hasPreviewText(const R& row) {
  return row.lastPreview && !row.lastPreview->trimmed().isEmpty();
}

template <class R>
[[nodiscard]] QString previewLine(const AppLocalizations& texts, const R& row,
                                  const std::optional<QString>& senderName) {
  if (!row.lastMessageAt) return texts.chatNoMessagesYet();
  const auto from = [&](const QString& line) {
    return senderName ? texts.chatPreviewFrom(*senderName, line) : line;
  };
  if (hasPreviewText(row)) return from(*row.lastPreview);
  using Kind = typename std::remove_cvref_t<decltype(row.lastKind)>::value_type;
  using Attachment = typename std::remove_cvref_t<decltype(row.lastAttachmentKind)>::value_type;
  std::optional<Kind> kind = row.lastKind;
  // A row that only knows its attachment was a photo or video message.
  if (!kind && row.lastAttachmentKind) kind = Kind::media;
  if (!kind || *kind == Kind::text) return texts.chatDeletedMessage();
  const bool isVideo = row.lastIsVideo ? *row.lastIsVideo : row.lastAttachmentKind == Attachment::video;
  return from(kindSentence(texts, *kind, isVideo));
}

// "Owner" or "Admin", "Manager", the title, "Housekeeper", "Handyman", joined by " · ".
[[nodiscard]] QString roleLine(const AppLocalizations& texts, const Profile& member);

}  // namespace app
