// The option lists and the supplies tab of the flats setup.
#include "app/features/housekeeping/ui/screens/admin_flats_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/address_resolver.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/housekeeping/logic/flats_setup_rules.h"
#include "app/core/widgets/housekeeping/widgets/setup_pieces.h"
#include "app/core/money/money.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/setup_look.h"
#include "app/core/time/duration_format.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/reorder_handle.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_select_box.h"
#include "app/core/ui/pickers/frame_pick_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/features/housekeeping/ui/housekeeping_links.h"
#include "app/features/housekeeping/ui/screens/place_setup_screens.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace app {

namespace SL = SetupLook;

namespace {

bool isDuplicate(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const pobi::PostgrestException& e) {
    return e.code == QStringLiteral("23505");
  } catch (...) {
  }
  return false;
}

QWidget* mutedRow(LumoGlyph glyph, const QString& text, const QString& key) {
  auto* row = new QWidget;
  row->setObjectName(key);
  auto* r = new QHBoxLayout(row);
  r->setContentsMargins(12, 12, 12, 12);
  r->setSpacing(12);
  r->addWidget(new FrameGlyphWell(glyph, true));
  r->addWidget(new StyledText(text, [] { return AppType::style(400, 14.5, AppTheme::colors().muted); }), 1);
  return row;
}

// A text button of a list row.
QWidget* textButton(const QString& label, std::function<void()> onTap, const QString& key) {
  auto* text = new StyledText(label, [] { return AppType::style(600, 14, AppTheme::colors().accent); });
  text->setNoWrap(true);
  text->setContentsMargins(10, 8, 10, 8);
  auto* press = new PressFeedback(text, PressKind::pill);
  press->setObjectName(key);
  press->setAccessibleName(label);
  setAccessibleRole(press, QAccessible::Button);
  press->setOnTap(std::move(onTap));
  return press;
}

QCoro::Task<std::optional<QString>> askForLabel(QWidget* context, QString title, QString initial = {},
                                                std::optional<QString> label = {}) {
  auto asking = showSheetPrompt(context, {.title = title,
                                          .label = label,
                                          .initial = initial,
                                          .capitalization = Capitalization::sentences,
                                          .fieldKey = QStringLiteral("setup-label-field")});
  std::optional<QString> text = co_await std::move(asking);
  if (text && text->isEmpty()) text.reset();
  co_return text;
}

// One box of the "which flats" sheet: picks a type or a setup, then rebuilds the sheet.
QCoro::Task<void> pickComboOption(QPointer<QWidget> guard, pobi::ProviderContainer* c,
                                  std::shared_ptr<LinenRuleKey> chosen, std::shared_ptr<std::function<void()>> rebuild,
                                  FlatOptionKind kind) {
  if (!guard) co_return;
  const AppLocalizations& t = uiTexts(guard);
  std::vector<FramePickItem> items;
  for (const FlatOption& o : c->read(flatOptionsProvider(kind)).valueOr({}))
    if (o.active) items.push_back({.id = o.id, .label = o.label, .key = QStringLiteral("linen-combo-") + o.id});
  const std::optional<QString> current = kind == FlatOptionKind::type ? chosen->typeOptionId : chosen->numberOptionId;
  auto picking = showFramePickSheet(guard, std::move(items), flatOptionCaption(kind, t),
                                    {.current = current, .noneKey = QStringLiteral("linen-combo-none"),
                                     .noneLabel = t.flatOptionNotSet()});
  const std::optional<QString> picked = co_await std::move(picking);
  if (!picked || !guard) co_return;
  const std::optional<QString> value = picked->isEmpty() ? std::nullopt : std::optional<QString>(*picked);
  (kind == FlatOptionKind::type ? chosen->typeOptionId : chosen->numberOptionId) = value;
  if (*rebuild) (*rebuild)();
}

// An option write that failed: the name is taken, or else it is reported under `what` and told with
// `otherwise` (by default, why it could not be saved).
void optionWriteFailed(QWidget* card, const std::exception_ptr& failure, const QString& label, const QString& what,
                       const std::optional<QString>& otherwise = std::nullopt) {
  const AppLocalizations& t = uiTexts(card);
  if (isDuplicate(failure)) {
    AppFeedback::error(card, t.flatsDuplicateOption(label));
    return;
  }
  CrashReporting::report(what, failure);
  AppFeedback::error(card, otherwise.value_or(t.commonCouldNotSave(failureReason(t, failure))));
}

// The sets or items of a sheet's working lines; a change is kept there and the sheet built again.
LinenLinesEditor* workingLinesEditor(const std::shared_ptr<QList<LineEdit>>& working, const QList<LineChoice>& choices,
                                     const std::function<void()>& rebuild, const QString& empty, const QString& none,
                                     const QString& addLabel) {
  return new LinenLinesEditor({.lines = *working,
                               .choices = choices,
                               .onChanged = [working, rebuild](QList<LineEdit> next) {
                                 *working = std::move(next);
                                 rebuild();
                               },
                               .emptyText = empty,
                               .noChoicesText = none,
                               .addLabel = addLabel});
}

}  // namespace

