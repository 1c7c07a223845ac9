/*
 * Builds a page once from its options, then places the parts by hand in layOut() whenever the
 * window changes size. The top row and the foot keep their own heights and the scroll area takes
 * what is left between them, so long content scrolls while the buttons stay put. The page colour
 * is painted by the scaffold itself and shows through the scroll area.
 */
#include "app/features/auth/ui/auth_scaffold.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/accessibility.h"
#include "app/core/ui/lumo_icon.h"
#include "app/core/ui/press_feedback.h"
#include "app/core/ui/styled_text.h"
#include "platform/ui/navigator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

AuthScaffold::AuthScaffold(Options o, QWidget* parent) : QWidget(parent) {
  if (!o.key.isEmpty()) setObjectName(o.key);
  top_ = new QWidget(this);
  top_->setFixedHeight(48);
  auto* topRow = new QHBoxLayout(top_);
  topRow->setContentsMargins(12, 4, 20, 4);
  if (o.showBack) {
    auto* icon = new LumoIcon(LumoGlyph::chevronBack, 24, AppTheme::colors().inkText);
    auto* holder = new QWidget;
    holder->setFixedSize(40, 40);
    auto* hl = new QHBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(icon, 0, Qt::AlignCenter);
    auto* back = new PressFeedback(holder, PressKind::pill);
    back->setObjectName(QStringLiteral("auth-back"));
    back->setBorderRadius(20);
    back->setAccessibleName(QStringLiteral("Back"));
    setAccessibleRole(back, QAccessible::Button);
    auto onBack = o.onBack;
    // The callback is copied because the options are gone by the time of a tap. The navigator is
    // looked up at the tap, as the page need not stand inside one while it is being built.
    back->setOnTap([this, onBack] {
      if (onBack) {
        onBack();
      } else if (auto* nav = pobi::Navigator::maybeOf(this); nav && nav->canPop()) {
        nav->maybePop();
      }
    });
    topRow->addWidget(back);
  }
  topRow->addStretch(1);

  column_ = new QWidget;
  columnLayout_ = new QVBoxLayout(column_);
  columnLayout_->setContentsMargins(20, 4, 20, 16);
  columnLayout_->setSpacing(0);
  auto* title = new StyledText(o.title, [] { return AppType::style(800, 30, {}, 1.1, -0.6); });
  title->setObjectName(QStringLiteral("auth-title"));
  columnLayout_->addWidget(title);
  if (o.subtitle || o.subtitleView) {
    columnLayout_->addSpacing(8);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    if (o.subtitle)
      line->addWidget(new StyledText(*o.subtitle, [] { return AppType::style(400, 16, AppTheme::colors().muted); }),
                      o.subtitleView ? 0 : 1);
    if (o.subtitleView) line->addWidget(o.subtitleView, 1);
    columnLayout_->addLayout(line);
  }
  columnLayout_->addSpacing(22);
  // Adding a view to the layout makes the column its parent, so the page owns the views it is
  // given and deletes them with itself.
  for (QWidget* child : o.children) columnLayout_->addWidget(child);
  columnLayout_->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(column_);
  scroll->viewport()->setAutoFillBackground(false);
  // This has to come after setWidget(), which switches the fill on; otherwise the column would
  // cover the page colour.
  column_->setAutoFillBackground(false);
  scroll_ = scroll;
  if (!o.foot.empty()) {
    foot_ = new QWidget(this);
    foot_->setObjectName(QStringLiteral("auth-foot"));
    auto* footCol = new QVBoxLayout(foot_);
    footCol->setContentsMargins(20, 8, 20, 26);
    footCol->setSpacing(10);
    for (QWidget* w : o.foot) footCol->addWidget(w);
  }
}

void AuthScaffold::resizeEvent(QResizeEvent*) { layOut(); }

void AuthScaffold::layOut() {
  wide_ = width() >= kWideFrom;
  // The extra 40 is the two side margins of 20, which leaves the content 420 at most. A window 700
  // wide gets a column of 460 at x 120.
  const int columnW = wide_ ? std::min(kColumnMax + 40, width()) : width();
  const int left = (width() - columnW) / 2;
  top_->setGeometry(left, 0, columnW, 48);
  const int footH = foot_ ? foot_->sizeHint().height() : 0;
  if (wide_) {
    // The foot follows the content in the one centred column.
    scroll_->setGeometry(left, 48, columnW, height() - 48 - footH - 24);
    if (foot_) foot_->setGeometry(left, height() - footH - 24, columnW, footH);
  } else {
    scroll_->setGeometry(0, 48, width(), height() - 48 - footH);
    if (foot_) foot_->setGeometry(0, height() - footH, width(), footH);
  }
}

void AuthScaffold::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), AppTheme::colors().page); }

}  // namespace app
