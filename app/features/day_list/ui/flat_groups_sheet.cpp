/*
 * Lists the buildings found among the loaded flats and lets the user rename, refill, create or
 * dissolve one. The list sheet watches `flatsProvider` and builds its rows from each value; a tap
 * opens the editor on the flats that row was built from, and a swipe leads to a question and then
 * to the ungrouping. The editor keeps its ticks as a set of flat ids and redraws its rows from
 * that set after a toggle or a new search. Both write paths need the organisation id, go through
 * `setBuilding` and then report the `flats` table as written. They are coroutines, so after a wait
 * they check through a `QPointer` that their widget still exists.
 */
#include "app/features/day_list/ui/flat_groups_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/day_list/logic/day_list_rows.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/live/table_writes.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/day_list_look.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/sheet_async_view.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/motion/swipe_to_remove.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace L = DayListLook;

namespace {

// The form in which building names are compared: " Harbour " and "harbour" both become "harbour"
// and so are one building. Display and writing use the name as it was given.
QString normal(const QString& name) { return name.trimmed().toLower(); }

// Matches by normalised name and keeps the order of `flats`. A flat without a building counts as
// having the empty name, so `building` has to be a real name for the result to mean a group.
QList<Flat> membersOf(const QString& building, const QList<Flat>& flats) {
  QList<Flat> out;
  for (const Flat& f : flats)
    if (normal(f.buildingName().value_or(QString())) == normal(building)) out.append(f);
  return out;
}

// Reads the profile once, without watching it. The answer is empty while the profile has no value
// or holds none, and `ungroup` and `save` then stop before they write.
std::optional<QString> orgIdOf(pobi::ProviderContainer& providers) {
  const auto me = providers.read(profileProvider);
  if (!me.hasValue() || !me.value()) return std::nullopt;
  return me.value()->orgId();
}

// The tick of a flat in the editor; read by assistive technology as a checkbox.
class TickBox : public QWidget {
 public:
  // The state is fixed at construction: `refreshList` makes a new box for each row instead of
  // switching an old one.
  explicit TickBox(bool ticked) : ticked_(ticked) {
    setFixedSize(24, 24);
    setAccessibleName(ticked ? QStringLiteral("✓") : QString());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset is half of the 1.8 pen, because a stroke is centred on its path. The 24 wide
    // widget thus draws a 22.2 wide box whose outline is not cut off at the edges. The filled box
    // uses the same inset, so the size does not jump when ticked.
    const QRectF box = QRectF(rect()).adjusted(0.9, 0.9, -0.9, -0.9);
    if (ticked_) {
      p.setPen(Qt::NoPen);
      p.setBrush(L::accent());
      p.drawRoundedRect(box, 7, 7);
      LumoIcon::paint(p, box, LumoGlyph::tickBold, AppTheme::colors().onInk, 14);
    } else {
      p.setPen(QPen(AppTheme::colors().faint, 1.8));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(box, 7, 7);
    }
  }

 private:
  bool ticked_;
};

// The style is passed as a function rather than a value, so the colour is looked up from the theme
// when the function is called.
QWidget* grey(const QString& text, const QString& key = {}) {
  auto* w = new StyledText(text, [] { return AppType::style(400, 14, AppTheme::colors().muted); });
  w->setAlignment(Qt::AlignHCenter);
  if (!key.isEmpty()) w->setObjectName(key);
  return w;
}

}  // namespace

QCoro::Task<void> showFlatGroupsSheet(QWidget* context, pobi::ProviderContainer& providers) {
  co_await showLiquidGlassSheetResult(context, new FlatGroupsSheet(providers));
}