// ---- one option list

OptionListCard::OptionListCard(pobi::ProviderContainer& providers, FlatOptionKind kind, QWidget* parent)
    : QWidget(parent), providers_(providers), kind_(kind) {
  setObjectName(QStringLiteral("option-list-") + flatOptionKindName(kind));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  reorder_ = new OptimisticReorder(
      [this](QStringList ids) -> QCoro::Task<void> {
        auto saving = saveOrder(ids);
        co_await std::move(saving);
      },
      this);
  connect(reorder_, &OptimisticReorder::changed, this, [this] { render(); });
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

std::optional<QString> OptionListCard::subtitleOf(const FlatOption& option, const QList<ChecklistSet>& sets,
                                                  const AppLocalizations& t) {
  QStringList parts;
  if (option.kind == FlatOptionKind::type) {
    if (option.cleanPrice) parts << t.flatTypePriceShown(moneyIn(t, *option.cleanPrice));
    if (option.maxMinutes) parts << t.flatTypeUsualTimeShown(formatDuration(t, *option.maxMinutes, true));
  }
  if (option.kind == FlatOptionKind::building) {
    const QString address = option.address.value_or(QString()).trimmed();
    parts << (address.isEmpty() ? t.flatBuildingNoAddress() : address);
  }
  if (option.checklistSetId)
    for (const ChecklistSet& s : sets)
      if (s.id == *option.checklistSetId) parts << t.checklistSetUsing(s.name);
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral(" · "));
}

void OptionListCard::invalidateOptions() {
  providers_.invalidate(flatOptionsProvider(kind_));
  providers_.invalidate(flatOptionsByIdProvider);
}

void OptionListCard::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto options = watch_->watch(flatOptionsProvider(kind_));
  const auto sets = watch_->watch(checklistSetsProvider);
  const QList<FlatOption> all = options.valueOr({});
  QList<FlatOption> active, removed;
  for (const FlatOption& o : all) (o.active ? active : removed) << o;
  QStringList ids;
  QHash<QString, FlatOption> byId;
  for (const FlatOption& o : active) ids << o.id, byId.insert(o.id, o);
  if (!reorder_->localOrder() || !options.isLoading()) {
    const QSignalBlocker quiet(reorder_);
    reorder_->setItems(ids);
  }
  QPointer<OptionListCard> self(this);
  const QString kindName = flatOptionKindName(kind_);
  std::vector<QWidget*> rows;
  if (!options.hasValue() && !options.hasError()) {
    auto* wrap = new QWidget;
    auto* wl = new QVBoxLayout(wrap);
    wl->setContentsMargins(12, 12, 12, 12);
    wl->addWidget(new SkeletonList(1, SL::kOptionSkeleton, AsyncLoadingShape::rows));
    rows.push_back(wrap);
  } else if (all.isEmpty()) {
    rows.push_back(mutedRow(LumoGlyph::tag, t.flatsNothingHereYet(), QStringLiteral("option-empty-") + kindName));
  }
  const QStringList shown = reorder_->shownIds();
  auto handles = std::make_shared<std::vector<QWidget*>>();
  const int n = int(shown.size());
  for (int i = 0; i < n; ++i) {
    const FlatOption option = byId.value(shown[i]);
    auto* handle = new ReorderHandle(
        QStringLiteral("option-drag-") + option.id, option.label,
        [self, i, n](int step) {
          const int to = i + step;
          if (self && to >= 0 && to < n) self->reorder_->move(i, to);
        },
        [self, i, handles](QPoint global) {
          const int to = rowIndexAt(*handles, global);
          if (self && to != i) self->reorder_->move(i, to);
        });
    auto* row = new FrameRow({.title = option.label,
                              .line = subtitleOf(option, sets.valueOr({}), t),
                              .leading = handle,
                              .trailing = setupGlyphButton(option.label, LumoGlyph::moreHorizontal,
                                                           [self, option] { if (self) [[maybe_unused]] auto m = self->menu(option); },
                                                           18, QStringLiteral("option-menu-") + option.id),
                              .key = option.id});
    handles->push_back(row);
    rows.push_back(row);
  }
  if (!removed.isEmpty()) {
    auto* heading = new StyledText(t.flatOptionsRemovedHeading().toUpper(), [] { return AppType::sectionLabel(); });
    heading->setContentsMargins(14, 10, 14, 4);
    rows.push_back(heading);
    for (const FlatOption& option : removed) {
      auto* row = new QWidget;
      row->setObjectName(QStringLiteral("option-removed-") + option.id);
      auto* r = new QHBoxLayout(row);
      r->setContentsMargins(14, 4, 6, 4);
      r->setSpacing(6);
      r->addWidget(new StyledText(option.label, [] { return AppType::style(400, 15); }), 1);
      r->addWidget(textButton(t.flatsPutBack(),
                              [self, option] { if (self) [[maybe_unused]] auto a = self->setActive(option, true); },
                              QStringLiteral("option-put-back-") + option.id));
      r->addWidget(setupGlyphButton(t.commonDelete(), LumoGlyph::binOpen,
                                    [self, option] { if (self) [[maybe_unused]] auto d = self->deleteForGood(option); },
                                    19, QStringLiteral("option-delete-") + option.id, AppTheme::colors().danger));
      rows.push_back(row);
    }
  }
  const int count = int(all.size());
  auto* card = new FrameListCard({.rows = rows,
                                  .title = flatOptionCaption(kind_, t),
                                  .onAdd = [self, count] { if (self) [[maybe_unused]] auto a = self->add(count); },
                                  .addLabel = t.commonAdd(),
                                  .addKey = QStringLiteral("option-add-") + kindName});
  if (card_) layout()->removeWidget(card_), card_->hide(), card_->deleteLater();
  card_ = card;
  layout()->addWidget(card);
}

