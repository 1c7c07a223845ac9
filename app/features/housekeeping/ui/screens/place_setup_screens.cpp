/*
 * Three setup pages: an editable checklist, the supplies of a building and the supplies of a
 * single flat. Each page's WatchScope calls render(), which reads the providers, builds a fresh
 * body widget and swaps it into the scrolling column, so whatever must outlive a rebuild sits in
 * members and not in widgets. The checklist page writes each action at once and then invalidates
 * the provider it changed, which brings the new data back through render(). The two supplies pages
 * instead collect edits in memory and write them on Save, closing the page on success. Their flows
 * are coroutines that wait on sheets and writes, during which the page can be destroyed, hence the
 * QPointer guards.
 */
#include "app/features/housekeeping/ui/screens/place_setup_screens.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/setup_pieces.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/setup_look.h"
#include "app/core/ui/behaviour/reorder_handle.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/glass_select_box.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/pickers/frame_pick_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace SL = SetupLook;

namespace {

// Does nothing for a null page or one with no navigator above it, so callers need not test for
// either.
void closePage(QWidget* page) {
  if (pobi::Navigator* nav = page ? pobi::Navigator::maybeOf(page) : nullptr) nav->pop();
}

StyledText* sectionLabel(const QString& text) {
  return new StyledText(text.toUpper(), [] { return AppType::sectionLabel(); });
}

// Inactive sets are left out of the choices only. Lines that already name such a set are not
// touched here.
QList<LineChoice> activeSetChoices(const QList<LinenSet>& sets) {
  QList<LineChoice> out;
  for (const LinenSet& s : sets)
    if (s.active) out << LineChoice{s.id, s.name};
  return out;
}

QWidget* badge(int number) {
  auto* b = new QWidget;
  b->setFixedSize(SL::kBadge, SL::kBadge);
  const QString text = QString::number(number);
  // The number is captured as text by value because painting happens long after this function
  // returns. The colours are read inside the painter, so each repaint takes the current theme.
  paintBehind(b, [text](QPainter& p, QWidget& w) {
    const QRectF box(w.rect());
    fillRounded(p, box, box.height() / 2, AppTheme::colors().warmWell);
    drawText(p, box, AppType::style(700, 11.5, AppTheme::colors().softInk), text,
             {.align = Qt::AlignCenter, .wrap = false});
  });
  return b;
}

// A supplies screen's scrolling column; its body goes above the stretch.
QVBoxLayout* suppliesColumn(QWidget* screen, const QString& scrollKey) {
  QWidget* column = ShellPages::scrolledColumn(screen, scrollKey);
  auto* l = new QVBoxLayout(column);
  l->setContentsMargins(SL::kListSide, SL::kListTop, SL::kListSide, 24);
  l->addStretch(1);
  return l;
}

// The supply sets and their counts; every change goes to `onChanged`.
LinenLinesEditor* suppliesEditor(const AppLocalizations& t, const std::optional<QList<LineEdit>>& lines,
                                 const QList<LinenSet>& sets, std::function<void(QList<LineEdit>)> onChanged,
                                 const QString& emptyText) {
  // Lines that have not loaded yet show as an empty editor. The screens tell the two apart by the
  // optional itself: without a value their Save stays off, while a loaded empty list can be saved.
  return new LinenLinesEditor({.lines = lines.value_or(QList<LineEdit>()),
                               .choices = activeSetChoices(sets),
                               .onChanged = std::move(onChanged),
                               .emptyText = emptyText,
                               .noChoicesText = t.linenMakeSetFirst(),
                               .addLabel = t.linenAddSet()});
}

// Save under the supplies; without `onSave` it is off.
GlassSheetButton* suppliesSaveButton(const AppLocalizations& t, std::function<void()> onSave, const QString& key) {
  return new GlassSheetButton(
      {.label = t.commonSave(), .onPressed = std::move(onSave), .primary = true, .glyph = LumoGlyph::tick, .key = key});
}

}  // namespace

// ---- one checklist

