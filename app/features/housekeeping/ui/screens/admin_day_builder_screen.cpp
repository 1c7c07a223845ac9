/*
 * Plans the housekeepers' rounds of one day and writes changes through the housekeeping and day
 * list repositories. render watches the day's providers and replaces the body with a card for
 * flats nobody has yet and a card per round; the cards hold snapshots and call back into the
 * screen. Edits to a round go through run, which blocks the controls, invalidates the day and
 * reports failures. Ready-flat writes instead show their result first and undo it on failure.
 * Coroutines keep a guarded pointer to the screen, since it may close during a wait.
 */
#include "app/features/housekeeping/ui/screens/admin_day_builder_screen.h"
#include "app/core/ui/behaviour/reorder_handle.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/card_folds.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/admin/data/home_day_providers.h"
#include "app/core/widgets/admin/day_confirm_views.h"
#include "app/core/domain/day_list/data/day_list_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/housekeeping/data/round_refusal.h"
#include "app/core/domain/housekeeping/logic/day_plan.h"
#include "app/core/widgets/housekeeping/widgets/month_pieces.h"
#include "app/core/widgets/housekeeping/widgets/status_chips.h"
#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/live/table_writes.h"
#include "app/core/orgs/org_members.h"
#include "app/core/net/offline.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/plan_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/beside_or_under.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/glass_choice_row.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/motion/fold_pieces.h"
#include "app/core/ui/motion/swipe_to_remove.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/prompts/past_date_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/day_title.h"
#include "app/core/ui/workday/signature_line.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/search_match.h"
#include "app/features/housekeeping/ui/screens/admin_calendar_screen.h"
#include "app/features/housekeeping/ui/screens/flat_checklist_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace P = PlanLook;

namespace {

// The builder's title, its day in the language shown.
PageTitle dayTitle(QDate day) {
  // The text is made when the title is asked for, not here, so the same title can be written again
  // in another language.
  return [day](const AppLocalizations& t) {
    return formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM yyyy"), t.localeName());
  };
}

// Folds are kept under housekeeper ids plus one fixed id for the ready card. The group does not
// name the day, so someone folded in one day's builder is folded in another day's too.
const QString kFoldGroup = QStringLiteral("cleaning-day");

QString dayShort(const QDate& day, const AppLocalizations& t) {
  return formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), t.localeName());
}

// A 44 square glyph button with a tooltip, an accessible name and the pressed look.
PressFeedback* planGlyphButton(LumoGlyph glyph, const QString& tip, std::function<void()> onTap, const QString& key,
                           QColor color, bool enabled = true) {
  auto* icon = new LumoIcon(glyph, 19, color);
  icon->setFixedSize(40, 40);
  auto* press = new PressFeedback(icon, PressKind::pill);
  press->setObjectName(key);
  press->setToolTip(tip);
  press->setAccessibleName(tip);
  setAccessibleRole(press, QAccessible::Button);
  press->setOnTap(std::move(onTap));
  press->setEnabled(enabled);
  return press;
}

struct OccupancyLook {
  Occupancy occupancy;
  LumoGlyph glyph;
};
// The rows appear in this order. It is independent of the enum's numbers, because a row hands back
// the number of its own value and not its index.
const OccupancyLook kOccupancies[] = {
    {Occupancy::turnover, LumoGlyph::statusTurnover}, {Occupancy::checkin, LumoGlyph::statusIn},
    {Occupancy::checkout, LumoGlyph::statusOut},      {Occupancy::empty, LumoGlyph::houseOutline},
    {Occupancy::staying, LumoGlyph::bed},             {Occupancy::service, LumoGlyph::bucketDeep},
};

// The sheet's body: a header and one row per movement.
class OccupancySheet : public QWidget {
 public:
  // Without a known today the question names the date, and without a current movement the rows get
  // no chosen flag at all instead of false.
  OccupancySheet(const QString& flatName, QDate day, std::optional<QDate> today, std::optional<Occupancy> current) {
    const AppLocalizations& t = uiTexts(this);
    const QString question = occupancyQuestion(t, day, today);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(20, 8, 20, 20);
    l->setSpacing(14);
    l->addWidget(new GlassSheetHeader({.title = question, .eyebrow = flatName,
                                       .closeKey = QStringLiteral("occupancy-close")}));
    auto* rows = new QWidget;
    auto* rl = new QVBoxLayout(rows);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    bool first = true;
    for (const OccupancyLook& look : kOccupancies) {
      if (!first) rl->addWidget(new GlassRule);
      first = false;
      const int value = int(look.occupancy);
      // A tap closes the sheet with the value as an int in a QVariant; showOccupancySheet waits
      // for that int and turns it back into an Occupancy.
      rl->addWidget(new GlassChoiceRow({.glyph = look.glyph,
                                        .title = OccupancyX::label(look.occupancy, t),
                                        .line = OccupancyX::descriptionOn(look.occupancy, t, day, today),
                                        .onTap = [this, value] { popSheet(this, QVariant(value)); },
                                        .chosen = current ? std::optional<bool>(*current == look.occupancy)
                                                          : std::nullopt,
                                        .glyphColour = P::brass(),
                                        .key = QStringLiteral("occupancy-") + occupancyName(look.occupancy)}));
    }
    l->addWidget(new GlassPanel(rows));
  }
};

// The colour is looked up at paint time, so a change of theme shows at the next repaint without
// building the line again.
QWidget* planHairline() {
  auto* line = new QWidget;
  line->setFixedHeight(1);
  paintBehind(line, [](QPainter& p, QWidget& w) { p.fillRect(w.rect(), AppTheme::colors().hairline); });
  return line;
}

// The occupancy of the same name as a day status, and back.
Occupancy occupancyOf(DayStatus status) { return occupancyFromString(dayStatusName(status)); }
// The two enums are matched by name, not by number. A movement whose name has no day status
// becomes turnover.
DayStatus dayStatusOf(Occupancy occupancy) { return dayStatusFromWire(occupancyName(occupancy)).value_or(DayStatus::turnover); }

