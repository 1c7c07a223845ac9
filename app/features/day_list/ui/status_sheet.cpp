/*
 * Builds a sheet of day statuses and reminder chips and closes it with one `StatusChoice`. The
 * sheet runs in one of two modes: with `rows_` it speaks for many flats and starts without
 * reminders, otherwise it starts from the single row's status and flags. Tapping a status closes
 * the sheet at once and takes the current flags along, while a tap on a chip only changes `flags_`
 * and redraws the chips. The save button is there for changing reminders alone, so its visibility
 * is worked out again after each toggle.
 */
#include "app/features/day_list/ui/status_sheet.h"

#include "app/core/domain/day_list/logic/bulk_assign.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/day_list_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_choice_row.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QCoreApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace app {

namespace L = DayListLook;

namespace {

// Chips side by side, wrapping onto further lines when the width runs out.
class WrapRow : public QWidget {
 public:
  // `gap_` serves both as the space between chips and as the space between lines.
  explicit WrapRow(int gap) : gap_(gap) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred); }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // Measures without moving anything, so the parent layout can ask for the height at widths the
  // row does not have yet.
  [[nodiscard]] int heightForWidth(int width) const override { return place(width, false); }
  // Measures the height for at least 200 pixels, so a row that is still very narrow does not ask
  // for one line per chip.
  [[nodiscard]] QSize sizeHint() const override { return {width(), place(std::max(width(), 200), false)}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(width(), true); }
  // Added or removed chips change the height needed, so the parent layout is told to ask again.
  void childEvent(QChildEvent* e) override {
    QWidget::childEvent(e);
    updateGeometry();
  }

 private:
  // Walks the visible chips once and returns the total height; `move` decides whether they are
  // also placed. With width 200, gap 8 and chips of 90, 90 and 60 by 30, the second starts at 98
  // and ends at 188, the third would end at 256 and wraps to y 38, and the height is 68. Sharing
  // one walk keeps the measured height and the real placement in step. Without chips it returns 0.
  int place(int width, bool move) const {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int x = 0;
    int y = 0;
    int lineH = 0;
    for (QObject* o : children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (!w || w->isHidden()) continue;
      const QSize s = w->sizeHint();
      // The `x > 0` test keeps a chip wider than the row on its line; otherwise it would wrap and
      // leave an empty line above it.
      if (x > 0 && x + s.width() > width) {
        x = 0;
        y += lineH + gap_;
        lineH = 0;
      }
      // Right to left mirrors only the x position: in a width of 200, a 90 wide chip at 98 lands
      // at 12. The line breaks are the same in both directions.
      if (move) w->setGeometry(rtl ? width - x - s.width() : x, y, s.width(), s.height());
      x += s.width() + gap_;
      lineH = std::max(lineH, s.height());
    }
    return y + lineH;
  }
  int gap_;
};

struct StatusLine {
  DayStatus status;
  LumoGlyph glyph;
};

}  // namespace

