/*
 * Builds the summary in one pass in the constructor, from top to bottom: the pay, the hours and
 * counts, the paid split and a footnote. There is no way to update it, so new figures need a new
 * strip. Everything about money depends on showMoney, and the big figure and the footnote also
 * need pay that can be worked out; hours and days are shown either way. An approved period
 * switches the label, amount, formula and deductions to its stored values, while pay_lines words
 * the formula.
 */
#include "app/features/timesheets/ui/widgets/totals_strip.h"

#include "app/core/domain/timesheets/logic/pay_math.h"
#include "app/core/money/money.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/widgets/pay_lines.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace app {

namespace totals_strip {

QString span(QDate start, QDate end) {
  const QLocale locale;
  // Month names come from the default locale, and the year is not shown.
  const QString a = locale.toString(start, QStringLiteral("d MMM"));
  return start == end ? a : a + QStringLiteral(" \u2013 ") + locale.toString(end, QStringLiteral("d MMM"));
}

qint64 payShown(const Timesheet& ts) {
  // The fallback depends on whether a net was stored, not on its size: a stored net of 0 with a
  // total of 5000 shows 0.
  if (ts.approved) return ts.approved->netPay.value_or(ts.approved->totalPay.value_or(0));
  return ts.netPayPence();
}

}  // namespace totals_strip

namespace {

QColor owedBrown() { return AppTheme::colors().deepBrass; }
QColor paidGreen() { return AppTheme::colors().confirmGreen; }

// moneyIn is given the size without its sign, and the minus is put in front: -250 becomes the
// minus sign and moneyIn(250).
QString signedMoney(const AppLocalizations& t, qint64 pence) {
  return pence < 0 ? QStringLiteral("\u2212") + moneyIn(t, -pence) : moneyIn(t, pence);
}

// A one-pixel line with the gap both above and below it, so a gap of 14 takes 29 pixels in all.
// The colour is read once, when the line is built.
QWidget* gapRule(int gap) {
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, gap, 0, gap);
  auto* line = new QWidget;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, AppTheme::colors().hairline);
  line->setPalette(pal);
  v->addWidget(line);
  return box;
}

// An empty colour means the theme's ink, looked up inside the style function. The key becomes the
// object name by which the widget can be found.
QWidget* stat(LumoGlyph glyph, std::optional<QColor> colour, const QString& value, const QString& label,
              const QString& key = {}) {
  auto* box = new QWidget;
  if (!key.isEmpty()) box->setObjectName(key);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  h->addWidget(new LumoIcon(glyph, 18, AppTheme::colors().amber), 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(1);
  auto* v = new StyledText(value, [colour] { return AppType::style(600, 18, colour.value_or(AppTheme::colors().inkText)); });
  v->setShrinkToFit(true);
  col->addWidget(v);
  auto* l = new StyledText(label, [] { return AppType::style(400, 12, AppTheme::colors().muted, 1.3); });
  l->setMaxLines(2);
  col->addWidget(l);
  h->addLayout(col, 1);
  return box;
}

// Lays the items out with equal stretch and puts a thin upright line between neighbours, so three
// items get two lines. The layout makes the new row the parent of the widgets passed in.
QWidget* columns(const std::vector<QWidget*>& items) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      auto* gap = new QWidget;
      // The width is the two margins and the line: 12 + 1 + 12. The three numbers have to change
      // together.
      gap->setFixedWidth(25);
      auto* g = new QHBoxLayout(gap);
      g->setContentsMargins(12, 0, 12, 0);
      auto* line = new QWidget;
      line->setFixedWidth(1);
      line->setAutoFillBackground(true);
      QPalette pal = line->palette();
      pal.setColor(QPalette::Window, AppTheme::colors().hairline);
      line->setPalette(pal);
      g->addWidget(line);
      h->addWidget(gap);
    }
    h->addWidget(items[i], 1);
  }
  return row;
}

QString unknownText(const AppLocalizations& t, PayBasis basis) {
  switch (basis) {
    case PayBasis::hourly: return t.tsNoRate();
    case PayBasis::perFlat: return t.tsUnpricedFlats();
    case PayBasis::perDay: return t.workersNoDayRate();
    case PayBasis::salary: return t.workersNoSalary();
  }
  // Reached only by a value outside the cases above.
  return t.tsNoRate();
}

}  // namespace

