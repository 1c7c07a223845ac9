/*
 * Shows one task with its sections, its updates and a foot bar of up to two actions. render()
 * watches the data and condenses it into a text key; when the key has changed it shows a loading,
 * error or gone state, or calls build(), which remakes all but the updates section. Actions that
 * change the status go through act(), which sets busy_, writes, reports the write and renders
 * again, while step ticks wait in pendingTicks_. The writing methods are coroutines that can
 * outlast the page, so they test a QPointer after a wait before they touch its members.
 */
#include "app/features/tasks/ui/task_detail_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/live/table_writes.h"
#include "app/core/widgets/ratings/rate_line.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/domain/tasks/logic/recurrence_math.h"
#include "app/core/domain/tasks/logic/task_filters.h"
#include "app/core/widgets/tasks/task_editor_sheet.h"
#include "app/core/widgets/tasks/widgets/task_attachments_section.h"
#include "app/core/widgets/tasks/widgets/task_detail_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/live/org_live_watchdog.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/task_detail_look.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/signature_line.h"
#include "app/core/util/bidi_isolate.h"
#include "app/core/util/failure_reason.h"
#include "app/features/tasks/logic/task_headline.h"
#include "app/features/tasks/ui/task_links.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QPainterPath>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace D = TaskDetailLook;

namespace {

// Copies the people into a hash by id, the form the name lookups here take.
QHash<QString, Profile> namesOf(const ProfilesById& people) {
  QHash<QString, Profile> out;
  for (const Profile& p : people.values()) out.insert(p.id(), p);
  return out;
}

// Empties a box but keeps it and its layout for new content. The layout item is owned by the
// caller after takeAt(), while the widget is hidden at once and deleted later, because the tap
// that led here may come from a button inside it.
void clearDetailBox(QWidget* box) {
  QLayout* l = box->layout();
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    delete item;
  }
}

// A plain column without margins; the slots, the sections and the update list are all built on it.
QWidget* detailBox(int spacing = D::kLabelGap) {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  return w;
}

// A round glyph button of the app bar.
QWidget* barGlyph(LumoGlyph glyph, const QString& key, const QString& tooltip, std::function<void()> onTap) {
  auto* icon = new LumoIcon(glyph, 22, AppTheme::colors().ink);
  icon->setFixedSize(40, 40);
  auto* press = new PressFeedback(icon, PressKind::pill);
  press->setObjectName(key);
  press->setToolTip(tooltip);
  press->setAccessibleName(tooltip);
  setAccessibleRole(press, QAccessible::Button);
  // An empty handler means that the action is not available now, and the button is drawn disabled.
  // build() passes one while busy_ is set.
  if (onTap) press->setOnTap(std::move(onTap));
  else press->setEnabled(false);
  return press;
}

class HeaderCard : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half pixel puts a line of width 1 on the middle of the edge pixels. At a width of 100
    // the outline runs from 0.5 to 99.5 and covers the first and last pixel fully instead of
    // blurring over two.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), D::kCardRadius, D::kCardRadius);
    p.fillPath(box, AppTheme::colors().surface);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.drawPath(box);
  }
};

QColor toneColor(TaskHeadlineTone tone) {
  switch (tone) {
    case TaskHeadlineTone::good: return D::goodTone();
    case TaskHeadlineTone::danger: return D::dangerTone();
    case TaskHeadlineTone::plain: return D::plainTone();
  }
  return D::plainTone();
}

}  // namespace

// Chooses up to two bar buttons and names them by key; build() turns the keys into icon, words and
// handler. Managers get what the status asks for, others get what their own part allows.
TaskBarChoice taskBarChoice(bool managerView, const TaskActions& a, const Task& task, const QString& viewerId,
                            const pobi::Instant& now) {
  TaskBarChoice c;
  if (managerView) {
    // Finished work waiting for a decision comes before anything else.
    if (a.approve || a.sendBack) return {QStringLiteral("task-approve"), QStringLiteral("task-send-back")};
    if (a.reopen) return {std::nullopt, QStringLiteral("task-reopen")};
    // An archived task gets no buttons, and neither does a done one that this viewer may not
    // reopen.
    if (task.status == TaskStatus::done || isArchived(task, now)) return c;
    // Adding the comparison counts the assignees other than the viewer. With assignees A and B and
    // A looking, the result is 1, so there is somebody to remind.
    int others = 0;
    for (const QString& id : task.assigneeIds()) others += id != viewerId;
    // Setting a due date is offered only while there is none, and it has the first claim on the
    // second place.
    const std::optional<QString> setDue = task.dueAt ? std::nullopt : std::optional(QStringLiteral("task-set-due"));
    // With others assigned and no due date the pair is nudge and set due; with a due date it is
    // nudge and mark done. Without others, mark done moves to the first place and the second may
    // stay empty.
    if (others > 0) return {QStringLiteral("task-nudge"), setDue ? setDue : std::optional(QStringLiteral("task-mark-done"))};
    return {QStringLiteral("task-mark-done"), setDue};
  }
  if (a.markMyPart) c.primary = QStringLiteral("task-mark-my-part");
  // The order decides when two flags are set. A worker who has marked a part of a still open task
  // has both unmark and start, and sees unmark. While the task waits for approval, unfinish stands
  // alone.
  if (a.unmarkMyPart) c.secondary = QStringLiteral("task-unmark-my-part");
  else if (a.unfinish) c.secondary = QStringLiteral("task-unfinish");
  else if (a.start) c.secondary = QStringLiteral("task-start");
  return c;
}

QString taskPlacesTitle(const AppLocalizations& t, const Task& task) {
  bool flats = false, buildings = false;
  // The conditional picks which of the two flags is set: a place with a building id counts as a
  // building, any other as a flat. A task without places, shown for its entry permission alone,
  // leaves both false and gets the combined title.
  for (const TaskPlace& p : task.places) (p.buildingOptionId ? buildings : flats) = true;
  if (buildings && !flats) return t.taskBuildingsTitle();
  if (flats && !buildings) return t.taskFlatsTitle();
  return t.taskFlatsAndBuildingsTitle();
}

// ---- updates

