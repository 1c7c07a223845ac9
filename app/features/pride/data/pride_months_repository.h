#pragma once
// Month records and team highlights read through the backend client. The backend scopes every call to
// the signed-in member's organisation and decides who may read whose month.

#include "app/features/pride/data/pride_months.h"
#include "platform/backend/backend_client.h"

#include <QCoroTask>

namespace app {

class PrideMonthsRepository {
 public:
  explicit PrideMonthsRepository(pobi::BackendClient* client) : client_(client) {}

  [[nodiscard]] QCoro::Task<std::optional<TeamHighlights>> homeHighlights() const;
  // `month` is the first day of the month.
  [[nodiscard]] QCoro::Task<std::optional<TeamHighlights>> highlights(QDate month) const;
  // Rows without a month or member are dropped; a non-list answer or entry fails the read.
  [[nodiscard]] QCoro::Task<QList<OrgMonthRow>> orgMonths(QDate month) const;
  [[nodiscard]] QCoro::Task<std::optional<PersonMonth>> personMonth(QString userId, QDate month) const;
  [[nodiscard]] QCoro::Task<std::optional<PersonMonth>> myMonth(QDate month) const;

 private:
  pobi::BackendClient* client_;
};

}  // namespace app