QCoro::Task<void> OptionListCard::saveOrder(QStringList ids) {
  pobi::ProviderContainer* c = &providers_;
  const FlatOptionKind kind = kind_;
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  auto saving = repo.reorderFlatOptions(ids);
  co_await std::move(saving);
  c->invalidate(flatOptionsProvider(kind));
  auto reading = c->future(flatOptionsProvider(kind));
  (void)co_await std::move(reading);
}

QCoro::Task<void> OptionListCard::add(int sortOrder) {
  QPointer<OptionListCard> self(this);
  const AppLocalizations& t = uiTexts(this);
  const std::optional<QString> orgId = setupOrgOf(providers_);
  if (!orgId) co_return;
  auto asking = askForLabel(this, t.flatsNewOption(flatOptionCaption(kind_, t)));
  const std::optional<QString> label = co_await std::move(asking);
  if (!label || !self) co_return;
  const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
  std::exception_ptr failure;
  try {
    auto adding = repo.addFlatOption(kind_, *label, *orgId, sortOrder);
    (void)co_await std::move(adding);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    optionWriteFailed(self, failure, *label, QStringLiteral("flat option add"), uiTexts(self).flatOptionAddFailed());
    co_return;
  }
  invalidateOptions();
}

QCoro::Task<void> OptionListCard::setActive(FlatOption option, bool active) {
  QPointer<OptionListCard> self(this);
  const AppLocalizations& t = uiTexts(this);
  if (!active) {
    auto asking = showSheetConfirm(this, {.title = t.flatsRemoveOptionTitle(option.label),
                                          .message = t.flatsRemoveOptionBody(),
                                          .confirmLabel = t.commonRemove()});
    if (!co_await std::move(asking) || !self) co_return;
  }
  const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
  std::exception_ptr failure;
  try {
    auto writing = repo.setFlatOptionActive(active, option.id);
    co_await std::move(writing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    optionWriteFailed(self, failure, option.label, QStringLiteral("flat option set active"));
    co_return;
  }
  invalidateOptions();
}

QCoro::Task<void> OptionListCard::deleteForGood(FlatOption option) {
  QPointer<OptionListCard> self(this);
  ToastHost* messenger = ToastHost::of(this);
  const AppLocalizations& t = uiTexts(this);
  const QString failed = t.flatsDeleteChecklistFailed();
  auto asking = showSheetConfirm(this, {.title = t.flatsDeleteOptionTitle(option.label),
                                        .message = t.flatsDeleteOptionBody(),
                                        .confirmLabel = t.commonDelete(),
                                        .danger = true});
  if (!co_await std::move(asking)) co_return;
  pobi::ProviderContainer* c = &providers_;
  const FlatOptionKind kind = kind_;
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  try {
    auto deleting = repo.deleteFlatOption(option.id);
    co_await std::move(deleting);
  } catch (...) {
    if (messenger) AppFeedback::withMessenger(messenger, failed, FeedbackKind::error);
    co_return;
  }
  c->invalidate(flatOptionsProvider(kind));
  c->invalidate(flatOptionsByIdProvider);
  c->invalidate(flatsProvider);
  c->invalidate(linenRulesProvider);
}

QCoro::Task<void> OptionListCard::menu(FlatOption option) {
  QPointer<OptionListCard> self(this);
  const AppLocalizations& t = uiTexts(this);
  const FlatOptionKind k = option.kind;
  std::vector<SheetMenuEntry<QString>> entries;
  entries.push_back({.value = QStringLiteral("rename"), .label = t.commonRename(), .glyph = LumoGlyph::pencil, .key = QStringLiteral("menu-rename")});
  if (k == FlatOptionKind::type) {
    entries.push_back({.value = QStringLiteral("usual-time"), .label = t.flatTypeUsualTime(), .glyph = LumoGlyph::clock, .key = QStringLiteral("menu-usual-time")});
    entries.push_back({.value = QStringLiteral("price"), .label = t.flatTypePriceTitle(), .glyph = LumoGlyph::banknote, .key = QStringLiteral("menu-price")});
  }
  if (k == FlatOptionKind::building) {
    entries.push_back({.value = QStringLiteral("address"), .label = t.flatBuildingAddress(), .glyph = LumoGlyph::pin, .key = QStringLiteral("menu-address")});
    entries.push_back({.value = QStringLiteral("supplies"), .label = t.flatMenuLinen(), .glyph = LumoGlyph::bed, .key = QStringLiteral("menu-supplies")});
    entries.push_back({.value = QStringLiteral("history"), .label = t.commonHistory(), .glyph = LumoGlyph::historyClock, .key = QStringLiteral("menu-history")});
  }
  if (k != FlatOptionKind::number)
    entries.push_back({.value = QStringLiteral("checklist"), .label = t.checklistSetLabel(), .glyph = LumoGlyph::listTicks, .key = QStringLiteral("menu-checklist")});
  entries.push_back({.value = QStringLiteral("remove"), .label = t.commonRemove(), .glyph = LumoGlyph::minusCircle,
                     .danger = true, .key = QStringLiteral("menu-remove")});
  auto asking = showSheetMenu<QString>(this, std::move(entries), option.label);
  const std::optional<QString> chosen = co_await std::move(asking);
  if (!chosen || !self) co_return;
  const QString v = *chosen;
  if (v == QLatin1String("rename")) {
    auto doing = rename(option);
    co_await std::move(doing);
  } else if (v == QLatin1String("usual-time")) {
    auto doing = setUsualTime(option);
    co_await std::move(doing);
  } else if (v == QLatin1String("price")) {
    auto doing = setPrice(option);
    co_await std::move(doing);
  } else if (v == QLatin1String("address")) {
    auto doing = setAddress(option);
    co_await std::move(doing);
  } else if (v == QLatin1String("supplies")) {
    auto opening = pushPage(this, new BuildingLinenScreen(providers_, option), namedTitle(option.label));
    co_await std::move(opening);
  } else if (v == QLatin1String("history")) {
    if (!placeHistoryOpener()) co_return;
    auto opening = placeHistoryOpener()(this, providers_, std::nullopt, option.id);
    co_await std::move(opening);
  } else if (v == QLatin1String("checklist")) {
    auto doing = setChecklist(option);
    co_await std::move(doing);
  } else if (v == QLatin1String("remove")) {
    auto doing = setActive(option, false);
    co_await std::move(doing);
  }
}

QCoro::Task<void> OptionListCard::rename(FlatOption option) {
  QPointer<OptionListCard> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = askForLabel(this, t.commonRename(), option.label);
  const std::optional<QString> label = co_await std::move(asking);
  if (!label || *label == option.label || !self) co_return;
  const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
  std::exception_ptr failure;
  try {
    auto writing = repo.renameFlatOption(option.id, *label);
    co_await std::move(writing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    optionWriteFailed(self, failure, *label, QStringLiteral("flat option rename"));
    co_return;
  }
  invalidateOptions();
  providers_.invalidate(flatsProvider);
}

QCoro::Task<void> OptionListCard::setUsualTime(FlatOption option) {
  QPointer<OptionListCard> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetPrompt(this, {.title = t.flatTypeUsualTimeTitle(),
                                       .body = t.flatTypeUsualTimeBody(),
                                       .label = t.flatTypeUsualTimeTitle(),
                                       .initial = option.maxMinutes ? QString::number(*option.maxMinutes) : QString(),
                                       .keyboardType = KeyboardKind::number,
                                       .suffixText = QStringLiteral("min"),
                                       .fieldKey = QStringLiteral("option-usual-time-field"),
                                       .validate = [&t](const QString& text) { return usualTimeError(text, t); }});
  const std::optional<QString> text = co_await std::move(asking);
  if (!text || !self) co_return;
  const std::optional<int> minutes = text->isEmpty() ? std::nullopt : std::optional<int>(text->toInt());
  const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
  auto saving = setupWrite(self.data(), std::nullopt, [&]() -> QCoro::Task<void> {
    auto writing = repo.setFlatOptionMaxMinutes(option.id, minutes);
    co_await std::move(writing);
  });
  if (!co_await std::move(saving)) co_return;
  if (self) invalidateOptions();
}

QCoro::Task<void> OptionListCard::setPrice(FlatOption option) {
  QPointer<OptionListCard> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetPrompt(this, {.title = t.flatTypePriceTitle(),
                                       .body = t.flatTypePriceBody(),
                                       .label = t.flatTypePriceTitle(),
                                       .initial = option.cleanPrice ? penceToDecimalString(*option.cleanPrice) : QString(),
                                       .keyboardType = KeyboardKind::decimal,
                                       .suffixText = OrgMoney::symbol(),
                                       .fieldKey = QStringLiteral("option-price-field"),
                                       .validate = [&t](const QString& text) { return priceError(text, t); }});
  const std::optional<QString> text = co_await std::move(asking);
  if (!text || !self) co_return;
  const std::optional<qint64> pence = text->isEmpty() ? std::nullopt : parsePounds(*text);
  const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
  auto saving = setupWrite(self.data(), std::nullopt, [&]() -> QCoro::Task<void> {
    auto writing = repo.setFlatOptionPrice(option.id, pence);
    co_await std::move(writing);
  });
  if (!co_await std::move(saving)) co_return;
  if (self) invalidateOptions();
}

QCoro::Task<void> OptionListCard::setAddress(FlatOption option) {
  QPointer<OptionListCard> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetPrompt(this, {.title = t.flatBuildingAddressTitle(),
                                       .body = t.flatBuildingAddressBody(),
                                       .label = t.flatBuildingAddress(),
                                       .initial = option.address.value_or(QString()),
                                       .capitalization = Capitalization::words,
                                       .fieldKey = QStringLiteral("option-address-field")});
  const std::optional<QString> text = co_await std::move(asking);
  if (!text || !self) co_return;
  pobi::ProviderContainer* c = &providers_;
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  const std::shared_ptr<const AddressResolver> resolver = c->read(addressResolverProvider);
  auto saving = setupWrite(self.data(), QStringLiteral("building address"), [&]() -> QCoro::Task<void> {
    std::optional<ResolvedAddress> resolved;
    if (!text->isEmpty()) {
      auto resolving = resolver->resolve(*text);
      resolved = co_await std::move(resolving);
    }
    auto writing = repo.setFlatOptionAddress(option.id, resolved);
    co_await std::move(writing);
  });
  if (!co_await std::move(saving)) co_return;
  c->invalidate(flatOptionsProvider(option.kind));
  c->invalidate(flatOptionsByIdProvider);
  c->invalidate(flatsProvider);
}

QCoro::Task<void> OptionListCard::setChecklist(FlatOption option) {
  QPointer<OptionListCard> self(this);
  const AppLocalizations& t = uiTexts(this);
  const QString target = option.kind == FlatOptionKind::building ? QStringLiteral("building") : QStringLiteral("flat");
  std::vector<SheetMenuEntry<QString>> entries{
      {.value = QString(), .label = t.checklistSetDefault(), .key = QStringLiteral("option-checklist-default")}};
  for (const ChecklistSet& s : providers_.read(checklistSetsProvider).valueOr({}))
    if (s.target == target)
      entries.push_back({.value = s.id, .label = s.name, .key = QStringLiteral("option-checklist-") + s.id});
  auto asking = showSheetMenu<QString>(this, std::move(entries), t.checklistSetPick());
  const std::optional<QString> chosen = co_await std::move(asking);
  if (!chosen || !self) co_return;
  const std::optional<QString> setId = chosen->isEmpty() ? std::nullopt : std::optional<QString>(*chosen);
  const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
  auto saving = setupWrite(self.data(), QStringLiteral("flat option checklist"), [&]() -> QCoro::Task<void> {
    auto writing = repo.setFlatOptionChecklistSet(option.id, setId);
    co_await std::move(writing);
  });
  if (!co_await std::move(saving)) co_return;
  if (self) invalidateOptions();
}

// ---- the supplies tab

LinenRulesTab::LinenRulesTab(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("linen-rules-tab"));
  const AppLocalizations& t = uiTexts(this);
  QWidget* column = ShellPages::scrolledColumn(this, QStringLiteral("linen-rules-scroll"));
  column_ = new QVBoxLayout(column);
  column_->setContentsMargins(SL::kListSide, SL::kListTop, SL::kListSide, 120);
  column_->addStretch(1);
  foot_ = new FootPill(t.linenAddRule(), [this] { [[maybe_unused]] auto adding = addRule(); }, LumoGlyph::plus,
                       QStringLiteral("linen-add-rule"), true, this);
  if (auto* fade = foot_->findChild<QWidget*>(QStringLiteral("foot-pill-fade"))) fade->setAutoFillBackground(false);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void LinenRulesTab::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  foot_->pinToFoot();
}

void LinenRulesTab::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto rules = watch_->watch(linenRulesProvider);
  const auto types = watch_->watch(flatOptionsProvider(FlatOptionKind::type));
  const auto numbers = watch_->watch(flatOptionsProvider(FlatOptionKind::number));
  const auto sets = watch_->watch(linenSetsProvider);
  const auto contents = watch_->watch(linenSetContentsProvider);
  const auto items = watch_->watch(stockItemsProvider);
  QHash<QString, QString> optionLabels, setNames, itemNames;
  for (const FlatOption& o : types.valueOr({}) + numbers.valueOr({})) optionLabels.insert(o.id, o.label);
  for (const LinenSet& s : sets.valueOr({})) setNames.insert(s.id, s.name);
  for (const StockItem& i : items.valueOr({})) itemNames.insert(i.id, i.name);
  QPointer<LinenRulesTab> self(this);

  auto* body = new QWidget;
  auto* l = new QVBoxLayout(body);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  // The sets.
  std::vector<QWidget*> setRows;
  const QList<LinenSet> allSets = sets.valueOr({});
  const LinenSetContents setContents = contents.valueOr({});
  for (const LinenSet& s : allSets) {
    if (!s.active) continue;
    QList<LinenLine> inside;
    for (const LinenSetItem& item : setContents.value(s.id)) inside << LinenLine{item.itemId, item.quantity};
    const QString line = inside.isEmpty() ? t.linenContentsNotSpecified() : linesText(inside, itemNames, t.linenRemovedItem());
    const LinenSet set = s;
    setRows.push_back(new FrameRow({.title = s.name,
                                    .line = line,
                                    .leading = new FrameGlyphWell(LumoGlyph::bed),
                                    .trailing = setupGlyphButton(s.name, LumoGlyph::moreVertical,
                                                                 [self, set] { if (self) [[maybe_unused]] auto m = self->setMenu(set); },
                                                                 18, QStringLiteral("linen-set-menu-") + s.id),
                                    .key = QStringLiteral("linen-set-") + s.id}));
  }
  if (setRows.empty()) setRows.push_back(mutedRow(LumoGlyph::bed, t.linenNoSets(), QStringLiteral("linen-no-sets")));
  const int setCount = int(allSets.size());
  l->addWidget(new FrameListCard({.rows = setRows,
                                  .title = t.linenSetsHeading(),
                                  .subtitle = t.linenSetsBlurb(),
                                  .onAdd = [self, setCount] { if (self) [[maybe_unused]] auto a = self->addSet(setCount); },
                                  .addLabel = t.commonAdd(),
                                  .addKey = QStringLiteral("linen-set-add")}));
  l->addSpacing(22);
  auto* heading = new StyledText(t.linenRulesHeading(), [] { return AppType::style(800, 16.5); });
  heading->setContentsMargins(4, 0, 4, 0);
  l->addWidget(heading);
  l->addSpacing(3);
  auto* blurbText = new StyledText(t.linenRulesBlurb(), [] { return AppType::style(400, 13.5, AppTheme::colors().muted); });
  blurbText->setContentsMargins(4, 0, 4, 0);
  l->addWidget(blurbText);
  l->addSpacing(12);
  // The rules, by caption.
  QList<QPair<QString, LinenRuleKey>> keyed;
  const LinenRules ruleMap = rules.valueOr({});
  for (auto it = ruleMap.cbegin(); it != ruleMap.cend(); ++it) keyed << qMakePair(ruleCaption(it.key(), optionLabels, t), it.key());
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<QWidget*> ruleRows;
  for (const auto& [caption, key] : keyed) {
    const LinenRuleKey k = key;
    const QString c = caption;
    ruleRows.push_back(new FrameRow({.title = caption,
                                     .line = linesText(ruleMap.value(key), setNames, t.linenRemovedSet()),
                                     .trailing = setupGlyphButton(caption, LumoGlyph::moreVertical,
                                                                  [self, k, c] { if (self) [[maybe_unused]] auto m = self->ruleMenu(k, c); },
                                                                  18, QStringLiteral("linen-rule-menu-") + caption),
                                     .onTap = [self, k, c] { if (self) [[maybe_unused]] auto e = self->edit(k, c); },
                                     .key = QStringLiteral("linen-rule-") + caption}));
  }
  if (ruleRows.empty()) ruleRows.push_back(mutedRow(LumoGlyph::bed, t.linenNoRules(), QStringLiteral("linen-no-rules")));
  l->addWidget(new FrameListCard({.rows = ruleRows}));
  swapSetupBody(column_, body_, body);
}

