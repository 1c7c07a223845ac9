/*
 * Finds out whether the member has agreed to the assistant, asks them if not, and keeps the
 * answer. readAiConsent() does the looking up behind aiConsentProvider, and ensureAiConsent()
 * waits for it before it shows the sheet. The backend row is what counts: the device flag is
 * written only after the store has answered yes or has taken the record. A "no" is stored nowhere,
 * so a member who declines is asked again next time. Since the view or the container may go away
 * during a wait, ensureAiConsent() holds both weakly.
 */
#include "app/features/assistant/ui/ai_consent.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/keep_for.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"
#include "platform/prefs/prefs.h"

#include <QJsonObject>
#include <QPointer>

#include <stdexcept>

namespace app {

namespace {

const QString kAcceptances = QStringLiteral("policy_acceptances");

// Null stands for preferences that cannot be had; remembered() and remember() both accept it, so
// the check then runs on the backend alone.
pobi::Prefs* prefsOf(pobi::ProviderContainer& c) {
  try {
    return c.read(sharedPreferencesProvider);
  } catch (...) {
    return nullptr;
  }
}

// The flag is only a shortcut: a store that cannot be read or written leaves the backend to decide.
bool remembered(pobi::Prefs* prefs, const QString& orgId, const QString& userId) {
  if (!prefs) return false;
  try {
    return prefs->getBool(aiConsentPrefKey(orgId, userId)).value_or(false);
  } catch (...) {
    return false;
  }
}

// A failed write is swallowed: the cost is one more backend query at the next check, not a lost
// agreement.
void remember(pobi::Prefs* prefs, const QString& orgId, const QString& userId) {
  if (!prefs) return;
  try {
    prefs->setBool(aiConsentPrefKey(orgId, userId), true);
  } catch (...) {
  }
}

QCoro::Task<bool> readAiConsent(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  const ProfileValue profile = co_await ref.future(profileProvider);
  // Signed out counts as not agreed, and neither the flag nor the backend is asked.
  if (!profile) co_return false;
  const QString orgId = profile->orgId(), userId = profile->id();
  // Taken before the store is queried, because the container may be gone by the time the answer
  // arrives.
  const std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  if (remembered(prefsOf(ref.container()), orgId, userId)) co_return true;
  const std::shared_ptr<AiConsentStore> store = ref.watch(aiConsentStoreProvider);
  auto asking = store->has(orgId, userId);
  const bool has = co_await std::move(asking);
  // Only a yes is cached. A cached no would hide an agreement given later on another device.
  // Trouble with the flag leaves the answer as it is.
  if (has) {
    try {
      remember(prefsOf(liveContainer(core)), orgId, userId);
    } catch (...) {
    }
  }
  co_return has;
}

}  // namespace

// The version is part of the key, so a new consent text makes older flags miss and the member is
// asked again.
QString aiConsentPrefKey(const QString& orgId, const QString& userId) {
  return QStringLiteral("pobi_ai_consent_") + QLatin1String(kAiConsentVersion) + QLatin1Char('_') + orgId +
         QLatin1Char('_') + userId;
}

QCoro::Task<bool> SupabaseAiConsentStore::has(QString orgId, QString userId) {
  const QJsonArray rows = co_await client_->from(kAcceptances)
                              .select(QStringLiteral("doc"))
                              .eq(QStringLiteral("doc"), QString::fromLatin1(kAiConsentDoc))
                              .eq(QStringLiteral("version"), QString::fromLatin1(kAiConsentVersion))
                              .eq(QStringLiteral("user_id"), userId)
                              .eq(QStringLiteral("org_id"), orgId)
                              .limit(1)
                              .rows();
  co_return !rows.isEmpty();
}

QCoro::Task<void> SupabaseAiConsentStore::record(QString orgId, QString userId) {
  const QJsonObject row{{QStringLiteral("org_id"), orgId},
                        {QStringLiteral("user_id"), userId},
                        {QStringLiteral("doc"), QString::fromLatin1(kAiConsentDoc)},
                        {QStringLiteral("version"), QString::fromLatin1(kAiConsentVersion)}};
  try {
    const auto inserting = client_->from(kAcceptances).insert(row).execute();
    (void)co_await inserting;
  } catch (const pobi::PostgrestException& e) {
    // 23505 is PostgreSQL's unique violation: the row exists already, perhaps from another device,
    // which is the wanted end state. Other errors go on to the caller.
    if (e.code != QStringLiteral("23505")) throw;
  }
}

const pobi::Provider<std::shared_ptr<AiConsentStore>> aiConsentStoreProvider{
    QStringLiteral("aiConsentStoreProvider"), [](pobi::Ref& ref) -> std::shared_ptr<AiConsentStore> {
      return std::make_shared<SupabaseAiConsentStore>(ref.watch(supabaseClientProvider));
    }};

const pobi::FutureProvider<bool> aiConsentProvider{QStringLiteral("aiConsentProvider"), readAiConsent,
                                                   pobi::Lifetime::autoDispose};

QCoro::Task<bool> ensureAiConsent(QWidget* context, pobi::ProviderContainer& container) {
  const QPointer<QWidget> view(context);
  const std::weak_ptr<pobi::ContainerCore> core = container.core();
  bool given = false;
  {
    // Listened to while read, so that the auto-disposing provider stays for the wait.
    pobi::Subscription hold = container.listen(aiConsentProvider, [] {});
    auto reading = container.future(aiConsentProvider);
    given = co_await std::move(reading);
  }
  // A yes needs no view, so this comes before the check that the view still exists.
  if (given) co_return true;
  if (!view) co_return false;
  const AppLocalizations& t = AppLocalizations::of(view);
  auto asking = showSheetConfirm(view, {.title = t.aiConsentTitle(),
                                        .message = t.aiConsentBody(),
                                        .confirmLabel = t.aiConsentAllow(),
                                        .cancelLabel = t.commonNotNow(),
                                        .glyph = LumoGlyph::sparkleSingle});
  if (!co_await std::move(asking)) co_return false;
  // From here on only the container is used: the record is kept even when the view has gone.
  auto profileRead = liveContainer(core).future(profileProvider);
  const ProfileValue profile = co_await std::move(profileRead);
  // Agreement was given but there is nobody to record it under, so this fails loudly instead of
  // returning true without a record.
  if (!profile) throw std::runtime_error("no profile");
  const QString orgId = profile->orgId(), userId = profile->id();
  const std::shared_ptr<AiConsentStore> store = liveContainer(core).read(aiConsentStoreProvider);
  auto recording = store->record(orgId, userId);
  co_await std::move(recording);
  // Reached only when record() did not throw, so the flag never claims an agreement the backend
  // refused.
  remember(prefsOf(liveContainer(core)), orgId, userId);
  // The provider may still hold the earlier false; dropping it makes the next read find the new
  // agreement.
  liveContainer(core).invalidate(aiConsentProvider);
  co_return true;
}

}  // namespace app
