/*
 * Lays out the recording controls in one row and shows the elapsed time it is told. The two
 * callbacks are moved straight into the Cancel and send buttons, so the bar itself holds no
 * recording state; only the clock's label is kept, for setElapsed() to rewrite.
 */
#include "app/features/chat/ui/conversation/recording_bar.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>

namespace app {

// 75 gives 75 / 60 = 1 and 75 % 60 = 15, so "1:15"; 5 gives "0:05", the zero coming from the fill
// to width 2.
QString clockLabel(int seconds) {
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

RecordingBar::RecordingBar(std::function<void()> onCancel, std::function<void()> onSend, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("chat-recording-bar"));
  const AppLocalizations& t = uiTexts(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 10, 8);
  row->setSpacing(0);
  auto* dot = new QWidget;
  dot->setFixedSize(10, 10);
  // The colour is read on each paint, so a theme change shows at the next repaint.
  paintBehind(dot, [](QPainter& p, QWidget& w) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().danger);
    p.drawEllipse(QRectF(w.rect()));
  });
  row->addWidget(dot, 0, Qt::AlignVCenter);
  row->addSpacing(10);
  clock_ = new StyledText(clockLabel(0), [] {
    TextStyle s = AppType::style(600, 16, AppTheme::colors().inkText, 1.2);
    // Digits of equal width keep the clock from shifting sideways as the seconds change.
    s.tabularFigures = true;
    return s;
  });
  clock_->setObjectName(QStringLiteral("chat-record-clock"));
  row->addWidget(clock_, 0, Qt::AlignVCenter);
  // Takes up the free width, which holds Cancel and send at the end edge however long the clock
  // grows.
  row->addStretch(1);
  auto* cancelText = new StyledText(t.commonCancel(), [] { return AppType::style(600, 15, AppTheme::colors().deepBrass); });
  cancelText->setAlignment(Qt::AlignCenter);
  // The side margins lie inside the button, so they widen what can be tapped and not just the gap.
  cancelText->setContentsMargins(12, 0, 12, 0);
  auto* cancel = new PressFeedback(cancelText, PressKind::pill);
  cancel->setObjectName(QStringLiteral("chat-record-cancel"));
  cancel->setMinimumHeight(48);
  cancel->setOnTap(std::move(onCancel));
  row->addWidget(cancel, 0, Qt::AlignVCenter);
  row->addSpacing(6);
  auto* disc = new QWidget;
  disc->setFixedSize(48, 48);
  paintBehind(disc, [](QPainter& p, QWidget& w) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().ink);
    // The drawn circle is 40 wide inside a 48 widget: the 4 around it take taps as well and match
    // Cancel's minimum height.
    const QRectF c(4, 4, 40, 40);
    p.drawEllipse(c);
    LumoIcon::paint(p, c, LumoGlyph::arrowUp, AppTheme::colors().gold, 20);
  });
  auto* send = new PressFeedback(disc, PressKind::pill);
  send->setObjectName(QStringLiteral("chat-record-send"));
  // The disc is only painted and has no text, so the name must be given for screen readers.
  send->setAccessibleName(t.assistantSend());
  send->setToolTip(t.assistantSend());
  send->setOnTap(std::move(onSend));
  row->addWidget(send, 0, Qt::AlignVCenter);
}

// Takes the total so far, not a step, so a late or skipped tick leaves no error behind.
void RecordingBar::setElapsed(int seconds) { clock_->setText(clockLabel(seconds)); }

}  // namespace app