ChecklistSetScreen::ChecklistSetScreen(pobi::ProviderContainer& providers, QString target, std::optional<QString> setId,
                                       QString title, QWidget* parent)
    : QWidget(parent), providers_(providers), target_(std::move(target)), setId_(std::move(setId)), title_(std::move(title)) {
  setObjectName(QStringLiteral("checklist-set-screen"));
  const AppLocalizations& t = uiTexts(this);
  QWidget* column = ShellPages::scrolledColumn(this, QStringLiteral("checklist-set-scroll"));
  column_ = new QVBoxLayout(column);
  column_->setContentsMargins(SL::kListSide, SL::kListTop, SL::kListSide, SL::kFootRoom);
  column_->addStretch(1);
  // The helper holds the order on show while saveOrder() writes it. It has to exist before the
  // first render(), which asks it for the ids to draw.
  reorder_ = new OptimisticReorder(
      [this](QStringList ids) -> QCoro::Task<void> {
        auto saving = saveOrder(ids);
        co_await std::move(saving);
      },
      this);
  // A move redraws the rows straight from the helper's order, without waiting for the write.
  connect(reorder_, &OptimisticReorder::changed, this, [this] { render(); });
  // lastCount_ is read when the pill is tapped, not here, so a new line gets the count of the
  // latest render. The task is not awaited: a QCoro task starts when called and goes on after its
  // handle is dropped, which is why the flows check for themselves that the page is still there.
  foot_ = new FootPill(t.flatsItemAction(), [this] { [[maybe_unused]] auto adding = add(lastCount_); }, LumoGlyph::plus,
                       QStringLiteral("checklist-add-item"), true, this);
  // The fade is found by its object name. If that name changes, the lookup gives null and this
  // setting is skipped silently.
  if (auto* fade = foot_->findChild<QWidget*>(QStringLiteral("foot-pill-fade"))) fade->setAutoFillBackground(false);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  // The first build comes last because render() uses column_, reorder_ and watch_ itself.
  watch_->rebuildNow();
}

// The foot pill is not in the scrolling column's layout, so it has to be placed again after each
// resize.
void ChecklistSetScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  foot_->pinToFoot();
}

