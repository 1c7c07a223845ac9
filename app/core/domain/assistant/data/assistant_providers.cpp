#include "app/core/domain/assistant/data/assistant_providers.h"

#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"

namespace app {

namespace assistant_providers {

AssistantRepository makeAssistantRepository(pobi::Ref& ref) {
  return AssistantRepository(ref.watch(supabaseClientProvider));
}

QCoro::Task<QList<AssistantConversation>> readConversations(pobi::Ref& ref) {
  const AssistantRepository repo = ref.watch(assistantRepositoryProvider);
  co_return co_await repo.conversations();
}

QCoro::Task<QList<AssistantMessage>> readMessages(pobi::Ref& ref, const QString& conversationId) {
  KeepFor::keepFor(ref);
  const AssistantRepository repo = ref.watch(assistantRepositoryProvider);
  co_return co_await repo.messages(conversationId);
}

QCoro::Task<QList<MemoryNote>> readMemory(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  const AssistantRepository repo = ref.watch(assistantRepositoryProvider);
  co_return co_await repo.memory();
}

QCoro::Task<QList<AssistantReminder>> readReminders(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  const AssistantRepository repo = ref.watch(assistantRepositoryProvider);
  co_return co_await repo.reminders();
}

QCoro::Task<AssistantPrefs> readPrefs(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  const AssistantRepository repo = ref.watch(assistantRepositoryProvider);
  co_return co_await repo.prefs();
}

QCoro::Task<QList<GuideFlat>> readGuideFlats(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  const AssistantRepository repo = ref.watch(assistantRepositoryProvider);
  co_return co_await repo.guideFlats();
}

QCoro::Task<QList<GuideLink>> readGuideLinks(pobi::Ref& ref, const std::optional<QString>& flatId) {
  KeepFor::keepFor(ref);
  const AssistantRepository repo = ref.watch(assistantRepositoryProvider);
  co_return co_await repo.guideLinks(flatId);
}

QCoro::Task<QList<GuideFile>> readGuideFiles(pobi::Ref& ref, const std::optional<QString>& flatId) {
  KeepFor::keepFor(ref);
  const AssistantRepository repo = ref.watch(assistantRepositoryProvider);
  co_return co_await repo.guideFiles(flatId);
}

QCoro::Task<std::optional<GuidePage>> readGuidePage(pobi::Ref& ref, const std::optional<QString>& flatId) {
  KeepFor::keepFor(ref);
  const AssistantRepository repo = ref.watch(assistantRepositoryProvider);
  co_return co_await repo.guidePage(flatId);
}

QCoro::Task<QString> readGuideFileUrl(pobi::Ref& ref, const QString& storagePath) {
  KeepFor::keepFor(ref, {.maxAgeMs = 3'000'000});
  const AssistantRepository repo = ref.watch(assistantRepositoryProvider);
  co_return co_await repo.guideFileUrl(storagePath);
}

}  // namespace assistant_providers

namespace {
const QString kNoModelKey = QStringLiteral("assistant_no_model");
}  // namespace

bool AssistantSetUp::build() {
  const pobi::Prefs* prefs = ref().read(sharedPreferencesProvider);
  return !(prefs && prefs->getBool(kNoModelKey).value_or(false));
}

void AssistantSetUp::set(bool setUp) {
  if (pobi::Prefs* prefs = ref().read(sharedPreferencesProvider)) {
    try {
      prefs->setBool(kNoModelKey, !setUp);
    } catch (const std::exception&) {
      // Only the next start's first guess is lost.
    }
  }
  if (state() != setUp) setState(setUp);
}

void invalidateAssistantIn(pobi::ProviderContainer& c) {
  c.invalidate(assistantConversationsProvider);
  c.invalidate(assistantMessagesProvider);
  c.invalidate(assistantPrefsProvider);
  c.invalidate(assistantRemindersProvider);
  c.invalidate(assistantMemoryProvider);
}

void invalidateGuideIn(pobi::ProviderContainer& c) {
  c.invalidate(guidePageProvider);
  c.invalidate(guideFilesProvider);
  c.invalidate(guideLinksProvider);
  c.invalidate(guideFlatsProvider);
}

namespace {

const bool kAssistantLive =
    LiveInvalidations::instance().add(QStringLiteral("invalidateAssistantIn"), invalidateAssistantIn);
const bool kGuideLive = LiveInvalidations::instance().add(QStringLiteral("invalidateGuideIn"), invalidateGuideIn);
// One member's conversations are not the next one's.
const bool kAssistantReset = OrgScopedCaches::instance().add(
    OrgCacheStep::assistantConversations, QStringLiteral("assistant"),
    [](pobi::ProviderContainer& c) { c.invalidate(assistantConversationsProvider); });

}  // namespace

}  // namespace app
