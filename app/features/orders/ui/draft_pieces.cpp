/*
 * Builds the form row and its glyph well entirely in the constructors, from an options struct. The
 * row has no setters for its texts, so a changed value means a new row. Widgets passed in as
 * `field` or `trailing` end up as children of the row through its layouts and are destroyed with
 * it.
 */
#include "app/features/orders/ui/draft_pieces.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

DraftWell::DraftWell(LumoGlyph glyph, double size, QWidget* parent) : QWidget(parent), size_(size) {
  setFixedSize(int(size), int(size));
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(new LumoIcon(glyph, size > 36 ? 19 : 17, AppTheme::colors().deepBrass), 0, Qt::AlignCenter);
}

void DraftWell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::colors().warmWell);
  // The same threshold picks the glyph size in the constructor: a well of 40 gets radius 12 and
  // glyph 19, one of exactly 36 gets 11 and 17.
  const double r = size_ > 36 ? 12 : 11;
  p.drawRoundedRect(QRectF(rect()), r, r);
}

DraftDoorRow::DraftDoorRow(Options o, QWidget* parent) : QWidget(parent) {
  const AppLocalizations& t = uiTexts(this);
  auto* body = new QWidget;
  body->setMinimumHeight(o.minHeight);
  auto* h = new QHBoxLayout(body);
  h->setContentsMargins(12, 10, 14, 10);
  h->setSpacing(13);
  h->addWidget(new DraftWell(o.glyph, 40), 0, Qt::AlignVCenter);
  auto* col = new QVBoxLayout;
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  auto* titleRow = new QHBoxLayout;
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(0);
  titleRow->addWidget(new StyledText(o.title, [] { return AppType::style(600, 16, AppTheme::colors().inkText); }));
  if (o.optional) {
    auto* opt = new StyledText(QStringLiteral(" \u00B7 ") + t.draftOptionalSuffix(),
                               [] { return AppType::style(500, 13, AppTheme::colors().muted); });
    titleRow->addWidget(opt, 0, Qt::AlignBaseline);
  }
  titleRow->addStretch(1);
  col->addLayout(titleRow);
  // A field wins over a value: if both are given the value is dropped, and no widget gets the
  // `-value` name.
  if (o.field) {
    col->addWidget(o.field);
  } else if (o.value) {
    auto* value = new StyledText(*o.value, [] { return AppType::style(400, 14, AppTheme::colors().muted); });
    if (!o.key.isEmpty()) value->setObjectName(o.key + QStringLiteral("-value"));
    col->addWidget(value);
  }
  if (o.hint) {
    auto* hint = new StyledText(*o.hint, [] { return AppType::style(400, 13, AppTheme::colors().muted); });
    hint->setMaxLines(2);
    col->addWidget(hint);
  }
  h->addLayout(col, 1);
  // A trailing widget takes the chevron's place even when the row can be tapped.
  if (o.trailing) h->addWidget(o.trailing, 0, Qt::AlignVCenter);
  else if (o.onTap) h->addWidget(new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint), 0, Qt::AlignVCenter);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  // Only a row with `onTap` gets a PressFeedback, so `press()` is null for the others. The key
  // goes on the outermost named widget either way: the press layer if there is one, else the body.
  if (o.onTap) {
    press_ = new PressFeedback(body, PressKind::row);
    press_->setOnTap(o.onTap);
    if (!o.key.isEmpty()) press_->setObjectName(o.key);
    v->addWidget(press_);
  } else {
    if (!o.key.isEmpty()) body->setObjectName(o.key);
    v->addWidget(body);
  }
}

}  // namespace app
