/*
 * Gathers one payroll or hours report and hands back its PDF bytes with a file name.
 * makePayrollExport drives the flow: it loads the profile, reads shifts and, for an admin, the pay
 * data, builds the report, then passes it through payrollJobFor to the PDF worker. Fonts, words
 * and currency are collected before the worker starts, so the job carries its own copies. Writing
 * the bytes to disk is a separate step, writePayrollShareFile, which the export itself does not
 * call.
 */
#include "app/core/time/icu_patterns.h"
#include "app/core/domain/timesheets/data/payroll_share.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timesheets/data/timesheet_repository.h"
#include "app/core/i18n/resolve_locale.h"
#include "app/core/money/money.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/platform/save_on_device.h"
#include "app/core/session/app_providers.h"
#include "app/core/util/bidi_isolate.h"
#include "app/l10n/app_localizations.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

#include <stdexcept>

namespace app::payroll_share {

QByteArray pdfAsset(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(("missing asset " + path).toStdString());
  return file.readAll();
}

// PayrollWords::of and madeAt read the report, so both must come before it is moved into the job.
// A font that cannot be read throws out of here, before any worker has started.
PayrollJob payrollJobFor(const AppLocalizations& texts, PayrollReport report, QByteArray logo) {
  const QString madeAt = formatWallPattern(report.madeAt, QStringLiteral("d MMM HH:mm"), texts.localeName());
  PayrollJob job;
  job.words = PayrollWords::of(texts, report, madeAt);
  job.report = std::move(report);
  job.logo = std::move(logo);
  job.interRegular = pdfAsset(kInterRegular);
  job.interSemiBold = pdfAsset(kInterSemiBold);
  job.arabicRegular = pdfAsset(kArabicRegular);
  job.arabicSemiBold = pdfAsset(kArabicSemiBold);
  job.rtl = isRightToLeftLanguage(texts.localeName());
  job.localeName = texts.localeName();
  job.currency = OrgMoney::code();
  return job;
}

QString payrollFileName(const AppLocalizations& texts, const PayrollReport& report,
                        const std::optional<QString>& personName) {
  const QLocale locale = formattingLocaleFor(texts.localeName());
  const QString title = report.withPay ? texts.payrollTitle() : texts.payrollHoursTitle();
  // A person name that is given but empty does not fall back to the organisation; the part is
  // simply dropped below, as is an empty organisation name.
  const QString who = personName ? *personName : report.orgName;
  QStringList parts;
  for (const QString& part : {title, who, locale.toString(report.start, QStringLiteral("d MMM")),
                              locale.toString(report.end, QStringLiteral("d MMM yyyy"))})
    if (!part.isEmpty()) parts << part;
  QString name = parts.join(QLatin1Char(' '));
  // Forbidden characters go before separators are folded, so the gaps they leave collapse too: "A
  // / B" becomes "A  B", then "A-B". The other way round it would end as "A--B". The dot is
  // removed as well, which leaves the extension's as the only one.
  static const QRegularExpression kForbidden(QStringLiteral("[\\\\/:*?\"<>|.]"));
  static const QRegularExpression kSeparators(QStringLiteral("[\\s\u00a0\u2010-\u2015-]+"));
  name.remove(kForbidden);
  name.replace(kSeparators, QStringLiteral("-"));
  while (name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
  while (name.endsWith(QLatin1Char('-'))) name.chop(1);
  // A name made up only of stripped characters ends as "payroll.pdf".
  return (name.isEmpty() ? QStringLiteral("payroll") : name) + QStringLiteral(".pdf");
}

QString writePayrollShareFile(const QString& directory, const QByteArray& bytes, const QString& name) {
  const QString folder = directory + QStringLiteral("/share");
  QDir dir;
  // mkpath also succeeds when the folder already exists, so a repeated export passes.
  if (!dir.mkpath(folder)) throw FileSystemFailure(("could not make " + folder).toStdString());
  // Only the latest export stays; one that cannot go is left behind.
  for (const QString& old : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
    QFile::remove(folder + QLatin1Char('/') + old);
  const QString path = folder + QLatin1Char('/') + name;
  // QSaveFile writes to a temporary file and puts it under its real name only on commit, so a
  // short write leaves no half PDF at this path. The earlier exports have been removed by then,
  // even if this write fails.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw FileSystemFailure(("could not write " + path + ": " + file.errorString()).toStdString());
  return path;
}

QCoro::Task<bool> readPayrollPdfAvailable(pobi::Ref&) {
  // Opens just the regular Inter face and wants it non-empty; a font that is absent gives false
  // here, where pdfAsset would throw.
  QFile font(kInterRegular);
  co_return font.open(QIODevice::ReadOnly) && font.size() > 0;
}

// The container and the texts are held by reference across every co_await, so the caller must keep
// both alive until the task finishes. With forWorkerId the reads are narrowed to that worker;
// without it they cover the organisation.
QCoro::Task<std::optional<PayrollExport>> makePayrollExport(pobi::ProviderContainer& container,
                                                            const AppLocalizations& texts, QByteArray logo,
                                                            QList<WorkerPeriodTotal> rows, QDate start, QDate end,
                                                            std::optional<QString> forWorkerId) {
  const pobi::AsyncValue<ProfileValue> profileState = container.read(profileProvider);
  const ProfileValue* loaded = profileState.valueOrNull();
  // Two separate cases end here: the provider holds no value, or it holds one with no profile in
  // it.
  if (!loaded || !*loaded) co_return std::nullopt;
  const Profile me = **loaded;
  const bool withPay = me.role() == AppRole::admin;

  const QString zone = co_await container.future(orgTimezoneProvider);
  const TimesheetRepository repo(container.read(supabaseClientProvider));
  // Days are cut in the organisation's time zone, not the device's. Taking the first bound of the
  // start day and the second of the end day makes the range cover the end day as well.
  const pobi::Instant from = orgDayWindowUtc(start, zone).first;
  const pobi::Instant to = orgDayWindowUtc(end, zone).second;

  QList<Shift> shifts;
  if (forWorkerId) {
    QCoro::Task<QList<Shift>> reading = repo.shiftsInRange(from, to, *forWorkerId);
    shifts = co_await std::move(reading);
  } else {
    QCoro::Task<QList<Shift>> reading = repo.orgShiftsInRange(from, to);
    shifts = co_await std::move(reading);
  }
  QList<PayAdjustment> adjustments;
  QList<PaySettlement> settlements;
  // For anyone but an admin these reads are skipped and both lists stay empty, so the report is
  // built without pay data.
  if (withPay) {
    if (forWorkerId) {
      QCoro::Task<QList<PayAdjustment>> reading = repo.adjustmentsInRange(start, end, *forWorkerId);
      adjustments = co_await std::move(reading);
    } else {
      QCoro::Task<QList<PayAdjustment>> reading = repo.orgAdjustmentsInRange(start, end);
      adjustments = co_await std::move(reading);
    }
    // The settlements query takes the ids of the pay periods inside the range, so the periods have
    // to be read first.
    const QList<PayPeriod> inside = co_await repo.orgPayPeriodsInside(start, end, forWorkerId);
    QStringList periodIds;
    for (const PayPeriod& p : inside) periodIds << p.id;
    settlements = co_await repo.orgSettlementsForRange(from, to, periodIds, forWorkerId);
  }

  QString orgName;
  try {
    const QList<OrgMembership> memberships = co_await container.future(myMembershipsProvider);
    for (const OrgMembership& m : memberships) {
      if (m.orgId == me.orgId()) {
        orgName = m.name;
        break;
      }
    }
  } catch (...) {
    // The header and the file name go without it.
  }

  const QString someone = texts.commonSomeone();
  PayrollInputs in;
  in.rows = rows;
  in.shifts = shifts;
  in.adjustments = adjustments;
  in.settlements = settlements;
  in.start = start;
  in.end = end;
  in.timeZone = zone;
  in.withPay = withPay;
  in.madeBy = me.displayName(someone);
  // The lambda holds its own copy of the fallback name, so it does not depend on this coroutine's
  // locals.
  in.nameOf = [someone](const Profile& p) { return p.displayName(someone); };
  in.orgName = orgName;
  PayrollReport report = payroll_report::buildPayrollReport(in);
  // The name and the file name are taken while the report is still whole; it is moved into the job
  // just below. A worker with nobody in the report yields no name, and the file is then named
  // after the organisation.
  const std::optional<QString> personName =
      forWorkerId && !report.people.isEmpty() ? std::optional<QString>(report.people.first().name) : std::nullopt;
  const QString fileName = payrollFileName(texts, report, personName);

  QCoro::Task<QByteArray> making =
      payroll_pdf::makePayrollPdf(payrollJobFor(texts, std::move(report), std::move(logo)));
  QByteArray bytes = co_await std::move(making);
  co_return PayrollExport{std::move(bytes), fileName};
}

}  // namespace app::payroll_share