FlatGroupsSheet::FlatGroupsSheet(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("flat-groups-sheet"));
  const AppLocalizations& t = uiTexts(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 16, 20, 20);
  col->setSpacing(12);
  col->addWidget(new GlassSheetHeader({.title = t.listGroupsTitle(), .subtitle = t.listGroupsBlurb()}));
  // The callback invalidates the provider, so the flats are loaded anew; the watch set up below
  // then brings the new value to `render`.
  view_ = new SheetAsyncView(&AppLocalizations::flatsLoadFailed, [this] { providers_.invalidate(flatsProvider); });
  col->addWidget(view_);
  col->addStretch(1);
  // Comes after `view_` is made because `render` writes into it, and the first run happens right
  // here through `rebuildNow`.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// Watching inside the scope's own callback is what ties the sheet to the provider: a change of the
// flats runs this again and rebuilds the rows.
void FlatGroupsSheet::render() {
  view_->setValue<QList<Flat>>(watch_->watch(flatsProvider), [this](const QList<Flat>& flats) { return build(flats); });
}

QWidget* FlatGroupsSheet::build(const QList<Flat>& flats) {
  const AppLocalizations& t = uiTexts(this);
  std::vector<QWidget*> rows;
  const QStringList buildings = knownBuildings(flats);
  if (buildings.isEmpty()) rows.push_back(grey(t.listGroupsNone(), QStringLiteral("building-none")));
  for (const QString& name : buildings) {
    const QList<Flat> members = membersOf(name, flats);
    // The tap captures `flats` by value, so the editor works on the same flats the row was counted
    // from even if the provider has moved on. The task is dropped on purpose: a QCoro task starts
    // at once and keeps running without its handle.
    auto* row = new FrameRow({.title = name,
                              .line = t.notifRoundFlats(members.size()),
                              .leading = new FrameGlyphWell(LumoGlyph::buildingOffice),
                              .trailing = new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint),
                              .onTap = [this, name, flats] { [[maybe_unused]] auto editing = edit(name, flats); },
                              .key = QStringLiteral("building-tile-") + name});
    QPointer<FlatGroupsSheet> self(this);
    // The swipe's own confirmation agrees at once, since `ungroup` asks the real question; asking
    // here too would make the user answer twice. The removal runs later, so it goes through `self`
    // and does nothing once the sheet is gone.
    auto* swipe = new SwipeToRemove({.content = row,
                                     .confirm = []() -> QCoro::Task<bool> { co_return true; },
                                     .onRemoved = [self, name, members]() -> QCoro::Task<void> {
                                       if (self) co_await self->ungroup(name, members);
                                     },
                                     .panelColor = AppTheme::colors().danger});
    swipe->setObjectName(QStringLiteral("building-") + name);
    rows.push_back(swipe);
  }
  // Passing no building is what makes the editor start a new one, with an empty name and no ticks.
  rows.push_back(new FrameBrassRow(t.listGroupsNew(), [this, flats] { [[maybe_unused]] auto editing = edit(std::nullopt, flats); },
                                   QStringLiteral("building-new")));
  return new FrameListCard({.rows = rows});
}

// The arguments are taken by value so that they live in the coroutine's frame while the editor is
// open, whatever happens to the row that was tapped.
QCoro::Task<void> FlatGroupsSheet::edit(std::optional<QString> building, QList<Flat> flats) {
  co_await showLiquidGlassSheetResult(this, new FlatGroupEditor(providers_, building, flats));
}

// `members` is the group as it stood when the row was built; the flats are not looked up again
// after the question is answered.
QCoro::Task<void> FlatGroupsSheet::ungroup(QString building, QList<Flat> members) {
  QPointer<FlatGroupsSheet> self(this);
  const AppLocalizations& t = uiTexts(this);
  const SheetConfirmAsk ask{.title = t.listGroupUngroupTitle(building),
                            .message = t.listGroupUngroupBody(),
                            .confirmLabel = t.listGroupUngroup(),
                            .cancelLabel = t.commonCancel(),
                            .danger = true};
  const bool yes = co_await showSheetConfirm(this, ask);
  // The sheet may have been closed while the question was open, so `self` is tested before
  // `providers_` is read through `this`.
  if (!self || !yes) co_return;
  const std::optional<QString> org = orgIdOf(providers_);
  if (!org) co_return;
  QStringList ids;
  for (const Flat& f : members) ids << f.id();
  try {
    const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
    // An empty building name takes the listed flats out of their group. The flats themselves stay.
    co_await repo.setBuilding(ids, std::nullopt, *org);
    AppHaptics::commit();
  } catch (...) {
    if (!self) co_return;
    AppFeedback::error(self, uiTexts(self).listGroupSaveFailed());
  }
  if (self) written(QStringLiteral("flats"), self->providers_);
}

