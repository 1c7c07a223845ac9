/*
 * Reads and records acceptances in one backend table, and mirrors the answers in a flag on the
 * device. The two read functions watch the signed-in member, query for the versions in force, then
 * store or remove that member's flag. The two actions upsert rows and afterwards invalidate the
 * matching provider, so the new answer comes from the backend and not from an assumption. Work
 * that continues after an await holds the container weakly and looks it up again, because the
 * session may have ended in the meantime.
 */
#include "app/core/legal/legal_providers.h"

#include "app/core/auth/session_reset.h"
#include "app/core/legal/legal_docs.h"

namespace app {

namespace {

const QString kAcceptances = QStringLiteral("policy_acceptances");

pobi::Prefs* prefsOf(pobi::ProviderContainer& c) {
  try {
    return c.read(sharedPreferencesProvider);
  } catch (...) {
    return nullptr;
  }
}

// The preferences after an await: none once the container that asked is gone, since its
// preferences may be gone with it.
pobi::Prefs* prefsStillOf(const std::weak_ptr<pobi::ContainerCore>& core) {
  // liveContainer() may throw here, and the catch turns that into null, which rememberLegal()
  // accepts as nothing to do.
  try {
    return prefsOf(liveContainer(core));
  } catch (...) {
    return nullptr;
  }
}

// The texts are taken by value because the coroutine outlives the call expression that made them;
// references to temporaries would dangle after the first suspension.
QCoro::Task<QJsonArray> acceptanceRows(pobi::BackendClient* client, QString select, QString doc, QString version,
                                       std::optional<QString> userId) {
  auto query = client->from(kAcceptances)
                   .select(select)
                   .eq(QStringLiteral("doc"), doc)
                   .eq(QStringLiteral("version"), version);
  // Without a member the filter is left out, so a row counts whichever member recorded it. The
  // tracking notice passes a member, as each one acknowledges it personally.
  if (userId) query.eq(QStringLiteral("user_id"), *userId);
  // One row is enough, since the callers only ask whether a match exists.
  co_return co_await query.limit(1).rows();
}

struct Acceptance {
  const char* doc;
  const char* version;
};

// Upserts the rows for the signed-in member and the profile's organisation; nothing without either.
QCoro::Task<void> recordAcceptances(std::weak_ptr<pobi::ContainerCore> core, std::vector<Acceptance> docs,
                                    const pobi::FutureProvider<bool>& reread) {
  pobi::ProviderContainer& c = liveContainer(core);
  const std::optional<QString> userId = c.read(currentUserIdProvider);
  const auto profile = c.read(profileProvider);
  const ProfileValue* value = profile.valueOrNull();
  // Covers a signed-out member, a profile still without a value and a value that is empty. The
  // action then completes normally with nothing written.
  if (!userId || !value || !*value) co_return;
  QJsonArray rows;
  for (const Acceptance& a : docs)
    rows.append(QJsonObject{{QStringLiteral("org_id"), (*value)->orgId()},
                            {QStringLiteral("user_id"), *userId},
                            {QStringLiteral("doc"), QString::fromLatin1(a.doc)},
                            {QStringLiteral("version"), QString::fromLatin1(a.version)}});
  pobi::UpsertOptions options;
  // These four columns identify an acceptance, so accepting the same version twice conflicts with
  // the first row, and ignoreDuplicates leaves that row as it is.
  options.onConflict = QStringLiteral("org_id,user_id,doc,version");
  options.ignoreDuplicates = true;
  co_await c.read(supabaseClientProvider)->from(kAcceptances).upsert(rows, options).execute();
  // Reached only when the upsert did not throw. The container is looked up again instead of using
  // c, which may no longer be valid after the await.
  liveContainer(core).invalidate(reread);
}

// Another organisation's paperwork is asked about afresh.
const bool kLegalResetRegistered = OrgScopedCaches::instance().add(
    OrgCacheStep::orgSettings, QStringLiteral("orgTermsAcceptedProvider, trackingNoticeSeenProvider"),
    [](pobi::ProviderContainer& c) {
      c.invalidate(orgTermsAcceptedProvider);
      c.invalidate(trackingNoticeSeenProvider);
    });

}  // namespace

// The terms version is part of every key, so raising it makes all flags stored earlier
// unreachable, the tracking notice's included.
QString legalPrefKey(const QString& what, const QString& userId) {
  return QStringLiteral("pobi_legal_") + what + QLatin1Char('_') + QLatin1String(kTermsVersion) + QLatin1Char('_') +
         userId;
}

bool rememberedLegal(pobi::Prefs* prefs, const QString& what, const QString& userId) {
  if (!prefs) return false;
  try {
    // A flag that was never stored reads as false, the same as no store or a failing one.
    return prefs->getBool(legalPrefKey(what, userId)).value_or(false);
  } catch (...) {
    return false;
  }
}

void rememberLegal(pobi::Prefs* prefs, const QString& what, const QString& userId, bool value) {
  if (!prefs) return;
  try {
    if (value)
      prefs->setBool(legalPrefKey(what, userId), true);
    else
      prefs->remove(legalPrefKey(what, userId));
  } catch (...) {
    // Only a shortcut for the next start: the backend stays the record.
  }
}

// The two rows may come in any order, and others are skipped. A "terms" row of 2026-11-16 with a
// "dpa" row of an older version gives false.
bool orgPaperworkRows(const QJsonArray& rows) {
  bool terms = false, dpa = false;
  for (const QJsonValue& v : rows) {
    const QJsonObject row = v.toObject();
    const QString doc = row.value(QLatin1String("doc")).toString();
    const QString version = row.value(QLatin1String("version")).toString();
    if (doc == QLatin1String("terms") && version == QLatin1String(kTermsVersion)) terms = true;
    if (doc == QLatin1String("dpa") && version == QLatin1String(kDpaVersion)) dpa = true;
  }
  return terms && dpa;
}

QCoro::Task<bool> readOrgTermsAccepted(pobi::Ref& ref) {
  // Watching makes the answer be worked out again when another member signs in; the client below
  // is only read, so it causes no rerun.
  const std::optional<QString> userId = ref.watch(currentUserIdProvider);
  if (!userId) co_return false;
  pobi::BackendClient* client = ref.read(supabaseClientProvider);
  const std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  // Copied before the awaits so that the flag is stored for the member the question was asked
  // about.
  const QString member = *userId;
  // Both reads run at once.
  auto terms = acceptanceRows(client, QStringLiteral("doc, version"), QStringLiteral("terms"),
                              QString::fromLatin1(kTermsVersion), std::nullopt);
  auto dpa = acceptanceRows(client, QStringLiteral("doc, version"), QStringLiteral("dpa"),
                            QString::fromLatin1(kDpaVersion), std::nullopt);
  // Both tasks were started above, so awaiting them one after the other does not put the requests
  // in sequence.
  QJsonArray rows = co_await std::move(terms);
  for (const QJsonValue& v : co_await std::move(dpa)) rows.append(v);
  const bool accepted = orgPaperworkRows(rows);
  // A false answer removes the flag, so an acceptance of old paperwork is not remembered. If a
  // read throws, this line is not reached and the earlier flag stays.
  rememberLegal(prefsStillOf(core), QString::fromLatin1(kOrgPaperworkFlag), member, accepted);
  co_return accepted;
}

QCoro::Task<bool> readTrackingNoticeSeen(pobi::Ref& ref) {
  const std::optional<QString> userId = ref.watch(currentUserIdProvider);
  if (!userId) co_return false;
  pobi::BackendClient* client = ref.read(supabaseClientProvider);
  const std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  const QString member = *userId;
  const QJsonArray rows = co_await acceptanceRows(client, QStringLiteral("id"), QStringLiteral("tracking_notice"),
                                                  QString::fromLatin1(kTrackingNoticeVersion), member);
  // The query already filters by version and member, so any row at all is the acknowledgement.
  const bool seen = !rows.isEmpty();
  rememberLegal(prefsStillOf(core), QString::fromLatin1(kTrackingNoticeFlag), member, seen);
  co_return seen;
}

AsyncAction makeAcceptTerms(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  // Captures the weak core and not ref, since the action can be kept and run long after this
  // provider function has returned.
  return [core]() {
    return recordAcceptances(core,
                             {{"terms", kTermsVersion}, {"privacy", kPrivacyVersion}, {"dpa", kDpaVersion}},
                             orgTermsAcceptedProvider);
  };
}

AsyncAction makeAcknowledgeTracking(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  return [core]() {
    return recordAcceptances(core, {{"tracking_notice", kTrackingNoticeVersion}}, trackingNoticeSeenProvider);
  };
}

}  // namespace app
