/*
 * Builds the day list screen and keeps it in step with the data of one day and the viewer's own
 * choices. The constructor lays out the fixed widgets, and from then on everything passes through
 * render(), which watches the providers, turns them into rows, makes or patches body_ and hands
 * the entries to the list, the header, the selection bars and the totals. The setters change a
 * member such as query_, selected_ or busy_ and then call watch_->rebuildNow(), so no setter
 * touches the list itself. Taps inside the list come back through the delegate's hooks to
 * actions_, which DayListEdits supplies. Widgets that a render may replace queue their reaction,
 * so that it runs after their own event handler has returned.
 */
#include "app/features/day_list/ui/day_list_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/day_list/data/day_list_providers.h"
#include "app/core/widgets/day_list/widgets/reminder_tags.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/day_list_look.h"
#include "app/core/time/day_key.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/pointer_tip.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/stale_veil.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/focus_ring.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/closest_name.h"
#include "app/features/day_list/ui/day_list_edits.h"
#include "app/features/day_list/ui/day_list_view.h"
#include "app/features/day_list/ui/flat_groups_sheet.h"
#include "app/features/day_list/ui/widgets/day_totals_bar.h"
#include "app/l10n/app_localizations.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/desktop.h"
#include "platform/ui/watch_scope.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace L = DayListLook;

namespace {

// The two choices are kept under these names; a changed name would make the screen forget what was
// stored before.
const QString kGroupByKey = QStringLiteral("day_list_group_by");
const QString kWorkOnlyKey = QStringLiteral("day_list_work_only");

// Empties a layout for refilling. The widgets go through deleteLater because a render may be
// running inside a handler of one of them; the layout items belong to nobody once taken and are
// deleted at once. Stretches have no widget and just lose their item.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

QString groupLabel(DayListGroupBy g, const AppLocalizations& t) {
  switch (g) {
    case DayListGroupBy::none: return t.listGroupToggle();
    case DayListGroupBy::building: return t.listGroupBuildingShort();
    case DayListGroupBy::area: return t.flatsTabArea();
    case DayListGroupBy::areaBuilding: return t.listGroupAreaBuildingShort();
    case DayListGroupBy::unassigned: return t.listGroupUnassigned();
  }
  // Reached only by a value outside the enum; the switch has no default, so compilers can still
  // warn about a case that was left out.
  return t.listGroupToggle();
}

// A control that wears a pill's face and answers taps, Enter and Space.
class TapFace : public QWidget {
 public:
  // The face ignores the mouse, so presses and releases land on this widget, while PressFeedback,
  // set to feedback only, shows the press and leaves the tap to onTap_. The tip doubles as the
  // accessible name, since the face is only painted.
  TapFace(QWidget* face, std::function<void()> onTap, const QString& key, const QString& tip) : onTap_(std::move(onTap)) {
    setObjectName(key);
    setToolTip(tip);
    setAccessibleName(tip);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* press = new PressFeedback(face, PressKind::pill);
    press->setFeedbackOnly(true);
    press->setActiveWhenWatching(true);
    l->addWidget(press);
  }

 protected:
  // A release outside the bounds does nothing, so a press can be called off by dragging away
  // before letting go.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }
  // Keys not handled here go to the base class, which lets them travel on to the parent.
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap_) return onTap_();
    QWidget::keyPressEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    FocusRing::paint(p, this, QRectF(rect()), height() / 2.0);
  }

 private:
  std::function<void()> onTap_;
};

// The select toggle's face: the selection icon and "Select", or "Done" highlighted while selecting.
class SelectFace : public QWidget {
 public:
  SelectFace(QString label, bool on, bool filled) : label_(std::move(label)), on_(on), filled_(filled) {
    setObjectName(filled ? QStringLiteral("select-icon-filled") : QStringLiteral("select-icon-outline"));
    setFixedHeight(40);
  }
  // The sum must match the insets in paintEvent: 12 before the icon, 6 after it and 14 at the end,
  // with the words rounded up and 2 to spare. Words 40.3 wide give 41, so the face is 75 plus
  // kSelectIcon wide. Change one side without the other and the label is cut short.
  [[nodiscard]] QSize sizeHint() const override {
    const QSizeF words = measureText(style(), label_, 1000, {Qt::AlignLeading, 1, false});
    return {int(12 + L::kSelectIcon + 6 + std::ceil(words.width()) + 2 + 14), 40};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const QRectF box(rect());
    fillRounded(p, box, box.height() / 2, on_ ? L::stampTint() : c.surface);
    strokeRounded(p, box.adjusted(0.5, 0.5, -0.5, -0.5), box.height() / 2 - 0.5, on_ ? L::accent() : c.hairline, 1);
    // Right to left mirrors both boxes by hand: the icon sits 12 from the right edge and the words
    // keep their 14 on the left.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF icon(rtl ? box.right() - 12 - L::kSelectIcon : 12, (height() - L::kSelectIcon) / 2.0, L::kSelectIcon,
                      L::kSelectIcon);
    paintSelectIcon(p, icon, L::accent(), filled_);
    const QRectF words = rtl ? box.adjusted(14, 0, -(12 + L::kSelectIcon + 6), 0) : box.adjusted(12 + L::kSelectIcon + 6, 0, -14, 0);
    drawText(p, words, style(), label_, {Qt::AlignVCenter | Qt::AlignLeading, 1, false});
  }

 private:
  [[nodiscard]] TextStyle style() const { return AppType::style(600, 14, on_ ? L::darkAccent() : AppTheme::colors().inkText); }
  QString label_;
  bool on_;
  bool filled_;
};

}  // namespace

// What the last complete pass showed, kept so that a reload can leave it on screen under the veil.
// The flats are not part of it, so without them there is nothing to show, whatever is kept here.
struct DayListScreen::LastData {
  QList<DailyAssignment> rounds;
  QHash<QString, DayStatus> statuses;
};