// If both `row` and `rows` are given, `rows` wins: title, marks and answer then follow the
// many-flats mode.
StatusSheet::StatusSheet(std::optional<DayListRow> row, std::optional<QList<DayListRow>> rows, QDate day,
                         std::optional<QDate> today, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), rows_(std::move(rows)) {
  setObjectName(QStringLiteral("status-sheet"));
  const AppLocalizations& t = uiTexts(this);
  // For many flats the flags stay empty, because the flats may differ; what the user switches on
  // is then a selection of its own and not an edit of one flat's flags.
  if (row_ && !rows_) flags_ = row_->flags;
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);

  const QString date = formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), t.localeName());
  // One flat gives its name as the title, with its building before the date if it has one, as in
  // "Harbour · Mon 3 Mar". Many flats give their number and the date alone.
  QString title = rows_ ? t.listStatusManyTitle(rows_->size()) : row_ ? row_->flat.name() : QString();
  QString subtitle = date;
  if (!rows_ && row_) {
    const QString building = row_->flat.buildingName().value_or(QString());
    if (!building.isEmpty()) subtitle = building + QStringLiteral(" · ") + date;
  }
  col->addWidget(new GlassSheetHeader({.title = title, .subtitle = subtitle}));

  // Empty for many flats as well as for a flat without a status, and in both cases the row that
  // clears the status is left out.
  const std::optional<DayStatus> current = !rows_ && row_ ? row_->status : std::nullopt;
  const QList<StatusLine> lines{{DayStatus::turnover, LumoGlyph::statusTurnover}, {DayStatus::checkin, LumoGlyph::statusIn},
                                {DayStatus::checkout, LumoGlyph::statusOut},      {DayStatus::empty, LumoGlyph::houseOutline},
                                {DayStatus::staying, LumoGlyph::bed},             {DayStatus::service, LumoGlyph::bucketDeep}};
  const QString when = dayFromToday(day, today);
  const bool isToday = when == QLatin1String("today");
  // Captures locals by reference, which holds because it is called only while the constructor
  // runs. Turnover and empty have a second wording that names the day when it is not today.
  const auto help = [&t, &when, isToday](DayStatus s) {
    switch (s) {
      case DayStatus::turnover: return isToday ? t.occTurnoverHelpDay() : t.occTurnoverHelpDayOn(when);
      case DayStatus::checkin: return t.occCheckinHelpDay();
      case DayStatus::checkout: return t.occCheckoutHelp();
      case DayStatus::empty: return isToday ? t.occEmptyHelp() : t.occEmptyHelpOn(when);
      case DayStatus::staying: return t.occStayingHelp();
      case DayStatus::service: return t.occServiceHelp();
    }
    return QString();
  };
  std::vector<QWidget*> choices;
  for (const StatusLine& line : lines) {
    const DayStatus s = line.status;
    choices.push_back(new GlassChoiceRow({.glyph = line.glyph,
                                          .title = OccupancyX::label(occupancyFor(s), t),
                                          .line = help(s),
                                          .onTap = [this, s] { choose(s); },
                                          .chosen = rows_ ? std::nullopt : std::optional<bool>(current == s),
                                          .key = QStringLiteral("status-") + dayStatusName(s)}));
  }
  col->addWidget(new FrameListCard({.rows = choices}));
  if (current) {
    col->addWidget(new FrameListCard({.rows = {new GlassChoiceRow({.glyph = LumoGlyph::close,
                                                                   .title = t.listClearStatus(),
                                                                   .line = t.listClearStatusSub(),
                                                                   .onTap = [this] { choose(std::nullopt); },
                                                                   .glyphColour = AppTheme::colors().muted,
                                                                   .key = QStringLiteral("status-clear")})}}));
  }
  col->addWidget(new GlassSectionLabel(t.listAlsoRemind().toUpper()));
  // Left empty here; the final `refreshChips` fills it and sets the save button's visibility, so
  // it has to come after both are made.
  chips_ = new WrapRow(L::kGap);
  col->addWidget(chips_);
  auto* note = new StyledText(rows_ ? t.listRemindersAddNote() : t.listRemindersNote(),
                              [] { return AppType::style(400, 12, AppTheme::colors().muted); });
  col->addWidget(note);
  auto* saveButton = new GlassSheetButton({.label = t.commonSave(), .onPressed = [this] { save(); }, .primary = true,
                                           .key = QStringLiteral("flags-save")});
  saveButton_ = saveButton;
  col->addWidget(saveButton);
  refreshChips();
}

// For many flats at least one reminder must be on. For one flat the flags must differ from the
// stored ones, so switching a chip on and off again hides the button, while switching off a stored
// reminder shows it.
bool StatusSheet::saveShown() const {
  if (rows_) return flags_.any();
  return row_ && flags_ != row_->flags;
}

