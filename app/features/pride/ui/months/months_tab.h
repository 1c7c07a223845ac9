#pragma once
// The organisation's month for the office: the month's highlights above a table of people with days,
// services, punctuality and rating; each row opens the person's month; the table exports as a PDF.

#include "app/features/pride/data/pride_months.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class PdfSquare;

class MonthsTab : public QWidget {
  Q_OBJECT
 public:
  explicit MonthsTab(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  // The month before the org-local today until one is picked.
  [[nodiscard]] QDate selectedMonth();
  void setMonth(QDate month);
  // The export; nothing while one runs or while the rows are not loaded.
  QCoro::Task<void> exportPdf();

 private:
  void render();

  pobi::ProviderContainer& container_;
  std::optional<QDate> month_;
  bool busy_ = false;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* content_ = nullptr;
  PdfSquare* pdf_ = nullptr;
};

}  // namespace app