// Builds the page anew from the two providers and the helper's order. Watching them here is what
// brings later invalidations back to this method.
void ChecklistSetScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  // The set id and the target together pick the lines. The same pair must be used when
  // invalidating, or the page would keep its old lines.
  const TemplateKey key{setId_, target_};
  const auto lines = watch_->watch(checklistTemplateProvider(key));
  const auto sets = watch_->watch(checklistSetsProvider);
  auto* body = new QWidget;
  auto* l = setupColumn(body, 12);
  QPointer<ChecklistSetScreen> self(this);
  // The menu with rename and delete belongs to a named set, so it is missing when there is no set
  // id, and also until the loaded sets contain that id.
  if (setId_) {
    for (const ChecklistSet& s : sets.valueOr({})) {
      if (s.id != *setId_) continue;
      // The handler runs after the loop has ended, so it keeps its own copy of the set.
      const ChecklistSet set = s;
      auto* head = new QWidget;
      auto* hr = new QHBoxLayout(head);
      hr->setContentsMargins(0, 0, 0, 0);
      hr->addStretch(1);
      hr->addWidget(setupGlyphButton(s.name, LumoGlyph::moreHorizontal,
                                     [self, set] { if (self) [[maybe_unused]] auto m = self->setMenu(set); }, 20,
                                     QStringLiteral("checklist-set-menu")));
      l->addWidget(head);
    }
  }
  // A value wins over an error: when a reload fails but earlier lines are still held, the lines
  // stay on show. The error state appears only with nothing to draw, and its retry invalidates the
  // same key. With neither value nor error the skeleton is shown.
  if (!lines.hasValue() && lines.hasError()) {
    l->addWidget(new AppErrorState(t.checklistLoadFailed(),
                                   [self, key] { if (self) self->providers_.invalidate(checklistTemplateProvider(key)); },
                                   lines.error()));
  } else if (!lines.hasValue()) {
    l->addWidget(new SkeletonList(5, SL::kSkeletonRow, AsyncLoadingShape::cards));
  } else {
    const QList<ChecklistTemplateItem> all = lines.value();
    // Becomes the sort order of the next added line: with 3 lines on show, the new one is written
    // with 3.
    lastCount_ = int(all.size());
    QStringList ids;
    QHash<QString, ChecklistTemplateItem> byId;
    for (const ChecklistTemplateItem& item : all) ids << item.id, byId.insert(item.id, item);
    // While a reload is running and the helper has a local order, that order is kept, so a row
    // just moved does not jump back to the older sequence. Once the reload has settled, or when
    // there is no local order, the ids read from the provider are handed over.
    if (reorder_->localOrder() == std::nullopt || !lines.isLoading()) {
      // The helper's changed signal is connected to render(), so a signal raised by setItems()
      // would start another render inside this one.
      const QSignalBlocker quiet(reorder_);
      reorder_->setItems(ids);
    }
    // The rows follow the helper's order, not the provider's, and byId supplies the content for
    // each id. Right after a move the two orders can differ.
    const QStringList shown = reorder_->shownIds();
    if (shown.isEmpty()) {
      auto* empty = new StyledText(t.flatsNoChecklistItems(), [] { return AppType::style(400, 15, AppTheme::colors().muted); });
      empty->setAlignment(Qt::AlignCenter);
      empty->setObjectName(QStringLiteral("checklist-empty"));
      l->addSpacing(40);
      l->addWidget(empty);
    } else {
      // Shared with the drop handlers, which are created while the list is still being filled. By
      // the time a row is dropped they see the complete list, including rows added after their
      // own.
      auto rows = std::make_shared<std::vector<QWidget*>>();
      const int n = int(shown.size());
      for (int i = 0; i < n; ++i) {
        const ChecklistTemplateItem line = byId.value(shown[i]);
        auto* row = new QWidget;
        row->setObjectName(line.id);
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(6, 4, 6, 4);
        r->setSpacing(8);
        r->addWidget(new ReorderHandle(
            QStringLiteral("checklist-drag-") + line.id, line.label,
            [self, i, n](int step) {
              // Steps past either end are ignored. With 3 rows, a step of 1 from index 2 gives 3
              // and a step of -1 from index 0 gives -1, and neither moves anything.
              const int to = i + step;
              if (self && to >= 0 && to < n) self->reorder_->move(i, to);
            },
            [self, i, rows](QPoint global) {
              // The drop point is in global coordinates and is turned into a row index using the
              // rows of this build. Dropping a row on itself makes no move, and so no write.
              const int to = rowIndexAt(*rows, global);
              if (self && to != i) self->reorder_->move(i, to);
            }));
        // Counts from 1 by position on show, so the numbers follow a move at once. They are not
        // the stored sort order.
        r->addWidget(badge(i + 1));
        r->addWidget(new StyledText(line.label, [] { return AppType::style(400, 15); }), 1, Qt::AlignVCenter);
        r->addWidget(setupGlyphButton(line.label, LumoGlyph::moreHorizontal,
                                      [self, line] { if (self) [[maybe_unused]] auto m = self->lineMenu(line); }, 18,
                                      QStringLiteral("checklist-line-menu-") + line.id));
        rows->push_back(row);
      }
      // The card is given the rows after the loop, when the list is complete.
      l->addWidget(new FrameListCard({.rows = *rows}));
    }
  }
  swapSetupBody(column_, body_, body);
}

