/*
 * Builds the rows and cards of the account screens out of plain widgets and painted shapes. A row
 * puts its leading mark, words and trailing mark on one face, and wraps that face in press
 * feedback only when it has a tap handler. Both cards stack ready-made rows with hairlines between
 * them and paint their own rounded background beneath the children. Widgets passed in are placed
 * in layouts, so Qt makes them children of the row or card, which then deletes them; a widget can
 * therefore be used in one place only.
 */
#include "app/core/widgets/auth/account_rows.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

class GlyphWell : public QWidget {
 public:
  explicit GlyphWell(LumoGlyph g) : glyph_(g) { setFixedSize(36, 36); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, rect(), 11, AppTheme::colors().warmWell);
    // The glyph is 20 wide in a well of 36, so an offset of (36 - 20) / 2 = 8 centres it.
    LumoIcon::paint(p, QRectF(8, 8, 20, 20), glyph_, AppTheme::colors().accent, 20, {}, layoutDirection());
  }

 private:
  LumoGlyph glyph_;
};

// The view with `side` points of room at its start and end.
QWidget* inset(QWidget* view, int side) {
  auto* holder = new QWidget;
  auto* l = new QVBoxLayout(holder);
  l->setContentsMargins(side, 0, side, 0);
  l->addWidget(view);
  return holder;
}

class Rule : public QWidget {
 public:
  Rule() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Starts 16 in and stops 16 short of the end: a rule 300 wide draws 268.
    QPainter(this).fillRect(QRectF(16, 0, width() - 32, 1), AppTheme::colors().hairline);
  }
};

class WayPill : public QWidget {
 public:
  explicit WayPill(QString label) : label_(std::move(label)) { setFixedHeight(34); }
  // Leaves 14 on either side of the label, so text 50 wide asks for 78. It must measure with the
  // style paintEvent draws in, or the label would no longer fit its pill.
  [[nodiscard]] QSize sizeHint() const override { return {int(28 + textWidth(AppType::style(600, 14), label_)), 34}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A stroke one wide is centred on its path. Pulling the box in by half keeps the whole line
    // inside the widget, where it would otherwise be cut in half at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, box, 17, AppTheme::colors().surface);
    strokeRounded(p, box, 17, AppTheme::colors().hairline, 1);
    drawText(p, box, AppType::style(600, 14), label_, {.align = Qt::AlignCenter, .wrap = false});
  }

 private:
  QString label_;
};

}  // namespace

// A given leading widget replaces the glyph well, and a given trailing widget replaces the
// chevron. Without a trailing widget the chevron appears only on a row that can be tapped, so a
// plain row ends with its words.
AccountRow::AccountRow(Options o, QWidget* parent) : QWidget(parent), tappable_(bool(o.onTap)) {
  auto* face = new QWidget;
  face->setMinimumHeight(60);
  auto* row = new QHBoxLayout(face);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(12);
  row->addWidget(o.leading ? o.leading : new GlyphWell(o.glyph), 0, Qt::AlignVCenter);
  // The words stand in the row's middle: a lone title beside the glyph's centre, not at the top.
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  col->addStretch(1);
  auto* title = new StyledText(o.title, [] { return AppType::style(600, 15.5); });
  title->setMaxLines(1);
  col->addWidget(title);
  // An empty subtitle counts as none; otherwise a blank line would push the title off the middle.
  if (o.subtitle && !o.subtitle->isEmpty()) {
    auto* sub = new StyledText(*o.subtitle, [] { return AppType::style(400, 13.5, AppTheme::colors().muted, 1.35); });
    sub->setObjectName(QStringLiteral("row-subtitle"));
    col->addWidget(sub);
  }
  col->addStretch(1);
  row->addLayout(col, 1);
  if (o.trailing)
    row->addWidget(o.trailing, 0, Qt::AlignVCenter);
  else if (tappable_)
    row->addWidget(new DirectionalChevron, 0, Qt::AlignVCenter);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The key and the accessible name go on the outermost widget of the content: the press wrapper
  // when there is a tap, else the face. Only the wrapper is announced as a button.
  if (tappable_) {
    press_ = new PressFeedback(face, PressKind::row);
    press_->setObjectName(o.key);
    press_->setOnTap(o.onTap);
    press_->setAccessibleName(o.title);
    setAccessibleRole(press_, QAccessible::Button);
    outer->addWidget(press_);
  } else {
    face->setObjectName(o.key);
    face->setAccessibleName(o.title);
    outer->addWidget(face);
  }
}

