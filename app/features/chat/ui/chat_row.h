#pragma once
// One conversation's line in the chat lists: avatar, title, time of the last message, a one-line
// preview with the sender and mentions picked out, and its marks (pinned, muted, mentioned, unread).
// It reads one chat-list row and writes nothing; taps go to the list's actions.
#include "app/core/auth/profile.h"
#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/orgs/profiles_by_id.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "platform/backend/instant.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class ProviderContainer;
}

namespace app {

class AppLocalizations;

enum class ChatRowAction { markRead, markUnread, archive, unarchive, notifications, pin, unpin, deleteChat };
[[nodiscard]] QString chatRowActionName(ChatRowAction action);

// A run of the preview: its text, and whether it is the sender or a mention.
struct PreviewRun {
  enum class Kind { plain, sender, mention };
  QString text;
  Kind kind = Kind::plain;
  bool operator==(const PreviewRun&) const = default;
};
// The sender (with the colon right after it) first, then "@name" mentions apart from the plain text.
[[nodiscard]] QList<PreviewRun> previewRuns(const QString& text, const std::optional<QString>& senderName);

// A run where it stands on the preview's line: from `left`, drawn in `direction`.
struct PlacedRun {
  QString text;
  PreviewRun::Kind kind = PreviewRun::Kind::plain;
  double left = 0;
  double width = 0;
  Qt::LayoutDirection direction = Qt::LeftToRight;
};
// The runs on a line `width` wide in a row read in `row`: the sender first in the row's direction,
// then the message as one block beside it, read in its own direction (an English line in an Arabic
// row keeps its full stop at its end and its mentions in their order). A run past the width is cut
// with an ellipsis and the rest left out. `fontOf` gives each run's font.
[[nodiscard]] QList<PlacedRun> placePreviewRuns(const QList<PreviewRun>& runs, double width, Qt::LayoutDirection row,
                                                const std::function<QFont(const PreviewRun&)>& fontOf);

// What a row shows, worked out from its inputs.
struct ChatRowContent {
  QString title;
  QString preview;
  std::optional<QString> senderName;
  std::optional<QString> time;
  std::optional<LumoGlyph> kindGlyph;
  bool unread = false;
  bool muted = false;
  bool hiddenSender = false;
};

struct ChatRowInputs {
  ChannelSummary summary;
  ProfilesById profiles;
  std::optional<Profile> me;
  pobi::Instant now;
  QSet<QString> hiddenSenders;
  QSet<QString> present;
};
[[nodiscard]] ChatRowContent chatRowContent(const AppLocalizations& t, const ChatRowInputs& in);

class ChatRow : public QWidget {
  Q_OBJECT
 public:
  ChatRow(ChatRowInputs inputs, std::function<void()> onTap, std::function<void()> onLongPress,
          pobi::ProviderContainer* container = nullptr, QWidget* parent = nullptr);
  [[nodiscard]] const ChatRowContent& content() const { return content_; }

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  ChatRowContent content_;
  std::function<void()> onLongPress_;
};

}  // namespace app
