/*
 * Serves two modes with one class: without a category it lists the categories, and tapping one
 * pushes a second instance that lists that category's items. `render` builds the whole body from
 * the watched provider. `add` and `openMenu` ask through sheets and pass the repository call to
 * `write`, which reports a failure and invalidates the providers the change touches, so the list
 * is read again rather than edited in place. Each coroutine holds a QPointer to the screen and
 * checks it before touching the screen again, because the screen can be closed while a sheet or a
 * write is pending.
 */
#include "app/features/orders/ui/draft_inventory_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/domain/orders/data/drafts_repository.h"
#include "app/core/widgets/orders/draft_pieces.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace app {

namespace {

// The face is 44 by 44 and the radius 22, half the side, so the press shape is a full circle. The
// key names the PressFeedback, the widget that takes the tap, and not the face inside it.
QWidget* moreButton(const QString& key, std::function<void()> onTap) {
  auto* face = new QWidget;
  face->setFixedSize(44, 44);
  auto* h = new QHBoxLayout(face);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(new LumoIcon(LumoGlyph::moreVertical, 18, AppTheme::colors().muted), 0, Qt::AlignCenter);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setBorderRadius(22);
  press->setObjectName(key);
  press->setOnTap(std::move(onTap));
  return press;
}

}  // namespace

DraftInventoryScreen::DraftInventoryScreen(pobi::ProviderContainer& container, std::optional<DraftCategory> category,
                                           QWidget* parent)
    : QWidget(parent), container_(container), category_(std::move(category)) {
  setObjectName(category_ ? QStringLiteral("draft-category-items") : QStringLiteral("draft-inventory-screen"));
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  // `render` uses both `page_` and `watch_`, so the layout exists first and the first build is
  // asked for only after `watch_` is assigned.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// Makes a new pill on each call and gives it to the caller; `addPill_` is a QPointer, so it turns
// null when that pill is destroyed. After a second call `changeEvent` relabels only the newer one.
std::vector<QWidget*> DraftInventoryScreen::titleActions() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<DraftInventoryScreen> self(this);
  auto* pill = new InkPillButton({.glyph = LumoGlyph::plusThin,
                                  .label = category_ ? t.draftAddItem() : t.draftAddCategory(),
                                  .onTap = [self] { if (self) (void)self->add(); },
                                  .height = 40,
                                  .light = true,
                                  .tone = AppTheme::colors().deepBrass});
  pill->setObjectName(category_ ? QStringLiteral("draft-add-item") : QStringLiteral("draft-add-category"));
  addPill_ = pill;
  return {pill};
}

void DraftInventoryScreen::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The pill keeps the words it was made with.
  if (e->type() == QEvent::LanguageChange && addPill_)
    addPill_->setLabel(category_ ? uiTexts(this).draftAddItem() : uiTexts(this).draftAddCategory());
}

void DraftInventoryScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  pobi::ProviderContainer* c = &container_;
  QPointer<DraftInventoryScreen> self(this);
  QWidget* view = nullptr;
  // Turns id and label pairs into the list, so both modes share the rows and the empty state. It
  // captures the locals of this call by reference and so must run before `render` returns; the tap
  // closures made inside run later and copy what they need.
  auto rowsOf = [&](const QList<std::pair<QString, QString>>& entries) -> QWidget* {
    auto* host = new QWidget;
    auto* column = ShellPages::scrolledColumn(host, QStringLiteral("draft-inventory-scroll"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(20, 12, 20, 28);
    col->setSpacing(10);
    if (entries.isEmpty()) {
      auto* empty = new AppEmptyState(category_ ? t.draftItemsNoneTitle() : t.draftCategoriesNoneTitle(),
                                      category_ ? t.draftItemsNoneBody() : t.draftCategoriesNoneBody(),
                                      category_ ? LumoGlyph::stockBox : LumoGlyph::stock);
      empty->setObjectName(QStringLiteral("draft-inventory-empty"));
      col->addWidget(empty);
    } else {
      col->addWidget(new ChecklistSectionLabel(category_ ? t.draftItemsSection() : t.draftCategoriesSection()));
      auto* card = new ChecklistCard;
      // The prefix keeps the keys of the two modes apart: a category with id `a1` gets the row key
      // `draft-category-a1` and the button key `draft-category-menu-a1`.
      const QString kind = category_ ? QStringLiteral("draft-item-") : QStringLiteral("draft-category-");
      for (const auto& [id, label] : entries) {
        // Stays empty for an item, and DraftDoorRow then adds no press layer: an item row reacts
        // only through its menu button, while a category row also opens.
        std::function<void()> open;
        if (!category_) {
          const DraftCategory cat{id, label};
          open = [self, c, cat] {
            if (self) (void)pushPage(self, new DraftInventoryScreen(*c, cat), namedTitle(cat.label));
          };
        }
        // `id` and `label` refer into `entries`, which is gone when the button is tapped, so the
        // closure carries its own strings.
        const QString entryId = id, entryLabel = label;
        card->addRow(new DraftDoorRow({.glyph = category_ ? LumoGlyph::clipboard : LumoGlyph::stock,
                                       .title = label,
                                       .onTap = open,
                                       .trailing = moreButton(kind + QStringLiteral("menu-") + id,
                                                              [self, entryId, entryLabel] {
                                                                if (self) (void)self->openMenu(entryId, entryLabel);
                                                              }),
                                       .key = kind + id,
                                       .minHeight = 64}));
      }
      col->addWidget(card);
    }
    col->addStretch(1);
    return host;
  };
  if (category_) {
    auto* async = new AsyncView([c] { c->invalidate(draftItemsProvider); }, &AppLocalizations::draftLoadFailed);
    // The provider is not split by category, so the rows are filtered here by `categoryId`; an
    // item of another category is skipped, and if none match the empty state shows.
    async->setValue<QList<DraftItem>>(watch_->watch(draftItemsProvider), [&](const QList<DraftItem>& items) {
      QList<std::pair<QString, QString>> entries;
      for (const DraftItem& i : items)
        if (i.categoryId == category_->id) entries.append({i.id, i.label});
      return rowsOf(entries);
    });
    view = async;
  } else {
    auto* async = new AsyncView([c] { c->invalidate(draftCategoriesProvider); }, &AppLocalizations::draftLoadFailed);
    async->setValue<QList<DraftCategory>>(watch_->watch(draftCategoriesProvider), [&](const QList<DraftCategory>& cats) {
      QList<std::pair<QString, QString>> entries;
      for (const DraftCategory& cat : cats) entries.append({cat.id, cat.label});
      return rowsOf(entries);
    });
    view = async;
  }
  // The old body leaves the layout and is hidden at once, so it never shows beside the new one.
  // deleteLater puts its destruction off until the event loop runs again, which matters when this
  // build was set off by a handler of a widget inside it.
  if (body_) {
    page_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = new PageWidth(view);
  page_->addWidget(body_, 1);
}

// Runs one repository call and deals with its outcome, so callers need no error handling of their
// own. `label` names the action in the crash report; `items` and `categories` say which lists to
// read again. `action` is taken by value, which keeps the closure and its captures in the
// coroutine frame until the write ends.
QCoro::Task<void> DraftInventoryScreen::write(QString label, std::function<QCoro::Task<void>()> action, bool items,
                                              bool categories) {
  QPointer<DraftInventoryScreen> self(this);
  // Taken before the wait, since `container_` can't be read through `this` once the screen is
  // gone. The container itself must outlive the write.
  pobi::ProviderContainer& c = container_;
  const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
  std::exception_ptr failure;
  try {
    auto writing = action();
    co_await std::move(writing);
  } catch (...) {
    failure = std::current_exception();
  }
  // The haptic and the report happen even if the screen was closed meanwhile; only the message
  // needs a living widget to show on.
  if (failure) {
    AppHaptics::failure();
    CrashReporting::report(label, failure);
    if (self) AppFeedback::error(self, texts->commonCouldNotSave(failureReason(*texts, failure)));
  }
  // Runs after a failure too, so the list is read again whatever became of the write. The local
  // `c` makes this work without the screen.
  if (categories) c.invalidate(draftCategoriesProvider);
  if (items) c.invalidate(draftItemsProvider);
}

QCoro::Task<void> DraftInventoryScreen::add() {
  QPointer<DraftInventoryScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const bool item = category_.has_value();
  auto asking = showSheetPrompt(this, {.title = item ? t.draftAddItem() : t.draftAddCategory(),
                                       .label = item ? t.draftItemLabel() : t.draftCategoryLabel(),
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("draft-inventory-field")});
  const std::optional<QString> answer = co_await std::move(asking);
  // A dismissed sheet and an empty text both end here, before anything is written.
  if (!self || !answer || answer->isEmpty()) co_return;
  const auto me = container_.read(profileProvider);
  // Two things can be absent: the provider may have no value yet, giving a null pointer, or the
  // value may itself be empty. Both are tested before the profile is read.
  const ProfileValue* v = me.valueOrNull();
  const QString orgId = v && *v ? (*v)->orgId() : QString();
  const DraftsRepository repo = container_.read(draftsRepositoryProvider);
  const QString text = *answer;
  if (item) {
    // Copied out of the member so that the closure given to `write` holds no `this`. Adding an
    // item refreshes the items alone, and adding a category the categories alone.
    const QString categoryId = category_->id;
    auto writing = write(QStringLiteral("draft item add"), [repo, categoryId, text, orgId] {
      return repo.addItem(categoryId, text, orgId);
    }, true, false);
    co_await std::move(writing);
  } else {
    auto writing = write(QStringLiteral("draft category add"), [repo, text, orgId] {
      return repo.addCategory(text, orgId);
    }, false, true);
    co_await std::move(writing);
  }
}

// The strings come by value because they are used again after each sheet, when the caller's own
// may be gone.
QCoro::Task<void> DraftInventoryScreen::openMenu(QString id, QString label) {
  QPointer<DraftInventoryScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const bool item = category_.has_value();
  std::vector<SheetMenuEntry<QString>> entries{
      {.value = QStringLiteral("rename"), .label = t.commonRename(), .glyph = LumoGlyph::pencil,
       .key = QStringLiteral("draft-entry-rename")},
      {.value = QStringLiteral("remove"), .label = t.commonRemove(), .glyph = LumoGlyph::trashBin, .danger = true,
       .key = QStringLiteral("draft-entry-remove")}};
  auto choosing = showSheetMenu<QString>(this, std::move(entries), label);
  const std::optional<QString> chosen = co_await std::move(choosing);
  if (!self || !chosen) co_return;
  const DraftsRepository repo = container_.read(draftsRepositoryProvider);
  // The menu has two entries, so whatever is not `rename` is a removal and goes on to the
  // confirmation below.
  if (*chosen == QStringLiteral("rename")) {
    auto asking = showSheetPrompt(this, {.title = t.commonRename(),
                                         .label = item ? t.draftItemLabel() : t.draftCategoryLabel(),
                                         .initial = label,
                                         .capitalization = Capitalization::sentences,
                                         .fieldKey = QStringLiteral("draft-inventory-field")});
    const std::optional<QString> answer = co_await std::move(asking);
    if (!self || !answer || answer->isEmpty()) co_return;
    const QString text = *answer;
    // Renaming an item refreshes the items (`true, false`); renaming a category refreshes both
    // lists (`true, true`).
    auto writing = item ? write(QStringLiteral("draft item rename"), [repo, id, text] { return repo.renameItem(id, text); },
                                true, false)
                        : write(QStringLiteral("draft category rename"),
                                [repo, id, text] { return repo.renameCategory(id, text); }, true, true);
    co_await std::move(writing);
    co_return;
  }
  auto confirming = showSheetConfirm(this, {.title = item ? t.draftRemoveItemTitle() : t.draftRemoveCategoryTitle(),
                                            .message = item ? t.draftRemoveItemBody() : t.draftRemoveCategoryBody(),
                                            .confirmLabel = t.commonRemove(),
                                            .danger = true});
  const bool confirmed = co_await std::move(confirming);
  // The screen may have closed while the question was up, so a confirmed answer counts only if it
  // is still there.
  if (!self || !confirmed) co_return;
  auto writing = item ? write(QStringLiteral("draft item remove"), [repo, id] { return repo.removeItem(id); }, true, false)
                      : write(QStringLiteral("draft category remove"), [repo, id] { return repo.removeCategory(id); },
                              true, true);
  co_await std::move(writing);
}

}  // namespace app
