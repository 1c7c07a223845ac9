/*
 * Shows the sheet in which work is rated with one to five stars and a note, then saves or removes
 * the rating. The sheet widget only collects input: it closes with a RateChoice, where stars above
 * zero mean save and no stars mean remove. showRateWorkSheet() opens it, waits for that choice and
 * does the repository work. After each wait it checks again what may have gone in the meantime,
 * both the provider container and the widget to show messages on. Two text helpers build the
 * rated-by line and the line with date and worker.
 */
#include "app/core/widgets/ratings/rate_work_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/held_container.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/util/bidi_isolate.h"
#include "app/core/widgets/ratings/star_row.h"
#include "app/core/orgs/profiles_by_id.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/signature_line.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QMouseEvent>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace app {

namespace {

// A 56-point target with a 36-point star; a tap chooses its number.
class PickStar : public QWidget {
 public:
  // The number and state are fixed for the star's lifetime; a changed choice is shown by building
  // new stars.
  PickStar(int n, bool on, const AppLocalizations& t, std::function<void(int)> onTap)
      : n_(n), on_(on), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("star-%1").arg(n));
    setFixedSize(56, 56);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(t.rateOutOfFive(n));
    setAccessibleDescription(on ? QStringLiteral("on") : QStringLiteral("off"));
  }
  [[nodiscard]] bool on() const { return on_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the star: (56 - 36) / 2 = 10 on each side.
    p.translate(10, 10);
    const QPainterPath star = StarGlyph::shape(36);
    if (on_) {
      p.fillPath(star, StarRow::ratingGold());
    } else {
      p.setPen(QPen(AppTheme::colors().faint, 2));
      p.drawPath(star);
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Counts on release and only inside the star, so a press can be called off by sliding away.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_(n_);
  }

 private:
  int n_;
  bool on_;
  std::function<void(int)> onTap_;
};

}  // namespace

// Counts characters as a reader sees them, not UTF-16 units: an "e" followed by a combining accent
// is 1 here and 2 in QString::size(). The finder returns -1 at the end, which stops the loop, so
// empty text gives 0.
int RateWorkSheet::perceivedLength(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int n = 0;
  while (finder.toNextBoundary() > 0) ++n;
  return n;
}

