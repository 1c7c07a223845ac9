/*
 * Shows the general stock items as a list that can be reordered, added to, renamed and removed,
 * with each change on screen before the repository has answered. A change copies shown(), edits
 * the copy, puts it in local_ and refreshes, then awaits the write. While local_ is set it hides
 * the loaded items_; a failed write clears it, and a successful one leaves it until watched() sees
 * a fresh list with writes_ at zero. The coroutines hold the screen in a QPointer and check it
 * after each wait, as it may close meanwhile.
 */
#include "app/features/stock/ui/stock_items_screen.h"

#include "app/core/live/table_writes.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/reorder_handle.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/features/stock/data/stock_providers.h"
#include "app/features/stock/ui/widgets/stock_pieces.h"
#include "app/features/stock/ui/widgets/stock_screen_parts.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace app {

namespace {

// Marks the made-up id of a row whose add has not come back from the repository.
const QString kPending = QStringLiteral("pending-");

bool isPending(const StockItem& item) { return item.id.startsWith(kPending); }

// Keeps the loaded order, so the row index on screen is the index in this filtered list, not in
// the full one.
QList<StockItem> generalOf(const QList<StockItem>& items) {
  QList<StockItem> out;
  for (const StockItem& item : items)
    if (item.general) out << item;
  return out;
}

}  // namespace

StockItemsScreen::StockItemsScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("stock-items-screen"));
  setFocusPolicy(Qt::StrongFocus);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  view_ = new AsyncView([this] { providers_.invalidate(stockItemsProvider); }, &AppLocalizations::stockItemsLoadFailed, 4);
  l->addWidget(view_, 1);
  // The view exists before this point and watch_ is assigned before rebuildNow, because watched()
  // reads through watch_ and then fills view_.
  watch_ = new pobi::WatchScope(this, providers_, [this] { watched(); });
  watch_->rebuildNow();
}

std::vector<QWidget*> StockItemsScreen::titleActions() {
  QPointer<StockItemsScreen> self(this);
  return {new StockWhitePill(LumoGlyph::plus, uiTexts(this).stockNewItem(), [self] {
    if (self) [[maybe_unused]] auto a = self->startAdding();
  }, QStringLiteral("stock-new-item"))};
}

// The base for every local change. Starting from local_ when it is set lets a second change build
// on the first, even if the first is still being written.
QList<StockItem> StockItemsScreen::shown() const {
  if (local_) return *local_;
  const QList<StockItem>* loaded = items_.valueOrNull();
  return loaded ? generalOf(*loaded) : QList<StockItem>();
}

// Runs again when the watched provider changes. With two writes under way and one finished,
// writes_ is 1, so a list loaded then does not replace local_ and the other change stays visible.
void StockItemsScreen::watched() {
  items_ = watch_->watch(stockItemsProvider);
  // A fresh list replaces the local order only when no add, rename or removal still waits.
  if (items_.hasValue() && !items_.isLoading() && !items_.hasError() && local_ && writes_ == 0) local_.reset();
  refresh();
}

// A local list is shown as plain data, so a reload or load error in items_ does not cover it;
// without one the view follows the loading, error or data state of items_.
void StockItemsScreen::refresh() {
  if (local_) {
    view_->showData(build(*local_));
    return;
  }
  view_->setValue<QList<StockItem>>(items_, [this](const QList<StockItem>& all) { return build(generalOf(all)); });
}

