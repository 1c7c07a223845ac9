/*
 * Lays out a worker's pay balance once, in the constructor, from the Options it is given; there is
 * no update method, so new figures need a new card. Periods and settlements are merged into one
 * list of movements, which feeds the latest rows, the day since money is owed and the choice of
 * hint. The balance itself comes from its own option, and a missing one is kept apart from zero in
 * the headline. The helpers above the constructor build the labels, the headline pill and the
 * rows.
 */
#include "app/features/timesheets/ui/pay_balance_card.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/money/money.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// The style callback holds the colour by value, so a label keeps the colour chosen when it was
// built. A key, when given, becomes the object name.
StyledText* balText(const QString& text, int weight, double size, QColor colour, const QString& key = {}) {
  auto* s = new StyledText(text, [weight, size, colour] { return AppType::style(weight, size, colour); });
  if (!key.isEmpty()) s->setObjectName(key);
  return s;
}

// A calendar date needs no time zone step, unlike the instants below, which go through orgLocal().
QString balDayText(QDate d, const AppLocalizations& t) {
  return formatWallPattern(WallTime(d), QStringLiteral("d MMM"), t.localeName());
}

// The rounded headline of the title row: what the balance is, in its colours.
class BalHeadlinePill : public QWidget {
 public:
  BalHeadlinePill(const QString& text, QColor ink, QColor fill, bool tick) : ink_(ink), fill_(fill) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 0, 12, 0);
    h->setSpacing(4);
    if (tick) h->addWidget(new LumoIcon(LumoGlyph::tickLight, 14, ink), 0, Qt::AlignVCenter);
    auto* label = balText(text, 600, 13, ink, QStringLiteral("bal-headline"));
    label->setNoWrap(true);
    h->addWidget(label, 0, Qt::AlignVCenter);
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The radius of 14 is half the fixed height of 28, which makes both ends half circles.
    path.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(path, fill_);
  }

 private:
  QColor ink_, fill_;
};

QWidget* balMovementRow(const PayMovement& m, const std::function<void(DateRange)>& onOpen) {
  const bool lock = m.kind == PayMovementKind::lock;
  const AppColorRoles& c = AppTheme::colors();
  auto* body = new QWidget;
  auto* h = new QHBoxLayout(body);
  h->setContentsMargins(0, 8, 0, 8);
  h->setSpacing(0);
  h->addWidget(lock ? new PayBadge(LumoGlyph::lockClosed, c.amber, AppTheme::alpha(c.amber, 0.16), 36, false)
                    : new PayBadge(LumoGlyph::banknote, c.confirmGreen, c.confirmWell, 36, false),
               0, Qt::AlignVCenter);
  h->addSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(balText(m.title, 600, 16, c.inkText));
  texts->addWidget(balText(m.subtitle, 400, 13, c.muted));
  h->addLayout(texts, 1);
  h->addSpacing(8);
  // The amount is printed as stored, with no minus put before a payment; colour and badge tell the
  // two kinds apart.
  auto* amount = balText(moneyIn(uiTexts(), m.pence), 600, 16, lock ? c.deepBrass : c.confirmGreen);
  amount->setNoWrap(true);
  h->addWidget(amount, 0, Qt::AlignVCenter);
  // Opening a period needs an approval row, a known range and a handler. If one is missing, the
  // row has no chevron and its press area is disabled.
  const bool tappable = lock && m.range && onOpen;
  if (tappable) h->addWidget(new LumoIcon(LumoGlyph::chevronNext, 20, c.faint), 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(body, PressKind::row);
  press->setObjectName(lock ? QStringLiteral("bal-lock-row") : QStringLiteral("bal-payment-row"));
  press->setEnabled(tappable);
  // tappable has already proved that m.range holds a value. The range is copied into the closure
  // because the movement belongs to a list local to the constructor, while the row lives on.
  if (tappable) press->setOnTap([onOpen, range = *m.range] { onOpen(range); });
  return press;
}

}  // namespace

