/*
 * Shows a task's attachments and lets a member add, open and remove them. A watch on the files,
 * the member's profile, the people and the parked uploads calls render, which compares a key of
 * what it would show with the last one and rebuilds the body when they differ. Adding hands the
 * picked files to a batch upload and removing asks first; both end by invalidating the attachments
 * provider, and that brings the new list back through the watch. The coroutines outlive taps and
 * sheets, so after a wait they check a guarded pointer before touching the widget again.
 */
#include "app/core/widgets/tasks/widgets/task_attachments_section.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/widgets/tasks/widgets/task_detail_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/media/batch_upload.h"
#include "app/core/ui/media/add_photo_sheet.h"
#include "app/core/ui/media/media_thumbs.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/task_detail_look.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/media/media_gallery.h"
#include "app/core/ui/media/open_media.h"
#include "app/core/ui/media/viewer_rules.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/signature_line.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace app {

namespace D = TaskDetailLook;

// The one key for this task's uploads: render watches parked uploads under it, their tiles get it,
// and pick hands it to the batch. All three must agree, or a parked upload would not turn up in
// this section.
QString taskAttachmentTarget(const QString& taskId) { return uploadTarget(taskId, QStringLiteral("attachment")); }

namespace {

// Returns a copy, because the pointer reaches into the local value read here. The result is none
// both when the provider has no value yet and when its value holds no profile.
std::optional<Profile> myProfile(pobi::ProviderContainer& c) {
  const auto v = c.read(profileProvider);
  if (const ProfileValue* p = v.valueOrNull()) return *p;
  return std::nullopt;
}

QHash<QString, Profile> byId(const ProfilesById& people) {
  QHash<QString, Profile> out;
  for (const Profile& p : people.values()) out.insert(p.id(), p);
  return out;
}

// Decides tile or row. A video without a poster has no picture to show, so it goes to the rows
// with the documents; a photo is a tile even without a thumbnail.
bool isVisual(const TaskAttachment& a) { return a.isImage() || (a.isVideo() && a.thumbPath); }

// The tile's badges and the time strip, painted over the thumbnail.
class TileOverlay : public QWidget {
 public:
  TileOverlay(const TaskAttachment& a, QString stamp) : a_(a), stamp_(std::move(stamp)) {
    // The overlay covers the whole tile, so without this it would take the taps and holds meant
    // for the tile.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double b = D::kBadge;
    // The source badge sits at the reading start, 4 from the edge. On a tile 100 wide with a badge
    // of 22 its left edge would be at 4, or at 100 - 22 - 4 = 74 from right to left.
    const QRectF start(rtl ? width() - b - 4 : 4, 4, b, b);
    p.setPen(Qt::NoPen);
    p.setBrush(a_.source == TaskAttachmentSource::camera ? D::cameraBadge() : D::uploadBadge());
    p.drawEllipse(start);
    // Being a video wins over the source for the glyph, while the badge colour above still tells
    // camera from upload.
    const LumoGlyph g = a_.isVideo() ? LumoGlyph::video
                        : a_.source == TaskAttachmentSource::camera ? LumoGlyph::camera
                                                                    : LumoGlyph::image;
    LumoIcon::paint(p, start.adjusted(4, 4, -4, -4), g, Qt::white, 14, {}, layoutDirection());
    if (a_.isVideo()) {
      const QRectF end(rtl ? 4 : width() - b - 4, 4, b, b);
      p.setBrush(QColor(0, 0, 0, 160));
      p.drawEllipse(end);
      LumoIcon::paint(p, end.adjusted(4, 4, -4, -4), LumoGlyph::video, Qt::white, 14, {}, layoutDirection());
    }
    // The bottom 22 of the tile carry the time; the text is inset by 6 on both sides and kept to
    // one line, so a tile 100 wide leaves it 88.
    const QRectF strip(0, height() - 22, width(), 22);
    p.fillRect(strip, D::stampGround());
    drawText(p, strip.adjusted(6, 0, -6, 0), AppType::style(600, 11, Qt::white), stamp_,
             {.align = Qt::AlignHCenter | Qt::AlignVCenter, .maxLines = 1, .wrap = false, .direction = layoutDirection()});
  }

 private:
  TaskAttachment a_;
  QString stamp_;
};

}  // namespace

