/*
 * Shows the photo proofs of one flat as a strip of tiles and runs the coroutines that add, upload,
 * remove and open them. The strip draws itself from watched providers, so an upload or removal
 * ends by invalidating flatProofsProvider instead of touching tiles. A tap on the add tile runs
 * through add, runAdd and addFlatProofFlow, which queues the picks in the outbox or passes them to
 * uploadQuietly. busy_ keeps a second add or remove from starting meanwhile. A flow can outlive
 * its widget, so widgets are held in QPointer and tested after an await, while the provider
 * container must outlive the flows.
 */
#include "app/core/widgets/housekeeping/widgets/flat_proofs.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/widgets/housekeeping/widgets/waiting_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/media/batch_upload.h"
#include "app/core/media/media_fetcher.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/flat_work_look.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/media/add_photo_sheet.h"
#include "app/core/ui/media/media_gallery.h"
#include "app/core/ui/media/open_media.h"
#include "app/core/ui/media/viewer_rules.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace L = FlatWorkLook;

// An item id takes precedence over check: with itemId "7" the slot is "item-7" even when check is
// true.
QString flatUploadTarget(const QString& assignmentFlatId, bool check, const std::optional<QString>& itemId) {
  QString slot = itemId ? QStringLiteral("item-") + *itemId : check ? QStringLiteral("check") : QStringLiteral("proof");
  return uploadTarget(assignmentFlatId, slot);
}

QCoro::Task<void> uploadFlatPhotos(pobi::ProviderContainer& providers, AssignmentFlat flat, QList<PickedPhoto> photos,
                                   bool check, std::optional<QString> itemId) {
  const HousekeepingRepository repo = providers.read(housekeepingRepositoryProvider);
  // A lambda coroutine reads its captures from the closure object, not from its own frame, so the
  // closure has to outlive the uploads it started. As a named local it lives until the await below
  // has finished.
  std::function<QCoro::Task<void>(PickedPhoto)> send = [repo, flat, check, itemId](PickedPhoto photo) -> QCoro::Task<void> {
    FlatProofUpload upload{.assignmentFlatId = flat.id,
                           .bytes = photo.bytes,
                           .isCheck = check,
                           .fileName = photo.name,
                           .mimeType = photo.mimeType.value_or(QStringLiteral("image/jpeg")),
                           .orgId = flat.orgId,
                           .source = photo.source,
                           .posterBytes = photo.posterBytes,
                           .checklistItemId = itemId};
    auto awaiting3 = repo.addFlatProof(upload);
    co_await std::move(awaiting3);
  };
  auto awaiting4 = forEachAtOnce<PickedPhoto>(photos, send);
  // Failures come back as a list of pairs whose second part is the exception, so a failed photo
  // does not throw here and the refresh below is still reached.
  const auto failures = co_await std::move(awaiting4);
  // Refreshed before the rethrow, so that photos which did arrive show up even when another one
  // failed.
  providers.invalidate(flatProofsProvider(flat.id));
  if (!failures.isEmpty()) std::rethrow_exception(failures.first().second);
}

namespace {

// Runs with nobody awaiting it, so an exception has to end here or the user would never hear of
// it. Flat and photos are taken by value because the flow that started the upload has ended by the
// time they are sent. The haptic needs no widget and fires in either case; the message needs a
// context that still exists.
QCoro::Task<void> uploadQuietly(pobi::ProviderContainer* providers, AssignmentFlat flat, QList<PickedPhoto> photos,
                                bool check, std::optional<QString> itemId, QPointer<QWidget> context) {
  try {
    auto awaiting5 = uploadFlatPhotos(*providers, flat, photos, check, itemId);
    co_await std::move(awaiting5);
  } catch (...) {
    AppHaptics::failure();
    if (context)
      AppFeedback::error(context, uiTexts(context).hkProofUploadFailed(failureReason(uiTexts(context), std::current_exception())));
  }
}

}  // namespace