QCoro::Task<void> LinenRulesTab::ruleMenu(LinenRuleKey key, QString caption) {
  QPointer<LinenRulesTab> self(this);
  const AppLocalizations& t = uiTexts(this);
  std::vector<SheetMenuEntry<QString>> entries{
      {.value = QStringLiteral("edit"), .label = t.commonEdit(), .glyph = LumoGlyph::pencil, .key = QStringLiteral("menu-edit")},
      {.value = QStringLiteral("remove"), .label = t.commonRemove(), .glyph = LumoGlyph::trashBin, .danger = true, .key = QStringLiteral("menu-remove")}};
  auto asking = showSheetMenu<QString>(this, std::move(entries));
  const std::optional<QString> chosen = co_await std::move(asking);
  if (!chosen || !self) co_return;
  if (*chosen == QLatin1String("edit")) {
    auto editing = edit(key, caption);
    co_await std::move(editing);
  } else {
    auto removing = removeRule(key, caption);
    co_await std::move(removing);
  }
}

QCoro::Task<void> LinenRulesTab::addRule() {
  QPointer<LinenRulesTab> self(this);
  auto picking = pickCombination();
  const std::optional<LinenRuleKey> key = co_await std::move(picking);
  if (!key || !self) co_return;
  QHash<QString, QString> labels;
  for (FlatOptionKind kind : {FlatOptionKind::type, FlatOptionKind::number})
    for (const FlatOption& o : providers_.read(flatOptionsProvider(kind)).valueOr({})) labels.insert(o.id, o.label);
  auto editing = edit(*key, ruleCaption(*key, labels, uiTexts(this)));
  co_await std::move(editing);
}