// The parameters are moved into the members, so the body has to read `building_` and `flats_`; the
// parameters are left in a moved-from state.
FlatGroupEditor::FlatGroupEditor(pobi::ProviderContainer& providers, std::optional<QString> building, QList<Flat> flats,
                                 QWidget* parent)
    : QWidget(parent), providers_(providers), building_(std::move(building)), flats_(std::move(flats)) {
  setObjectName(QStringLiteral("flat-group-editor"));
  const AppLocalizations& t = uiTexts(this);
  // Starts with the building's present flats ticked. `save` later compares the ticks with this
  // same group to find the flats that left it.
  if (building_)
    for (const Flat& f : membersOf(*building_, flats_)) ticked_.insert(f.id());
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 16, 20, 20);
  col->setSpacing(10);
  col->addWidget(new StyledText(t.listGroupName(), [] { return AppType::style(600, 13, AppTheme::colors().muted); }));
  // The keyboard focus goes to the name only for a new building, where typing it is the first
  // step.
  name_ = new GlassTextBox({.initial = building_.value_or(QString()),
                            .hint = &AppLocalizations::listGroupName,
                            .autofocus = !building_,
                            .fieldKey = QStringLiteral("building-name"),
                            .capitalization = Capitalization::words});
  col->addWidget(name_);
  col->addWidget(new GlassSearchField({.hint = &AppLocalizations::flatsSearchHint,
                                       .onChanged = [this](const QString& q) { setQuery(q); }}));
  auto* head = new QHBoxLayout;
  head->addWidget(new StyledText(t.listGroupFlats().toUpper(), [] { return AppType::style(600, 11, AppTheme::colors().faint); }), 1);
  count_ = new StyledText(QString(), [] { return AppType::style(600, 12, AppTheme::colors().muted); });
  head->addWidget(count_);
  col->addLayout(head);
  auto* listHolder = new QWidget;
  list_ = new QVBoxLayout(listHolder);
  list_->setContentsMargins(0, 0, 0, 0);
  col->addWidget(listHolder);
  col->addStretch(1);
  // `this->` is needed in the callback because the local variable `save` hides the method of the
  // same name.
  auto* save = new GlassSheetButton({.label = t.commonSave(), .onPressed = [this] { [[maybe_unused]] auto saving = this->save(); },
                                     .primary = true});
  save->setObjectName(QStringLiteral("building-save"));
  saveButton_ = save;
  col->addWidget(save);
  // Runs last, since it fills `count_` and `list_`, which must exist by then.
  refreshList();
}

void FlatGroupEditor::setName(const QString& name) { name_->setText(name); }

// `remove` returns false when the id was not in the set, so one call both tests and unticks, and
// only an absent id is inserted.
void FlatGroupEditor::toggle(const QString& flatId) {
  if (!ticked_.remove(flatId)) ticked_.insert(flatId);
  refreshList();
}

void FlatGroupEditor::setQuery(const QString& query) {
  query_ = query;
  refreshList();
}

