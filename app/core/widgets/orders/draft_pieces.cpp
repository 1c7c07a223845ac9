/*
 * Provides the small building blocks of the order draft screens: icon wells, rows that open
 * something or hold a field, status pills, person discs, and the clear and add buttons. The
 * tappable pieces share one pattern: a plain face is built first, wrapped in a PressFeedback that
 * carries the callback and the key as object name, and put into a layout without margins. Status
 * wording and colour come from two separate switches over DraftStatus, which have to be kept in
 * step.
 */
#include "app/core/widgets/orders/draft_pieces.h"

#include "app/core/domain/orders/data/draft_models.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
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
  // The same limit of 36 picks the icon size in the constructor, so the two belong together: the
  // 40 wide well of a door row gets radius 12 and an icon of 19.
  const double r = size_ > 36 ? 12 : 11;
  p.drawRoundedRect(QRectF(rect()), r, r);
}

// Lays out a well, a column of title and lines, and an end piece; the options decide which of them
// appear. With onTap the whole row is one button, without it the row is a plain body.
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
  // Centred in a row taller than its lines.
  col->addStretch(1);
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
  // A field takes the place of the value line, so a value given along with a field is not shown.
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
  col->addStretch(1);
  h->addLayout(col, 1);
  // A given trailing widget wins over the chevron, which appears only when the row can be tapped.
  if (o.trailing) h->addWidget(o.trailing, 0, Qt::AlignVCenter);
  else if (o.onTap) h->addWidget(new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint), 0, Qt::AlignVCenter);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  if (o.onTap) {
    press_ = new PressFeedback(body, PressKind::row);
    press_->setOnTap(o.onTap);
    // The key names the outermost part that matters: the button when there is one, else the body.
    // The value line has its own name, key plus "-value".
    if (!o.key.isEmpty()) press_->setObjectName(o.key);
    v->addWidget(press_);
  } else {
    if (!o.key.isEmpty()) body->setObjectName(o.key);
    v->addWidget(body);
  }
  // A click anywhere on a field's row, its title too, lands in the field rather than nowhere.
  if (o.field && !o.onTap) KeyboardDismiss::focusOnTap(body, o.field);
}

QString draftStatusLabel(const AppLocalizations& t, const DraftRequest& request) {
  switch (request.status()) {
    case DraftStatus::open: return t.draftNoApprovalNeeded();
    // Shows progress, as in 1 of 3 when one of three approvers has agreed.
    case DraftStatus::pending: return t.draftAwaitingOf(request.approvedCount(), int(request.approvers().size()));
    case DraftStatus::approved: return t.draftApprovedPill();
    case DraftStatus::declined: return t.draftDeclinedPill();
    case DraftStatus::placed: return t.draftPlacedPill();
    case DraftStatus::received: return t.draftReceivedPill();
  }
  // The switch has no default, so a compiler can warn when a new status is not handled; this line
  // only serves a value outside the enum.
  return {};
}

QColor draftStatusTone(DraftStatus status) {
  const AppColorRoles& c = AppTheme::colors();
  switch (status) {
    case DraftStatus::open: return c.muted;
    case DraftStatus::pending: return c.amber;
    case DraftStatus::approved:
    case DraftStatus::received: return c.confirmGreen;
    case DraftStatus::declined: return c.danger;
    case DraftStatus::placed: return c.deepBrass;
  }
  return c.muted;
}