// The flats with a movement on the day list and nobody to clean them: each assigned, given another
// movement or taken off the day, or all assigned at once.
class ReadyCard : public QWidget {
 public:
  struct Actions {
    std::function<void()> onFold;
    std::function<void(const ReadyFlat&)> onAssign;
    std::function<void()> onAssignAll;
    std::function<void(const ReadyFlat&)> onSetStatus;
    std::function<void(const ReadyFlat&)> onRemove;
  };
  // The card is a snapshot with no way to update it: a render of the screen makes a new one with
  // the current flats, fold state and busy flag. While busy, the chip and the remove button are
  // disabled and the two assigning buttons get an empty callback.
  ReadyCard(const QList<ReadyFlat>& items, bool open, bool busy, Actions a) {
    setObjectName(QStringLiteral("day-ready-card"));
    const AppLocalizations& t = uiTexts(this);
    auto* l = new QVBoxLayout(this);
    setStartEndMargins(this, l, QMargins(16, 12, 10, 12));
    l->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* badge = new LumoIcon(LumoGlyph::personPlus, 18, P::brass());
    badge->setFixedSize(36, 36);
    paintBehind(badge, [](QPainter& p, QWidget& w) { fillRounded(p, QRectF(w.rect()), 10, P::brassWell()); });
    head->addWidget(badge, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(new StyledText(t.dayReadyToAssign(), [] { return AppType::titleSmall(); }));
    words->addWidget(new StyledText(t.dayReadyToAssignHint(), [] { return AppType::bodySmall(); }));
    head->addLayout(words, 1);
    auto* count = new StyledText(t.boardFlatsCount(items.size()), [] { return AppType::bodySmall(); });
    count->setObjectName(QStringLiteral("day-ready-count"));
    count->setNoWrap(true);
    head->addWidget(count, 0, Qt::AlignVCenter);
    auto* fold = new FoldChevron(open, a.onFold);
    fold->setObjectName(QStringLiteral("fold-cleaning-day-ready"));
    head->addWidget(fold, 0, Qt::AlignVCenter);
    l->addLayout(head);
    // Folded, the card ends after its head, so the count and the chevron stay in reach but no row
    // or assign-all button exists.
    if (!open) return;
    for (const ReadyFlat& item : items) {
      const QString id = item.flat.id();
      auto* row = new QWidget;
      row->setObjectName(QStringLiteral("ready-flat-") + id);
      auto* rl = new QVBoxLayout(row);
      rl->setContentsMargins(0, 0, 0, 0);
      rl->setSpacing(0);
      rl->addWidget(planHairline());
      auto* name = new StyledText(item.flat.name(), [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
      auto* controls = new QWidget;
      auto* cl = new QHBoxLayout(controls);
      cl->setContentsMargins(0, 0, 0, 0);
      cl->setSpacing(6);
      const Occupancy occupancy = occupancyOf(item.status);
      auto* chip = new OccupancyChip(occupancy);
      auto* status = new PressFeedback(chip, PressKind::pill);
      status->setObjectName(QStringLiteral("ready-status-") + id);
      status->setAccessibleName(t.dayGuestMovement() + QStringLiteral(": ") + OccupancyX::label(occupancy, t));
      setAccessibleRole(status, QAccessible::Button);
      status->setEnabled(!busy);
      // The callback and the flat are copied into the closure, since the constructor's parameters
      // are gone by the time a tap arrives.
      status->setOnTap([on = a.onSetStatus, item] {
        if (on) on(item);
      });
      cl->addWidget(status, 0, Qt::AlignVCenter);
      auto* assign = new InkPillButton({.glyph = LumoGlyph::plus,
                                        .label = t.commonAssign(),
                                        .onTap = busy ? std::function<void()>() : [on = a.onAssign, item] {
                                          if (on) on(item);
                                        },
                                        .height = 34,
                                        .light = true,
                                        .tone = P::brass()});
      assign->setObjectName(QStringLiteral("ready-assign-") + id);
      cl->addWidget(assign, 0, Qt::AlignVCenter);
      cl->addWidget(planGlyphButton(LumoGlyph::close, t.commonRemove(), [on = a.onRemove, item] {
        if (on) on(item);
      }, QStringLiteral("ready-remove-") + id, AppTheme::colors().faint, !busy), 0, Qt::AlignVCenter);
      auto* lineBox = new QVBoxLayout;
      lineBox->setContentsMargins(0, 8, 0, 8);
      lineBox->addWidget(new BesideOrUnder(name, controls, UnderSide::end));
      rl->addLayout(lineBox);
      l->addWidget(row);
    }
    l->addWidget(planHairline());
    auto* all = new InkPillButton({.glyph = LumoGlyph::personPlus,
                                   .label = t.dayReadyAssignAll(),
                                   .onTap = busy ? std::function<void()>() : a.onAssignAll,
                                   .height = 44});
    all->setObjectName(QStringLiteral("day-ready-assign-all"));
    l->addWidget(all);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the middle of a 1 wide border on pixel centres: a 100 wide card
    // gets a box from 0.5 to 99.5, whose border fills the first and last pixel columns instead of
    // being cut at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, box, P::kCardRadius, AppTheme::colors().surface);
    strokeRounded(p, box, P::kCardRadius, AppTheme::colors().hairline, 1);
  }
};

// A ready flat's write. A failure is reported under `what` and, while the screen stands, handed to
// `failed`; true when the write landed.
QCoro::Task<bool> landReadyWrite(std::function<QCoro::Task<void>()> write, QString what, QPointer<QObject> screen,
                                 std::function<void(const std::exception_ptr&)> failed) {
  // write is a parameter by value, so the closure and what it captured stay in this coroutine's
  // frame while the task it made is running. The failure is reported even when the screen has
  // closed; the callback, which uses the screen, then does not run.
  std::exception_ptr error;
  try {
    auto writing = write();
    co_await std::move(writing);
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) co_return true;
  CrashReporting::report(what, error);
  if (screen) failed(error);
  co_return false;
}

// Waits for the provider's fresh value after a write; when the read fails, what shows stays.
template <typename P>
QCoro::Task<void> awaitFreshRead(pobi::ProviderContainer* c, P provider) {
  // The task ends without throwing whether or not the read worked, so callers can drop their
  // temporary state after it either way.
  try {
    auto reading = c->future(provider);
    co_await std::move(reading);
  } catch (...) {
  }
}

}  // namespace

// ---- small pieces

OccupancyChip::OccupancyChip(Occupancy occupancy, QWidget* parent)
    : AppPill(OccupancyX::label(occupancy, uiTexts()), occupancyColors(occupancy).second,
              occupancyColors(occupancy).first, {}, true, parent) {
  // This tip describes the movement itself; the round card puts a tip of its own over it.
  setToolTip(OccupancyX::description(occupancy, uiTexts(this)));
}

// With today at 5 May, a day of 5 May gets the plain question, 6 May the one for tomorrow, and 4
// or 7 May the one with the date in it. An unknown today falls through to the dated form too.
QString occupancyQuestion(const AppLocalizations& t, QDate day, std::optional<QDate> today) {
  if (today && day == *today) return t.dayOccupancyQuestion();
  if (today && day == today->addDays(1)) return t.dayOccupancyQuestionTomorrow();
  return t.dayOccupancyQuestionOn(dayShort(day, t));
}

// Gives nothing when the sheet closes without a choice or with a number outside the accepted
// range, so callers treat both as no change.
QCoro::Task<std::optional<Occupancy>> showOccupancySheet(QWidget* context, QString flatName, QDate day,
                                                         std::optional<QDate> today, std::optional<Occupancy> current) {
  auto showing = showLiquidGlassSheet<int>(context, new OccupancySheet(flatName, day, today, current));
  const std::optional<int> picked = co_await std::move(showing);
  // service is taken as the highest value here. A movement with a higher number would be dropped
  // as no choice until this bound is raised.
  if (!picked || *picked < 0 || *picked > int(Occupancy::service)) co_return std::nullopt;
  co_return Occupancy(*picked);
}

// ---- round card

AssignmentCard::AssignmentCard(pobi::ProviderContainer& providers, const ProfilesById& people, Input input,
                               Actions actions, QWidget* parent)
    : QWidget(parent), in_(std::move(input)), a_(std::move(actions)) {
  setObjectName(QStringLiteral("assignment-card-") + in_.round.id);
  const AppLocalizations& t = uiTexts(this);
  // This refers to the stored copy: input was moved from in the initialiser list and must not be
  // read any more.
  const DailyAssignment& round = in_.round;
  auto* l = new QVBoxLayout(this);
  setStartEndMargins(this, l, QMargins(16, 12, 10, 4));
  l->setSpacing(8);

  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  const Profile* person = people.find(round.housekeeperId);
  head->addWidget(new PersonHeader({.profile = person ? std::optional<Profile>(*person) : std::nullopt,
                                    .name = in_.shownName,
                                    .avatarRadius = 17,
                                    .style = [] { return AppType::titleSmall(); },
                                    .container = &providers}),
                  1);
  auto* size = new StyledText(roundSizeText(round, t), [] { return AppType::bodySmall(); });
  size->setObjectName(QStringLiteral("round-size-") + round.id);
  size->setNoWrap(true);
  head->addWidget(size, 0, Qt::AlignVCenter);
  auto* fold = new FoldChevron(in_.open, a_.onFold);
  fold->setObjectName(QStringLiteral("fold-cleaning-day-") + round.housekeeperId);
  head->addWidget(fold);
  head->addWidget(planGlyphButton(LumoGlyph::moreHorizontal, t.commonMore(), [this] {
    QPointer<AssignmentCard> self(this);
    // The lambda captures nothing and takes its values as parameters, because a coroutine's
    // parameters are copied into its frame while a temporary lambda's captures die with the
    // statement. Holding a copy of the actions also lets a choice run after a render has replaced
    // the card under the open menu.
    [[maybe_unused]] auto asking = [](QPointer<AssignmentCard> card, Actions a) -> QCoro::Task<void> {
      const AppLocalizations& t = uiTexts(card);
      std::vector<SheetMenuEntry<int>> entries{
          {.value = 0, .label = t.dayReassignTo(), .glyph = LumoGlyph::cycle, .key = QStringLiteral("reassign")},
          {.value = 1, .label = t.dayRemovePerson(), .glyph = LumoGlyph::trashBin, .danger = true,
           .key = QStringLiteral("remove")}};
      auto menu = showSheetMenu<int>(card, std::move(entries));
      const std::optional<int> picked = co_await std::move(menu);
      if (!picked) co_return;
      if (*picked == 0 && a.onReassign) a.onReassign();
      if (*picked == 1 && a.onRemove) a.onRemove();
    }(self, a_);
  }, QStringLiteral("assignment-menu-") + round.id, AppTheme::colors().inkText));
  l->addLayout(head);

  if (in_.confirmation) l->addWidget(new SeenChip(in_.confirmation, in_.zone));
  const Profile* creator = round.createdBy ? people.find(*round.createdBy) : nullptr;
  l->addWidget(new SignatureLine({.verb = t.signaturePlanned(),
                                  .name = creator ? creator->name() : std::nullopt,
                                  .at = round.createdAt ? std::optional<QDateTime>(round.createdAt->toDateTime())
                                                        : std::nullopt,
                                  .glyph = LumoGlyph::calendarDay,
                                  .container = &providers}));

  auto* body = new QWidget;
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(0);
  // The rows follow order, which may already hold a move not yet saved, while the details come
  // from the round by id. With flats a, b, c and order b, a, c the first row shows b.
  QHash<QString, AssignmentFlat> byId;
  for (const AssignmentFlat& f : round.flats) byId.insert(f.id, f);
  const int n = int(in_.order.size());
  if (n == 0) {
    auto* none = new StyledText(t.dayNoFlatsYet(), [] { return AppType::bodySmall(); });
    none->setObjectName(QStringLiteral("round-empty-") + round.id);
    bl->addWidget(none);
    bl->addSpacing(8);
  }
  for (int i = 0; i < n; ++i) {
    const AssignmentFlat place = byId.value(in_.order[i]);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("flat-row-") + place.id);
    auto* rl = new QVBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    rl->addWidget(planHairline());
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(6);
    const QString name = place.placeName(t);
    // A step is checked against the ends: with 3 places the last row, index 2, ignores a step of
    // +1 and moves to 1 on a step of -1. A drop comes in screen coordinates and goes through
    // rowAt, and a drop on the row it came from does nothing.
    line->addWidget(new ReorderHandle(
        QStringLiteral("drag-flat-") + place.id, name,
        [this, i, n](int step) {
          const int to = i + step;
          if (to >= 0 && to < n && a_.onMove) a_.onMove(i, to);
        },
        [this, i](QPoint global) {
          const int to = rowAt(mapFromGlobal(global));
          if (to >= 0 && to != i && a_.onMove) a_.onMove(i, to);
        }));
    // The place's name stands in the row's middle, alone or over its note and who added it.
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addStretch(1);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    // A place is a building when it has a building option id. It gets an icon here and no movement
    // chip further on.
    const bool building = place.buildingOptionId.has_value();
    if (building) title->addWidget(new LumoIcon(LumoGlyph::buildingTall, 16, AppTheme::colors().softInk));
    auto* nameText = new StyledText(name, [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
    nameText->setNoWrap(true);
    auto* open = new PressFeedback(nameText, PressKind::row);
    open->setObjectName(QStringLiteral("open-flat-") + place.id);
    open->setAccessibleName(name);
    setAccessibleRole(open, QAccessible::Link);
    open->setOnTap([this, place] {
      if (a_.onOpenFlat) a_.onOpenFlat(place);
    });
    title->addWidget(open, 1);
    words->addLayout(title);
    // A note of spaces counts as none, here and for the tip and colour of the note button.
    if (place.adminNote && !place.adminNote->trimmed().isEmpty()) {
      auto* note = new StyledText(*place.adminNote, [] {
        TextStyle s = AppType::style(400, 13, AppTheme::colors().softInk);
        s.font.setItalic(true);
        return s;
      });
      note->setObjectName(QStringLiteral("flat-note-") + place.id);
      words->addWidget(note);
    }
    if (const std::optional<QString> added = addedByName(place, round, people))
      words->addWidget(new SignatureLine({.verb = t.signatureAdded(), .name = added,
                                          .at = place.createdAt ? std::optional<QDateTime>(place.createdAt->toDateTime())
                                                                : std::nullopt,
                                          .container = &providers}));
    words->addStretch(1);
    line->addLayout(words, 1);
    const bool hasNote = place.adminNote && !place.adminNote->trimmed().isEmpty();
    line->addWidget(planGlyphButton(LumoGlyph::noteEdit, hasNote ? t.dayEditNoteTooltip() : t.dayAddNoteTooltip(),
                                [this, place] {
                                  if (a_.onEditNote) a_.onEditNote(place);
                                },
                                QStringLiteral("note-flat-") + place.id, hasNote ? P::brass() : P::noteOff(),
                                !in_.busy));
    auto* slot = new QWidget;
    // The slot keeps this width when it stays empty for a building, so the buttons around it line
    // up from row to row.
    slot->setMinimumWidth(int(P::kChipSlot));
    auto* sl = new QHBoxLayout(slot);
    sl->setContentsMargins(0, 0, 0, 0);
    if (!building) {
      auto* chip = new OccupancyChip(place.occupancy);
      chip->setToolTip(t.dayGuestMovement());
      auto* press = new PressFeedback(chip, PressKind::pill);
      press->setObjectName(QStringLiteral("occupancy-flat-") + place.id);
      press->setAccessibleName(t.dayGuestMovement() + QStringLiteral(": ") + OccupancyX::label(place.occupancy, t));
      setAccessibleRole(press, QAccessible::Button);
      press->setEnabled(!in_.busy);
      // The current movement goes along so the sheet can mark it. The inner lambda takes its
      // values as parameters for the same reason as the menu's above.
      press->setOnTap([this, place, name] {
        QPointer<AssignmentCard> self(this);
        [[maybe_unused]] auto asking = [](QPointer<AssignmentCard> card, AssignmentFlat p, QString n, QDate day,
                                          std::optional<QDate> today,
                                          std::function<void(const AssignmentFlat&, Occupancy)> set)
            -> QCoro::Task<void> {
          auto sheet = showOccupancySheet(card, n, day, today, p.occupancy);
          const std::optional<Occupancy> chosen = co_await std::move(sheet);
          if (chosen && card && set) set(p, *chosen);
        }(self, place, name, in_.day, in_.today, a_.onSetOccupancy);
      });
      sl->addWidget(press, 0, Qt::AlignCenter);
    }
    line->addWidget(slot);
    line->addWidget(planGlyphButton(LumoGlyph::close, t.commonRemove(), [this, place] {
      if (a_.onRemoveFlat) a_.onRemoveFlat(place);
    }, QStringLiteral("remove-flat-") + place.id, AppTheme::colors().faint, !in_.busy));
    rl->addLayout(line);
    // Rows are added in the order of in_.order, so an index found by rowAt is also the index
    // onMove expects.
    rows_.append(row);
    bl->addWidget(row);
  }
  bl->addWidget(planHairline());
  auto* add = new QWidget;
  add->setFixedHeight(int(P::kAddRow));
  auto* al = new QHBoxLayout(add);
  al->setContentsMargins(4, 0, 4, 0);
  al->setSpacing(8);
  al->addWidget(new LumoIcon(LumoGlyph::plus, 18, P::brass()), 0, Qt::AlignVCenter);
  al->addWidget(new StyledText(t.dayAddPlace(), [] { return AppType::style(600, 15, P::brass()); }), 1,
                Qt::AlignVCenter);
  auto* addPress = new PressFeedback(add, PressKind::row);
  addPress->setObjectName(QStringLiteral("add-place-") + round.id);
  addPress->setAccessibleName(t.dayAddPlace());
  setAccessibleRole(addPress, QAccessible::Button);
  addPress->setEnabled(!in_.busy);
  addPress->setOnTap([this] {
    if (a_.onAddPlace) a_.onAddPlace();
  });
  bl->addWidget(addPress);
  // Shown as a plain child, so wrapped notes give the card its height.
  body->setVisible(in_.open);
  l->addWidget(body);
}

// Finds the row for a drop by height alone. With rows at 100 to 149 and 150 to 199, y 120 gives 0
// and 160 gives 1; 90, above the first, gives 0, and 300, below the last, gives 1. A y in a gap
// counts for the row under it. Without rows it gives -1, which the drop callback ignores.
int AssignmentCard::rowAt(const QPoint& inCard) const {
  for (int i = 0; i < rows_.size(); ++i) {
    const QRect r(rows_[i]->mapTo(this, QPoint(0, 0)), rows_[i]->size());
    if (inCard.y() < r.top()) return std::max(0, i - (i > 0 ? 0 : 0));
    // The row's own middle x stands in for the pointer's, so a drag that strays sideways still
    // counts.
    if (r.contains(QPoint(r.center().x(), inCard.y()))) return i;
  }
  return rows_.isEmpty() ? -1 : int(rows_.size()) - 1;
}

void AssignmentCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, box, P::kCardRadius, AppTheme::colors().surface);
  strokeRounded(p, box, P::kCardRadius, AppTheme::colors().hairline, 1);
}

// ---- screen

AdminDayBuilderScreen::AdminDayBuilderScreen(pobi::ProviderContainer& providers, QDate day,
                                             std::function<void(int)> onShiftDay, QWidget* parent)
    : QWidget(parent), providers_(providers), day_(day.year(), day.month(), day.day()), onShiftDay_(std::move(onShiftDay)) {
  setObjectName(QStringLiteral("admin-day-builder"));
  const AppLocalizations& t = uiTexts(this);
  QWidget* column = ShellPages::scrolledColumn(this, QStringLiteral("day-builder-scroll"));
  column_ = new QVBoxLayout(column);
  column_->setContentsMargins(16, 12, 16, 96);
  column_->setSpacing(P::kListGap);
  // With a callback for changing the day the screen draws its own title row. Without one, as when
  // pushDayBuilder opens it, the page around it carries the title.
  if (onShiftDay_) {
    topRow_ = new QWidget;
    auto* top = new QHBoxLayout(topRow_);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new DayTitle(formatWallPattern(WallTime(day_), QStringLiteral("EEE d MMM yyyy"), t.localeName()),
                                onShiftDay_),
                   1);
    top->addWidget(new MonthDoor(&AppLocalizations::adminTabCleaning, [this] { return new AdminCalendarScreen(providers_); }));
    for (QWidget* action : titleActions()) top->addWidget(action);
    column_->addWidget(topRow_);
  }
  search_ = new GlassSearchField({.hint = &AppLocalizations::daySearchHint,
                                  .onChanged = [this](const QString& text) { setQuery(text); },
                                  .fieldKey = QStringLiteral("day-search"),
                                  .onPage = true});
  column_->addWidget(search_);
  // The stretch stays last; render places the body between the search field and it, so short
  // content keeps to the top.
  column_->addStretch(1);
  foot_ = new FootPill(t.roleHousekeeper(), [this] { [[maybe_unused]] auto adding = addHousekeeper(); }, LumoGlyph::plus,
                       QStringLiteral("day-add-housekeeper"), true, this);
  // Floating over the list, the pill's column shows the list through it.
  if (auto* column = foot_->findChild<QWidget*>(QStringLiteral("foot-pill-fade"))) column->setAutoFillBackground(false);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  // The first render comes last because it needs column_ and search_: the body goes in right after
  // the search field.
  watch_->rebuildNow();
}

