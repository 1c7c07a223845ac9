/*
 * Builds the card that warns about supplies running short, and the per-place blocks inside it.
 * LinenShortCard drops places without short items, turns the remaining items into LinenRow values
 * and creates one LinenPlaceBlock for each place. A block draws its rows with itemLine and its
 * last count with countedText. The constructors build everything from the data and fold state
 * passed in and keep no copy for later updates; taps on a chevron or count link go to the owner's
 * callbacks.
 */
#include "app/core/widgets/housekeeping/widgets/linen_short_card.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/setup_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/motion/fold_pieces.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/bidi_isolate.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace app {

namespace SL = SetupLook;

QString countedText(const std::optional<WallTime>& countedAt, const std::optional<QString>& countedBy,
                    const QDate& orgToday, const AppLocalizations& t) {
  if (!countedAt) return {};
  // Compares calendar dates, not elapsed hours: a count at 23:50 seen at 00:10 already gets the
  // weekday form. Both values must be in the organisation's local time for this to hold.
  const QString text = countedAt->date() == orgToday
                           ? t.linenCountedToday(formatWallPattern(*countedAt, QStringLiteral("HH:mm"), t.localeName()))
                           : t.linenCountedOn(formatWallPattern(*countedAt, QStringLiteral("EEE HH:mm"), t.localeName()));
  // A name without a count time is not shown, since the function has returned empty by then.
  return countedBy ? t.signatureByName(text, *countedBy) : text;
}

namespace {

QWidget* itemLine(const LinenRow& row, const AppLocalizations& t) {
  auto* line = new QWidget;
  line->setFixedHeight(34);
  auto* r = new QHBoxLayout(line);
  r->setContentsMargins(0, 0, 0, 0);
  r->setSpacing(10);
  const AppColorRoles& c = AppTheme::colors();
  QWidget* lead;
  QString note;
  // The missing value is tested first because the later branches dereference shortBy. An uncounted
  // item gets a dash, a nonzero shortage its number in red, and zero a tick. With 12 needed, 5 on
  // hand and shortBy 7, the line leads with a red 7 and its note is made from 5 and 12. The
  // shortage is taken as given and not recomputed here.
  if (!row.shortBy) {
    auto* dash = new StyledText(QStringLiteral("—"), [] { return AppType::style(600, 15, AppTheme::colors().faint); });
    dash->setObjectName(QStringLiteral("linen-uncounted-") + row.item);
    lead = dash;
    note = t.linenPlanNeededOnly(row.needed);
  } else if (*row.shortBy != 0) {
    auto* count = new StyledText(QString::number(*row.shortBy), [] {
      TextStyle s = AppType::style(700, 15, SL::shortRed());
      // Digits of equal width keep the numbers aligned from row to row.
      s.tabularFigures = true;
      return s;
    });
    count->setObjectName(QStringLiteral("linen-short-count-") + row.item);
    lead = count;
    note = t.linenLeftNeeded(row.onHand.value_or(0), row.needed);
  } else {
    auto* tick = new LumoIcon(LumoGlyph::tick, 16, c.accent);
    tick->setFixedSize(22, 22);
    tick->setObjectName(QStringLiteral("linen-enough-") + row.item);
    lead = tick;
    note = t.linenLeftNeeded(row.onHand.value_or(0), row.needed);
  }
  auto* cell = new QWidget;
  // The fixed width of 34 plus the spacing of 10 starts each item name 44 pixels in, whether a
  // dash, number or tick leads. The stretch pushes the lead against the name.
  cell->setFixedWidth(34);
  auto* cl = new QHBoxLayout(cell);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->addStretch(1);
  cl->addWidget(lead);
  r->addWidget(cell);
  auto* name = new QWidget;
  auto* nl = new QHBoxLayout(name);
  nl->setContentsMargins(0, 0, 0, 0);
  nl->setSpacing(8);
  auto* item = new StyledText(row.item, [] { return AppType::style(500, 14.5); });
  // The line has a fixed height of 34, so a wrapped name would not fit.
  item->setNoWrap(true);
  nl->addWidget(item);
  if (!row.shortBy) nl->addWidget(new StyledText(t.linenPlanNotCounted(), [] { return AppType::style(400, 12.5, AppTheme::colors().muted); }));
  nl->addStretch(1);
  r->addWidget(name, 1);
  auto* noteText = new StyledText(spacedSeparators(note), [] { return AppType::style(400, 13, AppTheme::colors().muted); });
  noteText->setShrinkToFit(true);
  noteText->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  noteText->setMaximumWidth(150);
  r->addWidget(noteText);
  return line;
}

}  // namespace

