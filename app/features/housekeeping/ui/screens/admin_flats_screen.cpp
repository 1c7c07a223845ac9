/*
 * Builds the setup page for flats: a tab bar over stacked pages for the flat list, the checklist
 * sets, the linen rules and the option lists. Adding or editing a flat runs through editFlat,
 * which loads the choices, shows the form over a shared FlatForm, and resolves the address and
 * writes once the sheet has closed with true. A successful write ends by invalidating the provider
 * it changed, and the tabs that watch that provider draw their body anew. Waiting work runs in
 * QCoro coroutines that can outlast the widget that started them, so widgets are held in a
 * QPointer and tested after a wait, while the provider container is reached through a plain
 * pointer and has to outlive the work.
 */
#include "app/features/housekeeping/ui/screens/admin_flats_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/address_resolver.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/housekeeping/data/round_refusal.h"
#include "app/core/domain/housekeeping/logic/flat_bulk.h"
#include "app/core/domain/housekeeping/logic/flats_setup_rules.h"
#include "app/core/widgets/housekeeping/widgets/setup_pieces.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/setup_look.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/glass_select_box.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/pickers/frame_pick_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/closest_name.h"
#include "app/core/util/failure_reason.h"
#include "app/features/housekeeping/logic/flat_search.h"
#include "app/features/housekeeping/ui/housekeeping_links.h"
#include "app/features/housekeeping/ui/screens/place_setup_screens.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace app {

namespace SL = SetupLook;

namespace {

// The style is handed over as a function, not a value, so the theme colour is looked up when the
// function is called instead of being fixed when the text is built. The two helpers below do the
// same.
StyledText* blurb(const QString& text) {
  return new StyledText(text, [] { return AppType::style(400, 13.5, AppTheme::colors().muted); });
}

StyledText* fieldLabel(const QString& text) {
  return new StyledText(text, [] { return AppType::style(600, 13, AppTheme::colors().softInk); });
}

// The key becomes the object name, which is how a particular help line can be found among the
// form's widgets.
StyledText* helpLine(const QString& text, const QString& key) {
  auto* line = new StyledText(text, [] { return AppType::style(400, 12.5, AppTheme::colors().muted); });
  line->setObjectName(key);
  return line;
}

// Turns blank input into no value, so a cleared field is written as absent and not as an empty
// string. For example "  " gives none and " 12 B " gives "12 B".
std::optional<QString> optionalText(const QString& text) {
  const QString trimmed = text.trimmed();
  return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The building option of that id as last read; none while not read, or when unknown.
std::optional<FlatOption> buildingOption(pobi::ProviderContainer& providers, const std::optional<QString>& id) {
  if (!id) return std::nullopt;
  // A one-time read that sets up no watch. The form gets fresh values because rebuildChoices calls
  // this again after a pick. While the buildings are still loading, the loop below runs over an
  // empty list.
  const auto buildings = providers.read(flatOptionsProvider(FlatOptionKind::building));
  for (const FlatOption& o : buildings.valueOr({}))
    if (o.id == *id) return o;
  return std::nullopt;
}

}  // namespace

// ---- the screen

AdminFlatsScreen::AdminFlatsScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("admin-flats"));
  const AppLocalizations& t = uiTexts(this);
  top_ = setupColumn(this);
  top_->setContentsMargins(0, 4, 0, 0);
  // The order of these labels must match the order in which pages are added to stack_ below,
  // because selectTab uses one index for both. A new tab needs its label and its page at the same
  // position.
  bar_ = new FrameTabBar({t.checklistTargetFlats(), t.jobChecklistTitle(), t.flatsTabOptions(), t.flatMenuLinen(),
                          t.flatsTabArea(), t.flatsTabBuilding()},
                         0, [this](int i) { selectTab(i); });
  top_->addWidget(new PageWidth(bar_, std::nullopt, true));
  stack_ = new QStackedWidget;
  stack_->addWidget(new FlatsTab(providers_));
  stack_->addWidget(new ChecklistTab(providers_));
  // Makes a page of explaining text followed by one card for each kind given. The name becomes the
  // page's object name, and with "-scroll" added it also names the scroll area, so it has to
  // differ from page to page.
  auto optionTab = [this](const QString& name, const QString& text, std::vector<FlatOptionKind> kinds) {
    auto* tab = new QWidget;
    tab->setObjectName(name);
    QWidget* column = ShellPages::scrolledColumn(tab, name + QStringLiteral("-scroll"));
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(SL::kListSide, SL::kListTop, SL::kListSide, 32);
    l->setSpacing(14);
    l->addWidget(blurb(text));
    for (FlatOptionKind kind : kinds) l->addWidget(new OptionListCard(providers_, kind));
    // The stretch takes up the spare height, so a short page keeps its cards at the top.
    l->addStretch(1);
    return tab;
  };
  // Types and numbers share one page, with the type card first. The area and building pages below
  // pass a single kind to the same helper.
  stack_->addWidget(optionTab(QStringLiteral("flats-options-tab"), t.flatsOptionsBlurb(),
                              {FlatOptionKind::type, FlatOptionKind::number}));
  stack_->addWidget(new LinenRulesTab(providers_));
  stack_->addWidget(optionTab(QStringLiteral("flats-area-tab"), t.flatsAreaBlurb(), {FlatOptionKind::area}));
  stack_->addWidget(
      optionTab(QStringLiteral("flats-building-tab"), t.flatsBuildingBlurb(), {FlatOptionKind::building}));
  top_->addWidget(stack_, 1);
}

// Moves the bar and the stack together, whether the call comes from a tap on the bar or from other
// code. An index outside the stack is ignored and the current tab stays, so with six pages 0 to 5
// are accepted and -1 or 6 do nothing.
void AdminFlatsScreen::selectTab(int index) {
  if (index < 0 || index >= stack_->count()) return;
  bar_->setSelected(index);
  stack_->setCurrentIndex(index);
}

