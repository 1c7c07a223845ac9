#pragma once
// The assistant's way to the backend: a question streamed through "ai-assistant" and the approval
// of a proposal through "apply_assistant_action".

#include "app/core/domain/assistant/data/assistant_events.h"
#include "app/core/domain/assistant/data/assistant_models.h"

#include <QCoroTask>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace pobi {
class BackendClient;
}

namespace app {

class AssistantRepository {
 public:
  explicit AssistantRepository(pobi::BackendClient* client) : client_(client) {}

  // Hands each event of the answer to onEvent in order: the answer is read line by line and each
  // "data:" line is one whole event. Every expected failure arrives as one AssistantFailed: "role"
  // when signed out (nothing is sent), "host" when the service cannot be reached or answers in a way
  // not understood, else the server's code. onAlive is called when the response begins and for every
  // line of it, blank and comment lines too: what the caller's time limits measure.
  [[nodiscard]] QCoro::Task<void> ask(QString message, std::optional<QString> conversationId,
                                      std::optional<ReportContext> context,
                                      std::function<void(const AssistantEvent&)> onEvent,
                                      std::function<void()> onAlive = {}) const;

  // The server's answer as it is; anything but an object reads as {"ok": false, "error": "unknown"}.
  [[nodiscard]] QCoro::Task<QJsonObject> applyAction(QString messageId) const;

  // The member's own conversations, newest first, at most 50.
  [[nodiscard]] QCoro::Task<QList<AssistantConversation>> conversations() const;
  // A conversation's oldest 200 messages, oldest first.
  [[nodiscard]] QCoro::Task<QList<AssistantMessage>> messages(QString conversationId) const;
  [[nodiscard]] QCoro::Task<QList<MemoryNote>> memory() const;
  [[nodiscard]] QCoro::Task<QList<AssistantReminder>> reminders() const;
  // The defaults when the member has no row; more than one row fails.
  [[nodiscard]] QCoro::Task<AssistantPrefs> prefs() const;

  // An object with an "error" member fails with that member as its message.
  [[nodiscard]] QCoro::Task<QList<GuideFlat>> guideFlats() const;
  // Of one flat, or of the organisation guide (rows without a flat) when none.
  [[nodiscard]] QCoro::Task<QList<GuideLink>> guideLinks(std::optional<QString> flatId) const;
  [[nodiscard]] QCoro::Task<QList<GuideFile>> guideFiles(std::optional<QString> flatId) const;
  [[nodiscard]] QCoro::Task<std::optional<GuidePage>> guidePage(std::optional<QString> flatId) const;

  // The newest conversation when it is a chat updated less than 12 hours before now.
  [[nodiscard]] static std::optional<QString> resumableIn(const QList<AssistantConversation>& conversations,
                                                          const pobi::Instant& now);

  [[nodiscard]] QCoro::Task<void> deleteConversation(QString conversationId) const;
  [[nodiscard]] QCoro::Task<MemoryNote> addMemory(QString text, QString orgId, QString memberId) const;
  [[nodiscard]] QCoro::Task<void> updateMemory(QString noteId, QString text) const;
  [[nodiscard]] QCoro::Task<void> deleteMemory(QString noteId) const;
  [[nodiscard]] QCoro::Task<AssistantReminder> addReminder(AssistantReminder reminder, QString orgId,
                                                           QString memberId) const;
  [[nodiscard]] QCoro::Task<void> deleteReminder(QString reminderId) const;
  [[nodiscard]] QCoro::Task<void> savePrefs(AssistantPrefs prefs, QString orgId, QString memberId) const;

  // Guide writes. A title or note is trimmed and left out (null) when empty.
  [[nodiscard]] QCoro::Task<GuideLink> addGuideLink(std::optional<QString> flatId, QString orgId, QString title,
                                                    QString url) const;
  // Throws "guide link not removed" when no row was removed.
  [[nodiscard]] QCoro::Task<void> deleteGuideLink(QString linkId) const;
  // The row first, then the object; a failed row delete leaves the object.
  [[nodiscard]] QCoro::Task<void> deleteGuideFile(GuideFile file) const;
  // Throws "guide file title not saved" when no row was updated.
  [[nodiscard]] QCoro::Task<void> setGuideFileNote(QString fileId, std::optional<QString> title) const;
  // Inserts the guide's page when it has none, else updates it.
  [[nodiscard]] QCoro::Task<void> saveGuidePage(QString body, std::optional<QString> flatId, QString orgId,
                                                QString memberId) const;
  // A photo or video: stored and recorded, its text never read.
  [[nodiscard]] QCoro::Task<GuideFile> uploadGuideMedia(QByteArray bytes, std::optional<QString> flatId, QString mime,
                                                        QString name, std::optional<QString> title,
                                                        QString orgId) const;
  // A document: stored, recorded, then read by the server; answers it ready or unreadable.
  [[nodiscard]] QCoro::Task<GuideFile> uploadGuideFile(QByteArray bytes, std::optional<QString> flatId, QString mime,
                                                       QString name, std::optional<QString> title,
                                                       QString orgId) const;
  // A link to a guide object, signed for an hour.
  [[nodiscard]] QCoro::Task<QString> guideFileUrl(QString storagePath) const;

  // The folder of a guide's objects: the organisation, then the flat or "org".
  [[nodiscard]] static QString guideFolder(const QString& orgId, const std::optional<QString>& flatId);

  // The request body of a question, members in their order.
  [[nodiscard]] static QJsonObject askBody(const QString& message, const std::optional<QString>& conversationId,
                                           const std::optional<ReportContext>& context);

 private:
  pobi::BackendClient* client_;
};

}  // namespace app
