/*
 * Turns one recorded change of hours or pay into a list row, and paints the card and pill used
 * beside it. The functions in change_rows make plain texts from the change, without any widget;
 * ChangeRow puts them into a FrameRow. Pay changes take their own path through the glyph, the
 * title and the field lines. The colours are read from the theme while painting or in style
 * callbacks, not stored in the widgets.
 */
#include "app/core/widgets/timesheets/change_row.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/money/money.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

const QString kDay = QStringLiteral("EEE d MMM");
const QString kTime = QStringLiteral("HH:mm");
const QString kChangeStamp = QStringLiteral("EEE d MMM, HH:mm");

// A missing id and an id that is not in the names give the same "unknown user" text.
QString nameOf(const ProfilesById& names, const std::optional<QString>& id, const AppLocalizations& t) {
  const Profile* p = id ? names.find(*id) : nullptr;
  return p ? personName(p, t.auditUnknownUser()) : t.auditUnknownUser();
}

// An empty basis equals none of the names, so it falls through to the unknown text, as does a
// basis not listed here.
QString basisName(const std::optional<QString>& basis, const AppLocalizations& t) {
  if (basis == QLatin1String("hourly")) return t.payBasisHourly();
  if (basis == QLatin1String("per_flat")) return t.payBasisPerFlat();
  if (basis == QLatin1String("per_day")) return t.payBasisPerDay();
  if (basis == QLatin1String("salary")) return t.payBasisSalary();
  return t.payrollUnknown();
}

// A side's clock-in or -out in the change's zone, or the dash.
QString when(const std::optional<pobi::Instant>& at, const QString& zone, const QString& pattern,
             const AppLocalizations& t) {
  return at ? formatWallPattern(OrgClock::inZone(*at, zone), pattern, t.localeName()) : t.payrollUnknown();
}

// Pay is tested first, so a pay change gets the banknote whatever its action says.
LumoGlyph glyphOf(const HoursChange& c) {
  if (c.isPay()) return LumoGlyph::banknote;
  if (c.action == QLatin1String("created")) return LumoGlyph::plusCircle;
  if (c.action == QLatin1String("deleted")) return LumoGlyph::trashBin;
  return LumoGlyph::pencil;
}

// The label in its column, then old → new, always left to right so the arrow points forward.
QWidget* fieldLine(const ChangeFieldLine& line, bool rtl) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("change-field"));
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  auto* label = new StyledText(line.label, [] { return AppType::style(500, 12, AppTheme::colors().muted); });
  // One fixed width for the labels, so the values of all lines start at the same edge.
  label->setFixedWidth(84);
  // U+2066 and U+2069 isolate the text as left to right. Without them a note or name in a
  // right-to-left script could swap the two sides around the arrow.
  auto* value = new StyledText(QChar(0x2066) + line.before + QStringLiteral(" \u2192 ") + line.after + QChar(0x2069),
                               [] { return AppType::style(500, 14, AppTheme::colors().inkText); });
  value->setObjectName(QStringLiteral("change-field-value"));
  value->setLayoutDirection(Qt::LeftToRight);
  // AlignAbsolute keeps Qt from mirroring the side, which is already chosen from the row's own
  // direction.
  value->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
  h->addWidget(label, 0, Qt::AlignTop);
  h->addWidget(value, 1);
  return box;
}

}  // namespace