int AdminFlatsScreen::currentTab() const { return stack_->currentIndex(); }

// ---- the flat form

namespace {

// The form's working values; the sheet closes before anything is written.
struct FlatForm {
  // The count is kept as typed text and starts at "1". It is parsed with parsedFlatCount twice: in
  // the editor's save to check it, and in editFlat to use it.
  QString name, address, notes, count = QStringLiteral("1");
  // Option, checklist set and storage place ids, where none means not chosen. They are written as
  // they stand, even when the matching entry was not among the loaded choices.
  std::optional<QString> type, setup, area, building, checklistSet, storage;
};

// The sheet's content for a new or an existing flat. It writes nothing itself: edits go into the
// shared form, and closing with true tells editFlat to go on, while the close and cancel buttons
// give false. A flat id makes it an edit, and no id means one or more new flats.
class FlatEditor : public QWidget {
 public:
  // Builds the lasting fields once and leaves the pickers to rebuildChoices, which comes last
  // because it needs fields_, addressHelp_ and choicesAt_ to be set. The typed fields stay out of
  // that rebuilt block, so a pick does not replace them.
  FlatEditor(pobi::ProviderContainer& providers, std::shared_ptr<FlatForm> form, std::optional<QString> flatId,
             QList<ChecklistSet> sets, QList<StockLocation> places)
      : providers_(providers),
        form_(std::move(form)),
        flatId_(std::move(flatId)),
        isNew_(!flatId_),
        sets_(std::move(sets)),
        places_(std::move(places)) {
    setObjectName(QStringLiteral("flat-editor"));
    const AppLocalizations& t = uiTexts(this);
    auto* col = setupColumn(this);
    col->setContentsMargins(20, 16, 20, 20);
    // The button callbacks hold this guarded pointer, so a tap that arrives after the editor is
    // gone does nothing.
    QPointer<FlatEditor> self(this);
    col->addWidget(new GlassSheetHeader({.title = isNew_ ? t.flatsNewFlat() : t.flatsEditFlat(),
                                         .closeKey = QStringLiteral("flat-close"),
                                         .onClose = [self] { if (self) popSheet(self, QVariant(false)); }}));
    col->addSpacing(8);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("flat-editor-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    fields_ = setupColumn(list, 6);
    fields_->setContentsMargins(2, 2, 2, 2);
    fields_->addWidget(fieldLabel(t.flatsNameLabel()));
    name_ = new GlassPlainField({.fieldKey = QStringLiteral("flat-name"),
                                 .autofocus = isNew_,  // a new flat starts with its name
                                 .onChanged = [this](const QString& text) {
                                   form_->name = text;
                                   // The empty-name and taken-name errors share this flag, and the
                                   // next edit clears either one. save is what sets the flag, so
                                   // name_ is already assigned whenever this branch runs.
                                   if (nameError_) nameError_ = false, name_->setError(std::nullopt);
                                 },
                                 .capitalization = Capitalization::sentences,
                                 .errorKey = QStringLiteral("flat-name-error"),
                                 .initial = form_->name});
    fields_->addWidget(name_);
    // The count field exists for new flats alone. An edit works on exactly one flat, so count_
    // stays null there.
    if (isNew_) {
      fields_->addSpacing(6);
      fields_->addWidget(fieldLabel(t.flatsHowMany()));
      count_ = new GlassPlainField({.hint = storedWords(QStringLiteral("1")),
                                    .fieldKey = QStringLiteral("flats-how-many"),
                                    .keyboard = KeyboardKind::number,
                                    .onChanged = [this](const QString& text) {
                                      form_->count = text;
                                      if (countError_) countError_ = false, count_->setError(std::nullopt);
                                    },
                                    .errorKey = QStringLiteral("flats-how-many-error"),
                                    .initial = form_->count});
      fields_->addWidget(count_);
      fields_->addWidget(helpLine(t.flatsHowManyHelp(), QStringLiteral("flats-how-many-help")));
    }
    fields_->addSpacing(6);
    fields_->addWidget(fieldLabel(t.flatsAddressLabel()));
    address_ = new GlassPlainField({.hint = &AppLocalizations::flatsAddressLabel,
                                    .fieldKey = QStringLiteral("flat-address"),
                                    .onChanged = [this](const QString& text) { form_->address = text; },
                                    .capitalization = Capitalization::words,
                                    .initial = form_->address});
    fields_->addWidget(address_);
    addressHelp_ = helpLine(t.flatsAddressFromBuilding(), QStringLiteral("flat-address-help"));
    fields_->addWidget(addressHelp_);
    // Remembers where the block of pickers goes, between the address help and the notes. It is
    // taken from the layout and not written as a number because the four items added for a new
    // flat (spacing, label, field, help) move the place by four.
    choicesAt_ = fields_->count();
    fields_->addSpacing(6);
    fields_->addWidget(fieldLabel(t.flatsNotesLabel()));
    fields_->addWidget(new GlassPlainField({.hint = &AppLocalizations::flatsNotesLabel,
                                            .fieldKey = QStringLiteral("flat-notes"),
                                            .lines = 2,
                                            .onChanged = [this](const QString& text) { form_->notes = text; },
                                            .capitalization = Capitalization::sentences,
                                            .initial = form_->notes}));
    // Keeps the fields together at the top when the form is shorter than the scroll area.
    fields_->addStretch(1);
    scroll->setWidget(list);
    // The scroll area takes the spare height, so the cancel and save buttons added after it stay
    // in view below the scrolled fields.
    col->addWidget(scroll, 1);
    col->addSpacing(14);
    auto* foot = new QWidget;
    auto* fr = new QHBoxLayout(foot);
    fr->setContentsMargins(0, 0, 0, 0);
    fr->setSpacing(10);
    fr->addWidget(new GlassSheetButton({.label = t.commonCancel(),
                                        .onPressed = [self] { if (self) popSheet(self, QVariant(false)); },
                                        .key = QStringLiteral("flat-cancel")}),
                  1);
    fr->addWidget(new GlassSheetButton({.label = t.commonSave(),
                                        .onPressed = [self] { if (self) self->save(); },
                                        .primary = true,
                                        .glyph = LumoGlyph::tick,
                                        .key = QStringLiteral("flat-save")}),
                  1);
    col->addWidget(foot);
    setMinimumHeight(560);
    rebuildChoices();
  }

  // Save's checks: the name first, then (new flats) the count, then whether a listed flat has the
  // name already; the form stays open with what was typed.
  void save() {
    const AppLocalizations& t = uiTexts(this);
    // The trimmed text is tested, so a name made of spaces counts as empty.
    if (form_->name.trimmed().isEmpty()) {
      nameError_ = true;
      name_->setError(t.flatNameRequired());
      return;
    }
    // A negative result marks a count that was not accepted. An edit uses 1 without parsing, so it
    // cannot reach the branch below, where count_ would be null.
    const int n = isNew_ ? parsedFlatCount(form_->count) : 1;
    if (n < 0) {
      countError_ = true;
      count_->setError(t.flatsHowManyRange());
      return;
    }
    // The names checked here are the ones to be created: the trimmed name for one flat, or the
    // list from bulkFlatNames for several. One taken name among them stops the whole save.
    const QStringList names = n == 1 ? QStringList{form_->name.trimmed()} : bulkFlatNames(form_->name, n);
    // This compares with the flats as last read, and a list that has not loaded counts as empty. A
    // name that slips past here can still be refused by the write, which editFlat handles through
    // refusedFlatName.
    if (const auto taken = takenFlatName(names, providers_.read(flatsProvider).valueOr({}), flatId_)) {
      nameError_ = true;
      name_->setError(t.flatsDuplicateName(*taken));
      return;
    }
    // The true value is what editFlat waits for. The form's contents travel through the shared
    // FlatForm and not through the sheet's result.
    popSheet(this, QVariant(true));
  }

 private:
  // Takes over the new building's linen place and address where it has them. The storage place
  // changes if none was set or if it still equals the old building's place: with old place A and
  // new place B, storage A becomes B, while a separately picked C stays. A building without a
  // place, or choosing no building, leaves storage as it was.
  void chooseBuilding(std::optional<QString> id) {
    // The old building has to be looked up before form_->building is overwritten below, or its
    // place could no longer be compared with the storage.
    const std::optional<FlatOption> old = buildingOption(providers_, form_->building);
    const std::optional<QString> oldPlace = old ? old->linenLocationId : std::nullopt;
    const std::optional<FlatOption> next = buildingOption(providers_, id);
    const std::optional<QString> newPlace = next ? next->linenLocationId : std::nullopt;
    const std::optional<QString> nextAddress = next ? next->address : std::nullopt;
    if (newPlace && (!form_->storage || form_->storage == oldPlace)) form_->storage = newPlace;
    form_->building = id;
    // A building's address replaces whatever the field holds, including typed text. A missing or
    // blank one leaves the field alone.
    if (nextAddress && !nextAddress->trimmed().isEmpty()) {
      // The form is set directly as well as the field, so the saved value does not depend on the
      // field reporting a change made by code.
      form_->address = *nextAddress;
      address_->setText(*nextAddress);
    }
    rebuildChoices();
  }

  // Stores the new type first, because the fit check reads it from the form. A setup that does not
  // fit the new type is cleared, so the form does not keep a number the filtered row would no
  // longer go with.
  void chooseType(std::optional<QString> id) {
    form_->type = id;
    // The rules may not be loaded, in which case a null goes to setupFits and that function
    // decides what counts as fitting.
    const auto rules = providers_.read(linenRulesProvider);
    if (!setupFits(rules.valueOrNull(), form_->type, form_->setup)) form_->setup = std::nullopt;
    rebuildChoices();
  }

  // One of the form's pickers: the picked id, none for the none row, and nothing on a dismissal.
  QCoro::Task<void> pickInto(std::optional<QString> FlatForm::*slot, std::vector<FramePickItem> items, QString title,
                             QString noneKey, QString noneLabel) {
    // The sheet can stay open for a long time, and the editor may be destroyed meanwhile. self is
    // tested after the wait, before form_ is touched.
    QPointer<FlatEditor> self(this);
    // The slot is a pointer to a FlatForm member, so one routine can both read the current choice
    // and store the new one for different fields.
    auto picking = showFramePickSheet(this, std::move(items), title,
                                      {.current = (*form_).*slot, .noneKey = noneKey, .noneLabel = noneLabel});
    const std::optional<QString> picked = co_await std::move(picking);
    // No value at all is a dismissal and changes nothing. An empty string is a real answer, the
    // none row, and clears the slot below.
    if (!picked || !self) co_return;
    (*form_).*slot = picked->isEmpty() ? std::nullopt : std::optional<QString>(*picked);
    rebuildChoices();
  }

  // Not a coroutine itself: it builds the rows and returns pickInto's task. The local list is
  // moved into pickInto's own parameter, so it lives on after this method has returned.
  QCoro::Task<void> pickChecklist() {
    const AppLocalizations& t = uiTexts(this);
    std::vector<FramePickItem> items;
    for (const ChecklistSet& s : sets_)
      items.push_back({.id = s.id, .label = s.name, .key = QStringLiteral("flat-checklist-") + s.id});
    return pickInto(&FlatForm::checklistSet, std::move(items), t.checklistSetLabel(),
                    QStringLiteral("flat-checklist-default"), t.checklistSetDefault());
  }

  QCoro::Task<void> pickStorage() {
    const AppLocalizations& t = uiTexts(this);
    std::vector<FramePickItem> items;
    for (const StockLocation& place : places_)
      items.push_back({.id = place.id, .label = place.name, .key = QStringLiteral("flat-linen-") + place.id});
    return pickInto(&FlatForm::storage, std::move(items), t.flatLinenFromLabel(), QStringLiteral("flat-linen-none"),
                    t.flatLinenFromNone());
  }

  // Replaces the whole block of pickers with one built from the form, so rows that depend on each
  // other agree after a pick. Handlers that change a choice store it in form_ first and then call
  // this.
  void rebuildChoices() {
    const AppLocalizations& t = uiTexts(this);
    const std::optional<FlatOption> building = buildingOption(providers_, form_->building);
    // Visible whenever the chosen building has an address, even if the text in the field has been
    // changed by hand since.
    addressHelp_->setVisible(building && building->address && !building->address->trimmed().isEmpty());
    const std::optional<QString> buildingPlace = building ? building->linenLocationId : std::nullopt;
    auto* block = new QWidget;
    auto* l = setupColumn(block, 10);
    l->setContentsMargins(0, 8, 0, 0);
    QPointer<FlatEditor> self(this);
    l->addWidget(new FlatOptionRow(providers_, FlatOptionKind::building, std::nullopt, form_->building,
                                   [self](std::optional<QString> id) { if (self) self->chooseBuilding(id); }));
    l->addWidget(new FlatOptionRow(providers_, FlatOptionKind::type, std::nullopt, form_->type,
                                   [self](std::optional<QString> id) { if (self) self->chooseType(id); }));
    // This row is given the chosen type, unlike the other option rows. The type is passed when the
    // row is made, so a change of type needs a new row.
    l->addWidget(new FlatOptionRow(providers_, FlatOptionKind::number, form_->type, form_->setup,
                                   [self](std::optional<QString> id) {
                                     if (!self) return;
                                     self->form_->setup = id;
                                     self->rebuildChoices();
                                   }));
    l->addWidget(new FlatOptionRow(providers_, FlatOptionKind::area, std::nullopt, form_->area,
                                   [self](std::optional<QString> id) {
                                     if (!self) return;
                                     self->form_->area = id;
                                     self->rebuildChoices();
                                   }));
    // An id missing from sets_ leaves this empty and the box shows the default wording. The id
    // itself stays in form_ and is saved again unless another choice is picked. The storage box
    // below works the same way.
    QString setName;
    for (const ChecklistSet& s : sets_)
      if (form_->checklistSet && s.id == *form_->checklistSet) setName = s.name;
    l->addWidget(new GlassSelectBox({.label = t.checklistSetLabel(),
                                     .value = setName.isEmpty() ? t.checklistSetDefault() : setName,
                                     .valueSet = !setName.isEmpty(),
                                     .onTap = [self] { if (self) [[maybe_unused]] auto p = self->pickChecklist(); },
                                     .tapKey = QStringLiteral("flat-checklist-set")}));
    QString placeName;
    for (const StockLocation& place : places_)
      if (form_->storage && place.id == *form_->storage) placeName = place.name;
    l->addWidget(new GlassSelectBox({.label = t.flatLinenFromLabel(),
                                     .value = placeName.isEmpty() ? t.flatLinenFromNone() : placeName,
                                     .valueSet = !placeName.isEmpty(),
                                     .onTap = [self] { if (self) [[maybe_unused]] auto p = self->pickStorage(); },
                                     .tapKey = QStringLiteral("flat-linen-location")}));
    // The note shows when the storage place equals the building's, whether it was filled in by
    // chooseBuilding or picked by hand. The first test keeps two missing places from counting as a
    // match.
    if (form_->storage && form_->storage == buildingPlace)
      l->addWidget(helpLine(t.flatsAreaFromBuilding(), QStringLiteral("flat-linen-help")));
    // This often runs inside a callback of a row in the old block, so deleting that block at once
    // would destroy the row while its handler is still running. deleteLater waits for the event
    // loop, and hide takes the block off the screen until then.
    if (choices_) fields_->removeWidget(choices_), choices_->hide(), choices_->deleteLater();
    choices_ = block;
    fields_->insertWidget(choicesAt_, block);
  }

  pobi::ProviderContainer& providers_;
  // Shared with the editFlat coroutine, which reads it after the sheet, and perhaps this widget,
  // is gone.
  std::shared_ptr<FlatForm> form_;
  std::optional<QString> flatId_;
  // Initialised from flatId_, so it has to be declared after it: members are set up in the order
  // of declaration.
  bool isNew_;
  // The sets and places are copies taken when the sheet opened. Changes made elsewhere while it is
  // open do not show in these pickers.
  QList<ChecklistSet> sets_;
  QList<StockLocation> places_;
  QVBoxLayout* fields_;
  GlassPlainField* name_;
  // Null when an existing flat is edited.
  GlassPlainField* count_ = nullptr;
  GlassPlainField* address_;
  StyledText* addressHelp_;
  QWidget* choices_ = nullptr;
  int choicesAt_ = 0;
  bool nameError_ = false;
  bool countError_ = false;
};

// The address as it is written: unchanged with its coordinates, else resolved.
QCoro::Task<std::optional<ResolvedAddress>> addressToWrite(pobi::ProviderContainer* providers, QString text,
                                                           std::optional<Flat> existing) {
  // Blank text gives no address, and editFlat then writes the text, coordinates and source all as
  // absent, so clearing the field also clears the pin.
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) co_return std::nullopt;
  // With the same trimmed text and a usable pin, the stored coordinates and source are handed back
  // without a lookup. The same text without a pin goes to the resolver again, so saving an
  // unchanged flat can still give it coordinates.
  if (existing && existing->address().value_or(QString()).trimmed() == trimmed && existing->isPinnable())
    co_return ResolvedAddress{trimmed, existing->addressSource().value_or(AddressSource::raw), existing->addressLat(),
                              existing->addressLng()};
  // This local shared pointer keeps the resolver alive while the lookup is awaited, even if the
  // provider drops its own.
  const std::shared_ptr<const AddressResolver> resolver = providers->read(addressResolverProvider);
  auto resolving = resolver->resolve(trimmed);
  co_return co_await std::move(resolving);
}

}  // namespace