TaskUpdatesSection::TaskUpdatesSection(pobi::ProviderContainer& providers, QString taskId, QString orgId, QWidget* parent)
    : QWidget(parent), providers_(providers), taskId_(std::move(taskId)), orgId_(std::move(orgId)) {
  setObjectName(QStringLiteral("task-updates"));
  const AppLocalizations& t = uiTexts(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(D::kLabelGap);
  // List and composer are separate, so redrawing the list leaves the text being typed alone.
  list_ = detailBox();
  col->addWidget(list_);
  composer_ = new DetailComposer(t.taskUpdateHint(), t.updatesPost(), [this] { [[maybe_unused]] auto run = post(); });
  col->addWidget(composer_);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// Redraws the posted updates when their ids, the load state or the number of known people has
// changed.
void TaskUpdatesSection::render() {
  pobi::WatchScope& w = *watch_;
  const auto updates = w.watch(taskUpdatesProvider(taskId_));
  const auto me = w.watch(profileProvider);
  const QHash<QString, Profile> names = namesOf(orgProfilesNow(w));
  const Profile* viewer = me.valueOrNull() && *me.valueOrNull() ? &**me.valueOrNull() : nullptr;
  QString key = QStringLiteral("%1|%2|%3|").arg(updates.hasValue()).arg(updates.hasError()).arg(names.size());
  if (const auto* list = updates.valueOrNull())
    for (const TaskUpdate& u : *list) key += u.id + QLatin1Char(',');
  // This stands before the early return because posting_ is not part of the key; otherwise the
  // composer could keep an outdated state.
  composer_->setBusy(posting_);
  if (key == shownKey_) return;
  shownKey_ = key;
  clearDetailBox(list_);
  const AppLocalizations& t = uiTexts(this);
  const QList<TaskUpdate>* list = updates.valueOrNull();
  // The label carries a count only once the list is there; while loading or after a failure it
  // stands alone.
  list_->layout()->addWidget(new DetailSectionLabel(t.updatesTitle(), list ? std::optional(QString::number(list->size()))
                                                                           : std::nullopt));
  if (!list) {
    if (updates.hasError()) {
      list_->layout()->addWidget(new StyledText(t.taskUpdatesLoadFailed(), [] { return AppType::bodySmall(); }));
    } else {
      auto* bar = new QProgressBar;
      // A range from 0 to 0 makes Qt draw a bar that moves without showing a percentage.
      bar->setRange(0, 0);
      bar->setTextVisible(false);
      bar->setFixedHeight(3);
      list_->layout()->addWidget(bar);
    }
    return;
  }
  const QString zone = viewerZoneOf(viewer);
  // Runs from the back, so the last update in the provider's order stands at the top.
  for (auto it = list->crbegin(); it != list->crend(); ++it) {
    const QString who = signerName(names, it->authorId).value_or(t.commonSomeone());
    list_->layout()->addWidget(
        detailUpdateCard(who, SignatureFormat::stamp(it->createdAt.toDateTime(), zone), it->body));
  }
}

// Sends the typed text and then has the updates read again, which brings the new one into the
// list.
QCoro::Task<void> TaskUpdatesSection::post() {
  const QString body = composer_->text().trimmed();
  // Blank text is ignored, and posting_ stops a second tap from sending the same text twice while
  // the first is under way.
  if (body.isEmpty() || posting_) co_return;
  QPointer<TaskUpdatesSection> self = this;
  // The container and the task id are taken out of the object before the wait, so that the reload
  // works even if the section has been closed meanwhile.
  pobi::ProviderContainer& providers = providers_;
  const QString taskId = taskId_;
  posting_ = true;
  composer_->setBusy(true);
  try {
    const std::shared_ptr<const TaskRepository> repo = providers.read(taskRepositoryProvider);
    auto awaiting1 = repo->postUpdate(body, orgId_, taskId);
    co_await std::move(awaiting1);
    providers.invalidate(taskUpdatesProvider(taskId));
    // The field is emptied after a successful write, so a failed one leaves the text in place for
    // another try.
    if (self) self->composer_->setText(QString());
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (self) {
      const AppLocalizations& t = uiTexts(self);
      AppFeedback::error(self, t.taskSaveFailed(failureReason(t, e)));
    }
  }
  if (!self) co_return;
  posting_ = false;
  composer_->setBusy(false);
}

// ---- screen

TaskDetailScreen::TaskDetailScreen(pobi::ProviderContainer& providers, QString taskId, QWidget* parent)
    : QWidget(parent), providers_(providers), taskId_(std::move(taskId)) {
  setObjectName(QStringLiteral("task-detail"));
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  page_->setSpacing(0);
  appBar_ = new PobiGlassAppBar({.title = &AppLocalizations::taskTitle});
  page_->addWidget(appBar_);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("task-detail-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content_ = content;
  column_ = new QVBoxLayout(content);
  // Room for whatever the page stands over is added to the foot of the column.
  column_->setContentsMargins(withFoot(this, QMargins(D::kSide, 8, D::kSide, D::kColumnFoot)));
  column_->setSpacing(D::kSectionGap);
  // Three slots in a fixed order: a state message, the sections that are remade, and the updates
  // that are kept. render() fills and hides them independently.
  stateSlot_ = detailBox();
  sections_ = detailBox(D::kSectionGap);
  updatesSlot_ = detailBox();
  column_->addWidget(stateSlot_);
  column_->addWidget(sections_);
  column_->addWidget(updatesSlot_);
  // A spacer that build() makes as high as the action bar needs, so the end of the column can be
  // scrolled clear of the bar.
  foot_ = new QWidget;
  column_->addWidget(foot_);
  column_->addStretch(1);
  scroll->setWidget(new PageWidth(content, std::nullopt, true));
  page_->addWidget(scroll, 1);
  // The bar stands on a band of the page's colour, so the rows scrolling under it do not show beside it.
  barBox_ = new FootBand(this);
  barBox_->setObjectName(QStringLiteral("task-actions-foot"));
  // The bar is a child of the page but not part of its layout, which lets it lie over the scrolled
  // content; placeBar() sets its position by hand.
  new QVBoxLayout(barBox_);
  barBox_->layout()->setContentsMargins(0, 0, 0, 0);
  barBox_->hide();
  ToastHost::standAbove(barBox_);
  // Started at the end, since the first render() needs the slots, the bar and watch_ itself.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// Reads the profile at the moment of the call, without subscribing; render() does the watching. No
// loaded profile gives an empty answer.
std::optional<Profile> TaskDetailScreen::viewer() const {
  const auto v = providers_.read(profileProvider);
  if (const ProfileValue* p = v.valueOrNull()) return *p;
  return std::nullopt;
}

// Without a profile the narrower view is used, so nothing meant for managers appears before the
// role is known.
bool TaskDetailScreen::managerView() const {
  const std::optional<Profile> me = viewer();
  return me && me->role() != AppRole::worker;
}

// Keeps the last loaded task through a reload or a failed one, so the page does not go blank. It
// draws again only if the key differs from the one on show.
void TaskDetailScreen::render() {
  pobi::WatchScope& w = *watch_;
  const auto value = w.watch(taskByIdProvider(taskId_));
  const auto me = w.watch(profileProvider);
  const QHash<QString, Profile> names = namesOf(orgProfilesNow(w));
  // An empty pointer means that nothing has been loaded and leaves task_ alone. A loaded but empty
  // answer clears it, and that is how a deleted task reaches the gone state below.
  if (const std::optional<Task>* loaded = value.valueOrNull()) task_ = *loaded;
  // The load state, busy_ and the number of people come first. Together with the separators they
  // also guarantee that the key is not empty, which is why clearing shownKey_ forces a redraw.
  QString key = QStringLiteral("%1|%2|%3|%4|").arg(value.hasValue()).arg(value.hasError()).arg(busy_).arg(names.size());
  // The role is part of the key because the view and the offered actions depend on it.
  key += me.valueOrNull() && *me.valueOrNull() ? (*me.valueOrNull())->id() + QString::number(int((*me.valueOrNull())->role())) : QString();
  if (task_) {
    // The task's whole JSON goes in, so a change in any field it writes out leads to a redraw.
    key += QString::fromUtf8(QJsonDocument(task_->toJson()).toJson(QJsonDocument::Compact));
    if (!task_->places.isEmpty()) {
      const auto flats = w.watch(flatsProvider);
      const auto buildings = w.watch(flatOptionsProvider(FlatOptionKind::building));
      // Minus one stands for a list that has not loaded, to keep it apart from an empty one.
      // Twelve flats with the buildings still loading give "|f12b-1", and the text changes once
      // the buildings arrive.
      key += QStringLiteral("|f%1b%2").arg(flats.hasValue() ? flats.value().size() : -1).arg(buildings.hasValue() ? buildings.value().size() : -1);
    }
    // The rules are watched only for a repeating task, as the details row is where their words are
    // needed.
    if (task_->recurrenceId) {
      const auto rules = w.watch(recurrencesProvider);
      key += QStringLiteral("|r%1").arg(rules.hasValue() ? rules.value().size() : -1);
    }
  }
  // Ticks that are not confirmed yet count as visible state as well, with 1 for done and 0 for not
  // done.
  for (auto it = pendingTicks_.cbegin(); it != pendingTicks_.cend(); ++it) key += it.key() + (it.value() ? u'1' : u'0');
  if (key == shownKey_) return;
  shownKey_ = key;
  const AppLocalizations& t = uiTexts(this);
  clearDetailBox(stateSlot_);
  // Nothing has ever been loaded here: either the first load is running or it failed, and the
  // error state offers a retry of this one task.
  if (!task_ && !value.hasValue()) {
    sections_->hide();
    updatesSlot_->hide();
    barBox_->hide();
    if (value.hasError())
      stateSlot_->layout()->addWidget(
          new AppErrorState(t.taskLoadFailed(), [this] { providers_.invalidate(taskByIdProvider(taskId_)); }, value.error()));
    else stateSlot_->layout()->addWidget(new SkeletonList(3, 100, AsyncLoadingShape::cards));
    return;
  }
  // The load succeeded but brought no task. The other slots are hidden so that nothing of the
  // former content stays under the message.
  if (!task_ || (value.hasValue() && !value.value())) {
    task_.reset();
    sections_->hide();
    updatesSlot_->hide();
    barBox_->hide();
    auto* gone = new StyledText(t.taskGone(), [] { return AppType::bodyMedium(); });
    gone->setAlignment(Qt::AlignHCenter);
    gone->setObjectName(QStringLiteral("task-gone"));
    stateSlot_->layout()->addWidget(gone);
    return;
  }
  build();
}

// Remakes the app bar, the sections and the action bar from task_. It relies on render() having
// made sure that there is a task, and on the watches set up there for the names.
void TaskDetailScreen::build() {
  const AppLocalizations& t = uiTexts(this);
  const Task& task = *task_;
  const std::optional<Profile> me = viewer();
  const QString zone = viewerZoneOf(me ? &*me : nullptr);
  const QString locale = t.localeName();
  const QHash<QString, Profile> names = namesOf(orgProfilesNow(*watch_));
  const bool manager = managerView();
  const pobi::Instant now = pobi::Instant::now();
  // An unknown or missing id gives the general word for a person.
  auto nameOf = [&](const std::optional<QString>& id) { return signerName(names, id).value_or(t.commonSomeone()); };
  auto stampOf = [&](const pobi::Instant& at) { return SignatureFormat::stamp(at.toDateTime(), zone, true); };

  // The app bar: edit and more for managers once the task is here.
  std::vector<QWidget*> actions;
  if (manager) {
    // While a write runs, both buttons get an empty handler and are disabled.
    actions.push_back(barGlyph(LumoGlyph::edit, QStringLiteral("task-edit"), t.taskEdit(),
                               busy_ ? std::function<void()>() : [this] { [[maybe_unused]] auto run = edit(); }));
    actions.push_back(barGlyph(LumoGlyph::more, QStringLiteral("task-more"), t.commonMore(),
                               busy_ ? std::function<void()>() : [this] { [[maybe_unused]] auto run = more(); }));
  }
  QWidget* nextBar = new PobiGlassAppBar({.title = &AppLocalizations::taskTitle, .actions = actions});
  // replaceWidget() returns the old layout item, which the caller has to delete. The old bar
  // itself is not deleted by this and follows through deleteLater(), since one of its buttons may
  // have started this rebuild.
  delete page_->replaceWidget(appBar_, nextBar);
  appBar_->deleteLater();
  appBar_ = nextBar;

  clearDetailBox(sections_);
  sections_->show();
  auto* col = static_cast<QVBoxLayout*>(sections_->layout());
  // Puts a label over a body in a box of its own, so the gap between the two is smaller than the
  // one between sections.
  auto section = [&](QWidget* label, QWidget* body) {
    QWidget* box = detailBox();
    box->layout()->addWidget(label);
    box->layout()->addWidget(body);
    col->addWidget(box);
    return box;
  };

  // 1. Header card.
  auto* header = new HeaderCard;
  header->setObjectName(QStringLiteral("task-header"));
  auto* hv = new QVBoxLayout(header);
  hv->setContentsMargins(D::kCardPadding + 2, D::kCardPadding, D::kCardPadding + 2, D::kCardPadding);
  hv->setSpacing(10);
  auto* title = new StyledText(task.title, [] { return AppType::style(700, D::kTitleText, AppTheme::colors().ink); });
  title->setObjectName(QStringLiteral("task-title-text"));
  hv->addWidget(title);
  auto* chips = new WrapRow(6);
  chips->add(taskStatusChip(t, task.status));
  chips->add(taskPriorityChip(t, task.priority));
  // The row wraps, so a task in many categories does not widen the page.
  for (TaskCategory c : task.categories) chips->add(taskCategoryPill(t, c));
  hv->addWidget(chips);
  const TaskHeadline headline = taskHeadline(task, now, t, zone);
  auto* hl = new QWidget;
  hl->setObjectName(QStringLiteral("task-headline"));
  auto* hr = new QHBoxLayout(hl);
  hr->setContentsMargins(0, 0, 0, 0);
  hr->setSpacing(6);
  auto* hg = new LumoIcon(headline.glyph, 16, toneColor(headline.tone));
  hg->setFixedSize(16, 16);
  hr->addWidget(hg);
  QString line = headline.headline;
  // The colour is worked out once and captured by value, because the style function can be asked
  // again after this method has returned.
  const QColor tone = toneColor(headline.tone);
  hr->addWidget(new StyledText(line, [tone] { return AppType::style(600, D::kSmallText, tone); }, nullptr));
  if (headline.detail)
    hr->addWidget(new StyledText(QStringLiteral("· ") + *headline.detail,
                                 [] { return AppType::style(400, D::kSmallText, AppTheme::colors().muted); }));
  hr->addStretch(1);
  // Headline and detail are two texts on screen; here they are joined so that a screen reader gets
  // them as one phrase.
  hl->setAccessibleName(headline.detail ? line + QStringLiteral(" · ") + *headline.detail : line);
  hv->addWidget(hl);
  col->addWidget(header);

  // 2. Send-back note.
  if (task.status == TaskStatus::followUp && task.followUpNote && !task.followUpNote->trimmed().isEmpty()) {
    // The note appears only while the task is in follow-up; once the status moves on it is no
    // longer shown, even if the text is still stored.
    auto* note = new QWidget;
    note->setObjectName(QStringLiteral("task-follow-up-note"));
    note->setAutoFillBackground(true);
    QPalette pal = note->palette();
    pal.setColor(QPalette::Window, D::noteGround());
    note->setPalette(pal);
    auto* nr = new QHBoxLayout(note);
    nr->setContentsMargins(12, 10, 12, 10);
    auto* ni = new LumoIcon(LumoGlyph::info, 18, AppTheme::colors().deepBrass);
    ni->setFixedSize(18, 18);
    nr->addWidget(ni, 0, Qt::AlignTop);
    nr->addWidget(new StyledText(*task.followUpNote, [] { return AppType::bodyMedium(); }), 1);
    col->addWidget(note);
  }

  // 3. Description.
  if (task.description && !task.description->trimmed().isEmpty()) {
    auto* card = new DetailListCard({new StyledText(task.description->trimmed(), [] { return AppType::bodyMedium(); })});
    card->setObjectName(QStringLiteral("task-description-box"));
    section(new DetailSectionLabel(t.taskDescriptionLabel()), card);
  }

  // 4. Assignees.
  const QStringList assigneeIds = task.assigneeIds();
  if (!assigneeIds.isEmpty()) {
    // The assignee rows are counted if there are any, otherwise the bare ids.
    const int n = task.assignees.isEmpty() ? int(assigneeIds.size()) : int(task.assignees.size());
    const int m = task.marksDone();
    // With three people, no mark gives the words for not started, two marks give the progress of 2
    // out of 3, and three give the words for all marked.
    const QString progress = m == 0 ? t.taskAssigneesNoneStarted() : m < n ? t.taskMarksProgress(m, n) : t.taskAssigneesAllMarked();
    QList<QWidget*> rows;
    QList<TaskAssignee> people = task.assignees;
    // Ids without rows are listed too, as people who have not marked their part.
    if (people.isEmpty())
      for (const QString& id : assigneeIds) people << TaskAssignee{id, std::nullopt};
    for (const TaskAssignee& a : people) {
      // A done task's share of each person can be rated.
      QWidget* rating = nullptr;
      if (task.status == TaskStatus::done)
        rating = new RateLine(providers_, {.orgId = task.orgId,
                                           .title = task.title,
                                           .workDate = task.completedAt,
                                           .target = {.taskId = task.id, .workerId = a.profileId},
                                           .key = QStringLiteral("rate-task-%1-%2").arg(task.id, a.profileId)});
      // A marked part shows when it was marked, an unmarked one a quiet pill in the same place.
      rows << detailPersonRow(nameOf(a.profileId), a.markedDoneAt ? detailStampCheck(stampOf(*a.markedDoneAt))
                                                                  : detailQuietPill(t.taskAssigneeNotYet()),
                              rating);
    }
    auto* card = new DetailListCard(rows);
    card->setObjectName(QStringLiteral("task-assignees-list"));
    section(new DetailSectionLabel(t.taskAssigneesTitle(), QString::number(n) + QStringLiteral(" · ") + progress), card);
  }

  // 5. Visible to.
  if (!task.watcherIds.isEmpty()) {
    QList<QWidget*> rows;
    for (const QString& id : task.watcherIds) rows << detailPersonRow(nameOf(id), nullptr);
    auto* card = new DetailListCard(rows);
    card->setObjectName(QStringLiteral("task-visible-to-list"));
    section(new DetailSectionLabel(t.taskVisibleTo(), t.commonPeopleCount(task.watcherIds.size())), card);
  }

  // 6. Places.
  if (!task.places.isEmpty() || task.permissionGranted) {
    // The section also appears for a task without places if entry has been allowed; it then
    // consists of the footer alone.
    const auto flatsV = watch_->watch(flatsProvider);
    const auto buildingsV = watch_->watch(flatOptionsProvider(FlatOptionKind::building));
    const QList<Flat> flats = flatsV.valueOrNull() ? *flatsV.valueOrNull() : QList<Flat>{};
    const QList<FlatOption> buildings = buildingsV.valueOrNull() ? *buildingsV.valueOrNull() : QList<FlatOption>{};
    // Returns null while the flats are loading as well as for a flat that no longer exists.
    auto flatOf = [&](const QString& id) -> const Flat* {
      for (const Flat& f : flats)
        if (f.id() == id) return &f;
      return nullptr;
    };
    QList<QWidget*> rows;
    for (const TaskPlace& p : task.places) {
      if (p.buildingOptionId) {
        const FlatOption* b = nullptr;
        for (const FlatOption& o : buildings)
          if (o.id == *p.buildingOptionId) b = &o;
        // A building is marked as shared areas when the same task also names a flat inside it.
        // With building B and a flat whose building is B, the row for B means the common parts;
        // with B alone, no such words are added.
        bool shared = false;
        for (const TaskPlace& q : task.places)
          if (q.flatId && !q.buildingOptionId)
            if (const Flat* f = flatOf(*q.flatId); f && f->buildingOptionId() == p.buildingOptionId) shared = true;
        rows << detailPlaceRow(LumoGlyph::building, b ? b->label : t.taskPlaceRemoved(), b ? b->address : std::nullopt,
                               shared ? std::optional(t.taskSharedAreas()) : std::nullopt);
      } else {
        const Flat* f = p.flatId ? flatOf(*p.flatId) : nullptr;
        rows << detailPlaceRow(LumoGlyph::flat, f ? f->name() : t.taskPlaceRemoved(), f ? f->address() : std::nullopt,
                               std::nullopt);
      }
    }
    // Allowed entry is stated in any case, while a missing permission is mentioned only if there
    // are places it could apply to.
    QWidget* footer = task.permissionGranted ? detailPermissionFooter(true, t.taskEntryAllowedLong())
                      : !task.places.isEmpty() ? detailPermissionFooter(false, t.taskNoEntryLong())
                                               : nullptr;
    auto* card = new DetailListCard(rows, footer);
    card->setObjectName(QStringLiteral("task-places-list"));
    section(new DetailSectionLabel(taskPlacesTitle(t, task),
                                   task.places.isEmpty() ? std::nullopt : std::optional(QString::number(task.places.size()))),
            card);
  }

  // 7. Details.
  {
    QList<QWidget*> rows;
    if (task.dueAt) rows << detailKeyValueRow(LumoGlyph::calendar, t.taskDueLabel(), formatViewerInstant(*task.dueAt, locale, zone));
    if (task.startAt)
      rows << detailKeyValueRow(LumoGlyph::calendar, t.taskStartsLabel(), formatViewerInstant(*task.startAt, locale, zone));
    if (task.recurrenceId) {
      // These general words stay if the rules have not loaded or the task's own rule is not among
      // them.
      QString text = t.taskRepeats();
      const auto rules = watch_->watch(recurrencesProvider);
      if (const auto* list = rules.valueOrNull())
        for (const TaskRecurrence& r : *list)
          if (r.id == *task.recurrenceId) text = describeRecurrence(r, t);
      rows << detailKeyValueRow(LumoGlyph::repeat, t.taskRepeats(), text);
    }
    // A task without dates and without a rule gets no section, rather than an empty card.
    if (!rows.isEmpty()) section(new DetailSectionLabel(t.taskDetailsTitle()), new DetailListCard(rows));
  }

  // 8. Steps.
  if (task.hasSubtasks()) {
    // Steps can be ticked by managers and by the task's own assignees; for others they are drawn
    // without a handler.
    const bool mayTick = manager || (me && assigneeIds.contains(me->id()));
    QList<QWidget*> rows;
    for (const Task& step : task.subtasks) {
      // A tick that is still being saved takes precedence over the stored status, so the box
      // changes at the tap and not after the answer.
      const bool done = pendingTicks_.contains(step.id) ? pendingTicks_.value(step.id) : step.status == TaskStatus::done;
      std::optional<QString> caption;
      // The caption goes by the stored status, so a tick that is still waiting has no name or time
      // yet.
      if (step.status == TaskStatus::done && step.completedAt)
        caption = joinIsolated(t.localeName(), {nameOf(step.completedBy), stampOf(*step.completedAt)});
      std::function<void()> toggle;
      if (mayTick && !busy_) {
        const QString id = step.id;
        // The handler asks for the opposite of what is drawn, including a waiting tick.
        toggle = [this, id, done] { [[maybe_unused]] auto run = toggleSubtask(id, !done); };
      }
      rows << new DetailSubtaskRow(step.title, done, caption, toggle, QStringLiteral("subtask-") + step.id);
    }
    section(new DetailSectionLabel(t.taskSubtasksTitle(), t.commonCountOf(task.subtasksDone(), task.subtasks.size())),
            new DetailListCard(rows));
  }

  // 9. Files.
  col->addWidget(new AttachmentsSection(providers_, {.taskId = task.id,
                                                     .orgId = task.orgId,
                                                     .photoRequired = task.photoRequired,
                                                     .finished = task.status == TaskStatus::done ||
                                                                 task.status == TaskStatus::awaitingApproval}));

  // 10. Activity.
  {
    // The entries run from the latest stage back to creation, which is the one entry that does not
    // depend on a condition.
    QList<DetailTimelineEntry> entries;
    if (task.approvedAt)
      entries << DetailTimelineEntry{t.activityApproved(), joinIsolated(t.localeName(), {nameOf(task.approvedBy), stampOf(*task.approvedAt)})};
    if (task.finishedAt)
      entries << DetailTimelineEntry{t.activityFinished(), joinIsolated(t.localeName(), {nameOf(task.finishedBy), stampOf(*task.finishedAt)})};
    // Sending back has no time here, so the entry carries the title alone.
    if (task.status == TaskStatus::followUp) entries << DetailTimelineEntry{t.activitySentBack(), std::nullopt};
    QStringList created{nameOf(task.createdBy)};
    if (task.createdAt) created << stampOf(*task.createdAt);
    entries << DetailTimelineEntry{assigneeIds.isEmpty() ? t.activityCreated() : t.activityCreatedAssigned(),
                                   joinIsolated(t.localeName(), created)};
    auto* timeline = new DetailTimeline(entries);
    timeline->setObjectName(QStringLiteral("task-activity"));
    section(new DetailSectionLabel(t.taskActivityTitle()), timeline);
  }

  // 11. Updates: made once, it keeps its typed text across rebuilds.
  if (!updates_) {
    // The section needs just the ids, which stay the same for this page, and watches its data
    // itself.
    updates_ = new TaskUpdatesSection(providers_, task.id, task.orgId);
    updatesSlot_->layout()->addWidget(updates_);
  }
  updatesSlot_->show();

  // The bar.
  const TaskActions a = me ? taskActionsFor(*me, task) : kNoTaskActions;
  // Kept in a member as the current choice; without a profile the actions are empty, and the
  // viewer's id is an empty text.
  bar_ = taskBarChoice(manager, a, task, me ? me->id() : QString(), now);
  // The number of people the reminder button names, which leaves out the viewer. Without a profile
  // every assignee counts.
  int others = 0;
  for (const QString& id : assigneeIds) others += !me || id != me->id();
  // Turns a key from taskBarChoice() into a button. Both places must agree on the keys, since a
  // key that is not listed here ends up as the start button.
  auto make = [&](const QString& key) -> DetailAction {
    // Returns an empty handler while busy_ is set, so a button drawn during a write cannot start a
    // second one.
    auto run = [this](std::function<QCoro::Task<void>()> f) -> std::function<void()> {
      if (busy_) return {};
      return [f] { [[maybe_unused]] auto r = f(); };
    };
    if (key == QLatin1String("task-approve")) return {key, LumoGlyph::approve, t.taskApprove(), run([this] { return approve(); })};
    if (key == QLatin1String("task-send-back")) return {key, LumoGlyph::sendBack, t.taskSendBack(), run([this] { return sendBack(); }), true};
    if (key == QLatin1String("task-reopen")) return {key, LumoGlyph::sendBack, t.taskReopen(), run([this] { return reopen(); })};
    if (key == QLatin1String("task-mark-done")) return {key, LumoGlyph::approve, t.taskMarkDone(), run([this] { return markDone(); })};
    // There is no separate date dialog; this opens the full editor.
    if (key == QLatin1String("task-set-due")) return {key, LumoGlyph::calendar, t.taskSetDue(), run([this] { return edit(); })};
    if (key == QLatin1String("task-nudge")) return {key, LumoGlyph::bell, t.taskNudgePeople(others), run([this] { return nudge(); })};
    if (key == QLatin1String("task-mark-my-part")) return {key, LumoGlyph::approve, t.taskMarkMyPart(), run([this] { return markMyPart(); })};
    if (key == QLatin1String("task-unmark-my-part")) return {key, LumoGlyph::sendBack, t.taskUnmarkMyPart(), run([this] { return unmarkMyPart(); })};
    // Taking finished work back uses the same write as starting it.
    if (key == QLatin1String("task-unfinish")) return {key, LumoGlyph::sendBack, t.taskUnfinish(), run([this] { return start(); })};
    return {key, LumoGlyph::clock, t.commonStart(), run([this] { return start(); })};
  };
  clearDetailBox(barBox_);
  if (bar_.primary || bar_.secondary) {
    barBox_->layout()->addWidget(new DetailActionBar(bar_.primary ? std::optional(make(*bar_.primary)) : std::nullopt,
                                                     bar_.secondary ? std::optional(make(*bar_.secondary)) : std::nullopt));
    barBox_->show();
    // Bar and spacer change together: without the spacer the end of the updates would lie under
    // the bar, and without the bar it would leave an empty gap.
    foot_->setFixedHeight(D::kBarReserve);
  } else {
    barBox_->hide();
    foot_->setFixedHeight(0);
  }
  placeBar();
  // Once the column has its width.
  QPointer<TaskDetailScreen> self = this;
  // On the first build the layout has not run, so the content's position is not final. The queued
  // second call places the bar by the real width and checks that the page still exists.
  QMetaObject::invokeMethod(this, [self] {
    if (self) self->placeBar();
  }, Qt::QueuedConnection);
}

void TaskDetailScreen::placeBar() {
  // What is scrolled into view keeps clear of the bar's band, and of whatever the page stands over.
  const double under = parentWidget() ? FootReserve::of(parentWidget()) : 0;
  // Without a bar, the page passes on the reserve of what it stands in. Since isHidden() reports
  // the widget's own state, this also works before the window is shown.
  if (barBox_->isHidden()) {
    FootReserve::set(this, under);
    return;
  }
  // Over the content column, as wide as its cards.
  const QPoint at = content_->mapTo(this, QPoint(0, 0));
  // The band spans the page and its inner margins line the buttons up with the content. For a page
  // 1000 wide, content 600 wide starting at 200 and a side of 16, x is 216, w is 568 and the right
  // margin is 1000 - 216 - 568 = 216.
  const int x = std::max(0, at.x()) + D::kBarSide;
  const int w = std::max(0, std::min(content_->width(), width()) - 2 * D::kBarSide);
  const int below = D::kBarAbove + withFoot(this, {}).bottom();
  barBox_->layout()->setContentsMargins(x, FootBand::kAbove, std::max(0, width() - x - w), below);
  // The band's height is the space above the buttons, the buttons and the space below them, and it
  // is set from the page's lower edge upwards.
  const int h = FootBand::kAbove + D::kBarHeight + below;
  barBox_->setGeometry(0, height() - h, width(), h);
  barBox_->raise();
  // The larger of the two is reserved rather than their sum, because both are measured from the
  // same edge.
  FootReserve::set(this, std::max<double>(h, under));
}

void TaskDetailScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeBar();
}

// Shows a failed write with its reason. It uses the widget, so callers check first that the page
// is still there.
void TaskDetailScreen::complain(std::exception_ptr failure) {
  const AppLocalizations& t = uiTexts(this);
  AppFeedback::error(this, t.taskSaveFailed(failureReason(t, failure)));
}

// Tells whether a required photo is missing, and informs the user if so; a caller that gets true
// stops. Attachments that have not loaded count as missing, and any one attachment is enough.
bool TaskDetailScreen::photoStillMissing() {
  if (!task_ || !task_->photoRequired) return false;
  const auto files = providers_.read(taskAttachmentsProvider(taskId_));
  if (files.valueOrNull() && !files.valueOrNull()->isEmpty()) return false;
  AppFeedback::info(this, uiTexts(this).taskPhotoBeforeDone());
  return true;
}

// The frame for status writes: mark busy, draw, write, report, draw again. Errors are shown here
// and not passed on, so callers cannot tell from the return whether the write succeeded. The
// function is taken by value so that it and its captures live as long as this coroutine.
QCoro::Task<void> TaskDetailScreen::act(std::function<QCoro::Task<void>(const TaskRepository&)> write) {
  QPointer<TaskDetailScreen> self = this;
  pobi::ProviderContainer& providers = providers_;
  const QString id = taskId_;
  busy_ = true;
  // Clearing the key makes the following render() draw in any case, here with the buttons
  // disabled.
  shownKey_.clear();
  render();
  try {
    // The shared pointer is held in the coroutine, so the repository the write refers to stays
    // alive until it has finished.
    const std::shared_ptr<const TaskRepository> repo = providers.read(taskRepositoryProvider);
    auto awaiting2 = write(*repo);
    co_await std::move(awaiting2);
    // Reached only if the write did not throw, and carried out even if the page has been closed,
    // because other lists may show the same task.
    written(QStringLiteral("tasks"), providers);
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (self) self->complain(e);
  }
  if (!self) co_return;
  busy_ = false;
  shownKey_.clear();
  render();
}

QCoro::Task<void> TaskDetailScreen::markMyPart() {
  if (photoStillMissing()) co_return;
  const QString id = taskId_;
  auto awaiting3 = act([id](const TaskRepository& r) -> QCoro::Task<void> {
    co_await r.markMyPartDone(id);
    // A failed write leaves by exception before this line, so the haptic stands for success.
    AppHaptics::commit();
  });
  co_await std::move(awaiting3);
}

QCoro::Task<void> TaskDetailScreen::approve() {
  // The photo rule is tested before anything is sent, as it is for marking a part and for marking
  // done.
  if (photoStillMissing()) co_return;
  const QString id = taskId_;
  auto awaiting4 = act([id](const TaskRepository& r) -> QCoro::Task<void> {
    co_await r.approve(id);
    AppHaptics::commit();
  });
  co_await std::move(awaiting4);
}

QCoro::Task<void> TaskDetailScreen::markDone() {
  if (photoStillMissing()) co_return;
  const QString id = taskId_;
  auto awaiting5 = act([id](const TaskRepository& r) -> QCoro::Task<void> { co_await r.markDone(id); });
  co_await std::move(awaiting5);
}

QCoro::Task<void> TaskDetailScreen::start() {
  const QString id = taskId_;
  auto awaiting6 = act([id](const TaskRepository& r) -> QCoro::Task<void> { co_await r.start(id); });
  co_await std::move(awaiting6);
}

QCoro::Task<void> TaskDetailScreen::unmarkMyPart() {
  const QString id = taskId_;
  auto awaiting7 = act([id](const TaskRepository& r) -> QCoro::Task<void> { co_await r.unmarkMyPart(id); });
  co_await std::move(awaiting7);
}

QCoro::Task<void> TaskDetailScreen::sendBack() {
  QPointer<TaskDetailScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  const QString required = t.taskSendBackNoteRequired();
  auto awaiting8 = showSheetPrompt(
      this, {.title = t.taskSendBackTitle(),
             .label = t.taskSendBackHint(),
             .minLines = 3,
             .capitalization = Capitalization::sentences,
             .fieldKey = QStringLiteral("task-send-back-note"),
             .validate = [required](const QString& s) -> std::optional<QString> {
               // Spaces alone do not count as a note, so a task cannot be sent back through this
               // prompt without words.
               if (s.trimmed().isEmpty()) return required;
               return std::nullopt;
             },
             .confirmLabel = t.taskSendBack()});
  const std::optional<QString> note = co_await std::move(awaiting8);
  // An empty answer means that the prompt was left, and then nothing is sent.
  if (!note || !self) co_return;
  const QString id = taskId_;
  const QString text = *note;
  auto awaiting9 = act([id, text](const TaskRepository& r) -> QCoro::Task<void> { co_await r.bounce(id, text); });
  co_await std::move(awaiting9);
}

QCoro::Task<void> TaskDetailScreen::reopen() {
  QPointer<TaskDetailScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  auto awaiting10 = showSheetConfirm(this, {.title = t.taskReopenTitle(), .message = t.taskReopenBody(),
                                                   .confirmLabel = t.taskReopen()});
  const bool ok = co_await std::move(awaiting10);
  if (!ok || !self) co_return;
  const QString id = taskId_;
  // False stands for not done, the same call that takes a tick off a step.
  auto awaiting11 = act([id](const TaskRepository& r) -> QCoro::Task<void> { co_await r.setStatus(id, false); });
  co_await std::move(awaiting11);
}

// Reminds the assignees without going through act(), because the task itself does not change: the
// page is neither marked busy nor reported as written.
QCoro::Task<void> TaskDetailScreen::nudge() {
  QPointer<TaskDetailScreen> self = this;
  AppHaptics::commit();
  try {
    const std::shared_ptr<const TaskRepository> repo = providers_.read(taskRepositoryProvider);
    const QStringList ids{taskId_};
    auto awaiting12 = repo->nudge(ids);
    const NudgeResult r = co_await std::move(awaiting12);
    if (!self) co_return;
    const AppLocalizations& t = uiTexts(self);
    // If 3 people were reminded and 1 was skipped, both numbers are shown. If nobody was reminded,
    // the second text depends on whether anyone was skipped or there was nobody to choose from.
    if (r.nudged > 0) {
      QString text = t.taskNudgedToast(r.nudged);
      if (r.skipped > 0) text += QStringLiteral(" · ") + t.taskNudgeSkipped(r.skipped);
      AppFeedback::success(self, text);
    } else {
      AppFeedback::info(self, t.taskNudgedToast(0), r.skipped == 0 ? t.nudgeNobodyEligible() : t.nudgeNobodyRecent());
    }
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    CrashReporting::report(QStringLiteral("task nudge failed"), e);
    AppHaptics::failure();
    if (self) AppFeedback::error(self, uiTexts(self).taskNudgeFailed());
  }
}

QCoro::Task<void> TaskDetailScreen::edit() {
  if (!task_) co_return;
  QPointer<TaskDetailScreen> self = this;
  pobi::ProviderContainer& providers = providers_;
  const QString id = taskId_;
  // The editor gets a copy of the task, so a reload while it is open does not reach into it.
  auto awaiting13 = showTaskEditorSheet(this, {.existing = *task_});
  const std::optional<bool> saved = co_await std::move(awaiting13);
  // Leaving the sheet without saving gives an empty answer or false, and there is nothing to
  // report then.
  if (!self || !saved || !*saved) co_return;
  written(QStringLiteral("tasks"), providers);
}

QCoro::Task<void> TaskDetailScreen::more() {
  if (!task_) co_return;
  QPointer<TaskDetailScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  std::vector<SheetMenuEntry<QString>> entries;
  // A copy, since task_ can change or be cleared while the menu is open.
  const Task task = *task_;
  // A step, or a task handed in or done, stays a task.
  if (!task.parentTaskId && task.status != TaskStatus::awaitingApproval && task.status != TaskStatus::done)
    entries.push_back({.value = QStringLiteral("move"), .label = t.moveToMaintenance(), .glyph = LumoGlyph::maintenance,
                       .key = QStringLiteral("task-more-move")});
  entries.push_back({.value = QStringLiteral("delete"), .label = t.taskDelete(), .glyph = LumoGlyph::trashBin,
                     .danger = true, .key = QStringLiteral("task-more-delete")});
  auto awaiting14 = showSheetMenu<QString>(this, entries);
  const std::optional<QString> picked = co_await std::move(awaiting14);
  if (!self || !picked) co_return;
  if (*picked == QLatin1String("move")) {
    // The move is supplied through a hook; if none is set, the choice ends here without effect.
    if (!taskToMaintenanceMover()) co_return;
    // While the move finishes, the page takes no taps.
    auto moving = taskToMaintenanceMover()(this, providers_, task, [self](bool on) {
      // The mover may call this after the page has gone, so the callback tests its own pointer.
      if (!self) return;
      self->content_->setEnabled(!on);
      self->foot_->setEnabled(!on);
    });
    const bool moved = co_await std::move(moving);
    if (moved && self) AppFeedback::afterLeaving(self, t.movedToMaintenance(), LumoGlyph::maintenance);
    co_return;
  }
  if (*picked != QLatin1String("delete")) co_return;
  auto awaiting15 = remove();
  co_await std::move(awaiting15);
}

QCoro::Task<void> TaskDetailScreen::remove() {
  if (!task_) co_return;
  QPointer<TaskDetailScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  // The confirmation and the delete both use this copy, so what was confirmed is what gets
  // deleted, even if the page loads something else meanwhile.
  const Task task = *task_;
  auto awaiting16 = showSheetConfirm(
      this, {.title = t.taskDeleteTitle(),
             .message = task.hasSubtasks() ? t.taskDeleteBodyWithSteps(task.title, task.subtasks.size()) : t.taskDeleteBody(task.title),
             .confirmLabel = t.commonDelete(),
             .cancelLabel = t.taskDeleteKeep(),
             .danger = true,
             .glyph = LumoGlyph::trashBin});
  const bool ok = co_await std::move(awaiting16);
  if (!ok || !self) co_return;
  // The message host is looked up before the delete, because afterwards there may be no page left
  // to find it from. The pointer guards against the host itself having been destroyed.
  ToastHost* messages = ToastHost::of(this);
  QPointer<ToastHost> host = messages;
  pobi::ProviderContainer& providers = providers_;
  const QString done = t.taskBulkDeleted(1);
  // After a successful delete busy_ stays set, so the buttons do not become active for a task that
  // has gone; only a failure releases them.
  busy_ = true;
  shownKey_.clear();
  render();
  try {
    const std::shared_ptr<const TaskRepository> repo = providers.read(taskRepositoryProvider);
    auto awaiting17 = repo->remove(task.id);
    co_await std::move(awaiting17);
    written(QStringLiteral("tasks"), providers);
    written(QStringLiteral("work_ratings"), providers);  // the task's ratings went with it
    // With the page still open the message goes along with leaving it; if the user has already
    // left, it goes straight to the host found earlier.
    if (self) AppFeedback::afterLeaving(self, done, LumoGlyph::trashBin);
    else if (host) AppFeedback::withMessenger(host, done, FeedbackKind::success, std::nullopt, LumoGlyph::trashBin);
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (self) {
      self->busy_ = false;
      self->shownKey_.clear();
      self->render();
      self->complain(e);
    }
  }
}

// Shows the tick at once, saves it, and offers to finish the task when the last step has been
// ticked. The waiting tick stays in pendingTicks_ until the end, so the box does not jump back
// while the stored status is still the old one.
QCoro::Task<void> TaskDetailScreen::toggleSubtask(QString stepId, bool done) {
  QPointer<TaskDetailScreen> self = this;
  pobi::ProviderContainer& providers = providers_;
  const QString id = taskId_;
  // Noted before the write: a task that was already done is not offered for finishing again.
  const bool wasDone = task_ && task_->status == TaskStatus::done;
  pendingTicks_.insert(stepId, done);
  shownKey_.clear();
  render();
  std::exception_ptr failure;
  bool offer = false;
  try {
    const std::shared_ptr<const TaskRepository> repo = providers.read(taskRepositoryProvider);
    auto awaiting18 = repo->setStatus(stepId, done);
    co_await std::move(awaiting18);
    written(QStringLiteral("tasks"), providers);
    if (done && self && !wasDone) {
      // The task is awaited from its provider instead of taken from task_, which may still hold
      // the steps as they were before this tick.
      auto awaiting19 = providers.future(taskByIdProvider(id));
      const std::optional<Task> fresh = co_await std::move(awaiting19);
      offer = fresh && fresh->allSubtasksDone();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    // Removing the entry makes the stored status show again, which takes back the tick before the
    // error is explained.
    pendingTicks_.remove(stepId);
    shownKey_.clear();
    render();
    complain(failure);
    co_return;
  }
  if (offer) {
    const AppLocalizations& t = uiTexts(this);
    auto awaiting20 = showSheetConfirm(this, {.title = t.taskAllStepsTitle(), .message = t.taskAllStepsBody(),
                                                        .confirmLabel = t.taskMarkDone(), .cancelLabel = t.taskNotYet()});
    const bool close = co_await std::move(awaiting20);
    if (self && close) {
      const bool manager = managerView();
      auto awaiting21 = act([id, manager](const TaskRepository& r) -> QCoro::Task<void> {
        // After agreement a manager closes the whole task, while anyone else marks just their own
        // part as done.
        if (manager) co_await r.approve(id);
        else co_await r.markMyPartDone(id);
      });
      co_await std::move(awaiting21);
    }
  }
  // The dialog and the second write were further waits, so the page has to be checked once more
  // before its members are used.
  if (!self) co_return;
  // From here on the stored status decides how the step is drawn.
  pendingTicks_.remove(stepId);
  shownKey_.clear();
  render();
}

}  // namespace app
