/*
 * Shows and saves the sheet in which a planned shift is made or edited. Its state sits in plain
 * members: a setter changes them and calls refresh, which empties and refills the named slots,
 * while the three text fields are built once and hold their own text. The pick and ask coroutines
 * open a further sheet, wait, and pass the answer to a setter. save lets one run through at a time
 * to saveNow, which checks, warns, copies what it needs and only then writes, because the sheet
 * may close during a wait. Times stay wall times in the viewer's zone until saveNow turns them
 * into instants.
 */
#include "app/features/scheduling/ui/planned_shift_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/address_resolver.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/orgs/org_members.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/duration_format.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/pickers/frame_pick_sheet.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/pickers/team_shortcuts.h"
#include "app/core/ui/prompts/past_date_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_reason.h"
#include "app/features/scheduling/data/shift_backfill.h"
#include "app/features/scheduling/logic/week_board_rules.h"
#include "app/features/scheduling/ui/colour_sheet.h"
#include "app/features/scheduling/ui/repeat_sheet.h"
#include "app/features/scheduling/ui/shift_moment_sheet.h"
#include "app/features/scheduling/ui/template_picker.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/backend/errors.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimeZone>
#include <QVBoxLayout>

namespace app {

namespace {

// Clears a slot so that refresh can fill it again. The box must already have a layout, which
// sheetSlot gives it.
void emptySheetSlot(QWidget* box) {
  QLayout* l = box->layout();
  // takeAt hands the layout item to the caller but leaves the widget alone, so the two are
  // disposed of separately: the widget later, the item right away.
  while (QLayoutItem* item = l->takeAt(0)) {
    // Out of the tree at once, deleted once the tap that rebuilt it has finished.
    if (QWidget* w = item->widget()) {
      w->hide();
      // Off the tree, the old widget can no longer be found by name while it waits for deletion,
      // so a lookup meets only the one that replaces it.
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
}

// A named, empty column that refresh fills. The constructor places each slot once, and its
// contents can then change without disturbing the order of the sheet.
QWidget* sheetSlot(const QString& name) {
  auto* w = new QWidget;
  w->setObjectName(name);
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(12);
  return w;
}

// Rows of one glass panel, a thin rule between them.
QWidget* shiftPanel(std::initializer_list<QWidget*> rows) {
  // Null entries are allowed and skipped, so callers can pass optional rows directly, as refresh
  // does with the places, kind and repeat rows.
  auto* inner = new QWidget;
  auto* l = new QVBoxLayout(inner);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  bool first = true;
  for (QWidget* r : rows) {
    if (!r) continue;
    // The rule goes before every row but the first one really added. As first changes only after a
    // row that is not null, {null, a, b} gives a, rule, b with no rule on top.
    if (!first) l->addWidget(new GlassRule);
    l->addWidget(r);
    first = false;
  }
  return new GlassPanel(inner, QMargins(14, 2, 14, 2));
}

// Counts the difference as the clock face shows it. Both times are read as UTC, which has no clock
// changes, so 22:00 to 06:00 is 28'800 seconds even on a night when the viewer's zone moves its
// clocks.
qint64 shiftWallSeconds(const WallTime& from, const WallTime& to) {
  return QDateTime(from.date(), from.time(), QTimeZone::utc()).secsTo(QDateTime(to.date(), to.time(), QTimeZone::utc()));
}

// The counterpart of shiftWallSeconds, also reckoned in UTC: 22:00 plus 28'800 seconds is 06:00 on
// the next day, with the date carried over.
WallTime wallPlusSeconds(const WallTime& wall, qint64 seconds) {
  return WallTime::fieldsOf(QDateTime(wall.date(), wall.time(), QTimeZone::utc()).addSecs(seconds));
}

// A field left blank or holding only spaces counts as not given, so the write carries no value
// instead of an empty string.
std::optional<QString> trimmedText(const GlassPlainField* field) {
  const QString t = field->text().trimmed();
  return t.isEmpty() ? std::nullopt : std::optional(t);
}

// An exception_ptr can be examined only by throwing it again. The answer is the server's code for
// a PostgrestException and nothing for any other failure.
std::optional<QString> shiftRefusalCode(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const pobi::PostgrestException& e) {
    return e.code;
  } catch (...) {
    return std::nullopt;
  }
}

// Chooses the message by the server's code. An empty code equals neither of the two below, so
// other failures fall through to the general reason at the end.
QString shiftSaveFailure(const AppLocalizations& t, std::exception_ptr failure, bool isNew) {
  const std::optional<QString> code = shiftRefusalCode(failure);
  if (code == QStringLiteral("PS001")) return t.schedSaveFailed() + QStringLiteral(" ") + t.failGone();
  // For a new shift the sentence stands alone; for an edit it follows the line saying that the
  // save failed.
  if (code == QStringLiteral("PS002"))
    return isNew ? t.schedPersonLeft() : t.schedSaveFailed() + QStringLiteral(" ") + t.schedPersonLeftEdit();
  return t.schedSaveFailed() + QStringLiteral(" ") + failureReason(t, failure);
}

// Read while the value read lives: read() answers a temporary.
QString sheetZone(pobi::ProviderContainer& c) {
  const auto me = c.read(profileProvider);
  const ProfileValue* value = me.valueOrNull();
  return viewerZoneOf(value && *value ? &**value : nullptr);
}

// The organisation's people as they are now, read once: the sheet does not follow their changes.
struct ReadOnce {
  // Only a reference: the object lives for one call in peopleNow and must not outlast the
  // container.
  pobi::ProviderContainer& container;
  template <typename P>
  auto watch(const P& provider) {
    // orgProfilesNow asks its argument for watch. Answering with read gives it the present value
    // without subscribing to anything, so the same function serves a sheet that has no WatchScope.
    return container.read(provider);
  }
};

// The result is as complete as what has loaded by now. Callers have to cope with a person who is
// missing from it.
ProfilesById peopleNow(pobi::ProviderContainer& c) {
  ReadOnce once{c};
  return orgProfilesNow(once);
}

// The member's last choice for the auto-assign switch is stored under this name. The constructor
// reads it and setAutoAssign writes it, so changing the text would lose the choices already
// stored.
const QString kAutoAssignKey = QStringLiteral("sched.auto_assign");

// The signed-in profile; none once a failed read was reported to the member.
QCoro::Task<ProfileValue> profileOrReport(pobi::ProviderContainer& c, QPointer<QWidget> host, QString place) {
  // Both the host and the place are held as own copies, since they are used after the wait. The
  // host may have closed by then; the failure is still reported, only the message on screen is
  // left out.
  try {
    ProfileValue me = co_await c.future(profileProvider);
    co_return me;
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(place, failure);
    AppHaptics::failure();
    if (host) AppFeedback::error(host, failureReason(uiTexts(host), failure));
  }
  // A failed read looks the same to the caller as having no profile. Either way it stops, and the
  // member has already been told about the failure.
  co_return std::nullopt;
}

}  // namespace

// Sets the state first, then builds the widgets, and calls refresh at the very end, because
// refresh uses every slot, field and button made here.
PlannedShiftSheet::PlannedShiftSheet(pobi::ProviderContainer& container, QDate day,
                                     std::optional<PlannedShift> existing, QDate weekStart, QWidget* parent)
    : QWidget(parent), container_(container), day_(day), existing_(std::move(existing)), weekStart_(weekStart) {
  setObjectName(QStringLiteral("planned-shift-sheet"));
  // Read once at opening, so the times on the sheet do not shift if the profile changes while it
  // is open.
  zone_ = sheetZone(container_);
  const AppLocalizations& t = uiTexts(this);
  // An existing shift fills the state from its own values; a new one starts from defaults and the
  // stored preference.
  if (existing_) {
    starts_ = existing_->startsIn(zone_);
    ends_ = existing_->endsIn(zone_);
    open_ = existing_->isOpen();
    break_ = existing_->breakMinutes;
    colour_ = existing_->colour;
    // Only the labels come over, as the sheet edits the wording of the tasks and not whether they
    // are done.
    for (const ShiftTask& task : existing_->tasks) tasks_ << task.label;
    autoAssign_ = existing_->coversAnyPlace();
    areas_ = existing_->areaOptionIds;
    buildings_ = existing_->buildingOptionIds;
    kind_ = existing_->assignKind;
    // The kind already on the shift counts as chosen, so setPeople will not replace it with a
    // suggestion.
    kindTouched_ = true;
  } else {
    pobi::Prefs* prefs = container_.read(optionalPreferencesProvider);
    // On by default, both when there are no preferences to read and when no choice has been
    // stored.
    autoAssign_ = prefs ? prefs->getBool(kAutoAssignKey).value_or(true) : true;
    // A new shift starts at 09:00 on the given day and runs eight hours, to 17:00.
    starts_ = WallTime(day, QTime(9, 0));
    ends_ = wallPlusSeconds(starts_, 8 * 3600);
  }
  std::optional<QString> planned;
  // The line naming the planner appears only when the creator is known, is among the people loaded
  // and has a name; the date joins it if there is one. In all other cases an existing shift gets
  // the general subtitle.
  if (existing_ && existing_->createdBy) {
    const ProfilesById people = peopleNow(container_);
    const Profile* creator = people.find(*existing_->createdBy);
    if (creator && creator->name()) {
      planned = plannerLine(t, *creator->name());
      if (existing_->createdAt)
        planned = *planned + QStringLiteral(" · ") +
                  formatWallPattern(orgLocal(*existing_->createdAt, zone_), QStringLiteral("EEE d MMM"), t.localeName());
    }
  }
  // A new shift always gets the explanation of drafts, since it has no planner yet.
  const QString subtitle = !existing_ ? t.schedDraftExplainer() : planned.value_or(t.schedSheetSub());

  topSlot_ = sheetSlot(QStringLiteral("sched-top"));
  timesSlot_ = sheetSlot(QStringLiteral("sched-times"));
  moreSlot_ = sheetSlot(QStringLiteral("sched-more"));
  // Takes a pointer to one of the optional text members, so the three fields share one rule: a new
  // shift or a missing value starts as an empty field.
  const auto initial = [this](const std::optional<QString> PlannedShift::*field) {
    return existing_ ? ((*existing_).*field).value_or(QString()) : QString();
  };
  // The text fields are built here and not in refresh. Rebuilding them with the rest would throw
  // away what is being typed and move the cursor on every change.
  title_ = new GlassPlainField({.hint = &AppLocalizations::schedShiftTitle,
                                .fieldKey = QStringLiteral("sched-title"),
                                .initial = initial(&PlannedShift::title)});
  address_ = new GlassPlainField({.hint = &AppLocalizations::schedAddress,
                                  .fieldKey = QStringLiteral("sched-address"),
                                  .initial = initial(&PlannedShift::address)});
  note_ = new GlassPlainField({.hint = &AppLocalizations::schedShiftNote,
                               .fieldKey = QStringLiteral("sched-shift-note"),
                               .lines = 2,
                               .maxLines = 6,
                               .initial = initial(&PlannedShift::note)});
  tasksSlot_ = sheetSlot(QStringLiteral("sched-tasks"));
  templateSlot_ = sheetSlot(QStringLiteral("sched-template"));

  auto* foot = new QWidget;
  auto* footColumn = new QVBoxLayout(foot);
  footColumn->setContentsMargins(0, 0, 0, 0);
  footColumn->setSpacing(8);
  // Starts empty; refresh shows it only while error_ is set.
  errorLine_ = new FieldErrorLine({}, QStringLiteral("sched-error"));
  footColumn->addWidget(errorLine_);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  // Made without options, as their labels and handlers depend on the state and are set in refresh.
  secondary_ = new GlassSheetButton({});
  primary_ = new GlassSheetButton({});
  // A new shift's two saves weigh about the same; an existing shift's remove is the lesser action.
  buttons->addWidget(secondary_, existing_ ? 1 : 42);
  // These numbers are shares of the width: 42 against 58 for a new shift, and one third against
  // two thirds for an existing one.
  buttons->addWidget(primary_, existing_ ? 2 : 58);
  footColumn->addLayout(buttons);

  auto* sheet = new GlassFullSheet({.header = new GlassSheetHeader({.title = t.schedAddShift(),
                                                                    .subtitle = subtitle,
                                                                    .closeKey = QStringLiteral("sched-close")}),
                                    .children = {topSlot_, timesSlot_, moreSlot_, title_, address_, note_,
                                                 new GlassSectionLabel(t.schedTasks()), tasksSlot_, templateSlot_},
                                    .foot = foot,
                                    .listKey = QStringLiteral("sched-editor-list")});
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(sheet);
  // Fills the slots and buttons for the first time. Until here they are empty.
  refresh();
}

// One line for the head of the people picker, such as "Mon 3 Jun · 22:00 – 06:00". Only the start
// carries a date, so a shift over midnight is to be read as ending on the next day.
QString PlannedShiftSheet::whenLine() const {
  const QString locale = uiTexts(this).localeName();
  return formatWallPattern(starts_, QStringLiteral("EEE d MMM"), locale) + QStringLiteral(" · ") +
         formatWallPattern(starts_, QStringLiteral("HH:mm"), locale) + QStringLiteral(" – ") +
         formatWallPattern(ends_, QStringLiteral("HH:mm"), locale);
}

// While the kind has not been chosen by hand it follows the people: each new selection asks for a
// fresh suggestion.
void PlannedShiftSheet::setPeople(QList<Profile> people) {
  people_ = std::move(people);
  if (!kindTouched_) kind_ = suggestedAssignKind(people_);
  refresh();
}

// The choice is remembered as soon as the switch is moved, not when the shift is saved, so it
// holds for the next new shift even if this sheet is closed.
void PlannedShiftSheet::setAutoAssign(bool on) {
  if (saving_) return;
  autoAssign_ = on;
  if (pobi::Prefs* prefs = container_.read(optionalPreferencesProvider)) prefs->setBool(kAutoAssignKey, on);
  refresh();
}

// Areas and buildings are kept in two lists because they are written to separate columns of the
// shift's content.
void PlannedShiftSheet::setPlaces(QStringList areas, QStringList buildings) {
  areas_ = std::move(areas);
  buildings_ = std::move(buildings);
  refresh();
}

void PlannedShiftSheet::setKind(ShiftAssignKind kind) {
  if (saving_) return;
  kind_ = kind;
  // From now on setPeople leaves the kind alone, even when the choice is the same as the
  // suggestion was.
  kindTouched_ = true;
  refresh();
}

// The people picked stay in people_ while the shift is open, so switching back brings them up
// again. saveNow does not use them as long as open_ is set.
void PlannedShiftSheet::setOpen(bool open) {
  if (saving_) return;
  open_ = open;
  refresh();
}

// A warning applies to the times it was given for. Clearing warned_ makes saveNow check the new
// times again instead of treating the next press as consent.
void PlannedShiftSheet::touchTimes() {
  warned_ = false;
  error_.reset();
  refresh();
}

// Moves the whole shift and keeps its length. The end has to be worked out first, from the old
// start: for 09:00 to 17:00 and a new start of 11:00 the length is 28'800 seconds and the end
// becomes 19:00. With the two lines swapped the length would be measured from the new start.
void PlannedShiftSheet::setStart(const WallTime& starts) {
  ends_ = wallPlusSeconds(starts, shiftWallSeconds(starts_, ends_));
  starts_ = starts;
  touchTimes();
}

// Changes the length and nothing else. An end before the start is accepted here and refused in
// saveNow, so the two times can be set in either order.
void PlannedShiftSheet::setEnd(const WallTime& ends) {
  ends_ = ends;
  touchTimes();
}

void PlannedShiftSheet::setBreak(int minutes) {
  break_ = minutes;
  refresh();
}

void PlannedShiftSheet::setColour(std::optional<QString> colour) {
  // An empty string means that the label was taken off. It is turned into no value, so the rest of
  // the sheet has a single form of "none" to test for.
  if (colour && colour->isEmpty()) colour.reset();
  colour_ = std::move(colour);
  refresh();
}

void PlannedShiftSheet::setRepeat(std::optional<RepeatRule> rule) {
  // A rule without weekdays would repeat on no day, so it is stored as no rule, and repeat_ being
  // set means that there are days to repeat on.
  if (rule && rule->weekdays.isEmpty()) rule.reset();
  repeat_ = std::move(rule);
  refresh();
}

// Gives the sheet the template's shape on the day already chosen. The text fields and the tasks
// are replaced outright, so a part that the template lacks becomes empty. People, places, break
// and repeat stay as they are.
void PlannedShiftSheet::applyTemplate(const ShiftTemplate& shiftTemplate) {
  const auto [from, to] = shiftTemplate.on(starts_.date());
  starts_ = from;
  ends_ = to;
  title_->setText(shiftTemplate.title.value_or(QString()));
  address_->setText(shiftTemplate.address.value_or(QString()));
  note_->setText(shiftTemplate.note.value_or(QString()));
  tasks_ = shiftTemplate.tasks;
  // A template has no label: the one picked before it would not belong to the new shape.
  colour_.reset();
  // Replaced times need the same clearing of warning and error as times set by hand, and the
  // refresh comes with it.
  touchTimes();
}

// Blank input is dropped without a message, and the rest is stored without spaces at its ends.
void PlannedShiftSheet::addTask(const QString& label) {
  const QString text = label.trimmed();
  if (text.isEmpty()) return;
  tasks_ << text;
  refresh();
}

// Draws the sheet from its members and can be called at any time after construction. Slots are
// emptied and built anew instead of being updated row by row, so no row can show an old state.
// Handlers in them must therefore expect that their own widget is replaced as a result of the tap.
void PlannedShiftSheet::refresh() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<PlannedShiftSheet> self(this);
  // Wraps a row's action so that it runs only if the sheet still exists and no save is under way.
  // Both are tested at the tap and not when the row is built.
  const auto unlessSaving = [self](auto run) {
    return [self, run] {
      if (self && !self->saving_) run(self.data());
    };
  };