// Runs the whole add or edit: load the choices, show the form, resolve the address, write,
// refresh. No existing flat means new ones. Once the form has closed with true, the write goes on
// even if the calling widget disappears, and that widget is then needed only for messages.
QCoro::Task<void> editFlat(QWidget* context, pobi::ProviderContainer& providers, std::optional<Flat> existing) {
  QPointer<QWidget> from(context);
  pobi::ProviderContainer* c = &providers;
  const std::optional<QString> orgId = setupOrgOf(providers);
  // Without an organisation id nothing could be written, so the form does not open at all.
  if (!orgId) co_return;
  // A shared pointer, because both the editor and this coroutine use the form and either may
  // finish first.
  auto form = std::make_shared<FlatForm>();
  if (existing) {
    form->name = existing->name();
    form->address = existing->address().value_or(QString());
    form->notes = existing->notes().value_or(QString());
    form->type = existing->typeOptionId();
    form->setup = existing->numberOptionId();
    form->area = existing->areaOptionId();
    form->building = existing->buildingOptionId();
    form->checklistSet = existing->checklistSetId();
    form->storage = existing->linenLocationId();
  }
  // The storage places first; without them only "Not set" is offered.
  QList<StockLocation> places;
  try {
    auto reading = c->future(stockLocationsProvider);
    const QList<StockLocation> all = co_await std::move(reading);
    // Places that do not hold linen are left out of the picker.
    for (const StockLocation& place : all)
      if (place.holdsLinen()) places << place;
  } catch (...) {
  }
  // The rules and sets tell the setup field what fits; their failure only leaves it unfiltered.
  try {
    // The results are dropped on purpose: the wait is there so that the providers are loaded
    // before the form reads them. If the rules fail, the sets are not waited for either, as both
    // are in one try block.
    auto rules = c->future(linenRulesProvider);
    (void)co_await std::move(rules);
    auto sets = c->future(linenSetsProvider);
    (void)co_await std::move(sets);
  } catch (...) {
  }
  // The widget may have gone while the choices were loading, and the sheet needs it as its parent.
  if (!from) co_return;
  QList<ChecklistSet> sets;
  // Read without waiting, so sets that have not loaded give an empty list and the picker offers
  // just the default. Sets for other targets, such as buildings, are left out.
  for (const ChecklistSet& s : c->read(checklistSetsProvider).valueOr({}))
    if (s.target == QLatin1String("flat")) sets << s;
  auto* editor = new FlatEditor(providers, form, existing ? std::optional<QString>(existing->id()) : std::nullopt, sets,
                                places);
  auto showing = showLiquidGlassSheet<bool>(from, editor);
  const std::optional<bool> saved = co_await std::move(showing);
  // Cancel gives false and a sheet closed without an answer gives no value. Both end here with
  // nothing written.
  if (!saved.value_or(false)) co_return;

  // save has already accepted this same text, so the count is not checked for a negative result
  // again.
  const int n = existing ? 1 : parsedFlatCount(form->count);
  std::exception_ptr failure;
  try {
    // The address lookup and the write are in one try block, so a failure in either reaches the
    // same handling below and nothing is refreshed.
    auto resolving = addressToWrite(c, form->address, existing);
    const std::optional<ResolvedAddress> address = co_await std::move(resolving);
    FlatFields fields{.orgId = *orgId,
                      .name = form->name.trimmed(),
                      .address = address ? optionalText(address->address) : std::nullopt,
                      .addressLat = address ? address->lat : std::nullopt,
                      .addressLng = address ? address->lng : std::nullopt,
                      .addressSource = address ? std::optional<AddressSource>(address->source) : std::nullopt,
                      .notes = optionalText(form->notes),
                      .typeOptionId = form->type,
                      .numberOptionId = form->setup,
                      .areaOptionId = form->area,
                      .buildingOptionId = form->building,
                      .checklistSetId = form->checklistSet,
                      .linenLocationId = form->storage};
    const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
    // New flats go after the ones last read. For an edit the base is not used, since sortOrder is
    // set for new flats alone.
    const int base = existing ? 0 : HousekeepingRepository::nextSortOrder(c->read(flatsProvider).valueOr({}));
    if (n == 1) {
      if (!existing) fields.sortOrder = base;
      const std::optional<QString> id = existing ? std::optional<QString>(existing->id()) : std::nullopt;
      auto writing = repo.upsertFlat(id, fields);
      co_await std::move(writing);
    } else {
      QList<QJsonObject> rows;
      // The names come from the trimmed name and the count. All other fields, such as address,
      // type and building, are copied unchanged to every row.
      const QStringList names = bulkFlatNames(fields.name, n);
      for (int i = 0; i < names.size(); ++i) {
        FlatFields one = fields;
        one.name = names[i];
        // Sort orders are spaced by ten: with a base of 40, three flats get 40, 50 and 60.
        one.sortOrder = base + 10 * i;
        rows << HousekeepingRepository::flatRow(one);
      }
      auto writing = repo.insertFlats(rows);
      co_await std::move(writing);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // A name another flat took meanwhile is the manager's to change, not a fault to report.
    if (const auto taken = refusedFlatName(failure)) {
      // The refusal may not say which name was taken. An empty answer falls back to the name as
      // typed.
      const QString name = taken->isEmpty() ? form->name.trimmed() : *taken;
      if (from) AppFeedback::error(from, uiTexts(from).flatsDuplicateName(name));
      co_return;
    }
    // Failures other than a taken name are reported even when the widget has gone. The message to
    // the user needs the widget.
    CrashReporting::report(QStringLiteral("flat save"), failure);
    if (from) AppFeedback::error(from, uiTexts(from).flatsSaveFailed());
    co_return;
  }
  // Both failure paths have returned by now, so the list is reloaded only after a successful
  // write.
  c->invalidate(flatsProvider);
  // The message with the count is kept for several new flats. A single add or edit closes without
  // one.
  if (n > 1 && from) AppFeedback::success(from, uiTexts(from).flatsCreatedCount(n));
}

// ---- the flats tab

FlatsTab::FlatsTab(pobi::ProviderContainer& providers, QWidget* parent) : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("flats-tab"));
  const AppLocalizations& t = uiTexts(this);
  QWidget* column = ShellPages::scrolledColumn(this, QStringLiteral("flats-scroll"));
  column_ = new QVBoxLayout(column);
  column_->setContentsMargins(SL::kListSide, 8, SL::kListSide, SL::kFootRoom);
  column_->setSpacing(0);
  // Created once here and kept outside the body that render replaces, so the field and its text
  // survive while the list changes with the typing.
  search_ = new GlassSearchField({.hint = &AppLocalizations::flatsSearchHint,
                                  .onChanged = [this](const QString& text) { setQuery(text); },
                                  .fieldKey = QStringLiteral("flats-search"),
                                  .onPage = true});
  column_->addWidget(search_);
  column_->addStretch(1);
  // The pill is a child of the tab and not of the scrolled column, so it stays at the foot while
  // the list moves. resizeEvent has to place it because no layout does.
  foot_ = new FootPill(t.flatsAddFlat(), [this] { [[maybe_unused]] auto adding = editFlat(this, providers_, std::nullopt); },
                       LumoGlyph::plus, QStringLiteral("flats-add"), true, this);
  if (auto* fade = foot_->findChild<QWidget*>(QStringLiteral("foot-pill-fade"))) fade->setAutoFillBackground(false);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  // The first render is asked for after watch_ has been assigned, because render reads its
  // providers through that pointer.
  watch_->rebuildNow();
}