QCoro::Task<std::optional<LinenRuleKey>> LinenRulesTab::pickCombination() {
  const AppLocalizations& t = uiTexts(this);
  auto chosen = std::make_shared<LinenRuleKey>();
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("linen-combo-sheet"));
  auto* col = new QVBoxLayout(sheet);
  col->setContentsMargins(20, 16, 20, 20);
  col->setSpacing(12);
  QPointer<QWidget> guard(sheet);
  col->addWidget(new GlassSheetHeader({.title = t.linenWhichFlats(), .closeKey = QStringLiteral("linen-combo-close")}));
  auto* boxes = new QWidget;
  auto* bl = new QVBoxLayout(boxes);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(10);
  col->addWidget(boxes);
  pobi::ProviderContainer* c = &providers_;
  auto rebuild = std::make_shared<std::function<void()>>();
  *rebuild = [bl, c, chosen, rebuild, guard]() {
    while (QLayoutItem* item = bl->takeAt(0)) {
      if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
      delete item;
    }
    for (FlatOptionKind kind : {FlatOptionKind::type, FlatOptionKind::number}) {
      const std::optional<QString>& id = kind == FlatOptionKind::type ? chosen->typeOptionId : chosen->numberOptionId;
      QString label;
      for (const FlatOption& o : c->read(flatOptionsProvider(kind)).valueOr({}))
        if (id && o.id == *id) label = o.label;
      const AppLocalizations& tt = uiTexts(bl->parentWidget());
      bl->addWidget(new GlassSelectBox(
          {.label = flatOptionCaption(kind, tt),
           .value = label.isEmpty() ? tt.flatOptionNotSet() : label,
           .valueSet = !label.isEmpty(),
           .onTap = [c, chosen, rebuild, guard, kind] {
             [[maybe_unused]] auto p = pickComboOption(guard, c, chosen, rebuild, kind);
           },
           .tapKey = kind == FlatOptionKind::type ? QStringLiteral("linen-combo-type") : QStringLiteral("linen-combo-number")}));
    }
  };
  (*rebuild)();
  col->addSpacing(6);
  auto* buttons = new QWidget;
  auto* br = new QHBoxLayout(buttons);
  br->setContentsMargins(0, 0, 0, 0);
  br->setSpacing(10);
  br->addWidget(new GlassSheetButton({.label = t.commonCancel(),
                                      .onPressed = [guard] { if (guard) popSheet(guard); },
                                      .key = QStringLiteral("linen-combo-cancel")}),
                1);
  br->addWidget(new GlassSheetButton({.label = t.commonNext(),
                                      .onPressed = [guard] { if (guard) popSheet(guard, QVariant(true)); },
                                      .primary = true,
                                      .key = QStringLiteral("linen-combo-next")}),
                1);
  col->addWidget(buttons);
  auto showing = showLiquidGlassSheet<bool>(this, sheet);
  const std::optional<bool> next = co_await std::move(showing);
  *rebuild = nullptr;
  if (!next.value_or(false)) co_return std::nullopt;
  co_return *chosen;
}

