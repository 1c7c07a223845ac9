/*
 * Shows the maintenance template as a numbered list whose steps can be added, renamed, removed and
 * put in a new order. The list is drawn from maintenanceTemplateProvider, and successful writes
 * through the repository invalidate that provider instead of editing widgets, so the screen
 * catches up by rendering again. Order is the exception: reorder_ holds the ids to show, a move
 * changes them there, and saveOrder stores them. The prompts and writes are coroutines that can
 * outlast the screen, so they check a QPointer before touching it again.
 */
#include "app/features/maintenance/ui/maintenance_template_screen.h"

#include "app/core/widgets/housekeeping/widgets/setup_pieces.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/setup_look.h"
#include "app/core/ui/behaviour/reorder_handle.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace app {

namespace SL = SetupLook;

MaintenanceTemplateScreen::MaintenanceTemplateScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("maintenance-template"));
  QWidget* column = ShellPages::scrolledColumn(this, QStringLiteral("template-scroll"));
  column_ = new QVBoxLayout(column);
  column_->setContentsMargins(20, SL::kListTop, 20, 24);
  column_->addStretch(1);
  // reorder_ must exist before the first render, which reads its ids. Its changed signal redraws
  // the rows in the new order, without waiting for the provider to deliver it.
  reorder_ = new OptimisticReorder([this](QStringList ids) -> QCoro::Task<void> { co_await saveOrder(ids); }, this);
  connect(reorder_, &OptimisticReorder::changed, this, [this] { render(); });
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  // The first render runs only here, once watch_ is assigned, because render itself goes through
  // watch_.
  watch_->rebuildNow();
}

// Builds a whole new body on each run and puts it in place of the old one at the end, so no row
// widget carries state from one run to the next.
void MaintenanceTemplateScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto steps = watch_->watch(maintenanceTemplateProvider);
  // The button and row callbacks hold this guarded pointer instead of this, so one that fires
  // after the screen is gone does nothing.
  QPointer<MaintenanceTemplateScreen> self(this);
  auto* body = new QWidget;
  auto* l = setupColumn(body, 12);
  auto* head = new QHBoxLayout;
  head->setContentsMargins(0, 0, 0, 0);
  head->addStretch(1);
  auto* add = new InkPillButton({.glyph = LumoGlyph::plus, .label = t.maintNewStep(), .onTap = [self] {
                                   if (self) self->newStep();
                                 }, .height = 40, .light = true});
  add->setObjectName(QStringLiteral("template-new-step"));
  head->addWidget(add);
  l->addLayout(head);
  // newStep numbers its prompt from this count: with 4 steps loaded it says step 5, and while
  // nothing is loaded it says step 1.
  count_ = steps.hasValue() ? int(steps.value().size()) : 0;
  // The error state appears only when there is no value at all. A failed reload that still carries
  // earlier steps falls through to the list, or to the empty state if there were none.
  if (!steps.hasValue() && steps.hasError()) {
    l->addWidget(new AppErrorState(t.maintTemplateLoadFailed(),
                                   [self] { if (self) self->providers_.invalidate(maintenanceTemplateProvider); },
                                   steps.error()));
  } else if (!steps.hasValue()) {
    l->addWidget(new SkeletonList(4, SL::kSkeletonRow, AsyncLoadingShape::cards));
  } else if (steps.value().isEmpty()) {
    auto* empty = new AppEmptyState(t.maintNoStepsTitle(), t.maintNoStepsBody(), LumoGlyph::listTicks);
    empty->setObjectName(QStringLiteral("template-empty"));
    l->addWidget(empty);
  } else {
    QStringList ids;
    QHash<QString, MaintenanceTemplateItem> byId;
    for (const MaintenanceTemplateItem& s : steps.value()) ids << s.id, byId.insert(s.id, s);
    // While a local order exists and the provider is reloading, its value may still be in the old
    // order, so taking it over would make a moved row jump back. With no local order, or once
    // loading is over, the provider's order is handed to reorder_.
    if (reorder_->localOrder() == std::nullopt || !steps.isLoading()) {
      // changed is connected to render, so a signal sent from setItems would start a second render
      // inside this one.
      const QSignalBlocker quiet(reorder_);
      reorder_->setItems(ids);
    }
    const QStringList shown = reorder_->shownIds();
    auto* count = new StyledText(t.maintStepsCount(shown.size()).toUpper(),
                                 [] { return AppType::style(700, 12, AppTheme::colors().muted); });
    count->setObjectName(QStringLiteral("template-count"));
    l->addWidget(count);
    // The drop callbacks share this vector and read it only when a row is dropped. By then the
    // loop has filled it, so a callback made for the first row also sees the rows added after it.
    auto rows = std::make_shared<std::vector<QWidget*>>();
    const int n = int(shown.size());
    for (int i = 0; i < n; ++i) {
      // The order comes from reorder_ and the content from the provider; an id without a match in
      // byId gives a default-constructed item.
      const MaintenanceTemplateItem step = byId.value(shown[i]);
      auto* row = new QWidget;
      row->setObjectName(QStringLiteral("template-row-") + step.id);
      row->setMinimumHeight(60);
      auto* r = new QHBoxLayout(row);
      r->setContentsMargins(4, 4, 4, 4);
      r->setSpacing(8);
      r->addWidget(new ReorderHandle(
          QStringLiteral("template-drag-") + step.id, step.label,
          [self, i, n](int by) {
            // by is an offset from this row, and targets outside the list are ignored: with 5
            // rows, the last row (i = 4) moved by 1 gives 5 and stays put, as does the first moved
            // by -1.
            const int to = i + by;
            if (self && to >= 0 && to < n) self->reorder_->move(i, to);
          },
          [self, i, rows](QPoint global) {
            // A drop is turned into a row index from its global position; landing on the row's own
            // place moves nothing, so no save is started.
            const int to = rowIndexAt(*rows, global);
            if (self && to != i) self->reorder_->move(i, to);
          }));
      auto* number = new StyledText(QString::number(i + 1), [] { return AppType::style(700, 13, AppTheme::colors().softInk); });
      number->setFixedWidth(26);
      number->setAlignment(Qt::AlignCenter);
      r->addWidget(number, 0, Qt::AlignVCenter);
      r->addWidget(new StyledText(step.label, [] { return AppType::style(400, 15); }), 1, Qt::AlignVCenter);
      const QString id = step.id;
      r->addWidget(setupGlyphButton(t.commonEdit(), LumoGlyph::moreVertical, [self, id] { if (self) self->stepMenu(id); },
                                    18, QStringLiteral("template-menu-") + step.id));
      rows->push_back(row);
    }
    l->addWidget(new FrameListCard({.rows = *rows}));
    auto* note = new QHBoxLayout;
    note->setContentsMargins(4, 0, 4, 0);
    note->setSpacing(8);
    note->addWidget(new LumoIcon(LumoGlyph::info, 16, AppTheme::colors().muted), 0, Qt::AlignTop);
    auto* noteText = new StyledText(t.maintTemplateNote(), [] { return AppType::style(400, 13, AppTheme::colors().muted); });
    noteText->setObjectName(QStringLiteral("template-note"));
    note->addWidget(noteText, 1);
    l->addLayout(note);
  }
  swapSetupBody(column_, body_, body);
}