LinenPlaceBlock::LinenPlaceBlock(Options o, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("linen-place-block-") + o.locationId);
  const AppLocalizations& t = uiTexts(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 10, 16, 2);
  col->setSpacing(4);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  auto* place = new StyledText(o.place, [] { return AppType::style(700, 15.5); });
  place->setObjectName(QStringLiteral("linen-place-") + o.locationId);
  head->addWidget(place, 1);
  // The label sums up the shortage only while the block is folded; when open, the rows show it
  // themselves.
  if (!o.open && o.shortLabel) {
    auto* label = new StyledText(*o.shortLabel, [] { return AppType::style(600, 13, SL::shortRed()); });
    label->setObjectName(QStringLiteral("linen-folded-") + o.locationId);
    head->addWidget(label);
  }
  if (o.onToggle) {
    auto* chevron = new FoldChevron(o.open, o.onToggle);
    chevron->setObjectName(QStringLiteral("fold-supplies-") + o.locationId);
    head->addWidget(chevron);
  }
  col->addLayout(head);
  // Item rows and foot share one widget, so FoldBody folds the last count and the count link away
  // together with the rows.
  auto* rows = new QWidget;
  auto* rl = new QVBoxLayout(rows);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(0);
  for (const LinenRow& row : o.rows) rl->addWidget(itemLine(row, t));
  auto* foot = new QHBoxLayout;
  foot->setSpacing(6);
  // The stored instant is converted with the same clock that supplies today, so countedText
  // compares dates of one time zone.
  const std::optional<WallTime> counted =
      o.countedAt ? std::optional<WallTime>(OrgClock::local(*o.countedAt)) : std::nullopt;
  const QString when = countedText(counted, o.countedBy, OrgClock::today(), t);
  if (!when.isEmpty()) foot->addWidget(new LumoIcon(LumoGlyph::calendar, 13, AppTheme::colors().faint));
  // Added even when empty, because its stretch keeps the count link at the trailing edge; only the
  // calendar glyph depends on there being a count.
  auto* whenText = new StyledText(when, [] { return AppType::style(400, 12.5, AppTheme::colors().muted); });
  whenText->setObjectName(QStringLiteral("linen-counted-") + o.locationId);
  foot->addWidget(whenText, 1);
  // Without a place to count in, there is no link to offer.
  if (o.onCount) {
    auto* link = new QWidget;
    link->setFixedHeight(44);
    auto* ll = new QHBoxLayout(link);
    ll->setContentsMargins(8, 0, 4, 0);
    ll->setSpacing(4);
    ll->addWidget(new StyledText(t.linenStockCount(), [] { return AppType::style(600, 13.5, AppTheme::colors().accent); }));
    ll->addWidget(new LumoIcon(LumoGlyph::chevronNext, 14, AppTheme::colors().accent));
    auto* press = new PressFeedback(link, PressKind::pill);
    press->setObjectName(QStringLiteral("day-linen-stock-count-") + o.locationId);
    press->setAccessibleName(t.linenStockCount());
    // Announced as a link, since the tap target is a plain widget with no role of its own for it.
    setAccessibleRole(press, QAccessible::Link);
    press->setOnTap(o.onCount);
    foot->addWidget(press);
  }
  rl->addLayout(foot);
  col->addWidget(new FoldBody(o.open, rows));
}

LinenShortCard::LinenShortCard(const LinenShortage& shortage, bool open, std::function<void()> onToggle,
                               std::function<void(const ShortPlace&)> onCount, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("day-linen-short"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 14);
  QList<ShortPlace> places;
  // Besides hiding places with nothing short, this filter guarantees that items.first() below has
  // an element to return.
  for (const ShortPlace& p : shortage.places)
    if (!p.items.isEmpty()) places << p;
  empty_ = places.isEmpty();
  if (empty_) {
    // The widget itself still exists in the owner's layout, so its height is forced to 0;
    // otherwise the bottom margin of 14 would leave a gap. The owner can ask empty() to tell this
    // case.
    setFixedHeight(0);
    return;
  }
  const AppLocalizations& t = uiTexts(this);
  auto* inner = new QWidget;
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(0, 0, 0, 8);
  col->setSpacing(0);
  auto* head = new QHBoxLayout;
  // When open, the blocks bring their own top margin of 10, so the header needs no space below it.
  head->setContentsMargins(16, 12, 8, open ? 0 : 12);
  head->setSpacing(10);
  head->addWidget(new FrameGlyphWell(LumoGlyph::bed));
  head->addWidget(new StyledText(t.notifLinenShortTitle(), [] { return AppType::style(700, 15.5); }), 1);
  auto* chevron = new FoldChevron(open, std::move(onToggle));
  chevron->setObjectName(QStringLiteral("fold-supplies-alert"));
  head->addWidget(chevron);
  col->addLayout(head);
  auto* blocks = new QWidget;
  auto* bl = new QVBoxLayout(blocks);
  bl->setContentsMargins(0, 0, 0, 0);
  for (const ShortPlace& p : places) {
    // open keeps its default of true and onToggle stays unset, so blocks in this card have no
    // chevron and fold only with the whole card.
    LinenPlaceBlock::Options o{.place = p.place, .locationId = p.locationId};
    // The values are matched by position and must follow the field order of LinenRow: item,
    // shortBy, onHand, needed. Swapping two numbers would still compile.
    for (const ShortItem& item : p.items) o.rows << LinenRow{item.item, item.shortAmount, item.onHand, item.needed};
    // The block shows one count time and name per place, taken from its first short item.
    o.countedAt = p.items.first().countedAt;
    o.countedBy = p.items.first().countedBy;
    // Wrapped only when the owner gave a callback, because a lambda around an empty function would
    // count as set and bring up a link that throws when tapped. The place is copied, since the
    // loop's list is gone by the time of a tap.
    if (onCount) o.onCount = [onCount, p] { onCount(p); };
    bl->addWidget(new LinenPlaceBlock(o));
  }
  col->addWidget(new FoldBody(open, blocks));
  outer->addWidget(new FrameCardShell(inner));
}

}  // namespace app