AdminDayBuilderScreen::~AdminDayBuilderScreen() = default;

// A new button is made on each call, and several can exist at once, for example one in the top row
// and one in the desktop bar. duplicates_ remembers them so setBusy can switch them together; it
// holds guarded pointers, which turn null when a bar is deleted.
std::vector<QWidget*> AdminDayBuilderScreen::titleActions() {
  const AppLocalizations& t = uiTexts(this);
  auto* button = planGlyphButton(LumoGlyph::copyStack, t.dayDuplicateTooltip(),
                             [this] { [[maybe_unused]] auto copying = duplicateYesterday(); },
                             QStringLiteral("day-duplicate"), P::brass(), !busy_);
  duplicates_.append(button);
  return {button};
}

void AdminDayBuilderScreen::applyForm() {
  const bool desktop = pobi::Desktop::of(this);
  // Both the show and the resize event come here, and nothing is built again unless the form
  // changed; without this test a resize on a desktop would add a second bar.
  if (desktop_ == desktop) return;
  desktop_ = desktop;
  if (desktop) {
    std::vector<QWidget*> actions;
    if (onShiftDay_) actions.push_back(new MonthDoor(&AppLocalizations::adminTabCleaning, [this] { return new AdminCalendarScreen(providers_); }));
    for (QWidget* action : titleActions()) actions.push_back(action);
    // The bar keeps 16 after its last action.
    auto* end = new QWidget;
    end->setFixedWidth(16);
    actions.push_back(end);
    auto* bar = new PobiGlassAppBar(
        {.title = dayTitle(day_), .actions = actions});
    bar->setObjectName(QStringLiteral("day-builder-app-bar"));
    // The bar goes first in the screen's own layout, which has to be a QVBoxLayout for this cast
    // to hold.
    static_cast<QVBoxLayout*>(layout())->setSpacing(0);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, bar);
    bar_ = bar;
    if (topRow_) topRow_->hide();
  } else {
    // Deleting the bar also removes it from the layout and destroys its buttons, so a return to
    // the desktop width builds them anew. Clearing the pointer keeps a later switch from deleting
    // it twice.
    delete bar_;
    bar_ = nullptr;
    if (topRow_) topRow_->show();
  }
}

void AdminDayBuilderScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  applyForm();
  // The pill floats over the foot of the list, which leaves room for it.
  foot_->pinToFoot();
}

void AdminDayBuilderScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  applyForm();
}

AssignmentCard* AdminDayBuilderScreen::card(const QString& roundId) const {
  return findChild<AssignmentCard*>(QStringLiteral("assignment-card-") + roundId);
}

void AdminDayBuilderScreen::setQuery(const QString& query) {
  // query_ is set before the field's text, so if setText reports the change back through
  // onChanged, that second call finds the same query and stops here.
  if (query == query_) return;
  query_ = query;
  if (search_->text() != query) search_->setText(query);
  render();
}

// Invalidates the rounds, the day's statuses and the home counts; the first two are watched by
// render, which runs again when they renew.
void AdminDayBuilderScreen::refresh() {
  providers_.invalidate(dayAssignmentsProvider(day_));
  providers_.invalidate(flatDayStatusesProvider(day_));
  providers_.invalidate(homeDayCountsProvider);
}

std::optional<QDate> AdminDayBuilderScreen::today() const {
  // This reads without watching, so it starts no render by itself; render watches the same
  // provider to be called when the date arrives or changes. Until there is a value the answer is
  // empty.
  const auto value = providers_.read(orgTodayProvider);
  return value.hasValue() ? std::optional<QDate>(value.value()) : std::nullopt;
}

// The cards take the busy flag when they are built, so it needs a render to reach them, while the
// pill and the duplicate buttons live outside the body and are switched directly. A caller that
// sets the flag must clear it on success and on failure.
void AdminDayBuilderScreen::setBusy(bool busy) {
  busy_ = busy;
  for (const QPointer<QWidget>& button : std::as_const(duplicates_))
    if (button) button->setEnabled(!busy);
  foot_->setEnabled(!busy);
  render();
}

OptimisticReorder* AdminDayBuilderScreen::reorderOf(const QString& roundId) {
  // One order keeper per round is made on first use and kept across renders. The cards are
  // replaced by a render, so an order waiting to be saved would be lost if they held it.
  if (OptimisticReorder* r = reorders_.value(roundId)) return r;
  auto* r = new OptimisticReorder(
      [this, roundId](QStringList ids) -> QCoro::Task<void> {
        auto saving = reorder(roundId, ids);
        co_await std::move(saving);
      },
      this);
  // New items handed in while building need no second build.
  connect(r, &OptimisticReorder::changed, this, [this] {
    if (!rendering_) render();
  });
  reorders_.insert(roundId, r);
  return r;
}

void AdminDayBuilderScreen::movePlace(const QString& roundId, int from, int to) {
  OptimisticReorder* r = reorderOf(roundId);
  // The indexes are checked against the keeper's current order, not the one the card was built
  // with, since that may be older. With 3 places, 0 to 2 are accepted and 3 is ignored.
  const QStringList ids = r->shownIds();
  if (from < 0 || from >= ids.size() || to < 0 || to >= ids.size() || from == to) return;
  // Noted before the move, because the move can set off a render, and that is where the name is
  // used to put the keyboard focus on the new handle.
  focusAfter_ = QStringLiteral("drag-flat-") + ids[from];
  r->move(from, to);
}

// Callers first take back their hidden flat or shown movement; the render then puts the stored
// state on screen before the message appears. The message is a pointer to a text method, so it is
// looked up in the language shown now, and a lost connection replaces it with the offline text.
void AdminDayBuilderScreen::readyWriteFailed(const std::exception_ptr& error,
                                             QString (AppLocalizations::*message)() const) {
  render();
  AppHaptics::failure();
  const AppLocalizations& t = uiTexts(this);
  AppFeedback::error(this, looksOffline(error) ? t.loginOffline() : (t.*message)());
}

// rendering_ is true while the body is built. renderNow hands ids to the order keepers, and a
// change they announce then would otherwise start a render inside this one.
void AdminDayBuilderScreen::render() {
  rendering_ = true;
  renderNow();
  rendering_ = false;
}

