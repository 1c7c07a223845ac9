#pragma once
// What the day report reads for one day: the report itself, the day's planned shifts and the day
// list's rows for its supplies; and which of its sections the member folded.

#include "app/features/reports/logic/day_report.h"
#include "platform/state/provider.h"

#include <QDate>
#include <QSet>

class QWidget;

namespace app {

namespace day_report_providers {

QCoro::Task<DayReport> readDayReport(pobi::Ref& ref, const QDate& day);
QCoro::Task<QList<DayListRow>> readDayReportSupplies(pobi::Ref& ref, const QDate& day);

}  // namespace day_report_providers

inline const pobi::FutureProviderFamily<DayReport, QDate> dayReportProvider{
    QStringLiteral("dayReportProvider"), day_report_providers::readDayReport, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<QList<DayListRow>, QDate> dayReportSuppliesProvider{
    QStringLiteral("dayReportSuppliesProvider"), day_report_providers::readDayReportSupplies,
    pobi::Lifetime::autoDispose};

// Refreshes one day's sources, the report and its supplies; nothing once the view has gone.
void invalidateDayReport(const QWidget* view, const QDate& day);

// The report's sections, in their fixed order. "ready" starts folded: its open mark opens it; every
// other section is open until its key is folded.
inline const QStringList kReportSections{QStringLiteral("by-person"), QStringLiteral("not-ready"), QStringLiteral("ready"),
                                         QStringLiteral("attention"), QStringLiteral("over-time"), QStringLiteral("quick"),
                                         QStringLiteral("people"),    QStringLiteral("maintenance"), QStringLiteral("tasks"),
                                         QStringLiteral("leftovers"), QStringLiteral("unseen"),  QStringLiteral("proof"),
                                         QStringLiteral("linen")};
inline const QString kReportFoldGroup = QStringLiteral("report");
[[nodiscard]] QString reportFoldEntry(const QString& section);
[[nodiscard]] bool reportCardOpen(const QStringList& folds, const QString& section);
// The entries to fold or open so that the section ends open or folded.
void setReportCardOpen(pobi::ProviderContainer& container, const QString& section, bool open);
void setAllReportCards(pobi::ProviderContainer& container, bool fold);

}  // namespace app
