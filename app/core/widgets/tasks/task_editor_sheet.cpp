/*
 * Shows the sheet in which a task is written or changed, and a small sheet for choosing how often
 * it repeats. The form's values live in members, and the constructor fills them from an existing
 * task or a prefill. Setters change a member and call render(), which empties the slot boxes and
 * builds their rows anew from those members and the watched providers; the text fields stay in
 * place. The picker coroutines open another sheet and, once it returns, store the choice through a
 * setter. save() checks the form, then creates a recurrence, creates a task with its pending
 * photos, or updates the existing task, and closes the sheet with true.
 */
#include "app/core/widgets/tasks/task_editor_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/widgets/tasks/widgets/task_attachments_section.h"
#include "app/core/widgets/tasks/widgets/task_detail_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/orgs/org_members.h"
#include "app/core/media/batch_upload.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/task_detail_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/behaviour/reorder_handle.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/datetime/time_picker.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_choice_row.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/media/add_photo_sheet.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/pickers/team_shortcuts.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace app {

namespace D = TaskDetailLook;

namespace {

// How long the button shows its saved label after an edit before the sheet closes. A new task
// closes without this wait.
constexpr int kSavedPauseMs = 900;
// The bounds of the day picker. pickDateTime() clamps its opening day into this range, so a
// current date outside it still opens on a day that can be shown.
const QDate kFirstDay(2026, 1, 1);
const QDate kLastDay(2030, 12, 31);

// Empties a slot box for the next build. deleteLater() lets a widget live until control is back in
// the event loop, so it is hidden at once to keep old rows from showing beside the new ones.
// takeAt() hands over the layout item, which must be deleted here; the box needs a layout, as
// slotBox() gives it.
void clearSlot(QWidget* box) {
  QLayout* l = box->layout();
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    delete item;
  }
}

// A bare column without margins. The form keeps several of these as fixed places whose contents
// render() swaps out, so the order of the sections is settled once in the constructor.
QWidget* slotBox(int spacing = 12) {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  return w;
}

// Stacks rows in one glass panel with a rule between neighbours. Null rows are skipped before the
// rule is added, so {a, null, b} gives a, rule, b, with no stray line at the top or in the gap.
QWidget* panelOf(QList<QWidget*> rows) {
  auto* inner = new QWidget;
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  bool first = true;
  for (QWidget* r : rows) {
    if (!r) continue;
    if (!first) col->addWidget(new GlassRule);
    first = false;
    col->addWidget(r);
  }
  return new GlassPanel(inner, QMargins(4, 4, 4, 4));
}

// A missing name and one made of blanks both end as the unnamed text, so a row in a list or picker
// is not left empty.
QString personNameOf(const AppLocalizations& t, const Profile& p) {
  const QString n = p.fullName().value_or(QString()).trimmed();
  return n.isEmpty() ? t.taskUnnamed() : n;
}

// A note with an info glyph.
QWidget* infoNote(const QString& text, const QString& key) {
  auto* w = new QWidget;
  w->setObjectName(key);
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(8);
  auto* icon = new LumoIcon(LumoGlyph::info, 18, AppTheme::colors().deepBrass);
  icon->setFixedSize(18, 18);
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addWidget(new StyledText(text, [] { return AppType::bodySmall(); }), 1);
  return w;
}

// A small round button with a glyph: dark on the page, or light on a disc of its own.
QWidget* roundButton(LumoGlyph glyph, double side, const QString& key, const QString& tooltip, std::function<void()> onTap,
                     std::optional<QColor> disc = std::nullopt) {
  // The glyph takes 55 percent of the side, so a 40 px button draws a 22 px glyph, while the icon
  // widget itself fills the whole side and leaves room for the disc behind it.
  auto* icon = new LumoIcon(glyph, side * 0.55, disc ? AppTheme::colors().cream : AppTheme::colors().ink);
  icon->setFixedSize(int(side), int(side));
  icon->setAutoFillBackground(false);
  if (disc)
    paintBehind(icon, [fill = *disc](QPainter& p, QWidget& w) {
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawEllipse(QRectF(w.rect()));
    });
  auto* press = new PressFeedback(icon, PressKind::pill);
  press->setObjectName(key);
  press->setToolTip(tooltip);
  press->setAccessibleName(tooltip);
  setAccessibleRole(press, QAccessible::Button);
  press->setOnTap(std::move(onTap));
  press->setFixedSize(int(side), int(side));
  return press;
}

// The banner that counts what blocks a save; a tap scrolls to the first.
QWidget* problemsBanner(const QString& text, std::function<void()> onTap) {
  auto* face = new QWidget;
  auto* row = new QHBoxLayout(face);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(8);
  auto* icon = new LumoIcon(LumoGlyph::warnTriangle, 18, AppTheme::colors().danger);
  icon->setFixedSize(18, 18);
  row->addWidget(icon);
  row->addWidget(new StyledText(text, [] { return AppType::style(600, 14, AppTheme::colors().danger); }), 1);
  // The palette colour below is painted only when the widget fills its own background, so both
  // settings are needed for the red ground.
  face->setAutoFillBackground(true);
  QPalette pal = face->palette();
  pal.setColor(QPalette::Window, AppTheme::colors().dangerWell);
  face->setPalette(pal);
  auto* press = new PressFeedback(face, PressKind::card);
  press->setObjectName(QStringLiteral("task-problems-banner"));
  press->setAccessibleName(text);
  press->setOnTap(std::move(onTap));
  return press;
}

// A pending photo before the task exists: its picture and a remove disc.
class PendingTile : public QWidget {
 public:
  // Takes its picture from the poster if there is one, otherwise from the photo's own bytes. A
  // video without a poster has no still to decode and keeps a null picture, which paintEvent()
  // replaces with a plain ground.
  PendingTile(const PickedPhoto& photo, std::function<void()> onRemove, int index) : video_(photo.isVideo) {
    setFixedSize(int(D::kPendingTile), int(D::kPendingTile));
    const QByteArray bytes = photo.posterBytes ? *photo.posterBytes : (photo.isVideo ? QByteArray() : photo.bytes);
    if (!bytes.isEmpty()) {
      QImage img = QImage::fromData(bytes);
      // Scaled down once to 192 px wide, so the tile does not hold the full-size image and
      // repaints work from a small one. Bytes that cannot be decoded leave picture_ null.
      if (!img.isNull()) picture_ = QPixmap::fromImage(img.scaledToWidth(192, Qt::SmoothTransformation));
    }
    // The index is part of the object name only; what a tap removes is decided by onRemove, which
    // render() binds to the same index.
    auto* remove = roundButton(LumoGlyph::close, D::kPendingRemove, QStringLiteral("task-pending-remove-%1").arg(index),
                               uiTexts(this).commonRemove(), std::move(onRemove), D::pendingRemoveGround());
    remove->setParent(this);
    remove->move(width() - int(D::kPendingRemove) - 2, 2);
    setObjectName(QStringLiteral("task-pending-%1").arg(index));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), D::kTileRadius, D::kTileRadius);
    p.setClipPath(box);
    if (!picture_.isNull()) {
      // Expanding fills the tile on both sides and lets the longer one overhang, and the negative
      // offset centres it. A 200 by 100 picture in a 50 by 50 tile becomes 100 by 50 and is drawn
      // from x = -25; the clip path cuts off the rest.
      const QPixmap s = picture_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
      p.drawPixmap((width() - s.width()) / 2, (height() - s.height()) / 2, s);
    } else {
      p.fillPath(box, D::cameraGround());
    }
    // Painted last so that the mark lies over the picture, in the lower left corner, 22 px up from
    // the bottom edge.
    if (video_) LumoIcon::paint(p, QRectF(4, height() - 22, 18, 18), LumoGlyph::video, Qt::white, 16, {}, layoutDirection());
  }

 private:
  bool video_;
  QPixmap picture_;
};

}  // namespace

