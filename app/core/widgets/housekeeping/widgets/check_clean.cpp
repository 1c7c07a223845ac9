/*
 * Lets a manager sign off a cleaned flat and shows a check that exists. CheckCleanSheet keeps the
 * verdict, remarks, photos and stars in its fields and redraws its body from them after a change.
 * Signing off or marking fixed closes the sheet with a CheckChoice, which showCheckCleanSheet
 * awaits and then carries out through the housekeeping repository. A submitted choice goes through
 * submit, which saves the check before the photos and the stars. The pill, the signature lines and
 * the remark lines are shared by the sheet and the checklist card.
 */
#include "app/core/widgets/housekeeping/widgets/check_clean.h"

#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/live/table_writes.h"
#include "app/core/widgets/ratings/star_row.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/widgets/housekeeping/widgets/flat_proofs.h"
#include "app/core/widgets/housekeeping/widgets/waiting_pieces.h"
#include "app/core/media/batch_upload.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/flat_work_look.h"
#include "app/core/time/duration_format.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/tick_row.h"
#include "app/core/ui/media/add_photo_sheet.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/signature_line.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/bidi_isolate.h"
#include "app/l10n/app_localizations.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace L = FlatWorkLook;

namespace {

// Used twice on the form: as the field's own limit and as the cut in setRemarks, so both have to
// come from this one value.
constexpr int kRemarksMax = 300;

std::optional<QDateTime> checkTimeOf(const std::optional<pobi::Instant>& at) {
  if (!at) return std::nullopt;
  return at->toDateTime();
}

StyledText* remarkLine(const QString& text) {
  return new StyledText(text, [] { return AppType::style(400, 15, AppTheme::colors().inkText, 1.4); });
}

// Adds the checked line first, then a fixed line only when the verdict is remarks and a fix time
// exists. `names` may be null: the signatures then carry a time but no name, which is how the
// sheet's view calls it, while the card passes its own map on.
void addSignatures(QVBoxLayout* col, const FlatCheck& check, const QHash<QString, Profile>* names,
                   const AppLocalizations& t) {
  col->addWidget(new SignatureLine({.verb = t.signatureChecked(),
                                    .name = names ? signerName(*names, check.checkedBy) : std::nullopt,
                                    .at = check.checkedAt.toDateTime(),
                                    .glyph = LumoGlyph::tickAll}));
  if (check.verdict == CheckVerdict::remarks && check.fixedAt) {
    col->addWidget(new SignatureLine({.verb = t.signatureFixed(),
                                      .name = names ? signerName(*names, check.fixedBy) : std::nullopt,
                                      .at = checkTimeOf(check.fixedAt),
                                      .glyph = LumoGlyph::tickAll}));
  }
}

// A picked photo shown small on the form.
class PickedThumb : public QWidget {
 public:
  PickedThumb(const PickedPhoto& photo, int index) {
    setObjectName(QStringLiteral("check-photo-") + QString::number(index));
    setFixedSize(int(L::kLineTile), int(L::kLineTile));
    // The poster is preferred where the photo has one, otherwise the photo's own bytes are
    // decoded. Bytes that can't be decoded leave image_ null, and the tile then shows only its
    // sand background.
    image_.loadFromData(photo.posterBytes.value_or(photo.bytes));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    fillRounded(p, r, L::kTileRadius, AppTheme::colors().sand);
    if (!image_.isNull()) {
      // The photo is scaled until it covers the tile, then the middle is cut out. For a tile 60
      // wide and high, an 800 by 600 photo becomes 80 by 60 and the source rectangle starts at x =
      // (80 - 60) / 2 = 10, so 10 pixels are lost on each side.
      const QImage fitted = image_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
      p.drawImage(r, fitted, QRectF((fitted.width() - width()) / 2.0, (fitted.height() - height()) / 2.0, width(), height()));
    }
  }

 private:
  QImage image_;
};

// The sheet can be closed while the picker is open, so it is held by a QPointer and tested again
// after the wait. Photos picked for a sheet that is gone are dropped, and an empty pick causes no
// rebuild.
QCoro::Task<void> pickForSheet(QPointer<CheckCleanSheet> sheet) {
  // Check photos are stills only.
  auto picking = showAddPhotosSheet(sheet, {.allowVideo = false});
  const QList<PickedPhoto> photos = co_await std::move(picking);
  if (sheet && !photos.isEmpty()) sheet->addPhotos(photos);
}

}  // namespace