void FlatsTab::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  foot_->pinToFoot();
}

// Called both by typing and by the suggestion row. The early return and the order below prevent a
// loop: query_ is set before the field, so if setText reports the change back, that second call
// finds an equal query and stops.
void FlatsTab::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  if (search_->text() != query) search_->setText(query);
  render();
}

// Builds the tab's body anew from the provider state and the query. The states are tried in order:
// failed with nothing to show, still loading, no flats at all, no match for the search, and last
// the grouped list.
void FlatsTab::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto value = watch_->watch(flatsProvider);
  QHash<QString, QString> buildingLabels;
  // Watched as well as the flats, because the group headings use these labels. Until they load the
  // map is empty.
  for (const FlatOption& o : watch_->watch(flatOptionsProvider(FlatOptionKind::building)).valueOr({}))
    buildingLabels.insert(o.id, o.label);
  std::optional<QList<Flat>> flats;
  // Loaded data is tried first. The cached flats stand in only while there is neither a value nor
  // an error, so a failed load shows the error and not an old list. Without a usable cache, flats
  // stays unset and the skeleton is drawn.
  if (value.hasValue()) {
    flats = value.value();
  } else if (!value.hasError()) {
    const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
    flats = cachedFlats(repo.cache() ? &*repo.cache() : nullptr);
  }
  auto* body = new QWidget;
  auto* l = setupColumn(body);
  l->setContentsMargins(0, 8, 0, 0);
  QPointer<FlatsTab> self(this);
  if (!flats && value.hasError()) {
    l->addWidget(new AppErrorState(t.flatsLoadFailed(), [self] { if (self) self->providers_.invalidate(flatsProvider); },
                                   value.error()));
  } else if (!flats) {
    l->addWidget(new SkeletonList(5, SL::kSkeletonRow, AsyncLoadingShape::cards));
  } else if (flats->isEmpty()) {
    auto* add = new ActionPill(
        t.emptyAddFlat(), [self] { if (self) [[maybe_unused]] auto a = editFlat(self, self->providers_, std::nullopt); },
        LumoGlyph::plus);
    add->setObjectName(QStringLiteral("empty-add-flat"));
    l->addWidget(new AppEmptyState(t.flatsNoFlatsTitle(), t.flatsNoFlatsBody(), LumoGlyph::building, add));
  } else {
    // Filtering comes after the test for an empty list, so having no flats and finding no match
    // lead to different messages.
    const QList<Flat> shown = filterFlats(*flats, query_);
    if (shown.isEmpty()) {
      QStringList names;
      for (const Flat& f : *flats) names << f.name();
      QWidget* action = nullptr;
      // The suggestion is taken from all flat names, since the filtered list is empty here.
      // Tapping it goes through setQuery, which updates both the field and the list.
      if (const std::optional<QString> suggestion = closestName(query_, names)) {
        const QString name = *suggestion;
        action = new DidYouMeanRow(name, [self, name] { if (self) self->setQuery(name); }, LumoGlyph::buildingWindows);
      }
      l->addWidget(new AppEmptyState(t.flatsNoMatch(query_.trimmed()), std::nullopt, LumoGlyph::search, action));
    } else {
      bool first = true;
      // Grouping works on the filtered flats, so a building without a match gets no heading and
      // the number in a heading counts the flats shown. "Harbour · 3" means three matches, not
      // three flats in that building.
      for (const FlatGroup& group : groupFlatsByBuilding(shown, buildingLabels, t.flatsNoBuildingSection())) {
        l->addSpacing(first ? SL::kGroupFirst : SL::kGroupGap);
        first = false;
        auto* head = new QWidget;
        auto* hr = new QHBoxLayout(head);
        hr->setContentsMargins(4, 0, 4, 8);
        hr->setSpacing(6);
        hr->addWidget(new LumoIcon(LumoGlyph::building, 15, AppTheme::colors().softInk));
        auto* heading = new StyledText(group.heading + QStringLiteral(" · ") + QString::number(group.flats.size()),
                                       [] { return AppType::style(600, 13.5, AppTheme::colors().softInk); });
        heading->setObjectName(QStringLiteral("flats-group-") + group.heading);
        hr->addWidget(heading, 1);
        l->addWidget(head);
        std::vector<QWidget*> rows;
        for (const Flat& flat : group.flats) {
          const Flat f = flat;
          rows.push_back(new FrameRow(
              {.title = f.name(),
               .lineView = f.hasAddress() ? new AddressLine(f) : nullptr,
               .leading = new FrameGlyphWell(LumoGlyph::houseOutline),
               .trailing = setupGlyphButton(f.name(), LumoGlyph::moreHorizontal,
                                            [self, f] { if (self) [[maybe_unused]] auto m = self->menu(f); }, 18,
                                            QStringLiteral("flat-menu-") + f.id()),
               .onTap = [self, f] { if (self) [[maybe_unused]] auto e = editFlat(self, self->providers_, f); },
               .key = QStringLiteral("flat-row-") + f.id()}));
        }
        l->addWidget(new FrameListCard({.rows = rows}));
      }
    }
  }
  // Position 1 is the place after the search field, which sits at 0.
  swapSetupBody(column_, body_, body, 1);
}