// Offers the three frequencies as cards. A tap closes the sheet with the enum value as an int, and
// showHowOftenSheet() turns it back into a RecurrenceFreq, so the two must agree on that type.
HowOftenSheet::HowOftenSheet(RecurrenceFreq current, std::optional<QString> eyebrow, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("how-often-sheet"));
  const AppLocalizations& t = uiTexts(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(D::kChoiceGap);
  col->addWidget(new GlassSheetHeader({.title = t.taskHowOften(), .eyebrow = std::move(eyebrow)}));
  for (const RecurrenceFreq f : {RecurrenceFreq::daily, RecurrenceFreq::weekly, RecurrenceFreq::monthly}) {
    // The lead glyph marks the current choice, so no trailing tick as well.
    auto* card = new GlassDestinationCard({.label = label(f, t),
                                           .glyph = f == current ? LumoGlyph::tick : LumoGlyph::repeat,
                                           .onTap = [this, f] { popSheet(this, int(f)); },
                                           .key = QStringLiteral("how-often-") + toWire(f)});
    setAccessibleSelected(card->press(), f == current);
    col->addWidget(card);
  }
  col->addStretch(1);
}

// Opens the sheet and waits for the choice. A missing result, one that is not an int, or a number
// outside daily to monthly gives nullopt, which callers treat as no change. The range check relies
// on daily having the lowest and monthly the highest value of the frequencies offered.
QCoro::Task<std::optional<RecurrenceFreq>> showHowOftenSheet(QWidget* context, RecurrenceFreq current,
                                                             std::optional<QString> eyebrow) {
  auto* sheet = new HowOftenSheet(current, std::move(eyebrow));
  auto showing = showLiquidGlassSheetResult(context, sheet);
  const pobi::RouteResult result = co_await std::move(showing);
  if (!result || !result->isValid() || result->typeId() != QMetaType::Int) co_return std::nullopt;
  const int f = result->toInt();
  if (f < int(RecurrenceFreq::daily) || f > int(RecurrenceFreq::monthly)) co_return std::nullopt;
  co_return RecurrenceFreq(f);
}

// Opens the editor and yields true after a save and false from the close button. The member list
// is read before the sheet is built, so the provider has already been asked for it when render()
// first watches it.
QCoro::Task<std::optional<bool>> showTaskEditorSheet(QWidget* context, TaskEditorAsk ask) {
  pobi::ProviderContainer& providers = ProvidersOf::providers(context);
  (void)providers.read(orgMembersProvider);
  auto* sheet = new TaskEditorSheet(providers, std::move(ask));
  auto awaiting1 = showLiquidGlassSheet<bool>(context, sheet);
  co_return co_await std::move(awaiting1);
}

