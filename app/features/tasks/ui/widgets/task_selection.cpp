/*
 * Draws the parts of selection mode: a band with the counts, a floating panel of actions and a
 * tappable wrapper around a card. Counts and callbacks come in through the constructors, and a tap
 * goes back out through those callbacks; the selection itself is kept elsewhere. TaskSectionsList
 * makes the band and the wrapped cards anew on each rebuild instead of updating them. Labels are
 * painted by hand so that they can be fitted to the width they get.
 */
#include "app/features/tasks/ui/widgets/task_selection.h"

#include "app/core/widgets/tasks/widgets/task_card.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/task_look.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/accessibility.h"
#include "app/l10n/app_localizations.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace L = TaskLook;

namespace {

// A button painted from a glyph and a label; dimmed and inert without an action.
class ActionFace : public QWidget {
 public:
  ActionFace(TaskSelectAction a, bool primary) : a_(std::move(a)), primary_(primary) {
    setMinimumHeight(int(primary ? L::kPrimaryHeight : L::kSecondaryHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  [[nodiscard]] QSize sizeHint() const override {
    // The width is a starting point: the Expanding policy and the equal stretch in the panel's row
    // share out the real one.
    return QSize(80, int(primary_ ? L::kPrimaryHeight : L::kSecondaryHeight));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const Qt::LayoutDirection dir = layoutDirection();
    const QRectF r = QRectF(rect());
    if (primary_) {
      fillRounded(p, r, r.height() / 2, c.ink);
      const TextStyle s = AppType::style(600, L::kPrimaryText, c.onInk);
      // Glyph, a gap of 8 and label are centred as one group. The cap keeps at least 16 free on
      // either side, since glyph + 8 + (width - glyph - 40) is width - 32. With a width of 300, a
      // glyph of 20 and tw of 100, total is 128 and the group starts at 150 - 64 = 86.
      const double tw = std::min(textWidth(s, a_.label) + 1, r.width() - L::kPrimaryGlyph - 40);
      const double total = L::kPrimaryGlyph + 8 + tw;
      const bool rtl = dir == Qt::RightToLeft;
      const double start = r.center().x() - total / 2;
      // Right to left, the glyph takes the right end of the group and the label its left. With the
      // numbers above the glyph goes to 86 + 128 - 20 = 194 instead of 86, and the label starts at
      // 86 instead of 114.
      const QRectF glyph(rtl ? start + total - L::kPrimaryGlyph : start, r.center().y() - L::kPrimaryGlyph / 2,
                         L::kPrimaryGlyph, L::kPrimaryGlyph);
      LumoIcon::paint(p, glyph, a_.glyph, c.gold, L::kPrimaryGlyph, {}, dir);
      drawText(p, QRectF(rtl ? start : start + L::kPrimaryGlyph + 8, 0, tw, r.height()), s, a_.label,
               {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false, .direction = dir});
      return;
    }
    const QColor ink = a_.danger ? c.danger : c.darkGrey;
    LumoIcon::paint(p, QRectF(r.center().x() - L::kSecondaryGlyph / 2, 8, L::kSecondaryGlyph, L::kSecondaryGlyph),
                    a_.glyph, ink, L::kSecondaryGlyph, {}, dir);
    // Measured at full size first, then scaled to fit between margins of 4. With 72 of room, a
    // text size of 12 and a natural width of 90, the size becomes 12 * 72 / 90 = 9.6. It stops
    // shrinking at 8.
    const double natural = textWidth(AppType::style(600, L::kSecondaryText, ink), a_.label);
    const double size = natural > r.width() - 8 ? std::max(8.0, L::kSecondaryText * (r.width() - 8) / natural)
                                                : L::kSecondaryText;
    const TextStyle s = AppType::style(600, size, ink);
    drawText(p, QRectF(4, 8 + L::kSecondaryGlyph + 4, r.width() - 8, r.height() - L::kSecondaryGlyph - 12), s, a_.label,
             {.align = Qt::AlignHCenter | Qt::AlignTop, .maxLines = 1, .wrap = false, .direction = dir});
  }

 private:
  TaskSelectAction a_;
  bool primary_;
};

QWidget* actionButton(const TaskSelectAction& a, bool primary) {
  auto* face = new ActionFace(a, primary);
  auto* press = new PressFeedback(face, primary ? PressKind::pill : PressKind::row);
  press->setObjectName(a.key);
  press->setAccessibleName(a.label);
  setAccessibleRole(press, QAccessible::Button);
  if (primary) press->setBorderRadius(L::kPrimaryHeight / 2);
  // An action without a function is still shown, but disabled. ActionFace paints the same either
  // way, so the dimmed look comes from the effect, which the button owns once it is set.
  if (a.action) {
    press->setOnTap(a.action);
  } else {
    press->setEnabled(false);
    auto* dim = new QGraphicsOpacityEffect(press);
    dim->setOpacity(L::kDisabledOpacity);
    press->setGraphicsEffect(dim);
  }
  return press;
}

}  // namespace

// Band ---------------------------------------------------------------------------------------------

TaskSelectHeader::TaskSelectHeader(int selected, int total, std::function<void()> onClose,
                                   std::function<void()> onSelectAll, QWidget* parent)
    : QWidget(parent) {
  const AppLocalizations& t = AppLocalizations::of(this);
  setObjectName(QStringLiteral("task-select-band"));
  setFixedHeight(L::kBandHeight);
  // Both texts are painted in paintEvent(), so the row below holds just the two buttons with a
  // stretch between them.
  title_ = t.taskSelectedCount(selected);
  line_ = t.taskSelectedOf(total);

  auto* closeFace = new LumoIcon(LumoGlyph::close, 20, AppTheme::colors().darkGrey);
  closeFace->setFixedSize(40, 40);
  auto* close = new PressFeedback(closeFace, PressKind::pill);
  close->setObjectName(QStringLiteral("task-select-close"));
  close->setToolTip(t.commonClose());
  close->setAccessibleName(t.commonClose());
  setAccessibleRole(close, QAccessible::Button);
  close->setOnTap(std::move(onClose));

  // With nothing to select, 0 >= 0 would count as everything selected; total > 0 rules that out.
  auto* all = new SelectAllPill(std::move(onSelectAll), total > 0 && selected >= total,
                                QStringLiteral("task-select-all"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 16, 0);
  row->setSpacing(8);
  row->addWidget(close);
  row->addStretch(1);
  row->addWidget(all);
}

void TaskSelectHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  // The band can lie over the list's page, so it paints its own background.
  p.fillRect(rect(), c.page);
  p.fillRect(QRectF(0, height() - 1, width(), 1), c.hairline);
  // The texts stand between the close button and the pill.
  const QList<QWidget*> kids = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  // Both bounds are distances from the start edge, with fallbacks in case a button is not found.
  // The buttons are looked up by the object names set in the constructor, so rename them in both
  // places.
  double from = 60;
  double to = width() - 16;
  for (QWidget* k : kids) {
    if (k->objectName() == QLatin1String("task-select-close"))
      from = layoutDirection() == Qt::RightToLeft ? width() - k->geometry().left() + 8 : k->geometry().right() + 8;
    if (k->objectName() == QLatin1String("task-select-all"))
      to = layoutDirection() == Qt::RightToLeft ? width() - k->geometry().right() - 12 : k->geometry().left() - 12;
  }
  // Right to left at width 400, a close button whose left is 348 gives from 60, and a pill whose
  // right is 95 gives to 293. That leaves w 233 and x 107, which is 12 past the pill.
  const double w = std::max(0.0, to - from);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double x = rtl ? width() - from - w : from;
  const double tw = textWidth(AppType::style(650, 16, c.inkText), title_);
  // Shrinks the title in proportion, but not below 10: with 200 of room for a width of 250, 16
  // becomes 12.8. Without room the size is left as it is.
  const TextStyle title = AppType::style(650, tw > w && w > 0 ? std::max(10.0, 16 * w / tw) : 16.0, c.inkText);
  drawText(p, QRectF(x, 8, w, 22), title, title_, {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false});
  drawText(p, QRectF(x, 30, w, 18), AppType::style(400, 13, c.muted), line_,
           {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false});
}

// Panel --------------------------------------------------------------------------------------------

TaskSelectPanel::TaskSelectPanel(QList<TaskSelectAction> secondary, TaskSelectAction primary, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("task-select-panel"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(L::kPanelPadding, L::kPanelPadding, L::kPanelPadding, L::kPanelPadding);
  box->setSpacing(L::kPanelPadding);
  if (!secondary.isEmpty()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    for (int i = 0; i < secondary.size(); ++i) {
      if (i > 0) {
        auto* rule = new QWidget;
        rule->setFixedWidth(1);
        // A plain widget does not fill its background, so the dividing line needs this and the
        // palette colour to be seen.
        rule->setAutoFillBackground(true);
        QPalette pal = rule->palette();
        pal.setColor(QPalette::Window, AppTheme::colors().hairline);
        rule->setPalette(pal);
        row->addWidget(rule);
      }
      // Equal stretch gives the actions equal widths whatever the length of their labels.
      row->addWidget(actionButton(secondary[i], false), 1);
    }
    box->addLayout(row);
  }
  box->addWidget(actionButton(primary, true));
  ShadowUnderlay::castSoft(this, L::kPanelRadius,
                           {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.10), {0, 6}, 20, 0}});
}

int TaskSelectPanel::bottomGapOf(const QWidget* place) {
  const int inset = withFoot(place, QMargins()).bottom();
  // An inset of 34 gives a gap of 20; an inset of 22 or less gives the minimum of 8.
  return std::max(8, inset - 14);
}

void TaskSelectPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  // Moving in by half a pixel centres the one-pixel outline on whole pixels, so it stays sharp and
  // inside the widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, r, L::kPanelRadius, c.surface);
  strokeRounded(p, r, L::kPanelRadius, c.hairline, 1);
}

// Selectable card ----------------------------------------------------------------------------------

SelectableTaskCard::SelectableTaskCard(bool selecting, std::function<void()> onTap, TaskCard* card, QWidget* parent)
    : QWidget(parent), card_(card) {
  setObjectName(QStringLiteral("task-selectable"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  // Outside selection mode the card goes in bare and onTap is dropped, which leaves taps to the
  // card itself.
  if (!selecting) {
    box->addWidget(card);
    return;
  }
  // The wrapper takes the tap for the whole card. TaskSectionsList::cardRow() gives the card no
  // handler in this mode, so a tap toggles the task instead of opening it.
  auto* press = new PressFeedback(card, PressKind::row);
  press->setObjectName(QStringLiteral("task-select-tap"));
  press->setBorderRadius(L::kCardRadius);
  press->setAccessibleName(card->task().title);
  setAccessibleRole(press, QAccessible::CheckBox);
  press->setOnTap(std::move(onTap));
  box->addWidget(press);
}

}  // namespace app
