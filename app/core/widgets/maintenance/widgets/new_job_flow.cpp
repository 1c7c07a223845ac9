/*
 * Books a maintenance job: it settles the place, then the handyman, then opens a sheet for the
 * day, note, switches and photos, and saves. showNewJobFlow drives it, loading the lists, skipping
 * the steps a prefill already answers and looping until a job is made or the user leaves.
 * NewJobDetailsSheet holds the entries and answers the flow through onDayChanged_, through
 * onAssign_ and through the word it is closed with. The flow uploads photos after the save,
 * because they are filed under the saved job's id. The waits are coroutines, so widgets are held
 * by QPointer and tested before they are used again.
 */
#include "app/core/time/icu_patterns.h"
#include "app/core/widgets/maintenance/widgets/new_job_flow.h"

#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/setup_pieces.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/media/batch_upload.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/media/add_photo_sheet.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/l10n/app_localizations.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

QString dayText(const QDate& day) { return formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), QLocale().name()); }

// Builds one 72 px tile holding a 64 px picture, which leaves an 8 px strip at the top and the end
// side for the remove disc to overhang. The index is fixed into the object names here, so a tile
// is right only for the list it was built from.
QWidget* thumbOf(const PickedPhoto& photo, int index, std::function<void()> onRemove) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("assign-photo-") + QString::number(index));
  box->setFixedSize(72, 72);
  auto* image = new QLabel(box);
  image->setGeometry(0, 8, 64, 64);
  // A poster, when there is one, is decoded in place of the file itself; bytes that are no
  // readable image give a null QImage, handled below.
  QImage decoded = QImage::fromData(photo.posterBytes ? *photo.posterBytes : photo.bytes);
  // The picture is scaled until it covers the square, then cut from its top left: 200 by 100
  // becomes 128 by 64, and its left 64 columns are kept.
  if (!decoded.isNull())
    image->setPixmap(QPixmap::fromImage(decoded.scaled(64, 64, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                            .copy(0, 0, 64, 64)));
  else
    image->setPixmap(QPixmap());
  // A video gets the play glyph even over a good poster; a photo gets the camera glyph only when
  // it could not be decoded.
  if (photo.isVideo || decoded.isNull()) {
    auto* glyph = new LumoIcon(photo.isVideo ? LumoGlyph::playTriangle : LumoGlyph::camera, 22,
                               AppTheme::colors().muted, std::nullopt, box);
    glyph->setObjectName(photo.isVideo ? QStringLiteral("assign-photo-play") : QString());
    // The glyph's centre, x 36, lies midway between the picture's centre left to right (32) and
    // right to left (40), so it needs no move for direction.
    glyph->setGeometry(24, 28, 24, 24);
  }
  QWidget* remove = setupGlyphButton(uiTexts(box).commonRemove(), LumoGlyph::close, std::move(onRemove), 14,
                                     QStringLiteral("assign-photo-remove-") + QString::number(index));
  // Parented after the picture and the glyph, the disc is stacked above them and takes the taps
  // where they overlap.
  remove->setParent(box);
  const QSize disc = remove->sizeHint().boundedTo(QSize(36, 36));
  // The remove disc sits at the thumbnail's end corner.
  const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
  // A disc 36 wide starts at x 36 left to right and at 0 right to left; the picture moves to the
  // opposite side below.
  remove->setGeometry(rtl ? 0 : 72 - disc.width(), 0, disc.width(), disc.height());
  image->move(rtl ? 8 : 0, 8);
  return box;
}

}  // namespace

// Tells whether the job that came back from saving carries what was last sent; false makes the
// flow say that the saved version was kept. Photos are not compared, as they are uploaded later.
bool jobIsAsSent(const MaintenanceJob& job, const QDate& day, const AssignJobDetails& details,
                 const std::optional<QString>& handymanId, const std::optional<QString>& flatId,
                 const std::optional<QString>& buildingId) {
  // A flat outranks a building: with both given, the job is expected to hold the flat and no
  // building. Notes are compared trimmed, and a missing note equals an empty one.
  return job.workDate == day && job.handymanId == handymanId && job.flatId == flatId &&
         job.buildingOptionId == (flatId ? std::nullopt : buildingId) &&
         job.adminNote.value_or(QString()).trimmed() == details.note.trimmed() &&
         job.photoRequired == details.photoRequired && job.permissionGranted == details.permissionGranted;
}

