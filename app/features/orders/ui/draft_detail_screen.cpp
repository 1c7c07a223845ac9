/*
 * Shows one order request and lets the member answer an approval, mark it placed or received,
 * comment, edit, repeat or delete it. render() builds the whole page anew from watched providers,
 * and the button handlers start coroutines that write through a repository. When a write succeeds,
 * respond(), markStep(), post() and remove() invalidate the request list, so the page follows
 * fresh data and is not patched in place. Two flags hold controls back during work: busy_ for the
 * steps and posting_ for sending a comment. A coroutine can outlive the widget, so each one checks
 * a QPointer before it touches the screen again.
 */
#include "app/features/orders/ui/draft_detail_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/domain/orders/data/drafts_repository.h"
#include "app/core/widgets/orders/draft_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/places/address_input.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/prompts/address_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/features/orders/ui/draft_repeat.h"
#include "app/features/orders/ui/drafts_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/core/ui/paint/ui_paint.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace app {

namespace {

// Falls back to the general "someone" text both when no id is stored and when the id is not among
// the loaded people, so callers can pass the result on without a check.
QString nameOf(const AppLocalizations& t, const ProfilesById& people, const std::optional<QString>& id) {
  const Profile* p = id ? people.find(*id) : nullptr;
  return p ? personName(p) : t.commonSomeone();
}

// Shows an instant in the viewer's zone with day, short month and 24-hour time but no year, for
// example "5 Mar, 14:07" in English.
QString timeText(const AppLocalizations& t, const pobi::Instant& at, const QString& zone) {
  return formatViewerTime(at, t.localeName(), zone, QStringLiteral("d MMM, HH:mm"));
}

QWidget* section(const QString& label, std::optional<QString> trailing = {}) {
  return new ChecklistSectionLabel(label, std::move(trailing));
}

// A glyph well, a small grey label above the value; with a tap, a brass value and an arrow.
QWidget* factRow(LumoGlyph glyph, const QString& label, const QString& value, const QString& key,
                 std::function<void()> onTap = {}) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 6, 0, 6);
  h->setSpacing(12);
  h->addWidget(new DraftWell(glyph, 36), 0, Qt::AlignVCenter);
  auto* col = new QVBoxLayout;
  col->setSpacing(1);
  col->addWidget(new StyledText(label, [] { return AppType::style(500, 12, AppTheme::colors().muted); }));
  // Taken before onTap is moved into the press wrapper below. The style lambda captures this bool
  // and not the function, so it stays valid however late the style is asked for.
  const bool tappable = bool(onTap);
  auto* v = new StyledText(value, [tappable] {
    return AppType::style(600, 15, tappable ? AppTheme::colors().deepBrass : AppTheme::colors().inkText);
  });
  if (tappable) v->setMaxLines(6);
  col->addWidget(v);
  h->addLayout(col, 1);
  // The key goes on the outermost widget that is returned: the row itself for a plain fact, the
  // press wrapper for a tappable one. A lookup by object name therefore finds the widget that
  // takes the tap.
  if (!tappable) {
    row->setObjectName(key);
    return row;
  }
  h->addWidget(new LumoIcon(LumoGlyph::arrowUpRight, 16, AppTheme::colors().deepBrass), 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(row, PressKind::row);
  press->setOnTap(std::move(onTap));
  press->setObjectName(key);
  return press;
}