namespace change_rows {

QString zoneOf(const HoursChange& change) { return knownZoneOr(change.tz()); }

QString titleOf(const HoursChange& c, const AppLocalizations& t) {
  if (c.isPay()) return t.tsChangePay();
  QString title = c.action == QLatin1String("created")   ? t.tsChangeShiftAdded()
                  : c.action == QLatin1String("deleted") ? t.tsChangeShiftRemoved()
                                                         : t.tsChangeShiftEdited();
  // The new clock-in names the day; a change without one, such as a removed shift, falls back to
  // the old.
  const std::optional<pobi::Instant> in = c.newIn() ? c.newIn() : c.oldIn();
  if (in) title += QStringLiteral(" · ") + when(in, zoneOf(c), kDay, t);
  return title;
}

QString metaOf(const HoursChange& c, const ProfilesById& names, const AppLocalizations& t) {
  // This stamp is when the change was made, in OrgClock's local time, while the shift's own times
  // use zoneOf. The two can therefore differ in zone within one row. The translated text that
  // joins stamp and name is shared with a notification, so rewording it changes this line too.
  QString meta = t.notifShiftEndedByAppBody(formatWallPattern(OrgClock::local(c.changedAt), kChangeStamp, t.localeName()),
                                            nameOf(names, c.actorId, t));
  if (c.reason && !c.reason->isEmpty()) meta += QStringLiteral(" · ") + *c.reason;
  return meta;
}

std::vector<ChangeFieldLine> fieldLines(const HoursChange& c, const ProfilesById& names, const AppLocalizations& t) {
  std::vector<ChangeFieldLine> out;
  if (c.isPay()) {
    // The basis line appears when the basis differs, the rate line in every pay change, even with
    // equal amounts.
    if (c.oldBasis() != c.newBasis())
      out.push_back({t.tsChangeFieldBasis(), basisName(c.oldBasis(), t), basisName(c.newBasis(), t)});
    // Plain amounts: the whole line already stands left to right.
    const auto money = [&](const std::optional<qint64>& pence) { return pence ? formatMoney(*pence) : t.payrollUnknown(); };
    out.push_back({t.tsChangeFieldRate(), money(c.oldRate()), money(c.newRate())});
    return out;
  }
  const QString zone = zoneOf(c);
  // Anything but an edit shows day, in and out without asking the fields list. A shift created for
  // 08:00 to 16:00, with no old side, reads "— → 08:00" and "— → 16:00".
  const bool whole = c.action != QLatin1String("edited");
  const bool inChanged = whole || c.fields.contains(QStringLiteral("clock_in_at"));
  if (inChanged) {
    // The days are compared as shown, in the change's zone. Moving the start from 09:00 to 08:30
    // on one day gives just the clock-in line; moving it from 23:30 to 00:15 the next day gives
    // the day line as well.
    const QString before = when(c.oldIn(), zone, kDay, t), after = when(c.newIn(), zone, kDay, t);
    if (before != after) out.push_back({t.tsChangeFieldDay(), before, after});
    out.push_back({t.tsChangeFieldIn(), when(c.oldIn(), zone, kTime, t), when(c.newIn(), zone, kTime, t)});
  }
  if (whole || c.fields.contains(QStringLiteral("clock_out_at")))
    out.push_back({t.tsChangeFieldOut(), when(c.oldOut(), zone, kTime, t), when(c.newOut(), zone, kTime, t)});
  // Notes and workers depend on the fields list alone, so a created or deleted shift shows them
  // when they are listed there.
  if (c.fields.contains(QStringLiteral("note")))
    out.push_back({t.tsChangeFieldNote(), c.oldNote().value_or(t.payrollUnknown()), c.newNote().value_or(t.payrollUnknown())});
  if (c.fields.contains(QStringLiteral("worker_id"))) {
    // No worker at all is the dash; a worker whose profile is not in the names is the "unknown
    // user" text.
    const auto person = [&](const std::optional<QString>& id) { return id ? nameOf(names, id, t) : t.payrollUnknown(); };
    out.push_back({t.tsChangeFieldPerson(), person(c.oldWorkerId()), person(c.newWorkerId())});
  }
  return out;
}

}  // namespace change_rows