// Fills the form's values first, then builds the fixed frame, and renders last. The order matters:
// the text fields take their initial text from the values, and render() needs the fields, the
// slots and watch_ to exist. newId_ is made once per sheet, not once per save.
TaskEditorSheet::TaskEditorSheet(pobi::ProviderContainer& providers, TaskEditorAsk ask, QWidget* parent)
    : QWidget(parent), providers_(providers), ask_(std::move(ask)), newId_(newUuid()) {
  setObjectName(QStringLiteral("task-editor"));
  const AppLocalizations& t = uiTexts(this);
  QString title;
  // An existing task wins over a prefill when the ask carries both. With neither, the members keep
  // their initial values and the form opens for a blank new task.
  if (ask_.existing) {
    const Task& task = *ask_.existing;
    title = task.title;
    description_ = task.description.value_or(QString());
    assignees_ = initialAssigneeIds(task);
    watchers_ = task.watcherIds;
    for (const TaskPlace& p : task.places) {
      // The building is looked at first, so a place with both ids is taken as a building. A place
      // with neither id is left out of the form, and so out of the list that a save sends.
      if (p.buildingOptionId) places_ << PlaceRef(BuildingPlace{*p.buildingOptionId});
      else if (p.flatId) places_ << PlaceRef(FlatPlace{*p.flatId});
    }
    permission_ = task.permissionGranted;
    priority_ = task.priority;
    photoRequired_ = task.photoRequired;
    mandatory_ = task.mandatory;
    categories_ = task.categories;
    // Stored instants become wall times in the viewer's zone for display and picking. save() turns
    // them back with the same zone() lookup, so both directions must go on using it.
    if (task.startAt) start_ = orgLocal(*task.startAt, zone());
    if (task.dueAt) due_ = orgLocal(*task.dueAt, zone());
    // Steps keep their own ids here, and save() sends those ids back, which ties a renamed or
    // moved step to the stored one.
    for (const Task& s : task.subtasks) steps_ << TaskEditorStep{s.id, s.title};
  } else if (ask_.prefill) {
    const TaskPrefill& p = *ask_.prefill;
    title = p.title;
    description_ = p.description;
    places_ = p.places;
    // An exact start goes before a bare day. A day alone, such as 4 March, becomes 4 March at
    // 09:00, the same hour the time picker opens on when nothing is set.
    if (p.start) start_ = orgLocal(*p.start, zone());
    else if (p.day) start_ = WallTime(*p.day, QTime(9, 0));
    // An empty list in the prefill does not overwrite assignees_, so the member's initial value
    // stays in force.
    if (!p.assigneeIds.isEmpty()) assignees_ = p.assigneeIds;
    for (const QString& s : p.steps) steps_ << TaskEditorStep{newUuid(), s};
    photoRequired_ = p.photoRequired;
    permission_ = p.permissionGranted;
    categories_ = p.categories;
  }

  // The frame from here on is built once. Text fields sit directly in it and not in a slot,
  // because render() would otherwise replace them while someone types and lose the cursor and
  // focus.
  auto* column = slotBox(12);
  bannerSlot_ = slotBox(0);
  column->layout()->addWidget(bannerSlot_);
  column->layout()->addWidget(new GlassSectionLabel(t.taskSectionWhat()));
  titleField_ = new GlassPlainField({.hint = &AppLocalizations::taskTitleHint,
                                     .fieldKey = QStringLiteral("task-title"),
                                     .required = true,
                                     .onChanged = [this](const QString& s) {
                                       // Typing renders only when there is an error to take away,
                                       // so ordinary keystrokes cost no rebuild. Blanks alone do
                                       // not clear it, since the trimmed title would still be
                                       // empty.
                                       if (errors_.title && !s.trimmed().isEmpty()) {
                                         errors_.title.reset();
                                         render();
                                       }
                                     },
                                     .errorKey = QStringLiteral("task-title-error"),
                                     .initial = title});
  descriptionField_ = new GlassPlainField({.hint = &AppLocalizations::taskDescriptionLabel,
                                           .fieldKey = QStringLiteral("task-description"),
                                           .lines = 3,
                                           .maxLines = 6,
                                           .keyboard = KeyboardKind::multiline,
                                           .onChanged = [this](const QString& s) { description_ = s; },
                                           .initial = description_});
  auto* what = slotBox(8);
  what->layout()->addWidget(titleField_);
  what->layout()->addWidget(descriptionField_);
  attachSlot_ = slotBox(8);
  what->layout()->addWidget(attachSlot_);
  column->layout()->addWidget(new GlassPanel(what, QMargins(10, 10, 10, 10)));
  formSlot_ = slotBox(12);
  column->layout()->addWidget(formSlot_);
  column->layout()->addWidget(new GlassSectionLabel(t.taskStepsTitle()));
  stepsSlot_ = slotBox(0);
  column->layout()->addWidget(stepsSlot_);
  auto* entry = new QWidget;
  entry->setObjectName(QStringLiteral("task-step-entry"));
  auto* er = new QHBoxLayout(entry);
  er->setContentsMargins(0, 0, 0, 0);
  er->setSpacing(8);
  stepField_ = new GlassPlainField({.hint = &AppLocalizations::taskAddStep,
                                    .fieldKey = QStringLiteral("task-step-field"),
                                    .onSubmitted = [this](const QString& s) { addStep(s); }});
  er->addWidget(stepField_, 1);
  // The button and the return key both end in addStep(), so the two ways of entering a step follow
  // the same rules for trimming and blanks.
  er->addWidget(roundButton(LumoGlyph::plus, 40, QStringLiteral("task-step-add"), t.taskAddStepTooltip(),
                            [this] { addStep(stepField_->text()); }, D::stepAddGround()));
  column->layout()->addWidget(entry);

  footSlot_ = slotBox(8);
  // Closing from the header pops with false, while a finished save pops with true. The caller can
  // tell the two apart by that value.
  auto* header = new GlassSheetHeader({.title = isNew() ? t.taskNewTask() : t.taskEditTitle(),
                                       .eyebrow = t.adminTabTasks(),
                                       .closeKey = QStringLiteral("task-close"),
                                       .onClose = [this] { popSheet(this, QVariant(false)); }});
  auto* full = new GlassFullSheet({.header = header, .children = {column}, .foot = footSlot_,
                                   .listKey = QStringLiteral("task-editor-list")});
  // Kept for scrolling: addStep() brings the entry field into view with it, and showFirstGap()
  // moves its scroll bar.
  list_ = full->list();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(full);
  // render() dereferences watch_, so the pointer is assigned before rebuildNow() asks for the
  // first build. The slots above must be in place by then as well.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// The zone for showing and picking times. The provider's value may not have arrived, and once
// there it may still hold no profile, hence the two tests; in both cases viewerZoneOf() gets null
// and picks the zone without a profile.
QString TaskEditorSheet::zone() const {
  const auto v = providers_.read(profileProvider);
  const Profile* me = v.valueOrNull() && *v.valueOrNull() ? &**v.valueOrNull() : nullptr;
  return viewerZoneOf(me);
}

QString TaskEditorSheet::title() const { return titleField_->text(); }

void TaskEditorSheet::setTitle(const QString& text) { titleField_->setText(text); }
// The member and the field both need the text: the saves read description_, while the field shows
// its own copy and is not rebuilt by render().
void TaskEditorSheet::setDescription(const QString& text) {
  description_ = text;
  descriptionField_->setText(text);
}

// Keeps one person when a new task repeats, so {a, b, c} becomes {a}. The assignee error goes away
// as soon as someone is chosen; an empty list leaves it as it was, and the next save checks again.
void TaskEditorSheet::setAssignees(const QStringList& ids) {
  assignees_ = ids;
  if (repeating_ && assignees_.size() > 1 && isNew()) assignees_ = assignees_.mid(0, 1);
  if (!ids.isEmpty()) errors_.assignee.reset();
  render();
}

// Start and due share one error, since it concerns the two times together. Changing or clearing
// either one drops it until the next save judges the pair again.
void TaskEditorSheet::setStart(std::optional<WallTime> start) {
  start_ = start;
  errors_.times.reset();
  render();
}

void TaskEditorSheet::setDue(std::optional<WallTime> due) {
  due_ = due;
  errors_.times.reset();
  render();
}

// Turns repeating on only where offersRepeat() allows it. Assignees after the first are dropped
// from the list, so switching back to one-off does not bring them back.
void TaskEditorSheet::setRepeating(bool on) {
  repeating_ = on && offersRepeat();
  // A repeating task goes to one person only.
  if (repeating_ && assignees_.size() > 1) assignees_ = assignees_.mid(0, 1);
  render();
}

// Days run from 1 for Monday to 7 for Sunday, as the chips in render() number them. Picking a day
// clears the error; taking the last one away raises none until save() checks the form.
void TaskEditorSheet::toggleWeekday(int day) {
  if (weekdays_.contains(day)) weekdays_.remove(day);
  else weekdays_.insert(day);
  if (!weekdays_.isEmpty()) errors_.day.reset();
  render();
}

// nullopt stands for the "None" chip and empties the list. Otherwise the category is switched on
// or off, and removing the last one makes "None" the choice again, because render() derives that
// chip from the empty list.
void TaskEditorSheet::toggleCategory(std::optional<TaskCategory> c) {
  if (!c) categories_.clear();
  else if (categories_.contains(*c)) categories_.removeAll(*c);
  else categories_ << *c;
  render();
}

// Adds a trimmed step with a fresh id and empties the entry field; blank text is ignored and stays
// in the field.
void TaskEditorSheet::addStep(const QString& title) {
  const QString s = title.trimmed();
  if (s.isEmpty()) return;
  steps_ << TaskEditorStep{newUuid(), s};
  stepField_->setText(QString());
  render();
  QPointer<TaskEditorSheet> self = this;
  // The scroll waits for the event loop, as the new row has not been laid out yet and the entry
  // field still has its old position.
  QTimer::singleShot(0, this, [self] {
    if (self && self->list_) self->list_->ensureWidgetVisible(self->stepField_, 0, 120);
  });
}

void TaskEditorSheet::removeStep(int index) {
  if (index < 0 || index >= steps_.size()) return;
  steps_.removeAt(index);
  render();
}

// "to" is the index the step has afterwards: moving 0 to 2 in A, B, C gives B, C, A. Indices
// outside the list and a move onto itself change nothing, so a drop that hits no valid row is
// harmless to the order.
void TaskEditorSheet::moveStep(int from, int to) {
  if (from < 0 || from >= steps_.size() || to < 0 || to >= steps_.size() || from == to) return;
  steps_.move(from, to);
  render();
}

void TaskEditorSheet::addPendingPhotos(const QList<PickedPhoto>& photos) {
  pending_ += photos;
  render();
}

// Rebuilds the changeable parts from the members, so a setter needs to do no more than change its
// value and call this. Rows are throwaway: assignRow_, dueRow_, weekdayRow_ and stepHandles_ are
// set afresh on each run because the widgets they pointed to are on their way out.
void TaskEditorSheet::render() {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto membersV = w.watch(orgMembersProvider);
  const auto flatsV = w.watch(flatsProvider);
  const auto buildingsV = w.watch(flatOptionsProvider(FlatOptionKind::building));
  const QList<Profile> members = membersV.valueOrNull() ? *membersV.valueOrNull() : QList<Profile>{};
  const QList<Flat> flats = flatsV.valueOrNull() ? *flatsV.valueOrNull() : QList<Flat>{};
  const QList<FlatOption> buildings = buildingsV.valueOrNull() ? *buildingsV.valueOrNull() : QList<FlatOption>{};
  const QString locale = t.localeName();
  // The state in which the form shows fewer rows. Visible-to, places and permission are left out,
  // as the template that save() builds for a recurrence carries none of them.
  const bool newRepeating = isNew() && repeating_;

  // The title field outlives the build, so its error is pushed into it each time; passing an empty
  // optional is what takes an old message away.
  titleField_->setError(errors_.title);
  clearSlot(bannerSlot_);
  if (errors_.gaps() > 0)
    bannerSlot_->layout()->addWidget(problemsBanner(t.formFixBeforePublishing(errors_.gaps()), [this] { showFirstGap(); }));

  // Files, by case.
  clearSlot(attachSlot_);
  // A saved task already has an id, so its files are handled by a section of their own. A new
  // one-off collects picks in pending_ until save() has created the task. Turning on repeating
  // hides the picks without clearing them, so they show again when it is turned off.
  if (!isNew()) {
    attachSlot_->layout()->addWidget(new AttachmentsSection(providers_, {.taskId = ask_.existing->id, .orgId = ask_.existing->orgId}));
  } else if (repeating_) {
    attachSlot_->layout()->addWidget(infoNote(t.taskRepeatingNoPhotos(), QStringLiteral("task-repeat-no-photos")));
  } else {
    // An empty callback takes the tap away while a save runs, so no picks are added to the list
    // that is being sent. The other rows below use the same pattern.
    attachSlot_->layout()->addWidget(new GlassLinkRow(LumoGlyph::paperclip, t.mediaAddPhotoOrVideo(),
                                                      busy_ ? std::function<void()>() : [this] { [[maybe_unused]] auto r = attach(); },
                                                      QStringLiteral("task-attach")));
    if (!pending_.isEmpty()) {
      auto* tiles = new WrapRow(8);
      for (int i = 0; i < pending_.size(); ++i)
        tiles->add(new PendingTile(pending_[i], [this, i] {
          // The index was fixed when the tile was built, so it is checked against the list as it
          // is now. The rebuild is queued because it discards this very tile, whose button is
          // still in the middle of its callback.
          if (i < pending_.size()) pending_.removeAt(i);
          QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
        }, i));
      attachSlot_->layout()->addWidget(tiles);
    }
  }

  clearSlot(formSlot_);
  auto* form = static_cast<QVBoxLayout*>(formSlot_->layout());
  // Priority.
  form->addWidget(new GlassSectionLabel(t.taskSectionPriority()));
  // The setter runs from the event loop and not inside the control's callback, since its render()
  // replaces the control. The chips, discs and the repeat switch below wait for the same reason.
  form->addWidget(makeGlassSegmented<TaskPriority>(
      {TaskPriority::low, TaskPriority::medium, TaskPriority::high},
      {t.taskPriorityLow(), t.taskPriorityMedium(), t.taskPriorityHigh()}, priority_,
      [](const TaskPriority& p) { return QStringLiteral("priority-") + toWire(p); },
      [this](const TaskPriority& p) { QMetaObject::invokeMethod(this, [this, p] { setPriority(p); }, Qt::QueuedConnection); }));
  // Category.
  form->addWidget(new GlassSectionLabel(t.taskSectionCategory()));
  auto* chips = new WrapRow(8);
  // "None" has no glyph of its own but the tick, so it shows one only while it is the choice.
  const bool none = categories_.isEmpty();
  chips->add(new GlassChoiceChip({.label = t.taskCategoryNone(),
                                  .glyph = none ? std::optional(LumoGlyph::tick) : std::nullopt,
                                  .selected = none,
                                  .onTap = [this] { QMetaObject::invokeMethod(this, [this] { toggleCategory(std::nullopt); }, Qt::QueuedConnection); },
                                  .key = QStringLiteral("category-none")}));
  const std::vector<std::pair<TaskCategory, LumoGlyph>> cats{
      {TaskCategory::operations, LumoGlyph::sliders}, {TaskCategory::maintenance, LumoGlyph::maintenance},
      {TaskCategory::cleaning, LumoGlyph::bucket}};
  for (const auto& [c, g] : cats) {
    const TaskCategory cat = c;
    chips->add(new GlassChoiceChip({.label = label(c, t), .glyph = g, .selected = categories_.contains(c),
                                    .onTap = [this, cat] { QMetaObject::invokeMethod(this, [this, cat] { toggleCategory(cat); }, Qt::QueuedConnection); },
                                    .key = QStringLiteral("category-") + toWire(c)}));
  }
  form->addWidget(chips);
  // Before it's done.
  form->addWidget(new GlassSectionLabel(t.taskSectionBeforeDone()));
  // These switches store their value without a render, as no other row depends on them. save()
  // reads the members directly.
  form->addWidget(panelOf({new GlassSwitchRow({.title = t.taskMediaNeeded(), .line = t.taskMediaNeededSub(), .value = photoRequired_,
                                               .onChanged = [this](bool v) { photoRequired_ = v; },
                                               .tapKey = QStringLiteral("task-photo-required")}),
                           new GlassSwitchRow({.title = t.taskMandatory(), .line = t.taskMandatorySub(), .value = mandatory_,
                                               .onChanged = [this](bool v) { mandatory_ = v; },
                                               .tapKey = QStringLiteral("task-mandatory")})}));
  // Who and where.
  form->addWidget(new GlassSectionLabel(t.taskSectionWhoWhere()));
  // Turns ids into names in the order of the ids. An id that is not among the members gets the
  // former-member text, so someone who left still takes up a place in the line.
  auto namesOf = [&](const QStringList& ids) {
    QStringList out;
    for (const QString& id : ids) {
      auto it = std::find_if(members.begin(), members.end(), [&](const Profile& p) { return p.id() == id; });
      out << (it != members.end() ? personNameOf(t, *it) : t.taskFormerMember());
    }
    return out.join(QStringLiteral(", "));
  };
  // Counts as failed only when there is an error and no value at all. If an earlier list is still
  // at hand, its names go on being shown.
  const bool membersFailed = !membersV.hasValue() && membersV.hasError();
  const bool membersHere = membersV.hasValue();
  // Chooses what a tap on a people row does: nothing during a save, a reload of the member list
  // when it is not there, and the picker otherwise. Thus the row itself serves as the retry button
  // after a failed load.
  auto peopleTap = [this, membersHere](bool watchers) -> std::function<void()> {
    if (busy_) return {};
    if (!membersHere) return [this] { providers_.invalidate(orgMembersProvider); };
    return [this, watchers] { [[maybe_unused]] auto r = pickPeople(watchers); };
  };
  QList<QWidget*> who;
  // Names are shown only once the members are here. Before that, namesOf() would call each
  // assignee a former member, so the row falls back to its hint.
  assignRow_ = new GlassDoorRow({.glyph = LumoGlyph::personAdd,
                                 .title = t.taskAssignTo(),
                                 .error = errors_.assignee,
                                 .errorKey = QStringLiteral("task-assign-error"),
                                 .value = membersFailed ? t.taskTeamLoadFailed()
                                          : !assignees_.isEmpty() && membersHere ? namesOf(assignees_)
                                                                                 : t.taskAssignHint(),
                                 .valueSet = !assignees_.isEmpty(),
                                 .required = true,
                                 .trailing = GlassDoorTrailing::plus,
                                 .onTap = peopleTap(false),
                                 .tapKey = QStringLiteral("task-assign")});
  who << assignRow_;
  if (!newRepeating) {
    who << new GlassDoorRow({.glyph = LumoGlyph::eye,
                             .title = t.taskVisibleTo(),
                             .value = membersFailed ? t.taskTeamLoadFailed()
                                      : !watchers_.isEmpty() && membersHere ? namesOf(watchers_)
                                                                            : t.taskVisibleToNobody(),
                             .valueSet = !watchers_.isEmpty(),
                             .onTap = peopleTap(true),
                             .tapKey = QStringLiteral("task-visible-to")});
    // Places draw on two lists, flats and buildings. Either one failing without a value marks the
    // row as failed, and both must be present before names or the picker are offered.
    const bool placesFailed = (!flatsV.hasValue() && flatsV.hasError()) || (!buildingsV.hasValue() && buildingsV.hasError());
    const bool placesHere = flatsV.hasValue() && buildingsV.hasValue();
    QStringList placeNames;
    for (const PlaceRef& p : places_) {
      // Starts with the removed text and is overwritten on a match, so an id that is no longer in
      // its list stays visible as a removed place.
      QString name = t.taskPlaceRemoved();
      if (p.isFlat()) {
        for (const Flat& f : flats)
          if (f.id() == p.id()) name = f.name();
      } else {
        for (const FlatOption& b : buildings)
          if (b.id == p.id()) name = b.label;
      }
      placeNames << name;
    }
    std::function<void()> placesTap;
    if (!busy_) {
      if (placesHere) placesTap = [this] { [[maybe_unused]] auto r = pickPlaces(); };
      else placesTap = [this] {
        // Both lists are fetched again, whichever of them was missing, because the picker cannot
        // open with one alone.
        providers_.invalidate(flatsProvider);
        providers_.invalidate(flatOptionsProvider(FlatOptionKind::building));
      };
    }
    who << new GlassDoorRow({.glyph = LumoGlyph::pin,
                             .title = t.taskPlacesTitle(),
                             .value = placesFailed ? t.taskPlacesLoadFailed()
                                      : !places_.isEmpty() && placesHere ? placeNames.join(QStringLiteral(", "))
                                                                         : t.taskAddPlaces(),
                             .valueSet = !places_.isEmpty(),
                             .onTap = placesTap,
                             .tapKey = QStringLiteral("task-places")});
    who << new GlassSwitchRow({.title = t.taskPermissionToEnter(), .line = t.taskPermissionSub(), .value = permission_,
                               .onChanged = [this](bool v) { permission_ = v; },
                               .tapKey = QStringLiteral("task-permission")});
  } else {
    who << infoNote(t.taskRepeatingOnePerson(), QStringLiteral("task-repeat-one-person"));
  }
  form->addWidget(panelOf(who));
  // When.
  form->addWidget(new GlassSectionLabel(t.taskSectionWhen()));
  // The day has a fixed pattern, while the "jm" skeleton leaves the clock style to the locale. In
  // American English 1 January 2024 at nine reads "Mon 1 Jan, 9:00 AM".
  auto whenText = [&](const std::optional<WallTime>& v) {
    return v ? formatWallPattern(*v, QStringLiteral("EEE d MMM, "), locale) +
                   formatWallSkeleton(*v, QStringLiteral("jm"), locale)
             : t.commonNotSet();
  };
  auto clearDisc = [&](const QString& key, std::function<void()> action) -> QWidget* {
    auto* disc = new GlassCloseDisc(std::move(action), key);
    disc->setToolTip(t.commonClear());
    return disc;
  };
  // The clear disc is attached only when there is a time to clear. Clearing goes through
  // setStart(nullopt), which also drops the shared times error.
  auto* startRow = new GlassDoorRow({.glyph = LumoGlyph::calendar,
                                     .title = t.commonStart(),
                                     .value = whenText(start_),
                                     .valueSet = start_.has_value(),
                                     .onTap = busy_ ? std::function<void()>() : [this] { [[maybe_unused]] auto r = pickDateTime(true); },
                                     .tapKey = QStringLiteral("task-start"),
                                     .accessory = start_ ? clearDisc(QStringLiteral("task-start-clear"), [this] {
                                       QMetaObject::invokeMethod(this, [this] { setStart(std::nullopt); }, Qt::QueuedConnection);
                                     }) : nullptr});
  // The row is remembered because the times error is shown here, under the due time, and
  // showFirstGap() scrolls to it.
  dueRow_ = new GlassDoorRow({.glyph = LumoGlyph::clock,
                              .title = t.taskDueLabel(),
                              .error = errors_.times,
                              .errorKey = QStringLiteral("task-times-error"),
                              .value = whenText(due_),
                              .valueSet = due_.has_value(),
                              .onTap = busy_ ? std::function<void()>() : [this] { [[maybe_unused]] auto r = pickDateTime(false); },
                              .tapKey = QStringLiteral("task-due"),
                              .accessory = due_ ? clearDisc(QStringLiteral("task-due-clear"), [this] {
                                QMetaObject::invokeMethod(this, [this] { setDue(std::nullopt); }, Qt::QueuedConnection);
                              }) : nullptr});
  form->addWidget(panelOf({startRow, dueRow_}));
  form->addWidget(new ZoneNote(zone()));
  // One-off or repeating.
  weekdayRow_ = nullptr;
  const bool offerRepeat = offersRepeat();
  if (offerRepeat) {
    form->addWidget(makeGlassSegmented<bool>(
        {false, true}, {t.taskOneOff(), t.taskRepeats()}, repeating_,
        [](const bool& v) { return v ? QStringLiteral("repeat-repeats") : QStringLiteral("repeat-one-off"); },
        [this](const bool& v) { QMetaObject::invokeMethod(this, [this, v] { setRepeating(v); }, Qt::QueuedConnection); }));
    if (repeating_) {
      QList<QWidget*> rows;
      rows << new GlassDoorRow({.glyph = LumoGlyph::repeat,
                                .title = t.taskHowOften(),
                                .value = label(freq_, t),
                                .valueSet = true,
                                .onTap = [this] { [[maybe_unused]] auto r = pickFrequency(); },
                                .tapKey = QStringLiteral("task-how-often")});
      if (freq_ == RecurrenceFreq::weekly) {
        auto* days = slotBox(4);
        auto* dayChips = new WrapRow(6);
        for (int d = 1; d <= 7; ++d) {
          // 1 January 2024 was a Monday, so the date with day d falls on weekday d: 1 gives Monday
          // and 7 gives Sunday. Another month would need an offset to keep labels and numbers
          // together. "EEEEE" asks for the narrow one-letter name.
          const QString narrow = formatWallPattern(WallTime(QDate(2024, 1, d)), QStringLiteral("EEEEE"), locale);
          dayChips->add(new GlassChoiceChip({.label = narrow, .selected = weekdays_.contains(d),
                                             .onTap = [this, d] { QMetaObject::invokeMethod(this, [this, d] { toggleWeekday(d); }, Qt::QueuedConnection); },
                                             .minWidth = 44, .key = QStringLiteral("weekday-%1").arg(d)}));
        }
        days->layout()->setContentsMargins(12, 8, 12, 8);
        days->layout()->addWidget(dayChips);
        if (errors_.day) days->layout()->addWidget(new FieldErrorLine(*errors_.day, QStringLiteral("task-day-error")));
        // The target for the missing-day error. The pointer is reset before this block, so it is
        // null unless the weekly row is on screen.
        weekdayRow_ = days;
        rows << days;
      }
      // The date is a mere carrier for the formatter and does not show; the skeleton prints just
      // the time of day.
      rows << new GlassDoorRow({.glyph = LumoGlyph::clock,
                                .title = t.taskAtTime(formatWallSkeleton(WallTime(QDate(2000, 1, 1), repeatAt_), QStringLiteral("jm"), locale)),
                                .onTap = [this] { [[maybe_unused]] auto r = pickRepeatTime(); },
                                .tapKey = QStringLiteral("task-at-time")});
      form->addWidget(panelOf(rows));
    }
  }

  // Steps.
  clearSlot(stepsSlot_);
  // The old handles are being deleted with their rows. The list is refilled in step order, so
  // index i is the handle of step i.
  stepHandles_.clear();
  if (!steps_.isEmpty()) {
    QList<QWidget*> rows;
    // The rows as laid out, for finding where a dragged handle was dropped.
    auto laidOut = std::make_shared<std::vector<QWidget*>>();
    QPointer<TaskEditorSheet> self = this;
    const int n = int(steps_.size());
    for (int i = 0; i < n; ++i) {
      auto* row = new QWidget;
      row->setObjectName(QStringLiteral("step-%1-%2").arg(i).arg(steps_[i].title));
      row->setMinimumHeight(D::kStepRow);
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(D::kStepRowPad, D::kStepRowPad, D::kChoiceGap, D::kStepRowPad);
      h->setSpacing(D::kStepRowPad);
      // The list is built again after a move, so the move waits until this handle has returned.
      auto moveLater = [self, i](int to, bool byKey) {
        if (!self) return;
        QMetaObject::invokeMethod(self, [self, i, to, byKey] {
          if (!self) return;
          // moveStep() renders, so stepHandles_ holds the new handles afterwards, and the one at
          // "to" belongs to the moved step. Taking the handle before the move would focus a row
          // that is about to vanish.
          self->moveStep(i, to);
          // The arrow keys keep working on the moved step.
          if (byKey && to < self->stepHandles_.size() && self->stepHandles_[to]) self->stepHandles_[to]->setFocus(Qt::TabFocusReason);
        }, Qt::QueuedConnection);
      };
      auto* handle = new ReorderHandle(
          QStringLiteral("step-drag-%1").arg(i), steps_[i].title,
          [moveLater, i, n](int by) {
            // "by" is an offset from the current row. With three steps, the last row at index 2
            // moved by 1 would land on 3, which is not below n, so the key press does nothing.
            if (i + by >= 0 && i + by < n) moveLater(i + by, true);
          },
          [moveLater, laidOut](QPoint global) { moveLater(rowIndexAt(*laidOut, global), false); });
      stepHandles_ << handle;
      h->addWidget(handle);
      // The drop callbacks share this one vector. It is still growing when the first handles are
      // made, but by the time of a drop it holds the rows after them too.
      laidOut->push_back(row);
      h->addWidget(new StyledText(steps_[i].title, [] { return AppType::bodyMedium(); }), 1, Qt::AlignVCenter);
      auto* disc = new GlassCloseDisc([this, i] { QMetaObject::invokeMethod(this, [this, i] { removeStep(i); }, Qt::QueuedConnection); },
                                      QStringLiteral("step-remove-%1").arg(i));
      disc->setToolTip(t.commonRemove());
      h->addWidget(disc);
      rows << row;
    }
    stepsSlot_->layout()->addWidget(panelOf(rows));
  }
  renderFoot();
}

// Builds just the error line and the button, so save() can show a sign-in error or the saved label
// without replacing the whole form.
void TaskEditorSheet::renderFoot() {
  const AppLocalizations& t = uiTexts(this);
  clearSlot(footSlot_);
  if (error_) footSlot_->layout()->addWidget(new FieldErrorLine(*error_, QStringLiteral("task-error"), 0));
  const QString label = isNew() ? (repeating_ ? t.taskCreateRepeating() : t.taskPublish()) : t.taskSaveChanges();
  // busy_ and saved_ together give the button's state: a working verb while the save runs, the
  // done label once an edit is in, and the plain label otherwise. busy_ stays true after success,
  // so the button has no action during the closing pause.
  footSlot_->layout()->addWidget(new GlassSheetButton(
      {.label = label,
       .onPressed = busy_ ? std::function<void()>() : [this] { [[maybe_unused]] auto r = save(); },
       .primary = true,
       .busy = busy_ && !saved_ ? std::optional(isNew() ? BusyVerb::send : BusyVerb::save) : std::nullopt,
       .doneLabel = saved_ ? std::optional(t.busySaved()) : std::nullopt,
       .key = QStringLiteral("task-publish")}));
}

// Goes through the errors in the order the form shows them from top to bottom, so the first match
// is the highest on the page. A missing day is what is left when the other three are clear;
// without a row for it, nothing scrolls.
void TaskEditorSheet::showFirstGap() {
  QWidget* target = errors_.title ? static_cast<QWidget*>(titleField_)
                    : errors_.assignee ? assignRow_
                    : errors_.times    ? dueRow_
                                       : weekdayRow_;
  if (!target || !list_) return;
  const int y = target->mapTo(list_->widget(), QPoint(0, 0)).y();
  // Puts the row a fifth of the way down the view, to leave some context above it. With a view 600
  // px high, a row at 1000 scrolls to 880, and one at 50 stays at 0 instead of going negative.
  list_->verticalScrollBar()->setValue(std::max(0, y - int(list_->viewport()->height() * 0.2)));
}

// Picks assignees or watchers, depending on the flag. For watchers, assigned people are left out
// of both the list and the selection: with a assigned and a, b watching, the picker opens with b
// alone, and confirming it drops a from the watchers.
QCoro::Task<void> TaskEditorSheet::pickPeople(bool watchers) {
  QPointer<TaskEditorSheet> self = this;
  const AppLocalizations& t = uiTexts(this);
  const auto v = providers_.read(orgMembersProvider);
  if (!v.hasValue()) co_return;
  std::vector<Profile> people;
  for (const Profile& p : v.value())
    if (!watchers || !assignees_.contains(p.id())) people.push_back(p);
  QSet<QString> selected;
  for (const QString& id : watchers ? watchers_ : assignees_)
    if (!watchers || !assignees_.contains(id)) selected.insert(id);
  auto awaiting2 = showGlassPeoplePicker(
      this, isNew() ? t.taskNewTask() : t.taskEditTitle(), [&t](const Profile& p) { return personNameOf(t, p); }, people,
      selected, watchers ? t.taskVisibleTo() : t.taskAssignTo(), teamShortcuts(t, people));
  const std::optional<QStringList> picked = co_await std::move(awaiting2);
  // The sheet may have been closed while the picker was open, so self is tested before a member is
  // touched. No result means the picker was dismissed, and the old choice stands.
  if (!self || !picked) co_return;
  // Watchers are replaced outright. Assignees are merged with the current list, whose order
  // counts: the first entry is the one a repeating task keeps, and the set given to the picker has
  // no order.
  if (watchers) setWatchers(*picked);
  else setAssignees(mergePickedAssignees(assignees_, *picked));
}

// Both lists must have values, as the picker shows them together. Its result replaces the whole of
// places_.
QCoro::Task<void> TaskEditorSheet::pickPlaces() {
  QPointer<TaskEditorSheet> self = this;
  const AppLocalizations& t = uiTexts(this);
  const auto flatsV = providers_.read(flatsProvider);
  const auto buildingsV = providers_.read(flatOptionsProvider(FlatOptionKind::building));
  if (!flatsV.hasValue() || !buildingsV.hasValue()) co_return;
  std::vector<PickerFlat> flats;
  for (const Flat& f : flatsV.value()) flats.push_back({f.id(), f.name(), f.address(), f.building(), std::nullopt});
  std::vector<PickerBuilding> buildings;
  // Switched-off buildings are not offered for picking, yet the ids already chosen are still
  // passed on below as the selection.
  for (const FlatOption& b : buildingsV.value())
    if (b.active) buildings.push_back({b.id, b.label});
  QSet<QString> flatIds, buildingIds;
  for (const PlaceRef& p : places_) (p.isFlat() ? flatIds : buildingIds).insert(p.id());
  auto awaiting3 = showGlassPlacePicker(
      this, buildings, isNew() ? t.taskNewTask() : t.taskEditTitle(), flats, t.taskAddPlaces(), buildingIds, flatIds);
  const std::optional<QList<PlaceRef>> picked = co_await std::move(awaiting3);
  if (self && picked) setPlaces(*picked);
}

// Asks for the day and then the time, and writes to start_ or due_ as the flag says. The opening
// day is the current value or else today, clamped to the allowed range: a today of 1 February 2031
// would open on 31 December 2030.
QCoro::Task<void> TaskEditorSheet::pickDateTime(bool start) {
  QPointer<TaskEditorSheet> self = this;
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  const QString z = zone();
  // Today is taken in the viewer's zone, so the picker's today mark agrees with the wall times in
  // the form even where the device's own date differs.
  const QDate today = orgDateNow(z);
  const std::optional<WallTime> current = start ? start_ : due_;
  const QString eyebrow = start ? t.taskStartEyebrow() : t.taskDueEyebrow();
  const QString rowTitle = start ? t.commonStart() : t.taskDueLabel();
  auto dayText = [locale](QDate d) { return formatWallPattern(WallTime(d), QStringLiteral("EEE d MMM"), locale); };
  auto awaiting4 = showGlassDayPicker(
      this, {.eyebrow = eyebrow,
             .first = kFirstDay,
             .last = kLastDay,
             .title = rowTitle,
             .today = today,
             .initial = std::clamp(current ? current->date() : today, kFirstDay, kLastDay),
             .titleOf = [dayText](std::optional<QDate> d) -> std::optional<QString> {
               if (!d) return std::nullopt;
               return dayText(*d);
             },
             .subtitleOf = [today, &t](std::optional<QDate> d) -> std::optional<QString> {
               if (d && *d == today) return t.pickerToday();
               return std::nullopt;
             },
             .confirmLabelOf = [start, dayText, &t](std::optional<QDate> d) -> std::optional<QString> {
               if (!d) return t.pickerPickDay();
               return start ? t.pickerSetStart(dayText(*d)) : t.pickerSetDue(dayText(*d));
             },
             .brassPick = true,
             .typeInstead = true});
  const std::optional<QDate> day = co_await std::move(awaiting4);
  // Without a day there is nothing to set, so dismissing the first picker leaves the stored time
  // alone and skips the second.
  if (!self || !day) co_return;
  auto awaiting5 = showGlassTimePicker(
      this, eyebrow + QStringLiteral(" · ") + dayText(*day), current ? current->time() : QTime(9, 0),
      t.pickerSelectTime(), t.pickerZoneTime(shortZoneName(z)));
  const std::optional<QTime> time = co_await std::move(awaiting5);
  if (!self) co_return;
  // Leaving the time picker without a choice does not undo the day: it is set at 09:00.
  const WallTime picked(*day, time.value_or(QTime(9, 0)));
  if (start) setStart(picked);
  else setDue(picked);
}

QCoro::Task<void> TaskEditorSheet::pickFrequency() {
  QPointer<TaskEditorSheet> self = this;
  auto asking = showHowOftenSheet(this, freq_, uiTexts(this).taskNewTask());
  const std::optional<RecurrenceFreq> picked = co_await std::move(asking);
  if (self && picked) setFrequency(*picked);
}

// Sets the hour at which a repeating task comes round. A dismissed picker leaves repeatAt_ as it
// is.
QCoro::Task<void> TaskEditorSheet::pickRepeatTime() {
  QPointer<TaskEditorSheet> self = this;
  const AppLocalizations& t = uiTexts(this);
  auto awaiting7 = showGlassTimePicker(this, t.taskHowOften(), repeatAt_, t.pickerSelectTime(),
                                                               t.pickerZoneTime(shortZoneName(zone())));
  const std::optional<QTime> at = co_await std::move(awaiting7);
  if (self && at) setRepeatAt(*at);
}

// Collects photos and videos for a task that does not exist yet. attaching_ turns away a second
// tap while the add sheet is open.
QCoro::Task<void> TaskEditorSheet::attach() {
  if (attaching_) co_return;
  QPointer<TaskEditorSheet> self = this;
  attaching_ = true;
  std::exception_ptr failure;
  QList<PickedPhoto> picked;
  try {
    auto awaiting8 = showAddPhotosSheet(this, {.allowVideo = true, .eyebrow = uiTexts(this).taskNewTask()});
    picked = co_await std::move(awaiting8);
  } catch (...) {
    // Held back until the flag is down again. If the exception left the coroutine here, attaching_
    // would stay true and later taps would return at once.
    failure = std::current_exception();
  }
  if (!self) co_return;
  attaching_ = false;
  if (failure) std::rethrow_exception(failure);
  if (!picked.isEmpty()) addPendingPhotos(picked);
}

// Runs in stages: check the form, require a profile, lock the form, write, then report or close.
// An exception from the writing stage is caught and handled after the block, since co_await is not
// allowed inside a catch and the sheet must first be known to exist.
QCoro::Task<void> TaskEditorSheet::save() {
  if (busy_) co_return;
  QPointer<TaskEditorSheet> self = this;
  const AppLocalizations& t = uiTexts(this);
  TaskFormValues form;
  form.title = title();
  form.assignees = int(assignees_.size());
  form.start = start_;
  form.due = due_;
  form.repeating = isNew() && repeating_;
  form.frequency = freq_;
  form.weekdays = weekdays_;
  // Replaces the whole set of errors, so messages from an earlier attempt go away once their cause
  // is mended. gaps() counts what is left and decides whether the save goes on.
  errors_ = checkTaskForm(form, t);
  if (errors_.gaps() > 0) {
    error_.reset();
    AppHaptics::failure();
    render();
    // render() has just made the rows new, and they have no final position until the event loop
    // has laid them out. Measuring them now would scroll to the wrong place.
    QTimer::singleShot(0, this, [self] {
      if (self) self->showFirstGap();
    });
    co_return;
  }
  const auto profileV = providers_.read(profileProvider);
  // The profile supplies the creator's id and the organisation for the writes below, so without
  // one the save stops before the form is locked.
  const std::optional<Profile> me = profileV.valueOrNull() ? *profileV.valueOrNull() : std::nullopt;
  if (!me) {
    error_ = t.taskNotSignedIn();
    renderFoot();
    co_return;
  }
  // Set before the first co_await, so a second tap meets the check at the top. The render that
  // follows also takes the taps away from the attach, people, places and time rows.
  busy_ = true;
  error_.reset();
  render();
  // A reference to the container itself, not to a member of the sheet, so it can still be used
  // after the awaits if the sheet has been closed meanwhile.
  pobi::ProviderContainer& providers = providers_;
  const QString z = zone();
  // Turns a wall time into an instant in the viewer's zone, the reverse of what the constructor
  // does. An unset time stays unset, as does one for which the conversion yields nothing. The zone
  // is captured by value, so it cannot change halfway through the save.
  auto utc = [z](const std::optional<WallTime>& w) -> std::optional<pobi::Instant> {
    const std::optional<QDateTime> at = OrgClock::toUtcFromOrNull(w, z);
    if (!at) return std::nullopt;
    return pobi::Instant::fromDateTime(*at);
  };
  std::exception_ptr failure;
  try {
    const std::shared_ptr<const TaskRepository> repo = providers.read(taskRepositoryProvider);
    if (isNew() && repeating_) {
      // A recurrence runs on the organisation's time zone, not the viewer's, so repeatAt_ is sent
      // as a plain time of day together with that zone and is not converted.
      auto awaiting9 = providers.future(orgTimezoneProvider);
      const QString orgZone = co_await std::move(awaiting9);
      QStringList stepTitles;
      for (const TaskEditorStep& s : steps_) stepTitles << s.title;
      const QJsonObject templ = repeatTemplate({.title = title(),
                                                .description = description_,
                                                .firstAssignee = assignees_.isEmpty() ? std::nullopt : std::optional(assignees_.first()),
                                                .steps = stepTitles,
                                                .priority = priority_,
                                                .photoRequired = photoRequired_,
                                                .mandatory = mandatory_,
                                                .categories = categories_,
                                                .dueAfterMinutes = repeatDueMinutes(repeatAt_, due_, start_)});
      QList<int> days;
      if (freq_ == RecurrenceFreq::weekly) {
        // A set has no fixed order, so the days are sorted: {5, 1, 3} goes out as 1, 3, 5. For
        // daily and monthly the list stays empty, even if weekdays are still ticked from an
        // earlier choice.
        days = QList<int>(weekdays_.begin(), weekdays_.end());
        std::sort(days.begin(), days.end());
      }
      const QString at = repeatAt_.toString(QStringLiteral("HH:mm"));
      const QString creator = me->id();
      const QString orgId = me->orgId();
      auto awaiting10 = repo->createRecurrence(at, days, creator, freq_, orgId, templ, orgZone);
      co_await std::move(awaiting10);
    } else if (isNew()) {
      // A new task sends step titles without the ids the form gave them; those ids matter only
      // when an existing task is updated.
      QStringList stepTitles;
      for (const TaskEditorStep& s : steps_) stepTitles << s.title;
      NewTask task;
      task.assigneeIds = assignees_;
      if (ask_.prefill) task.attentionKey = ask_.prefill->attention;
      task.categories = categories_;
      task.description = description_;
      task.due = utc(due_);
      // The same id goes out on each attempt from this sheet. After a failure that left the
      // outcome unclear, a second try therefore names the same task and not another one.
      task.id = newId_;
      task.mandatory = mandatory_;
      task.permissionGranted = permission_;
      task.photoRequired = photoRequired_;
      task.places = places_;
      task.priority = priority_;
      task.start = utc(start_);
      task.stepTitles = stepTitles;
      task.title = title().trimmed();
      task.watcherIds = watchers_;
      // Copied now: the sheet may be gone by the time the task and its files are in.
      std::function<QCoro::Task<void>(Task)> handOver;
      if (ask_.prefill) handOver = ask_.prefill->onCreated;
      auto awaiting11 = repo->create(task);
      // The files come after this point because each upload needs the id and organisation of the
      // created task. If creating fails, none is sent and pending_ keeps them for the next try.
      const Task made = co_await std::move(awaiting11);
      // A copy, because the uploads may outlast the sheet and its pending_ list.
      const QList<PickedPhoto> photos = pending_;
      if (!photos.isEmpty()) {
        // Holds the repository, the task and the profile by value, so an upload does not reach
        // into the sheet. A file without a known type is sent as plain binary data.
        std::function<QCoro::Task<void>(PickedPhoto)> send = [repo, made, me](PickedPhoto p) -> QCoro::Task<void> {
          auto awaiting12 = repo->addAttachment(p.bytes, p.name, p.mimeType.value_or(QStringLiteral("application/octet-stream")),
                                       made.orgId, p.source, made.id, p.posterBytes, me->id());
          co_await std::move(awaiting12);
        };
        auto awaiting13 = forEachAtOnce<PickedPhoto>(photos, send);
        const auto failed = co_await std::move(awaiting13);
        // The files are in; the next tap must not send them again.
        if (self) self->pending_.clear();
        // A failed file does not fail the save, since the task itself is in. Each one gets a
        // message with its name, provided the sheet is still there to show it.
        for (const auto& f : failed)
          if (self) AppFeedback::show(self, t.taskSavedButAttachFailed(f.first.name), FeedbackKind::error);
        // The list of files for this task may have been read before the uploads ended, so it is
        // marked for a fresh read.
        providers.invalidate(taskAttachmentsProvider(made.id));
      }
      if (handOver) {
        // Awaited inside the try block, after the files, so the callback sees a task whose uploads
        // have finished. An exception from it is reported like a failed save.
        auto handing = handOver(made);
        co_await std::move(handing);
      }
    } else {
      QList<TaskStep> steps;
      // Sent as the complete list in its present order with ids, so additions, removals, new
      // titles and moves all go out with the one update.
      for (const TaskEditorStep& s : steps_) steps << TaskStep{s.id, s.title};
      TaskEdit edit;
      edit.assigneeIds = assignees_;
      edit.categories = categories_;
      edit.description = description_;
      edit.due = utc(due_);
      edit.id = ask_.existing->id;
      edit.mandatory = mandatory_;
      edit.permissionGranted = permission_;
      edit.photoRequired = photoRequired_;
      edit.places = places_;
      edit.priority = priority_;
      edit.start = utc(start_);
      edit.steps = steps;
      edit.title = title().trimmed();
      edit.watcherIds = watchers_;
      auto awaiting14 = repo->update(edit);
      co_await std::move(awaiting14);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // With the sheet gone there is no form to unlock, no place for an error and nothing to close, so
  // both outcomes end here.
  if (!self) co_return;
  if (failure) {
    // Cleared before the render below, which gives the rows and the button their taps back for
    // another try.
    busy_ = false;
    bool timedOut = false;
    try {
      // An exception_ptr does not tell its type, so it is thrown again here just to sort it. The
      // second handler swallows the other kinds, because their text is made from the pointer
      // afterwards.
      std::rethrow_exception(failure);
    } catch (const pobi::TimeoutException&) {
      timedOut = true;
    } catch (...) {
    }
    // After a timeout the write may or may not have gone through, so the message says it is not
    // sure instead of claiming a failure. Its title and body share the error line, split by a line
    // break.
    if (timedOut) error_ = isNew() ? t.failNotSureTaskTitle() + QLatin1Char('\n') + t.failNotSureTaskBody()
                                   : t.failNotSureTitle() + QLatin1Char('\n') + t.failNotSureBody();
    else error_ = t.taskSaveFailed(failureReason(t, failure));
    AppHaptics::failure();
    render();
    co_return;
  }
  AppHaptics::commit();
  // An edit stays open for a moment with the saved label, while a new task closes straight away.
  // The sheet can be closed by hand during the pause, which is why self is tested once more before
  // popping.
  if (!isNew()) {
    saved_ = true;
    renderFoot();
    auto awaiting15 = pobi::Clock::instance().sleep(kSavedPauseMs);
    co_await std::move(awaiting15);
    if (!self) co_return;
  }
  popSheet(this, QVariant(true));
}

}  // namespace app