// ---- the details sheet

NewJobDetailsSheet::NewJobDetailsSheet(NewJobSheetInput input, std::function<void(QDate)> onDayChanged, Assign onAssign,
                                       QWidget* parent)
    : QWidget(parent), in_(std::move(input)), onDayChanged_(std::move(onDayChanged)), onAssign_(std::move(onAssign)),
      day_(in_.day), photoRequired_(in_.photoRequired), permissionGranted_(in_.permissionGranted) {
  setObjectName(QStringLiteral("new-job-details"));
  const AppLocalizations& t = uiTexts(this);
  // The callbacks below hold this guarded pointer, so one that runs after the sheet is destroyed
  // finds null and does nothing.
  QPointer<NewJobDetailsSheet> self(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 12, 20, 16);
  col->setSpacing(12);
  header_ = makeHeader();
  col->addWidget(header_);

  // Who and when.
  auto* who = new QWidget;
  who->setObjectName(QStringLiteral("new-job-who"));
  auto* wr = new QHBoxLayout(who);
  wr->setContentsMargins(0, 0, 0, 0);
  auto* whoText = new QVBoxLayout;
  whoText->setSpacing(2);
  whoText->addWidget(new StyledText(in_.handyman ? in_.handyman->displayName(t.commonSomeone()) : t.newJobNobody(),
                                    [] { return AppType::style(600, 15); }));
  whoText->addWidget(new StyledText(in_.handyman ? t.newJobHandymanRole() : t.newJobUnassignedRole(),
                                    [] { return AppType::style(400, 13, AppTheme::colors().muted); }));
  wr->addLayout(whoText, 1);
  auto* change = new InkPillButton({.glyph = LumoGlyph::swap, .label = t.commonChange(), .onTap = [self] {
                                      // The flow answers "change" by going back to the handyman
                                      // picker.
                                      if (self && !self->busy_) popSheet(self, QVariant(QStringLiteral("change")));
                                    }, .height = 36, .light = true});
  change->setObjectName(QStringLiteral("new-job-change"));
  wr->addWidget(change, 0, Qt::AlignVCenter);
  col->addWidget(who);

  auto* dayRow = new QWidget;
  auto* dr = new QHBoxLayout(dayRow);
  dr->setContentsMargins(0, 0, 0, 0);
  dr->setSpacing(10);
  auto* calendar = new LumoIcon(LumoGlyph::calendar, 20, AppTheme::colors().softInk);
  calendar->setFixedSize(20, 20);
  dr->addWidget(calendar, 0, Qt::AlignVCenter);
  dayLabel_ = new StyledText(dayText(day_), [] { return AppType::style(600, 15); });
  dayLabel_->setObjectName(QStringLiteral("new-job-day-label"));
  dr->addWidget(dayLabel_, 1, Qt::AlignVCenter);
  dr->addWidget(new StyledText(t.commonChange(), [] { return AppType::style(600, 14, AppTheme::colors().accent); }), 0,
                Qt::AlignVCenter);
  auto* dayPress = new PressFeedback(dayRow, PressKind::row);
  dayPress->setObjectName(QStringLiteral("new-job-day"));
  dayPress->setAccessibleName(t.pickerPickDay());
  // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
  // without an owner. The same holds for the photo button and for assign().
  dayPress->setOnTap([self] { if (self && !self->busy_) [[maybe_unused]] auto run = self->pickDayFlow(); });
  col->addWidget(dayPress);

  note_ = new GlassTextBox({.initial = in_.note, .hint = &AppLocalizations::maintNoteHint,
                            .fieldKey = QStringLiteral("assign-note"),
                            .capitalization = Capitalization::sentences, .lines = 3});
  col->addWidget(note_);

  photoSwitch_ = new GlassSwitchRow({});
  permissionSwitch_ = new GlassSwitchRow({});
  col->addWidget(photoSwitch_);
  col->addWidget(permissionSwitch_);
  // The two rows were made empty above; this gives them their texts, values and callbacks.
  renderSwitches();

  auto* addRow = new QHBoxLayout;
  auto* add = new InkPillButton({.glyph = LumoGlyph::camera, .label = t.mediaAddPhotoOrVideo(), .onTap = [self] {
                                   if (self && !self->busy_) [[maybe_unused]] auto run = self->pickPhotosFlow();
                                 }, .height = 40, .light = true});
  add->setObjectName(QStringLiteral("assign-add-photo"));
  addRow->addWidget(add);
  addRow->addStretch(1);
  col->addLayout(addRow);
  photoRow_ = new QWidget;
  auto* pr = new QHBoxLayout(photoRow_);
  pr->setContentsMargins(0, 0, 0, 0);
  pr->setSpacing(8);
  col->addWidget(photoRow_);
  photoRow_->hide();

  error_ = new FieldErrorLine(QString(), QStringLiteral("new-job-error"));
  error_->hide();
  col->addWidget(error_);
  buttons_ = new QHBoxLayout;
  buttons_->setSpacing(10);
  col->addLayout(buttons_);
  renderButtons();
}