// The order of the parts matters: the hooks and the search field reach for members that are set
// further down, and the first render at the end touches nearly every widget made here.
DayListScreen::DayListScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("day-list"));
  const AppLocalizations& t = uiTexts(this);
  // The stored choices are read before the first render, so the list comes up grouped and filtered
  // as it was left. Without a stored value the filter is off.
  if (pobi::Prefs* store = prefs()) {
    groupBy_ = dayListGroupByFromName(store->getString(kGroupByKey));
    workOnly_ = store->getBool(kWorkOnlyKey).value_or(false);
  }

  outer_ = new QVBoxLayout(this);
  outer_->setContentsMargins(0, 0, 0, 0);
  outer_->setSpacing(0);
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("list-column"));
  outer_->addWidget(new PageWidth(column), 1);
  root_ = new QVBoxLayout(column);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);

  dateRow_ = new QWidget;
  dateRow_->setObjectName(QStringLiteral("list-date-row"));
  auto* dr = new QHBoxLayout(dateRow_);
  dr->setContentsMargins(L::kSide, L::kGap, L::kSide, L::kGap);
  dr->setSpacing(L::kGap);
  auto* dateHolder = new QWidget;
  dateSlot_ = new QVBoxLayout(dateHolder);
  dateSlot_->setContentsMargins(0, 0, 0, 0);
  dr->addWidget(dateHolder, 1);
  // The select toggle and the add button share this holder, which is given no place here;
  // applyForm() puts it in the app bar or in the date row.
  chrome_ = new QWidget;
  chrome_->setObjectName(QStringLiteral("list-chrome"));
  auto* cl = new QHBoxLayout(chrome_);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(L::kGap);
  auto* selectHolder = new QWidget;
  new QHBoxLayout(selectHolder);
  selectHolder->layout()->setContentsMargins(0, 0, 0, 0);
  selectToggle_ = selectHolder;
  cl->addWidget(selectHolder, 0, Qt::AlignVCenter);
  // Adding a building to a round works while selecting and while busy too.
  auto* addBuilding = new TapFace(new LumoIcon(LumoGlyph::buildingOffice, 20, AppTheme::colors().inkText),
                                  [this] { if (actions_.addBuilding && day_) actions_.addBuilding(*day_); },
                                  QStringLiteral("list-add-building"), t.listAddBuilding());
  addBuilding->setFixedSize(44, 44);
  cl->addWidget(addBuilding, 0, Qt::AlignVCenter);
  root_->addWidget(dateRow_);

  header_ = new QWidget;
  header_->setObjectName(QStringLiteral("list-header"));
  auto* hl = new QVBoxLayout(header_);
  hl->setContentsMargins(L::kSide, 0, L::kSide, 4);
  hl->setSpacing(6);
  // The callback uses watch_, which is made last, so nothing in this constructor may set the
  // search text. Typing rebuilds at once, without a delay.
  search_ = new GlassSearchField({.hint = &AppLocalizations::flatsSearchHint,
                                  .onChanged = [this](const QString& text) {
                                    query_ = text;
                                    watch_->rebuildNow();
                                  },
                                  .fieldKey = QStringLiteral("list-search"),
                                  .onPage = true});
  hl->addWidget(search_);
  summary_ = new StyledText(QString(), [] { return AppType::style(400, 13, AppTheme::colors().muted); });
  summary_->setObjectName(QStringLiteral("list-summary"));
  hl->addWidget(summary_);
  dragHint_ = new StyledText(QString(), [] { return AppType::style(400, 11, AppTheme::colors().faint); });
  dragHint_->setObjectName(QStringLiteral("list-drag-hint"));
  hl->addWidget(dragHint_);
  controls_ = new QWidget;
  new QHBoxLayout(controls_);
  controls_->layout()->setContentsMargins(0, 0, 0, 0);
  controls_->layout()->setSpacing(L::kGap);
  hl->addWidget(controls_);
  root_->addWidget(header_);

  selectBar_ = new QWidget;
  selectBar_->setObjectName(QStringLiteral("list-select-bar"));
  auto* sb = new QHBoxLayout(selectBar_);
  sb->setContentsMargins(L::kSide, 6, L::kSide, L::kGap);
  auto* counts = new QVBoxLayout;
  counts->setSpacing(0);
  selectCount_ = new StyledText(QString(), [] { return AppType::style(600, 16); });
  selectOf_ = new StyledText(QString(), [] { return AppType::style(400, 12, AppTheme::colors().muted); });
  counts->addWidget(selectCount_);
  counts->addWidget(selectOf_);
  sb->addLayout(counts, 1);
  selectAllSlot_ = new QWidget;
  new QHBoxLayout(selectAllSlot_);
  selectAllSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  sb->addWidget(selectAllSlot_, 0, Qt::AlignVCenter);
  selectBar_->hide();
  root_->addWidget(selectBar_);

  // Two pages under one veil: the list itself, and a holder that showState() fills with a
  // skeleton, an error or an empty state.
  stack_ = new QStackedWidget;
  list_ = new DayListView;
  stack_->addWidget(list_);
  state_ = new QWidget;
  auto* sl = new QVBoxLayout(state_);
  sl->setContentsMargins(L::kSide, 8, L::kSide, 8);
  stack_->addWidget(state_);
  veil_ = new StaleVeil(stack_, false, true);
  veil_->setObjectName(QStringLiteral("list-stale"));
  root_->addWidget(veil_, 1);

  foot_ = new QWidget;
  foot_->setObjectName(QStringLiteral("list-foot"));
  auto* fl = new QVBoxLayout(foot_);
  fl->setContentsMargins(L::kSide, 4, L::kSide, 12);
  fl->setSpacing(4);
  selectFoot_ = new QWidget;
  selectFoot_->setObjectName(QStringLiteral("list-select-foot"));
  new QHBoxLayout(selectFoot_);
  selectFoot_->layout()->setContentsMargins(0, 0, 0, 0);
  selectFoot_->layout()->setSpacing(L::kGap);
  selectFoot_->hide();
  fl->addWidget(selectFoot_);
  totals_ = new DayTotalsBar;
  fl->addWidget(totals_, 0, Qt::AlignHCenter);
  root_->addWidget(foot_);

  // Each hook looks up its action through this when it is called, so the hooks may be handed over
  // before actions_ is filled below. They also wait for day_, which stays empty until today is
  // known or a day is set.
  DayListHooks hooks;
  hooks.onStatus = [this](const DayListRow& r) { if (actions_.openStatusSheet && day_) actions_.openStatusSheet(r, *day_); };
  hooks.onEta = [this](const DayListRow& r) { if (actions_.setEta && day_) actions_.setEta(r, *day_); };
  hooks.onClearEta = [this](const DayListRow& r) { if (actions_.clearEta && day_) actions_.clearEta(r, *day_); };
  hooks.onSelectRange = [this](const DayListRow& r) { selectRange(r.flat.id()); };
  hooks.onAssign = [this](const DayListRow& r) { if (actions_.openAssignSheet && day_) actions_.openAssignSheet(r, *day_); };
  hooks.onCheck = [this](const DayListRow& r) { if (actions_.check && day_) actions_.check(r, *day_); };
  hooks.onOpenRound = [this](const DayListAssignee& a) { if (actions_.openRound && day_) actions_.openRound(a, *day_); };
  hooks.onAssigneeMenu = [this](const DayListAssignee& a) { if (actions_.assigneeMenu && day_) actions_.assigneeMenu(a, *day_); };
  hooks.onToggleSelect = [this](const DayListRow& r) { toggleSelected(r.flat.id()); };
  hooks.onAssignMany = [this](const QList<DayListRow>& rows, const QString& heading) {
    if (actions_.openAssignManySheet && day_) actions_.openAssignManySheet(rows, heading, *day_);
  };
  hooks.onRemoveBuilding = [this](const BuildingEntry& e, const QString& label) {
    if (actions_.removeBuildingEntry && day_) actions_.removeBuildingEntry(e, label, *day_);
  };
  hooks.onBuildingEntryMenu = [this](const BuildingEntry& e) {
    if (actions_.buildingEntryMenu && day_) actions_.buildingEntryMenu(e, *day_);
  };
  list_->dayDelegate()->setHooks(std::move(hooks));
  edits_ = new DayListEdits(this, providers_);
  actions_ = edits_->actions();

  // The first-assign tip stands over the painted assign button of one flat; taps go through to the list.
  auto* target = new QWidget;
  target->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The tip is a child of the list's viewport, so it is placed in the coordinates in which the
  // delegate reports its parts.
  assignTip_ = new PointerTip({.id = PointerId::firstAssign,
                               .title = t.pointerAssignLead(),
                               .body = t.pointerAssignLine(),
                               .child = target,
                               .bottomLimit = totals_,
                               .container = &providers_},
                              list_->viewport());
  assignTip_->setAttribute(Qt::WA_TransparentForMouseEvents);
  assignTip_->hide();
  // The button under the tip is painted, not a widget, so it can't carry the tip along; scrolling
  // and a changed scroll range both place it anew.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeAssignTip(); });
  connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeAssignTip(); });
  // This first call is what gives chrome_ its place, so it can't be left to a later resize.
  applyForm();

  // Made last: rebuildNow() runs render() straight away, and that needs the widgets, edits_ and
  // the assign tip to exist.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// Defaulted here, where LastData is complete, because destroying last_ needs the full type.