void FlatGroupEditor::refreshList() {
  const AppLocalizations& t = uiTexts(this);
  // Counts the whole set, not the visible rows: with 5 flats ticked and a search that shows 2 of
  // them, it still says 5.
  static_cast<StyledText*>(count_)->setText(t.notifRoundFlats(ticked_.size()));
  // A layout item taken out belongs to the caller but does not own its widget, so the two are
  // deleted separately. The widget goes through `deleteLater`, which waits for the event loop.
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const QString q = query_.trimmed().toLower();
  std::vector<QWidget*> rows;
  for (const Flat& f : flats_) {
    if (!q.isEmpty() && !f.name().toLower().contains(q)) continue;
    const bool ticked = ticked_.contains(f.id());
    // While "Harbour" is edited, an unticked flat of "Mill" shows "Mill", and one stored as
    // "harbour " shows nothing because it is the same building. For a new building, any unticked
    // flat with a building shows it.
    const std::optional<QString> current = f.buildingName();
    // An unticked flat of another building says where it is now.
    const bool elsewhere = !ticked && current && (!building_ || normal(*current) != normal(*building_));
    const QString id = f.id();
    // `toggle` replaces all the rows, the tapped one included, so it is queued to let the tap's
    // handler return first. The id is copied because the loop's `f` is gone by then, and `self`
    // covers an editor closed in between.
    rows.push_back(new FrameRow({.title = f.name(),
                                 .line = elsewhere ? current : std::nullopt,
                                 .leading = new TickBox(ticked),
                                 .onTap = [this, id] {
                                   QPointer<FlatGroupEditor> self(this);
                                   QMetaObject::invokeMethod(this, [self, id] { if (self) self->toggle(id); },
                                                             Qt::QueuedConnection);
                                 },
                                 .key = QStringLiteral("building-flat-") + id}));
  }
  // The message needs a search text; without one, an empty list of flats gives an empty card.
  if (rows.empty() && !q.isEmpty()) list_->addWidget(grey(t.searchNoMatch(query_.trimmed()), QStringLiteral("picker-no-match")));
  else list_->addWidget(new FrameListCard({.rows = rows}));
}

QCoro::Task<void> FlatGroupEditor::save() {
  QPointer<FlatGroupEditor> self(this);
  const AppLocalizations& t = uiTexts(this);
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    AppFeedback::info(this, t.listGroupNeedsName());
    co_return;
  }
  const std::optional<QString> org = orgIdOf(providers_);
  // `saving_` stops a second call while the first one waits for the repository, also when it does
  // not come from the disabled button.
  if (!org || saving_) co_return;
  saving_ = true;
  saveButton_->setEnabled(false);
  // Flats that were in the building under its old name and are no longer ticked. If "Mill" had A,
  // B and C, and the user unticks C and ticks D, then A, B and D get the name and C loses it. A
  // rename needs nothing more, as the ticked flats simply receive the new name. For a new building
  // the list stays empty.
  QStringList removed;
  if (building_)
    for (const Flat& f : membersOf(*building_, flats_))
      if (!ticked_.contains(f.id())) removed << f.id();
  const QStringList ticked(ticked_.begin(), ticked_.end());
  // Taken before the first wait, because `providers_` is reached through `this`, and the editor
  // may be closed by the time the writes return.
  pobi::ProviderContainer& providers = providers_;
  try {
    const HousekeepingRepository repo = providers.read(housekeepingRepositoryProvider);
    // The two writes run one after the other. When either throws, the editor stays open with its
    // ticks and can be saved again, which sends both lists anew.
    co_await repo.setBuilding(ticked, name, *org);
    co_await repo.setBuilding(removed, std::nullopt, *org);
    AppHaptics::commit();
  } catch (...) {
    if (!self) co_return;
    self->saving_ = false;
    self->saveButton_->setEnabled(true);
    AppFeedback::error(self, uiTexts(self).listGroupSaveFailed());
    co_return;
  }
  // Reported even if the editor is gone, since the flats have changed all the same; only closing
  // the sheet needs the widget.
  written(QStringLiteral("flats"), providers);
  if (self) popSheet(self);
}

}  // namespace app
