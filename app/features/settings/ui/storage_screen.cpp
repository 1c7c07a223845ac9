/*
 * Shows the size of four kinds of local copies and a button that clears them. render() rebuilds
 * the whole body from appStorageProvider and busy_, so state changes are made first and a rebuild
 * is scheduled after them. clear() asks for confirmation, runs the deletion, has the provider
 * measure again and reports the result. A constant initialised at load registers the page and its
 * subtitle with AccountParts.
 */
#include "app/features/settings/ui/storage_screen.h"

#include "app/core/widgets/auth/account_parts.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/media/app_storage.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/sheet_look.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/microtask.h"
#include "platform/ui/watch_scope.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

QString storageButtonLabel(const AppLocalizations& t, bool failed, const std::optional<StorageUse>& use) {
  // The order matters: a failed measure has no use to read, and use must be known to hold a value
  // before its total is taken.
  if (failed) return t.commonClear();
  if (!use) return t.storageMeasuring();
  if (use->total() > 0) return t.storageClear(readableBytes(use->total()));
  return t.storageNothing();
}

StorageBody::StorageBody(pobi::ProviderContainer* container, QWidget* parent) : WatchedView(parent) {
  setObjectName(QStringLiteral("storage-body"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  if (container) attach(*container);
}

void StorageBody::render() {
  const auto measure = watch_->watch(appStorageProvider);
  // A measure that failed before is taken again once, on opening.
  if (!remeasured_) {
    // Set whether or not there was an error, so only the first render can ask for a new measure. A
    // failure seen in later renders is shown, not retried, which prevents an endless loop of
    // failing and measuring.
    remeasured_ = true;
    if (measure.hasError()) {
      pobi::ProviderContainer* c = container_;
      QPointer<StorageBody> self(this);
      // Deferred so that the provider is not invalidated in the middle of the render that is
      // watching it. The page may be gone by the time the task runs, hence the guarded pointer.
      pobi::microtask(this, [self, c] { if (self && c) c->invalidate(appStorageProvider); });
    }
  }
  // An error still held while a new measure loads does not count as failed. With no earlier value
  // the page then says it is measuring instead of showing the failure note.
  const bool failed = measure.hasError() && !measure.isLoading();
  std::optional<StorageUse> use;
  if (!failed && measure.valueOrNull()) use = *measure.valueOrNull();
  const AppLocalizations& t = AppLocalizations::of(this);
  // Hidden at once so that the layout gives the old body no room beside the new one. It is deleted
  // later because the render may have been set off from one of its own children, whose handler
  // must be able to return.
  if (body_) {
    body_->hide();
    body_->deleteLater();
  }
  auto* list = new QWidget;
  auto* col = new QVBoxLayout(list);
  col->setContentsMargins(withFoot(this, QMargins(16, 16, 16, 16)));
  col->setSpacing(0);
  col->addWidget(SheetLook::keyedText(t.storageIntroComputer(), [] { return AppType::style(500, 15, AppTheme::colors().muted, 1.4); }));
  col->addSpacing(20);
  // Gives no line after a failure, the measuring text while there is no result, and the size
  // otherwise.
  auto line = [&](qint64 bytes) -> std::optional<QString> {
    if (failed) return std::nullopt;
    if (!use) return t.storageMeasuring();
    return readableBytes(bytes);
  };
  // The zeros stand in only when use is empty, and line() returns before formatting them in that
  // case, so a row never shows a size of zero for an unknown one.
  std::vector<QWidget*> rows{
      new FrameRow({.title = t.storagePhotos(), .line = line(use ? use->media : 0),
                    .leading = new FrameGlyphWell(LumoGlyph::image), .key = QStringLiteral("storage-photos")}),
      new FrameRow({.title = t.storageTiles(), .line = line(use ? use->tiles : 0),
                    .leading = new FrameGlyphWell(LumoGlyph::map), .key = QStringLiteral("storage-tiles")}),
      new FrameRow({.title = t.storageVoice(), .line = line(use ? use->voice : 0),
                    .leading = new FrameGlyphWell(LumoGlyph::mic), .key = QStringLiteral("storage-voice")}),
      new FrameRow({.title = t.storageLeftovers(), .line = line(use ? use->leftovers : 0),
                    .leading = new FrameGlyphWell(LumoGlyph::stockBox), .key = QStringLiteral("storage-leftovers")}),
  };
  col->addWidget(new FrameListCard({.rows = rows}));
  col->addSpacing(20);
  QPointer<StorageBody> self(this);
  InkPillButton::Options b{.glyph = LumoGlyph::trash, .label = storageButtonLabel(t, failed, use), .height = 52,
                           .busy = busy_, .busyVerb = BusyVerb::clear};
  if (use && use->total() > 0 && !busy_) {
    // Copied into the action, so the confirmation and the freed amount both refer to the total
    // this button was built with.
    const qint64 before = use->total();
    b.onTap = [self, before] { if (self) (void)self->clear(before); };
  }
  auto* button = new InkPillButton(b);
  button->setObjectName(QStringLiteral("storage-clear"));
  col->addWidget(button);
  if (failed) {
    col->addSpacing(12);
    auto* note = SheetLook::keyedText(t.storageMeasureFailed(), [] { return AppType::style(500, 13, AppTheme::colors().muted, 1.35); },
                                      QStringLiteral("storage-failed"));
    note->setObjectName(QStringLiteral("storage-failed"));
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    col->addWidget(note);
  }
  col->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(new PageWidth(list, std::nullopt, true));
  body_ = scroll;
  layout()->addWidget(scroll);
}

QCoro::Task<void> StorageBody::clear(qint64 before) {
  const AppLocalizations& t = AppLocalizations::of(this);
  QPointer<StorageBody> self(this);
  const SheetConfirmAsk ask{.title = t.storageClearTitle(),
                            .message = t.storageClearBodyComputer(readableBytes(before)),
                            .confirmLabel = t.commonClear(),
                            .danger = true,
                            .glyph = LumoGlyph::trash};
  const bool yes = co_await showSheetConfirm(this, ask);
  // The wait may outlive the page or its container, and both are needed for the next lines.
  if (!yes || !self || !self->container_) co_return;
  // Held weakly so that clearing can go on after the page closes without keeping the container
  // alive; the lock below tells whether it still is.
  std::weak_ptr<pobi::ContainerCore> core = self->container_->core();
  ClearStorage clearAll = self->container_->read(appStorageClearProvider);
  // Goes before the rebuild is scheduled, since render() reads it to show the busy button and
  // leave out its tap action.
  self->busy_ = true;
  self->watch_->scheduleRebuild();
  std::optional<qint64> after;
  try {
    co_await clearAll();
    if (auto live = core.lock(); live && !live->disposed) {
      pobi::ProviderContainer& c = liveContainer(core);
      // Drops the old measure first; otherwise the future below could answer with the total from
      // before the clearing.
      c.invalidate(appStorageProvider);
      after = (co_await c.future(appStorageProvider)).total();
    }
  } catch (...) {
    CrashReporting::report(QStringLiteral("storage clear"), std::current_exception());
  }
  // The deletion and the new measure are finished by now. Only the page's own state and the
  // message need a living widget.
  if (!self) co_return;
  self->busy_ = false;
  self->watch_->scheduleRebuild();
  const AppLocalizations& now = AppLocalizations::of(self);
  AppFeedback::success(self, after ? now.storageCleared(readableBytes(storageFreed(before, *after))) : now.commonDone());
}

namespace {

// The value is never read; its initialiser exists for the two registrations it makes when the
// program or library loads.
const bool kStorageEntry = [] {
  AccountParts::instance().storage = [](QWidget* context) {
    (void)pushPage(context, new StorageBody(), &AppLocalizations::storageTitle);
  };
  AccountParts::instance().storageSubtitle = [](pobi::ProviderContainer& c) -> std::optional<QString> {
    // Reads once without subscribing, so the caller gets the total known at that moment, or no
    // subtitle while there is no measure.
    const auto use = c.read(appStorageProvider);
    if (const StorageUse* u = use.valueOrNull()) return uiTexts().storageOnThisComputer(readableBytes(u->total()));
    return std::nullopt;
  };
  return true;
}();

}  // namespace

}  // namespace app
