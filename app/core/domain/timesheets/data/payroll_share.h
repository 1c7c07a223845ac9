#pragma once
// One payroll export from a tap to the member's files: what the report needs is read, the PDF made in
// the background, named, written into the app's share folder and handed on as the desktop can (saved
// to Downloads). Also the routine that writes and hands on any PDF, and whether the PDF's fonts load.

#include "app/core/domain/timesheets/data/payroll_pdf.h"
#include "app/core/domain/timesheets/logic/org_period_summary.h"

#include "platform/state/provider.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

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
// The wordmark as PNG; drawn as the app draws it when the picture is not shipped. UI thread only.
[[nodiscard]] QByteArray wordmarkPng();
// Everything the worker needs, on the UI thread.
[[nodiscard]] PayrollJob payrollJobFor(const AppLocalizations& texts, PayrollReport report);

// "Hours-report-3-Mar-9-Mar-2025.pdf": title, who and the dates, safe for any file system.
[[nodiscard]] QString payrollFileName(const AppLocalizations& texts, const PayrollReport& report,
                                      const std::optional<QString>& personName = std::nullopt);
// Empties "<directory>/share" and writes the bytes there; the file's path. Throws FileSystemFailure.
QString writePayrollShareFile(const QString& directory, const QByteArray& bytes, const QString& name);

// (view, bytes, file name): writes the PDF into the share folder and, while the view is shown, hands it
// on. Other PDF exports share through it too.
using SharePdf = std::function<QCoro::Task<void>(QWidget*, QByteArray, QString)>;
QCoro::Task<void> sharePdfOnDesktop(QWidget* view, QByteArray bytes, QString name);
inline const pobi::Provider<SharePdf> payrollShareProvider{QStringLiteral("payrollShareProvider"),
                                                           [](pobi::Ref&) { return SharePdf(sharePdfOnDesktop); }};

QCoro::Task<bool> readPayrollPdfAvailable(pobi::Ref& ref);
// Whether the PDF's fonts load; without them no PDF export is offered.
inline const pobi::FutureProvider<bool> payrollPdfAvailableProvider{QStringLiteral("payrollPdfAvailableProvider"),
                                                                    readPayrollPdfAvailable};

// Nothing happens without a loaded profile. Admins get a payroll, anyone else an hours report. Every
// failure but the organisation name's reaches the caller.
QCoro::Task<void> sharePayrollPdf(QWidget* view, pobi::ProviderContainer& container, QList<WorkerPeriodTotal> rows,
                                  QDate start, QDate end, std::optional<QString> forWorkerId = std::nullopt);

}  // namespace payroll_share

}  // namespace app
