/*
 * Draws one tickable row per person and keeps the ticks as two id lists, one for cleaning and one
 * for maintenance. A tap on a row doesn't change the row: it posts a toggle to the sheet, which
 * edits the matching list and rebuilds the rows from it. The assignees the sheet started with stay
 * untouched beside those lists, and Done hands over both together with the note text. Typing in
 * the search field also rebuilds the rows, but never alters the ticks.
 */
#include "app/features/day_list/ui/widgets/assign_sheet.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/day_list_look.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/focus_ring.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/sheets/shrink_scroll.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace L = DayListLook;

namespace {

TextStyle personNameStyle(bool enabled) { return AppType::style(550, 15, enabled ? AppTheme::colors().inkText : AppTheme::colors().muted); }
TextStyle personNoteStyle() { return AppType::style(400, 12, AppTheme::colors().muted); }

constexpr int kRowPad = 16;
constexpr int kKindGlyph = 18;

}  // namespace

// The callback decides whether the row can be used: without one the row is disabled, takes no
// focus and shows no hand cursor. A note is joined to the accessible name after a comma, so it is
// read out with the person.
AssignPersonRow::AssignPersonRow(QString name, AssigneeKind kind, bool ticked, std::function<void(bool)> onChanged,
                                 std::optional<QString> note, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), kind_(kind), ticked_(ticked), onChanged_(std::move(onChanged)),
      note_(std::move(note)) {
  setEnabled(bool(onChanged_));
  setFocusPolicy(onChanged_ ? Qt::StrongFocus : Qt::NoFocus);
  if (onChanged_) setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setAccessibleName(note_ ? name_ + QStringLiteral(", ") + *note_ : name_);
  setAccessibleChecked(this, ticked_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The text gets what is left after both side pads, the glyph, the tick disc and two gaps of 12,
// but at least 40. The 16 added at the end is split above and below by the centring in paintEvent:
// text 40.2 high rounds up to 41 and gives 57, unless kPersonRowMin is larger. Measuring with the
// enabled style is enough, as the disabled one differs only in colour.
int AssignPersonRow::heightForWidth(int width) const {
  const double textW = std::max(40, width - 2 * kRowPad - kKindGlyph - L::kTickDisc - 2 * 12);
  double h = measureText(personNameStyle(true), name_, textW, {Qt::AlignLeading, 2, true}).height();
  if (note_) h += 2 + measureText(personNoteStyle(), *note_, textW, {Qt::AlignLeading, 2, true}).height();
  return std::max(L::kPersonRowMin, int(std::ceil(h)) + 16);
}

QSize AssignPersonRow::sizeHint() const { return {320, heightForWidth(width() > 0 ? width() : 320)}; }

void AssignPersonRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const bool enabled = bool(onChanged_);
  if (hovered_ && enabled) p.fillRect(rect(), AppTheme::hoverTint());
  const int mid = height() / 2;
  // The tick sits at the trailing edge: on the right in left-to-right layouts, on the left in
  // right-to-left ones.
  const QRectF disc(rtl ? kRowPad : width() - kRowPad - L::kTickDisc, mid - L::kTickDisc / 2.0, L::kTickDisc, L::kTickDisc);
  if (ticked_) {
    p.setPen(Qt::NoPen);
    p.setBrush(enabled ? L::accent() : L::mutedTick());
    p.drawEllipse(disc);
    LumoIcon::paint(p, disc.adjusted(5, 5, -5, -5).toRect(), LumoGlyph::tickBold, c.onInk, 14);
  } else {
    p.setPen(QPen(c.faint, 1.6));
    p.setBrush(Qt::NoBrush);
    // The inset of 0.8 is half the pen width, so the outer edge of the empty ring matches that of
    // the filled disc and the tick doesn't seem to change size.
    p.drawEllipse(disc.adjusted(0.8, 0.8, -0.8, -0.8));
  }
  const QRect glyph(rtl ? int(disc.right()) + 12 : int(disc.left()) - 12 - kKindGlyph, mid - kKindGlyph / 2, kKindGlyph, kKindGlyph);
  LumoIcon::paint(p, glyph, kind_ == AssigneeKind::cleaning ? LumoGlyph::bucketDeep : LumoGlyph::wrenchSoft,
                  enabled ? L::accent() : L::mutedTick(), kKindGlyph);
  // Must stay the same sum as in heightForWidth (24 is the two gaps of 12). With another width the
  // text could wrap differently from the height that was reserved for it.
  const int textW = std::max(40, width() - 2 * kRowPad - kKindGlyph - L::kTickDisc - 24);
  const double nameH = measureText(personNameStyle(enabled), name_, textW, {Qt::AlignLeading, 2, true}).height();
  // Includes the gap of 2 above the note, so the name and note are centred as one block.
  const double noteH = note_ ? 2 + measureText(personNoteStyle(), *note_, textW, {Qt::AlignLeading, 2, true}).height() : 0;
  double y = (height() - nameH - noteH) / 2;
  const double x = rtl ? width() - kRowPad - textW : kRowPad;
  drawText(p, QRectF(x, y, textW, nameH), personNameStyle(enabled), name_, {Qt::AlignLeading | Qt::AlignTop, 2, true});
  if (note_) drawText(p, QRectF(x, y + nameH + 2, textW, noteH), personNoteStyle(), *note_, {Qt::AlignLeading | Qt::AlignTop, 2, true});
  FocusRing::paint(p, this, QRectF(rect()).adjusted(2, 2, -2, -2), 10);
}

// Passes on the wanted state and leaves ticked_ as it is; the new state shows once the owner has
// built a new row. A row without a callback ignores the tap.
void AssignPersonRow::tap() {
  if (onChanged_) onChanged_(!ticked_);
}

void AssignPersonRow::mouseReleaseEvent(QMouseEvent* e) {
  // Only a left release inside the row counts, so dragging off before letting go cancels the tap.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

void AssignPersonRow::keyPressEvent(QKeyEvent* e) {
  // Other keys go to the base class, which leaves them free for the parent widgets.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) return tap();
  QWidget::keyPressEvent(e);
}

void AssignPersonRow::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  update();
  QWidget::enterEvent(e);
}

void AssignPersonRow::leaveEvent(QEvent* e) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(e);
}