  emptySheetSlot(topSlot_);
  // Template, open switch and people are offered only for a new shift. For an existing one people_
  // stays empty, which is why saveNow falls back to the worker already on it.
  if (!existing_) {
    topSlot_->layout()->addWidget(shiftPanel({new GlassDoorRow(
        {.glyph = LumoGlyph::layers,
         .title = t.schedFromTemplate(),
         .line = t.schedFromTemplateSub(),
         .onTap = unlessSaving([](PlannedShiftSheet* s) { [[maybe_unused]] auto p = s->fromTemplate(); }),
         .tapKey = QStringLiteral("sched-from-template")})}));
    auto* open = new GlassSwitchRow({.title = t.schedOpenShift(),
                                     .line = t.schedOpenShiftSub(),
                                     .value = open_,
                                     .onChanged = [self](bool on) {
                                       // Rebuilt after the switch has finished with its own tap.
                                       if (self) QMetaObject::invokeMethod(self, [self, on] { if (self) self->setOpen(on); }, Qt::QueuedConnection);
                                     },
                                     .tapKey = QStringLiteral("sched-open")});
    topSlot_->layout()->addWidget(shiftPanel({open}));
    // An open shift belongs to nobody, so the question of who goes away with its reason line.
    if (!open_) {
      // One person is shown by name and several as a count. With nobody picked there is no value,
      // and the row stays marked as required.
      std::optional<QString> value;
      if (people_.size() == 1) value = people_.first().displayName();
      else if (people_.size() > 1) value = t.schedNPeople(int(people_.size()));
      auto* who = new GlassDoorRow({.glyph = LumoGlyph::person,
                                    .title = t.schedWho(),
                                    .value = value,
                                    .valueSet = !people_.isEmpty(),
                                    .required = true,
                                    .onTap = unlessSaving([](PlannedShiftSheet* s) { [[maybe_unused]] auto p = s->pickWho(); }),
                                    .tapKey = QStringLiteral("sched-who")});
      topSlot_->layout()->addWidget(shiftPanel({who}));
      // Says why the save buttons below are disabled; it matches the condition for ready at the
      // end of this method.
      if (people_.isEmpty()) {
        auto* reason = new ButtonReason(t.schedMissingWho());
        reason->setObjectName(QStringLiteral("shift-missing-who"));
        topSlot_->layout()->addWidget(reason);
      }
    }
  }
  // Hidden when empty, so that the sheet leaves no gap for it above the times.
  topSlot_->setVisible(!existing_);