RowsCard::RowsCard(std::vector<QWidget*> rows, QWidget* parent) : QWidget(parent) {
  ShadowUnderlay::castSoft(this, 20, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.05), {0, 2}, 10, 0}});
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 4, 0, 4);
  col->setSpacing(0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Rules go between rows only, so three rows get two rules and a single row gets none.
    if (i > 0) col->addWidget(new Rule);
    col->addWidget(rows[i]);
  }
}

void RowsCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, box, 20, c.surface);
  strokeRounded(p, box, 20, c.hairline, 1);
}

AccountCard::AccountCard(Options o, QWidget* parent) : QWidget(parent), danger_(o.danger) {
  if (!o.key.isEmpty()) setObjectName(o.key);
  ShadowUnderlay::castSoft(this, 18, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.06), {0, 3}, 14, 0}});
  auto* col = new QVBoxLayout(this);
  // Rows bring their own padding, so a card that ends in rows needs just 4 below them; one that
  // ends in text or an action gets 18.
  col->setContentsMargins(0, 18, 0, o.rows.empty() ? 18 : 4);
  col->setSpacing(0);
  // Copied to a local so that the style function holds its own value; the options are gone once
  // the constructor returns.
  const bool danger = o.danger;
  auto* title = new StyledText(o.title, [danger] {
    return AppType::style(600, 17, danger ? AppTheme::colors().danger : AppTheme::colors().inkText);
  });
  col->addWidget(inset(title, 18));
  col->addSpacing(6);
  auto* body = new StyledText(o.body, [] { return AppType::style(400, 14, AppTheme::colors().muted, 1.5); });
  col->addWidget(inset(body, 18));
  if (o.action) {
    col->addSpacing(14);
    auto* holder = new QWidget;
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(18, 0, 18, 0);
    hl->addWidget(o.action);
    col->addWidget(holder);
  }
  if (!o.rows.empty()) col->addSpacing(10);
  for (QWidget* row : o.rows) {
    // Unlike in RowsCard, the first row gets a rule too, which parts it from the text or action
    // above.
    col->addWidget(new Rule);
    col->addWidget(row);
  }
}

void AccountCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, box, 18, danger_ ? AppTheme::alpha(c.danger, 0.05) : c.surface);
  if (danger_) fillRounded(p, box, 18, AppTheme::alpha(c.surface, 0.0));
  strokeRounded(p, box, 18, danger_ ? AppTheme::alpha(c.danger, 0.45) : c.hairline, 1);
}

// Makes the end of a row for something that may be connected. Being connected wins and the label
// is then ignored; otherwise a label gives a pill and an empty one gives nullptr, which AccountRow
// takes as no trailing widget. The result has no parent, so the caller owns it until it is placed
// in a layout.
QWidget* wayTrailing(bool connected, const QString& label, const QString& connectedLabel) {
  if (connected) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("way-connected"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(new LumoIcon(LumoGlyph::tickLight, 16, AppTheme::colors().accent));
    auto* text = new StyledText(connectedLabel, [] { return AppType::style(600, 13.5, AppTheme::colors().accent); });
    text->setNoWrap(true);
    row->addWidget(text);
    return w;
  }
  if (label.isEmpty()) return nullptr;
  return new WayPill(label);
}

}  // namespace app