// Writes the new order for the reorder helper, which awaits this task. The task ends only after
// the lines have been read again, so the stored order has arrived by the time the helper sees
// success. A failing reread is treated like a failing write.
QCoro::Task<void> ChecklistSetScreen::saveOrder(QStringList ids) {
  QPointer<ChecklistSetScreen> self(this);
  // The container's address and the key are taken before the first wait, so the steps after it do
  // not go through the page, which may be gone by then.
  pobi::ProviderContainer* c = &providers_;
  const TemplateKey key{setId_, target_};
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  std::exception_ptr failure;
  try {
    auto saving = repo.reorderTemplate(ids);
    co_await std::move(saving);
    c->invalidate(checklistTemplateProvider(key));
    auto reading = c->future(checklistTemplateProvider(key));
    (void)co_await std::move(reading);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  CrashReporting::report(QStringLiteral("checklist reorder"), failure);
  if (self) AppFeedback::error(self, uiTexts(self).commonCouldNotSave(failureReason(uiTexts(self), failure)));
  // Rethrown after reporting, because the helper learns of the failure only through the exception.
  // Swallowing it would make a failed save look like a good one.
  std::rethrow_exception(failure);
}

// Asks for a label and appends it as a new line. It ends without a write when there is no
// organisation, the prompt is cancelled, the label is empty or the page has gone in the meantime.
QCoro::Task<void> ChecklistSetScreen::add(int count) {
  QPointer<ChecklistSetScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const std::optional<QString> orgId = setupOrgOf(providers_);
  if (!orgId) co_return;
  auto asking = showSheetPrompt(this, {.title = t.flatsNewChecklistItem(),
                                       .label = t.flatsChecklistHint(),
                                       .fieldKey = QStringLiteral("checklist-item-field"),
                                       .confirmLabel = t.commonAdd()});
  const std::optional<QString> label = co_await std::move(asking);
  if (!label || label->isEmpty() || !self) co_return;
  pobi::ProviderContainer* c = &providers_;
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  // No id is given, unlike in edit(), which passes the id of the line it changes to the same
  // upsert call.
  const TemplateItemFields fields{.label = *label, .orgId = *orgId, .setId = setId_, .sortOrder = count, .target = target_};
  auto saving = setupWrite(self.data(), QStringLiteral("checklist line add"), [&]() -> QCoro::Task<void> {
    auto writing = repo.upsertTemplateItem(fields);
    (void)co_await std::move(writing);
  });
  // A false result means the write did not go through, so there is nothing new to read.
  if (!co_await std::move(saving)) co_return;
  // The key is built from the copied fields and not from the members, since the page may have
  // closed during the write.
  c->invalidate(checklistTemplateProvider(TemplateKey{fields.setId, fields.target}));
}

QCoro::Task<void> ChecklistSetScreen::lineMenu(ChecklistTemplateItem line) {
  QPointer<ChecklistSetScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  std::vector<SheetMenuEntry<QString>> entries{
      {.value = QStringLiteral("edit"), .label = t.commonEdit(), .glyph = LumoGlyph::pencil, .key = QStringLiteral("menu-edit")},
      {.value = QStringLiteral("delete"), .label = t.commonDelete(), .glyph = LumoGlyph::binOpen, .danger = true, .key = QStringLiteral("menu-delete")}};
  auto asking = showSheetMenu<QString>(this, std::move(entries), line.label);
  const std::optional<QString> chosen = co_await std::move(asking);
  if (!chosen || !self) co_return;
  if (*chosen == QLatin1String("edit")) {
    auto editing = edit(line);
    co_await std::move(editing);
  } else {
    // Anything other than "edit" lands here and deletes. A further menu entry needs its own branch
    // before this one.
    auto removing = remove(line);
    co_await std::move(removing);
  }
}

QCoro::Task<void> ChecklistSetScreen::edit(ChecklistTemplateItem line) {
  QPointer<ChecklistSetScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const std::optional<QString> orgId = setupOrgOf(providers_);
  if (!orgId) co_return;
  auto asking = showSheetPrompt(this, {.title = t.flatsEditChecklistItem(),
                                       .label = t.flatsChecklistHint(),
                                       .initial = line.label,
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("checklist-item-field"),
                                       .confirmLabel = t.commonSave()});
  const std::optional<QString> label = co_await std::move(asking);
  // An unchanged label counts as nothing to do, so confirming the prompt without typing causes no
  // write.
  if (!label || label->isEmpty() || *label == line.label || !self) co_return;
  pobi::ProviderContainer* c = &providers_;
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  // The whole line is sent, so what the prompt does not ask for (set, order, target, active state)
  // is copied from the line. A field left out here would be sent with its default.
  const TemplateItemFields fields{.label = *label,
                                  .orgId = *orgId,
                                  .setId = line.setId,
                                  .sortOrder = line.sortOrder,
                                  .target = line.target,
                                  .id = line.id,
                                  .active = line.active};
  auto saving = setupWrite(self.data(), QStringLiteral("checklist line edit"), [&]() -> QCoro::Task<void> {
    auto writing = repo.upsertTemplateItem(fields);
    (void)co_await std::move(writing);
  });
  if (!co_await std::move(saving)) co_return;
  c->invalidate(checklistTemplateProvider(TemplateKey{setId_, target_}));
}

QCoro::Task<void> ChecklistSetScreen::remove(ChecklistTemplateItem line) {
  QPointer<ChecklistSetScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  // Both the toast host and the text are fetched before the question is asked, so showing the
  // failure needs nothing from the page.
  ToastHost* messenger = ToastHost::of(this);
  const QString failed = t.flatsDeleteChecklistFailed();
  auto asking = showSheetConfirm(this, {.title = t.flatsDeleteChecklistTitle(line.label),
                                        .message = t.flatsDeleteChecklistBody(),
                                        .confirmLabel = t.commonDelete(),
                                        .danger = true});
  if (!co_await std::move(asking)) co_return;
  pobi::ProviderContainer* c = &providers_;
  const TemplateKey key{setId_, target_};
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  try {
    auto removing = repo.deleteTemplateItem(line.id);
    co_await std::move(removing);
  } catch (...) {
    if (messenger) AppFeedback::withMessenger(messenger, failed, FeedbackKind::error);
    // Leaves before the invalidation: after a failed delete the line stays in the list as it was.
    co_return;
  }
  // The row disappears through the reread that this sets off. Nothing is removed from the widgets
  // by hand.
  c->invalidate(checklistTemplateProvider(key));
}

QCoro::Task<void> ChecklistSetScreen::setMenu(ChecklistSet set) {
  QPointer<ChecklistSetScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  std::vector<SheetMenuEntry<QString>> entries{
      {.value = QStringLiteral("rename"), .label = t.commonRename(), .glyph = LumoGlyph::pencil, .key = QStringLiteral("menu-rename")},
      {.value = QStringLiteral("delete"), .label = t.commonDelete(), .glyph = LumoGlyph::binOpen, .danger = true, .key = QStringLiteral("menu-delete")}};
  auto asking = showSheetMenu<QString>(this, std::move(entries), set.name);
  const std::optional<QString> chosen = co_await std::move(asking);
  if (!chosen || !self) co_return;
  if (*chosen == QLatin1String("rename")) {
    auto renaming = renameSet(set);
    co_await std::move(renaming);
  } else {
    // As in lineMenu(), whatever is not the first choice deletes, so a new entry must be tested
    // for before this branch.
    auto deleting = deleteSet(set);
    co_await std::move(deleting);
  }
}

QCoro::Task<void> ChecklistSetScreen::renameSet(ChecklistSet set) {
  QPointer<ChecklistSetScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetPrompt(this, {.title = t.commonRename(),
                                       .label = t.checklistSetNameLabel(),
                                       .initial = set.name,
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("checklist-set-name")});
  const std::optional<QString> name = co_await std::move(asking);
  // A cancelled prompt, an empty name and the same name all end here without a write.
  if (!name || name->isEmpty() || *name == set.name || !self) co_return;
  pobi::ProviderContainer* c = &providers_;
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  auto saving = setupWrite(self.data(), QStringLiteral("checklist set rename"), [&]() -> QCoro::Task<void> {
    auto renaming = repo.renameChecklistSet(set.id, *name);
    co_await std::move(renaming);
  });
  if (!co_await std::move(saving)) co_return;
  // Only the list of sets is read again, because the lines do not carry the set's name. render()
  // watches that list and rebuilds the menu button with the new one.
  c->invalidate(checklistSetsProvider);
}

QCoro::Task<void> ChecklistSetScreen::deleteSet(ChecklistSet set) {
  QPointer<ChecklistSetScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  // The success toast is shown around the moment the page closes, so its host and text are taken
  // now and do not depend on the page later.
  ToastHost* messenger = ToastHost::of(this);
  const QString deleted = t.checklistSetDeleted();
  auto asking = showSheetConfirm(this, {.title = t.checklistSetDeleteTitle(set.name),
                                        .message = t.checklistSetDeleteBody(),
                                        .confirmLabel = t.commonDelete(),
                                        .danger = true});
  if (!co_await std::move(asking)) co_return;
  pobi::ProviderContainer* c = &providers_;
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  std::exception_ptr failure;
  try {
    auto deleting = repo.deleteChecklistSet(set.id);
    co_await std::move(deleting);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    CrashReporting::report(QStringLiteral("checklist set delete"), failure);
    // The message needs the page as well as the host, since its texts are looked up through the
    // page. With the page gone the failure is still in the crash report.
    if (messenger && self)
      AppFeedback::withMessenger(messenger, uiTexts(self).commonCouldNotSave(failureReason(uiTexts(self), failure)),
                                 FeedbackKind::error);
    co_return;
  }
  // Read again beyond the list of sets are the checklist lines, the flats and the flat options,
  // both by id and for each of the four kinds listed. A new provider whose data depends on
  // checklist sets has to be added here, or it would go on showing the deleted one.
  c->invalidate(checklistSetsProvider);
  invalidateChecklistTemplatesIn(*c);
  c->invalidate(flatsProvider);
  c->invalidate(flatOptionsByIdProvider);
  for (FlatOptionKind kind : {FlatOptionKind::type, FlatOptionKind::number, FlatOptionKind::area, FlatOptionKind::building})
    c->invalidate(flatOptionsProvider(kind));
  if (messenger) AppFeedback::withMessenger(messenger, deleted, FeedbackKind::success);
  // The set this page was showing no longer exists, so the page closes itself. If the user has
  // already left, only the toast remains.
  if (self) closePage(self);
}

// ---- a building's supplies

BuildingLinenScreen::BuildingLinenScreen(pobi::ProviderContainer& providers, FlatOption building, QWidget* parent)
    : QWidget(parent), providers_(providers), building_(std::move(building)), locationId_(building_.linenLocationId) {
  setObjectName(QStringLiteral("building-linen-screen"));
  column_ = suppliesColumn(this, QStringLiteral("building-linen-scroll"));
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void BuildingLinenScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto lines = watch_->watch(buildingLinenProvider);
  const auto sets = watch_->watch(linenSetsProvider);
  const auto places = watch_->watch(stockLocationsProvider);
  // The edits are filled once, from the first loaded value. Later rereads skip this, so they
  // cannot overwrite what the user has typed. A building without stored lines gets an empty list,
  // which still counts as loaded and turns Save on.
  if (lines.hasValue() && !edited_) {
    edited_ = lineEditsOf(lines.value().value(building_.id));
    // The untouched starting point that save() compares with to see whether the lines changed.
    loaded_ = *edited_;
  }
  auto* body = new QWidget;
  auto* l = setupColumn(body, 12);
  QPointer<BuildingLinenScreen> self(this);
  l->addWidget(sectionLabel(t.flatMenuLinen()));
  // A stored place that is not offered shows as "Not set".
  QString placeName;
  for (const StockLocation& place : places.valueOr({}))
    if (place.holdsLinen() && locationId_ && place.id == *locationId_) placeName = place.name;
  l->addWidget(new GlassSelectBox({.label = t.flatLinenFromLabel(),
                                   .value = placeName.isEmpty() ? t.flatLinenFromNone() : placeName,
                                   .valueSet = locationId_.has_value(),
                                   .onTap = [self] { if (self) [[maybe_unused]] auto p = self->pickPlace(); },
                                   .tapKey = QStringLiteral("building-linen-location")}));
  l->addWidget(new StyledText(t.linenBuildingFromLine(), [] { return AppType::bodySmall(); }));
  // Each change is stored in edited_ before render() builds a new editor from it. Without storing
  // it first, the rebuild would bring back the old lines.
  auto* editor = suppliesEditor(
      t, edited_, sets.valueOr({}),
      [self](QList<LineEdit> next) {
        if (!self) return;
        self->edited_ = std::move(next);
        self->render();
      },
      t.linenBuildingNoSets());
  auto* inner = new QWidget;
  auto* il = setupColumn(inner);
  il->setContentsMargins(16, 14, 16, 14);
  il->addWidget(editor);
  l->addWidget(new FrameCardShell(inner));
  // Save has a handler only when the lines are loaded and no write is running. The empty function
  // in the other case is what turns the button off.
  l->addWidget(suppliesSaveButton(t,
                                  !saving_ && edited_ ? std::function<void()>([self] {
                                    if (self) [[maybe_unused]] auto s = self->save();
                                  })
                                                      : std::function<void()>(),
                                  QStringLiteral("linen-building-save")));
  swapSetupBody(column_, body_, body);
}

QCoro::Task<void> BuildingLinenScreen::pickPlace() {
  QPointer<BuildingLinenScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  std::vector<FramePickItem> items;
  // Read once and not watched: the sheet shows the places as they were when it opened. While they
  // are still loading, only the "none" choice is offered.
  for (const StockLocation& place : providers_.read(stockLocationsProvider).valueOr({}))
    if (place.holdsLinen())
      items.push_back({.id = place.id, .label = place.name, .key = QStringLiteral("building-linen-") + place.id});
  auto picking = showFramePickSheet(this, std::move(items), t.flatLinenFromLabel(),
                                    {.current = locationId_,
                                     .noneKey = QStringLiteral("building-linen-none"),
                                     .noneLabel = t.flatLinenFromNone()});
  const std::optional<QString> picked = co_await std::move(picking);
  if (!picked || !self) co_return;
  // Two kinds of nothing are told apart. Closing the sheet gives no value and has already returned
  // above, while the "none" row gives an empty id, which clears the place. An id such as "a1" is
  // kept as it is.
  locationId_ = picked->isEmpty() ? std::nullopt : std::optional<QString>(*picked);
  // The choice lives only in this page until save() writes it.
  render();
}

QCoro::Task<void> BuildingLinenScreen::save() {
  QPointer<BuildingLinenScreen> self(this);
  const std::optional<QString> orgId = setupOrgOf(providers_);
  if (!orgId || !edited_) co_return;
  // Set and drawn before the first wait, so the button is off during the write and a second tap
  // cannot start another one.
  saving_ = true;
  render();
  pobi::ProviderContainer* c = &providers_;
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  // What is to be written is copied here, before any wait, so later edits on the page do not slip
  // into a running save.
  const QString id = building_.id;
  const std::optional<QString> place = locationId_;
  // Only the parts that differ are sent. If just the place was changed, the lines are not written,
  // and with no change at all the page skips both writes and simply closes.
  const bool placeChanged = place != building_.linenLocationId;
  const bool linesChanged = !sameLines(*edited_, loaded_);
  const QList<LinenLine> lines = linenLinesOf(*edited_);
  std::exception_ptr failure;
  try {
    // Two separate writes, place first. If the lines then fail, the place is already stored. The
    // page stays open, and since building_ still holds the old place, the next Save sends both
    // again.
    if (placeChanged) {
      auto placing = repo.setFlatOptionLinenLocation(id, place);
      co_await std::move(placing);
    }
    if (linesChanged) {
      auto writing = repo.setBuildingLinen(id, lines, *orgId);
      co_await std::move(writing);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    CrashReporting::report(QStringLiteral("building supplies"), failure);
    if (!self) co_return;
    // Turns Save on again. The edits are still in the members, so the user can retry without
    // entering them anew.
    saving_ = false;
    render();
    AppFeedback::error(self, uiTexts(self).linenSaveFailed());
    co_return;
  }
  c->invalidate(buildingLinenProvider);
  // The building's place is part of its flat option, so the options of that kind are read again
  // together with the lines.
  c->invalidate(flatOptionsProvider(FlatOptionKind::building));
  c->invalidate(flatsProvider);
  if (self) closePage(self);
}

// ---- a flat's own supplies

FlatLinenScreen::FlatLinenScreen(pobi::ProviderContainer& providers, Flat flat, QWidget* parent)
    : QWidget(parent), providers_(providers), flat_(std::move(flat)), overridden_(flat_.linenOverridden()) {
  setObjectName(QStringLiteral("flat-linen-screen"));
  column_ = suppliesColumn(this, QStringLiteral("flat-linen-scroll"));
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void FlatLinenScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto rules = watch_->watch(linenRulesProvider);
  const auto own = watch_->watch(flatLinenProvider);
  const auto sets = watch_->watch(linenSetsProvider);
  // Filled once, as on the building page, so rereads leave the user's edits alone. A flat with no
  // own lines starts from an empty list.
  if (own.hasValue() && !edited_) edited_ = lineEditsOf(own.value().value(flat_.id()));
  QHash<QString, QString> names;
  for (const LinenSet& s : sets.valueOr({})) names.insert(s.id, s.name);
  // The rule of the flat's type and setup, whatever its own switch says, its lines by set id.
  const QHash<LinenRuleKey, QList<LinenLine>> ruleMap = rules.valueOr({});
  // The key comes from the flat itself and not from the switch, so the rule stays visible for
  // comparison while the flat uses its own list.
  const LinenRuleKey key = LinenRuleKey::ofFlat(flat_);
  QList<LinenLine> ruleLines = ruleMap.value(key);
  // A fixed order by set id keeps the text the same however the lines arrive.
  std::sort(ruleLines.begin(), ruleLines.end(), [](const LinenLine& a, const LinenLine& b) { return a.setId < b.setId; });
  QString ruleLine;
  if (!ruleMap.contains(key))
    ruleLine = t.linenNoRuleYet();
  else if (ruleLines.isEmpty())
    ruleLine = t.linenRuleAsksNothing();
  else
    ruleLine = linesText(ruleLines, names, t.linenRemovedSet());

  auto* body = new QWidget;
  auto* l = setupColumn(body, 12);
  QPointer<FlatLinenScreen> self(this);
  l->addWidget(sectionLabel(t.flatMenuLinen()));
  auto* ruleRow = new FrameRow({.title = t.linenFromTypeAndNumber(),
                                .line = ruleLine,
                                .leading = new FrameGlyphWell(LumoGlyph::bed),
                                .key = QStringLiteral("linen-flat-rule")});
  l->addWidget(new FrameListCard({.rows = {ruleRow}}));
  auto* inner = new QWidget;
  auto* il = setupColumn(inner, 10);
  il->setContentsMargins(16, 12, 16, 14);
  il->addWidget(new GlassSwitchRow({.title = t.linenUseOwnList(),
                                    .line = t.linenOwnListSubtitle(),
                                    .value = overridden_,
                                    .onChanged = [self](bool on) {
                                      if (!self) return;
                                      // Flips only the page's own state. The edited lines are kept
                                      // when the switch goes off, so turning it on again brings
                                      // them back.
                                      self->overridden_ = on;
                                      self->render();
                                    },
                                    .tapKey = QStringLiteral("linen-own-list")}));
  if (overridden_) {
    il->addWidget(suppliesEditor(
        t, edited_, sets.valueOr({}),
        [self](QList<LineEdit> next) {
          if (!self) return;
          self->edited_ = std::move(next);
          self->render();
        },
        t.linenNoSetsForFlat()));
    // The switch is on but the list is empty, which is a valid state to save, so the note explains
    // it. Lines that are still loading do not count as empty and show no note.
    if (edited_ && edited_->isEmpty()) {
      auto* note = new StyledText(t.linenEmptyOverrideNote(), [] { return AppType::bodySmall(); });
      note->setObjectName(QStringLiteral("linen-empty-override-note"));
      il->addWidget(note);
    }
  }
  l->addWidget(new FrameCardShell(inner));
  l->addWidget(suppliesSaveButton(t,
                                  !saving_ && edited_ ? std::function<void()>([self] {
                                    if (self) [[maybe_unused]] auto s = self->save();
                                  })
                                                      : std::function<void()>(),
                                  QStringLiteral("linen-flat-save")));
  swapSetupBody(column_, body_, body);
}

QCoro::Task<void> FlatLinenScreen::save() {
  QPointer<FlatLinenScreen> self(this);
  // The organisation of the session is only a condition for saving here. The id that is written
  // comes from the flat.
  if (!setupOrgOf(providers_) || !edited_) co_return;
  saving_ = true;
  render();
  pobi::ProviderContainer* c = &providers_;
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  const QString id = flat_.id();
  const QString org = flat_.orgId();
  const QList<LinenLine> lines = linenLinesOf(*edited_);
  const bool overridden = overridden_;
  try {
    // Lines and switch go out in one call, changed or not. With the switch off the lines are still
    // sent, next to the false flag.
    auto writing = repo.setFlatLinen(id, lines, org, overridden);
    co_await std::move(writing);
  } catch (...) {
    // If the page is gone there is nobody to tell. Otherwise Save is turned on again with the
    // edits and the switch as the user left them.
    if (!self) co_return;
    saving_ = false;
    render();
    AppFeedback::error(self, uiTexts(self).linenSaveFailed());
    co_return;
  }
  // Reached only after a successful write. The flats are read again too, because the switch is a
  // property of the flat and not of its lines.
  c->invalidate(flatLinenProvider);
  c->invalidate(flatsProvider);
  if (self) closePage(self);
}

}  // namespace app