// Rebuilds the body from what the providers hold. It watches them up front, before the early
// returns, so a day still loading or failed is also rendered again when the confirmations, folds
// or statuses change. The outcomes in order: loading or failure, a search with no match, and the
// day itself with its banner, ready card and rounds, or an invitation to add someone.
void AdminDayBuilderScreen::renderNow() {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto rounds = w.watch(dayAssignmentsProvider(day_));
  const ProfilesById people = orgProfilesNow(w);
  const auto confirmationsValue = w.watch(dayConfirmationsProvider(day_));
  const QList<DayConfirmation> confirmations =
      confirmationsValue.hasValue() ? confirmationsValue.value() : QList<DayConfirmation>{};
  const auto me = w.watch(profileProvider);
  // viewer points into me, so me has to stay alive while it is used.
  const Profile* viewer = me.hasValue() && me.value().has_value() ? &*me.value() : nullptr;
  const QString zone = viewerZoneOf(viewer);
  const auto todayValue = w.watch(orgTodayProvider);
  // An unknown today counts as not in the future, so the banner waits for the date.
  const bool future = todayValue.hasValue() && day_ > todayValue.value();
  const QStringList folded = w.watch(cardFoldsProvider(kFoldGroup));
  const auto statusesValue = w.watch(flatDayStatusesProvider(day_));
  const auto flatsValue = w.watch(flatsProvider);

  auto* body = new QWidget;
  auto* l = new QVBoxLayout(body);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(P::kListGap);
  // Swaps the body in after the search field, leaving the field and its focus untouched. The old
  // body is hidden and deleted later, because the press that led to this render may still be
  // running in one of its widgets.
  const auto place = [&](QWidget* next) {
    if (body_) column_->removeWidget(body_), body_->hide(), body_->deleteLater();
    body_ = next;
    column_->insertWidget(column_->indexOf(search_) + 1, body_);
  };
  // A value wins over an error: if the state carries both, the rounds stay on show and no error
  // panel replaces them.
  if (!rounds.hasValue()) {
    if (rounds.hasError())
      l->addWidget(new AppErrorState(t.dayLoadFailed(), [this] { refresh(); }, rounds.error()));
    else
      l->addWidget(new SkeletonList(3, 120, AsyncLoadingShape::cards));
    place(body);
    return;
  }
  const QList<DailyAssignment> all = rounds.value();
  const QList<DailyAssignment> visible = visibleRounds(all, people, query_, t);
  // The ready flats: those held by a write in flight stay out, a movement being saved shows at once.
  QList<ReadyFlat> readyAll;
  for (ReadyFlat pair : readyToAssign(all, flatsValue.hasValue() ? flatsValue.value() : QList<Flat>{},
                                      statusesValue.hasValue() ? statusesValue.value() : QHash<QString, DayStatus>{})) {
    if (hiddenReadyIds_.contains(pair.flat.id())) continue;
    // pair is a copy, so the override changes what the card shows and what setReadyStatus later
    // compares against, not the provider's value.
    if (const auto it = statusOverrides_.constFind(pair.flat.id()); it != statusOverrides_.constEnd()) pair.status = *it;
    readyAll.append(pair);
  }
  QList<ReadyFlat> ready;
  for (const ReadyFlat& pair : readyAll)
    if (searchMatches(query_, {pair.flat.name()})) ready.append(pair);
  // The filtered list is kept for assign-all: with 5 ready flats and a search matching 2, that
  // button assigns those 2.
  readyShown_ = ready;
  // No match is told apart from an empty day: this branch needs rounds or ready flats that the
  // search left out. A day with nothing at all goes on to the empty state below.
  if (visible.isEmpty() && ready.isEmpty() && (!all.isEmpty() || !readyAll.isEmpty())) {
    auto* none = new AppEmptyState(t.daySearchNoMatch(query_.trimmed()), std::nullopt, LumoGlyph::search);
    none->setObjectName(QStringLiteral("day-search-no-match"));
    l->addWidget(none);
    place(body);
    return;
  }
  if (future) l->addWidget(new PlanningAheadBanner(t.dayPlanningAhead()));
  QStringList counted;
  QStringList visibleIds;
  for (const DailyAssignment& r : visible) {
    visibleIds << r.housekeeperId;
    // Rounds without flats are left out of the seen count: with 3 visible rounds of which 1 is
    // empty, 2 ids are handed to seenCount.
    if (!r.flats.isEmpty()) counted << r.housekeeperId;
  }
  const auto [seen, total] = seenCount(confirmations, DayKind::housekeeping, counted);
  // False without rounds, and otherwise true when each visible round is folded. With 2 of 3 folded
  // it is false, so the action passes true for the three; with 3 of 3 it passes false. Rounds
  // hidden by the search are not touched.
  bool allFolded = !visible.isEmpty();
  for (const QString& id : visibleIds) allFolded = allFolded && folded.contains(id);
  auto* info = new QWidget;
  auto* il = new QHBoxLayout(info);
  il->setContentsMargins(0, 0, 0, 0);
  il->setSpacing(10);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  lines->addWidget(new SeenCountLine(seen, total));
  auto* times = new StyledText(t.dayAllTimes(OrgClock::zoneLabel()), [] { return AppType::bodySmall(); });
  times->setObjectName(QStringLiteral("day-all-times"));
  lines->addWidget(times);
  il->addLayout(lines, 1);
  if (!visible.isEmpty()) {
    auto* foldAll = new FoldAllAction(allFolded, [this, visibleIds, allFolded] {
      providers_.notifier(cardFoldsProvider(kFoldGroup)).setAll(visibleIds, !allFolded);
    });
    foldAll->setObjectName(QStringLiteral("cleaning-fold-all"));
    il->addWidget(foldAll, 0, Qt::AlignTop);
  }
  l->addWidget(info);

  // An id in the stored list means closed, so the ready card is open until somebody folds it.
  if (!ready.isEmpty())
    l->addWidget(new ReadyCard(
        ready, !folded.contains(QStringLiteral("ready-to-assign")), busy_,
        {.onFold = [this] { providers_.notifier(cardFoldsProvider(kFoldGroup)).toggle(QStringLiteral("ready-to-assign")); },
         .onAssign = [this](const ReadyFlat& pair) { [[maybe_unused]] auto assigning = assignReady({pair}); },
         .onAssignAll = [this] { [[maybe_unused]] auto assigning = assignReady(readyShown_); },
         .onSetStatus = [this](const ReadyFlat& pair) { [[maybe_unused]] auto setting = setReadyStatus(pair); },
         .onRemove = [this](const ReadyFlat& pair) { [[maybe_unused]] auto removing = removeReady(pair); }}));

  if (visible.isEmpty() && ready.isEmpty()) {
    auto* add = new InkPillButton({.glyph = LumoGlyph::plus, .label = t.dayAddHousekeeper(),
                                   .onTap = busy_ ? std::function<void()>() : [this] {
                                     [[maybe_unused]] auto adding = addHousekeeper();
                                   }});
    add->setObjectName(QStringLiteral("empty-add-housekeeper"));
    auto* empty = new AppEmptyState(t.dayNothingPlannedTitle(), t.dayNothingPlannedBody(), LumoGlyph::calendarDay, add);
    empty->setObjectName(QStringLiteral("day-nothing-planned"));
    l->addWidget(empty);
  }
  for (const DailyAssignment& round : visible) {
    const Profile* person = people.find(round.housekeeperId);
    const QString shown = person && person->name() ? *person->name() : t.roleHousekeeper();
    const QString name = personName(person, t.roleHousekeeper());
    QStringList ids;
    for (const AssignmentFlat& f : round.flats) ids << f.id;
    OptimisticReorder* reorder = reorderOf(round.id);
    // setItems comes before shownIds, so the keeper knows the order just read when the card asks
    // what to show; the answer may still be an order on its way to be saved.
    reorder->setItems(ids);
    const bool started = round.hasStartedWork();
    AssignmentCard::Input input{.round = round,
                                .order = reorder->shownIds(),
                                .open = !folded.contains(round.housekeeperId),
                                .shownName = shown,
                                .busy = busy_,
                                .confirmation = confirmationFor(confirmations, DayKind::housekeeping, round.housekeeperId),
                                .zone = zone,
                                .day = day_,
                                .today = today()};
    // The closures copy the round, so an action works on the round as it stood at this render,
    // even if a newer one arrives while a sheet is open.
    AssignmentCard::Actions actions{
        .onFold = [this, id = round.housekeeperId] { providers_.notifier(cardFoldsProvider(kFoldGroup)).toggle(id); },
        .onRemove = [this, round, name] { [[maybe_unused]] auto removing = removeAssignment(round, name); },
        .onReassign = [this, round, name] { [[maybe_unused]] auto moving = reassign(round, name); },
        .onAddPlace = [this, round] { [[maybe_unused]] auto adding = addFlat(round); },
        .onRemoveFlat = [this](const AssignmentFlat& f) { [[maybe_unused]] auto removing = removePlace(f); },
        .onEditNote = [this](const AssignmentFlat& f) { [[maybe_unused]] auto editing = editNote(f); },
        .onSetOccupancy = [this](const AssignmentFlat& f, Occupancy o) { [[maybe_unused]] auto setting = setOccupancy(f, o); },
        .onOpenFlat = [this](const AssignmentFlat& f) {
          [[maybe_unused]] auto opening = pushDetail(this, new FlatChecklistScreen(providers_, f, day_), f.id);
        },
        .onMove = [this, id = round.id](int from, int to) { movePlace(id, from, to); }};
    auto* card = new AssignmentCard(providers_, people, input, actions);
    // The swipe asks and writes by itself and does not go through removeAssignment, which would
    // ask a second time. A round with started work is locked and answers the swipe with a message.
    auto* swipe = new SwipeToRemove({
        .content = card,
        .confirm = [this, name]() -> QCoro::Task<bool> {
          const AppLocalizations& t = uiTexts(this);
          auto asking = showSheetConfirm(this, {.title = t.dayRemovePersonTitle(name), .message = t.dayRemovePersonBody(),
                                                .confirmLabel = t.commonRemove(), .danger = true});
          co_return co_await std::move(asking);
        },
        .onRemoved = [this, round]() -> QCoro::Task<void> {
          const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
          const QString id = round.id;
          // The closure takes copies of the repository and the id, so the write does not depend on
          // the card or the screen once it is running.
          auto removing = run([repo, id]() -> QCoro::Task<void> { co_await repo.removeAssignment(id); },
                              uiTexts(this).dayRemovePersonFailed(), true);
          co_await std::move(removing);
        },
        .locked = started,
        .onLocked = [this, name] {
          AppHaptics::failure();
          AppFeedback::info(this, uiTexts(this).dayRemovePersonLocked(name));
        },
        .panelColor = P::red(),
        .radius = P::kCardRadius,
        .panelKey = QStringLiteral("assignment-") + round.id});
    l->addWidget(swipe);
  }
  place(body);
  // The new body has a new handle under the same object name; focusing it lets someone go on
  // moving a place by keyboard. The name is cleared after one try, so later renders leave the
  // focus alone.
  if (!focusAfter_.isEmpty()) {
    if (auto* handle = body->findChild<QWidget*>(focusAfter_)) handle->setFocus(Qt::TabFocusReason);
    focusAfter_.clear();
  }
}

// ---- writes