// Shows the actions for one flat and runs the chosen one. The flat is taken by value, so it stays
// usable while the coroutine waits, whatever happens to the list it came from.
QCoro::Task<void> FlatsTab::menu(Flat flat) {
  QPointer<FlatsTab> self(this);
  const AppLocalizations& t = uiTexts(this);
  std::vector<SheetMenuEntry<QString>> entries;
  entries.push_back({.value = QStringLiteral("edit"), .label = t.commonEdit(), .glyph = LumoGlyph::pencil, .key = QStringLiteral("menu-edit")});
  // The address fix is offered only when the address is still a link and the flat has no pin to
  // show on a map.
  if (ResolvedAddress::looksLikeLink(flat.address()) && !flat.isPinnable())
    entries.push_back({.value = QStringLiteral("fix"), .label = t.flatsFixAddress(), .glyph = LumoGlyph::pin, .key = QStringLiteral("menu-fix")});
  entries.push_back({.value = QStringLiteral("linen"), .label = t.flatMenuLinen(), .glyph = LumoGlyph::bed, .key = QStringLiteral("menu-linen")});
  entries.push_back({.value = QStringLiteral("history"), .label = t.commonHistory(), .glyph = LumoGlyph::historyClock, .key = QStringLiteral("menu-history")});
  entries.push_back({.value = QStringLiteral("guide"), .label = t.guideTitle(), .glyph = LumoGlyph::book, .key = QStringLiteral("menu-guide")});
  entries.push_back({.value = QStringLiteral("remove"), .label = t.commonRemove(), .glyph = LumoGlyph::minusCircle,
                     .danger = true, .key = QStringLiteral("menu-remove")});
  auto asking = showSheetMenu<QString>(this, std::move(entries), flat.name());
  const std::optional<QString> chosen = co_await std::move(asking);
  // No choice means the menu was dismissed. The actions below use this, so the tab also has to be
  // still there.
  if (!chosen || !self) co_return;
  // These strings must match the values given to the entries above. One without a branch here
  // would close the menu and do nothing.
  if (*chosen == QLatin1String("edit")) {
    auto editing = editFlat(this, providers_, flat);
    co_await std::move(editing);
  } else if (*chosen == QLatin1String("fix")) {
    auto fixing = fixAddress(flat);
    co_await std::move(fixing);
  } else if (*chosen == QLatin1String("linen")) {
    auto opening = pushPage(this, new FlatLinenScreen(providers_, flat), namedTitle(flat.name()));
    co_await std::move(opening);
  } else if (*chosen == QLatin1String("history")) {
    // The history and guide pages are reached through openers that may not be set. With none set,
    // the choice simply ends here.
    if (!placeHistoryOpener()) co_return;
    auto opening = placeHistoryOpener()(this, providers_, flat.id(), std::nullopt);
    co_await std::move(opening);
  } else if (*chosen == QLatin1String("guide")) {
    if (!flatGuideOpener()) co_return;
    auto opening = flatGuideOpener()(this, providers_, flat.id(), flat.name());
    co_await std::move(opening);
  } else if (*chosen == QLatin1String("remove")) {
    auto removing = remove(flat);
    co_await std::move(removing);
  }
}