DayListScreen::~DayListScreen() = default;

// Asked for at each use and null when the read throws, so every caller checks the result first.
pobi::Prefs* DayListScreen::prefs() const {
  try {
    return providers_.read(sharedPreferencesProvider);
  } catch (...) {
    return nullptr;  // no store: the defaults apply and nothing is kept
  }
}

std::optional<QDate> DayListScreen::shownDay() const { return day_; }

void DayListScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  applyForm();
  // The search waits to be asked for: the screen opens with the list, not the field, in focus.
  QPointer<DayListScreen> self(this);
  // Queued, so that it runs after the window has handed out its first focus. A search that already
  // has text keeps the field focused, and the guarded pointer covers a screen closed in the
  // meantime.
  QMetaObject::invokeMethod(this, [self] {
    if (self && self->search_->entry()->hasFocus() && self->query_.isEmpty()) self->list_->setFocus(Qt::OtherFocusReason);
  }, Qt::QueuedConnection);
}

// Moves the shared controls between the desktop app bar and the date row. It is called on each
// show and resize, so it returns early unless the form has really changed; otherwise a new bar
// would be made with each resize.
void DayListScreen::applyForm() {
  const bool desktop = pobi::Desktop::of(this);
  if (desktop_ == desktop) return;
  desktop_ = desktop;
  auto* dateRow = static_cast<QHBoxLayout*>(dateRow_->layout());
  if (desktop) {
    // Taken out of the row first, as the bar adopts the same widget; there is one chrome_ for both
    // forms, so its buttons never exist twice.
    dateRow->removeWidget(chrome_);
    // The bar keeps 16 after its last action.
    chrome_->layout()->setContentsMargins(0, 0, 16, 0);
    bar_ = new PobiGlassAppBar({.title = &AppLocalizations::tileList, .actions = {chrome_}});
    bar_->setObjectName(QStringLiteral("list-app-bar"));
    outer_->insertWidget(0, bar_);
    // The desktop rows of the flats take the pane's whole width, not a reading column.
    PageCap::set(this, PageCap::kUnbounded, false);
  } else {
    // An invalid QVariant removes a dynamic property, which lifts the page cap that goes with the
    // desktop form.
    setProperty("pobiPageCap", QVariant());
    if (bar_) {
      // chrome_ is a descendant of the bar by now and would be deleted with it, so it is detached
      // before the bar goes and then added to the date row.
      chrome_->setParent(nullptr);
      delete bar_;
      bar_ = nullptr;
    }
    chrome_->layout()->setContentsMargins(0, 0, 0, 0);
    dateRow->addWidget(chrome_, 0, Qt::AlignVCenter);
  }
}

// Puts the tip over the assign button of the flat in tipFlatId_, or hides it. The row is found by
// its key, so flat "f1" is looked up as "flat-card-f1". An unknown flat, a busy or selecting
// screen, a state page in place of the list and an empty part rectangle all end in hiding.
void DayListScreen::placeAssignTip() {
  const int row = tipFlatId_.isEmpty() ? -1 : list_->dayModel()->rowOfKey(QStringLiteral("flat-card-") + tipFlatId_);
  // The tip stands only over a button that can be pressed now.
  const bool pressable = row >= 0 && !busy_ && !selecting_ && stack_->currentWidget() == list_;
  const QRect box = pressable ? list_->dayDelegate()->partRect(list_->dayModel()->index(row),
                                                               DayListDelegate::Part::assign)
                              : QRect();
  if (box.isEmpty()) {
    assignTip_->setShow(false);
    assignTip_->hide();
    return;
  }
  assignTip_->setGeometry(box);
  assignTip_->show();
  assignTip_->setShow(true);
}

void DayListScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  applyForm();
  // Queued so that the list has taken its new size and laid out its rows before the button's
  // rectangle is asked for.
  QMetaObject::invokeMethod(this, [self = QPointer<DayListScreen>(this)] { if (self) self->placeAssignTip(); },
                            Qt::QueuedConnection);
  // The bar is as wide as the screen less both side margins; from kWideFrom on it also stops at
  // kBarMaxWide.
  totals_->setFixedWidth(std::min(width() - 2 * L::kSide, width() >= L::kWideFrom ? L::kBarMaxWide : width()));
}

