/*
 * Merges approved periods and payments into one list, newest first, and works out from such a list
 * since when money has been owed. An approval adds to the debt and a payment lowers it.
 * owedSince() sorts its own copy from oldest to newest, so it can take the list as payMovements()
 * returns it. PayBadge draws the round icon used beside these entries.
 */
#include "app/features/timesheets/ui/pay_movements.h"

#include "app/core/money/money.h"
#include "app/core/time/icu_patterns.h"
#include "app/l10n/app_localizations.h"

#include <QPainter>

#include <algorithm>

namespace app {

namespace pay_movements {

QList<PayMovement> payMovements(const AppLocalizations& t, const QList<PayPeriod>& periods,
                                const QList<PaySettlement>& settlements,
                                const std::function<QString(const pobi::Instant&)>& timeText) {
  QList<PayMovement> out;
  const auto day = [&t](QDate d) { return formatWallPattern(WallTime(d), QStringLiteral("d MMM"), t.localeName()); };
  for (const PayPeriod& p : periods) {
    // A period that is not locked, or has no lock time, has no place on the timeline and is left
    // out.
    if (p.status != PayPeriodStatus::locked || !p.lockedAt) continue;
    // The amount is the net pay, or the total pay if there is no net figure, or 0 if both are
    // missing.
    out.append(PayMovement{.at = *p.lockedAt,
                           .kind = PayMovementKind::lock,
                           .title = day(p.startDate) + QStringLiteral(" – ") + day(p.endDate),
                           .subtitle = t.balApprovedAt(timeText(*p.lockedAt)),
                           .pence = p.netPay.value_or(p.totalPay.value_or(0)),
                           .range = p.range()});
  }
  for (const PaySettlement& s : settlements) {
    // A note takes precedence over the text for a payment tied to a period; with neither, the
    // subtitle is just the time.
    QStringList parts;
    if (s.note) parts << *s.note;
    else if (s.periodId) parts << t.balPaidAtLock();
    parts << timeText(s.paidAt);
    out.append(PayMovement{.at = s.paidAt,
                           .kind = PayMovementKind::payment,
                           .title = t.balPaidLine(moneyIn(t, s.amount)),
                           .subtitle = parts.join(QStringLiteral(" · ")),
                           .pence = s.amount,
                           .settlement = s});
  }
  // Approvals were appended first and the sort is stable, so at the same instant an approval stays
  // above a payment.
  std::stable_sort(out.begin(), out.end(), [](const PayMovement& a, const PayMovement& b) { return a.at > b.at; });
  return out;
}

std::optional<pobi::Instant> owedSince(const QList<PayMovement>& movements) {
  QList<PayMovement> oldestFirst = movements;
  // A lock before a payment of the same instant, so a payment made at approval never opens a debt.
  std::stable_sort(oldestFirst.begin(), oldestFirst.end(), [](const PayMovement& a, const PayMovement& b) {
    if (a.at != b.at) return a.at < b.at;
    return a.kind == PayMovementKind::lock && b.kind == PayMovementKind::payment;
  });
  qint64 sum = 0;
  std::optional<pobi::Instant> since;
  for (const PayMovement& m : oldestFirst) {
    sum += m.kind == PayMovementKind::lock ? m.pence : -m.pence;
    // Approving 100 on 1 March sets the day, and paying 40 on the 3rd leaves it. Paying the other
    // 60 on the 5th clears it, so an approval on the 8th starts a new debt from the 8th.
    if (sum < 1) since.reset();
    else if (!since) since = m.at;
  }
  return since;
}

}  // namespace pay_movements

PayBadge::PayBadge(LumoGlyph glyph, QColor colour, QColor background, double size, bool filled, QWidget* parent)
    : QWidget(parent), glyph_(glyph), colour_(colour), background_(background), size_(size), filled_(filled) {
  setFixedSize(int(size), int(size));
  // Clicks pass through to the row the badge sits in.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PayBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Filled means a white glyph on the full colour; otherwise the glyph takes the colour and the
  // circle the background. The glyph is half the badge size, so 18 in a badge of 36.
  p.setBrush(filled_ ? colour_ : background_);
  p.drawEllipse(QRectF(rect()));
  LumoIcon::paint(p, QRectF(rect()), glyph_, filled_ ? QColor(Qt::white) : colour_, size_ / 2, std::nullopt,
                  layoutDirection());
}

}  // namespace app
