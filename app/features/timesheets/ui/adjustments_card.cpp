/*
 * Draws the adjustments of a timesheet as a card with totals at the top, a row for each and the
 * add buttons at the foot. The constructor builds it all once from the options, so changed data
 * needs a new card. Row sums come from moneyOf(), which works a percent out against the same gross
 * pay that the deductions total uses. Taps go out through the callbacks in the options, and the
 * card changes no data itself.
 */
#include "app/features/timesheets/ui/adjustments_card.h"

#include "app/core/domain/timesheets/logic/pay_math.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/money/money.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/pay_sheet_pieces.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

// U+2212, the real minus sign, which matches the width of "+" in most fonts where a hyphen is
// shorter.
const QChar kAdjMinus(0x2212);

// The style callback copies its values because the text may ask for its style long after this
// function has returned.
StyledText* adjText(const QString& text, int weight, double size, QColor colour, const QString& key = {}) {
  auto* s = new StyledText(text, [weight, size, colour] { return AppType::style(weight, size, colour); });
  if (!key.isEmpty()) s->setObjectName(key);
  return s;
}

}  // namespace

QString AdjustmentsCard::percentText(qint64 hundredths) {
  // A negative input shows as "0", which also keeps the remainder below from being negative.
  hundredths = std::max<qint64>(hundredths, 0);
  const qint64 whole = hundredths / 100, rest = hundredths % 100;
  if (rest == 0) return QString::number(whole);
  // The padding to two digits keeps the place value: 1205 leaves a rest of 5, which must become
  // "05" for "12.05" and not "12.5".
  QString digits = QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
  // One chop is enough, since a rest of 00 has already returned: 1250 gives "50", then "5".
  if (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
  return QString::number(whole) + QLatin1Char('.') + digits;
}

QString AdjustmentsCard::moneyOf(const PayAdjustment& a, qint64 grossPence) {
  // The sign is taken from the direction and put in front of the pence, for a percent both before
  // the figure and inside the brackets.
  const qint64 pence = adjustmentPence(a, grossPence);
  const QString sign = a.direction == AdjustmentDirection::bonus ? QStringLiteral("+") : QString(kAdjMinus);
  const AppLocalizations& t = uiTexts();
  if (a.kind == AdjustmentKind::amount) return sign + moneyIn(t, pence);
  return sign + percentText(a.percent.value_or(0)) + QStringLiteral("% (") + sign + moneyIn(t, pence) +
         QLatin1Char(')');
}

AdjustmentsCard::AdjustmentsCard(Options o, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("adjustments-card"));
  const AppLocalizations& t = uiTexts(this);
  const Timesheet& ts = o.timesheet;
  const AdjustedPay totals = applyAdjustments(ts.adjustments, ts.grossPence);
  const QColor red = AppTheme::colors().danger, green = AppTheme::colors().confirmGreen;
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(0);

  auto* title = adjText(t.adjTitle(), 600, 17, AppTheme::colors().inkText);
  // Without adjustments the desktop puts the short note under the title, and other layouts put it
  // at the end of the title's line.
  if (ts.adjustments.isEmpty()) {
    auto* none = adjText(t.adjNoneShort(), 400, 14, AppTheme::colors().muted, QStringLiteral("adj-none"));
    if (pobi::Desktop::of(this)) {
      col->addWidget(title);
      col->addSpacing(4);
      col->addWidget(none);
    } else {
      auto* head = new QHBoxLayout;
      head->addWidget(title, 1);
      head->addWidget(none);
      col->addLayout(head);
    }
  } else {
    auto* head = new QHBoxLayout;
    head->setSpacing(0);
    head->addWidget(title, 1);
    // A total appears only when it is above zero, and the gap between the two only when both are
    // there, so a lone total sits flush at the edge.
    if (totals.deductionsPence > 0)
      head->addWidget(adjText(kAdjMinus + moneyIn(t, totals.deductionsPence), 600, 15, red,
                              QStringLiteral("adj-total-deductions")));
    if (totals.deductionsPence > 0 && ts.bonusesPence() > 0) head->addSpacing(8);
    if (ts.bonusesPence() > 0)
      head->addWidget(adjText(QStringLiteral("+") + moneyIn(t, ts.bonusesPence()), 600, 15, green,
                              QStringLiteral("adj-total-bonuses")));
    col->addLayout(head);
  }
  col->addSpacing(6);

  for (const PayAdjustment& a : ts.adjustments) {
    const bool bonus = a.direction == AdjustmentDirection::bonus;
    const QColor tone = bonus ? green : red;
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    row->addWidget(new PayGlyphTile(bonus ? LumoGlyph::plusCircle : LumoGlyph::minusCircle, 36, 18, 10,
                                    [bonus] { return bonus ? AppTheme::colors().confirmWell : AppTheme::colors().dangerWell; },
                                    [tone] { return tone; }),
                   0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QString first = moneyOf(a, ts.grossPence);
    if (a.reason) first += QStringLiteral(" · ") + *a.reason;
    texts->addWidget(adjText(first, 600, 15, tone, QStringLiteral("adj-row-title")));
    QString second = formatWallPattern(WallTime(a.workDate), QStringLiteral("EEE d MMM"), t.localeName());
    // An entry with no author gets no name at all. An author missing from the profiles, or one
    // without a name, is shown as the general "someone" text.
    if (a.createdBy) {
      const auto author = o.profiles.constFind(*a.createdBy);
      const std::optional<QString> name = author != o.profiles.constEnd() ? author->name() : std::nullopt;
      second += QStringLiteral(" · ") + t.ratingsByName(name.value_or(t.commonSomeone()));
    }
    texts->addWidget(adjText(second, 400, 13, AppTheme::colors().muted, QStringLiteral("adj-row-line")));
    row->addLayout(texts, 1);
    // The outermost widget of the row: the plain body, or the press wrapper around it when
    // removing is possible. The layout and the object name both go to this one.
    QWidget* shown = body;
    if (o.onRemove) {
      auto* bin = new PressFeedback(new LumoIcon(LumoGlyph::binOpen, 19, AppTheme::colors().faint), PressKind::pill);
      bin->setObjectName(QStringLiteral("adj-remove-") + a.id);
      bin->setToolTip(t.commonRemove());
      // Holds its own copies of the callback and the adjustment, because the options are gone once
      // the constructor ends. The bin and the long press share it.
      const auto remove = [onRemove = o.onRemove, a] { onRemove(a); };
      bin->setOnTap(remove);
      row->addWidget(bin, 0, Qt::AlignVCenter);
      auto* press = new PressFeedback(body, PressKind::row);
      press->setOnLongPress(remove);
      shown = press;
    }
    shown->setObjectName(QStringLiteral("adj-row-") + a.id);
    col->addWidget(shown);
  }

  if (o.onAdd) {
    col->addSpacing(14);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // Copied for the same reason as the remove action: the buttons outlive the options.
    const auto onAdd = o.onAdd;
    auto* deduct = new ActionPill(t.dedAdd(), [onAdd] { onAdd(AdjustmentDirection::deduction); }, LumoGlyph::minusCircle, true);
    deduct->setObjectName(QStringLiteral("adj-add-deduction"));
    auto* bonus = new ActionPill(t.adjAddBonus(), [onAdd] { onAdd(AdjustmentDirection::bonus); }, LumoGlyph::plusCircle, true);
    bonus->setObjectName(QStringLiteral("adj-add-bonus"));
    const bool desktop = pobi::Desktop::of(this);
    // On the desktop the pills keep their own width, at least 128, and the stretch after them
    // pushes them to the leading side. Elsewhere an equal stretch of 1 shares the full width
    // between them.
    for (QWidget* b : {static_cast<QWidget*>(deduct), static_cast<QWidget*>(bonus)}) {
      if (desktop) b->setMinimumWidth(128);
      buttons->addWidget(b, desktop ? 0 : 1);
    }
    if (desktop) buttons->addStretch(1);
    col->addLayout(buttons);
  }
}

void AdjustmentsCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // Half a pixel of inset puts the 1 wide line in the middle of the pixel row, so it is drawn
  // sharp and whole at the edge.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  p.fillPath(path, AppTheme::colors().surface);
  p.setPen(QPen(AppTheme::colors().hairline, 1));
  p.drawPath(path);
}

}  // namespace app