// ---- the sheet

AssignSheet::AssignSheet(QList<DayListRow> rows, QString title, QList<Profile> housekeepers, QList<Profile> handymen,
                         QWidget* parent)
    : QWidget(parent), housekeepers_(std::move(housekeepers)), handymen_(std::move(handymen)) {
  setObjectName(QStringLiteral("assign-sheet"));
  const AppLocalizations& t = uiTexts(this);
  // Only a single flat brings its present assignees along. With several flats the seed stays
  // empty, so nobody starts ticked and nobody counts as already assigned.
  if (rows.size() == 1) seed_ = rows.first().assignees;
  for (const DayListAssignee& a : seed_) {
    QStringList& set = a.kind == AssigneeKind::cleaning ? cleaning_ : maintenance_;
    // The same person listed twice for one kind is ticked once, so the lists start without
    // duplicates.
    if (!set.contains(a.personId)) set << a.personId;
  }
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  col->addWidget(new GlassSheetHeader({.title = title}));
  col->addWidget(new GlassSearchField({.hint = &AppLocalizations::listSearchPeople,
                                       .onChanged = [this](const QString& text) { setSearch(text); },
                                       .fieldKey = QStringLiteral("assign-search")}));
  auto* content = new QWidget;
  auto* cl = new QVBoxLayout(content);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(10);
  // The people get a holder of their own because refresh() deletes every direct child widget in
  // it. The note box stays outside, so its text survives each rebuild.
  auto* listHolder = new QWidget;
  list_ = new QVBoxLayout(listHolder);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(10);
  cl->addWidget(listHolder);
  job_ = new GlassTextBox({.hint = &AppLocalizations::listWhatNeedsDoing,
                           .fieldKey = QStringLiteral("assign-job-note"),
                           .capitalization = Capitalization::sentences});
  cl->addWidget(job_);
  col->addWidget(new ShrinkScroll(content, 120), 1);
  col->addWidget(new GlassSheetButton({.label = t.commonDone(),
                                       .onPressed = [this] { popSheet(this, QVariant::fromValue(result())); },
                                       .primary = true,
                                       .key = QStringLiteral("assign-done")}));
  // Has to come last, since refresh() uses both list_ and job_.
  refresh();
}

// The pointer leads into seed_, which is filled in the constructor and not changed afterwards.
// Null means the person didn't have this kind of work at the start.
const DayListAssignee* AssignSheet::assigneeFor(AssigneeKind kind, const QString& personId) const {
  for (const DayListAssignee& a : seed_)
    if (a.kind == kind && a.personId == personId) return &a;
  return nullptr;
}

void AssignSheet::toggle(AssigneeKind kind, const QString& personId, bool on) {
  QStringList& set = kind == AssigneeKind::cleaning ? cleaning_ : maintenance_;
  // Removing first keeps ids unique even if "on" arrives twice. It also moves a person who is
  // ticked again to the end: a, b becomes b, a after a is unticked and ticked.
  set.removeAll(personId);
  if (on) set << personId;
  refresh();
}