// Asks first, then takes the flat out of use through deactivateFlat. On failure the list is left
// as it is and a message is shown if the tab still exists.
QCoro::Task<void> FlatsTab::remove(Flat flat) {
  QPointer<FlatsTab> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.flatsRemoveTitle(flat.name()),
                                        .message = t.flatsRemoveBody(),
                                        .confirmLabel = t.commonRemove()});
  if (!co_await std::move(asking) || !self) co_return;
  // Taken before the write is awaited, because the tab may be gone afterwards and providers_ with
  // it. The refresh at the end goes through this pointer.
  pobi::ProviderContainer* c = &providers_;
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  const QString id = flat.id();
  try {
    auto removing = repo.deactivateFlat(id);
    co_await std::move(removing);
  } catch (...) {
    if (self) AppFeedback::error(self, uiTexts(self).flatsRemoveFailed());
    co_return;
  }
  c->invalidate(flatsProvider);
}

// Looks up an address that was stored as a link and saves the result. The message host, the texts
// and the container are all fetched before the first wait, and nothing after it touches the tab,
// so leaving the page does not stop the work.
QCoro::Task<void> FlatsTab::fixAddress(Flat flat) {
  ToastHost* messenger = ToastHost::of(this);
  const AppLocalizations& t = uiTexts(this);
  const QString done = t.flatsFixAddressDone(), still = t.flatsFixAddressFailed();
  pobi::ProviderContainer* c = &providers_;
  const std::shared_ptr<const AddressResolver> resolver = c->read(addressResolverProvider);
  auto resolving = resolver->resolve(flat.address().value_or(QString()));
  const ResolvedAddress resolved = co_await std::move(resolving);
  // A result that is still a link without coordinates is no improvement, so nothing is written and
  // the failure text is shown. A link that did bring coordinates passes and is saved.
  if (ResolvedAddress::looksLikeLink(resolved.address) && !resolved.hasCoordinates()) {
    if (messenger) AppFeedback::withMessenger(messenger, still, FeedbackKind::error);
    co_return;
  }
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  auto writing = repo.setFlatAddress(flat.id(), resolved);
  co_await std::move(writing);
  // The reload gives the list the new address, and menu then judges by it whether the fix is still
  // offered.
  c->invalidate(flatsProvider);
  if (messenger) AppFeedback::withMessenger(messenger, done, FeedbackKind::success);
}