// A disc, the step's text (the part before the name in weight 600) and its time; a line runs down
// to the next step.
class TimelineStep : public QWidget {
 public:
  TimelineStep(const QString& name, const QString& text, const QString& time, bool last, const QString& key)
      : last_(last) {
    if (!key.isEmpty()) setObjectName(key);
    auto* h = new QHBoxLayout(this);
    // Every step but the last gets 12 pixels below it instead of 4, which is the stretch the
    // connecting line crosses on its way to the next disc.
    h->setContentsMargins(0, 4, 0, last ? 4 : 12);
    h->setSpacing(10);
    h->addWidget(new DraftPersonDisc(name, 22), 0, Qt::AlignTop);
    // The text is split at the last occurrence of the name. With "Placed by Ana" and "Ana" the
    // index is 10, so "Placed by " is strong and "Ana" is regular. If the name is empty, missing
    // from the text or right at its start, the index is not above 0 and the whole text stays
    // strong in one piece.
    const qsizetype at = name.isEmpty() ? -1 : text.lastIndexOf(name);
    const QString strong = at > 0 ? text.left(at) : text;
    const QString rest = at > 0 ? text.mid(at) : QString();
    // No spacing between the two parts, since the space before the name is already the last
    // character of the strong part; a gap here would widen it. The stretch after them keeps both
    // packed to the left.
    auto* words = new QHBoxLayout;
    words->setSpacing(0);
    words->addWidget(new StyledText(strong, [] { return AppType::style(600, 14, AppTheme::colors().inkText); }));
    if (!rest.isEmpty())
      words->addWidget(new StyledText(rest, [] { return AppType::style(400, 14, AppTheme::colors().inkText); }));
    words->addStretch(1);
    h->addLayout(words, 1);
    auto* when = new StyledText(time, [] {
      TextStyle s = AppType::style(500, 12, AppTheme::colors().faint);
      s.tabularFigures = true;
      return s;
    });
    h->addWidget(when, 0, Qt::AlignTop);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (last_) return;
    QPainter p(this);
    p.setPen(QPen(AppTheme::colors().strongHairline, 1.5));
    // The middle of the 22 pixel disc, which sits at a left margin of 0. The line starts at 30
    // because the disc ends at 26 (4 of top margin plus 22), leaving 4 pixels of air. These
    // numbers must change together with the disc size and the margins in the constructor.
    const double x = 11;
    p.drawLine(QPointF(x, 30), QPointF(x, height()));
  }

 private:
  bool last_;
};

QWidget* personPill(const QString& name) {
  auto* pill = new QWidget;
  // 40 is the 28 pixel disc plus 6 pixels of margin above and below.
  pill->setFixedHeight(40);
  auto* h = new QHBoxLayout(pill);
  h->setContentsMargins(6, 6, 14, 6);
  h->setSpacing(8);
  h->addWidget(new DraftPersonDisc(name, 28));
  h->addWidget(new StyledText(name, [] { return AppType::style(600, 14, AppTheme::colors().inkText); }), 0,
               Qt::AlignVCenter);
  return pill;
}

// A white pill with a hairline border.
class PillFrame : public QWidget {
 public:
  explicit PillFrame(QWidget* child) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(child);
    // Maximum keeps the frame from growing wider than its content, so several pills in a row stay
    // as wide as their names need.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.setBrush(AppTheme::colors().surface);
    // Moved in by half the pen width so that the 1 pixel border falls inside the widget and is not
    // cut off at its edge. A 40 pixel high pill gives a box 39 high and a corner radius of 19.5,
    // which makes the ends full half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  }
};

// render() turns a button off by passing an empty onTap, so the button keeps its place on the page
// but has nothing to run. The key becomes the object name.
InkPillButton* button(LumoGlyph glyph, const QString& label, const QString& key, std::function<void()> onTap,
                      double height, bool light, bool danger = false) {
  auto* b = new InkPillButton(
      {.glyph = glyph, .label = label, .onTap = std::move(onTap), .height = height, .light = light, .danger = danger});
  b->setObjectName(key);
  return b;
}

}  // namespace

// Picks what the address row can open, from best to weakest source: the stored address or
// coordinates of the linked flat or building, then the location text typed on the request. Returns
// nullopt when there is neither, and render() then leaves the row out.
std::optional<RequestPlace> requestMapsPlace(const QList<FlatOption>& buildings, const QList<Flat>& flats,
                                             const std::optional<PlaceRef>& place,
                                             const std::optional<QString>& placeLabel,
                                             const std::optional<QString>& location) {
  const QString loc = location.value_or(QString()).trimmed();
  // Text of spaces only counts as no location, so it can neither fill in for an address nor
  // produce a row by itself.
  const std::optional<QString> locationText = loc.isEmpty() ? std::nullopt : std::optional(loc);
  if (place && place->isFlat()) {
    for (const Flat& f : flats)
      if (f.id() == place->id()) {
        // A flat without an address still qualifies when it has both coordinates, and the typed
        // location then stands in as the address text. With a blank address, coordinates and the
        // location "Gate 4", the result has the flat's name, "Gate 4" and the coordinates. A flat
        // with neither is passed over, and the typed location is used at the end.
        const QString address = f.address().value_or(QString()).trimmed();
        if (!address.isEmpty() || (f.addressLat() && f.addressLng()))
          return RequestPlace(f.name(), address.isEmpty() ? locationText : std::optional(address), f.addressLat(),
                              f.addressLng());
      }
  } else if (place && place->isBuilding()) {
    for (const FlatOption& b : buildings)
      if (b.id == place->id()) {
        const QString address = b.address.value_or(QString()).trimmed();
        if (!address.isEmpty() || b.addressLat)
          return RequestPlace(b.label, address.isEmpty() ? locationText : std::optional(address), b.addressLat,
                              b.addressLng);
      }
  }
  // Reached when no place is linked, when the linked one is not in the loaded lists, or when it
  // has nothing to show on a map. The result has text only, no coordinates.
  if (locationText) return RequestPlace(placeLabel.value_or(QString()), locationText, std::nullopt, std::nullopt);
  return std::nullopt;
}