  emptySheetSlot(timesSlot_);
  const QString locale = t.localeName();
  const QString pattern = QStringLiteral("EEE d MMM, HH:mm");
  auto* startRow = new GlassDoorRow({.glyph = LumoGlyph::calendarRange,
                                     .title = t.schedStarts(),
                                     .value = formatWallPattern(starts_, pattern, locale),
                                     .valueSet = true,
                                     .onTap = unlessSaving([](PlannedShiftSheet* s) { [[maybe_unused]] auto p = s->pickTime(true); }),
                                     .tapKey = QStringLiteral("sched-starts")});
  auto* endRow = new GlassDoorRow({.glyph = LumoGlyph::calendarRange,
                                   .title = t.schedEnds(),
                                   .value = formatWallPattern(ends_, pattern, locale),
                                   .valueSet = true,
                                   .onTap = unlessSaving([](PlannedShiftSheet* s) { [[maybe_unused]] auto p = s->pickTime(false); }),
                                   .tapKey = QStringLiteral("sched-ends")});
  // Wall minutes less the break, then in milliseconds: 09:00 to 17:00 with a 30-minute break is
  // 480 - 30 = 450 minutes, or 27'000'000.
  QString length = t.schedShiftLength(formatHoursDecimal(t, (shiftWallSeconds(starts_, ends_) / 60 - break_) * 60'000));
  if (break_ > 0) length += QStringLiteral(" · ") + t.schedBreakMinutes(break_);
  auto* lengthBox = new QWidget;
  lengthBox->setObjectName(QStringLiteral("sched-length"));
  auto* lengthRow = new QHBoxLayout(lengthBox);
  lengthRow->setContentsMargins(0, 8, 0, 10);
  lengthRow->setSpacing(10);
  const auto grey = [] { return AppType::style(500, 12, AppTheme::colors().muted); };
  auto* lengthText = new StyledText(length, grey);
  lengthText->setObjectName(QStringLiteral("sched-length-text"));
  // Names the zone in which the times are meant, for a reader who may be working in another one.
  auto* zoneText = new StyledText(t.taskEditorTimesInZone(shortZoneName(zone_)), grey);
    lengthRow->addWidget(lengthText);
  lengthRow->addStretch(1);
  lengthRow->addWidget(zoneText);
  timesSlot_->layout()->addWidget(shiftPanel({startRow, endRow, lengthBox}));

  emptySheetSlot(moreSlot_);
  auto* colourRow = new GlassDoorRow({.glyph = LumoGlyph::tag,
                                      .title = t.schedColour(),
                                      .value = colour_ ? t.schedColourName(*colour_) : t.schedColourNone(),
                                      .valueSet = colour_.has_value(),
                                      .onTap = unlessSaving([](PlannedShiftSheet* s) { [[maybe_unused]] auto p = s->pickColour(); }),
                                      .tapKey = QStringLiteral("sched-colour")});
  auto* breakRow = new GlassDoorRow({.glyph = LumoGlyph::cup,
                                     .title = t.schedBreak(),
                                     .value = break_ > 0 ? t.schedBreakMinutes(break_) : t.schedNoBreak(),
                                     .valueSet = break_ > 0,
                                     .onTap = unlessSaving([](PlannedShiftSheet* s) { [[maybe_unused]] auto p = s->pickBreak(); }),
                                     .tapKey = QStringLiteral("sched-break")});
  // Stays null for an existing shift, and shiftPanel leaves it out. Repeating creates further
  // shifts, which only the saving of a new one does.
  GlassDoorRow* repeatRow = nullptr;
  if (!existing_)
    repeatRow = new GlassDoorRow(
        {.glyph = LumoGlyph::repeat,
         .title = t.schedRepeats(),
         .value = repeat_ ? t.schedRepeatSummary(weekdayList(repeat_->weekdays, locale),
                                                 formatWallPattern(WallTime(repeat_->lastDay), QStringLiteral("d MMM"), locale))
                          : t.schedRepeatNever(),
         .valueSet = repeat_.has_value(),
         .onTap = unlessSaving([](PlannedShiftSheet* s) { [[maybe_unused]] auto p = s->pickRepeat(); }),
         .tapKey = QStringLiteral("sched-repeat")});
  auto* autoRow = new GlassSwitchRow({.title = t.schedAutoAssign(),
                                      .line = t.schedAutoAssignSub(),
                                      .value = autoAssign_,
                                      .onChanged = saving_ ? std::function<void(bool)>() : [self](bool on) {
                                        // Queued because setAutoAssign ends in refresh, which
                                        // removes this very switch; it must finish its own
                                        // handling first. While a save runs the handler is empty
                                        // instead.
                                        if (self) QMetaObject::invokeMethod(self, [self, on] { if (self) self->setAutoAssign(on); }, Qt::QueuedConnection);
                                      },
                                      .tapKey = QStringLiteral("sched-auto-assign")});
  GlassDoorRow* placesRow = nullptr;
  QWidget* kindBlock = nullptr;
  // Places and kind matter only while auto-assign is on. The lists are kept while the rows are
  // hidden, so switching it off and on again loses nothing; saveNow writes empty lists as long as
  // it is off.
  if (autoAssign_) {
    const int places = int(areas_.size() + buildings_.size());
    placesRow = new GlassDoorRow({.glyph = LumoGlyph::mapFold,
                                  .title = t.schedPlaces(),
                                  // Under the title: beside it, a long title is cut in some languages.
                                  .line = places > 0 ? t.schedPlacesCount(places) : t.schedPlacesNone(),
                                  .valueSet = places > 0,
                                  .onTap = unlessSaving([](PlannedShiftSheet* s) { [[maybe_unused]] auto p = s->pickPlaces(); }),
                                  .tapKey = QStringLiteral("sched-places")});
    kindBlock = new QWidget;
    auto* kindColumn = new QVBoxLayout(kindBlock);
    kindColumn->setContentsMargins(0, 10, 0, 12);
    kindColumn->setSpacing(8);
    kindColumn->addWidget(new StyledText(t.schedAssignKindLabel(), [] { return AppType::style(500, 13, AppTheme::colors().muted); }));
    const std::vector<ShiftAssignKind> kinds{ShiftAssignKind::cleaning, ShiftAssignKind::maintenance, ShiftAssignKind::both};
    QStringList labels;
    // The labels are made from the kinds vector itself, which keeps the two lists in step; the
    // control pairs them by position.
    for (ShiftAssignKind k : kinds) labels << label(k, t);
    kindColumn->addWidget(makeGlassSegmented<ShiftAssignKind>(
        kinds, labels, kind_, [](const ShiftAssignKind& k) { return QStringLiteral("sched-kind-") + shiftAssignKindName(k); },
        [self](const ShiftAssignKind& k) {
          // Queued like the switches, as setKind rebuilds the slot that holds this control.
          if (self) QMetaObject::invokeMethod(self, [self, k] { if (self) self->setKind(k); }, Qt::QueuedConnection);
        }));
    // The help explains what happens with the chosen places, so it is left out while there are
    // none.
    if (places > 0) {
      auto* help = new StyledText(placesHelp(kind_, t), [] { return AppType::style(500, 12, AppTheme::colors().muted); });
      help->setObjectName(QStringLiteral("sched-places-help"));
      kindColumn->addWidget(help);
    }
  }
  // The order here is the order on screen. Rows that do not apply are null and leave neither a gap
  // nor a second rule.
  moreSlot_->layout()->addWidget(shiftPanel({colourRow, breakRow, autoRow, placesRow, kindBlock, repeatRow}));

  emptySheetSlot(tasksSlot_);
  std::vector<QWidget*> rows;
  for (int i = 0; i < tasks_.size(); ++i) {
    auto* cross = new PressFeedback(new LumoIcon(LumoGlyph::close, 16, AppTheme::colors().muted), PressKind::pill);
    cross->setObjectName(QStringLiteral("sched-task-remove-%1").arg(i));
    cross->setToolTip(t.commonRemove());
    cross->setAccessibleName(t.commonRemove());
    cross->setEnabled(!saving_);
    // The index stays right because every change to tasks_ rebuilds these rows. removeTask still
    // tests it again after its question, when the list may have changed.
    cross->setOnTap([self, i] { if (self && !self->saving_) [[maybe_unused]] auto p = self->removeTask(i); });
    rows.push_back(new FrameRow({.title = tasks_[i],
                                 .leading = new LumoIcon(LumoGlyph::tickRing, 18, AppTheme::colors().muted),
                                 .trailing = cross,
                                 .key = QStringLiteral("sched-task-%1").arg(i)}));
  }
  // Always the last row, so the card is never empty, even without tasks.
  rows.push_back(new FrameBrassRow(t.schedAddTask(), [self] { if (self && !self->saving_) [[maybe_unused]] auto p = self->askTask(); },
                                   QStringLiteral("sched-add-task")));
  tasksSlot_->layout()->addWidget(new FrameListCard({.rows = rows}));

  emptySheetSlot(templateSlot_);
  // Once a template has been saved, this line takes the place of the link, so the same shape is
  // not offered for saving a second time.
  if (savedTemplate_) {
    auto* saved = new QWidget;
    saved->setObjectName(QStringLiteral("sched-template-saved"));
    auto* row = new QHBoxLayout(saved);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(8);
    const QColor green = AppTheme::colors().confirmGreen;
    row->addWidget(new LumoIcon(LumoGlyph::tick, 16, green));
    row->addWidget(new StyledText(t.schedTemplateSavedAs(*savedTemplate_), [green] { return AppType::style(500, 14, green); }), 1);
    templateSlot_->layout()->addWidget(saved);
  } else {
    auto* link = new GlassLinkRow(LumoGlyph::layers, t.schedSaveAsTemplate(),
                                  [self] { if (self && !self->saving_) [[maybe_unused]] auto p = self->askTemplateName(); },
                                  QStringLiteral("sched-save-template"));
    link->setEnabled(!saving_);
    templateSlot_->layout()->addWidget(link);
  }

  // The fields are not rebuilt, so they have to be locked and unlocked by hand here, unlike the
  // rows above.
  for (GlassPlainField* f : {title_, address_, note_}) f->setEnabled(!saving_);
  errorLine_->setText(error_.value_or(QString()));
  errorLine_->setVisible(error_.has_value());
  // Makes the handler for either save button. It has no test for a running save: the buttons get
  // no handler during one, and save has a guard of its own.
  const auto run = [self](bool publish) {
    return [self, publish] { if (self) [[maybe_unused]] auto p = self->save(publish); };
  };
  if (existing_) {
    secondary_->setOptions({.label = t.schedRemoveShift(),
                            .onPressed = saving_ ? std::function<void()>() : [self] { if (self) [[maybe_unused]] auto p = self->remove(); },
                            .danger = true,
                            .key = QStringLiteral("sched-remove")});
    GlassSheetButton::Options save{.label = t.schedSheetSave(), .primary = true, .key = QStringLiteral("sched-save")};
    // While saving, the button shows that it is busy and gets no handler, so a second press has
    // nothing to start.
    if (saving_) save.busy = BusyVerb::save;
    else save.onPressed = run(false);
    primary_->setOptions(save);
  } else {
    // A new shift can be saved once it is either open or has someone to work it. The times are not
    // tested here but in saveNow, which can say what is wrong with them.
    const bool ready = !saving_ && (open_ || !people_.isEmpty());
    secondary_->setOptions({.label = t.schedSaveDraft(),
                            .onPressed = ready ? run(false) : std::function<void()>(),
                            .key = QStringLiteral("sched-save")});
    GlassSheetButton::Options publish{.label = t.schedSaveAndPublish(), .primary = true,
                                      .key = QStringLiteral("sched-publish-now")};
    if (saving_) publish.busy = BusyVerb::save;
    else if (ready) publish.onPressed = run(true);
    primary_->setOptions(publish);
  }
}

// Loads the members, lets the user pick, and passes the result to setPeople. The flag is needed
// because loading can take a moment in which the row can be tapped again; without it two pickers
// would open.
QCoro::Task<void> PlannedShiftSheet::pickWho() {
  if (whoRunning_) co_return;
  whoRunning_ = true;
  QPointer<PlannedShiftSheet> self(this);
  QList<Profile> members;
  try {
    members = co_await container_.future(orgMembersProvider);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(QStringLiteral("schedule pick people"), failure);
    AppHaptics::failure();
    if (self) {
      // Each way out on which the sheet still lives must reset the flag, or the row would stay
      // dead until the sheet is opened again.
      self->whoRunning_ = false;
      AppFeedback::error(self, failureReason(uiTexts(self), failure));
    }
    co_return;
  }
  if (!self) co_return;
  std::vector<Profile> active;
  // Only active members are offered, and the team shortcuts are built from the same shortened
  // list.
  for (const Profile& p : members)
    if (p.active()) active.push_back(p);
  QSet<QString> chosen;
  // The picker starts with the people chosen earlier already marked.
  for (const Profile& p : people_) chosen.insert(p.id());
  const AppLocalizations& t = uiTexts(this);
  auto asking = showGlassPeoplePicker(this, whenLine(), [](const Profile& p) { return p.displayName(); }, active,
                                      chosen, t.schedPickPeople(), teamShortcuts(t, active));
  const std::optional<QStringList> picked = co_await std::move(asking);
  if (!self) co_return;
  // Reset before the answer is looked at, so that closing the picker without a choice also frees
  // the row.
  whoRunning_ = false;
  if (!picked) co_return;
  QList<Profile> people;
  // Goes through the members and not the picked ids, so people come out in the members' order
  // whatever the order of taps. That matters as saveNow takes the first of them as the worker.
  for (const Profile& p : active)
    if (picked->contains(p.id())) people << p;
  setPeople(std::move(people));
}

QCoro::Task<void> PlannedShiftSheet::pickTime(bool start) {
  QPointer<PlannedShiftSheet> self(this);
  const AppLocalizations& t = uiTexts(this);
  // The clock gives milliseconds and fromEpochMicros wants microseconds, hence the factor of 1000.
  // The day is then read in zone_, the zone in which the times are shown.
  const QDate today = orgLocal(pobi::Instant::fromEpochMicros(pobi::Clock::instance().nowMs() * 1000), zone_).date();
  // Days can be chosen from 30 before today to 365 after it, both counted from the viewer's today.
  auto asking = showShiftMomentSheet(this, {.title = start ? t.schedStarts() : t.schedEnds(),
                                            .subtitle = t.dayAllTimes(shortZoneName(zone_)),
                                            .initial = start ? starts_ : ends_,
                                            .firstDay = today.addDays(-30),
                                            .lastDay = today.addDays(365),
                                            .today = today});
  const std::optional<WallTime> picked = co_await std::move(asking);
  if (!picked || !self) co_return;
  // A new start takes the end along with it, while a new end changes the length.
  if (start) setStart(*picked);
  else setEnd(*picked);
}

// Two kinds of nothing come back: no value when the sheet was dismissed, which changes nothing,
// and an empty string when the label was removed, which setColour turns into none.
QCoro::Task<void> PlannedShiftSheet::pickColour() {
  QPointer<PlannedShiftSheet> self(this);
  auto asking = showColourSheet(this, colour_);
  const std::optional<QString> picked = co_await std::move(asking);
  if (picked && self) setColour(*picked);
}

QCoro::Task<void> PlannedShiftSheet::pickBreak() {
  QPointer<PlannedShiftSheet> self(this);
  const AppLocalizations& t = uiTexts(this);
  // The ids are the minutes written as text, so the current break is marked by its number and the
  // choice is read back with toInt: "30" gives 30.
  std::vector<FramePickItem> items;
  for (int minutes : {0, 15, 30, 45, 60})
    items.push_back({.id = QString::number(minutes),
                     .label = minutes == 0 ? t.schedNoBreak() : t.schedBreakMinutes(minutes),
                     .key = QStringLiteral("sched-break-%1").arg(minutes),
                     .icon = new LumoIcon(minutes == 0 ? LumoGlyph::close : LumoGlyph::cup, 18, AppTheme::colors().inkText)});
  auto asking = showFramePickSheet(this, std::move(items), t.schedBreak(), {.current = QString::number(break_)});
  const std::optional<QString> picked = co_await std::move(asking);
  if (picked && self) setBreak(picked->toInt());
}

QCoro::Task<void> PlannedShiftSheet::pickRepeat() {
  QPointer<PlannedShiftSheet> self(this);
  auto asking = showRepeatSheet(this, repeat_, starts_.date());
  std::optional<RepeatRule> rule = co_await std::move(asking);
  // No rule means that the sheet was dismissed and the present one stays. Never repeating comes
  // back as a rule without weekdays, which setRepeat clears.
  if (rule && self) setRepeat(std::move(rule));
}

// Picks areas and buildings in one list and divides them again afterwards. placesRunning_ guards
// the loading time, as whoRunning_ does for the people.
QCoro::Task<void> PlannedShiftSheet::pickPlaces() {
  if (placesRunning_) co_return;
  placesRunning_ = true;
  QPointer<PlannedShiftSheet> self(this);
  pobi::ProviderContainer& c = container_;
  QList<FlatOption> areas;
  QList<FlatOption> buildings;
  try {
    // Both lists are needed before the picker opens. If either fails to load, the member gets one
    // message and no half-filled picker.
    areas = co_await c.future(flatOptionsProvider(FlatOptionKind::area));
    buildings = co_await c.future(flatOptionsProvider(FlatOptionKind::building));
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(QStringLiteral("schedule pick places"), failure);
    AppHaptics::failure();
    if (self) {
      self->placesRunning_ = false;
      AppFeedback::error(self, failureReason(uiTexts(self), failure));
    }
    co_return;
  }
  if (!self) co_return;
  const AppLocalizations& t = uiTexts(this);
  // Areas come first and buildings after them, told apart on screen by the line below the label
  // and the glyph.
  std::vector<GlassListItem<FlatOption>> items;
  for (const FlatOption& o : areas)
    if (o.active) items.push_back({.value = o, .id = o.id, .label = o.label, .line = t.pickerOptionArea(), .glyph = LumoGlyph::mapFold});
  for (const FlatOption& o : buildings)
    if (o.active)
      items.push_back({.value = o, .id = o.id, .label = o.label, .line = t.pickerOptionBuilding(), .glyph = LumoGlyph::buildingTall});
  // The picker takes one set of chosen ids for its one list, so the areas and buildings picked
  // before are joined here.
  QSet<QString> chosen(areas_.begin(), areas_.end());
  for (const QString& id : buildings_) chosen.insert(id);
  auto asking = showGlassListPickerMulti<FlatOption>(this, t.schedAddShift(), std::move(items), t.schedSearchPlaces(),
                                                     t.schedPlaces(), chosen);
  const std::optional<std::vector<FlatOption>> picked = co_await std::move(asking);
  if (!self) co_return;
  placesRunning_ = false;
  if (!picked) co_return;
  QStringList pickedAreas;
  QStringList pickedBuildings;
  // The kind carried by each option decides which list its id returns to; whatever is not an area
  // counts as a building.
  for (const FlatOption& o : *picked) (o.kind == FlatOptionKind::area ? pickedAreas : pickedBuildings) << o.id;
  setPlaces(std::move(pickedAreas), std::move(pickedBuildings));
}

QCoro::Task<void> PlannedShiftSheet::fromTemplate() {
  QPointer<PlannedShiftSheet> self(this);
  auto asking = showTemplatePicker(this, container_);
  const std::optional<ShiftTemplate> chosen = co_await std::move(asking);
  // A dismissed picker gives no template and leaves the sheet as it was.
  if (chosen && self) applyTemplate(*chosen);
}

QCoro::Task<void> PlannedShiftSheet::askTask() {
  QPointer<PlannedShiftSheet> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetPrompt(this, {.title = t.schedAddTask(),
                                       .label = t.schedTaskHint(),
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("sched-task-input"),
                                       .confirmLabel = t.commonAdd()});
  const std::optional<QString> text = co_await std::move(asking);
  // A cancelled prompt is ignored here, and a blank answer is dropped by addTask.
  if (text && self) addTask(*text);
}

// Asks before a line is taken away, then works by position in tasks_.
QCoro::Task<void> PlannedShiftSheet::removeTask(int at) {
  QPointer<PlannedShiftSheet> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.schedRemoveTaskTitle(),
                                        .message = t.schedRemoveTaskBody(),
                                        .confirmLabel = t.commonRemove(),
                                        .danger = true});
  const bool sure = co_await std::move(asking);
  // The position was fixed at the tap. It is tested again because the list may have become shorter
  // while the question was open, and removeAt needs a valid index.
  if (!sure || !self || at >= tasks_.size()) co_return;
  tasks_.removeAt(at);
  refresh();
}

// Suggests the shift's title as the name of the template. The name is passed on by value, since
// saveAsTemplate waits in its turn.
QCoro::Task<void> PlannedShiftSheet::askTemplateName() {
  QPointer<PlannedShiftSheet> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetPrompt(this, {.title = t.schedSaveAsTemplate(),
                                       .body = t.schedSaveAsTemplateHelp(),
                                       .label = t.schedTemplateName(),
                                       .initial = title_->text().trimmed(),
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("sched-template-name"),
                                       .confirmLabel = t.commonSave()});
  const std::optional<QString> name = co_await std::move(asking);
  if (name && self) co_await saveAsTemplate(*name);
}

// Stores the sheet's present shape under a name, independently of saving the shift. A failure
// shows on the sheet's error line, and success replaces the link with the saved line.
QCoro::Task<void> PlannedShiftSheet::saveAsTemplate(QString name) {
  QPointer<PlannedShiftSheet> self(this);
  pobi::ProviderContainer& c = container_;
  auto reading = profileOrReport(c, this, QStringLiteral("schedule template"));
  const ProfileValue me = co_await std::move(reading);
  if (!me || !self) co_return;
  // The length as the two times give it, break included, held to a quarter hour and a day.
  const int length = int(std::clamp<qint64>(shiftWallSeconds(starts_, ends_) / 60, 15, 1440));
  // The start is kept as minutes after midnight, so 09:30 is 9 * 60 + 30 = 570, and no date is
  // stored. The break, the colour, the people and the places are not put into the shape.
  ShiftTemplate shape{.id = QStringLiteral("new"),
                      .orgId = me->orgId(),
                      .name = name,
                      .title = trimmedText(title_),
                      .startMinutes = starts_.time().hour() * 60 + starts_.time().minute(),
                      .lengthMinutes = length,
                      .address = trimmedText(address_),
                      .note = trimmedText(note_),
                      .tasks = tasks_};
  // Taken as a value before the wait, so the write does not depend on the sheet staying open.
  const SchedulingRepository repo = c.read(schedulingRepositoryProvider);
  try {
    co_await repo.saveTemplate(shape);
  } catch (...) {
    if (self) {
      self->error_ = uiTexts(self).schedSaveFailed();
      self->refresh();
    }
    co_return;
  }
  // Done even when the sheet has closed, as the template now exists and the picker should list it
  // next time.
  c.invalidate(shiftTemplatesProvider);
  if (self) {
    self->savedTemplate_ = name;
    self->refresh();
  }
}

// Lets one save run at a time. saveNow returns early in many places, and resetting the flag here
// covers them all. saving_ alone would not be enough, as it is set only after the checks, and two
// of those wait.
QCoro::Task<void> PlannedShiftSheet::save(bool publish) {
  if (saveRunning_) co_return;
  saveRunning_ = true;
  QPointer<PlannedShiftSheet> self(this);
  co_await saveNow(publish);
  // The sheet may have been closed by the save itself, so the member is touched only if it is
  // still there.
  if (self) saveRunning_ = false;
}

// Works in a fixed order: read the profile, check and warn without writing, lock the sheet, copy
// its state, resolve the address, write, and then hand out work for the chosen places. After each
// wait the sheet is used only if self still stands.
QCoro::Task<void> PlannedShiftSheet::saveNow(bool publish) {
  QPointer<PlannedShiftSheet> self(this);
  pobi::ProviderContainer& c = container_;
  auto reading = profileOrReport(c, this, QStringLiteral("schedule save"));
  const ProfileValue me = co_await std::move(reading);
  if (!me || !self) co_return;
  const AppLocalizations& t = uiTexts(this);
  const QString managerId = me->id();
  const QString orgId = me->orgId();
  const QString zone = viewerZoneOf(&*me);
  const bool isNew = !existing_;

  // Who, when, and the checks that write nothing.
  std::optional<QString> worker;
  // A new shift takes the first person picked. An existing one has no people in this sheet and
  // keeps the worker it has. An open shift leaves this empty on purpose.
  if (!open_) worker = !people_.isEmpty() ? std::optional(people_.first().id()) : (existing_ ? existing_->workerId : std::nullopt);
  // The save buttons of a new shift are disabled in this state, so there is no message to give.
  if (!open_ && !worker) co_return;
  // Tested on the wall times, before anything is converted or asked. saving_ is still false here,
  // so the sheet stays usable for a correction.
  if (const auto problem = checkShiftTimes(starts_, ends_)) {
    error_ = *problem == ShiftTimesProblem::endBeforeStart ? t.schedEndBeforeStart() : t.schedTooLong();
    refresh();
    co_return;
  }
  // Only a new shift asks about a date in the past; an existing one may be corrected afterwards
  // without a question. While the organisation's day has not loaded, no day is passed on.
  if (isNew) {
    // Kept: a pointer into read()'s temporary would dangle.
    const auto todayValue = c.read(orgTodayProvider);
    const QDate* today = todayValue.valueOrNull();
    auto asking = confirmPastDate(this, starts_.date(), today ? std::optional(*today) : std::nullopt);
    const bool go = co_await std::move(asking);
    if (!go || !self) co_return;
  }
  // From here on the times are points in time. The conversion goes through the zone, so the same
  // wall times give different instants in different zones.
  const pobi::Instant from = pobi::Instant::fromDateTime(OrgClock::toUtcFrom(starts_, zone));
  const pobi::Instant to = pobi::Instant::fromDateTime(OrgClock::toUtcFrom(ends_, zone));
  // A clash is a warning and not a refusal. The first press sets warned_ and stops; a second press
  // with the same times skips both checks and saves. Changed times or a failed write reset
  // warned_, and the checks run again.
  if (!warned_ && worker) {
    const auto weekValue = c.read(weekScheduleProvider(weekStart_));
    const QList<PlannedShift>* week = weekValue.valueOrNull();
    // Carries the worker and the two instants that describe the clash; the shift has no id yet or
    // is named separately below.
    PlannedShift candidate;
    candidate.workerId = worker;
    candidate.startsAt = from;
    candidate.endsAt = to;
    // The shift being edited is in the week as well, so its id is passed along; otherwise it would
    // clash with its own earlier times. A week that has not loaded gives no warning.
    if (week && overlapsExisting(candidate, *week, existing_ ? std::optional(existing_->id) : std::nullopt)) {
      warned_ = true;
      error_ = t.schedOverlapWarning();
      refresh();
      co_return;
    }
    const auto awayValue = c.read(weekUnavailabilityProvider(weekStart_));
    const QList<Unavailability>* away = awayValue.valueOrNull();
    // An empty list stands in while the absences have not loaded, so a missing answer does not
    // hold up the save.
    for (const Unavailability& u : away ? *away : QList<Unavailability>()) {
      if (u.workerId != *worker || !u.covers(from, to, zone_)) continue;
      // The worker of an existing shift is not in people_, so the name is looked up, with a
      // general text if that finds nobody.
      const QString name = !people_.isEmpty() ? people_.first().displayName()
                                              : personName(peopleNow(c).find(*worker), t.punchUnknownWorker());
      warned_ = true;
      error_ = t.schedUnavailableWarning(name);
      refresh();
      co_return;
    }
  }

  // Set only after all checks, so each early return above leaves the sheet unlocked. The refresh
  // locks the fields and shows the busy button.
  saving_ = true;
  refresh();
  const SchedulingRepository repo = c.read(schedulingRepositoryProvider);
  // Held as a shared pointer, so the resolver lives on through the wait below even if its provider
  // is renewed meanwhile.
  const std::shared_ptr<const AddressResolver> resolver = c.read(addressResolverProvider);
  const QDate weekStart = weekStart_;
  // The window outlasts the sheet and can still show a failure after the sheet was closed.
  const QPointer<QWidget> messenger(window());
  const std::optional<QString> typedAddress = trimmedText(address_);
  // With auto-assign off the places are written as empty lists, even though the sheet still
  // remembers them.
  ShiftContent content{.areaOptionIds = autoAssign_ ? areas_ : QStringList(),
                       .assignKind = kind_,
                       .breakMinutes = break_,
                       .buildingOptionIds = autoAssign_ ? buildings_ : QStringList(),
                       .note = trimmedText(note_),
                       .tasks = tasks_,
                       .title = trimmedText(title_)};
  content.colour = colour_;
  // An unchanged address keeps its coordinates; a new one is resolved when the write begins.
  const bool keepAddress = existing_ && existing_->address == typedAddress;
  if (keepAddress) {
    content.address = existing_->address;
    content.addressLat = existing_->addressLat;
    content.addressLng = existing_->addressLng;
  } else {
    content.address = typedAddress;
  }
  // Several means at least two people on a new shift that is not open. It decides below whether
  // there is one worker or a list, and one kind or a kind for each person.
  const bool several = isNew && !open_ && people_.size() >= 2;
  const bool repeated = isNew && repeat_.has_value();
  // publish is kept except for a repeat that is not for several people. Pressing publish gives
  // true for one shift, for several people, and for several people with a repeat; a repeat for one
  // person or for an open shift is written with publish false.
  content.publish = publish && !(repeated && !several);
  const auto dates = shiftDates(starts_, ends_, isNew ? repeat_ : std::nullopt);
  // One entry for each person, or a single entry. That single entry is empty for an open shift,
  // which still needs its slot.
  QList<std::optional<QString>> workers;
  if (several) for (const Profile& p : people_) workers << std::optional(p.id());
  else workers << worker;
  QHash<QString, ShiftAssignKind> kinds;
  // Each person gets a kind of their own, worked out from the chosen kind and the person's roles.
  // The hash stays empty for a single worker, whose kind is the one in content.
  if (several)
    for (const Profile& p : people_) kinds.insert(p.id(), personKind(content.assignKind, p.isHousekeeper(), p.isHandyman()));

  // Everything the writes take from the sheet is taken before the first wait: it may close meanwhile.
  QList<ShiftSlot> planned;
  QStringList ids;
  QString groupId;
  // Slots and ids are needed only to create; an edit goes by existingId.
  if (isNew) {
    planned = shiftSlots(dates, workers, zone);
    // The key is made from the slots, the content and the address as typed, before the resolver
    // has added coordinates. ids_ lives in the sheet and is told to forget only after a success,
    // so it is still the same object when a failed save is tried again.
    ids = ids_.idsFor(shiftContentKey(planned, content, typedAddress), int(planned.size()));
    groupId = ids_.groupId();
  }
  const QString existingId = existing_ ? existing_->id : QString();
  // A copy, because the hand-out after the write still needs the people when the sheet may be
  // gone.
  const QList<Profile> chosen = people_;
  try {
    // Pasted coordinates and map links give a position; typed words one where a geocoder knows them.
    if (!keepAddress && typedAddress) {
      // Runs inside the try, so a failed lookup is treated like a failed write and nothing has
      // been stored yet.
      QCoro::Task<ResolvedAddress> resolving = resolver->resolve(*typedAddress);
      const ResolvedAddress found = co_await std::move(resolving);
      content.address = found.address;
      content.addressLat = found.lat;
      content.addressLng = found.lng;
    }
    if (isNew) {
      // More than one slot, or a repeat, goes out in a single call with a group id, and kinds
      // holds the differing kinds. A lone shift uses the simpler call with the first id and slot.
      if (several || repeated) {
        co_await repo.createMany(content, groupId, ids, planned, kinds);
      } else {
        co_await repo.create(content, ids.first(), planned.first().startsUtc, planned.first().endsUtc, planned.first().workerId);
      }
    } else {
      // Sends the times and the content; the worker is not part of an edit.
      co_await repo.update(existingId, from, to, content);
    }
  } catch (...) {
    // Captured at once, as it is needed for the report, for the message and for the code that
    // chooses between the messages.
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(QStringLiteral("schedule shift save"), failure);
    // The board shows what the server holds, not what the sheet tried.
    c.invalidate(weekScheduleProvider(weekStart));
    AppHaptics::failure();
    if (self) {
      // Unlocks the sheet for another try with everything still filled in. warned_ is reset so
      // that the next press compares with the week as it is loaded again.
      self->saving_ = false;
      self->warned_ = false;
      self->error_ = shiftSaveFailure(uiTexts(self), failure, isNew);
      self->refresh();
    } else if (messenger) {
      // The sheet is closed, so the message goes to its window with the texts found there.
      const AppLocalizations& texts = uiTexts(messenger);
      AppFeedback::error(messenger, texts.schedSaveFailed(), std::nullopt,
                         shiftRefusalCode(failure) == QStringLiteral("PS002")
                             ? std::optional(isNew ? texts.schedPersonLeft() : texts.schedPersonLeftEdit())
                             : std::optional(failureReason(texts, failure)));
    }
    co_return;
  }
  if (self) {
    // These ids now belong to stored shifts, so a later save has to start with new ones.
    self->ids_.forget();
    if (repeated && !several) AppFeedback::success(self, uiTexts(self).schedRepeatCreated(int(dates.size())));
  }
  // Work is handed out only if places were written. The test uses content and not the members,
  // which may be gone and which keep their places even with auto-assign off.
  if (!content.areaOptionIds.isEmpty() || !content.buildingOptionIds.isEmpty()) {
    SavedShiftPlaces places{.areaIds = content.areaOptionIds, .buildingIds = content.buildingOptionIds,
                            .managerId = managerId, .orgId = orgId};
    // Counts each shift under the day on which it starts, so a shift from 22:00 to 06:00 adds only
    // the first of its two days.
    for (const auto& d : dates) places.days << d.first.date();
    if (several)
      for (const Profile& p : chosen) places.workers.append({p.id(), kinds.value(p.id())});
    else if (worker)
      places.workers.append({*worker, content.assignKind});
    // Comes after the shift is stored, as it hands out work on the strength of it. The count it
    // gives is shown only when something was handed out.
    const int handed = co_await backfillSavedShift(c, places);
    if (handed > 0 && self) AppFeedback::success(self, uiTexts(self).schedBackfilled(handed));
  }
  AppHaptics::commit();
  // True tells the opener that something was saved. If the sheet has already closed, that answer
  // reaches nobody, so the week is invalidated here instead.
  if (self) popSheet(self, QVariant(true));
  else c.invalidate(weekScheduleProvider(weekStart));
}

QCoro::Task<void> PlannedShiftSheet::remove() {
  // There is nothing to remove from a new shift, and a running save must not be crossed by a
  // removal.
  if (!existing_ || saving_) co_return;
  QPointer<PlannedShiftSheet> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.schedDeleteShiftTitle(),
                                        .message = t.schedDeleteShiftBody(),
                                        .confirmLabel = t.commonDelete(),
                                        .danger = true});
  const bool sure = co_await std::move(asking);
  if (!sure || !self) co_return;
  // Set only after the answer, so that refusing leaves the sheet usable. From here it stays locked
  // until the removal fails or the sheet closes.
  saving_ = true;
  refresh();
  const SchedulingRepository repo = container_.read(schedulingRepositoryProvider);
  try {
    co_await repo.remove(existing_->id);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(QStringLiteral("schedule shift delete"), failure);
    AppHaptics::failure();
    if (self) {
      // Unlocks the sheet with the reason on its error line; the shift is kept as it was.
      self->saving_ = false;
      self->error_ = uiTexts(self).schedSaveFailed() + QStringLiteral(" ") + failureReason(uiTexts(self), failure);
      self->refresh();
    }
    co_return;
  }
  // Gives the same answer as a save, so the opener does not need to know which of the two took
  // place.
  if (self) popSheet(self, QVariant(true));
}

// Answers true when the shift was saved or removed, and false when the sheet was closed without
// either.
QCoro::Task<bool> showPlannedShiftSheet(QWidget* context, pobi::ProviderContainer& container, QDate day,
                                        std::optional<PlannedShift> existing, QDate weekStart) {
  auto showing = showLiquidGlassSheet<bool>(context, new PlannedShiftSheet(container, day, std::move(existing), weekStart));
  const std::optional<bool> done = co_await std::move(showing);
  co_return done.value_or(false);
}

}  // namespace app
