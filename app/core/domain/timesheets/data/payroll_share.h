#pragma once
// The data side of a payroll export: what the report needs is read, the PDF made in the background and
// named; writing a PDF into the app's share folder, and whether the PDF's fonts load. Handing it on
// from a view stands in app/core/widgets/timesheets/payroll_share_out.h.

#include "app/core/domain/timesheets/data/payroll_pdf.h"
#include "app/core/domain/timesheets/logic/org_period_summary.h"

#include "platform/state/provider.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

namespace payroll_share {

inline const QString kInterRegular = QStringLiteral(":/assets/fonts/pdf/Inter-Regular.ttf");
inline const QString kInterSemiBold = QStringLiteral(":/assets/fonts/pdf/Inter-SemiBold.ttf");
inline const QString kArabicRegular = QStringLiteral(":/assets/fonts/pdf/NotoSansArabic-Regular.ttf");
inline const QString kArabicSemiBold = QStringLiteral(":/assets/fonts/pdf/NotoSansArabic-SemiBold.ttf");
inline const QString kWordmark = QStringLiteral(":/assets/brand/wordmark.png");

// Throws std::runtime_error when the asset cannot be read.
[[nodiscard]] QByteArray pdfAsset(const QString& path);
// Everything the worker needs, on the UI thread; `logo` is the wordmark as PNG.
[[nodiscard]] PayrollJob payrollJobFor(const AppLocalizations& texts, PayrollReport report, QByteArray logo);

// "Hours-report-3-Mar-9-Mar-2025.pdf": title, who and the dates, safe for any file system.
[[nodiscard]] QString payrollFileName(const AppLocalizations& texts, const PayrollReport& report,
                                      const std::optional<QString>& personName = std::nullopt);
// Empties "<directory>/share" and writes the bytes there; the file's path. Throws FileSystemFailure.
QString writePayrollShareFile(const QString& directory, const QByteArray& bytes, const QString& name);

QCoro::Task<bool> readPayrollPdfAvailable(pobi::Ref& ref);
// Whether the PDF's fonts load; without them no PDF export is offered.
inline const pobi::FutureProvider<bool> payrollPdfAvailableProvider{QStringLiteral("payrollPdfAvailableProvider"),
                                                                    readPayrollPdfAvailable};

struct PayrollExport {
  QByteArray bytes;
  QString fileName;
};

// None without a loaded profile. Admins get a payroll, anyone else an hours report. Every failure but
// the organisation name's reaches the caller.
QCoro::Task<std::optional<PayrollExport>> makePayrollExport(pobi::ProviderContainer& container,
                                                            const AppLocalizations& texts, QByteArray logo,
                                                            QList<WorkerPeriodTotal> rows, QDate start, QDate end,
                                                            std::optional<QString> forWorkerId);

}  // namespace payroll_share

}  // namespace app