// Makes the whole content anew on each refresh. The row callbacks hold the index and item of this
// build, and reach the screen only through the guarded pointer.
QWidget* StockItemsScreen::build(const QList<StockItem>& items) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<StockItemsScreen> self(this);
  if (items.isEmpty()) {
    auto* add = new GlassSheetButton({.label = t.emptyAddStockItem(),
                                      .onPressed = [self] {
                                        if (self) [[maybe_unused]] auto a = self->startAdding();
                                      },
                                      .primary = true,
                                      .glyph = LumoGlyph::plus,
                                      .key = QStringLiteral("empty-add-item")});
    auto* empty = new AppEmptyState(t.stockNoItemsTitle(), t.stockNoItemsBody(), LumoGlyph::stockBox, add);
    empty->setObjectName(QStringLiteral("stock-no-items"));
    return empty;
  }
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("stock-items-scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QWidget;
  auto* l = new QVBoxLayout(column);
  l->setContentsMargins(16, 12, 16, 16);
  l->setSpacing(10);
  auto* count = new StyledText(t.stockItemsCount(int(items.size())).toUpper(),
                               [] { return AppType::style(700, 11.5, AppTheme::colors().faint); });
  count->setObjectName(QStringLiteral("stock-items-count"));
  l->addWidget(count);
  // Shared with the drag callbacks, which are made while the list is still being filled. By the
  // time a row is dropped they see all rows, not just those above it.
  auto rows = std::make_shared<std::vector<QWidget*>>();
  for (int i = 0; i < int(items.size()); ++i) {
    const StockItem item = items[i];
    auto* row = new QWidget;
    row->setObjectName(item.id);
    row->setMinimumHeight(56);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(6, 4, 6, 4);
    h->setSpacing(8);
    h->addWidget(new StockDragHandle(
                     row, QStringLiteral("stock-drag-") + item.id, item.name,
                     [self, i](int by) {
                       // A step past either end is passed on as it is and turned away in drop:
                       // with three rows, index 2 moved by 1 asks for 3, which is out of range.
                       if (self) self->drop(i, i + by);
                     },
                     [self, i, rows](QPoint global) {
                       if (self) self->drop(i, rowIndexAt(*rows, global));
                     }),
                 0, Qt::AlignVCenter);
    auto* name = new StyledText(item.name, [] { return AppType::style(500, 15.5); });
    name->setNoWrap(true);
    h->addWidget(name, 1, Qt::AlignVCenter);
    // A pending row has no menu, since rename and remove would send its made-up id. The empty box
    // holds the place beside the name.
    if (isPending(item)) {
      auto* gap = new QWidget;
      gap->setFixedSize(44, 44);
      h->addWidget(gap);
    } else {
      h->addWidget(new StockRowMenu(t.commonEdit(), [self, item] {
        if (self) [[maybe_unused]] auto m = self->itemMenu(item);
      }, QStringLiteral("stock-item-menu-") + item.id));
    }
    rows->push_back(row);
  }
  l->addWidget(new FrameListCard({.rows = *rows}));
  l->addLayout(stockDragHint(t.stockReorderHint(), QStringLiteral("stock-reorder-hint")));
  l->addStretch(1);
  scroll->setWidget(new PageWidth(column));
  return scroll;
}

// Both ways of moving a row end here, by steps or by pointer position. The new order shows at once
// and the save runs on without being awaited.
void StockItemsScreen::drop(int from, int to) {
  QList<StockItem> list = shown();
  // A pending id means nothing to the backend: no order is saved while one shows.
  if (std::any_of(list.begin(), list.end(), isPending)) return;
  if (from < 0 || from >= list.size() || to < 0 || to >= list.size() || from == to) return;
  // The item is taken out and put back at the target index, so moving 0 to 2 turns A, B, C into B,
  // C, A.
  list.move(from, to);
  local_ = list;
  refresh();
  QStringList ids;
  for (const StockItem& item : list) ids << item.id;
  [[maybe_unused]] auto saving = saveOrder(ids);
}

// Sends the full list of ids in their new order. A failure drops the local order, so the rows
// return to the loaded one. This write is not counted in writes_.
QCoro::Task<void> StockItemsScreen::saveOrder(QStringList ids) {
  QPointer<StockItemsScreen> self(this);
  pobi::ProviderContainer* c = &providers_;
  try {
    const StockRepository repo = c->read(stockRepositoryProvider);
    auto saving = repo.reorderItems(ids);
    co_await std::move(saving);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!self) co_return;
    self->local_.reset();
    self->refresh();
    const AppLocalizations& t = uiTexts(self);
    AppFeedback::error(self, t.stockOrderSaveFailed(failureReason(t, error)));
    co_return;
  }
  if (!self) co_return;
  written(QStringLiteral("stock_items"), *c);
  c->invalidate(stockLinesProvider);
}