PayBalanceCard::PayBalanceCard(Options o, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pay-balance-card"));
  const AppLocalizations& t = uiTexts(this);
  const AppColorRoles& c = AppTheme::colors();
  const QString zone = OrgClock::timezone();
  // Times are shown in the zone given by OrgClock, so they do not depend on the zone set on the
  // device.
  const QList<PayMovement> movements = pay_movements::payMovements(
      t, o.periods, o.settlements, [&t, zone](const pobi::Instant& at) {
        return formatWallPattern(orgLocal(at, zone), QStringLiteral("d MMM, HH:mm"), t.localeName());
      });
  // Stays empty until the balance has loaded. Owed 50000 and paid 30000 gives 20000 still owed;
  // paid 60000 gives -10000, which means paid ahead.
  const std::optional<qint64> balance = o.balance ? std::optional(o.balance->owed - o.balance->paid) : std::nullopt;
  const qint64 pending = o.unapproved ? o.unapproved->pence.value_or(0) : 0;
  // Later code relies on this flag before dereferencing both options: pending can reach 1 only if
  // o.unapproved is set, and the balance is tested here directly.
  const bool hasPending = pending >= 1 && balance.has_value();
  // The balance decides whether to ask, but the day is worked out from the movements, so it can
  // still be empty when those do not add up to a debt.
  const std::optional<pobi::Instant> since =
      balance.value_or(0) >= 1 ? pay_movements::owedSince(movements) : std::nullopt;
  // Why a payment cannot be recorded yet. Once a period is approved the headline says where the
  // balance stands ("Settled", "paid ahead"), and asking for a first approval would contradict it.
  const bool approvedAny = std::any_of(movements.begin(), movements.end(),
                                       [](const PayMovement& m) { return m.kind == PayMovementKind::lock; });
  // A balance that is still loading counts as 0 here, so the hint can show then too.
  const bool nothingOwedHint = o.canRecord && balance.value_or(0) < 1 && !approvedAny;

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(0);

  // The title and the headline pill, which opens the history.
  QString headline;
  // These starting values are the look of an unknown balance; the settled case keeps the sand fill
  // and changes just the ink and the tick.
  QColor ink = c.muted, fill = c.sand;
  bool tick = false;
  if (!balance) {
    headline = QStringLiteral("\u2014");
  } else if (*balance >= 1) {
    headline = hasPending ? t.balApprovedOwed(moneyIn(t, *balance)) : t.balOwed(moneyIn(t, *balance));
    ink = c.deepBrass;
    fill = AppTheme::alpha(c.amber, 0.16);
  } else if (*balance < 0) {
    // The negative balance is negated because the wording already says ahead: -2500 is printed as
    // an amount of 2500.
    headline = hasPending ? t.balApprovedAhead(moneyIn(t, -*balance)) : t.balAhead(moneyIn(t, -*balance));
    ink = c.confirmGreen;
    fill = c.confirmWell;
  } else {
    headline = hasPending ? t.balApprovedSettled() : t.balSettled();
    ink = c.inkText;
    tick = true;
  }
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(balText(t.balTitle(), 600, 17, c.inkText), 1, Qt::AlignVCenter);
  auto* pill = new PressFeedback(new BalHeadlinePill(headline, ink, fill, tick), PressKind::pill);
  pill->setObjectName(QStringLiteral("bal-pill"));
  pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (o.onHistory) pill->setOnTap(o.onHistory);
  head->addWidget(pill, 0, Qt::AlignVCenter);
  col->addLayout(head);

  const auto small = [&c](const QString& text, const QString& key) { return balText(text, 400, 13, c.muted, key); };
  if (balance.value_or(0) > 0) {
    col->addSpacing(6);
    col->addWidget(small(t.balOwedInAllLine(), QStringLiteral("bal-owed-line")));
  }
  if (hasPending) {
    col->addSpacing(10);
    auto* now = new QHBoxLayout;
    now->setSpacing(10);
    now->addWidget(balText(t.balNow(), 500, 15, c.inkText), 1, Qt::AlignBaseline);
    // What would be owed if the unapproved work counted as well. With a balance of -2000 and 5000
    // pending this shows 3000, and the line below names the two parts, 2000 ahead and 5000 of
    // work.
    auto* figure = new StyledText(moneyIn(t, pending + *balance), [] {
      TextStyle s = AppType::style(600, 22, AppTheme::colors().inkText);
      s.letterSpacing = -0.44;
      s.tabularFigures = true;
      return s;
    });
    figure->setObjectName(QStringLiteral("bal-now"));
    figure->setNoWrap(true);
    now->addWidget(figure, 0, Qt::AlignBaseline);
    col->addLayout(now);
    const QString first = *balance < 0 ? t.balAhead(moneyIn(t, -*balance)) : t.balNowApprovedPart(moneyIn(t, *balance));
    const QString range = balDayText(o.unapproved->from, t) + QStringLiteral(" \u2013 ") + balDayText(o.unapproved->to, t);
    col->addWidget(small(first + QStringLiteral(" · ") + t.balNowWorkPart(moneyIn(t, pending), range),
                         QStringLiteral("bal-now-parts")));
  }
  if (since) {
    col->addSpacing(4);
    col->addWidget(small(t.balOwedSince(formatWallPattern(orgLocal(*since, zone), QStringLiteral("d MMM"), t.localeName())),
                         QStringLiteral("bal-since")));
  }

  col->addSpacing(6);
  if (movements.isEmpty()) {
    // With no movements the hint joins the empty text in one label; with movements it gets its own
    // label under the rows. Either way a single widget carries the bal-nothing-owed name.
    const QString empty = nothingOwedHint ? t.balEmpty() + QStringLiteral(". ") + t.balNothingOwed() : t.balEmpty();
    col->addWidget(small(empty, nothingOwedHint ? QStringLiteral("bal-nothing-owed") : QStringLiteral("bal-empty")));
  } else {
    // The list is sorted newest first, so the first three are the latest. The template argument is
    // needed because the literal and size() have different types.
    for (int i = 0; i < std::min<qsizetype>(3, movements.size()); ++i) {
      if (i > 0) col->addWidget(new FrameRule);
      col->addWidget(balMovementRow(movements[i], o.onOpenPeriod));
    }
    if (nothingOwedHint) col->addWidget(small(t.balNothingOwed(), QStringLiteral("bal-nothing-owed")));
  }

  col->addSpacing(14);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  const bool desktop = pobi::Desktop::of(this);
  // On desktop the buttons keep their natural width, at least 128, and the stretch added last
  // takes up the rest. Elsewhere they share the row by weight, so 230 free pixels split into
  // roughly 100 for history and 130 for record.
  const auto place = [&](QWidget* b, int flex) {
    if (desktop) b->setMinimumWidth(128);
    buttons->addWidget(b, desktop ? 0 : flex);
  };
  // The pill is shown even without a handler; an empty lambda then makes a tap do nothing.
  auto* history = new ActionPill(t.commonHistory(), o.onHistory ? o.onHistory : [] {}, LumoGlyph::historyClock, true);
  history->setObjectName(QStringLiteral("bal-history"));
  place(history, 10);
  if (o.canRecord) {
    auto* record = new ActionPill(t.balRecord(), o.onRecord ? o.onRecord : [] {}, LumoGlyph::banknote, true);
    record->setObjectName(QStringLiteral("bal-record"));
    // Needs at least one penny owed, so the button is disabled while the balance loads, when it is
    // settled and when the worker is paid ahead.
    record->setEnabled(balance.value_or(0) >= 1);
    place(record, 13);
  }
  if (desktop) buttons->addStretch(1);
  col->addLayout(buttons);
}

void PayBalanceCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half pixel inset keeps the one pixel outline fully inside the widget; drawn on the bare
  // edge, half of it would be cut off.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  p.fillPath(path, AppTheme::colors().surface);
  p.setPen(QPen(AppTheme::colors().hairline, 1));
  p.drawPath(path);
}

}  // namespace app