AttachmentsSection::AttachmentsSection(pobi::ProviderContainer& providers, Inputs inputs, QWidget* parent)
    : QWidget(parent), providers_(providers), in_(std::move(inputs)) {
  setObjectName(QStringLiteral("task-attachments"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  // Holds everything render throws away and builds anew; the outer layout stays as it is.
  body_ = new QWidget;
  auto* inner = new QVBoxLayout(body_);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(D::kLabelGap);
  col->addWidget(body_);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  // The first render runs here and not while the scope is being constructed, since render needs
  // both body_ and watch_ to be set.
  watch_->rebuildNow();
}

void AttachmentsSection::render() {
  pobi::WatchScope& w = *watch_;
  const auto files = w.watch(taskAttachmentsProvider(in_.taskId));
  const auto me = w.watch(profileProvider);
  const QList<PendingUpload> parked = w.watch(pendingUploadsProvider(taskAttachmentTarget(in_.taskId)));
  const QHash<QString, Profile> names = byId(orgProfilesNow(w));
  // None until a profile is there. Ownership is tested against it further down, so until then no
  // file offers removal.
  const std::optional<QString> myId = me.valueOrNull() && *me.valueOrNull() ? std::optional((*me.valueOrNull())->id()) : std::nullopt;
  const QString zone = viewerZoneOf(me.valueOrNull() && *me.valueOrNull() ? &**me.valueOrNull() : nullptr);

  // A fingerprint of what is shown. Not busy, loaded, no error, 12 people, files a1 and a2, a
  // failed upload p1 and member u7 give 0|0|0|12|a1,a2,p1!u7. When p1 is retried and its error
  // goes, the mark goes too and the section is rebuilt. Anything newly drawn from a watched value
  // needs a place in this key, or a change to it alone would not be drawn.
  QString key = QStringLiteral("%1|%2|%3|%4|").arg(busy_).arg(files.isLoading()).arg(files.hasError()).arg(names.size());
  if (const auto* list = files.valueOrNull())
    for (const TaskAttachment& a : *list) key += a.id + QLatin1Char(',');
  for (const PendingUpload& u : parked) key += u.id + (u.error ? QStringLiteral("!") : QString());
  key += myId.value_or(QString());
  if (key == shownKey_) return;
  shownKey_ = key;

  auto* inner = static_cast<QVBoxLayout*>(body_->layout());
  while (QLayoutItem* item = inner->takeAt(0)) {
    // Deletion waits for the event loop because a rebuild can be set off from inside a control
    // that is being replaced. Hiding comes first so the old widget is not seen beside the new ones
    // meanwhile.
    if (QWidget* v = item->widget()) v->hide(), v->deleteLater();
    delete item;
  }
  const AppLocalizations& t = uiTexts(this);
  const QList<TaskAttachment> all = files.valueOrNull() ? *files.valueOrNull() : QList<TaskAttachment>{};
  QWidget* trailing = nullptr;
  // Only a removal sets busy_; while it runs the spinner takes the place of the add link.
  if (busy_) {
    trailing = new PatientBusy({.spinnerSize = 16});
    trailing->setObjectName(QStringLiteral("attach-uploading"));
  } else {
    trailing = detailAddLink(t.commonAdd(), [this] { [[maybe_unused]] auto run = pick(); }, t.mediaAddPhotoOrVideo(),
                             QStringLiteral("attach-add"));
  }
  inner->addWidget(new DetailSectionLabel(t.taskAttachmentsTitle(), QString::number(all.size()), trailing));
  // An open task's need is met once something is attached, as finishing it counts; a finished
  // one still says it was asked for.
  if (in_.photoRequired && (in_.finished || all.isEmpty())) {
    auto* band = new QWidget;
    band->setObjectName(QStringLiteral("attach-required-band"));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    auto* icon = new LumoIcon(LumoGlyph::camera, 18, AppTheme::colors().deepBrass);
    icon->setFixedSize(18, 18);
    row->addWidget(icon);
    row->addWidget(new StyledText(in_.finished ? t.taskPhotoWasRequired() : t.taskPhotoNeededLong(),
                                  [] { return AppType::style(500, D::kSmallText, AppTheme::colors().darkGrey); }), 1);
    band->setAutoFillBackground(true);
    QPalette pal = band->palette();
    pal.setColor(QPalette::Window, D::noteGround());
    band->setPalette(pal);
    inner->addWidget(band);
  }
  // Only a failure with nothing loaded ends here. When an earlier list is still held, a failed
  // reload falls through and that list stays on screen.
  if (files.hasError() && !files.hasValue()) {
    auto* row = new QHBoxLayout;
    row->addWidget(new StyledText(t.attachLoadFailed(), [] { return AppType::bodySmall(); }), 1);
    auto* retry = detailAddLink(t.commonRetry(), [this] { providers_.invalidate(taskAttachmentsProvider(in_.taskId)); },
                                t.commonRetry(), QStringLiteral("attach-retry"));
    row->addWidget(retry);
    inner->addLayout(row);
    return;
  }
  // Nothing loaded and no error means the first load is under way; a range of 0 to 0 gives the bar
  // its endless motion.
  if (!files.hasValue()) {
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    inner->addWidget(bar);
    return;
  }
  QList<TaskAttachment> visual, other;
  for (const TaskAttachment& a : all) (isVisual(a) ? visual : other) << a;
  // Parked uploads alone are enough to show the tiles, so a first photo is visible before the task
  // has any stored file.
  if (!visual.isEmpty() || !parked.isEmpty()) {
    auto* tiles = new WrapRow(D::kTileGap);
    for (const TaskAttachment& a : visual) {
      const bool own = myId && a.uploadedBy == *myId;
      // Falling back to the stored file happens for photos only, because a video reaches this loop
      // only with a thumbnail.
      const QString path = a.thumbPath.value_or(a.storagePath);
      auto* thumb = new MediaThumb({.storagePath = path,
                                    .linkProvider = taskAttachmentUrlProvider(path),
                                    .container = &providers_,
                                    .video = a.isVideo(),
                                    .width = D::kTile});
      auto* tile = new QWidget;
      tile->setFixedSize(int(D::kTile), int(D::kTile));
      thumb->setParent(tile);
      thumb->setGeometry(0, 0, int(D::kTile), int(D::kTile));
      auto* overlay = new TileOverlay(a, SignatureFormat::stamp(a.createdAt.toDateTime(), zone));
      overlay->setParent(tile);
      overlay->setObjectName(QStringLiteral("photo-stamp-") + a.id);
      overlay->setGeometry(0, 0, int(D::kTile), int(D::kTile));
      QPainterPath clip;
      clip.addRoundedRect(QRectF(0, 0, D::kTile, D::kTile), D::kTileRadius, D::kTileRadius);
      // The mask is set on the parent so that it rounds the thumbnail and the overlay together,
      // children being clipped with it.
      tile->setMask(QRegion(clip.toFillPolygon().toPolygon()));
      auto* press = new PressFeedback(tile, PressKind::card);
      press->setObjectName(QStringLiteral("attachment-tile-") + a.id);
      press->setAccessibleName(a.fileName);
      press->setToolTip(a.source == TaskAttachmentSource::camera ? t.attachTakenInApp() : t.attachUploaded());
      // During a removal the tiles are built without handlers, so they neither open nor start a
      // second removal.
      if (!busy_) {
        // The tile and the full list of tiles are captured by value, so the gallery can page
        // through them after this tile has been replaced.
        press->setOnTap([this, a, visual] { [[maybe_unused]] auto run = open(a, visual); });
        if (own) press->setOnLongPress([this, a] {
          AppHaptics::tick();
          [[maybe_unused]] auto run = remove(a);
        });
      }
      tiles->add(press);
    }
    for (const PendingUpload& u : parked) tiles->add(new PendingMediaTile(u, taskAttachmentTarget(in_.taskId), D::kTile));
    inner->addWidget(tiles);
    // The hint speaks of holding a tile, so only the member's own tiles count; own files in the
    // rows have a visible remove disc instead.
    const bool anyOwn = std::any_of(visual.begin(), visual.end(), [&](const TaskAttachment& a) { return myId && a.uploadedBy == *myId; });
    if (anyOwn) inner->addWidget(new StyledText(t.mediaHoldToRemove(), [] { return AppType::bodySmall(); }));
  }
  if (!other.isEmpty()) {
    std::vector<QWidget*> rows;
    for (const TaskAttachment& a : other) {
      const bool own = myId && a.uploadedBy == *myId;
      QString line = SignatureFormat::line(a.createdAt.toDateTime(), t, signerName(names, a.uploadedBy), t.signatureAdded(), zone)
                         .value_or(QString());
      if (!a.readableSize().isEmpty()) line += QStringLiteral(" · ") + a.readableSize();
      QWidget* trailing = nullptr;
      if (own) {
        // While busy the disc gets an empty function: it keeps its place in the row but cannot
        // start another removal.
        auto* disc = new GlassCloseDisc(busy_ ? std::function<void()>() : std::function<void()>([this, a] {
          [[maybe_unused]] auto run = remove(a);
        }), QStringLiteral("attachment-remove-") + a.id);
        disc->setToolTip(t.commonRemove());
        trailing = disc;
      }
      rows.push_back(new FrameRow({.title = a.fileName,
                                   .line = line,
                                   .leading = new FrameGlyphWell(a.isVideo() ? LumoGlyph::video : LumoGlyph::fileDoc),
                                   .trailing = trailing,
                                   .onTap = [this, a] { [[maybe_unused]] auto run = open(a); },
                                   .key = QStringLiteral("attachment-row-") + a.id}));
    }
    inner->addWidget(new FrameListCard({.rows = rows}));
  }
}

// Lets the member pick files and starts their upload. It works on copies of the inputs and on the
// container instead of the widget, because the uploads may still run after the section has closed.
// The container must therefore outlive them.
QCoro::Task<void> AttachmentsSection::pick() {
  // Adding is refused while a removal runs.
  if (busy_) co_return;
  QPointer<AttachmentsSection> self = this;
  pobi::ProviderContainer& providers = providers_;
  const Inputs in = in_;
  auto run = adding_.run<bool>([self, &providers, in]() -> QCoro::Task<bool> {
    const std::optional<Profile> me = myProfile(providers);
    if (!me || !self) co_return false;
    auto awaiting1 = showAddPhotosSheet(self, {.allowVideo = true});
    const QList<PickedPhoto> picked = co_await std::move(awaiting1);
    // Closing the sheet without a choice gives an empty list, and the section may have gone while
    // the sheet was open; either way nothing is uploaded.
    if (picked.isEmpty() || !self) co_return false;
    const std::shared_ptr<const TaskRepository> repo = providers.read(taskRepositoryProvider);
    UploadBatch batch;
    batch.texts = AppLocalizations::current();
    // Carries the batch's messages to this section. The guarded pointer turns null when the
    // section is destroyed, after which isShown is false and errors are dropped instead of
    // reaching a dead widget.
    struct Messenger : UploadMessenger {
      QPointer<QWidget> view;
      [[nodiscard]] bool isShown() const override { return view && view->isVisible(); }
      void error(const QString& text, const QString& line, const QString& label, std::function<void()> action) override {
        if (view) AppFeedback::error(view, text, FeedbackAction{label, std::move(action)}, line);
      }
      void failureHaptic() override { AppHaptics::failure(); }
    };
    auto messenger = std::make_shared<Messenger>();
    messenger->view = self.data();
    batch.messenger = messenger;
    const QString uploader = me->id();
    // Sends one picked file. Task, organisation and uploader are fixed when the batch is made, so
    // a later change of inputs cannot send a file to another task. A file of unknown type goes up
    // as plain bytes.
    batch.upload = [repo, in, uploader](PickedPhoto p) -> QCoro::Task<void> {
      auto awaiting2 = repo->addAttachment(p.bytes, p.name, p.mimeType.value_or(QStringLiteral("application/octet-stream")),
                                   in.orgId, p.source, in.taskId, p.posterBytes, uploader);
      co_await std::move(awaiting2);
    };
    batch.refresh = [&providers, id = in.taskId] { providers.invalidate(taskAttachmentsProvider(id)); };
    batch.target = taskAttachmentTarget(in.taskId);
    // Not awaited: a QCoro task starts at the call and goes on after its handle is gone. So this
    // run ends once the uploads are under way, and progress shows through the parked tiles.
    [[maybe_unused]] auto uploading = uploadAll(providers, batch, picked);
    co_return true;
  });
  co_await std::move(run);
}

// Opens one file, or a gallery when it has siblings. Both arguments are taken by value, so they
// live in the coroutine while the viewer is open, even if a rebuild deletes the tile that started
// it.
QCoro::Task<void> AttachmentsSection::open(TaskAttachment a, QList<TaskAttachment> siblings) {
  const AppLocalizations& t = uiTexts(this);
  const QHash<QString, Profile> names = byId(orgProfilesNow(*watch_));
  const std::optional<Profile> me = myProfile(providers_);
  const QString zone = viewerZoneOf(me ? &*me : nullptr);
  const std::shared_ptr<const TaskRepository> repo = providers_.read(taskRepositoryProvider);
  // Makes a function that asks for the signed link when the viewer calls it, not one link for
  // every file up front. It holds its own repository and attachment, so it stays valid after this
  // method has ended.
  auto linkOf = [repo](const TaskAttachment& x) -> LinkFunction {
    return [repo, x]() -> QCoro::Task<QString> {
      auto linking = repo->signedUrl(x);
      co_return co_await std::move(linking);
    };
  };
  // Borrows this method's locals, so it is called only here and the finished captions are handed
  // over.
  auto captionOf = [&](const TaskAttachment& x) {
    return mediaCaption(t, x.createdAt, x.source, zone, signerName(names, x.uploadedBy));
  };
  // A document, or a photo or video on its own, opens in the viewer of its kind.
  if (siblings.size() <= 1 || (!a.isImage() && !a.isVideo())) {
    const StoredKind kind = a.isVideo() ? StoredKind::video : a.isImage() ? StoredKind::photo : StoredKind::document;
    auto opening = openMedia(this, StoredFile{.storagePath = a.storagePath,
                                              .fileName = a.fileName,
                                              .mimeType = a.mimeType.value_or(QString()),
                                              .caption = captionOf(a),
                                              .kind = kind},
                             linkOf(a));
    co_await std::move(opening);
    co_return;
  }
  int index = 0;
  // Matched by id; with no match the index stays 0 and the gallery starts at the first item.
  for (int i = 0; i < siblings.size(); ++i)
    if (siblings[i].id == a.id) index = i;
  QList<MediaItem> items;
  for (const TaskAttachment& x : siblings) {
    items << MediaItem{.link = linkOf(x),
                       .name = x.fileName,
                       .cacheKey = x.isVideo() ? std::nullopt : std::optional(x.storagePath),
                       .caption = captionOf(x),
                       .isVideo = x.isVideo()};
  }
  // At least two siblings are left at this point, so the upper bound is 1 or more and the clamp's
  // range is valid.
  auto awaiting5 = openMedia(this, std::clamp(index, 0, int(items.size()) - 1), items);
  co_await std::move(awaiting5);
}

// Asks, then removes the file and rebuilds. The attachment is taken by value because the row or
// tile that held it is replaced by the busy render below.
QCoro::Task<void> AttachmentsSection::remove(TaskAttachment a) {
  QPointer<AttachmentsSection> self = this;
  const AppLocalizations& t = uiTexts(this);
  auto awaiting6 = showSheetConfirm(this, {.title = t.attachRemoveTitle(),
                                                          .message = t.attachDeleteBody(a.fileName),
                                                          .confirmLabel = t.commonRemove(),
                                                          .cancelLabel = t.attachKeepIt(),
                                                          .danger = true});
  const bool confirmed = co_await std::move(awaiting6);
  if (!confirmed || !self) co_return;
  // Set only after the member agrees, so keeping the file leaves the section untouched. The render
  // must follow at once, as busy_ is a plain field that no watch reports.
  busy_ = true;
  render();
  // Taken before the wait so that the lines after it need no member of a widget that may be gone
  // by then.
  pobi::ProviderContainer& providers = providers_;
  const QString taskId = in_.taskId;
  try {
    const std::shared_ptr<const TaskRepository> repo = providers.read(taskRepositoryProvider);
    auto awaiting7 = repo->removeAttachment(a);
    co_await std::move(awaiting7);
    AppHaptics::commit();
    // Done even when the section has closed, so others reading this task's files do not keep the
    // removed one.
    providers.invalidate(taskAttachmentsProvider(taskId));
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (self) AppFeedback::error(self, t.attachRemoveFailed(failureReason(t, e)));
  }
  if (!self) co_return;
  busy_ = false;
  // An empty key equals no real one, as a real key has its separators, so the render that brings
  // the controls back cannot be skipped.
  shownKey_.clear();
  render();
}

}  // namespace app