// The task object is dropped at once, and the QCoro coroutine runs on without it.
void MaintenanceTemplateScreen::newStep() { [[maybe_unused]] auto run = editFlow(count_ + 1, std::nullopt); }

// Looks the step up again by id at the time of the tap, so the menu gets its current label. The
// number follows the order on screen, not the provider's: the id at index 2 is step 3. Without a
// loaded value, or with an unknown id, nothing opens.
void MaintenanceTemplateScreen::stepMenu(const QString& stepId) {
  const auto steps = providers_.read(maintenanceTemplateProvider);
  if (!steps.hasValue()) return;
  const QStringList shown = reorder_->shownIds();
  for (const MaintenanceTemplateItem& s : steps.value())
    if (s.id == stepId) [[maybe_unused]] auto run = menuFlow(s, int(shown.indexOf(stepId)) + 1);
}

// Takes the step by value, because the caller's list is gone while the sheet is still open.
QCoro::Task<void> MaintenanceTemplateScreen::menuFlow(MaintenanceTemplateItem step, int number) {
  QPointer<MaintenanceTemplateScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  std::vector<SheetMenuEntry<QString>> entries{
      {.value = QStringLiteral("rename"), .label = t.commonRename(), .glyph = LumoGlyph::pencil,
       .key = QStringLiteral("template-rename")},
      {.value = QStringLiteral("remove"), .label = t.commonRemove(), .glyph = LumoGlyph::binOpen, .danger = true,
       .key = QStringLiteral("template-remove")}};
  const std::optional<QString> picked =
      co_await showSheetMenu<QString>(this, std::move(entries), t.maintStepEyebrow(number) + QStringLiteral(" · ") + step.label);
  // No choice means the sheet was dismissed. The check on self has to come before the next flow,
  // which is called on this screen.
  if (!picked || !self) co_return;
  if (*picked == QLatin1String("rename")) co_await editFlow(number, step);
  else co_await removeFlow(step, number);
}