QCoro::Task<void> StockItemsScreen::itemMenu(StockItem item) {
  QPointer<StockItemsScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetMenu<QString>(
      this, {{.value = QStringLiteral("rename"), .label = t.commonRename(), .glyph = LumoGlyph::pencil,
              .key = QStringLiteral("rename")},
             {.value = QStringLiteral("remove"), .label = t.commonRemove(), .glyph = LumoGlyph::trash, .danger = true,
              .key = QStringLiteral("remove")}});
  // No value means the menu closed without a choice. Past this point whatever is not rename is
  // taken as remove, so a third entry needs its own branch.
  const std::optional<QString> choice = co_await std::move(asking);
  if (!choice || !self) co_return;
  if (*choice == QLatin1String("rename")) {
    auto renaming = startRenaming(item);
    co_await std::move(renaming);
  } else {
    auto removing = startRemoving(item);
    co_await std::move(removing);
  }
}

QCoro::Task<void> StockItemsScreen::startAdding() {
  QPointer<StockItemsScreen> self(this);
  // Adding and renaming run through the same editing_ guard, while removal has its own. The prompt
  // and the save are both inside the guarded task.
  auto guarded = editing_.run([self]() -> QCoro::Task<void> {
    if (!self) co_return;
    const AppLocalizations& t = uiTexts(self);
    auto asking = askStockItemName(self, {.title = t.stockNewItem(), .confirmLabel = t.commonAdd()});
    const std::optional<QString> name = co_await std::move(asking);
    // Cancelled and blank names end here without a write. The name is trimmed before it is saved,
    // so a name typed with spaces around it is stored without them.
    if (!name || name->trimmed().isEmpty() || !self) co_return;
    auto saving = self->save(std::nullopt, name->trimmed());
    co_await std::move(saving);
  });
  co_await std::move(guarded);
}

QCoro::Task<void> StockItemsScreen::startRenaming(StockItem item) {
  QPointer<StockItemsScreen> self(this);
  auto guarded = editing_.run([self, item]() -> QCoro::Task<void> {
    if (!self) co_return;
    const AppLocalizations& t = uiTexts(self);
    auto asking =
        askStockItemName(self, {.title = t.stockRenameItem(), .initial = item.name, .confirmLabel = t.commonSave()});
    const std::optional<QString> name = co_await std::move(asking);
    if (!name || name->trimmed().isEmpty() || !self) co_return;
    auto saving = self->save(item, name->trimmed());
    co_await std::move(saving);
  });
  co_await std::move(guarded);
}

// Adds when item is empty and renames otherwise. The row changes first, then the write is awaited,
// and the failure branch undoes the change.
QCoro::Task<void> StockItemsScreen::save(std::optional<StockItem> item, QString name) {
  QPointer<StockItemsScreen> self(this);
  // The container and the toast host are fetched before the first wait, because members can't be
  // read once the screen is gone. The container must outlive this task, which uses it even after
  // the screen closes.
  pobi::ProviderContainer* c = &providers_;
  QPointer<ToastHost> messenger(ToastHost::of(this));
  QList<StockItem> list = shown();
  if (item) {
    for (StockItem& shownItem : list)
      if (shownItem.id == item->id) shownItem.name = name;
  } else {
    // The new row goes to the end under a pending id and borrows orgId from the first row, or
    // leaves it empty when the list is empty.
    list << StockItem{.id = kPending + QString::number(QDateTime::currentMSecsSinceEpoch() * 1000),
                      .orgId = list.isEmpty() ? QString() : list.first().orgId,
                      .name = name};
  }
  local_ = list;
  // Each increment is matched by one decrement, on failure or on success, if the screen still
  // exists. A missed one would keep local_ in place over every later load.
  ++writes_;
  refresh();
  try {
    const StockRepository repo = c->read(stockRepositoryProvider);
    if (item) {
      auto renaming = repo.renameItem(item->id, name);
      co_await std::move(renaming);
    } else {
      auto adding = repo.addItem(name);
      co_await std::move(adding);
    }
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    // A name already in use is an ordinary answer to the user's input, so it is not reported as a
    // crash and gets no retry, which would send the same name again.
    const bool taken = stockNameTaken(error);
    if (!taken) CrashReporting::report(item ? QStringLiteral("stock rename item") : QStringLiteral("stock add item"), error);
    // Taken without a widget, as the screen may be gone by now.
    const AppLocalizations& t = uiTexts();
    if (self) {
      --self->writes_;
      self->local_.reset();
      self->refresh();
    }
    if (taken) {
      if (self) AppFeedback::error(self, t.stockDuplicateItem(name));
      else if (messenger) AppFeedback::withMessenger(messenger, t.stockDuplicateItem(name), FeedbackKind::error);
      co_return;
    }
    const QString message = t.commonCouldNotSave(failureReason(t, error));
    if (self) {
      // Retry calls save directly with the same name, so the prompt is not shown again and the row
      // changes on screen once more.
      AppFeedback::error(self, message, FeedbackAction{t.commonRetry(), [self, item, name] {
                           if (self) [[maybe_unused]] auto again = self->save(item, name);
                         }});
    } else if (messenger) {
      AppFeedback::withMessenger(messenger, message, FeedbackKind::error);
    }
    co_return;
  }
  // Counted down before the table is marked as written and the lines are invalidated, so a list
  // that arrives after that can replace local_.
  if (self) --self->writes_;
  written(QStringLiteral("stock_items"), *c);
  c->invalidate(stockLinesProvider);
}

