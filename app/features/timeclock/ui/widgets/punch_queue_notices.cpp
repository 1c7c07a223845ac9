/*
 * Two notices about the offline punch queue, each watching one provider through a WatchScope and
 * rebuilding a single card when the watched answer differs from what it shows. Both pass the
 * finished card to swapCard, which also hides the whole widget when there is none. Actions travel
 * the other way: one button starts a sync, the other clears the refused punches and invalidates
 * their provider, and the new answer comes back through render(). The layout has to exist before
 * rebuildNow(), since the first render may already add a card to it.
 */
#include "app/features/timeclock/ui/widgets/punch_queue_notices.h"

#include "app/core/widgets/housekeeping/widgets/waiting_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

// The small amber tile with the cloud-off glyph.
class WaitingTile : public QWidget {
 public:
  WaitingTile() { setFixedSize(36, 36); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor amber = AppTheme::colors().amber;
    fillRounded(p, rect(), 10, AppTheme::alpha(amber, 0.14));
    // The glyph is centred: 8 + 20 + 8 fills the 36 of the tile.
    LumoIcon::paint(p, QRectF(8, 8, 20, 20), LumoGlyph::wifiOff, amber, 20, {}, layoutDirection());
  }
};

// Replaces the shown card; the old one goes on the next turn of the event loop.
void swapCard(QWidget* owner, QWidget*& card, QWidget* next) {
  // deleteLater leaves the old card in the layout for a moment, so it is hidden first to free its
  // room. Deleting it on the spot could destroy a button whose click is still being delivered.
  if (card) {
    card->hide();
    card->deleteLater();
  }
  card = next;
  if (next) owner->layout()->addWidget(next);
  // Hiding the owner also takes away its 12 px bottom margin, so an empty notice leaves no gap in
  // the column.
  owner->setVisible(next != nullptr);
}

}  // namespace

// ---- PendingPunchBanner

PendingPunchBanner::PendingPunchBanner(pobi::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("punch-pending"));
  // A first count of 0 makes render() return before it reaches swapCard, so the banner has to
  // start hidden here.
  hide();
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 12);
  watch_ = new pobi::WatchScope(this, container, [this] { render(); });
  watch_->rebuildNow();
}

QString PendingPunchBanner::text() const { return text_ ? text_->text() : QString(); }

void PendingPunchBanner::syncNow() { (void)syncPendingPunches(watch_->container()); }

void PendingPunchBanner::render() {
  const pobi::AsyncValue<QList<PendingPunch>> value = watch_->watch(pendingPunchesProvider);
  const int count = value.valueOrNull() ? int(value.valueOrNull()->size()) : 0;
  // The card is kept when the count is unchanged and its presence agrees with it: 2 after 2 does
  // nothing, 3 after 2 builds a new card. An answer without a value counts as 0 and removes the
  // card.
  if (count == count_ && (card_ != nullptr) == (count > 0)) return;
  count_ = count;
  if (count == 0) {
    // The label belongs to the card about to be deleted, so the pointer is dropped first; text()
    // then answers an empty string.
    text_ = nullptr;
    return swapCard(this, card_, nullptr);
  }
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  h->addWidget(new WaitingTile);
  text_ = new StyledText(t.syncPending(count), [] { return AppType::style(500, 14, AppTheme::colors().inkText, 1.35); });
  text_->setObjectName(QStringLiteral("punch-pending-text"));
  h->addWidget(text_, 1, Qt::AlignVCenter);
  auto* now = new CardTextButton(t.syncNow());
  now->setObjectName(QStringLiteral("punch-sync-now"));
  now->setMaximumWidth(140);
  connect(now, &QAbstractButton::clicked, this, [this] { syncNow(); });
  h->addWidget(now);
  swapCard(this, card_, new SectionCard(row, std::nullopt, nullptr, {}, 14));
}

// ---- DroppedPunchNotice

DroppedPunchNotice::DroppedPunchNotice(pobi::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("punch-dropped-notice"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 12);
  watch_ = new pobi::WatchScope(this, container, [this] { render(); });
  watch_->rebuildNow();
}

QString DroppedPunchNotice::sentence(const DroppedPunch& punch, const AppLocalizations& t) {
  const QString time = formatWallPattern(OrgClock::local(punch.at), QStringLiteral("EEE d MMM, HH:mm"), t.localeName());
  // Both parts must match: a clock-in refused with the same code still gets the general sentence,
  // which carries the reason.
  if (punch.kind == PunchKind::clockOut && punch.code == QStringLiteral("TK007")) return t.punchDroppedMandatory(time);
  return t.punchDroppedNotice(time, punch.reason);
}

QStringList DroppedPunchNotice::sentences() const {
  QStringList out;
  const AppLocalizations& t = AppLocalizations::of(this);
  for (const DroppedPunch& p : shown_) out << sentence(p, t);
  return out;
}

void DroppedPunchNotice::dismiss() {
  pobi::ProviderContainer& c = watch_->container();
  try {
    if (const auto queue = c.read(punchQueueProvider)) queue->clearDropped();
  } catch (...) {
    return;  // the list stays, and the button can be pressed again
  }
  // shown_ is left alone here. The invalidated provider answers again, and render() takes the card
  // away once that list is empty.
  c.invalidate(droppedPunchesProvider);
}

void DroppedPunchNotice::render() {
  const pobi::AsyncValue<QList<DroppedPunch>> value = watch_->watch(droppedPunchesProvider);
  const QList<DroppedPunch> dropped = value.valueOrNull() ? *value.valueOrNull() : QList<DroppedPunch>{};
  // Without built_, a first empty list would equal the still empty shown_ and return here, and
  // swapCard would never hide the widget.
  if (built_ && dropped == shown_) return;
  built_ = true;
  shown_ = dropped;
  if (dropped.isEmpty()) return swapCard(this, card_, nullptr);
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* content = new QWidget;
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  for (const DroppedPunch& p : dropped) {
    auto* line = new StyledText(sentence(p, t), [] { return AppType::style(500, 14, AppTheme::colors().danger, 1.4); });
    v->addWidget(line);
  }
  auto* ok = new CardTextButton(t.commonOk());
  ok->setObjectName(QStringLiteral("punch-dropped-ok"));
  connect(ok, &QAbstractButton::clicked, this, [this] { dismiss(); });
  auto* foot = new QHBoxLayout;
  foot->addStretch(1);
  foot->addWidget(ok);
  v->addLayout(foot);
  auto* card = new SectionCard(content);
  card->setObjectName(QStringLiteral("punch-dropped"));
  swapCard(this, card_, card);
}

}  // namespace app