DraftDetailScreen::DraftDetailScreen(pobi::ProviderContainer& container, QString id, QWidget* parent)
    : QWidget(parent), container_(container), id_(std::move(id)) {
  setObjectName(QStringLiteral("draft-detail"));
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  // render() puts its result into page_ and reads through watch_, so both must be set before the
  // first build, which is started here by hand.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// Looks the request up at the moment of a press instead of keeping the copy that was drawn. The
// result is a copy of its own, so it stays valid while edit() or repeat() waits. Gives nullopt
// when the list has no value yet or no longer holds this id.
std::optional<DraftRequest> DraftDetailScreen::current() const {
  for (const DraftRequest& r : container_.read(draftRequestsProvider).valueOr({}))
    if (r.id == id_) return r;
  return std::nullopt;
}

// The flag only has an effect on the page through the rebuild, because the buttons get or lose
// their handlers while they are built. It is a plain flag and not a counter, so one setBusy(false)
// ends the busy state.
void DraftDetailScreen::setBusy(bool busy) {
  busy_ = busy;
  watch_->rebuildNow();
}

// Runs again whenever the page has to change and replaces the whole body. Whatever must survive
// that has to live in a member, as the unsent comment does in typed_.
void DraftDetailScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto requests = watch_->watch(draftRequestsProvider);
  (void)watch_->watch(draftRepeatsProvider);
  const ProfilesById people = orgProfilesNow(*watch_);
  const auto me = watch_->watch(profileProvider);
  // Two things can be absent: the provider's value, and the profile inside it. The pointer leads
  // into me, so me has to stay alive for as long as profile is used.
  const Profile* profile = me.valueOrNull() && *me.valueOrNull() ? &**me.valueOrNull() : nullptr;
  const QString zone = viewerZoneOf(profile);
  const QList<Flat> flats = watch_->watch(flatsProvider).valueOr({});
  const QList<FlatOption> buildings = watch_->watch(flatOptionsProvider(FlatOptionKind::building)).valueOr({});
  pobi::ProviderContainer* c = &container_;
  QPointer<DraftDetailScreen> self(this);
  // Saves the unsent comment before the field is thrown away with the old body; the new field is
  // filled from typed_ further down. Without this, any rebuild, such as a change in the list or a
  // busy button, would wipe what the member is writing.
  if (field_) typed_ = field_->toPlainText();

  auto* view = new AsyncView([c] { c->invalidate(draftRequestsProvider); }, &AppLocalizations::draftLoadFailed, 4,
                             AsyncLoadingShape::cards);
  // This builder captures the locals of render() by reference, so it must run before render()
  // returns. The tap handlers made inside it run later, which is why they capture the QPointer and
  // any other data by value.
  view->setValue<QList<DraftRequest>>(requests, [&](const QList<DraftRequest>& all) -> QWidget* {
    const DraftRequest* found = nullptr;
    for (const DraftRequest& r : all)
      if (r.id == id_) found = &r;
    // The list can load without this request in it, for instance after it was deleted. The page
    // then shows an empty state with none of the actions.
    if (!found) {
      auto* empty = new AppEmptyState(t.draftsNoneTitle(), t.draftsNoneBody(), LumoGlyph::noteEdit);
      empty->setObjectName(QStringLiteral("draft-missing"));
      return empty;
    }
    const DraftRequest r = *found;
    auto* host = new QWidget;
    auto* column = ShellPages::scrolledColumn(host, QStringLiteral("draft-detail-scroll"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(20, 12, 20, 28);
    col->setSpacing(10);

    // The head card.
    auto* head = new ChecklistCard(nullptr, true);
    head->setObjectName(QStringLiteral("draft-header-card"));
    auto* top = new QHBoxLayout;
    top->addWidget(new StyledText(t.draftRequestNo(r.seq).toUpper(),
                                  [] { return AppType::style(700, 11, AppTheme::colors().accent, 1.4, 1.2); }),
                   1, Qt::AlignVCenter);
    auto* pill = new DraftStatusPill(draftStatusLabel(t, r), draftStatusTone(r.status()));
    pill->setObjectName(QStringLiteral("draft-status"));
    top->addWidget(pill, 0, Qt::AlignVCenter);
    auto* topRow = new QWidget;
    topRow->setLayout(top);
    top->setContentsMargins(0, 0, 0, 0);
    head->addRow(topRow);
    if (r.placeLabel && !r.placeLabel->isEmpty()) {
      auto* title = new StyledText(*r.placeLabel, [] { return AppType::style(600, 26, AppTheme::colors().inkText, 1.2); });
      title->setObjectName(QStringLiteral("draft-fact-place"));
      head->addRow(title);
    }
    if (std::optional<RequestPlace> mapsPlace = requestMapsPlace(buildings, flats, r.place(), r.placeLabel, r.location)) {
      // A location may be a link instead of an address. The result of resolving it is used only if
      // it brings coordinates or an address that is not itself a link; until then, or if it fails,
      // the link is kept. Because the provider is watched here, the row is redrawn when the answer
      // comes. Coordinates missing from the answer are filled from those already known.
      if (looksLikeLink(mapsPlace->address())) {
        const auto resolving = watch_->watch(draftLocationResolveProvider(*mapsPlace->address()));
        const std::optional<ResolvedAddress>* resolved = resolving.valueOrNull();
        if (resolved && *resolved && ((*resolved)->hasCoordinates() || !looksLikeLink((*resolved)->address)))
          mapsPlace = RequestPlace(mapsPlace->name(), (*resolved)->address,
                                   (*resolved)->lat ? (*resolved)->lat : mapsPlace->addressLat(),
                                   (*resolved)->lng ? (*resolved)->lng : mapsPlace->addressLng());
      }
      // A copy of its own for the tap handler, since mapsPlace is gone by the time the row is
      // pressed.
      const RequestPlace placeCopy = *mapsPlace;
      // A raw link is never shown as the value; the row then reads as an invitation to open the
      // map, while the sheet still gets the link itself.
      const QString value = looksLikeLink(mapsPlace->address()) ? t.draftOpenInMaps()
                                                                 : shortenAddress(mapsPlace->address().value_or(QString()));
      head->addRow(factRow(LumoGlyph::pin, t.draftAddressLabel(), value, QStringLiteral("draft-fact-location"),
                           [self, placeCopy] { if (self) (void)showAddressSheet(self, placeCopy); }));
    }
    if (r.supplier && !r.supplier->isEmpty())
      head->addRow(factRow(LumoGlyph::cart, t.draftSupplierLabel(), *r.supplier, QStringLiteral("draft-fact-supplier")));
    // Formatted as a wall time with no zone handed over, unlike the step times below, which are
    // turned into the viewer's zone. The needed day therefore does not depend on who is looking.
    if (r.neededBy)
      head->addRow(factRow(LumoGlyph::calendar, t.draftNeededBy(),
                           formatWallPattern(WallTime(*r.neededBy), QStringLiteral("EEEE d MMMM"), t.localeName()),
                           QStringLiteral("draft-fact-needed")));
    auto* timeline = new QWidget;
    timeline->setObjectName(QStringLiteral("draft-header-footer"));
    auto* tl = new QVBoxLayout(timeline);
    tl->setContentsMargins(0, 8, 0, 0);
    tl->setSpacing(0);
    struct Step {
      QString name, text, time, key;
    };
    // Collected first and drawn afterwards, because a step must know whether it is the last one to
    // leave out its line. A request that was placed but neither edited nor received has two steps:
    // index 0 draws the line, index 1 does not. The requested step is always there, so the list is
    // never empty.
    QList<Step> steps;
    const QString requester = nameOf(t, people, r.createdBy);
    steps << Step{requester, t.draftRequestedStep(requester), timeText(t, r.createdAt, zone), {}};
    // An edit is shown with the requester's disc, and its text gets no name, unlike the other
    // steps.
    if (r.editedAt) steps << Step{requester, t.draftEditedStep(), timeText(t, *r.editedAt, zone), {}};
    if (r.placedAt) {
      const QString who = nameOf(t, people, r.placedBy);
      steps << Step{who, t.draftPlacedStep(who), timeText(t, *r.placedAt, zone), QStringLiteral("draft-placed-by")};
    }
    if (r.receivedAt) {
      const QString who = nameOf(t, people, r.receivedBy);
      steps << Step{who, t.draftReceivedStep(who), timeText(t, *r.receivedAt, zone), QStringLiteral("draft-received-by")};
    }
    for (int i = 0; i < steps.size(); ++i)
      tl->addWidget(new TimelineStep(steps[i].name, steps[i].text, steps[i].time, i == steps.size() - 1, steps[i].key));
    head->addRow(timeline);
    col->addWidget(head);

    // The lines.
    col->addWidget(section(t.draftItemsSection(), t.draftItemCount(r.lines.size())));
    auto* lines = new ChecklistCard;
    for (const DraftLine& l : r.lines) {
      auto* row = new QWidget;
      row->setMinimumHeight(54);
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(16, 8, 16, 8);
      h->addWidget(new StyledText(l.label, [] { return AppType::style(400, 15, AppTheme::colors().inkText); }), 1,
                  Qt::AlignVCenter);
      h->addWidget(new StyledText(QStringLiteral("\u00D7 ") + QString::number(l.quantity), [] {
        TextStyle s = AppType::style(600, 15, AppTheme::colors().inkText);
        s.tabularFigures = true;
        return s;
      }), 0, Qt::AlignVCenter);
      lines->addRow(row);
    }
    col->addWidget(lines);

    // The approvers.
    const QList<DraftPerson> approvers = r.approvers();
    if (!approvers.isEmpty()) {
      col->addWidget(section(t.draftApproversSection()));
      auto* card = new ChecklistCard;
      for (const DraftPerson& a : approvers) {
        const QString who = nameOf(t, people, a.userId);
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("draft-approver-") + a.userId);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(14, 10, 14, 10);
        h->setSpacing(12);
        h->addWidget(new DraftPersonDisc(who, 28));
        auto* names = new QVBoxLayout;
        names->setSpacing(1);
        names->addStretch(1);
        names->addWidget(new StyledText(who, [] { return AppType::style(600, 15, AppTheme::colors().inkText); }));
        // An approver with neither time set is still awaited and gets no time under the name. If
        // both were set, the approval would win, here and in the pill below alike, so the time and
        // the pill always agree.
        if (a.approvedAt || a.declinedAt)
          names->addWidget(new StyledText(timeText(t, a.approvedAt ? *a.approvedAt : *a.declinedAt, zone),
                                          [] { return AppType::style(400, 12, AppTheme::colors().muted); }));
        names->addStretch(1);
        h->addLayout(names, 1);
        const AppColorRoles& colors = AppTheme::colors();
        h->addWidget(a.approvedAt   ? new DraftStatusPill(t.draftApprovedPill(), colors.confirmGreen)
                     : a.declinedAt ? new DraftStatusPill(t.draftDeclinedPill(), colors.danger)
                                    : new DraftStatusPill(t.draftAwaiting(), colors.amber),
                     0, Qt::AlignVCenter);
        card->addRow(row);
      }
      col->addWidget(card);
    }

    // Who can see it.
    const QList<DraftPerson> viewers = r.viewers();
    if (!viewers.isEmpty()) {
      col->addWidget(section(t.draftViewersSection()));
      auto* wrap = new QWidget;
      auto* wl = new QHBoxLayout(wrap);
      wl->setContentsMargins(0, 0, 0, 0);
      wl->setSpacing(8);
      for (const DraftPerson& v : viewers) wl->addWidget(new PillFrame(personPill(nameOf(t, people, v.userId))));
      wl->addStretch(1);
      col->addWidget(wrap);
    }

    // The comments.
    col->addWidget(section(t.draftUpdatesSection()));
    auto* updates = new ChecklistCard(nullptr, true);
    // The empty note is only a row above the composer, which is added in either case, so the first
    // comment can be written here.
    if (r.updates.isEmpty())
      updates->addRow(new StyledText(t.draftUpdatesEmpty(), [] { return AppType::style(400, 14, AppTheme::colors().muted); }));
    for (const DraftUpdate& u : r.updates) {
      auto* row = new QWidget;
      row->setObjectName(QStringLiteral("draft-update-") + u.id);
      auto* v = new QVBoxLayout(row);
      v->setContentsMargins(0, 4, 0, 4);
      v->setSpacing(2);
      auto* line = new QHBoxLayout;
      line->addWidget(new StyledText(nameOf(t, people, u.createdBy),
                                     [] { return AppType::style(600, 14, AppTheme::colors().inkText); }), 1);
      line->addWidget(new StyledText(timeText(t, u.createdAt, zone), [] { return AppType::style(400, 12, AppTheme::colors().faint); }));
      v->addLayout(line);
      v->addWidget(new StyledText(u.body, [] { return AppType::style(400, 14, AppTheme::colors().inkText); }));
      updates->addRow(row);
    }
    auto* composer = new QWidget;
    auto* ch = new QHBoxLayout(composer);
    ch->setContentsMargins(0, 6, 0, 0);
    ch->setSpacing(10);
    auto* field = new QPlainTextEdit;
    field->setObjectName(QStringLiteral("draft-update-field"));
    field->setPlaceholderText(t.draftUpdateHint());
    field->setFixedHeight(52);
    field->setFont(fieldFont(AppType::style(400, 14, AppTheme::colors().inkText)));
    field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 14px; padding: 6px 10px; }")
                             .arg(AppTheme::colors().page.name(), AppTheme::colors().hairline.name()));
    // Puts back the text saved at the start of render(). field_ is moved to the new widget right
    // after, so that post() and the next rebuild read from the field on screen.
    field->setPlainText(typed_);
    field_ = field;
    ch->addWidget(field, 1);
    // While a comment is being sent the button has no handler, and post() checks posting_ as well.
    // The other buttons follow busy_ instead, so sending a comment does not block them.
    auto* send = button(LumoGlyph::sendArrow, QString(), QStringLiteral("draft-update-send"),
                        posting_ ? std::function<void()>() : [self] { if (self) (void)self->post(); }, 52, false);
    send->setBusy(posting_);
    send->setToolTip(t.draftPostUpdate());
    send->setFixedWidth(52);
    ch->addWidget(send, 0, Qt::AlignBottom);
    updates->addRow(composer);
    col->addWidget(updates);
    col->addSpacing(14);

    // The steps.
    const bool free = !busy_;
    // At most one of the two step buttons is shown. The received time is tested first, so a
    // received request offers neither, even if it has no placed time.
    if (r.receivedAt) {
      // Received: nothing more to mark.
    } else if (!r.placedAt) {
      // Until the approvals are complete the button stays visible but without a handler, and the
      // note under it tells the member why.
      const bool complete = r.approvalComplete();
      col->addWidget(button(LumoGlyph::checkCircle, t.draftMarkPlaced(), QStringLiteral("draft-placed"),
                            free && complete ? std::function<void()>([self] { if (self) (void)self->markStep(QStringLiteral("placed")); })
                                             : std::function<void()>(),
                            56, false));
      if (!complete) {
        auto* waiting = new StyledText(t.draftWaitingApproval(), [] { return AppType::style(500, 13, AppTheme::colors().muted); });
        waiting->setAlignment(Qt::AlignCenter);
        waiting->setObjectName(QStringLiteral("draft-waiting"));
        col->addWidget(waiting);
      }
    } else if (!r.receivedAt) {
      col->addWidget(button(LumoGlyph::checkCircle, t.draftMarkReceived(), QStringLiteral("draft-received"),
                            free ? std::function<void()>([self] { if (self) (void)self->markStep(QStringLiteral("received")); })
                                 : std::function<void()>(),
                            56, false));
    }
    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    pair->addWidget(button(LumoGlyph::pencil, t.draftEditAction(), QStringLiteral("draft-edit"),
                           free ? std::function<void()>([self] { if (self) (void)self->edit(); }) : std::function<void()>(),
                           52, true), 1);
    pair->addWidget(button(LumoGlyph::repeat, t.draftRepeat(), QStringLiteral("draft-repeat"),
                           free ? std::function<void()>([self] { if (self) (void)self->repeat(); }) : std::function<void()>(),
                           52, true), 1);
    col->addLayout(pair);
    const std::optional<QString> myId = profile ? std::optional(profile->id()) : std::nullopt;
    // Only an approver who has not answered yet gets the two answer buttons; after either answer
    // they are gone at the next rebuild. Without a loaded profile nobody matches.
    bool mayAnswer = false;
    for (const DraftPerson& a : approvers)
      if (myId && a.userId == *myId && !a.approvedAt && !a.declinedAt) mayAnswer = true;
    if (mayAnswer) {
      auto* answer = new QHBoxLayout;
      answer->setSpacing(10);
      answer->addWidget(button(LumoGlyph::close, t.draftDeclineAction(), QStringLiteral("draft-decline"),
                               free ? std::function<void()>([self] { if (self) (void)self->respond(false); })
                                    : std::function<void()>(),
                               52, true, true), 1);
      answer->addWidget(button(LumoGlyph::approve, t.draftApprove(), QStringLiteral("draft-approve"),
                               free ? std::function<void()>([self] { if (self) (void)self->respond(true); })
                                    : std::function<void()>(),
                               52, false), 1);
      col->addLayout(answer);
    }
    // Delete is offered to an admin and to the member who created the request. With no creator
    // stored only an admin sees it, and with no profile loaded nobody does.
    const bool mayDelete = profile && (profile->role() == AppRole::admin || (r.createdBy && *r.createdBy == profile->id()));
    if (mayDelete)
      col->addWidget(button(LumoGlyph::trashBin, t.commonDelete(), QStringLiteral("draft-delete"),
                            free ? std::function<void()>([self] { if (self) (void)self->remove(); }) : std::function<void()>(),
                            52, true, true));
    col->addStretch(1);
    return host;
  });
  // The rebuild is often started by a button inside this very body, whose click handler is still
  // running. deleteLater() keeps the old widgets alive until control is back in the event loop,
  // where deleting them at once would destroy the button under its own handler. Hiding the body
  // keeps it from showing beside the new one in the meantime.
  if (body_) {
    page_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = new PageWidth(view);
  page_->addWidget(body_, 1);
}

