#pragma once
// Whether the organisation's paperwork is accepted (admins and managers) or the tracking notice
// acknowledged (everyone else), the writes that record it, and the device flag that lets a member who
// accepted once through at once and without a network.

#include "app/core/auth/auth_providers.h"
#include "platform/state/provider.h"

#include <QJsonArray>
#include <QString>

#include <utility>

namespace app {

inline constexpr const char* kOrgPaperworkFlag = "org_paperwork_dpa_2026-10-13";
inline constexpr const char* kTrackingNoticeFlag = "tracking_notice";

// "pobi_legal_" + what + "_2026-11-16_" + member id.
[[nodiscard]] QString legalPrefKey(const QString& what, const QString& userId);
[[nodiscard]] bool rememberedLegal(pobi::Prefs* prefs, const QString& what, const QString& userId);
// True stores the flag, false removes it; failures are ignored.
void rememberLegal(pobi::Prefs* prefs, const QString& what, const QString& userId, bool value);

// Both a "terms" row of the version in force and a "dpa" row of its version.
[[nodiscard]] bool orgPaperworkRows(const QJsonArray& rows);

QCoro::Task<bool> readOrgTermsAccepted(pobi::Ref& ref);
QCoro::Task<bool> readTrackingNoticeSeen(pobi::Ref& ref);
inline const pobi::FutureProvider<bool> orgTermsAcceptedProvider{QStringLiteral("orgTermsAcceptedProvider"),
                                                                 readOrgTermsAccepted};
inline const pobi::FutureProvider<bool> trackingNoticeSeenProvider{QStringLiteral("trackingNoticeSeenProvider"),
                                                                   readTrackingNoticeSeen};

AsyncAction makeAcceptTerms(pobi::Ref& ref);
AsyncAction makeAcknowledgeTracking(pobi::Ref& ref);
// Records terms, privacy and the data processing agreement for the member and the organisation.
inline const pobi::Provider<AsyncAction> acceptTermsProvider{QStringLiteral("acceptTermsProvider"), makeAcceptTerms};
// Records the tracking notice for the member and the organisation.
inline const pobi::Provider<AsyncAction> acknowledgeTrackingProvider{QStringLiteral("acknowledgeTrackingProvider"),
                                                                     makeAcknowledgeTracking};

// The device flag for (document key, member), read once per session container.
using LegalFlagKey = std::pair<QString, QString>;
inline const pobi::FutureProviderFamily<bool, LegalFlagKey> rememberedLegalProvider{
    QStringLiteral("rememberedLegalProvider"), [](pobi::Ref& ref, const LegalFlagKey& key) -> QCoro::Task<bool> {
      pobi::Prefs* prefs = nullptr;
      try {
        prefs = ref.read(sharedPreferencesProvider);
      } catch (...) {
      }
      co_return rememberedLegal(prefs, key.first, key.second);
    }};

}  // namespace app
