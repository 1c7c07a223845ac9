/*
 * Turns a list of pauses into a stack of small rows, each a mark beside a line of text. The
 * constructor reads the clock once and hands that instant to pauseLineText, which joins the start
 * and end times with the length that pauseMinutes works out. The rows are built there and then,
 * with no timer, so a running pause keeps the length it had when the widget was made.
 */
#include "app/core/ui/workday/pause_lines.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

QString clockTime(const pobi::Instant& at, const QString& zone, const AppLocalizations& t) {
  return formatWallPattern(orgLocal(at, zone), QStringLiteral("HH:mm"), t.localeName());
}

// A small circle with two bars (running) or a triangle (ended).
class PauseMark : public QWidget {
 public:
  PauseMark(bool running, QWidget* parent = nullptr) : QWidget(parent), running_(running) { setFixedSize(14, 14); }

 protected:
  // The colour is looked up at paint time instead of being kept, so a repaint uses what the theme
  // returns then.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = running_ ? AppTheme::colors().amber : AppTheme::colors().muted;
    p.setPen(QPen(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1, 1, 12, 12));
    if (running_) {
      p.drawLine(QPointF(5.6, 4.8), QPointF(5.6, 9.2));
      p.drawLine(QPointF(8.4, 4.8), QPointF(8.4, 9.2));
    } else {
      QPolygonF tri({QPointF(5.8, 4.6), QPointF(9.6, 7), QPointF(5.8, 9.4)});
      p.setBrush(Qt::NoBrush);
      p.drawPolygon(tri);
    }
  }

 private:
  bool running_;
};

}  // namespace

// Stored seconds win over the two instants, even when both are known. Without them 09:10:00 to
// 09:25:59 is 959 s and gives 15, and a start later than the end counts as 0.
qint64 pauseMinutes(const WorkPause& pause, const QDateTime& now) {
  qint64 seconds;
  if (pause.seconds) {
    seconds = *pause.seconds;
  } else {
    const qint64 endMs = pause.resumedAt ? pause.resumedAt->toDateTime().toMSecsSinceEpoch() : now.toMSecsSinceEpoch();
    seconds = std::max<qint64>(0, (endMs - pause.pausedAt.toDateTime().toMSecsSinceEpoch()) / 1000);
  }
  return seconds < 0 ? 0 : seconds / 60;
}

QString pauseLineText(const WorkPause& pause, const QString& zone, const QDateTime& now, const AppLocalizations& t) {
  const QString first = pause.resumedAt
                            ? t.pauseSpan(clockTime(pause.pausedAt, zone, t), clockTime(*pause.resumedAt, zone, t))
                            : t.pauseStillPaused(clockTime(pause.pausedAt, zone, t));
  const qint64 minutes = pauseMinutes(pause, now);
  // 75 minutes take the hours form as 75 / 60 = 1 and 75 % 60 = 15; exactly 60 gives 1 and 0.
  const QString length =
      minutes < 60 ? t.boardElapsedMinutes(minutes) : t.boardElapsedHours(minutes / 60, minutes % 60);
  return first + QStringLiteral(" · ") + length;
}

PauseLines::PauseLines(QList<WorkPause> pauses, QString zone, QMargins inset, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pause-lines"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(pauses.isEmpty() ? QMargins() : inset);
  column->setSpacing(2);
  // With no pauses both the inset and the height are zero, so the widget adds no height of its own
  // to its parent's layout.
  if (pauses.isEmpty()) {
    setFixedHeight(0);
    return;
  }
  const QDateTime now = pobi::Clock::instance().now();
  const AppLocalizations& t = uiTexts(this);
  for (const WorkPause& pause : pauses) {
    const bool running = !pause.resumedAt;
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("pause-line-") + pause.id);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* mark = new PauseMark(running);
    row->addWidget(mark, 0, Qt::AlignTop);
    // The style function captures running by value, as a reference would point to a loop local
    // that ends with this pass.
    auto* text = new StyledText(pauseLineText(pause, zone, now, t), [running] {
      return AppType::style(400, 13, running ? AppTheme::colors().amber : AppTheme::colors().muted, 1.4, 0.1);
    });
    text->setObjectName(QStringLiteral("pause-line-text"));
    row->addWidget(text, 1);
    column->addWidget(line);
  }
}

}  // namespace app