// ---- the checklist tab

ChecklistTab::ChecklistTab(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("checklist-tab"));
  QWidget* column = ShellPages::scrolledColumn(this, QStringLiteral("checklist-scroll"));
  column_ = new QVBoxLayout(column);
  column_->setContentsMargins(SL::kListSide, SL::kListTop, SL::kListSide, 24);
  column_->addStretch(1);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// Switches between the flat and the building lists. Choosing the target already shown returns
// early, so the rows are not rebuilt for nothing.
void ChecklistTab::setTarget(const QString& target) {
  if (target == target_) return;
  target_ = target;
  render();
}

// Lists the default checklist first, then the sets of the current target, and last the row that
// adds one. While the sets are loading or have failed, the default and add rows are still there.
void ChecklistTab::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto sets = watch_->watch(checklistSetsProvider);
  auto* body = new QWidget;
  auto* l = setupColumn(body, 14);
  QPointer<ChecklistTab> self(this);
  l->addWidget(blurb(t.flatsChecklistBlurb()));
  // The values and the labels below are matched by position. These strings are also compared with
  // the target of a set, so they have to be the same words that are stored.
  const std::vector<QString> targets{QStringLiteral("flat"), QStringLiteral("building")};
  l->addWidget(makeGlassSegmented<QString>(
      targets, {t.checklistTargetFlats(), t.listBuildingsShort()}, target_,
      [](const QString& v) { return QStringLiteral("checklist-target-") + v; },
      [self](const QString& v) { if (self) self->setTarget(v); }));
  l->addWidget(blurb(t.checklistSetHelp()));
  std::vector<QWidget*> rows;
  rows.push_back(new FrameRow({.title = t.checklistSetDefault(),
                               .leading = new FrameGlyphWell(LumoGlyph::listTicks),
                               .trailing = new FrameRowChevron,
                               .onTap = [self] { if (self) self->open(std::nullopt); },
                               .key = QStringLiteral("checklist-default")}));
  for (const ChecklistSet& s : sets.valueOr({})) {
    if (s.target != target_) continue;
    const ChecklistSet set = s;
    rows.push_back(new FrameRow({.title = s.name,
                                 .leading = new FrameGlyphWell(LumoGlyph::listTicks),
                                 .trailing = new FrameRowChevron,
                                 .onTap = [self, set] { if (self) self->open(set); },
                                 .key = QStringLiteral("checklist-set-") + s.id}));
  }
  rows.push_back(new FrameBrassRow(t.checklistSetNew(), [self] { if (self) [[maybe_unused]] auto n = self->newSet(); },
                                   QStringLiteral("checklist-set-new")));
  l->addWidget(new FrameListCard({.rows = rows}));
  swapSetupBody(column_, body_, body);
}