QCoro::Task<void> LinenRulesTab::edit(LinenRuleKey key, QString caption) {
  QPointer<LinenRulesTab> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto working = std::make_shared<QList<LineEdit>>(lineEditsOf(providers_.read(linenRulesProvider).valueOr({}).value(key)));
  QList<LineChoice> choices;
  for (const LinenSet& s : providers_.read(linenSetsProvider).valueOr({}))
    if (s.active) choices << LineChoice{s.id, s.name};
  const QString empty = t.linenNoSetsOnRule(), none = t.linenMakeSetFirstAbove(), addLabel = t.linenAddSet();
  auto asking = linesSheet(
      this, t.commonSave(),
      [working, choices, empty, none, addLabel](std::function<void()> rebuild) -> QWidget* {
        return workingLinesEditor(working, choices, rebuild, empty, none, addLabel);
      },
      caption);
  if (!co_await std::move(asking) || !self) co_return;
  auto writing = write(key, linenLinesOf(*working), uiTexts(this).linenRuleSaveFailed());
  co_await std::move(writing);
}

QCoro::Task<void> LinenRulesTab::removeRule(LinenRuleKey key, QString caption) {
  QPointer<LinenRulesTab> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.linenRemoveRuleTitle(caption),
                                        .message = t.linenRemoveRuleBody(),
                                        .confirmLabel = t.commonRemove(),
                                        .danger = true});
  if (!co_await std::move(asking) || !self) co_return;
  auto writing = write(key, {}, t.linenRuleRemoveFailed());
  co_await std::move(writing);
}