// Serves both adding and renaming: with existing set, the prompt starts from the old label and the
// write goes to that id; without it, a new step is added.
QCoro::Task<void> MaintenanceTemplateScreen::editFlow(int number, std::optional<MaintenanceTemplateItem> existing) {
  QPointer<MaintenanceTemplateScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const SheetPromptAsk ask{.title = existing ? t.maintRenameStep() : t.maintNewStep(),
                           .eyebrow = t.maintTemplateStepEyebrow(number),
                           .label = t.maintStepHint(),
                           .initial = existing ? existing->label : QString(),
                           .capitalization = Capitalization::sentences,
                           .fieldKey = QStringLiteral("template-field"),
                           .confirmLabel = existing ? t.commonSave() : t.commonAdd()};
  const std::optional<QString> label = co_await showSheetPrompt(this, ask);
  // A label of spaces only ends the flow like a cancel; otherwise the trimmed text is stored, so "
  // Check taps " becomes "Check taps".
  if (!label || label->trimmed().isEmpty() || !self) co_return;
  // Taken while the screen is known to be alive, since providers_ can't be reached through it
  // after the write. The container itself must outlive the flow.
  pobi::ProviderContainer* c = &providers_;
  const MaintenanceRepository repo = c->read(maintenanceRepositoryProvider);
  const std::optional<QString> orgId = setupOrgOf(*c);
  const QString text = label->trimmed();
  // The lambda may capture by reference because its locals live in this coroutine's frame, which
  // stays suspended until setupWrite is done. Only adding needs an organisation; when there is
  // none, the throw makes it a failed write, while a rename goes ahead.
  const bool saved = co_await setupWrite(self.data(), std::nullopt, [&]() -> QCoro::Task<void> {
    if (existing) co_await repo.renameTemplateStep(existing->id, text);
    else if (orgId) co_await repo.addTemplateStep(text, *orgId);
    else throw std::runtime_error("no organisation");
  });
  if (saved) c->invalidate(maintenanceTemplateProvider);
}

QCoro::Task<void> MaintenanceTemplateScreen::removeFlow(MaintenanceTemplateItem step, int number) {
  QPointer<MaintenanceTemplateScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const SheetConfirmAsk confirm{
      .title = t.templateStepRemoveTitle(),
      .message = t.maintRemoveStepEyebrow(number, step.label) + QStringLiteral("\n") + t.templateStepRemoveBody(),
      .confirmLabel = t.commonRemove(),
      .danger = true};
  const bool go = co_await showSheetConfirm(this, confirm);
  if (!go || !self) co_return;
  pobi::ProviderContainer* c = &providers_;
  const MaintenanceRepository repo = c->read(maintenanceRepositoryProvider);
  // The exception is kept so that it can be handled after the try block. A failure is shown only
  // if the screen still exists, and it ends the flow before the provider is invalidated.
  std::exception_ptr failure;
  try {
    co_await repo.removeTemplateStep(step.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (self) AppFeedback::error(self, uiTexts(self).commonCouldNotRemove(failureReason(uiTexts(self), failure)));
    co_return;
  }
  const bool removed = true;
  if (removed) c->invalidate(maintenanceTemplateProvider);
}

// Runs as the save step of reorder_ and finishes only after the template has been reloaded, or the
// reload has failed.
QCoro::Task<void> MaintenanceTemplateScreen::saveOrder(QStringList ids) {
  QPointer<MaintenanceTemplateScreen> self(this);
  pobi::ProviderContainer* c = &providers_;
  const MaintenanceRepository repo = c->read(maintenanceRepositoryProvider);
  std::exception_ptr failure;
  try {
    co_await repo.reorderTemplateSteps(ids);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (self) AppFeedback::error(self, uiTexts(self).commonCouldNotSave(failureReason(uiTexts(self), failure)));
    // Thrown on even when the screen is gone, so that the awaiting caller learns that the order
    // was not stored.
    std::rethrow_exception(failure);
  }
  // Waiting for the fresh value keeps the save pending until the provider has had its chance to
  // deliver the new order. A reload error is swallowed because the order is already stored, and it
  // must not pass for a failed save.
  c->invalidate(maintenanceTemplateProvider);
  try {
    (void)co_await c->future(maintenanceTemplateProvider);
  } catch (...) {
  }
}

}  // namespace app