// No set means the default checklist of the current target, and the screen is then given no set
// id.
void ChecklistTab::open(std::optional<ChecklistSet> set) {
  const AppLocalizations& t = uiTexts(this);
  const QString title = set ? set->name : t.checklistSetDefault();
  auto* screen = new ChecklistSetScreen(providers_, target_, set ? std::optional<QString>(set->id) : std::nullopt, title);
  PageTitle pageTitle = &AppLocalizations::checklistSetDefault;
  if (set) pageTitle = namedTitle(set->name);
  [[maybe_unused]] auto opening = pushPage(this, screen, std::move(pageTitle));
}

// Asks for a name, creates the set, refreshes the list and opens the new set. It stops without a
// word if there is no organisation or the prompt is dismissed or left empty.
QCoro::Task<void> ChecklistTab::newSet() {
  QPointer<ChecklistTab> self(this);
  const AppLocalizations& t = uiTexts(this);
  const std::optional<QString> orgId = setupOrgOf(providers_);
  if (!orgId) co_return;
  auto asking = showSheetPrompt(this, {.title = t.checklistSetNew(),
                                       .label = t.checklistSetNameLabel(),
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("checklist-set-name"),
                                       .confirmLabel = t.commonAdd()});
  const std::optional<QString> name = co_await std::move(asking);
  if (!name || name->isEmpty() || !self) co_return;
  pobi::ProviderContainer* c = &providers_;
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  // Copied before the write, so switching the target meanwhile cannot change where the set
  // belongs, and the write does not need the tab.
  const QString target = target_;
  std::optional<ChecklistSet> made;
  // The function captures this coroutine's locals by reference, which holds because newSet waits
  // for it below before they go out of scope. The created set is passed out through made, as
  // setupWrite itself only answers whether the write succeeded.
  auto saving = setupWrite(self.data(), QStringLiteral("checklist set create"), [&]() -> QCoro::Task<void> {
    auto creating = repo.createChecklistSet(*name, *orgId, target);
    made = co_await std::move(creating);
  });
  if (!co_await std::move(saving)) co_return;
  // The list is refreshed even if the tab has closed. Opening the new set is what needs the tab.
  c->invalidate(checklistSetsProvider);
  if (self) self->open(made);
}

}  // namespace app