QCoro::Task<void> addFlatProofFlow(QWidget* context, pobi::ProviderContainer& providers, AssignmentFlat flat, bool check,
                                   std::optional<QString> itemId) {
  QPointer<QWidget> shown = context;
  // The toast host and the texts are fetched before the picker opens, because the context may be
  // gone when the sheet closes. The host can then still show the message about a full outbox.
  ToastHost* host = ToastHost::of(context);
  QPointer<ToastHost> messages = host;
  const QString place = flat.placeName(uiTexts(context));
  const QString fullText = uiTexts(context).hkPhotosFull();
  // A flat's own proofs may be short videos; the manager's check photos are photos.
  auto picking = showAddPhotosSheet(context, {.allowVideo = !check});
  QList<PickedPhoto> photos = co_await std::move(picking);
  // Closing the sheet without a pick ends the flow with no message.
  if (photos.isEmpty()) co_return;
  QList<PickedPhoto> direct;
  if (check) {
    direct = photos;
  } else {
    HkOutbox* outbox = nullptr;
    try {
      outbox = &providers.notifier(hkOutboxProvider);
    } catch (const std::logic_error&) {
      co_return;
    }
    bool refused = false;
    // Photos go in one at a time and in picked order, each awaited before the next. A photo
    // answered with full is dropped and reported, one answered with off falls back to a direct
    // upload, and with other results nothing more is done with it here. If four picks give two
    // accepted, one full and one off, the user sees one error and one photo is uploaded directly.
    for (const PickedPhoto& photo : photos) {
      QCoro::Task<HkAdd> adding = outbox->addPhoto(flat.id, itemId, photo, place);
      const HkAdd added = co_await std::move(adding);
      if (added == HkAdd::full) refused = true;
      else if (added == HkAdd::off) direct.append(photo);
    }
    // Kicked once after the whole batch instead of once per photo.
    outbox->kick();
    // One message covers the batch, however many photos were refused.
    if (refused) {
      AppHaptics::failure();
      if (messages) AppFeedback::withMessenger(messages, fullText, FeedbackKind::error);
    }
    if (direct.isEmpty()) co_return;
  }
  // A QCoro task starts at once and carries on after its Task object is gone, so this flow
  // completes while the upload still runs. The strip therefore stops being busy before direct
  // uploads are done; their failures are reported by uploadQuietly.
  [[maybe_unused]] auto running = uploadQuietly(&providers, flat, direct, check, itemId, shown);
}

QCoro::Task<void> removeFlatProofFlow(QWidget* context, pobi::ProviderContainer& providers, AssignmentFlat flat,
                                      FlatProof proof) {
  // The reference t serves only the question, before the first await. The failure path looks the
  // texts up again through this pointer, since the widget may have been deleted while the sheet
  // was open.
  QPointer<QWidget> shown = context;
  const AppLocalizations& t = uiTexts(context);
  auto awaiting6 = showSheetConfirm(context, {.title = t.hkProofRemoveTitle(),
                                                        .message = t.hkProofRemoveBody(),
                                                        .confirmLabel = t.commonRemove(),
                                                        .danger = true});
  const bool sure = co_await std::move(awaiting6);
  if (!sure) co_return;
  try {
    const HousekeepingRepository repo = providers.read(housekeepingRepositoryProvider);
    auto awaiting7 = repo.removeFlatProof(proof);
    co_await std::move(awaiting7);
    AppHaptics::commit();
    // Reached only when the delete succeeded; the strip watches this provider and redraws without
    // the proof.
    providers.invalidate(flatProofsProvider(flat.id));
  } catch (...) {
    if (shown) AppFeedback::error(shown, uiTexts(shown).attachRemoveFailed(failureReason(uiTexts(shown), std::current_exception())));
  }
}

// ---- tiles

