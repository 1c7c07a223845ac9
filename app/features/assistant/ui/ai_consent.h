#pragma once
// The one gate before anything of the organisation goes to the outside AI service: the member agrees
// once per organisation and per version of the consent text. The agreement is kept as a row of
// "policy_acceptances" (shared by the member's devices) and as a device flag (later checks need no
// network).

#include "platform/state/provider.h"

#include <QCoroTask>
#include <QString>

#include <memory>

class QWidget;

namespace pobi {
class BackendClient;
}

namespace app {

inline constexpr const char* kAiConsentDoc = "ai_assistant";
inline constexpr const char* kAiConsentVersion = "2026-10-13";

// "pobi_ai_consent_" + version + "_" + organisation + "_" + member.
[[nodiscard]] QString aiConsentPrefKey(const QString& orgId, const QString& userId);

class AiConsentStore {
 public:
  virtual ~AiConsentStore() = default;
  [[nodiscard]] virtual QCoro::Task<bool> has(QString orgId, QString userId) = 0;
  [[nodiscard]] virtual QCoro::Task<void> record(QString orgId, QString userId) = 0;
};

class SupabaseAiConsentStore : public AiConsentStore {
 public:
  explicit SupabaseAiConsentStore(pobi::BackendClient* client) : client_(client) {}
  [[nodiscard]] QCoro::Task<bool> has(QString orgId, QString userId) override;
  // A row that is already there ("23505") counts as recorded.
  [[nodiscard]] QCoro::Task<void> record(QString orgId, QString userId) override;

 private:
  pobi::BackendClient* client_;
};

extern const pobi::Provider<std::shared_ptr<AiConsentStore>> aiConsentStoreProvider;
// Whether the signed-in member agreed in the current organisation: the device flag first, then the
// backend (whose yes writes the flag).
extern const pobi::FutureProvider<bool> aiConsentProvider;

// True when the member has agreed, now or before; false when they declined or `context` is gone.
// Asks with the consent sheet only when nothing is on record. Throws when the check or the record fails.
[[nodiscard]] QCoro::Task<bool> ensureAiConsent(QWidget* context, pobi::ProviderContainer& container);

}  // namespace app