// `flag` is the chip's position in the list in `refreshChips`: 0 deep cleaning, 1 maintenance, 2
// early check-in, 3 late check-out. The two orders must be changed together. Other numbers do
// nothing.
void StatusSheet::toggle(int flag) {
  switch (flag) {
    case 0: flags_ = flags_.copyWith(!flags_.deepCleaning); break;
    case 1: flags_ = flags_.copyWith({}, !flags_.maintenance); break;
    case 2: flags_ = flags_.copyWith({}, {}, !flags_.earlyCheckin); break;
    case 3: flags_ = flags_.copyWith({}, {}, {}, !flags_.lateCheckout); break;
    default: return;
  }
  refreshChips();
}

// An empty `status` is the answer of the clear row. Reminders switched before the tap travel
// along, so they need no separate save.
void StatusSheet::choose(std::optional<DayStatus> status) {
  popSheet(this, QVariant::fromValue(StatusChoice{status, flags_}));
}

void StatusSheet::save() {
  if (!saveShown()) return;
  // Saving leaves the status as it is: one flat answers with the status it already has. Many flats
  // answer with none, which there means that only reminders were picked, since the clear row is
  // not offered in that mode.
  popSheet(this, QVariant::fromValue(StatusChoice{rows_ || !row_ ? std::nullopt : row_->status, flags_}));
}

void StatusSheet::refreshChips() {
  const AppLocalizations& t = uiTexts(this);
  // Taps arrive queued, so the old chips are no longer on the stack here.
  qDeleteAll(chips_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  struct Chip {
    QString key;
    LumoGlyph glyph;
    QString label;
    bool on;
  };
  const QList<Chip> chips{{QStringLiteral("flag-deep"), LumoGlyph::bucketDeep, t.flagDeepCleaning(), flags_.deepCleaning},
                          {QStringLiteral("flag-maint"), LumoGlyph::wrenchSoft, t.flagMaintenance(), flags_.maintenance},
                          {QStringLiteral("flag-early"), LumoGlyph::sunDay, t.flagEarlyCheckin(), flags_.earlyCheckin},
                          {QStringLiteral("flag-late"), LumoGlyph::moon, t.flagLateCheckout(), flags_.lateCheckout}};
  // `i` is both the place in the row and the number handed to `toggle`.
  for (int i = 0; i < chips.size(); ++i) {
    auto* chip = new GlassChoiceChip({.label = chips[i].label,
                                      .glyph = chips[i].glyph,
                                      .selected = chips[i].on,
                                      .onTap = [this, i] {
                                        // Queued because `toggle` ends in this method, which
                                        // deletes the chip whose tap is still being handled.
                                        QPointer<StatusSheet> self(this);
                                        QMetaObject::invokeMethod(this, [self, i] { if (self) self->toggle(i); },
                                                                  Qt::QueuedConnection);
                                      },
                                      .key = chips[i].key});
    chip->setParent(chips_);
    // A widget given to a parent that is already on screen stays hidden until shown, and `place`
    // skips hidden chips, so this must come before the resize event below.
    chip->show();
  }
  chips_->updateGeometry();
  // Chips are positioned only in `resizeEvent`, and Qt sends none when the row keeps its size, as
  // after a plain toggle. The event is therefore sent by hand, or the new chips would stay
  // unplaced.
  QResizeEvent re(chips_->size(), chips_->size());
  QCoreApplication::sendEvent(chips_, &re);
  saveButton_->setVisible(saveShown());
}

QCoro::Task<std::optional<StatusChoice>> showStatusSheet(QWidget* context, std::optional<DayListRow> row,
                                                         std::optional<QList<DayListRow>> rows, QDate day,
                                                         std::optional<QDate> today) {
  // The type asked for here must match the `StatusChoice` that `choose` and `save` wrap for
  // `popSheet`.
  auto awaiting1 =
      showLiquidGlassSheet<StatusChoice>(context, new StatusSheet(std::move(row), std::move(rows), day, today));
  co_return co_await std::move(awaiting1);
}

}  // namespace app