QCoro::Task<void> LinenRulesTab::write(LinenRuleKey key, QList<LinenLine> lines, QString failure) {
  QPointer<LinenRulesTab> self(this);
  const std::optional<QString> orgId = setupOrgOf(providers_);
  if (!orgId) {
    AppFeedback::info(this, uiTexts(this).linenStillLoading());
    co_return;
  }
  pobi::ProviderContainer* c = &providers_;
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  try {
    auto writing = repo.setLinenRule(lines, key.numberOptionId, *orgId, key.typeOptionId);
    co_await std::move(writing);
  } catch (...) {
    if (self) AppFeedback::error(self, failure);
    co_return;
  }
  c->invalidate(linenRulesProvider);
}

QCoro::Task<void> LinenRulesTab::addSet(int sortOrder) {
  QPointer<LinenRulesTab> self(this);
  const AppLocalizations& t = uiTexts(this);
  const std::optional<QString> orgId = setupOrgOf(providers_);
  if (!orgId) co_return;
  auto asking = askForLabel(this, t.linenNewSet(), {}, t.linenSetNameHint());
  const std::optional<QString> name = co_await std::move(asking);
  if (!name || !self) co_return;
  pobi::ProviderContainer* c = &providers_;
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  try {
    auto adding = repo.addLinenSet(*name, *orgId, sortOrder);
    (void)co_await std::move(adding);
  } catch (...) {
    if (self) AppFeedback::error(self, uiTexts(self).linenDuplicateSet(*name));
    co_return;
  }
  c->invalidate(linenSetsProvider);
}