// Setting the day already shown costs nothing; a new one makes render() watch that day's providers
// and make a new date pill.
void DayListScreen::setDay(QDate day) {
  if (day_ == day) return;
  day_ = day;
  watch_->rebuildNow();
}

// Does nothing until a day is known, since there is no date to count from.
void DayListScreen::shiftDay(int days) {
  if (day_) setDay(day_->addDays(days));
}

// For a text that doesn't come from typing. The member is set and the rebuild asked for here, so
// the result doesn't hang on whether the field reports the change through its callback.
void DayListScreen::setQuery(const QString& text) {
  query_ = text;
  search_->setText(text);
  watch_->rebuildNow();
}

// The list changes first and the choice is stored after; with no store it holds for the life of
// this screen. The name written here is what dayListGroupByFromName() reads back in the
// constructor.
void DayListScreen::setGroupBy(DayListGroupBy g) {
  groupBy_ = g;
  watch_->rebuildNow();
  if (pobi::Prefs* store = prefs()) store->setString(kGroupByKey, dayListGroupByName(g));
}

void DayListScreen::setWorkOnly(bool on) {
  workOnly_ = on;
  watch_->rebuildNow();
  if (pobi::Prefs* store = prefs()) store->setBool(kWorkOnlyKey, on);
}

// Both ways start clean: entering begins with nothing selected, and leaving drops the selection
// together with the anchor that a range would start from.
void DayListScreen::toggleSelecting() {
  selecting_ = !selecting_;
  selected_.clear();
  anchor_.clear();
  watch_->rebuildNow();
}

// QSet::remove() says whether the flat was in the set, so one lookup decides between taking it out
// and putting it in. The flat becomes the anchor even when it was just deselected, which lets
// selectRange() clear a range as well.
void DayListScreen::toggleSelected(const QString& flatId) {
  if (!selected_.remove(flatId)) selected_.insert(flatId);
  anchor_ = flatId;
  watch_->rebuildNow();
}

// Follows the order on screen, headings left out, and works in both directions. With flats A, B,
// C, D and B just selected, a range to D selects B, C and D; had B just been deselected, all three
// would be taken out. The anchor stays at B, so a further range starts there again.
void DayListScreen::selectRange(const QString& flatId) {
  QStringList order;
  for (const DayListEntry& e : body_.entries)
    if (e.kind == DayListEntry::Kind::flat) order << e.row.flat.id();
  const qsizetype from = order.indexOf(anchor_);
  const qsizetype to = order.indexOf(flatId);
  // With no anchor, or one that the list no longer shows, this is a plain toggle, which also sets
  // the anchor for the next range.
  if (from < 0 || to < 0) return toggleSelected(flatId);
  // The range takes the state the anchor has now.
  const bool on = selected_.contains(anchor_);
  for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i) {
    if (on) selected_.insert(order[i]);
    else selected_.remove(order[i]);
  }
  watch_->rebuildNow();
  AppHaptics::tick();
}

// The order goes into the body's input at the next render, ahead of any saved one coming back from
// the server; nullopt drops it again.
void DayListScreen::setPendingOrder(std::optional<QStringList> order) {
  pendingOrder_ = std::move(order);
  watch_->rebuildNow();
}

// The positions come from the list and are used on shownRows, which is why render() allows
// dragging only while the list is ungrouped and not searched. The target is held within the row's
// status group, so a drag past its edge stops there, and a drag that ends where it began saves
// nothing.
void DayListScreen::reorder(int from, int to) {
  const QList<DayListRow>& rows = body_.shownRows;
  const int target = clampToStatusGroup(rows, from, to);
  if (target == from || from < 0 || from >= rows.size() || !edits_) return;
  QList<DayListRow> moved = rows;
  // QList::move() leaves the row at the target index itself: A, B, C, D moved from 0 to 2 becomes
  // B, C, A, D.
  moved.move(from, target);
  [[maybe_unused]] auto saving = edits_->saveOrder(reorderedFlatIds(moved));
}

// Unlike toggleSelecting(), this leaves the selecting mode whatever the state was, so calling it
// twice does no harm.
void DayListScreen::endSelection() {
  selecting_ = false;
  selected_.clear();
  anchor_.clear();
  watch_->rebuildNow();
}

// The overlays are laid over the provider rows in render(). Changing them through this one door
// means that several edits inside one call cost a single rebuild.
void DayListScreen::changeOverlays(const std::function<void(DayListOverlays&)>& change) {
  change(overlays_);
  watch_->rebuildNow();
}

void DayListScreen::selectAll(const QStringList& ids) {
  // Tested first because all_of is true for an empty list: without this, having nothing to select
  // would count as everything selected and clear the selection.
  if (ids.isEmpty()) {
    AppFeedback::info(this, uiTexts(this).listNothingToAssignHere());
    return;
  }
  // A second tap undoes the first: with only A selected and A and B on offer, the first tap
  // selects both and the next one clears them. The selection is replaced, not added to, so flats
  // outside the ids drop out.
  const bool allIn = std::all_of(ids.begin(), ids.end(), [this](const QString& id) { return selected_.contains(id); });
  selected_.clear();
  if (!allIn) {
    selected_ = QSet<QString>(ids.begin(), ids.end());
    // Selecting everything also turns the work filter on and stores it, just as setWorkOnly()
    // would, but with one rebuild for both changes.
    workOnly_ = true;
    if (pobi::Prefs* store = prefs()) store->setBool(kWorkOnlyKey, true);
  }
  watch_->rebuildNow();
  AppHaptics::tick();
}

// The render passes the flag on to the delegate, takes the tap away from the buttons for the
// selected flats and hides the assign tip.
void DayListScreen::setBusy(bool busy) {
  busy_ = busy;
  watch_->rebuildNow();
}

// Takes ownership of the widget. A loading state that is already up stays, and the new one is
// deleted, so the skeleton doesn't start over with each provider that reports. Other kinds are
// replaced even by their own kind; render() compares the kind itself for the empty states.
void DayListScreen::showState(QWidget* w, const QString& kind) {
  if (kind == stateKind_ && kind.startsWith(QLatin1String("loading"))) {
    delete w;
    return;
  }
  stateKind_ = kind;
  clearLayout(state_->layout());
  static_cast<QVBoxLayout*>(state_->layout())->addWidget(w);
  static_cast<QVBoxLayout*>(state_->layout())->addStretch(1);
  stack_->setCurrentWidget(state_);
}

