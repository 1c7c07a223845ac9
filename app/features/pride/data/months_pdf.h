#pragma once
// One month of the organisation's people table as an A4 PDF: a title naming the month and a line per
// person with days, services, on-time share and rating. The job carries every text and the four
// fonts, so the document is made off the UI thread.

#include "app/core/auth/profile.h"
#include "app/features/pride/data/pride_months.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

namespace app {

class AppLocalizations;

struct MonthsPdfHeaders {
  QString name;
  QString days;
  QString flats;
  QString onTime;
  QString rating;
};

struct MonthsPdfRow {
  QString days;
  QString flats;
  QString name;
  QString onTime;
  QString rating;
};

struct MonthsPdfJob {
  QString title;
  MonthsPdfHeaders headers;
  QList<MonthsPdfRow> rows;
  QByteArray regular;
  QByteArray semiBold;
  QByteArray arabicRegular;
  QByteArray arabicSemiBold;
  bool rtl = false;
};

// The job for the table's rows in their order, with the fonts left empty.
[[nodiscard]] MonthsPdfJob monthsPdfJobFor(const AppLocalizations& t, const QDate& month, const QList<OrgMonthRow>& rows,
                                           const QHash<QString, Profile>& people);
// The four fonts from the app's assets, read as the ratings export reads them. Throws when one is missing.
void loadMonthsPdfFonts(MonthsPdfJob& job);
// "pobi-months-2025-03.pdf".
[[nodiscard]] QString monthsPdfFileName(const QDate& month);

namespace table_pdf {
struct Table;
}  // namespace table_pdf
// The table the document draws, for looking at where things land.
[[nodiscard]] table_pdf::Table monthsTableForLayout(const MonthsPdfJob& job);
[[nodiscard]] QByteArray renderMonthsPdf(const MonthsPdfJob& job);
// The same on a worker thread of its own; a failure there is raised here.
QCoro::Task<QByteArray> makeMonthsPdf(MonthsPdfJob job);

}  // namespace app