// Builds a new header from the current day each time, since the day is part of its eyebrow line.
// An address of blanks alone counts as none, so no empty subtitle is shown.
QWidget* NewJobDetailsSheet::makeHeader() const {
  const AppLocalizations& t = uiTexts(this);
  const std::optional<QString> address =
      in_.address && !in_.address->trimmed().isEmpty() ? std::optional(in_.address->trimmed()) : std::nullopt;
  return new GlassSheetHeader({.title = in_.placeName, .eyebrow = t.newJobEyebrow(dayText(day_)), .subtitle = address});
}

// A snapshot of the entries with the note trimmed. The day is not in it: it reaches the flow
// through onDayChanged_.
AssignJobDetails NewJobDetailsSheet::details() const {
  return {.note = note_->text().trimmed(), .photoRequired = photoRequired_, .permissionGranted = permissionGranted_,
          .photos = photos_};
}

// Keeps four things in step: the stored day, the row's label, the header and the flow's own day,
// which the save request reads.
void NewJobDetailsSheet::setDay(QDate day) {
  day_ = day;
  dayLabel_->setText(dayText(day_));
  QWidget* next = makeHeader();
  // replaceWidget hands back the old layout item, which is the caller's to delete. The old header
  // widget is not deleted with it, so it is hidden at once and released through the event loop.
  delete layout()->replaceWidget(header_, next);
  header_->hide();
  header_->deleteLater();
  header_ = next;
  if (onDayChanged_) onDayChanged_(day_);
}

void NewJobDetailsSheet::addPhotos(const QList<PickedPhoto>& picked) {
  photos_ += picked;
  renderPhotos();
}

// Ignored while saving, as the photos have already been copied for the upload. Removing index 1 of
// 3 turns the old 2 into 1, so the row is rebuilt to give each tile its new index.
void NewJobDetailsSheet::removePhoto(int index) {
  if (busy_ || index < 0 || index >= photos_.size()) return;
  photos_.removeAt(index);
  renderPhotos();
}

// Rebuilds the whole row from photos_, the stretch at its end included. It can run from a tap on a
// tile's own remove button, so the old tiles go by deleteLater and not by a direct delete.
void NewJobDetailsSheet::renderPhotos() {
  QLayout* row = photoRow_->layout();
  while (QLayoutItem* item = row->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    delete item;
  }
  QPointer<NewJobDetailsSheet> self(this);
  for (int i = 0; i < photos_.size(); ++i)
    row->addWidget(thumbOf(photos_[i], i, [self, i] { if (self) self->removePhoto(i); }));
  static_cast<QHBoxLayout*>(row)->addStretch(1);
  photoRow_->setVisible(!photos_.isEmpty());
}

