#pragma once
// One payroll export from a tap to the member's files: the PDF made (payroll_share.h), written into
// the app's share folder and handed on as the desktop can (saved to Downloads). Also the routine that
// writes and hands on any PDF.

#include "app/core/domain/timesheets/data/payroll_share.h"

#include "platform/state/provider.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace app::payroll_share {

// The wordmark as PNG; drawn as the app draws it when the picture is not shipped. UI thread only.
[[nodiscard]] QByteArray wordmarkPng();
// Everything the worker needs, with the wordmark, on the UI thread.
[[nodiscard]] PayrollJob payrollJobFor(const AppLocalizations& texts, PayrollReport report);

// (view, bytes, file name): writes the PDF into the share folder and, while the view is shown, hands it
// on. Other PDF exports share through it too.
using SharePdf = std::function<QCoro::Task<void>(QWidget*, QByteArray, QString)>;
QCoro::Task<void> sharePdfOnDesktop(QWidget* view, QByteArray bytes, QString name);
inline const pobi::Provider<SharePdf> payrollShareProvider{QStringLiteral("payrollShareProvider"),
                                                           [](pobi::Ref&) { return SharePdf(sharePdfOnDesktop); }};

// Nothing happens without a loaded profile, nor is anything handed on once the view is gone. Every
// failure but the organisation name's reaches the caller.
QCoro::Task<void> sharePayrollPdf(QWidget* view, pobi::ProviderContainer& container, QList<WorkerPeriodTotal> rows,
                                  QDate start, QDate end, std::optional<QString> forWorkerId = std::nullopt);

}  // namespace app::payroll_share