// The page behind is emptied when the list comes back. Recording the kind "list" makes the next
// state count as new, even if it is the one shown before.
void DayListScreen::showList() {
  if (stateKind_ != QLatin1String("list")) clearLayout(state_->layout());
  stateKind_ = QStringLiteral("list");
  stack_->setCurrentWidget(list_);
}

// The screen can be destroyed while the picker is open, so after the co_await only the guarded
// pointer may be used. QCoro tasks start at once and go on when the Task object is dropped, which
// is why the date pill can discard the result.
QCoro::Task<void> DayListScreen::pickDay(QDate day) {
  QPointer<DayListScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const auto today = providers_.read(orgTodayProvider);
  // Until the organisation's today is known, the shown day stands in for it. The range ends on 1
  // January of the following year, so a today in May 2026 allows days up to 1 January 2027.
  const QDate now = today.hasValue() ? today.value() : day;
  const QString locale = t.localeName();
  const DayPickerAsk ask{
      .first = QDate(2026, 1, 1),
      .last = QDate(now.year() + 1, 1, 1),
      .title = t.tileList(),
      .today = now,
      .initial = day,
      .confirmLabelOf = [locale](std::optional<QDate> d) -> std::optional<QString> {
        const AppLocalizations& texts = uiTexts();
        return d ? texts.pickerMoveTo(formatWallPattern(WallTime(*d), QStringLiteral("EEE d MMM"), locale))
                 : texts.pickerPickDay();
      },
      .brassPick = true,
      .typeInstead = true};
  const std::optional<QDate> picked = co_await showGlassDayPicker(this, ask);
  if (!self || !picked) co_return;
  self->setDay(*picked);
}

// Offers the groupings and applies the one picked. The two area choices carry an extra line while
// no areas exist, but they stay in the menu. As in pickDay(), the screen may be gone when the
// answer arrives, and closing the menu without a choice changes nothing.
QCoro::Task<void> DayListScreen::openGroupMenu() {
  QPointer<DayListScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const bool hasAreas = body_.hasAreas;
  std::vector<SheetMenuEntry<DayListGroupBy>> entries;
  const auto add = [&](DayListGroupBy g, const QString& label, bool areaNote) {
    entries.push_back({.value = g,
                       .label = label,
                       .line = areaNote && !hasAreas ? std::optional<QString>(t.listGroupNoAreasYet()) : std::nullopt,
                       .selected = groupBy_ == g,
                       .key = QStringLiteral("group-") + dayListGroupByName(g)});
  };
  add(DayListGroupBy::building, t.listGroupByBuilding(), false);
  add(DayListGroupBy::area, t.listGroupByArea(), true);
  add(DayListGroupBy::areaBuilding, t.listGroupByAreaBuilding(), true);
  add(DayListGroupBy::none, t.listGroupOff(), false);
  add(DayListGroupBy::unassigned, t.listGroupUnassigned(), false);
  const std::optional<DayListGroupBy> picked = co_await showSheetMenu(this, std::move(entries), t.listGroupToggle());
  if (!self || !picked) co_return;
  self->setGroupBy(*picked);
}

// The texts are set on every render, while the pills below are kept as long as they look the same,
// so a live update doesn't take the keyboard focus from one of them.
void DayListScreen::refreshHeader(const DayListBody& body) {
  const AppLocalizations& t = uiTexts(this);
  summary_->setText(body.summary);
  const bool timed = std::any_of(body.allRows.cbegin(), body.allRows.cend(), [](const DayListRow& r) { return r.eta.has_value(); });
  // Shown under the same conditions that turn dragging on in render(), and only if there are rows
  // to drag. The wording differs once any flat of the day has a time.
  dragHint_->setVisible(!body.grouped && !body.searching && !body.allRows.isEmpty());
  dragHint_->setText(timed ? t.listHoldToReorderEta() : t.listHoldToReorder());
  // The toggles are rebuilt only when what they show changes.
  const QString key = QStringLiteral("%1|%2|%3").arg(workOnly_).arg(dayListGroupByName(groupBy_)).arg(t.localeName());
  if (key == controlsKey_) return;
  controlsKey_ = key;
  clearLayout(controls_->layout());
  auto* row = static_cast<QHBoxLayout*>(controls_->layout());
  auto* work = new TogglePill(LumoGlyph::filterFunnel, t.listWorkOnly(), workOnly_,
                              [this](bool) {
                                AppHaptics::tick();
                                QPointer<DayListScreen> self(this);
                                // The next value comes from the member and not from the pill's
                                // argument, because selectAll() can switch the filter too.
                                const bool next = !workOnly_;
                                // Queued, as the rebuild changes the key and so replaces the very
                                // pill that is being tapped.
                                QMetaObject::invokeMethod(this, [self, next] { if (self) self->setWorkOnly(next); },
                                                          Qt::QueuedConnection);
                              },
                              &AppLocalizations::listWorkOnlyHint, QStringLiteral("list-work-only"));
  row->addWidget(work);
  row->addWidget(new TapFace(TogglePill::face(LumoGlyph::layers, groupLabel(groupBy_, t), false),
                             [this] { [[maybe_unused]] auto menu = openGroupMenu(); },
                             QStringLiteral("list-group-toggle"), t.listGroupToggle()));
  row->addStretch(1);
  row->addWidget(new TapFace(TogglePill::face(LumoGlyph::buildingOffice, t.listBuildingsShort(), false),
                             [this] { [[maybe_unused]] auto sheet = showFlatGroupsSheet(this, providers_); },
                             QStringLiteral("list-buildings"), t.listGroupsManage()));
}