DraftStatusPill::DraftStatusPill(const QString& text, QColor tone, QWidget* parent)
    : QWidget(parent), text_(text), tone_(tone) {
  setFixedHeight(26);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(10, 0, 10, 0);
  // The label captures the tone by value and the outline uses tone_, so both keep the colour given
  // at construction.
  auto* label = new StyledText(text, [tone] { return AppType::style(600, 12, tone, 1.2, 0.24); });
  label->setShrinkToFit(true);
  h->addWidget(label, 1, Qt::AlignVCenter);
  // The pill may shrink below its natural width, with the text scaling down, but does not stretch
  // to fill a row.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void DraftStatusPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(AppTheme::alpha(tone_, 0.4), 1));
  p.setBrush(Qt::NoBrush);
  // Half a pixel in on each side leaves room for the outline. At the fixed height of 26 the box is
  // 25 high, so a radius of 12.5 makes fully round ends.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

DraftPersonDisc::DraftPersonDisc(const QString& name, double diameter, QWidget* parent)
    : QWidget(parent), initials_(InitialsAvatar::initialsOf(name)), diameter_(diameter) {
  setFixedSize(int(diameter), int(diameter));
}

void DraftPersonDisc::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::colors().ink);
  p.drawEllipse(QRectF(rect()));
  const TextStyle style = AppType::style(600, initialsSize(), AppTheme::colors().gold, 1.0);
  p.setFont(fontFor(style, initials_));
  p.setPen(style.color);
  p.drawText(rect(), Qt::AlignCenter, initials_);
}

DraftClearDisc::DraftClearDisc(std::function<void()> onTap, const QString& key, QWidget* parent) : QWidget(parent) {
  auto* face = new QWidget;
  // The face is much larger than its icon of 16 to give the finger room, and the press radius of
  // 20, half of 40, makes the pressed shape a circle.
  face->setFixedSize(40, 40);
  auto* fh = new QHBoxLayout(face);
  fh->setContentsMargins(0, 0, 0, 0);
  fh->addWidget(new LumoIcon(LumoGlyph::close, 16, AppTheme::colors().muted), 0, Qt::AlignCenter);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setBorderRadius(20);
  press->setOnTap(std::move(onTap));
  press->setToolTip(uiTexts(this).commonDelete());
  if (!key.isEmpty()) press->setObjectName(key);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(press);
}

namespace {

// Dashes 4.5 long every 8 along the tile's rounded outline.
class DashedFace : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the pen's width of 1.5 on each side, so the dashes are not clipped at the widget's
    // edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath outline;
    outline.addRoundedRect(box, 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::alpha(AppTheme::colors().surface, 0.5));
    p.drawPath(outline);
    QPen pen(AppTheme::colors().strongHairline, 1.5);
    // The default square cap would add 0.75 to both ends of a dash, making 4.5 into 6 and the gap
    // of 3.5 into 2.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double length = outline.length();
    for (double at = 0; at < length; at += 8) {
      // The last dash stops where the outline ends instead of running past it.
      const double end = std::min(length, at + 4.5);
      QPainterPath dash(outline.pointAtPercent(outline.percentAtLength(at)));
      // Steps of 1 let a dash bend round the corners. The dash at 16 goes through 17, 18, 19 and
      // 20 to its end at 20.5, and the next begins at 24. Lengths go through percentAtLength
      // because a path's percentage is not proportional to length on curves.
      for (double d = at + 1; d < end; d += 1) dash.lineTo(outline.pointAtPercent(outline.percentAtLength(d)));
      dash.lineTo(outline.pointAtPercent(outline.percentAtLength(end)));
      p.drawPath(dash);
    }
  }
};

}  // namespace

DraftDashedTile::DraftDashedTile(const QString& label, std::function<void()> onTap, const QString& key,
                                 QWidget* parent)
    : QWidget(parent) {
  auto* face = new DashedFace;
  face->setFixedHeight(60);
  auto* fh = new QHBoxLayout(face);
  fh->setContentsMargins(16, 0, 16, 0);
  fh->setSpacing(8);
  // This stretch and the one after the label keep the plus and the text centred together at
  // whatever width the tile gets.
  fh->addStretch(1);
  fh->addWidget(new LumoIcon(LumoGlyph::plus, 18, AppTheme::colors().deepBrass), 0, Qt::AlignVCenter);
  fh->addWidget(new StyledText(label, [] { return AppType::style(600, 16, AppTheme::colors().deepBrass); }), 0,
                Qt::AlignVCenter);
  fh->addStretch(1);
  auto* press = new PressFeedback(face, PressKind::card);
  // Matches the corner radius of 18 in DashedFace, so the press effect follows the dashed outline;
  // change both together.
  press->setBorderRadius(18);
  press->setOnTap(std::move(onTap));
  if (!key.isEmpty()) press->setObjectName(key);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(press);
}

}  // namespace app