// The row is built once for its open or closed state and has no setter for it: to open or close
// it, the owner builds a new row, usually from onTap.
ChangeRow::ChangeRow(const HoursChange& change, const ProfilesById& names, bool expanded, std::function<void()> onTap,
                     QWidget* parent)
    : QWidget(parent), expanded_(expanded) {
  setObjectName(QStringLiteral("change-row-") + change.id);
  const AppLocalizations& t = uiTexts(this);
  const QString meta = change_rows::metaOf(change, names, t);
  QWidget* lineView = nullptr;
  if (expanded) {
    lineView = new QWidget;
    auto* v = new QVBoxLayout(lineView);
    v->setContentsMargins(0, 2, 0, 0);
    v->setSpacing(6);
    auto* metaText = new StyledText(meta, [] { return AppType::style(500, 12, AppTheme::colors().muted); });
    metaText->setObjectName(QStringLiteral("change-meta"));
    v->addWidget(metaText);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (const ChangeFieldLine& line : change_rows::fieldLines(change, names, t)) v->addWidget(fieldLine(line, rtl));
  }
  // The meta text has one place at a time: the row's own line when closed, the top of lineView
  // when open.
  auto* row = new FrameRow({.title = change_rows::titleOf(change, t),
                            .line = expanded ? std::nullopt : std::optional(meta),
                            .lineView = lineView,
                            .leading = new FrameGlyphWell(glyphOf(change)),
                            .onTap = std::move(onTap),
                            .key = QStringLiteral("change-row-tap-") + change.id});
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(row);
}

// The shadow's radius of 22 must stay equal to the one in paintEvent, or the shadow would not
// follow the card's corners.
TsCard::TsCard(QWidget* child, QMargins padding, QWidget* parent) : QWidget(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(padding);
  l->addWidget(child);
  FrameLook::castCardShadow(this, 22);
}

void TsCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in on each side, so the 1-pixel edge lies on whole pixels: in a card 100 wide it
  // runs from 0.5 to 99.5 and covers 0 to 1 and 99 to 100. On the bare rect, half of the stroke
  // would be cut off.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, box, 22, AppTheme::colors().surface);
  strokeRounded(p, box, 22, AppTheme::colors().hairline, 1);
}

TsPillButton::TsPillButton(LumoGlyph glyph, const QString& label, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent) {
  setFixedHeight(46);
  auto* content = new QWidget;
  auto* h = new QHBoxLayout(content);
  h->setContentsMargins(18, 0, 18, 0);
  h->setSpacing(8);
  // This stretch and the one after the label share the spare width, which keeps glyph and label
  // centred.
  h->addStretch(1);
  h->addWidget(new LumoIcon(glyph, 18, AppTheme::colors().accent));
  label_ = new StyledText(label, [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
  label_->setObjectName(QStringLiteral("ts-pill-label"));
  label_->setShrinkToFit(true);
  label_->setNoWrap(true);
  h->addWidget(label_);
  h->addStretch(1);
  press_ = new PressFeedback(content, PressKind::pill);
  // Half of the fixed height of 46; change both together.
  press_->setBorderRadius(23);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press_);
  // Comes last because setOnPressed uses press_ and label_, which must exist by then.
  setOnPressed(std::move(onPressed));
}

// An empty function is the disabled state. The kept copy is what enabledAction and paintEvent look
// at, so the action, the label colour and the background change together here.
void TsPillButton::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  press_->setOnTap(onPressed_);
  const bool on = bool(onPressed_);
  // The flag is captured by value, since the style callback can run again after this call has
  // returned.
  label_->setStyle([on] { return AppType::style(600, 15, on ? AppTheme::colors().inkText : AppTheme::colors().disabledText); });
  update();
}

void TsPillButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (onPressed_) {
    fillRounded(p, box, box.height() / 2, AppTheme::colors().surface);
    strokeRounded(p, box, box.height() / 2, AppTheme::colors().strongHairline, 1);
  } else {
    // Disabled, the pill has a flat fill and no edge.
    fillRounded(p, box, box.height() / 2, AppTheme::colors().disabledFill);
  }
}

}  // namespace app