// The housekeeper's own proofs, read afresh, in the gallery.
QCoro::Task<void> CheckCleanSheet::openProofs() {
  // The sheet may be destroyed during the read. The members are therefore used before the wait,
  // the loop after it touches only locals, and `self` is tested before `this` is used again.
  QPointer<CheckCleanSheet> self = this;
  QList<FlatProof> own;
  try {
    const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
    auto reading = repo.flatProofs(flat_.id);
    const QList<FlatProof> all = co_await std::move(reading);
    for (const FlatProof& p : all)
      if (!p.isCheck) own.append(p);
  } catch (...) {
    if (self) AppFeedback::error(this, uiTexts(this).jobPhotoLoadFailed());
    co_return;
  }
  // When the read leaves no proofs but check photos, nothing opens and no message appears. The
  // test also keeps own.first() from running on an empty list.
  if (!self || own.isEmpty()) co_return;
  auto opening = openFlatProof(this, providers_, own.first(), own);
  co_await std::move(opening);
}

// Builds the text from the parts that exist. Without a start it is the finish time alone, and
// without a duration the last part is left out.
QString cleanSpan(const AppLocalizations& t, const AssignmentFlat& flat, const QString& zone, const QString& orgZone) {
  if (!flat.finishedAt) return {};
  QString suffix;
  // The place is the last section of the zone name with its underscores turned into spaces:
  // "America/New_York" gives " New York". The leading space belongs to the suffix, so equal zones
  // add nothing at all.
  if (zone != orgZone) suffix = QLatin1Char(' ') + zone.section(QLatin1Char('/'), -1).replace(QLatin1Char('_'), QLatin1Char(' '));
  if (!flat.startedAt) return clockText(*flat.finishedAt, zone) + suffix;
  QString out = clockText(*flat.startedAt, zone) + QStringLiteral(" \u2192 ") + clockText(*flat.finishedAt, zone) + suffix;
  // The cast to minutes drops the rest instead of rounding: 65 minutes and 50 seconds count as 65.
  if (const auto took = flat.duration())
    out += QStringLiteral(" \u00b7 ") + formatDuration(t, std::chrono::duration_cast<std::chrono::minutes>(*took).count(), true);
  return out;
}

// ---- sheet