QCoro::Task<bool> AdminDayBuilderScreen::run(std::function<QCoro::Task<void>()> action, QString failure, bool removes) {
  // Runs one write with the controls blocked and tells whether it landed. action stays in this
  // coroutine's frame until the end, which keeps the lambda's captures alive while its task is
  // running. Container and day are copied out first, as members cannot be read once the screen has
  // closed.
  QPointer<AdminDayBuilderScreen> self(this);
  pobi::ProviderContainer* c = &providers_;
  const QDate day = day_;
  setBusy(true);
  std::exception_ptr error;
  try {
    auto doing = action();
    co_await std::move(doing);
  } catch (...) {
    error = std::current_exception();
  }
  // The caches are renewed even if the screen has closed, so other views of the day learn of the
  // write. It is done before the busy flag is cleared, so the render this causes already meets the
  // invalidated rounds.
  if (!error) {
    c->invalidate(dayAssignmentsProvider(day));
    written(QStringLiteral("assignment_flats"), *c);
    // A removed round or place takes its ratings with it.
    if (removes) written(QStringLiteral("work_ratings"), *c);
    if (self) self->setBusy(false);
    co_return true;
  }
  // This refusal is answered by reading the rounds again, with a notice instead of an error; other
  // failures leave the cached rounds alone.
  if (isFlatInProgressRefusal(error)) {
    c->invalidate(dayAssignmentsProvider(day));
    if (self) AppFeedback::info(self, uiTexts(self).roundFlatInProgress());
  } else if (self) {
    const AppLocalizations& t = uiTexts(self);
    // Offline has a message of its own; otherwise the caller's text is followed by a space and the
    // reason taken from the error.
    if (looksOffline(error)) AppFeedback::error(self, t.loginOffline());
    else AppFeedback::error(self, failure + QLatin1Char(' ') + failureReason(t, error));
  }
  if (self) self->setBusy(false);
  co_return false;
}

QCoro::Task<bool> AdminDayBuilderScreen::okForPast() {
  // A yes is remembered for as long as this screen lives, so a second addition to the same day
  // does not ask again. A no is not remembered.
  if (pastDayConfirmed_) co_return true;
  auto asking = confirmPastDate(this, day_, today());
  QPointer<AdminDayBuilderScreen> self(this);
  const bool ok = co_await std::move(asking);
  if (ok && self) self->pastDayConfirmed_ = true;
  co_return ok && self;
}

// Runs in three steps, each of which can end it: the past-day question, the picker inside guard_,
// and the write outside it. The picker's answer leaves the inner task through a reference to
// picked, which is valid because this coroutine waits for that task to finish.
QCoro::Task<void> AdminDayBuilderScreen::addHousekeeper() {
  QPointer<AdminDayBuilderScreen> self(this);
  auto past = okForPast();
  if (!co_await std::move(past) || !self) co_return;
  const auto me = providers_.read(profileProvider);
  // The write needs the signed-in profile's id and organisation, so without a loaded profile the
  // picker does not open.
  if (!me.hasValue() || !me.value()) co_return;
  const Profile profile = *me.value();
  std::optional<QString> picked;
  auto picking = guard_.run([this, self, &picked]() -> QCoro::Task<void> {
    auto reading = readForTap(this, providers_, housekeepersProvider, QStringLiteral("day builder add housekeeper"),
                              {.base = {&orgMembersProvider},
                               .retry = [self] {
                                 if (self) [[maybe_unused]] auto again = self->addHousekeeper();
                               }});
    const std::optional<QList<Profile>> list = co_await std::move(reading);
    // A read that gave no list ends the picking here. The retry handed over above starts the whole
    // flow again, without the past-day question if that was already answered with yes.
    if (!list || !self) co_return;
    const AppLocalizations& t = uiTexts(self);
    if (list->isEmpty()) {
      AppFeedback::info(self, t.dayNoHousekeepers());
      co_return;
    }
    std::vector<GlassPerson> people;
    for (const Profile& p : *list) people.push_back({.id = p.id(), .name = p.displayName(), .profile = p});
    auto asking = showGlassPersonPicker(self, dayShort(day_, t), std::move(people), t.dayAddHousekeeper());
    const std::optional<QString> id = co_await std::move(asking);
    if (id && !id->isEmpty()) picked = id;
  });
  co_await std::move(picking);
  if (!picked || !self) co_return;
  const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
  const QDate day = day_;
  const QString who = *picked;
  auto adding = run([repo, profile, day, who]() -> QCoro::Task<void> {
    auto ensuring = repo.ensureAssignment(profile.id(), day, who, profile.orgId());
    co_await std::move(ensuring);
  }, uiTexts(this).dayAddHousekeeperFailed());
  co_await std::move(adding);
}

// Collects one place to add. write stays empty when a read, the picker or the movement sheet ends
// without an answer, and then nothing is saved. A flat needs a movement as well, so backing out of
// the second sheet drops the flat too.
QCoro::Task<void> AdminDayBuilderScreen::addFlat(DailyAssignment round) {
  QPointer<AdminDayBuilderScreen> self(this);
  auto past = okForPast();
  if (!co_await std::move(past) || !self) co_return;
  std::optional<PlaceToAdd> write;
  auto picking = guard_.run([this, self, round, &write]() -> QCoro::Task<void> {
    const auto retry = [self, round] {
      if (self) [[maybe_unused]] auto again = self->addFlat(round);
    };
    auto readingFlats = readForTap(this, providers_, flatsProvider, QStringLiteral("day builder add flat"), {.retry = retry});
    const std::optional<QList<Flat>> flats = co_await std::move(readingFlats);
    if (!flats || !self) co_return;
    auto readingBuildings = readForTap(this, providers_, flatOptionsProvider(FlatOptionKind::building),
                                       QStringLiteral("day builder add flat"), {.retry = retry});
    const std::optional<QList<FlatOption>> buildings = co_await std::move(readingBuildings);
    if (!buildings || !self) co_return;
    const AppLocalizations& t = uiTexts(self);
    // Places this round already holds are not offered again. A flat another housekeeper has that
    // day is still offered, with a line naming them.
    QSet<QString> heldFlats;
    QSet<QString> heldBuildings;
    for (const AssignmentFlat& f : round.flats) {
      if (f.flatId) heldFlats.insert(*f.flatId);
      if (f.buildingOptionId) heldBuildings.insert(*f.buildingOptionId);
    }
    const auto roundsNow = providers_.read(dayAssignmentsProvider(day_));
    const ProfilesById people = [&] {
      const auto v = providers_.read(orgProfilesProvider);
      return v.hasValue() ? v.value() : ProfilesById();
    }();
    const QHash<QString, QStringList> others =
        othersOnDay(roundsNow.hasValue() ? roundsNow.value() : QList<DailyAssignment>{}, round.id, people, t.commonSomeone());
    std::vector<PickerFlat> offeredFlats;
    for (const Flat& f : *flats) {
      if (heldFlats.contains(f.id())) continue;
      // The second line joins what exists: another person's name and an address give both with a
      // dot between them, one alone stands by itself, and neither gives no line instead of an
      // empty one.
      QStringList second;
      if (others.contains(f.id())) second << t.dayAlsoWith(others.value(f.id()).join(QStringLiteral(", ")));
      if (f.address() && !f.address()->trimmed().isEmpty()) second << *f.address();
      offeredFlats.push_back({.id = f.id(), .name = f.name(), .address = f.address(), .building = f.buildingName(),
                              .line = second.isEmpty() ? std::nullopt
                                                       : std::optional<QString>(second.join(QStringLiteral(" · ")))});
    }
    // Buildings have a further condition: an inactive one is left out even when the round does not
    // hold it.
    std::vector<PickerBuilding> offeredBuildings;
    for (const FlatOption& b : *buildings)
      if (b.active && !heldBuildings.contains(b.id)) offeredBuildings.push_back({.id = b.id, .label = b.label});
    if (offeredFlats.empty() && offeredBuildings.empty()) {
      AppFeedback::info(self, t.dayNoMoreFlats());
      co_return;
    }
    auto asking = showGlassPlacePicker(self, std::move(offeredBuildings), dayShort(day_, t), std::move(offeredFlats),
                                       t.dayAddPlace(), {}, {}, true);
    const std::optional<QList<PlaceRef>> picked = co_await std::move(asking);
    if (!picked || picked->isEmpty() || !self) co_return;
    // The first picked place is the one used. A building is written without the movement sheet,
    // which is for flats.
    const PlaceRef first = picked->first();
    if (first.isBuilding()) {
      write = PlaceToAdd{.buildingOptionId = first.id()};
      co_return;
    }
    QString name;
    for (const Flat& f : *flats)
      if (f.id() == first.id()) name = f.name();
    auto occupancy = showOccupancySheet(self, name, day_, today());
    const std::optional<Occupancy> chosen = co_await std::move(occupancy);
    if (!chosen || !self) co_return;
    write = PlaceToAdd{.flatId = first.id(), .occupancy = *chosen};
  });
  co_await std::move(picking);
  if (!write || !self) co_return;
  const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
  const QString id = round.id;
  // An empty round gives 0 and one with 3 places gives 3, so the new place goes after those in the
  // round as it was when tapped.
  const int position = int(round.flats.size());
  const PlaceToAdd placeToAdd = *write;
  auto adding = run([repo, id, position, placeToAdd]() -> QCoro::Task<void> {
    auto writing = repo.addFlatToAssignment(id, position, placeToAdd);
    co_await std::move(writing);
  }, uiTexts(this).dayAddFlatFailed());
  co_await std::move(adding);
}