namespace {

// The dashed add tile.
class AddProofTile : public QAbstractButton {
 public:
  explicit AddProofTile(QWidget* parent = nullptr) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("add-flat-proof"));
    setFixedSize(int(L::kProofTile), int(L::kProofTile));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The label can contain line breaks for the drawn tile; assistive technology gets it as one
    // line.
    setAccessibleName(uiTexts(this).checklistPhotoOrVideo().replace(QLatin1Char('\n'), QLatin1Char(' ')));
  }
  // Disabling the button is what stops further clicks; the flag only makes paintEvent draw a clock
  // in place of the plus and label.
  void setBusy(bool busy) {
    busy_ = busy;
    setEnabled(!busy);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 0.75 is half the 1.5 pen width, so the outline stays inside the widget and is
    // not cut at its edges.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    fillRounded(p, r, L::kTileRadius, L::addTileGround());
    QPen dash(L::addTileDash(), 1.5);
    // Qt measures dash patterns in pen widths, so dividing by 1.5 gives dashes of 4 and gaps of 3
    // logical pixels.
    dash.setDashPattern({4.0 / 1.5, 3.0 / 1.5});
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, L::kTileRadius, L::kTileRadius);
    if (busy_) {
      LumoIcon::paint(p, r, LumoGlyph::clockRound, L::chipRunningText(), 22);
    } else {
      LumoIcon::paint(p, QRectF(r.left(), r.top() + 18, r.width(), 28), LumoGlyph::plus, L::chipRunningText(), 22);
      drawText(p, r.adjusted(6, 50, -6, -6), AppType::style(600, 12, L::chipRunningText()),
               uiTexts(this).checklistPhotoOrVideo(), {.align = Qt::AlignHCenter | Qt::AlignTop});
    }
    paintFocusRing(p, this, r, L::kTileRadius);
  }
  // QAbstractButton reacts to Space by itself but not to Return or Enter, so those are turned into
  // a click. click() does nothing while the button is disabled, which keeps the busy state
  // effective here too.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(e);
  }

 private:
  bool busy_ = false;
};

// Asks for a signed link, then fetches the bytes behind it. done runs at most once, and only when
// the tile still exists and the bytes decode as an image.
QCoro::Task<void> loadPicture(QPointer<FlatProofTile> tile, pobi::ProviderContainer* providers, QString path,
                              std::function<void(QImage)> done) {
  try {
    const HousekeepingRepository repo = providers->read(housekeepingRepositoryProvider);
    auto awaiting8 = repo.proofSignedUrl(path);
    const QString link = co_await std::move(awaiting8);
    auto awaiting9 = MediaFetcher::fetch(path, link);
    const QByteArray bytes = co_await std::move(awaiting9);
    QImage image;
    if (tile && image.loadFromData(bytes)) done(image);
  } catch (...) {
    // No picture: the tile keeps its plain ground.
  }
}

}  // namespace

FlatProofTile::FlatProofTile(pobi::ProviderContainer& providers, FlatProof proof, double size, QWidget* parent)
    : QWidget(parent), providers_(providers), proof_(std::move(proof)), size_(size) {
  setObjectName(QStringLiteral("flat-proof-") + proof_.id);
  setFixedSize(int(size), int(size));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(proof_.fileName.value_or(uiTexts(this).hkProofTitle()));
}

void FlatProofTile::showEvent(QShowEvent*) {
  // A widget gets a show event each time it becomes visible, so the flag limits a tile to one
  // request. A failed load is not repeated by the same tile, but each render of the strip builds
  // new tiles that ask again.
  if (asked_) return;
  asked_ = true;
  // The thumbnail is preferred. A photo without one falls back to its full file, while a video
  // without one keeps its glyph, since a video file cannot be decoded as a still image.
  std::optional<QString> path = proof_.thumbPath;
  if (!path && !proof_.isVideo()) path = proof_.storagePath;
  if (!path) return;
  QPointer<FlatProofTile> self = this;
  // Width in device pixels: a size of 90 at a pixel ratio of 2 gives 180. Keeping only the reduced
  // image means a full-size photo does not stay in memory for each tile.
  const int width = int(size_ * devicePixelRatioF());
  loadPicture(self, &providers_, *path, [self, width](QImage image) {
    if (!self) return;
    self->image_ = image.scaledToWidth(width, Qt::SmoothTransformation);
    self->update();
  });
}

void FlatProofTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect());
  QPainterPath clip;
  clip.addRoundedRect(r, L::kTileRadius, L::kTileRadius);
  p.setClipPath(clip);
  p.fillRect(r, AppTheme::colors().sand);
  if (!image_.isNull()) {
    // Fills the tile without distortion by cropping. For a target of 180 by 180 device pixels, a
    // 180 by 120 image grows to 270 by 180 and the source starts at x = (270 - 180) / 2 = 45, so
    // 45 pixels go on either side. A 180 by 240 image keeps its size and starts at y = 0, so it
    // loses its lowest 60 pixels.
    const QSizeF fitted = QSizeF(image_.size()).scaled(r.size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding);
    const QRectF source((fitted.width() - r.width() * devicePixelRatioF()) / 2, 0, r.width() * devicePixelRatioF(),
                        r.height() * devicePixelRatioF());
    const QImage scaled = image_.scaled(fitted.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.drawImage(r, scaled, source);
  } else {
    LumoIcon::paint(p, r, proof_.isVideo() ? LumoGlyph::video : LumoGlyph::image, AppTheme::colors().faint, 24);
  }
  // The rounded clip has to be off before the focus ring is drawn, or it would cut the ring at the
  // corners.
  p.setClipping(false);
  paintFocusRing(p, this, r, L::kTileRadius);
}

void FlatProofTile::contextMenuEvent(QContextMenuEvent*) {
  // render sets this action only on proofs the viewer may remove, so on other tiles the gesture
  // has no effect.
  if (!onLongPress_) return;
  AppHaptics::tick();
  onLongPress_();
}

void FlatProofTile::mouseReleaseEvent(QMouseEvent* e) {
  // Requiring the release to be inside the tile lets a user cancel a press by dragging away.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onOpen_) onOpen_();
}

void FlatProofTile::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onOpen_) {
    onOpen_();
    return;
  }
  // The keyboard's way to the long-press action. Without an action the key goes on to QWidget,
  // which ignores it and so leaves it to the parent.
  if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && onLongPress_) {
    onLongPress_();
    return;
  }
  QWidget::keyPressEvent(e);
}

// ---- strip