CheckCleanSheet::CheckCleanSheet(pobi::ProviderContainer& providers, AssignmentFlat flat,
                                 std::optional<QString> workerName, bool canSign, QWidget* parent)
    : QWidget(parent), providers_(providers), flat_(std::move(flat)), workerName_(std::move(workerName)),
      canSign_(canSign), viewing_(flat_.check.has_value()) {
  // By now viewing_ has been set from flat_.check and not from the parameter, which was already
  // moved from. That relies on flat_ being declared before viewing_ in the class, so keep that
  // order.
  setObjectName(QStringLiteral("check-sheet"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 16, 20, 20);
  col->setSpacing(12);
  // body_ stays for the sheet's whole life and build() refills its layout. The stretch after it
  // takes the spare height, which keeps the content at the top.
  body_ = new QWidget;
  new QVBoxLayout(body_);
  body_->layout()->setContentsMargins(0, 0, 0, 0);
  body_->layout()->setSpacing(12);
  col->addWidget(body_);
  col->addStretch(1);
  build();
}

// Rebuilds because the ticks and the subtitle depend on the verdict. Choosing ok clears the error
// about missing remarks but keeps the typed text in remarks_, so it is there again when the
// manager switches back.
void CheckCleanSheet::chooseVerdict(CheckVerdict verdict) {
  verdict_ = verdict;
  if (verdict == CheckVerdict::ok) remarksMissing_ = false;
  build();
}

void CheckCleanSheet::setRemarks(const QString& text) {
  // Longer text is cut to its first 300 UTF-16 units, so 310 plain letters keep 300. Ordinary
  // typing only stores the text and does not rebuild, because a rebuild replaces the field being
  // typed in.
  remarks_ = text.left(kRemarksMax);
  if (remarksMissing_) {
    remarksMissing_ = false;
    build();
  }
}

// New picks are added after earlier ones: two photos and then three make photoCount() 5, with
// thumbnails named check-photo-0 to check-photo-4.
void CheckCleanSheet::addPhotos(QList<PickedPhoto> photos) {
  photos_.append(photos);
  build();
}

void CheckCleanSheet::signOff() {
  // The trimmed text decides, so remarks made only of spaces or line breaks count as missing. In
  // that case the sheet stays open and the rebuild shows the error under the field.
  const QString note = remarks_.trimmed();
  if (verdict_ == CheckVerdict::remarks && note.isEmpty()) {
    AppHaptics::failure();
    remarksMissing_ = true;
    build();
    return;
  }
  // The note goes along only with the remarks verdict. Text typed before switching to ok is still
  // in remarks_ and must not be saved with a check that found nothing.
  CheckChoice choice{.kind = CheckChoice::Kind::submit,
                     .verdict = verdict_,
                     .note = verdict_ == CheckVerdict::remarks ? std::optional<QString>(note) : std::nullopt,
                     .photos = photos_,
                     .stars = stars_};
  popSheet(this, QVariant::fromValue(choice));
}

// Draws the head and the lead, then either the view of the existing check or the form. What the
// user has chosen must be in the fields before this runs, since the new widgets take their state
// from there.
void CheckCleanSheet::build() {
  const AppLocalizations& t = uiTexts(this);
  auto* col = static_cast<QVBoxLayout*>(body_->layout());
  // takeAt hands the layout item over, so it is deleted here. A widget is hidden at once but
  // deleted later, because a rebuild often starts inside the click handler of one of these
  // widgets, and deleting that one on the spot would destroy it while it is still running.
  while (QLayoutItem* item = col->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    delete item;
  }
  // The head: the title small in capitals with wide spacing, not at a title's size, beside the close disc.
  auto* head = new QWidget;
  auto* headRow = new QHBoxLayout(head);
  headRow->setContentsMargins(0, 0, 0, 0);
  headRow->setSpacing(12);
  auto* heading = new StyledText((viewing_ ? t.flatCheckedLabel() : t.flatCheckSheetTitle()).toUpper(),
                                 [] { return AppType::style(700, 12, AppTheme::colors().muted, 1.3, 1.6); });
  heading->setObjectName(QStringLiteral("check-title"));
  heading->setNoWrap(true);
  headRow->addWidget(heading, 1, Qt::AlignVCenter);
  headRow->addWidget(new GlassCloseDisc([this] { popSheet(this); }, QStringLiteral("check-close")), 0, Qt::AlignVCenter);
  col->addWidget(head);
  // Lead: the place, who cleaned it and when.
  auto* lead = new QWidget;
  auto* leadCol = new QVBoxLayout(lead);
  leadCol->setContentsMargins(0, 0, 0, 0);
  QString place = flat_.placeName(t);
  if (flat_.flat && flat_.flat->buildingName()) place += QStringLiteral(" \u00b7 ") + *flat_.flat->buildingName();
  auto* placeText = new StyledText(place, [] { return AppType::titleMedium(); });
  placeText->setObjectName(QStringLiteral("check-place"));
  leadCol->addWidget(placeText);
  // A name that is absent or only blanks falls back to the general word for someone, so the line
  // never shows an empty name.
  const QString who = workerName_ && !workerName_->trimmed().isEmpty() ? workerName_->trimmed() : t.homeSomeone();
  const auto profile = providers_.read(profileProvider);
  // There are two ways to have no profile: the provider has no value yet, or its value is an empty
  // optional. Both leave `me` null, which the zone lookup receives as it is and the line under the
  // sign-off button replaces with the general word.
  const Profile* me = profile.valueOrNull() && profile.valueOrNull()->has_value() ? &**profile.valueOrNull() : nullptr;
  const QString zone = viewerZoneOf(me);
  // A Latin name and the clean's times each keep their own run in Arabic.
  const QString span = cleanSpan(t, flat_, zone, zone);
  // An empty span is passed on unwrapped, so that no isolating marks are put around nothing.
  leadCol->addWidget(new StyledText(t.flatCheckCleanedBy(isolatedRun(t.localeName(), who),
                                                         span.isEmpty() ? span : isolatedRun(t.localeName(), span)),
                                    [] { return AppType::bodySmall(); }));
  if (flat_.proofCount > 0) {
    leadCol->addWidget(new GlassLinkRow(LumoGlyph::photos, t.flatCheckPhotosCount(flat_.proofCount), [this] {
      [[maybe_unused]] auto opening = openProofs();
    }, QStringLiteral("check-proofs")));
  }
  col->addWidget(new GlassPanel(lead, QMargins(16, 14, 16, 14)));

  // The view ends with its own return, so the form below is reached only without a check or after
  // Edit has turned viewing_ off.
  if (viewing_ && flat_.check) {
    const FlatCheck& check = *flat_.check;
    auto* view = new QWidget;
    auto* v = new QVBoxLayout(view);
    v->setContentsMargins(0, 0, 0, 0);
    addSignatures(v, check, nullptr, t);
    auto* pills = new QHBoxLayout;
    pills->addWidget(new CheckVerdictPill(check));
    if (check.remarkCount() > 0)
      pills->addWidget(new StyledText(t.flatCheckRemarkCount(check.remarkCount()), [open = flat_.checkOpen()] {
        return AppType::style(600, 13, open ? L::dangerFore() : AppTheme::colors().muted);
      }));
    pills->addStretch(1);
    v->addLayout(pills);
    for (const QString& remark : check.remarks()) v->addWidget(remarkLine(remark));
    if (flat_.checkPhotoCount > 0) v->addWidget(new FlatProofStrip(providers_, flat_, false, true));
    col->addWidget(new GlassPanel(view, QMargins(16, 14, 16, 14)));
    // Offered only while the remarks are open. The choice carries just its kind; the other fields
    // keep their defaults, because showCheckCleanSheet does not read them for a fix.
    if (check.verdict == CheckVerdict::remarks && !check.fixedAt) {
      auto* fix = new InkPillButton({.glyph = LumoGlyph::tickBold,
                                     .label = t.flatCheckMarkFixed(),
                                     .onTap = [this] { popSheet(this, QVariant::fromValue(CheckChoice{.kind = CheckChoice::Kind::fix})); },
                                     .light = true});
      fix->setObjectName(QStringLiteral("check-mark-fixed"));
      col->addWidget(fix);
    }
    if (canSign_) {
      auto* edit = new CardTextButton(t.flatCheckEdit());
      edit->setObjectName(QStringLiteral("check-edit"));
      // Editing stays in the same sheet: it leaves the view and fills the form from the saved
      // check, one remark to a line. Photos and stars are not filled in, so only those added now
      // go along, and signing off takes the same path as a first check.
      connect(edit, &QAbstractButton::clicked, this, [this] {
        viewing_ = false;
        verdict_ = flat_.check->verdict;
        remarks_ = flat_.check->remarks().join(QLatin1Char('\n'));
        build();
      });
      col->addWidget(edit, 0, Qt::AlignHCenter);
    }
    return;
  }

  // The form.
  auto* choices = new QWidget;
  auto* c = new QVBoxLayout(choices);
  c->setContentsMargins(14, 0, 14, 0);
  // Both rows take their tick from verdict_, so they can't be ticked together. The handlers ignore
  // the bool they get: tapping the chosen row again chooses it again and never leaves the form
  // without a verdict.
  auto* good = new TickRow({.ticked = verdict_ == CheckVerdict::ok,
                            .title = t.flatCheckAllGood(),
                            .onChanged = [this](bool) { chooseVerdict(CheckVerdict::ok); },
                            .radio = true});
  good->setObjectName(QStringLiteral("check-all-good"));
  c->addWidget(good);
  c->addWidget(new GlassRule);
  auto* work = new TickRow({.ticked = verdict_ == CheckVerdict::remarks,
                            .title = t.flatCheckNeedsWork(),
                            .subtitle = verdict_ == CheckVerdict::remarks ? std::optional<QString>(t.flatCheckNotified()) : std::nullopt,
                            .onChanged = [this](bool) { chooseVerdict(CheckVerdict::remarks); },
                            .radio = true});
  work->setObjectName(QStringLiteral("check-needs-work"));
  c->addWidget(work);
  col->addWidget(new GlassPanel(choices));
  // The field is made anew on each build, and `initial` is what carries the typed text over when a
  // verdict, photo or star tap redraws the form.
  auto* remarks = new GlassPlainField({.hint = &AppLocalizations::flatCheckRemarksHint,
                                       .fieldKey = QStringLiteral("check-remarks"),
                                       .lines = 3,
                                       .keyboard = KeyboardKind::multiline,
                                       .onChanged = [this](const QString& text) { setRemarks(text); },
                                       .maxLength = kRemarksMax,
                                       .error = remarksMissing_ ? std::optional<QString>(t.flatCheckRemarksRequired()) : std::nullopt,
                                       .errorKey = QStringLiteral("check-remarks-error"),
                                       .initial = remarks_});
  col->addWidget(remarks);
  col->addWidget(new StyledText(t.flatCheckYourPhotos() + QStringLiteral(" \u00b7 ") + t.checklistOptional().toLower(),
                                [] { return AppType::label(); }));
  auto* strip = new QHBoxLayout;
  strip->setSpacing(8);
  for (int i = 0; i < photos_.size(); ++i) strip->addWidget(new PickedThumb(photos_[i], i));
  auto* add = new InkPillButton({.glyph = LumoGlyph::camera,
                                 .label = t.flatCheckAddPhoto(),
                                 .onTap = [this] { [[maybe_unused]] auto run = pickForSheet(QPointer<CheckCleanSheet>(this)); },
                                 .light = true});
  add->setObjectName(QStringLiteral("check-add-photo"));
  // A pill as tall as the form's others, level with the thumbnails beside it.
  strip->addWidget(add, 0, Qt::AlignVCenter);
  strip->addStretch(1);
  col->addLayout(strip);
  {
    // The clean's stars, saved after the check and its photos.
    auto* rate = new QWidget;
    auto* rl = new QHBoxLayout(rate);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(8);
    auto* label = new StyledText(t.flatCheckRateLine(), [] { return AppType::style(600, 14); });
    rl->addWidget(label, 1, Qt::AlignVCenter);
    // The tap is stored before the rebuild, since the new row draws its stars from stars_. It
    // stays 0 until a star is tapped, and submit then saves no rating.
    auto* stars = new StarRow({.stars = stars_, .size = 22, .onTap = [this](int n) {
                                 stars_ = n;
                                 build();
                               },
                               .tapWidth = 34});
    stars->setObjectName(QStringLiteral("check-stars"));
    rl->addWidget(stars, 0, Qt::AlignVCenter);
    col->addWidget(new GlassPanel(rate, QMargins(16, 6, 10, 6)));
  }
  auto* sign = new InkPillButton({.glyph = LumoGlyph::tickRing,
                                  .label = t.flatCheckSignOff(),
                                  .onTap = [this] { signOff(); },
                                  .height = 52});
  sign->setObjectName(QStringLiteral("check-sign-off"));
  col->addWidget(sign);
  auto* signedAs = new StyledText(t.flatCheckSignedAs(me && me->name() ? *me->name() : t.homeSomeone(), QVariant()), [] { return AppType::bodySmall(); });
  signedAs->setAlignment(Qt::AlignHCenter);
  col->addWidget(signedAs);
}

namespace {

// The check is the step that decides the result: if it fails nothing else is tried and the answer
// is false, while a failed photo or rating only shows an error and the answer is still true. The
// arguments are copied into the coroutine because it runs on past the call; `providers` is a
// reference and has to outlive it.
QCoro::Task<bool> submit(QPointer<QWidget> context, pobi::ProviderContainer& providers, AssignmentFlat flat,
                         QStringList ids, CheckChoice choice, std::function<void(std::optional<FlatCheck>)> onPending) {
  const AppLocalizations& t = uiTexts(context);
  const HousekeepingRepository repo = providers.read(housekeepingRepositoryProvider);
  // The caller gets a provisional check before the request starts, stamped with the present time
  // and, if the profile is loaded, the viewer's id. It must be able to take this back, because a
  // failed save calls onPending again with none.
  if (onPending) {
    FlatCheck pending{.verdict = choice.verdict, .note = choice.note, .checkedAt = pobi::Instant::now()};
    if (const auto p = providers.read(profileProvider); p.valueOrNull() && p.valueOrNull()->has_value())
      pending.checkedBy = (*p.valueOrNull())->id();
    onPending(pending);
  }
  try {
    auto awaiting1 = repo.checkFlats(ids, choice.note, choice.verdict);
    (void)co_await std::move(awaiting1);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (onPending) onPending(std::nullopt);
    AppHaptics::failure();
    if (context) AppFeedback::error(context, t.flatCheckFailed(failureReason(t, failure)));
    co_return false;
  }
  AppHaptics::commit();
  bool photoFailed = false;
  // The verdict and note go to every id in `ids`, but the photos here and the stars below belong
  // to `flat` alone.
  if (!choice.photos.isEmpty()) {
    try {
      auto awaiting2 = uploadFlatPhotos(providers, flat, choice.photos, true);
      co_await std::move(awaiting2);
    } catch (...) {
      photoFailed = true;
      if (context) AppFeedback::error(context, t.hkProofUploadFailed(failureReason(t, std::current_exception())));
    }
  }
  // The stars come last; a failed photo leaves them unsaved.
  if (choice.stars > 0 && !photoFailed) {
    const RatingsRepository ratings = providers.read(ratingsRepositoryProvider);
    try {
      auto rating = ratings.rate(RateTarget{.assignmentFlatId = flat.id}, flat.orgId, choice.stars, std::nullopt);
      co_await std::move(rating);
      // The write is reported only after the rating call has come back without an error; a failed
      // one goes to the catch and reports nothing.
      written(QStringLiteral("work_ratings"), providers);
    } catch (...) {
      if (context) AppFeedback::error(context, t.hkProofUploadFailed(failureReason(t, std::current_exception())));
    }
  }
  // Runs even when photos or stars failed, because the check itself is stored by now and the
  // housekeeping data read earlier is out of date.
  invalidateHousekeepingOn(providers);
  if (context) AppFeedback::success(context, t.flatCheckSaved());
  co_return true;
}

}  // namespace

QCoro::Task<bool> showCheckCleanSheet(QWidget* context, pobi::ProviderContainer& providers, AssignmentFlat flat,
                                      QStringList ids, std::optional<QString> workerName, bool canSign,
                                      std::function<void(std::optional<FlatCheck>)> onPending) {
  // The calling widget can disappear while the sheet is open, so it is watched from before the
  // first wait. If it is gone, or the sheet closed without a choice, nothing is saved and the
  // answer is false.
  QPointer<QWidget> caller = context;
  auto* sheet = new CheckCleanSheet(providers, flat, workerName, canSign);
  auto awaiting3 = showLiquidGlassSheet<CheckChoice>(context, sheet);
  const std::optional<CheckChoice> choice = co_await std::move(awaiting3);
  if (!choice || !caller) co_return false;
  // A fix concerns only flat.id: `ids` and onPending play no part. The housekeeping data is
  // invalidated only after the call succeeds, and a failure answers false.
  if (choice->kind == CheckChoice::Kind::fix) {
    const AppLocalizations& t = uiTexts(caller);
    try {
      const HousekeepingRepository repo = providers.read(housekeepingRepositoryProvider);
      auto awaiting4 = repo.fixFlatCheck(flat.id);
      co_await std::move(awaiting4);
      AppHaptics::commit();
      invalidateHousekeepingOn(providers);
      if (caller) AppFeedback::success(caller, t.flatCheckFixedSaved());
      co_return true;
    } catch (...) {
      AppHaptics::failure();
      if (caller) AppFeedback::error(caller, t.flatCheckFailed(failureReason(t, std::current_exception())));
      co_return false;
    }
  }
  auto awaiting5 = submit(caller, providers, flat, ids, *choice, onPending);
  co_return co_await std::move(awaiting5);
}

// ---- pill and card

CheckVerdictPill::CheckVerdictPill(const FlatCheck& check, QWidget* parent) : QWidget(parent) {
  // The verdict is tested before the fix time, so fixedAt matters only for a check with remarks.
  // Fixed remarks share the colours of a good check, and only open ones get the danger colours.
  setObjectName(QStringLiteral("check-verdict"));
  const AppLocalizations& t = uiTexts(this);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  if (check.verdict != CheckVerdict::remarks)
    l->addWidget(new AppPill(t.flatCheckVerdictOk(), L::progressFore(), L::progressBack()));
  else if (check.fixedAt)
    l->addWidget(new AppPill(t.flatCheckVerdictFixed(), L::progressFore(), L::progressBack()));
  else
    l->addWidget(new AppPill(t.flatCheckVerdictRemarks(), L::dangerFore(), L::dangerBack()));
}

FlatCheckCard::FlatCheckCard(pobi::ProviderContainer& providers, AssignmentFlat flat, FlatCheck check,
                             const QHash<QString, Profile>* names, std::function<void()> onMarkFixed,
                             std::function<void()> onEdit, std::function<void()> onMakeTask,
                             std::function<void()> onCreateJob, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("flat-check-card"));
  const AppLocalizations& t = uiTexts(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  QString summary;
  // The count is tested first, so a check without remarks reads as all good. With two remarks the
  // summary is the count text for 2, and once they are fixed the same text is put inside the
  // "fixed" wording.
  if (check.remarkCount() == 0) summary = t.flatCheckVerdictOk();
  else if (check.verdict == CheckVerdict::remarks && check.fixedAt)
    summary = t.flatCheckFixedSuffix(t.flatCheckRemarkCount(check.remarkCount()));
  else summary = t.flatCheckRemarkCount(check.remarkCount());
  col->addWidget(new ChecklistSectionLabel(t.flatCheckSectionTitle(), summary));
  auto* card = new ChecklistCard(nullptr, true);
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  addSignatures(v, check, names, t);
  v->addWidget(new CheckVerdictPill(check), 0, Qt::AlignLeading);
  for (const QString& remark : check.remarks()) v->addWidget(remarkLine(remark));
  if (flat.checkPhotoCount > 0) v->addWidget(new FlatProofStrip(providers, flat, bool(onEdit), true));
  if (check.verdict == CheckVerdict::remarks && !check.fixedAt) {
    auto* fix = new InkPillButton({.glyph = LumoGlyph::tickBold,
                                   .label = t.flatCheckMarkFixed(),
                                   .onTap = onMarkFixed,
                                   .height = 44,
                                   .light = true});
    fix->setObjectName(QStringLiteral("flat-check-mark-fixed"));
    v->addWidget(fix, 0, Qt::AlignLeading);
  }
  // The remarks can become a task or a job, fixed or not.
  auto follow = [&](const QString& key, LumoGlyph glyph, const QString& label, std::function<void()> tap) {
    auto* b = new InkPillButton({.glyph = glyph, .label = label, .onTap = std::move(tap), .height = 44, .light = true});
    b->setObjectName(key);
    v->addWidget(b, 0, Qt::AlignLeading);
  };
  // Both follow-up buttons need at least one remark and a handler, so a caller leaves one out by
  // passing an empty function.
  if (check.remarkCount() > 0 && onMakeTask)
    follow(QStringLiteral("flat-check-make-task"), LumoGlyph::tasks, t.attentionMakeTask(), onMakeTask);
  if (check.remarkCount() > 0 && onCreateJob)
    follow(QStringLiteral("flat-check-create-job"), LumoGlyph::maintenance, t.attentionCreateJob(), onCreateJob);
  if (onEdit) {
    auto* edit = new CardTextButton(t.flatCheckEdit());
    edit->setObjectName(QStringLiteral("flat-check-edit"));
    // The handler is copied into the connection because the parameter ends with the constructor.
    // Using the card as context drops the connection when the card is destroyed.
    connect(edit, &QAbstractButton::clicked, this, [onEdit] { onEdit(); });
    v->addWidget(edit, 0, Qt::AlignLeading);
  }
  card->addRow(inner);
  col->addWidget(card);
}

}  // namespace app