QCoro::Task<void> AdminDayBuilderScreen::editNote(AssignmentFlat place) {
  QPointer<AdminDayBuilderScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  // The heading prefers the building's label, then the flat's name, and falls back to a general
  // word when the place has neither.
  const QString where = place.buildingLabel ? *place.buildingLabel : place.flat ? place.flat->name() : t.dayThisFlat();
  auto asking = showSheetPrompt(this, {.title = t.dayNoteFor(where),
                                       .body = t.dayNoteExplain(),
                                       .label = t.dayNoteHint(),
                                       .initial = place.adminNote.value_or(QString()),
                                       .minLines = 3,
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("day-note-field"),
                                       .confirmLabel = t.commonSave()});
  const std::optional<QString> text = co_await std::move(asking);
  // A prompt closed without an answer has no value and stops here; an emptied field has an empty
  // text, which is saved as the new note.
  if (!text || !self) co_return;
  const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
  const QString id = place.id;
  const QString note = *text;
  auto saving = run([repo, id, note]() -> QCoro::Task<void> {
    auto writing = repo.setAdminNote(id, note);
    co_await std::move(writing);
  }, t.dayNoteSaveFailed());
  co_await std::move(saving);
}

// The card has already asked for the movement, so this writes without a question. It passes on
// whether the write landed.
QCoro::Task<bool> AdminDayBuilderScreen::setOccupancy(AssignmentFlat place, Occupancy occupancy) {
  const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
  const QString id = place.id;
  auto saving = run([repo, id, occupancy]() -> QCoro::Task<void> {
    auto writing = repo.setOccupancy(id, occupancy);
    co_await std::move(writing);
  }, uiTexts(this).dayMarkFailed());
  co_return co_await std::move(saving);
}

QCoro::Task<void> AdminDayBuilderScreen::reorder(QString roundId, QStringList placeIds) {
  (void)roundId;
  pobi::ProviderContainer* c = &providers_;
  const QDate day = day_;
  const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
  auto saving = run([repo, placeIds]() -> QCoro::Task<void> {
    auto writing = repo.reorderFlats(placeIds);
    co_await std::move(writing);
  }, uiTexts(this).dayOrderFailed());
  // A failed save has already been shown by run, which catches what the write throws, so this task
  // ends normally in that case too. What follows uses the copied container and day, not the
  // screen.
  co_await std::move(saving);
  // The card keeps its own order until the new one has been read back.
  try {
    auto reading = c->future(dayAssignmentsProvider(day));
    co_await std::move(reading);
  } catch (...) {
  }
}

// Moves a round to someone else in one or two writes. The first is sent with false and may keep
// some flats back; if it does, a question decides whether a second goes out with true. The writes
// stay outside guard_, which covers the picker and the question.
QCoro::Task<void> AdminDayBuilderScreen::reassign(DailyAssignment round, QString name) {
  QPointer<AdminDayBuilderScreen> self(this);
  std::optional<Profile> target;
  auto picking = guard_.run([this, self, round, name, &target]() -> QCoro::Task<void> {
    auto reading = readForTap(this, providers_, housekeepersProvider, QStringLiteral("day builder reassign"),
                              {.base = {&orgMembersProvider},
                               .retry = [self, round, name] {
                                 if (self) [[maybe_unused]] auto again = self->reassign(round, name);
                               }});
    const std::optional<QList<Profile>> list = co_await std::move(reading);
    if (!list || !self) co_return;
    const AppLocalizations& t = uiTexts(self);
    std::vector<GlassPerson> people;
    // The round's present housekeeper is left out, so a list with nobody else in it gives the
    // notice instead of a picker.
    for (const Profile& p : *list)
      if (p.id() != round.housekeeperId)
        people.push_back({.id = p.id(), .name = p.displayName(), .profile = p});
    if (people.empty()) {
      AppFeedback::info(self, t.dayNoHousekeepers());
      co_return;
    }
    auto asking = showGlassPersonPicker(self, dayShort(day_, t), people, t.dayReassignPickTitle());
    const std::optional<QString> id = co_await std::move(asking);
    if (!id) co_return;
    for (const GlassPerson& p : people)
      if (p.id == *id) target = p.profile;
  });
  co_await std::move(picking);
  if (!target || !self) co_return;
  const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
  const QString roundId = round.id;
  const QString to = target->id();
  const QString failure = uiTexts(this).dayReassignFailed();
  // run tells just success or failure, so the counts come out through a shared object. The closure
  // holds a share of it, which keeps the target of the assignment alive until the write has
  // answered.
  auto first = std::make_shared<ReassignedDay>();
  auto moving = run([repo, roundId, to, first]() -> QCoro::Task<void> {
    auto writing = repo.reassignDay(roundId, to, false);
    *first = co_await std::move(writing);
  }, failure);
  if (!co_await std::move(moving) || !self) co_return;
  // Example with 5 flats: the first write moves 3 and keeps 2. On a yes the second moves 2 and
  // keeps 0, so moved becomes 5 and the success message shows 5. On a no the numbers stay 3 and 2,
  // and the notice names both.
  int moved = first->moved;
  int kept = first->kept;
  if (kept >= 1) {
    bool confirmed = false;
    auto askingAgain = guard_.run([self, name, kept, &confirmed]() -> QCoro::Task<void> {
      const AppLocalizations& t = uiTexts(self);
      auto asking = showSheetConfirm(self, {.title = t.dayReassignStartedTitle(),
                                            .message = t.dayReassignStartedBody(name, kept),
                                            .confirmLabel = t.dayReassignMoveToo(),
                                            .cancelLabel = t.dayReassignLeave()});
      confirmed = co_await std::move(asking);
    });
    co_await std::move(askingAgain);
    if (!self) co_return;
    if (confirmed) {
      auto second = std::make_shared<ReassignedDay>();
      auto movingToo = run([repo, roundId, to, second]() -> QCoro::Task<void> {
        auto writing = repo.reassignDay(roundId, to, true);
        *second = co_await std::move(writing);
      }, failure);
      // If this second write fails, run has shown why and the first move stands, without a closing
      // message.
      if (!co_await std::move(movingToo) || !self) co_return;
      moved += second->moved;
      // moved adds up over both writes, while kept is replaced, as the second answer already
      // counts what is left after both.
      kept = second->kept;
    }
  }
  const AppLocalizations& t = uiTexts(this);
  const QString who = target->displayName();
  // Kept flats are tested first, so a partly moved round is not announced as a full success. With
  // none kept and none moved the notice says there was nothing to do.
  if (kept >= 1) AppFeedback::info(this, t.dayReassignedKept(moved, who, kept));
  else if (moved > 0) AppFeedback::success(this, t.dayReassignedFlats(moved, who));
  else AppFeedback::info(this, t.dayReassignNothing());
}

QCoro::Task<void> AdminDayBuilderScreen::removeAssignment(DailyAssignment round, QString name) {
  QPointer<AdminDayBuilderScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  // Started work is refused before the question is asked; the swipe applies the same test through
  // its locked flag.
  if (round.hasStartedWork()) {
    AppFeedback::info(this, t.dayRemovePersonLocked(name));
    co_return;
  }
  auto asking = showSheetConfirm(this, {.title = t.dayRemovePersonTitle(name), .message = t.dayRemovePersonBody(),
                                        .confirmLabel = t.commonRemove(), .danger = true});
  if (!co_await std::move(asking) || !self) co_return;
  const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
  const QString id = round.id;
  auto removing = run([repo, id]() -> QCoro::Task<void> {
    auto writing = repo.removeAssignment(id);
    co_await std::move(writing);
  }, t.dayRemovePersonFailed(), true);
  co_await std::move(removing);
}

QCoro::Task<void> AdminDayBuilderScreen::removePlace(AssignmentFlat place) {
  QPointer<AdminDayBuilderScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.dayRemoveFlatTitle(place.placeName(t)), .message = t.dayRemoveFlatBody(),
                                        .confirmLabel = t.commonRemove(), .danger = true});
  if (!co_await std::move(asking) || !self) co_return;
  const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
  const QString id = place.id;
  // The last argument marks a removal, so run also renews the ratings, as it does for a whole
  // round.
  auto removing = run([repo, id]() -> QCoro::Task<void> {
    auto writing = repo.removeAssignmentFlat(id);
    co_await std::move(writing);
  }, t.dayRemoveFlatFailed(), true);
  co_await std::move(removing);
}

QCoro::Task<void> AdminDayBuilderScreen::duplicateYesterday() {
  QPointer<AdminDayBuilderScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  // Calendar arithmetic crosses month ends: for 1 March 2025 this is 28 February.
  const QDate yesterday = day_.addDays(-1);
  auto asking = showSheetConfirm(this, {.title = t.dayDuplicateTitle(), .message = t.dayDuplicateBody(dayShort(yesterday, t)),
                                        .confirmLabel = t.commonDuplicate()});
  // busy_ is tested after the question, because another write may have started while it was open.
  if (!co_await std::move(asking) || !self || busy_) co_return;
  auto past = okForPast();
  if (!co_await std::move(past) || !self) co_return;
  pobi::ProviderContainer* c = &providers_;
  const QDate day = day_;
  // This write does not go through run, which hands back no counts and has other messages, so it
  // sets and clears the busy flag itself.
  setBusy(true);
  std::exception_ptr error;
  DuplicatedDay copy;
  try {
    const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
    auto copying = repo.duplicateDay(yesterday, day);
    copy = co_await std::move(copying);
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) {
    // The rounds are invalidated and both the rounds' and the movements' tables announced as
    // written before the screen is checked, so a closed builder does not leave other views with
    // the old day.
    c->invalidate(dayAssignmentsProvider(day));
    written(QStringLiteral("daily_assignments"), *c);
    written(QStringLiteral("flat_day_status"), *c);
    if (!self) co_return;
    // Left-out flats are tested first: 4 copied and 1 left out shows the notice with both numbers,
    // 4 and 0 shows success, and 0 and 0 says there was nothing to copy.
    if (copy.leftOut >= 1) AppFeedback::info(this, t.dayCopiedLeftOut(copy.copied, copy.leftOut));
    else if (copy.copied > 0) AppFeedback::success(this, t.dayCopiedFlats(copy.copied));
    else AppFeedback::success(this, t.dayNothingToCopy());
  } else {
    CrashReporting::report(QStringLiteral("duplicate day"), error);
    AppHaptics::failure();
    // The report and the haptic signal happen even after the screen has closed, the message just
    // while it stands. The retry starts the whole method again, question included.
    if (self)
      AppFeedback::failure(this, error, t.dayDuplicateFailed(),
                           [c, day] { c->invalidate(dayAssignmentsProvider(day)); },
                           [self] {
                             if (self) [[maybe_unused]] auto again = self->duplicateYesterday();
                           });
  }
  if (self) setBusy(false);
}