// Declining asks for confirmation first, approving goes straight on. A dismissed sheet leaves
// everything as it was, since busy_ is set only after it.
QCoro::Task<void> DraftDetailScreen::respond(bool approve) {
  if (busy_) co_return;
  QPointer<DraftDetailScreen> self(this);
  // Container and texts are held in locals because members must not be reached through this once
  // the screen is gone. The container itself has to outlive the wait.
  pobi::ProviderContainer& c = container_;
  const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
  if (!approve) {
    auto asking = showSheetConfirm(this, {.title = texts->draftDeclineTitle(),
                                          .message = texts->draftDeclineBody(),
                                          .confirmLabel = texts->draftDeclineAction(),
                                          .danger = true});
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
  }
  const auto me = c.read(profileProvider);
  const ProfileValue* v = me.valueOrNull();
  // Without a loaded profile there is no id to answer with, so the method ends quietly, still
  // before the buttons are turned off.
  if (!v || !*v) co_return;
  const QString myId = (*v)->id();
  setBusy(true);
  const DraftsRepository repo = c.read(draftsRepositoryProvider);
  bool failed = false;
  try {
    auto answering = repo.respond(approve, id_, myId);
    co_await std::move(answering);
    // Comes before the check of self on purpose of order: the list is refreshed even if the member
    // has left the screen during the write. It is skipped when the write throws.
    c.invalidate(draftRequestsProvider);
  } catch (...) {
    failed = true;
  }
  if (!self) co_return;
  if (failed) AppFeedback::error(self, texts->draftSaveFailed());
  self->setBusy(false);
}