// Builds the fixed parts once. The stars, the line under them, the count and the save button are
// left blank here and filled by refresh(). Without an existing rating stars_ starts at 0, which
// means nothing is chosen yet.
RateWorkSheet::RateWorkSheet(QString title, std::optional<QString> meta, std::optional<QString> ratedLine,
                             std::optional<QString> workerName, std::optional<WorkRating> existing, QWidget* parent)
    : QWidget(parent), workerName_(std::move(workerName)), hasExisting_(existing.has_value()),
      stars_(existing ? existing->stars : 0) {
  setObjectName(QStringLiteral("rate-sheet"));
  const AppLocalizations& t = uiTexts(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  auto* words = new QVBoxLayout;
  words->setSpacing(4);
  words->addWidget(new StyledText(t.rateTitle().toUpper(), [] { return AppType::eyebrow(); }));
  auto* place = new StyledText(title, [] { return AppType::titleLarge(); });
  place->setObjectName(QStringLiteral("rate-place"));
  place->setMaxLines(2);
  words->addWidget(place);
  if (meta) {
    auto* line = new StyledText(*meta, [] { return AppType::bodySmall(); });
    line->setObjectName(QStringLiteral("rate-meta"));
    words->addWidget(line);
  }
  if (ratedLine) {
    auto* by = new StyledText(*ratedLine, [] { return AppType::bodySmall(); });
    by->setObjectName(QStringLiteral("rate-rated-by"));
    words->addWidget(by);
  }
  head->addLayout(words, 1);
  // The handlers below share this guarded pointer, so one that fires after the sheet is gone does
  // nothing.
  QPointer<RateWorkSheet> self(this);
  // Closes without a result, which showRateWorkSheet() takes as a cancel.
  head->addWidget(new GlassCloseDisc([self] { if (self) popSheet(self); }, QStringLiteral("rate-close")), 0, Qt::AlignTop);
  column->addLayout(head);
  column->addSpacing(16);

  starRow_ = new QWidget;
  starRow_->setObjectName(QStringLiteral("rate-stars"));
  auto* starsLine = new QHBoxLayout(starRow_);
  starsLine->setContentsMargins(0, 0, 0, 0);
  starsLine->setSpacing(0);
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(starRow_);
  centred->addStretch(1);
  column->addLayout(centred);
  outOf_ = new StyledText(QString(), [] { return AppType::style(500, 14, AppTheme::colors().muted); });
  outOf_->setObjectName(QStringLiteral("rate-out-of"));
  outOf_->setAlignment(Qt::AlignHCenter);
  column->addWidget(outOf_);
  column->addSpacing(16);

  note_ = new GlassPlainField({.hint = &AppLocalizations::rateNoteLabel,
                               .fieldKey = QStringLiteral("rate-note"),
                               .lines = 3,
                               .maxLines = 4,
                               .keyboard = KeyboardKind::multiline,
                               .onChanged = [self](const QString&) { if (self) self->refresh(); },
                               .maxLength = kNoteLimit,
                               .capitalization = Capitalization::sentences,
                               .initial = existing ? existing->note.value_or(QString()) : QString()});
  column->addWidget(note_);
  column->addSpacing(6);
  auto* under = new QHBoxLayout;
  // A missing name and one of only spaces are treated alike and get the general wording.
  const QString who = workerName_.value_or(QString()).trimmed();
  auto* seenBy = new StyledText(who.isEmpty() ? t.rateNoteSeenByWorker() : t.rateNoteSeenBy(who),
                                [] { return AppType::bodySmall(); });
  seenBy->setObjectName(QStringLiteral("rate-seen-by"));
  under->addWidget(seenBy, 1);
  // Digits of equal width keep the count from shifting while the user types.
  count_ = new StyledText(QString(), [] {
    TextStyle s = AppType::bodySmall();
    s.tabularFigures = true;
    return s;
  });
  count_->setObjectName(QStringLiteral("rate-count"));
  under->addWidget(count_, 0, Qt::AlignTop);
  column->addLayout(under);
  column->addSpacing(18);

  // Created without options; its label and action depend on the stars and come from refresh().
  save_ = new GlassSheetButton({});
  save_->setObjectName(QStringLiteral("rate-save"));
  column->addWidget(save_);
  // Removal is offered only for work that already has a rating, and the empty RateChoice is what
  // asks for it.
  if (hasExisting_) {
    column->addSpacing(8);
    auto* remove = new GlassSheetButton({.label = t.rateRemove(),
                                         .onPressed = [self] { if (self) popSheet(self, QVariant::fromValue(RateChoice{})); },
                                         .danger = true,
                                         .key = QStringLiteral("rate-remove")});
    remove->setObjectName(QStringLiteral("rate-remove"));
    column->addWidget(remove);
  }
  // Has to come last, as it uses the star row, both text lines, the note field and the save
  // button.
  refresh();
}

// Values outside the range are pulled in, so 0 becomes 1 and 9 becomes 5. Once a star is chosen,
// this method cannot return the sheet to the unrated state.
void RateWorkSheet::setStars(int stars) {
  stars_ = std::clamp(stars, 1, 5);
  refresh();
}

void RateWorkSheet::setNote(const QString& text) { note_->setText(text); }

// Brings everything that depends on the stars or the note up to date. It runs at the end of
// construction, after a star is chosen and when the note field reports a change.
void RateWorkSheet::refresh() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<RateWorkSheet> self(this);
  auto* line = static_cast<QHBoxLayout*>(starRow_->layout());
  // A tapped star is still inside its mouse handler when this runs, by way of setStars(), so the
  // old stars must not be deleted on the spot.
  while (QLayoutItem* item = line->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater(), w->hide();
    delete item;
  }
  for (int n = 1; n <= 5; ++n)
    line->addWidget(new PickStar(n, n <= stars_, t, [self](int chosen) { if (self) self->setStars(chosen); }));
  // With no star chosen the line asks for a tap instead of showing a number.
  outOf_->setText(stars_ > 0 ? t.rateOutOfFive(stars_) : t.rateTapAStar());
  count_->setText(QStringLiteral("%1/%2").arg(perceivedLength(note_->text())).arg(kNoteLimit));
  GlassSheetButton::Options o{.label = hasExisting_ ? t.rateChange() : t.rateSave(),
                              .primary = true,
                              .key = QStringLiteral("rate-save")};
  // Without a star the button gets no action, so an unrated sheet cannot be saved.
  if (stars_ > 0) o.onPressed = [self] { if (self) self->save(); };
  save_->setOptions(o);
}

void RateWorkSheet::save() {
  // Guards the result as well: a choice with no stars would be taken as a removal.
  if (stars_ < 1) return;
  // A note of only spaces is trimmed to nothing and passed on as no note.
  const QString note = note_->text().trimmed();
  popSheet(this, QVariant::fromValue(RateChoice{note.isEmpty() ? std::nullopt : std::optional(note), stars_}));
}