// ---- ready flats

QCoro::Task<void> AdminDayBuilderScreen::assignReady(QList<ReadyFlat> pairs) {
  if (pairs.isEmpty()) co_return;
  QPointer<AdminDayBuilderScreen> self(this);
  auto past = okForPast();
  if (!co_await std::move(past) || !self) co_return;
  std::optional<Profile> assignee;
  auto picking = guard_.run([this, self, pairs, &assignee]() -> QCoro::Task<void> {
    auto reading = readForTap(this, providers_, housekeepersProvider, QStringLiteral("day builder assign ready"),
                              {.base = {&orgMembersProvider},
                               .retry = [self, pairs] {
                                 if (self) [[maybe_unused]] auto again = self->assignReady(pairs);
                               }});
    const std::optional<QList<Profile>> list = co_await std::move(reading);
    if (!list || !self) co_return;
    const AppLocalizations& t = uiTexts(self);
    if (list->isEmpty()) {
      AppFeedback::info(self, t.dayNoHousekeepers());
      co_return;
    }
    std::vector<GlassPerson> people;
    for (const Profile& p : *list) people.push_back({.id = p.id(), .name = p.displayName(), .profile = p});
    const QString header = pairs.size() == 1 ? pairs.first().flat.name() : t.boardFlatsCount(pairs.size());
    auto asking = showGlassPersonPicker(self, header, people, t.dayReadyPickTitle());
    const std::optional<QString> id = co_await std::move(asking);
    if (!id) co_return;
    for (const GlassPerson& p : people)
      if (p.id == *id) assignee = p.profile;
  });
  co_await std::move(picking);
  if (!assignee || !self) co_return;
  pobi::ProviderContainer* c = &providers_;
  const QDate day = day_;
  QStringList ids;
  for (const ReadyFlat& pair : pairs) ids << pair.flat.id();
  // The flats leave the card at once and come back if the write fails.
  for (const QString& id : ids) hiddenReadyIds_.insert(id);
  render();
  AppHaptics::commit();
  const QString assigneeId = assignee->id();
  // The write's closure uses the container and not the screen, so it can go on if the screen
  // closes. The failure closure does use the screen; landReadyWrite calls it just while its
  // guarded pointer still holds.
  auto writing = landReadyWrite(
      [c, day, ids, assigneeId]() -> QCoro::Task<void> {
        const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
        auto assigning = repo.assignPlaces(day, ids, {assigneeId});
        co_await std::move(assigning);
      },
      QStringLiteral("day plan assign ready"), self.data(), [this, ids](const std::exception_ptr& error) {
        for (const QString& id : ids) hiddenReadyIds_.remove(id);
        readyWriteFailed(error, &AppLocalizations::listAssignSaveFailed);
      });
  if (!co_await std::move(writing)) co_return;
  c->invalidate(dayAssignmentsProvider(day));
  written(QStringLiteral("assignment_flats"), *c);
  // The ids stay hidden until the fresh rounds are in. Shown earlier, the flats would come back
  // for a moment, since the old rounds do not hold them yet. If the read fails they are let go all
  // the same, so no flat stays hidden for good.
  auto fresh = awaitFreshRead(c, dayAssignmentsProvider(day));
  co_await std::move(fresh);
  if (!self) co_return;
  for (const QString& id : ids) hiddenReadyIds_.remove(id);
  render();
  AppFeedback::success(this, uiTexts(this).listAssignedMany(ids.size(), assignee->displayName()));
}

QCoro::Task<void> AdminDayBuilderScreen::setReadyStatus(ReadyFlat pair) {
  QPointer<AdminDayBuilderScreen> self(this);
  auto asking = showOccupancySheet(this, pair.flat.name(), day_, today(), occupancyOf(pair.status));
  const std::optional<Occupancy> chosen = co_await std::move(asking);
  if (!chosen || !self) co_return;
  // The choice is compared as a day status, so picking the movement already shown ends without a
  // write.
  const DayStatus next = dayStatusOf(*chosen);
  if (next == pair.status) co_return;
  const auto me = providers_.read(profileProvider);
  // Without a loaded profile there is no organisation id to write under, so the choice ends here,
  // before the chip changes.
  if (!me.hasValue() || !me.value()) co_return;
  const QString orgId = me.value()->orgId();
  pobi::ProviderContainer* c = &providers_;
  const QDate day = day_;
  const QString flatId = pair.flat.id();
  // The chip shows the new movement while it is saved.
  statusOverrides_.insert(flatId, next);
  render();
  AppHaptics::tick();
  auto writing = landReadyWrite(
      [c, orgId, flatId, day, next]() -> QCoro::Task<void> {
        const DayListRepository repo = c->read(dayListRepositoryProvider);
        auto setting = repo.setStatus(orgId, flatId, day, next);
        co_await std::move(setting);
      },
      QStringLiteral("day plan ready status"), self.data(), [this, flatId](const std::exception_ptr& error) {
        // The override goes first, since readyWriteFailed renders and would otherwise draw the
        // unsaved movement again.
        statusOverrides_.remove(flatId);
        readyWriteFailed(error, &AppLocalizations::listStatusSaveFailed);
      });
  if (!co_await std::move(writing)) co_return;
  written(QStringLiteral("flat_day_status"), *c);
  // The override covers the chip until the new statuses are read; taken away sooner, the chip
  // would fall back to the old movement for a moment.
  auto fresh = awaitFreshRead(c, flatDayStatusesProvider(day));
  co_await std::move(fresh);
  if (!self) co_return;
  // A flat whose new movement needs no clean leaves the card with the fresh statuses.
  statusOverrides_.remove(flatId);
  render();
}

// Removing a ready flat clears its place on the day list and touches no round, as nobody has been
// given it yet. Both questions come before it is hidden, so a no at either leaves the card as it
// was.
QCoro::Task<void> AdminDayBuilderScreen::removeReady(ReadyFlat pair) {
  QPointer<AdminDayBuilderScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.dayReadyRemoveTitle(pair.flat.name()), .message = t.dayReadyRemoveBody(),
                                        .confirmLabel = t.commonRemove(), .danger = true});
  if (!co_await std::move(asking) || !self) co_return;
  auto past = okForPast();
  if (!co_await std::move(past) || !self) co_return;
  pobi::ProviderContainer* c = &providers_;
  const QDate day = day_;
  const QString flatId = pair.flat.id();
  hiddenReadyIds_.insert(flatId);
  render();
  AppHaptics::commit();
  auto writing = landReadyWrite(
      [c, day, flatId]() -> QCoro::Task<void> {
        const DayListRepository repo = c->read(dayListRepositoryProvider);
        auto clearing = repo.clearPlaces(day, {flatId});
        co_await std::move(clearing);
      },
      QStringLiteral("day plan ready remove"), self.data(), [this, flatId](const std::exception_ptr& error) {
        hiddenReadyIds_.remove(flatId);
        readyWriteFailed(error, &AppLocalizations::listClearFailed);
      });
  if (!co_await std::move(writing)) co_return;
  // The statuses changed here and not the rounds, so theirs is the table announced and the read
  // waited for before the flat is let out of hiding.
  written(QStringLiteral("flat_day_status"), *c);
  auto fresh = awaitFreshRead(c, flatDayStatusesProvider(day));
  co_await std::move(fresh);
  if (!self) co_return;
  hiddenReadyIds_.remove(flatId);
  render();
}

// ---- opening

QCoro::Task<void> pushDayBuilder(QWidget* from, QDate day) {
  // The lookup tells by throwing that there is no provider container around from. The builder
  // cannot be made without one, so the call then ends quietly with no page.
  pobi::ProviderContainer* providers = nullptr;
  try {
    providers = &ProvidersOf::providers(from);
  } catch (...) {
    co_return;
  }
  // No day callback is passed, so the builder draws no title row of its own and the page shows the
  // title. The task ends with the page, which the calendar relies on to read its month again
  // afterwards.
  auto opening = pushPage(from, new AdminDayBuilderScreen(*providers, day), dayTitle(day));
  co_await std::move(opening);
}

}  // namespace app