// The step is taken by value so that the coroutine owns it; a reference could dangle once the
// caller's temporary is gone and the write is still running. render() passes "placed" or
// "received".
QCoro::Task<void> DraftDetailScreen::markStep(QString step) {
  if (busy_) co_return;
  QPointer<DraftDetailScreen> self(this);
  pobi::ProviderContainer& c = container_;
  const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
  setBusy(true);
  const DraftsRepository repo = c.read(draftsRepositoryProvider);
  // The exception is kept and not shown inside the handler, because the message needs a living
  // screen and that is checked only afterwards. Its reason then becomes part of the text.
  std::exception_ptr failure;
  try {
    auto marking = repo.markStep(id_, step);
    co_await std::move(marking);
    c.invalidate(draftRequestsProvider);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) AppFeedback::error(self, texts->commonCouldNotSave(failureReason(*texts, failure)));
  self->setBusy(false);
}

// Sends the trimmed text, so a comment of blanks only is dropped without a message. The field is
// cleared only after success; after a failure the text stays there for another try.
QCoro::Task<void> DraftDetailScreen::post() {
  if (!field_ || posting_) co_return;
  const QString text = field_->toPlainText().trimmed();
  if (text.isEmpty()) co_return;
  QPointer<DraftDetailScreen> self(this);
  pobi::ProviderContainer& c = container_;
  const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
  const auto me = c.read(profileProvider);
  const ProfileValue* v = me.valueOrNull();
  if (!v || !*v) co_return;
  const QString myId = (*v)->id();
  const QString orgId = (*v)->orgId();
  posting_ = true;
  // Setting the flag changes nothing on the page until the rebuild, which makes the send button
  // busy and carries the text over into a new field.
  typed_ = field_->toPlainText();
  watch_->rebuildNow();
  const DraftsRepository repo = c.read(draftsRepositoryProvider);
  std::exception_ptr failure;
  try {
    auto posting = repo.postUpdate(text, id_, orgId, myId);
    co_await std::move(posting);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  self->posting_ = false;
  if (!failure) {
    // Both the saved text and the field must be emptied before the next rebuild. render() copies
    // the field back into typed_, so clearing typed_ alone would bring the sent comment back.
    self->typed_.clear();
    if (self->field_) self->field_->clear();
    c.invalidate(draftRequestsProvider);
  } else {
    AppFeedback::error(self, texts->commonCouldNotSave(failureReason(*texts, failure)));
  }
  self->watch_->rebuildNow();
}

QCoro::Task<void> DraftDetailScreen::edit() {
  const std::optional<DraftRequest> r = current();
  if (!r || busy_) co_return;
  QPointer<DraftDetailScreen> self(this);
  auto editing = openDraftEditor(this, container_, r);
  const bool saved = co_await std::move(editing);
  // The list is refreshed only when the editor reports a save; closing it without one costs no
  // reload.
  if (saved && self) self->container_.invalidate(draftRequestsProvider);
}

QCoro::Task<void> DraftDetailScreen::repeat() {
  const std::optional<DraftRequest> r = current();
  if (!r || busy_) co_return;
  QPointer<DraftDetailScreen> self(this);
  // The helper reports when it is busy through this callback, which may be called after the screen
  // is gone and so checks self each time. r lives in the coroutine's frame until the wait is over.
  auto running = runDraftRepeat(this, container_, *r, [self](bool busy) { if (self) self->setBusy(busy); });
  co_await std::move(running);
}

QCoro::Task<void> DraftDetailScreen::remove() {
  if (busy_) co_return;
  QPointer<DraftDetailScreen> self(this);
  pobi::ProviderContainer& c = container_;
  const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
  // Worked out before the question is asked, so that the message can add that a repeat will stop
  // too. A list without a value counts as empty.
  const bool stops = deleteStopsARepeat(id_, c.read(draftRepeatsProvider).valueOr({}),
                                        c.read(draftRequestsProvider).valueOr({}));
  auto asking = showSheetConfirm(this, {.title = texts->draftDeleteTitle(),
                                        .message = stops ? texts->draftDeleteBody() + QLatin1Char(' ') +
                                                               texts->draftDeleteStopsRepeat()
                                                         : texts->draftDeleteBody(),
                                        .confirmLabel = texts->commonDelete(),
                                        .danger = true,
                                        .glyph = LumoGlyph::trashBin});
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !self) co_return;
  setBusy(true);
  const DraftsRepository repo = c.read(draftsRepositoryProvider);
  std::exception_ptr failure;
  try {
    auto removing = repo.deleteRequest(id_);
    co_await std::move(removing);
    c.invalidate(draftRequestsProvider);
    // The repeats are reloaded as well as the requests, since deleting this request can end a
    // repeat.
    c.invalidate(draftRepeatsProvider);
  } catch (...) {
    failure = std::current_exception();
  }
  // After success the screen closes and busy_ is left set, so no step can be started on the
  // deleted request while it goes away.
  if (!failure) {
    if (self) popSheet(self);
    co_return;
  }
  // The haptic signal and the report do not need the screen, so they come before the check and
  // also happen when the member has already left. Only turning the buttons back on and showing the
  // message depend on it.
  AppHaptics::failure();
  CrashReporting::report(QStringLiteral("draft delete"), failure);
  if (!self) co_return;
  self->setBusy(false);
  AppFeedback::error(self, texts->draftSaveFailed());
}

}  // namespace app
