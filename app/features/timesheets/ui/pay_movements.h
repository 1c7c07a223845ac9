#pragma once
// A worker's approvals ("locks") and payments as one list, newest first, and the round badge their
// rows wear.
#include "app/core/domain/timesheets/data/pay_records.h"
#include "app/core/ui/glyphs/lumo_icon.h"

#include "platform/backend/instant.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class AppLocalizations;

enum class PayMovementKind { lock, payment };

struct PayMovement {
  pobi::Instant at;
  PayMovementKind kind = PayMovementKind::lock;
  QString title;
  QString subtitle;
  qint64 pence = 0;
  std::optional<DateRange> range;           // locks
  std::optional<PaySettlement> settlement;  // payments
};

namespace pay_movements {

// Locked periods with a lock time and every payment, newest first; `timeText` writes an instant.
[[nodiscard]] QList<PayMovement> payMovements(const AppLocalizations& t, const QList<PayPeriod>& periods,
                                              const QList<PaySettlement>& settlements,
                                              const std::function<QString(const pobi::Instant&)>& timeText);
// Since when the running balance has stayed at a penny or more; none when it ends below one.
[[nodiscard]] std::optional<pobi::Instant> owedSince(const QList<PayMovement>& movements);

}  // namespace pay_movements

class PayBadge : public QWidget {
  Q_OBJECT
 public:
  PayBadge(LumoGlyph glyph, QColor colour, QColor background, double size, bool filled, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {int(size_), int(size_)}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  LumoGlyph glyph_;
  QColor colour_, background_;
  double size_;
  bool filled_;
};

}  // namespace app