// Reads body_ as well as the rows it is given, so it must run after the body has been made or
// patched. The toggle and the foot are made anew on each render; the select-all pill only when its
// key changes.
void DayListScreen::refreshSelection(const QList<DayListRow>& shown) {
  const AppLocalizations& t = uiTexts(this);
  // The select toggle: "Select", or "Done" while selecting.
  clearLayout(selectToggle_->layout());
  selectToggle_->layout()->addWidget(new TapFace(
      new SelectFace(selecting_ ? t.commonDone() : t.commonSelect(), selecting_, !selected_.isEmpty()),
      [this] {
        QPointer<DayListScreen> self(this);
        QMetaObject::invokeMethod(this, [self] { if (self) self->toggleSelecting(); }, Qt::QueuedConnection);
      },
      QStringLiteral("list-select"), selecting_ ? t.listSelectCancel() : t.commonSelect()));

  selectBar_->setVisible(selecting_);
  if (selecting_) {
    selectCount_->setText(t.taskSelectedCount(selected_.size()));
    selectOf_->setText(t.listSelectedOf(body_.selectionTotal));
    // An empty list is ruled out first, since all_of would call it fully selected and the pill
    // would stand as ticked with nothing to select.
    const bool all = !body_.selectableIds.isEmpty() &&
                     std::all_of(body_.selectableIds.begin(), body_.selectableIds.end(),
                                 [this](const QString& id) { return selected_.contains(id); });
    // The ids are in the key because the pill's callback keeps its own copy of them; a pill left
    // standing after the list changed would select the earlier flats.
    const QString key = QStringLiteral("%1|%2").arg(all).arg(body_.selectableIds.join(QLatin1Char(',')));
    if (key != selectAllKey_) {
      selectAllKey_ = key;
      clearLayout(selectAllSlot_->layout());
      const QStringList ids = body_.selectableIds;
      selectAllSlot_->layout()->addWidget(new SelectAllPill(
          [this, ids] {
            QPointer<DayListScreen> self(this);
            QMetaObject::invokeMethod(this, [self, ids] { if (self) self->selectAll(ids); }, Qt::QueuedConnection);
          },
          all, QStringLiteral("list-select-all")));
    }
  }

  // Only rows on screen are collected, in list order. A selected flat that a filter or the search
  // hides stays in selected_, but the buttons below don't act on it.
  QList<DayListRow> picked;
  for (const DayListRow& r : shown)
    if (selected_.contains(r.flat.id())) picked.append(r);
  const bool footShown = selecting_ && !selected_.isEmpty();
  clearLayout(selectFoot_->layout());
  selectFoot_->setVisible(footShown);
  if (!footShown) return;
  auto* row = static_cast<QHBoxLayout*>(selectFoot_->layout());
  // Binds an action to the picked rows. The rows and the action are copied when the button is
  // made, while busy_ and day_ are read at the tap.
  const auto withDay = [this, picked](auto action) {
    return [this, picked, action] {
      if (!busy_ && action && day_) action(picked, *day_);
    };
  };
  // While busy the buttons get an empty callback; setBusy() renders right away, so they are remade
  // with it when the work starts and again when it ends.
  auto* remove = new InkPillButton({.glyph = LumoGlyph::close,
                                    .label = t.commonRemove(),
                                    .onTap = busy_ ? std::function<void()>() : withDay(actions_.removeSelected),
                                    .height = 44,
                                    .light = true,
                                    .danger = true});
  remove->setObjectName(QStringLiteral("list-remove-selected"));
  auto* status = new InkPillButton({.glyph = LumoGlyph::statusTurnover,
                                    .label = t.listStatusSelected(),
                                    .onTap = busy_ ? std::function<void()>() : withDay(actions_.setStatusMany),
                                    .height = 44,
                                    .light = true});
  status->setObjectName(QStringLiteral("list-status-selected"));
  const QString heading = t.listSelectedTitle();
  // This action also takes a heading, so it can't go through withDay().
  auto* assign = new InkPillButton(
      {.glyph = LumoGlyph::personAdd,
       .label = t.commonAssign(),
       .onTap = busy_ ? std::function<void()>()
                      : std::function<void()>([this, picked, heading] {
                          if (actions_.openAssignManySheet && day_) actions_.openAssignManySheet(picked, heading, *day_);
                        }),
       .height = 44});
  assign->setObjectName(QStringLiteral("list-assign-selected"));
  row->addWidget(remove);
  row->addWidget(status);
  row->addWidget(assign, 1);
}

// Tries to bring body_ up to date without making it again. Returns the indexes of the entries that
// changed, an empty list when nothing did, and nullopt when the caller has to make the whole body.
// Everything but the rows must equal the last input, because a filter, grouping or selection
// change can reach any entry.
std::optional<QList<int>> DayListScreen::patchedEntries(const DayListBodyInput& in, const QString& viewer,
                                                       bool stateChanged) {
  if (!bodyInput_ || stateChanged || viewer != bodyViewer_) return std::nullopt;
  const DayListBodyInput& was = *bodyInput_;
  if (was.rows.size() != in.rows.size() || !(was.buildingEntries == in.buildingEntries) || was.groupBy != in.groupBy ||
      was.workOnly != in.workOnly || was.query != in.query || was.pendingOrder != in.pendingOrder ||
      was.areaLabels != in.areaLabels || was.linen != in.linen || was.selected != in.selected)
    return std::nullopt;
  // A bulk change touches many flats: making the body again is then as quick.
  constexpr int kMostRows = 16;
  QList<int> rows;
  for (int i = 0; i < in.rows.size(); ++i)
    if (!(was.rows[i] == in.rows[i]) && (rows << i).size() > kMostRows) return std::nullopt;
  // A refusal part way leaves the body half changed; it is made again from the input then.
  QList<int> changed;
  for (int i : rows)
    if (!patchDayListBody(body_, in.rows[i], &changed)) return std::nullopt;
  return changed;
}