FlatProofStrip::FlatProofStrip(pobi::ProviderContainer& providers, AssignmentFlat flat, bool canAdd, bool check,
                               QWidget* parent)
    : QWidget(parent), providers_(providers), flat_(std::move(flat)), canAdd_(canAdd), check_(check) {
  setObjectName(check_ ? QStringLiteral("flat-check-photos") : QStringLiteral("flat-proof-strip"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  auto* card = new ChecklistCard(nullptr, true);
  col->addWidget(card);
  if (!check_) {
    card->addRow(new StyledText(uiTexts(this).checklistProofCaption(), [] { return AppType::bodySmall(); }));
  }
  // render empties and refills only this inner widget, so the caption above it is built once and
  // stays.
  body_ = new QWidget;
  new QVBoxLayout(body_);
  body_->layout()->setContentsMargins(0, 0, 0, 0);
  card->addRow(body_);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  // The first run comes last because render uses both body_ and watch_, which must be set by then.
  watch_->rebuildNow();
}

// Rebuilds the whole body from the current provider values, in the order progress bar or error,
// stored proofs, waiting photos, add tile.
void FlatProofStrip::render() {
  const AppLocalizations& t = uiTexts(this);
  auto* col = static_cast<QVBoxLayout*>(body_->layout());
  // Rows are nested layouts, and their tiles are children of body_, so each row is emptied as well
  // or its old tiles would stay. deleteLater is needed because a render can start inside the click
  // of the add tile being replaced; hide takes the old widgets off the screen until they are
  // deleted.
  while (QLayoutItem* item = col->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater(), w->hide();
    if (QLayout* l = item->layout()) {
      while (QLayoutItem* inner = l->takeAt(0)) {
        if (QWidget* w = inner->widget()) w->deleteLater(), w->hide();
        delete inner;
      }
    }
    delete item;
  }
  const auto proofs = watch_->watch(flatProofsProvider(flat_.id));
  // Check photos do not pass through the outbox, so that strip does not watch it and is not
  // redrawn when it changes.
  const HkOutboxState outbox = check_ ? HkOutboxState{} : watch_->watch(hkOutboxProvider);
  const auto profile = watch_->watch(profileProvider);
  // Two layers are unwrapped: the async value and the optional profile in it. While either is
  // empty, me is null and no tile can be removed.
  const Profile* me = profile.valueOrNull() && profile.valueOrNull()->has_value() ? &**profile.valueOrNull() : nullptr;
  const bool manager = me && me->role() != AppRole::worker;
  // The bar belongs to the first load only. During a later refresh the previous value is still
  // there and its tiles stay up.
  if (proofs.isLoading() && !proofs.hasValue() && !proofs.hasError()) {
    auto* bar = new QWidget;
    bar->setFixedHeight(3);
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, L::noteAmber());
    bar->setPalette(pal);
    col->addWidget(bar);
  }
  if (proofs.hasError() && !proofs.hasValue()) {
    col->addWidget(new InlineRetry(t.photoLoadFailed(), [this] { providers_.invalidate(flatProofsProvider(flat_.id)); },
                                   proofs.error()));
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  int count = 0;
  constexpr int kPerRow = 3;
  auto place = [&](QWidget* tile) {
    // Closes a full row just before the next tile needs space: with three per row, the fourth tile
    // arrives at count 3 and opens the second row. Testing count > 0 avoids an empty first row.
    // The last row stays open and is added at the end of render.
    if (count > 0 && count % kPerRow == 0) {
      row->addStretch(1);
      col->addLayout(row);
      row = new QHBoxLayout;
      row->setSpacing(8);
    }
    row->addWidget(tile);
    ++count;
  };
  if (const QList<FlatProof>* stored = proofs.valueOrNull()) {
    QList<FlatProof> shown;
    // Keeps proofs of this strip's kind and leaves out those tied to a checklist line.
    for (const FlatProof& proof : *stored)
      if (proof.isCheck == check_ && !proof.checklistItemId) shown << proof;
    for (int i = 0; i < shown.size(); ++i) {
      const FlatProof& proof = shown[i];
      auto* tile = new FlatProofTile(providers_, proof, L::kProofTile);
      // The handler copies the proof and the filtered list, as both locals are gone when it runs.
      // The gallery thus pages through the proofs of this strip only.
      tile->setOnOpen([this, tile, proof, shown] { [[maybe_unused]] auto opening = openFlatProof(tile, providers_, proof, shown); });
      // Uploaders may remove their own proofs, and everyone whose role is not worker may remove
      // any.
      const bool mayRemove = me && (proof.uploadedBy == me->id() || manager);
      if (mayRemove && !busy_) tile->setOnLongPress([this, proof] { remove(proof); });
      place(tile);
    }
  }
  if (!check_) {
    // The empty item id asks for photos of the flat itself, so those waiting for a checklist line
    // stay out, as with the stored ones.
    for (const HkWaiting& waiting : outbox.photosOf(flat_.id, std::nullopt))
      place(new WaitingProofTile(providers_, waiting, L::kProofTile));
  }
  if (canAdd_) {
    auto* add = new AddProofTile;
    add->setBusy(busy_);
    // Spelled this->add() because the local variable add hides the method.
    connect(add, &QAbstractButton::clicked, this, [this] { this->add(); });
    place(add);
  }
  if (count == 0) {
    col->addWidget(new StyledText(t.hkProofNone(), [] { return AppType::bodySmall(); }));
    // The row was not handed to col in this case and has no owner, so it must be deleted by hand.
    delete row;
    return;
  }
  row->addStretch(1);
  col->addLayout(row);
}

QCoro::Task<void> openFlatProof(QWidget* context, pobi::ProviderContainer& providers, FlatProof proof,
                                QList<FlatProof> proofs) {
  const AppLocalizations& t = uiTexts(context);
  // Profile and members are read once, not watched, so captions reflect what is loaded at this
  // moment. If the members are not loaded, or the uploader is not among them, the caption gets no
  // name.
  const pobi::AsyncValue<ProfileValue> profile = providers.read(profileProvider);
  const Profile* me = profile.valueOrNull() && profile.valueOrNull()->has_value() ? &**profile.valueOrNull() : nullptr;
  const QString zone = viewerZoneOf(me);
  const pobi::AsyncValue<ProfilesById> members = providers.read(orgProfilesProvider);
  const ProfilesById* people = members.valueOrNull();
  int start = 0;
  QList<MediaItem> items;
  for (int i = 0; i < proofs.size(); ++i) {
    const FlatProof& p = proofs[i];
    if (p.id == proof.id) start = i;
    const Profile* by = people && p.uploadedBy ? people->find(*p.uploadedBy) : nullptr;
    pobi::ProviderContainer* container = &providers;
    const QString path = p.storagePath;
    // The link is a function, so a signed URL is requested when the gallery calls it and not for
    // all proofs up front. It captures the container by pointer, which must therefore stay valid
    // while the gallery is open.
    items.append(MediaItem{.link = [container, path]() -> QCoro::Task<QString> {
                             const HousekeepingRepository repo = container->read(housekeepingRepositoryProvider);
                             co_return co_await repo.proofSignedUrl(path);
                           },
                           .name = p.fileName,
                           .cacheKey = p.isVideo() ? std::nullopt : std::optional<QString>(path),
                           .caption = mediaCaption(t, p.createdAt, p.source, zone, by ? by->name() : std::nullopt),
                           .isVideo = p.isVideo()});
  }
  co_await openMedia(context, start, std::move(items));
}

namespace {
// Exceptions are swallowed so that done is reached after a failure too; otherwise the strip would
// stay busy for good. done is called only while the strip exists, so callers may use it there
// without a test.
QCoro::Task<void> runAdd(QPointer<FlatProofStrip> strip, pobi::ProviderContainer* providers, AssignmentFlat flat,
                         bool check, std::function<void()> done) {
  try {
    auto awaiting10 = addFlatProofFlow(strip, *providers, flat, check);
    co_await std::move(awaiting10);
  } catch (...) {
  }
  if (strip) done();
}
QCoro::Task<void> runRemove(QPointer<FlatProofStrip> strip, pobi::ProviderContainer* providers, AssignmentFlat flat,
                            FlatProof proof, std::function<void()> done) {
  // Needs no catch for a failed delete, because removeFlatProofFlow reports that itself and
  // returns normally.
  auto awaiting11 = removeFlatProofFlow(strip, *providers, flat, proof);
  co_await std::move(awaiting11);
  if (strip) done();
}
}  // namespace

void FlatProofStrip::add() {
  if (busy_) return;
  // Set before render, so that the redraw shows the add tile as busy and gives the stored tiles no
  // remove action.
  busy_ = true;
  render();
  QPointer<FlatProofStrip> self = this;
  runAdd(self, &providers_, flat_, check_, [self] {
    self->busy_ = false;
    self->render();
  });
}

// Tests busy_ itself because it sets the flag without a redraw, so tiles on screen still carry
// their remove action. The reference belongs to the tile's handler; runRemove takes its own copy,
// which survives a redraw that deletes the tile while the question is open.
void FlatProofStrip::remove(const FlatProof& proof) {
  if (busy_) return;
  busy_ = true;
  QPointer<FlatProofStrip> self = this;
  runRemove(self, &providers_, flat_, proof, [self] {
    self->busy_ = false;
    self->render();
  });
}

}  // namespace app