// Names the rater and the time of the last update in the given zone, with a general word where no
// name is found.
QString ratedByText(const AppLocalizations& t, const WorkRating& rating, const ProfilesById& profiles,
                    const QString& zone) {
  QHash<QString, Profile> byId;
  // signerName() is given a hash keyed by profile id, so the roster is put in that form first.
  for (const Profile& p : profiles.values()) byId.insert(p.id(), p);
  const QString name = signerName(byId, rating.ratedBy).value_or(t.commonSomeone());
  // The name and the time are isolated separately, so that text running in the other direction
  // does not reorder the sentence around them.
  return t.rateRatedBy(isolatedRun(t.localeName(), name),
                       isolatedRun(t.localeName(), SignatureFormat::stamp(rating.updatedAt.toDateTime(), zone, true)));
}

// Joins the parts that are present, so a date alone gives something like "Tue 5 Mar" with no dot
// after it. With neither a date nor a name there is no line at all, rather than an empty one.
std::optional<QString> rateMetaLine(const std::optional<pobi::Instant>& workDate,
                                    const std::optional<QString>& workerName, const QString& zone,
                                    const QString& localeName) {
  QStringList parts;
  // The day is taken in the given zone: 23:30 UTC already falls on the next day in a zone two
  // hours ahead.
  if (workDate) parts << formatWallPattern(WallTime(orgLocal(*workDate, zone).date()), QStringLiteral("EEE d MMM"), localeName);
  const QString who = workerName.value_or(QString()).trimmed();
  if (!who.isEmpty()) parts << who;
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral(" · "));
}

// Gives true only after a rating was saved or removed; cancelling, a failure and a container that
// has gone all give false. The code after each co_await runs later, when the page may have
// changed, hence the repeated checks.
QCoro::Task<bool> showRateWorkSheet(QWidget* context, RateWork work) {
  QPointer<QWidget> view(context);
  // The row that opened the sheet may be rebuilt while it is open: what was chosen is saved all the
  // same, and told on the window when the row has gone.
  QPointer<QWidget> window(context->window());
  // Asked anew for each message: the row if it still exists, else its window, else null, in which
  // case nothing is shown.
  const auto anchor = [&view, &window]() -> QWidget* { return view ? view.data() : window.data(); };
  const AppLocalizations& t = uiTexts(context);
  pobi::ProviderContainer& opened = ProvidersOf::providers(context);
  // Asked after each wait whether the container is still there, before it is used again.
  const HeldContainer held(opened);
  pobi::ProviderContainer& c = opened;
  const auto meValue = c.read(profileProvider);
  const ProfileValue* me = meValue.valueOrNull();
  const QString zone = viewerZoneOf(me && *me ? &**me : nullptr);
  auto* sheet = new RateWorkSheet(work.title, rateMetaLine(work.workDate, work.workerName, zone, t.localeName()),
                                  work.ratedLine, work.workerName, work.existing);
  auto opening = showLiquidGlassSheet<RateChoice>(context, sheet);
  const std::optional<RateChoice> choice = co_await std::move(opening);
  // No choice means the sheet was closed without saving or removing.
  if (!choice || !held.get()) co_return false;
  const RatingsRepository repo = c.read(ratingsRepositoryProvider);

  // Stars above zero mean save; the rest of the function handles removal.
  if (choice->stars > 0) {
    try {
      auto saving = repo.rate(work.target, work.orgId, choice->stars, choice->note);
      co_await std::move(saving);
    } catch (...) {
      // The failure haptic comes even when no widget is left to show the message on.
      AppHaptics::failure();
      if (QWidget* on = anchor()) AppFeedback::error(on, t.rateFailed());
      co_return false;
    }
    // Makes the rating lines read the new value. If the container has gone this is skipped, but
    // the save still counts as done.
    if (pobi::ProviderContainer* still = held.get()) invalidateRatingsOf(*still);
    if (QWidget* on = anchor()) AppFeedback::success(on, t.rateSaved());
    co_return true;
  }

  // Removal needs a confirmation, and without a widget to ask on, nothing is removed.
  if (!anchor()) co_return false;
  auto asking = showSheetConfirm(anchor(), {.title = t.rateRemoveTitle(),
                                           .message = t.rateRemoveBody(),
                                           .confirmLabel = t.commonRemove(),
                                           .danger = true});
  const bool sure = co_await std::move(asking);
  // The existing rating supplies the id to delete, so without one there is nothing to remove.
  if (!sure || !held.get() || !work.existing) co_return false;
  try {
    auto removing = repo.remove(work.existing->id);
    co_await std::move(removing);
  } catch (...) {
    AppHaptics::failure();
    if (QWidget* on = anchor()) AppFeedback::error(on, t.rateFailed());
    co_return false;
  }
  // Same closing steps as after a save: refresh the ratings, then tell the user if a widget is
  // left.
  if (pobi::ProviderContainer* still = held.get()) invalidateRatingsOf(*still);
  if (QWidget* on = anchor()) AppFeedback::success(on, t.rateRemoved());
  co_return true;
}

}  // namespace app