TotalsStrip::TotalsStrip(TotalsStripInputs in, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("totals-strip"));
  const AppLocalizations& t = AppLocalizations::of(this);
  // These are references into the constructor's own parameter, which is gone once it returns. The
  // style functions run later, so they must not capture them.
  const Timesheet& ts = in.timesheet;
  const std::optional<PayPeriod>& approved = ts.approved;
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  if (in.showMoney && !ts.payUnknown()) {
    // An approval decides the label first. Without one, any adjustment on the timesheet turns the
    // plain pay label into the net one.
    const QString label = approved ? t.tsApprovedPay() : ts.adjustments.isEmpty() ? t.tsPayForDates() : t.tsNetPay();
    col->addWidget(new StyledText(label.toUpper(), [] { return AppType::style(700, 11, AppTheme::colors().amber, 1.4, 1.54); }));
    auto* big = new StyledText(moneyIn(t, totals_strip::payShown(ts)), [] { return AppType::style(600, 40, {}, 1.15, -1.0); });
    big->setShrinkToFit(true);
    big->setObjectName(QStringLiteral("ts-pay-big"));
    col->addWidget(big);
    const std::optional<QString> formula =
        approved ? pay_lines::approvedFormula(t, *approved) : pay_lines::payFormula(t, ts, in.dayRatePence);
    // No formula means no widget, so the layout keeps no empty row.
    if (formula) {
      auto* f = new StyledText(*formula, [] { return AppType::style(400, 13, AppTheme::colors().muted, 1.35); });
      f->setObjectName(QStringLiteral("ts-pay-formula"));
      col->addWidget(f);
    }
    // A range that is not approved itself may still hold approved periods. These are named so that
    // the reader knows which dates are settled already.
    if (!approved && !ts.lockedInRange.isEmpty()) {
      QStringList spans;
      for (const PayPeriod& p : ts.lockedInRange) spans << totals_strip::span(p.startDate, p.endDate);
      auto* a = new StyledText(t.tsAlreadyApproved(spans.join(QStringLiteral(", "))), [] { return AppType::bodySmall(); });
      a->setObjectName(QStringLiteral("ts-already-approved"));
      col->addSpacing(6);
      col->addWidget(a);
      // This tests that an amount is known, not that it is above zero, so a known amount of 0 is
      // shown too. Without any open dates there is nothing to name and the line is left out.
      if (ts.notApproved && ts.notApproved->pence && !ts.notApproved->runs.isEmpty()) {
        QStringList runs;
        for (const DateRange& r : ts.notApproved->runs) runs << totals_strip::span(r.start, r.end);
        auto* n = new StyledText(t.tsNotApprovedYetFor(moneyIn(t, *ts.notApproved->pence), runs.join(QStringLiteral(", "))),
                                 [] { return AppType::style(400, 13, owedBrown(), 1.35); });
        n->setObjectName(QStringLiteral("ts-not-approved"));
        col->addWidget(n);
      }
    }
    // The rule belongs to the pay block. Without money the strip starts straight at the figures.
    col->addWidget(gapRule(14));
  } else if (in.showMoney) {
    // Money may be seen but cannot be worked out, so the missing piece is named where the amount
    // would stand.
    auto* u = new StyledText(unknownText(t, ts.basis), [] { return AppType::style(600, 15, AppTheme::colors().danger, 1.3); });
    u->setObjectName(QStringLiteral("ts-pay-unknown"));
    col->addWidget(u);
    col->addWidget(gapRule(14));
  }

  // The hours of an approved period are the stored ones, if it has them. The worked days and flats
  // below still come from the timesheet.
  const qint64 minutes = approved && approved->totalMinutes ? *approved->totalMinutes : ts.totalMinutes;
  std::vector<QWidget*> figures{stat(LumoGlyph::clockPlain, {}, formatMinutesClock(minutes), t.tsTotalHours(), QStringLiteral("ts-hours")),
                                stat(LumoGlyph::calendar, {}, QString::number(ts.daysWorked), t.tsWorkedDays(), QStringLiteral("ts-days"))};
  // The third column appears only when some pay goes by the flat, and a missing count then reads
  // as 0.
  if (ts.hasPerFlat)
    figures.push_back(stat(LumoGlyph::houseOutline, {}, QString::number(ts.finishedFlats.value_or(0)), t.tsFlatsFinished(),
                           QStringLiteral("ts-flats")));
  col->addWidget(columns(figures));

  // With nothing owed there is no split to show, not even a paid-in-full line.
  if (in.showMoney && in.paidSplit && in.paidSplit->owed > 0) {
    col->addWidget(gapRule(12));
    // Only an exact 0 counts as paid in full. A negative remainder also shows the two columns,
    // with its minus sign from signedMoney.
    if (in.paidSplit->remaining != 0) {
      col->addWidget(columns({stat(LumoGlyph::banknote, paidGreen(), moneyIn(t, in.paidSplit->paid), t.balPaidTotal(),
                                   QStringLiteral("ts-paid")),
                              stat(LumoGlyph::receipt, owedBrown(), signedMoney(t, in.paidSplit->remaining), t.tsRemaining(),
                                   QStringLiteral("ts-remaining"))}));
    } else {
      auto* row = new QWidget;
      row->setObjectName(QStringLiteral("ts-paid-in-full"));
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(0, 0, 0, 0);
      h->setSpacing(10);
      h->addWidget(new LumoIcon(LumoGlyph::tickLight, 18, paidGreen()));
      h->addWidget(new StyledText(t.tsPaidInFull(), [] { return AppType::style(600, 15, paidGreen()); }), 1);
      col->addWidget(row);
    }
  }

  if (in.showMoney && !ts.payUnknown()) {
    QStringList foot;
    if (!approved && ts.basis == PayBasis::perDay) {
      const std::optional<QString> basis = pay_lines::payBasisLine(t, ts);
      // payFormula itself returns the basis line when the day rate is missing. Comparing the two
      // keeps the same words from standing both under the big figure and in the footnote.
      if (basis && basis != pay_lines::payFormula(t, ts, in.dayRatePence)) foot << *basis;
    }
    // An approved period goes by its stored deductions total, a live range by whether it has
    // adjustments at all.
    if (approved ? approved->deductionsTotal > 0 : !ts.adjustments.isEmpty())
      foot << t.tsAfterDeductions(moneyIn(t, approved ? approved->deductionsTotal : ts.deductionsPence()));
    if (!foot.isEmpty()) {
      col->addSpacing(12);
      auto* sub = new StyledText(foot.join(QStringLiteral(" \u00B7 ")), [] { return AppType::style(400, 12.5, AppTheme::colors().muted, 1.35); });
      sub->setObjectName(QStringLiteral("totals-sub"));
      col->addWidget(sub);
    }
  }
}

}  // namespace app
