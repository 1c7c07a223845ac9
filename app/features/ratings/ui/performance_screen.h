#pragma once
// The manager side's team performance: everyone ranked by their ratings, searched by name and filtered
// by role, each row opening the member's ratings; the shown ranking exports as a PDF.

#include "app/core/domain/people/logic/role_filter.h"
#include "app/features/ratings/data/ratings_pdf.h"
#include "app/features/ratings/logic/performance_rows.h"

#include <QCoroTask>
#include <QWidget>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;
class GlassSearchField;
class PdfSquare;

// The export's job for the rows shown, with the fonts left empty; `madeAt` in the organisation's time.
[[nodiscard]] RatingsPdfJob ratingsPdfJobFor(const AppLocalizations& t, const PerformanceList& list,
                                             const QHash<QString, Profile>& members, const QString& madeAt,
                                             const QString& maker);
// "pobi-ratings-2025-03-07.pdf".
[[nodiscard]] QString ratingsPdfFileName(const QDate& orgDay);

class PerformanceScreen : public QWidget {
  Q_OBJECT
 public:
  // `months`: open on the months tab, where team pride offers one.
  explicit PerformanceScreen(pobi::ProviderContainer& container, bool months = false, QWidget* parent = nullptr);
  void setQuery(const QString& query);
  void setRoles(QList<RoleFilter> roles);
  [[nodiscard]] const PerformanceList& shown() const { return shown_; }
  // The months tab, where team pride is on.
  void setMonthsShown(bool months);
  // The export; nothing while one runs or while the lists are not settled.
  QCoro::Task<void> exportPdf();

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void render();
  void renderTabs();
  void rebuildPills();

  pobi::ProviderContainer& container_;
  bool months_;
  QString query_;
  QList<RoleFilter> roles_;
  bool busy_ = false;
  pobi::WatchScope* watch_ = nullptr;
  GlassSearchField* search_ = nullptr;
  QWidget* pdfSlot_ = nullptr;
  PdfSquare* pdf_ = nullptr;
  QWidget* pills_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  PerformanceList shown_;
  QWidget* tabsSlot_ = nullptr;
  QWidget* peopleHost_ = nullptr;
  QWidget* monthsHost_ = nullptr;
  QWidget* monthsTab_ = nullptr;
  bool tabsShown_ = false;
  bool monthsShownNow_ = false;
};

}  // namespace app
