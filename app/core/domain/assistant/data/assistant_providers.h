#pragma once
// What the assistant's and the guide's screens watch. The live feed refreshes them on changes of the
// assistant's and the guide's tables; the session reset drops the conversations.

#include "app/core/domain/assistant/data/assistant_repository.h"
#include "platform/state/provider.h"

namespace app {

namespace assistant_providers {

AssistantRepository makeAssistantRepository(pobi::Ref& ref);
QCoro::Task<QList<AssistantConversation>> readConversations(pobi::Ref& ref);
QCoro::Task<QList<AssistantMessage>> readMessages(pobi::Ref& ref, const QString& conversationId);
QCoro::Task<QList<MemoryNote>> readMemory(pobi::Ref& ref);
QCoro::Task<QList<AssistantReminder>> readReminders(pobi::Ref& ref);
QCoro::Task<AssistantPrefs> readPrefs(pobi::Ref& ref);
QCoro::Task<QList<GuideFlat>> readGuideFlats(pobi::Ref& ref);
QCoro::Task<QList<GuideLink>> readGuideLinks(pobi::Ref& ref, const std::optional<QString>& flatId);
QCoro::Task<QList<GuideFile>> readGuideFiles(pobi::Ref& ref, const std::optional<QString>& flatId);
QCoro::Task<std::optional<GuidePage>> readGuidePage(pobi::Ref& ref, const std::optional<QString>& flatId);
QCoro::Task<QString> readGuideFileUrl(pobi::Ref& ref, const QString& storagePath);

}  // namespace assistant_providers

inline const pobi::Provider<AssistantRepository> assistantRepositoryProvider{
    QStringLiteral("assistantRepositoryProvider"), assistant_providers::makeAssistantRepository};
// Kept for the session, so the home can warm it before the assistant opens.
inline const pobi::FutureProvider<QList<AssistantConversation>> assistantConversationsProvider{
    QStringLiteral("assistantConversationsProvider"), assistant_providers::readConversations};
inline const pobi::FutureProviderFamily<QList<AssistantMessage>, QString> assistantMessagesProvider{
    QStringLiteral("assistantMessagesProvider"), assistant_providers::readMessages, pobi::Lifetime::autoDispose};
inline const pobi::FutureProvider<QList<MemoryNote>> assistantMemoryProvider{
    QStringLiteral("assistantMemoryProvider"), assistant_providers::readMemory, pobi::Lifetime::autoDispose};
inline const pobi::FutureProvider<QList<AssistantReminder>> assistantRemindersProvider{
    QStringLiteral("assistantRemindersProvider"), assistant_providers::readReminders, pobi::Lifetime::autoDispose};
inline const pobi::FutureProvider<AssistantPrefs> assistantPrefsProvider{
    QStringLiteral("assistantPrefsProvider"), assistant_providers::readPrefs, pobi::Lifetime::autoDispose};
inline const pobi::FutureProvider<QList<GuideFlat>> guideFlatsProvider{
    QStringLiteral("guideFlatsProvider"), assistant_providers::readGuideFlats, pobi::Lifetime::autoDispose};
// By flat; none is the organisation guide.
inline const pobi::FutureProviderFamily<QList<GuideLink>, std::optional<QString>> guideLinksProvider{
    QStringLiteral("guideLinksProvider"), assistant_providers::readGuideLinks, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<QList<GuideFile>, std::optional<QString>> guideFilesProvider{
    QStringLiteral("guideFilesProvider"), assistant_providers::readGuideFiles, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<std::optional<GuidePage>, std::optional<QString>> guidePageProvider{
    QStringLiteral("guidePageProvider"), assistant_providers::readGuidePage, pobi::Lifetime::autoDispose};
// A signed link by storage path, never held past 3000 s so it has ten minutes left when handed out.
inline const pobi::FutureProviderFamily<QString, QString> guideFileUrlProvider{
    QStringLiteral("guideFileUrlProvider"), assistant_providers::readGuideFileUrl, pobi::Lifetime::autoDispose};

// Whether the backend has a model for the assistant, as its last answer said; kept on the device so
// that the home promises no briefing to talk over while the assistant is not set up.
class AssistantSetUp : public pobi::Notifier<bool> {
 public:
  bool build() override;
  void set(bool setUp);
};
inline const pobi::NotifierProvider<AssistantSetUp> assistantSetUpProvider{QStringLiteral("assistantSetUpProvider")};

void invalidateAssistantIn(pobi::ProviderContainer& container);
void invalidateGuideIn(pobi::ProviderContainer& container);

}  // namespace app
