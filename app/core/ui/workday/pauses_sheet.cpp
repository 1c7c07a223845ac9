/*
 * Fills a glass sheet with the pauses of one flat and rebuilds the list when the provider delivers
 * a value. PausesSheet listens to workPausesProvider and passes the value to a SheetAsyncView,
 * whose builder calls pausesList for fresh rows and wraps a card in a scroll area. The listener
 * and the view's callback share one provider key, which the callback invalidates. Lengths are
 * measured to one instant taken per value, so they do not advance between values.
 */
#include "app/core/ui/workday/pauses_sheet.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/feedback/sheet_async_view.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPointer>
#include <QScrollArea>

namespace app {

namespace {

// Only UnknownTimeZone is handled here; anything else orgLocal throws goes on to the caller.
QString wallText(const pobi::Instant& at, const QString& zone, const QString& localeName) {
  WallTime wall;
  try {
    wall = orgLocal(at, zone);
  } catch (const UnknownTimeZone&) {
    // A zone the database does not know shows the times in UTC rather than failing the sheet.
    wall = orgLocal(at, QStringLiteral("UTC"));
  }
  return formatWallPattern(wall, QStringLiteral("HH:mm"), localeName);
}

}  // namespace

// Fractions are dropped twice, first to seconds and then to minutes: 59 min 59.9 s becomes 3599 s
// and then 59. A negative result, whether stored or from an end before the start, becomes 0.
qint64 pauseMinutes(const WorkPause& pause, const pobi::Instant& now) {
  qint64 seconds = 0;
  if (pause.seconds) {
    seconds = *pause.seconds;
  } else {
    const pobi::Instant end = pause.resumedAt.value_or(now);
    seconds = (end.epochMicros() - pause.pausedAt.epochMicros()) / 1'000'000;
  }
  return seconds < 0 ? 0 : seconds / 60;
}

QString pauseLengthText(qint64 minutes, const AppLocalizations& texts) {
  if (minutes < 60) return texts.boardElapsedMinutes(minutes);
  return texts.boardElapsedHours(minutes / 60, minutes % 60);
}

QString pauseTitle(const WorkPause& pause, const QString& zone, const AppLocalizations& texts) {
  const QString from = wallText(pause.pausedAt, zone, texts.localeName());
  if (!pause.resumedAt) return texts.pauseStillPaused(from);
  return texts.pauseSpan(from, wallText(*pause.resumedAt, zone, texts.localeName()));
}

// Keeps the order of the given list. The returned widget has no parent, so the caller must hand it
// to one or delete it.
QWidget* pausesList(const QList<WorkPause>& pauses, const QString& zone, const pobi::Instant& now) {
  const AppLocalizations& texts = AppLocalizations::of(nullptr);
  if (pauses.isEmpty()) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 12);
    auto* none = new StyledText(texts.pausesNone(), [] { return AppType::style(400, 15, AppTheme::colors().muted); });
    none->setObjectName(QStringLiteral("pauses-none"));
    l->addWidget(none);
    return box;
  }
  std::vector<QWidget*> rows;
  for (const WorkPause& pause : pauses) {
    const bool running = !pause.resumedAt;
    auto* leading = new QWidget;
    // The glyph has no layout and is centred by hand: 8 + 20 + 8 = 36. Change these sizes
    // together.
    leading->setFixedSize(36, 36);
    auto* icon = new LumoIcon(running ? LumoGlyph::pauseCircle : LumoGlyph::play, 20,
                              running ? AppTheme::colors().amber : AppTheme::colors().muted, std::nullopt, leading);
    icon->setObjectName(running ? QStringLiteral("pause-running-glyph") : QStringLiteral("pause-ended-glyph"));
    icon->setGeometry(8, 8, 20, 20);
    auto* trailing = new QWidget;
    auto* t = new QHBoxLayout(trailing);
    setStartEndMargins(trailing, t, QMargins(0, 0, 12, 0));
    auto* length = new StyledText(pauseLengthText(pauseMinutes(pause, now), texts),
                                  [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
    length->setObjectName(QStringLiteral("pause-length"));
    length->setNoWrap(true);
    t->addWidget(length);
    FrameRow::Options o;
    o.title = pauseTitle(pause, zone, texts);
    // Any other endedBy value leaves o.line at its default.
    if (pause.endedBy == QLatin1String("finish")) o.line = texts.pauseEndedFinish();
    o.leading = leading;
    o.trailing = trailing;
    o.key = QStringLiteral("pause-row-") + pause.id;
    rows.push_back(new FrameRow(o));
  }
  FrameListCard::Options card;
  card.rows = std::move(rows);
  return new FrameListCard(std::move(card));
}

namespace {

// The sheet's content: the header and the list as the provider delivers it.
class PausesSheet : public QWidget {
 public:
  PausesSheet(pobi::ProviderContainer& container, QString id, QString zone) : zone_(std::move(zone)) {
    setObjectName(QStringLiteral("pauses-sheet"));
    const AppLocalizations& t = AppLocalizations::of(this);
    const PausedWork key{std::move(id), PauseTarget::flat};
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    GlassSheetHeader::Options h;
    h.title = t.pausesTitle();
    column->addWidget(new GlassSheetHeader(h));
    column->addSpacing(8);
    QPointer<PausesSheet> self(this);
    pobi::ProviderContainer* c = &container;
    // The callback copies the key but keeps the container by pointer, so the container must
    // outlive this view. The view also has to exist before the listen below, whose callback writes
    // to it.
    view_ = new SheetAsyncView(&AppLocalizations::pausesFailed, [c, key] { c->invalidate(workPausesProvider(key)); });
    column->addWidget(view_, 1);
    sub_ = container.listen(
        workPausesProvider(key),
        [this](const pobi::AsyncValue<QList<WorkPause>>& value) {
          // The running pause's length is measured to this build.
          const pobi::Instant now = pobi::Instant::now();
          view_->setValue<QList<WorkPause>>(value, [this, now](const QList<WorkPause>& pauses) {
            return scrolled(pausesList(pauses, zone_, now));
          });
        },
        true);
  }

 private:
  // The card is recognised by its object name, so a changed name would leave it without scrolling.
  // The box for an empty list is returned as it is.
  static QWidget* scrolled(QWidget* list) {
    if (list->objectName() == QLatin1String("frame-list-card")) {
      auto* scroll = new QScrollArea;
      scroll->setFrameShape(QFrame::NoFrame);
      scroll->setWidgetResizable(true);
      scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      scroll->setAutoFillBackground(false);
      scroll->viewport()->setAutoFillBackground(false);
      scroll->setWidget(list);
      // This comes after setWidget because QScrollArea turns on the widget's background fill when
      // it takes it.
      list->setAutoFillBackground(false);
      // A card 300 high asks for 300; one 900 high asks for 420, and the rest is reached by
      // scrolling.
      scroll->setMinimumHeight(std::min(list->sizeHint().height(), 420));
      return scroll;
    }
    return list;
  }
  QString zone_;
  SheetAsyncView* view_;
  // Declared last and so destroyed first, while zone_, which the callback reads, still exists.
  pobi::Subscription sub_;
};

}  // namespace

// The id and zone are taken by value, so the coroutine owns them; the container is a reference and
// must stay alive until the sheet closes.
QCoro::Task<void> showPausesSheet(QWidget* context, pobi::ProviderContainer& container, QString id, QString zone) {
  auto* body = new PausesSheet(container, std::move(id), std::move(zone));
  co_await showLiquidGlassSheetResult(context, body);
}

}  // namespace app