// The sheet's fields own the switch values, not the rows: a change is stored in the field, then
// both rows are given their options again. While a save runs, changes are dropped.
void NewJobDetailsSheet::renderSwitches() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<NewJobDetailsSheet> self(this);
  photoSwitch_->setOptions({.title = t.jobPhotoNeeded(), .line = t.maintPhotoRequiredSub(), .value = photoRequired_,
                            .onChanged = [self](bool v) {
                              if (!self || self->busy_) return;
                              self->photoRequired_ = v;
                              self->renderSwitches();
                            },
                            .tapKey = QStringLiteral("assign-photo-required")});
  permissionSwitch_->setOptions({.title = t.taskPermissionToEnter(), .line = t.taskPermissionSub(),
                                 .value = permissionGranted_,
                                 .onChanged = [self](bool v) {
                                   if (!self || self->busy_) return;
                                   self->permissionGranted_ = v;
                                   self->renderSwitches();
                                 },
                                 .tapKey = QStringLiteral("assign-permission")});
}

// Replaces both buttons to match busy_; call it after each change of that flag.
void NewJobDetailsSheet::renderButtons() {
  while (QLayoutItem* item = buttons_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    delete item;
  }
  const AppLocalizations& t = uiTexts(this);
  QPointer<NewJobDetailsSheet> self(this);
  std::function<void()> cancel;
  // While saving, the cancel function stays empty, so the button has nothing to call.
  if (!busy_) cancel = [self] { if (self) popSheet(self, QVariant(QStringLiteral("cancel"))); };
  // The stretch factors 10 and 14 share the width: 240 px beside the gap split into about 100 and
  // 140.
  buttons_->addWidget(new GlassSheetButton({.label = t.commonCancel(), .onPressed = cancel, .key = QStringLiteral("new-job-cancel")}), 10);
  buttons_->addWidget(new GlassSheetButton({.label = t.commonAssign(),
                                            .onPressed = [self] { if (self) self->assign(); },
                                            .primary = true,
                                            .busy = busy_ ? std::optional(BusyVerb::save) : std::nullopt,
                                            .key = QStringLiteral("new-job-assign")}),
                      14);
}

// assignFlow sets busy_ before its first wait, so a second tap already meets this guard and cannot
// start a second save.
void NewJobDetailsSheet::assign() {
  if (busy_) return;
  [[maybe_unused]] auto run = assignFlow();
}

QCoro::Task<void> NewJobDetailsSheet::assignFlow() {
  QPointer<NewJobDetailsSheet> self(this);
  // Taken before the wait, so the save works on a fixed copy of the entries.
  const AssignJobDetails d = details();
  if (QWidget* f = focusWidget()) f->clearFocus();
  busy_ = true;
  error_->hide();
  renderButtons();
  auto assigning = onAssign_(d);
  // No value means the job was saved; a text is the reason it was not, ready to show.
  const std::optional<QString> failed = co_await std::move(assigning);
  if (!self) co_return;
  if (!failed) {
    // busy_ stays true here, so nothing on the sheet can be tapped again while it closes.
    popSheet(this, QVariant(QStringLiteral("assign")));
    co_return;
  }
  // After a failure the sheet stays open with its entries kept, and Assign can be tapped again.
  busy_ = false;
  error_->setText(*failed);
  error_->show();
  renderButtons();
}

QCoro::Task<void> NewJobDetailsSheet::pickDayFlow() {
  QPointer<NewJobDetailsSheet> self(this);
  const AppLocalizations& t = uiTexts(this);
  // The range runs from today to 90 days on, widened so that the day now set stays inside it. With
  // today 1 March and the day 20 February, it is 20 February to 30 May.
  const QDate latest = std::max(in_.today.addDays(90), day_);
  auto asking = showGlassDayPicker(
      this, {.eyebrow = t.pickerPickDay(), .first = std::min(day_, in_.today), .last = latest, .title = in_.placeName,
             .today = in_.today, .initial = day_});
  const std::optional<QDate> picked = co_await std::move(asking);
  if (picked && self) setDay(*picked);
}