void AssignSheet::setSearch(const QString& text) {
  search_ = text;
  refresh();
}

// The text box is the only place the note is kept; result() reads it back from there.
void AssignSheet::setNote(const QString& text) { job_->setText(text); }

// True once a ticked handyman is new. If the seed holds a, ticking only a gives false, while a and
// b give true. With several flats the seed is empty, so any ticked handyman is enough.
bool AssignSheet::noteShown() const {
  return std::any_of(maintenance_.cbegin(), maintenance_.cend(),
                     [this](const QString& id) { return !assigneeFor(AssigneeKind::maintenance, id); });
}

AssignResult AssignSheet::result() const { return assignResultOf(seed_, cleaning_, maintenance_, job_->text()); }

void AssignSheet::refresh() {
  const AppLocalizations& t = uiTexts(this);
  // Deletes at once, and a deleted widget drops out of its layout by itself. Only direct children
  // are collected, because each takes its own descendants with it and a recursive list would
  // delete those twice.
  qDeleteAll(list_->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  const QList<Profile> keepers = matchingPeople(housekeepers_, search_);
  const QList<Profile> handy = matchingPeople(handymen_, search_);
  // The message needs real search text; a field holding only spaces doesn't bring it up.
  if (keepers.isEmpty() && handy.isEmpty() && !search_.trimmed().isEmpty()) {
    auto* none = new StyledText(t.listNoPersonMatches(), [] { return AppType::style(400, 14, AppTheme::colors().muted); });
    none->setObjectName(QStringLiteral("assign-no-match"));
    none->setAlignment(Qt::AlignHCenter);
    list_->addWidget(none);
  }
  const auto section = [&](const QString& title, const QList<Profile>& people, AssigneeKind kind) {
    if (people.isEmpty()) return;
    const QStringList& set = kind == AssigneeKind::cleaning ? cleaning_ : maintenance_;
    std::vector<QWidget*> rows;
    for (const Profile& p : people) {
      const QString id = p.id();
      const DayListAssignee* existing = assigneeFor(kind, id);
      std::function<void(bool)> changed;
      std::optional<QString> note;
      // Work that has started gets a note in place of a callback, which disables the row: the
      // person stays ticked and can't be taken off here.
      if (existing && existing->started) {
        note = kind == AssigneeKind::cleaning ? t.listStartedCleaning() : t.listStartedMaintenance();
      } else {
        changed = [this, kind, id](bool on) {
          // Rows are rebuilt by the toggle, so it runs after the tap has returned.
          QPointer<AssignSheet> self(this);
          // toggle() ends in refresh(), which deletes the tapped row together with the callback
          // being run, so a direct call would return into a destroyed widget.
          QMetaObject::invokeMethod(this, [self, kind, id, on] { if (self) self->toggle(kind, id, on); },
                                    Qt::QueuedConnection);
        };
      }
      auto* row = new AssignPersonRow(p.displayName(), kind, set.contains(id), changed, note);
      // The kind is part of the name, so one person shown in both sections still has two distinct
      // names.
      row->setObjectName(QStringLiteral("assign-person-") +
                         (kind == AssigneeKind::cleaning ? QStringLiteral("cleaning") : QStringLiteral("maintenance")) +
                         QLatin1Char('-') + id);
      rows.push_back(row);
    }
    list_->addWidget(new GlassSectionLabel(title.toUpper()));
    list_->addWidget(new FrameListCard({.rows = rows}));
  };
  section(t.dayTotalsHousekeepers(), keepers, AssigneeKind::cleaning);
  section(t.dayTotalsHandymen(), handy, AssigneeKind::maintenance);
  // The box also hides while the search leaves no handyman in view, even if a newly ticked one is
  // still in the list.
  job_->setVisible(!handy.isEmpty() && noteShown());
}

QCoro::Task<std::optional<AssignResult>> showAssignSheet(QWidget* context, QList<DayListRow> rows, QString title,
                                                         QList<Profile> housekeepers, QList<Profile> handymen) {
  // AssignResult here has to match the type the Done button wraps in its QVariant. The parameters
  // are taken by value because a coroutine can outlive its caller's arguments.
  auto awaiting1 = showLiquidGlassSheet<AssignResult>(
      context, new AssignSheet(std::move(rows), std::move(title), std::move(housekeepers), std::move(handymen)));
  co_return co_await std::move(awaiting1);
}

}  // namespace app