// One pass from the providers to the screen. It ends early with a skeleton, an error or an empty
// state when there is no list to show, and each of those ends leaves the tip hidden, as tipFlatId_
// is cleared first and set only near the end.
void DayListScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto today = w.watch(orgTodayProvider);
  // Whatever this pass shows, the tip follows it once the list has laid its entries out.
  struct TipAfter {
    DayListScreen* screen;
    ~TipAfter() {
      QMetaObject::invokeMethod(screen, [self = QPointer<DayListScreen>(screen)] { if (self) self->placeAssignTip(); },
                                Qt::QueuedConnection);
    }
  } tipAfter{this};
  tipFlatId_.clear();
  if (!day_ && !today.hasValue()) {
    header_->hide();
    foot_->hide();
    showState(new SkeletonList(5, 76, AsyncLoadingShape::cards), QStringLiteral("loading-day"));
    return;
  }
  // Taken once: when today moves on later, the day on screen stays until somebody changes it.
  if (!day_) day_ = today.value();
  const QDate d = *day_;

  // The date pill shows the day; it is made again only when the day changes.
  const QString shownDay = dayKey(d);
  if (dateRow_->property("day").toString() != shownDay) {
    dateRow_->setProperty("day", shownDay);
    clearLayout(dateSlot_);
    dateSlot_->addWidget(new DatePill(
        d, [this] { shiftDay(-1); }, [this] { shiftDay(1); },
        [this, d] { [[maybe_unused]] auto picking = pickDay(d); }));
  }

  // All of these are watched ahead of the early returns below, so a pass that ends in an error or
  // a skeleton still runs again when one of them changes.
  const auto flats = w.watch(flatsProvider);
  const auto statuses = w.watch(flatDayStatusesProvider(d));
  const auto etas = w.watch(flatDayEtasProvider(d));
  const auto flags = w.watch(flatDayFlagsProvider(d));
  const auto rounds = w.watch(dayAssignmentsProvider(d));
  const auto jobs = w.watch(maintenanceDayProvider(d));
  const auto me = w.watch(profileProvider);
  // Null while the profile is loading and when there is none. It points into a value held by this
  // pass, so it must not be kept beyond it.
  const Profile* viewer = me.valueOrNull() && me.valueOrNull()->has_value() ? &**me.valueOrNull() : nullptr;
  const auto linen = w.watch(flatLinenNeedProvider);
  const auto options = w.watch(flatOptionsByIdProvider);
  const auto rules = w.watch(linenRulesProvider);
  const auto flatLinen = w.watch(flatLinenProvider);
  const auto sets = w.watch(linenSetsProvider);
  const auto contents = w.watch(linenSetContentsProvider);
  const auto stock = w.watch(stockItemsProvider);
  const ProfilesById people = orgProfilesNow(w);
  list_->dayDelegate()->setProfiles(people);
  list_->dayDelegate()->setViewerZone(viewerZoneOf(viewer));
  // Compared before setState() overwrites the old values; in the other order a change would never
  // be noticed.
  const bool stateChanged = list_->dayDelegate()->busy() != busy_ || list_->dayDelegate()->selecting() != selecting_;
  list_->dayDelegate()->setState(busy_, selecting_);

  // A failure with nothing earlier to show.
  for (const std::exception_ptr& error : {flats.hasValue() ? nullptr : flats.error(),
                                          statuses.hasValue() ? nullptr : statuses.error(),
                                          rounds.hasValue() ? nullptr : rounds.error()}) {
    // An error is passed over when the kept rounds and statuses can stand in for the new ones.
    // That takes the flats as well, so a failure of the flats with no value is shown even if last_
    // is set.
    if (!error || (last_ && flats.hasValue())) continue;
    header_->show();
    foot_->hide();
    const auto retry = [this] {
      // A retry from a screen that is no longer visible is dropped.
      if (isVisible()) invalidateDayList(this);
    };
    showState(new AppErrorState(t.commonSomethingWentWrong(), retry, error), QStringLiteral("error"));
    return;
  }

  // Only a complete pass replaces last_, so what is kept always belongs together. If rounds or
  // statuses are missing, for instance right after a change of day, the kept ones are shown with
  // the current flats and the veil marks them as stale.
  const bool complete = flats.hasValue() && statuses.hasValue() && rounds.hasValue();
  std::optional<LastData> shown;
  if (complete) {
    last_ = std::make_unique<LastData>(LastData{rounds.value(), statuses.value()});
    shown = *last_;
    stale_ = false;
  } else if (flats.hasValue() && last_) {
    shown = *last_;
    stale_ = true;
  }
  veil_->setStale(stale_);
  // Linen and options hold the list back only while they are undecided. Once they have failed the
  // list goes on without linen or area labels, since the flats are of use without them.
  if (!shown || (!linen.hasValue() && !linen.hasError()) || (!options.hasValue() && !options.hasError())) {
    header_->show();
    foot_->hide();
    showState(new SkeletonList(5, 76, AsyncLoadingShape::cards), QStringLiteral("loading"));
    return;
  }

  // A check the server now holds needs no pending stand-in.
  dropConfirmedChecks(overlays_.pendingChecks, shown->rounds);
  // Jobs, times and flags don't hold the list back: until they arrive they count as empty, and the
  // next pass fills them in. The overlays go on last, so they win over what the providers say.
  const QList<MaintenanceJob> dayJobs = jobs.valueOr({});
  const QList<DayListRow> rows = applyDayListOverlays(
      buildDayListRows(shown->rounds, flats.value(), dayJobs, shown->statuses, etas.valueOr({}), flags.valueOr({})),
      overlays_);
  // Work on a building as a whole, from both trades: places in a round that name a building, and
  // jobs that have a building and a handyman but no flat.
  QList<BuildingEntry> buildings;
  for (const DailyAssignment& round : shown->rounds)
    for (const AssignmentFlat& place : round.flats)
      if (place.buildingOptionId)
        buildings.append({AssigneeKind::cleaning, place.buildingLabel.value_or(QString()), round.housekeeperId,
                          place.progress, place.id});
  // A job with a flat is already part of that flat's row. Every job progress other than finished
  // and not started counts as in progress here.
  for (const MaintenanceJob& job : dayJobs)
    if (!job.flatId && job.buildingOptionId && job.handymanId)
      buildings.append({AssigneeKind::maintenance, job.buildingLabel.value_or(QString()), *job.handymanId,
                        job.progress == JobProgress::finished     ? Progress::finished
                        : job.progress == JobProgress::notStarted ? Progress::notStarted
                                                                  : Progress::inProgress,
                        job.id});

  // The options hold more kinds than areas, so they are sifted. If they failed to load the map
  // stays empty.
  QHash<QString, QString> areas;
  if (const FlatOptionsById* byId = options.valueOrNull())
    for (auto it = byId->constBegin(); it != byId->constEnd(); ++it)
      if (it->kind == FlatOptionKind::area) areas.insert(it.key(), it->label);

  // Holds all that dayListBody() takes apart from the texts. A field added here has to be compared
  // in patchedEntries() too, or a change in it could leave the old body standing.
  DayListBodyInput input{.rows = rows,
                         .buildingEntries = buildings,
                         .groupBy = groupBy_,
                         .workOnly = workOnly_,
                         .query = query_,
                         .pendingOrder = pendingOrder_,
                         .areaLabels = areas,
                         .linen = linen.valueOr({}),
                         .selected = selected_};
  // Who may check a flat depends on the viewer, so a different person or a change of admin access
  // makes the body again; other profile changes don't.
  const QString viewerKey =
      viewer ? viewer->id() + (viewer->hasAdminAccess() ? QStringLiteral("|admin") : QString()) : QString();
  // A live change of a few flats updates their entries in place; anything else makes the body again.
  std::optional<QList<int>> patched = patchedEntries(input, viewerKey, stateChanged);
  if (patched) {
    for (int i : *patched) {
      DayListEntry& e = body_.entries[i];
      // The patched indexes include headings, which have no check of their own.
      if (e.kind != DayListEntry::Kind::flat) continue;
      e.canCheck = canCheckRow(e.row, viewer);
      e.canOpenCheck = canOpenCheckRow(e.row, viewer);
    }
  } else {
    // Replaces the body as a whole, including one that a refused patch left half changed. The
    // check rights are filled in afterwards, because dayListBody() isn't given the viewer.
    body_ = dayListBody(input, t);
    for (DayListEntry& e : body_.entries) {
      if (e.kind != DayListEntry::Kind::flat) continue;
      e.canCheck = canCheckRow(e.row, viewer);
      e.canOpenCheck = canOpenCheckRow(e.row, viewer);
    }
  }
  // Stored only now that both paths are done with it. Input, viewer and body must stay a matching
  // set, since the next pass patches this body by its differences from this input.
  bodyInput_ = std::move(input);
  bodyViewer_ = viewerKey;
  header_->show();
  foot_->show();
  refreshHeader(body_);
  refreshSelection(body_.shownRows);

  // The totals bar counts the rows as shown, with the building entries of the day.
  QSet<QString> allLabels;
  QSet<QString> cleanLabels;
  QSet<QString> jobLabels;
  for (const BuildingEntry& b : buildings) {
    allLabels.insert(b.label);
    (b.kind == AssigneeKind::cleaning ? cleanLabels : jobLabels).insert(b.label);
  }
  // The set contents and stock items aren't waited for; until they are there the totals are worked
  // out with empty ones.
  const bool linenReady = rules.hasValue() && flatLinen.hasValue() && sets.hasValue() && options.hasValue();
  DayTotalsInput totalsIn;
  if (linenReady) {
    totalsIn.options = options.value();
    totalsIn.flatLinen = flatLinen.value();
    totalsIn.rules = rules.value();
    totalsIn.sets = sets.value();
    totalsIn.setContents = contents.valueOr({});
    for (const StockItem& item : stock.valueOr({})) totalsIn.stockItems.insert(item.id, item);
  }
  // These are all rows of the day, so neither the search nor the work filter changes the totals.
  totalsIn.rows = body_.allRows;
  totals_->setInput({.total = int(body_.allRows.size()),
                     .day = d,
                     .buildings = int(allLabels.size()),
                     .buildingCleans = int(cleanLabels.size()),
                     .buildingJobs = int(jobLabels.size()),
                     .totalsFor = [linenReady, totalsIn](bool hideReady) -> std::optional<DayTotals> {
                       if (!linenReady) return std::nullopt;
                       DayTotalsInput in = totalsIn;
                       in.hideReady = hideReady;
                       return buildDayTotals(in, uiTexts());
                     }});

  if (body_.empty != DayListEmpty::none) {
    QWidget* state = nullptr;
    QString kind;
    switch (body_.empty) {
      case DayListEmpty::noFlats:
        state = new AppEmptyState(t.listNoFlatsTitle(), t.listNoFlatsBody(), LumoGlyph::houseOutline);
        kind = QStringLiteral("no-flats");
        break;
      // The query is part of this kind, so each new search text gets a fresh message. The
      // suggestion appears only if a name comes close enough.
      case DayListEmpty::noMatch: {
        auto* box = new QWidget;
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->addWidget(new AppEmptyState(t.listNoMatchTitle(query_.trimmed()), t.listNoMatchBody(), LumoGlyph::search));
        if (const auto near = closestName(query_, body_.candidateNames)) {
          const QString name = *near;
          auto* suggest = new ActionPill(t.searchDidYouMean(name), [this, name] {
            QPointer<DayListScreen> self(this);
            // Queued, because setting the query renders and can replace the state that holds this
            // pill.
            QMetaObject::invokeMethod(this, [self, name] { if (self) self->setQuery(name); }, Qt::QueuedConnection);
          }, LumoGlyph::search, true);
          suggest->setObjectName(QStringLiteral("search-did-you-mean"));
          bl->addWidget(suggest, 0, Qt::AlignHCenter);
        }
        state = box;
        kind = QStringLiteral("no-match:") + query_;
        break;
      }
      case DayListEmpty::allCovered:
        state = new AppEmptyState(t.listUnassignedNoneTitle(), t.listUnassignedNoneBody(), LumoGlyph::checkCircle);
        kind = QStringLiteral("all-covered");
        break;
      case DayListEmpty::nothingPlanned:
        state = new AppEmptyState(t.listWorkOnlyNoneTitle(), t.listWorkOnlyNoneBody(), LumoGlyph::filterFunnel);
        kind = QStringLiteral("nothing-planned");
        break;
      // Can't be reached, as none is ruled out above; it keeps the switch complete, and every
      // other case sets the state used below.
      case DayListEmpty::none: break;
    }
    // At most half the screen's height, so a low window isn't filled by the message: 600 high
    // allows 300, or kEmptyMinHeight if that is less.
    state->setMinimumHeight(std::min(L::kEmptyMinHeight, std::max(0, height() / 2)));
    // The same message is already up, so the new widget is dropped and the one on screen keeps its
    // focus. showState() does this only for loading kinds.
    if (kind == stateKind_) delete state;
    else showState(state, kind);
    return;
  }
  // The first-assign tip goes to the first flat nobody works on, from today on.
  if (!selecting_ && today.hasValue() && d >= today.value())
    for (const DayListEntry& e : body_.entries)
      if (e.kind == DayListEntry::Kind::flat && e.row.assignees.isEmpty()) {
        // Only noted here; TipAfter places the tip after this pass, when the model has the new
        // entries.
        tipFlatId_ = e.row.flat.id();
        break;
      }
  showList();
  // Only in a plain list do the list's positions match those in shownRows, which reorder() relies
  // on.
  list_->setReorder(!body_.grouped && !body_.searching,
                    [this](int from, int to) { reorder(from, to); });
  // A patch leaves the number and order of entries alone, so the model is told just the indexes
  // that changed; a new body is handed over whole.
  if (patched) list_->dayModel()->updateEntries(body_.entries, *patched);
  else list_->dayModel()->setEntries(body_.entries);
  // Busy and selecting live in the delegate and not in the entries, so a change of either calls
  // for all rows to be painted again.
  if (stateChanged) list_->dayModel()->repaintAll();
}

}  // namespace app