QCoro::Task<void> NewJobDetailsSheet::pickPhotosFlow() {
  QPointer<NewJobDetailsSheet> self(this);
  auto picking = showAddPhotosSheet(this, {.allowVideo = true});
  const QList<PickedPhoto> picked = co_await std::move(picking);
  if (self && !picked.isEmpty()) addPhotos(picked);
}

// ---- the flow

QCoro::Task<std::optional<MaintenanceJob>> showNewJobFlow(QWidget* context, pobi::ProviderContainer& providers,
                                                          QDate startDay, std::optional<JobPrefill> prefill,
                                                          std::function<QCoro::Task<void>(MaintenanceJob)> onCreated) {
  QPointer<QWidget> self = context;
  const AppLocalizations& t = uiTexts(context);
  // Made once for the whole flow, so a retry, or an assign after changing the handyman, sends the
  // same id. That is why the job that comes back is compared with what was sent.
  const QString jobId = newUuid();
  QDate day = prefill && prefill->day ? *prefill->day : startDay;
  // The jobs counted beside the handymen are read for this day alone; it is kept to tell whether
  // the day has since been moved on the sheet.
  const QDate firstDay = day;
  // The organisation's day when its provider already holds one, otherwise the clock's; the flow
  // does not wait for it.
  const auto todayNow = providers.read(orgTodayProvider);
  const QDate today = todayNow.hasValue() ? todayNow.value() : OrgClock::today();
  QList<Flat> flats;
  QList<FlatOption> buildings;
  QList<Profile> handymen;
  QList<MaintenanceJob> dayJobs;
  std::exception_ptr failure;
  try {
    auto readingFlats = readNow(providers, flatsProvider);
    flats = co_await std::move(readingFlats);
    const auto buildingsOf = flatOptionsProvider(FlatOptionKind::building);
    auto readingBuildings = readNow(providers, buildingsOf);
    buildings = co_await std::move(readingBuildings);
    auto readingHandymen = readNow(providers, handymenProvider);
    handymen = co_await std::move(readingHandymen);
  } catch (...) {
    failure = std::current_exception();
  }
  // Without flats, buildings and handymen there is nothing to choose from, so one failed read ends
  // the flow with a message.
  if (failure) {
    AppHaptics::failure();
    if (self) AppFeedback::error(self, t.commonCouldNotSave(failureReason(t, failure)));
    co_return std::nullopt;
  }
  // These jobs serve only the counts in the handyman picker, so a failed read does not stop the
  // booking: the list stays empty.
  try {
    const auto jobsOf = maintenanceDayProvider(day);
    auto readingJobs = readNow(providers, jobsOf);
    dayJobs = co_await std::move(readingJobs);
  } catch (...) {
  }
  if (!self) co_return std::nullopt;

  // Places: the prefill's, when any still exist.
  const QList<PlaceRef> wanted = prefill ? prefill->places : QList<PlaceRef>{};
  QList<Flat> matchedFlats;
  QList<FlatOption> matchedBuildings;
  for (const FlatOption& b : buildings)
    if (wanted.contains(PlaceRef(BuildingPlace{b.id}))) matchedBuildings << b;
  for (const Flat& f : flats)
    if (wanted.contains(PlaceRef(FlatPlace{f.id()}))) matchedFlats << f;
  // One wanted place that still exists is taken without asking. Two wanted places that both exist
  // leave the place sheet offering just those two. If none exists any more, the full lists are
  // offered.
  const bool anyMatch = !matchedFlats.isEmpty() || !matchedBuildings.isEmpty();
  std::optional<JobPlace> place;
  if (anyMatch && wanted.size() == 1)
    place = !matchedFlats.isEmpty() ? JobPlace{matchedFlats.first(), std::nullopt}
                                    : JobPlace{std::nullopt, matchedBuildings.first()};
  // Remembers that the prefill settled the place, so backing out of the handyman picker leaves the
  // flow and does not open a place sheet the user never saw.
  const bool placeFixed = place.has_value();
  if (anyMatch) flats = matchedFlats, buildings = matchedBuildings;
  // Three states: no value means not chosen yet, an empty string means nobody on purpose, anything
  // else is a handyman's id. A prefilled id missing from the list stays unchosen, so the picker
  // opens.
  std::optional<QString> handymanId;
  if (prefill && prefill->handymanId)
    for (const Profile& p : handymen)
      if (p.id() == *prefill->handymanId) handymanId = p.id();

  enum class Step { place, handyman, details };
  // Starts at the first question still open: a known place with no handyman begins at the handyman
  // picker, and with both known the details open directly.
  Step step = !place ? Step::place : !handymanId ? Step::handyman : Step::details;
  std::optional<MaintenanceJob> made;
  bool kept = false;
  const MaintenanceRepository repo = providers.read(maintenanceRepositoryProvider);
  pobi::ProviderContainer* c = &providers;

  // Each turn shows one step, then names the next one or returns.
  while (self) {
    if (step == Step::place) {
      auto asking = showNewJobPlaceSheet(self, t.newJobEyebrow(dayText(day)), flats, buildings);
      const std::optional<JobPlace> picked = co_await std::move(asking);
      if (!picked || !self) co_return std::nullopt;
      place = picked;
      step = Step::handyman;
      continue;
    }
    if (step == Step::handyman) {
      // The first row, with the empty id, stands for booking the job without a handyman.
      std::vector<GlassPerson> people{{.id = QString(), .name = t.newJobNobody(), .line = t.newJobAssignLater(), .placeholder = true}};
      for (const Profile& p : handymen) {
        GlassPerson person{.id = p.id(), .name = p.displayName(t.commonSomeone()), .profile = p};
        // Once the day has been changed on the sheet, the loaded jobs belong to another day, so
        // the counts are left out.
        if (day == firstDay) {
          int n = 0;
          // Each match adds 1: jobs held by A, B and A give A a count of 2.
          for (const MaintenanceJob& j : dayJobs) n += j.handymanId == p.id();
          person.line = t.newJobJobsOn(n, dayText(day));
        }
        people.push_back(person);
      }
      auto asking = showGlassPersonPicker(self, t.newJobEyebrow(place->name()), std::move(people), t.maintWhichHandyman());
      const std::optional<QString> picked = co_await std::move(asking);
      if (!self) co_return std::nullopt;
      // No value means the picker was left without a choice, unlike the empty string, which is the
      // nobody row. It goes back one step, or ends the flow when the place was fixed.
      if (!picked) {
        if (placeFixed) co_return std::nullopt;
        step = Step::place;
        continue;
      }
      handymanId = *picked;
      step = Step::details;
      continue;
    }
    // Details.
    std::optional<Profile> handyman;
    for (const Profile& p : handymen)
      if (handymanId && p.id() == *handymanId) handyman = p;
    // Turns the empty id for nobody into no value, so the request carries no handyman.
    const std::optional<QString> sentHandyman =
        handymanId && !handymanId->isEmpty() ? handymanId : std::optional<QString>();
    const JobPlace chosen = *place;
    std::optional<AssignJobDetails> sent;
    // Awaited calls take named values only: g++ 12 mishandles temporaries inside co_await expressions.
    auto onAssign = [&, chosen, sentHandyman](AssignJobDetails d) -> QCoro::Task<std::optional<QString>> {
      // Kept for the photo upload, which runs after the sheet has closed. This and made and kept
      // are the flow's own variables, written here through references.
      sent = d;
      // day is read when Assign is tapped, so a day changed on the sheet is the one sent. The
      // prefill's steps go along as the checklist, though the sheet does not show them.
      const NewJob request{.id = jobId, .day = day, .handymanId = sentHandyman, .flatId = chosen.flatId(),
                           .buildingOptionId = chosen.buildingId(),
                           .note = d.note.isEmpty() ? std::nullopt : std::optional(d.note),
                           .photoRequired = d.photoRequired, .permissionGranted = d.permissionGranted,
                           .checklist = prefill ? prefill->steps : std::nullopt};
      std::exception_ptr failed;
      std::optional<MaintenanceJob> job;
      try {
        auto assigning = repo.assign(request);
        job = co_await std::move(assigning);
        AppHaptics::commit();
      } catch (...) {
        failed = std::current_exception();
      }
      if (failed) {
        AppHaptics::failure();
        CrashReporting::report(QStringLiteral("maintenance new job"), failed);
        // The text goes back to the sheet, which shows it and stays open.
        co_return t.jobAssignFailed(failureReason(t, failed));
      }
      made = job;
      kept = !jobIsAsSent(*job, day, d, sentHandyman, chosen.flatId(), chosen.buildingId());
      co_return std::nullopt;
    };
    // A new sheet for each pass: the day carries over from the last one, while the note and the
    // switches start from the prefill and the photos start empty.
    auto* sheet = new NewJobDetailsSheet(
        {.day = day, .today = today, .placeName = chosen.name(),
         .address = chosen.flat ? chosen.flat->address() : std::nullopt, .handyman = handyman,
         .note = prefill ? prefill->note.value_or(QString()) : QString(),
         .photoRequired = prefill && prefill->photoRequired, .permissionGranted = prefill && prefill->permissionGranted},
        [&day](QDate d) { day = d; }, onAssign);
    auto showing = showLiquidGlassSheet<QString>(self, sheet);
    const std::optional<QString> result = co_await std::move(showing);
    // Tested before the page and the closing word: once a job is saved, its photos and the
    // onCreated step still follow, even if the page is gone.
    if (made) {
      invalidateMaintenanceIn(*c);
      int failedPhotos = 0;
      if (sent && !sent->photos.isEmpty()) {
        const MaintenanceJob job = *made;
        // A coroutine lambda reads its captures from the lambda object, so send is a named
        // variable that lives on in this flow while the uploads are awaited.
        const std::function<QCoro::Task<void>(PickedPhoto)> send = [repo, job](PickedPhoto p) -> QCoro::Task<void> {
          const QString mime = p.mimeType.value_or(QStringLiteral("image/jpeg"));
          auto adding = repo.addPhoto(p.bytes, p.name, PhotoFiling::brief, job.id, mime, job.orgId, p.source, p.posterBytes);
          co_await std::move(adding);
        };
        const QList<PickedPhoto> photos = sent->photos;
        auto sending = forEachAtOnce<PickedPhoto>(photos, send);
        const auto failures = co_await std::move(sending);
        failedPhotos = int(failures.size());
        // Invalidated a second time, because the first came before the photos were added.
        invalidateMaintenanceIn(*c);
      }
      if (self) {
        // A failed upload is told in place of the success toast, and with onCreated given there is
        // no success toast. The note that the saved version was kept can follow either.
        if (failedPhotos > 0) AppFeedback::error(self, t.maintPhotoUploadFailed(failedPhotos));
        else if (!onCreated) AppFeedback::success(self, t.jobBookedToast());
        if (kept) AppFeedback::info(self, t.jobKeptAsSaved());
      }
      if (onCreated) {
        auto handing = onCreated(*made);
        co_await std::move(handing);
      }
      co_return made;
    }
    if (!self) co_return std::nullopt;
    // Any other ending, "change" or no word at all, leads back to the handyman picker with the
    // place kept.
    if (result == QStringLiteral("cancel") || result == QStringLiteral("assign")) co_return std::nullopt;
    step = Step::handyman;
  }
  co_return std::nullopt;
}

}  // namespace app