QCoro::Task<void> StockItemsScreen::startRemoving(StockItem item) {
  QPointer<StockItemsScreen> self(this);
  auto guarded = removing_.run([self, item]() -> QCoro::Task<void> {
    if (!self) co_return;
    const AppLocalizations& t = uiTexts(self);
    auto asking = showSheetConfirm(self, {.title = t.stockRemoveItemTitle(item.name),
                                          .message = t.stockRemoveItemBody(),
                                          .confirmLabel = t.commonRemove(),
                                          .danger = true});
    const bool sure = co_await std::move(asking);
    if (!sure || !self) co_return;
    auto removing = self->remove(item);
    co_await std::move(removing);
  });
  co_await std::move(guarded);
}

// Takes the row out at once and puts the loaded list back if the write fails. It asks nothing
// itself; startRemoving does that first.
QCoro::Task<void> StockItemsScreen::remove(StockItem item) {
  QPointer<StockItemsScreen> self(this);
  pobi::ProviderContainer* c = &providers_;
  // Lets a failure still be told after the screen has closed, though without the retry, which
  // needs the screen.
  QPointer<ToastHost> messenger(ToastHost::of(this));
  QList<StockItem> list = shown();
  list.removeIf([&item](const StockItem& i) { return i.id == item.id; });
  local_ = list;
  ++writes_;
  refresh();
  try {
    const StockRepository repo = c->read(stockRepositoryProvider);
    auto removing = repo.removeItem(item.id);
    co_await std::move(removing);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    CrashReporting::report(QStringLiteral("stock remove item"), error);
    const AppLocalizations& t = uiTexts();
    const QString message = t.commonCouldNotRemove(failureReason(t, error));
    if (self) {
      --self->writes_;
      self->local_.reset();
      self->refresh();
      AppFeedback::error(self, message, FeedbackAction{t.commonRetry(), [self, item] {
                           if (!self) return;
                           // The retry goes through the removing_ guard again but skips the
                           // confirmation, which was already given.
                           [[maybe_unused]] auto again = self->removing_.run([self, item]() -> QCoro::Task<void> {
                             if (!self) co_return;
                             auto removing = self->remove(item);
                             co_await std::move(removing);
                           });
                         }});
    } else if (messenger) {
      AppFeedback::withMessenger(messenger, message, FeedbackKind::error);
    }
    co_return;
  }
  if (self) --self->writes_;
  written(QStringLiteral("stock_items"), *c);
  c->invalidate(stockLinesProvider);
}

void StockItemsScreen::keyPressEvent(QKeyEvent* e) {
  // The desktop's pull to refresh.
  if (isRefreshKey(e)) {
    providers_.invalidate(stockItemsProvider);
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace app