QCoro::Task<void> LinenRulesTab::setMenu(LinenSet set) {
  QPointer<LinenRulesTab> self(this);
  const AppLocalizations& t = uiTexts(this);
  std::vector<SheetMenuEntry<QString>> entries{
      {.value = QStringLiteral("contents"), .label = t.linenWhatsInIt(), .glyph = LumoGlyph::stockBox, .key = QStringLiteral("menu-contents")},
      {.value = QStringLiteral("rename"), .label = t.commonRename(), .glyph = LumoGlyph::pencil, .key = QStringLiteral("menu-rename")},
      {.value = QStringLiteral("remove"), .label = t.commonRemove(), .glyph = LumoGlyph::trashBin, .danger = true, .key = QStringLiteral("menu-remove")}};
  auto asking = showSheetMenu<QString>(this, std::move(entries));
  const std::optional<QString> chosen = co_await std::move(asking);
  if (!chosen || !self) co_return;
  pobi::ProviderContainer* c = &providers_;
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  if (*chosen == QLatin1String("contents")) {
    auto editing = editContents(set);
    co_await std::move(editing);
  } else if (*chosen == QLatin1String("rename")) {
    auto naming = askForLabel(this, t.commonRename(), set.name, t.linenSetNameHint());
    const std::optional<QString> name = co_await std::move(naming);
    if (!name) co_return;
    auto writing = repo.renameLinenSet(set.id, *name);
    co_await std::move(writing);
    c->invalidate(linenSetsProvider);
  } else {
    // Taken off at once: rules and lists that name it keep their lines.
    auto writing = repo.setLinenSetActive(set.id);
    co_await std::move(writing);
    c->invalidate(linenSetsProvider);
  }
}

QCoro::Task<void> LinenRulesTab::editContents(LinenSet set) {
  QPointer<LinenRulesTab> self(this);
  const AppLocalizations& t = uiTexts(this);
  pobi::ProviderContainer* c = &providers_;
  auto working = std::make_shared<QList<LineEdit>>();
  for (const LinenSetItem& item : c->read(linenSetContentsProvider).valueOr({}).value(set.id))
    *working << LineEdit{item.itemId, item.quantity};
  const QList<StockItem> stock = c->read(stockItemsProvider).valueOr({});
  const QString empty = t.linenNotSpecified(), none = t.linenAddStockFirst(), addLabel = t.linenAddItem();
  auto asking = linesSheet(
      this, t.commonSave(),
      [working, stock, empty, none, addLabel](std::function<void()> rebuild) -> QWidget* {
        // Items on the general list, and any already in the set.
        QSet<QString> inSet;
        for (const LineEdit& l : *working) inSet.insert(l.id);
        QList<LineChoice> choices;
        for (const StockItem& i : stock)
          if (i.active && (i.general || inSet.contains(i.id))) choices << LineChoice{i.id, i.name};
        return workingLinesEditor(working, choices, rebuild, empty, none, addLabel);
      },
      t.linenWhatIsIn(set.name), t.linenContentsOptional());
  if (!co_await std::move(asking) || !self) co_return;
  QList<SetItemQuantity> items;
  for (const LineEdit& l : *working) items << SetItemQuantity{l.id, l.quantity};
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  auto writing = repo.setLinenSetContents(items, set.orgId, set.id);
  co_await std::move(writing);
  c->invalidate(linenSetContentsProvider);
}

}  // namespace app
