#pragma once
// A share's sending job: what goes to which chat under which message id, and which ids have landed, so
// a job read back from its file ("job.json" in the share folder) sends nothing twice.

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace app {

struct ShareSendMessage {
  QString id;    // the client message id, kept across runs
  QString kind;  // "photo", "video" or "file"
  QString path;
  QString name;
  QString caption;
  std::optional<QString> mime;
  std::optional<int> width, height;
  std::optional<QString> poster;

  [[nodiscard]] QJsonObject toJson() const;
  // Throws ShareJobFormatError when a required text is missing or mistyped.
  static ShareSendMessage fromJson(const QJsonObject& map);
  bool operator==(const ShareSendMessage&) const = default;
};

struct ShareSendChat {
  QString chatId;
  std::optional<QString> name;
  QList<ShareSendMessage> messages;

  [[nodiscard]] QJsonObject toJson() const;
  static ShareSendChat fromJson(const QJsonObject& map);
  bool operator==(const ShareSendChat&) const = default;
};

struct ShareSendJob {
  QString userId;
  QString orgId;
  QList<ShareSendChat> chats;
  QSet<QString> landed;

  // Every message id, chat by chat, in message order.
  [[nodiscard]] QStringList ids() const;
  [[nodiscard]] ShareSendJob withLanded(const QStringList& more) const;
  // Every key written, null for a missing value; "landed" sorted.
  [[nodiscard]] QJsonObject toJson() const;
  [[nodiscard]] QString toJsonText() const;
  // None for no text, an empty one, or one that does not read as a job as a whole.
  static std::optional<ShareSendJob> fromJson(const std::optional<QString>& text);
};

class ShareJobFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One file of a job the phone's share panel left in its inbox.
struct InboxItem {
  QString kind, name, file, mime;
  std::optional<int> width, height;
  std::optional<QString> posterFile;
  QMap<QString, QString> ids;  // chat id -> message id

  // Throws ShareJobFormatError without its texts or its whole-number "bytes".
  static InboxItem fromJson(const QJsonObject& map);
};

struct InboxJob {
  QString id, userId;
  std::optional<QString> orgId, orgName;
  QStringList chats;
  QMap<QString, QString> chatTitles;
  QString caption;
  QList<InboxItem> items;
  QString folder;
  std::optional<QString> lastError;

  // The panel's unfinished jobs; the chats already done or refused are left out. Strict: a text that is
  // not a list of jobs of the right shape throws ShareJobFormatError, so no job of it is handled.
  static QList<InboxJob> listFrom(const std::optional<QString>& text);
};

// The panel's job as a send job: a chat per chat id, each item that has a message id for it (the
// caption only on the job's first item), in the given organisation when the job names none.
[[nodiscard]] ShareSendJob inboxAsSendJob(const InboxJob& job, const QString& orgId);

}  // namespace app
