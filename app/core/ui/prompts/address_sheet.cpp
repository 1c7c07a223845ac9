/*
 * Shows the sheet for one address and carries a tapped row through to a maps service or the
 * clipboard. A place with coordinates or a plain address text becomes a link of the chosen service
 * at once; a bare map link goes through the resolver first, unless it already belongs to that
 * service. While that runs, busy_ holds the row's id and the rows are built again to show it.
 * Links are opened through openLink, which pops the sheet and reports a failure as a toast.
 */
#include "app/core/ui/prompts/address_sheet.h"

#include "app/core/theme/app_theme.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/timeout.h"
#include "platform/device/device.h"
#include "platform/ui/navigator.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace app {

namespace {

// One resolver for the whole program, empty until setAddressLinkResolver fills it. As a local
// static it is built on first use, so it can be set even while other statics are still being
// initialised.
AddressLinkResolver& resolverSlot() {
  static AddressLinkResolver resolver;
  return resolver;
}

struct MapsRow {
  const char* id;
  LumoGlyph glyph;
  std::optional<MapsService> service;  // none for the copy row
};

// The order here is the order on screen. The ids also serve as row keys, as the value of busy_ and
// as the argument of openIn, so a changed id has to change in rebuildRows too.
const MapsRow kRows[] = {
    {"apple", LumoGlyph::mapFold, MapsService::apple},
    {"google", LumoGlyph::pin, MapsService::google},
    {"waze", LumoGlyph::route, MapsService::waze},
    {"copy", LumoGlyph::clipboard, std::nullopt},
};

QUrl linkFor(MapsService service, const MapsPlace& place) {
  switch (service) {
    case MapsService::apple: return MapsLinks::apple(place);
    case MapsService::google: return MapsLinks::google(place);
    case MapsService::waze: return MapsLinks::waze(place);
  }
  return {};
}

// The copy row and an unknown id both give none, which makes openIn return without doing anything.
std::optional<MapsService> serviceOfRow(const QString& row) {
  for (const MapsRow& r : kRows)
    if (row == QLatin1String(r.id)) return r.service;
  return std::nullopt;
}

// The sheet's route is still on screen: not closed by a drag, a tap outside or Escape.
bool stillShown(const QWidget* sheet) {
  const pobi::Route* route = pobi::Route::of(sheet);
  return route && route->isActive();
}

}  // namespace

void setAddressLinkResolver(AddressLinkResolver resolver) { resolverSlot() = std::move(resolver); }

bool looksLikeLink(const std::optional<QString>& text) {
  const QString t = text.value_or(QString()).trimmed();
  return t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"));
}

AddressSheet::AddressSheet(QWidget* context, const MapsPlace& place, AddressLinkResolver resolver, QWidget* parent)
    : QWidget(parent), context_(context), place_(place), resolver_(std::move(resolver)) {
  setObjectName(QStringLiteral("address-sheet"));
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  GlassSheetHeader::Options h;
  h.glyph = LumoGlyph::houseOutline;
  h.title = place_.name();
  // A bare link is replaced by a general wording, so the raw URL is not shown; a blank address
  // gets no subtitle.
  if (!address().isEmpty()) h.subtitle = bareLink() ? t.addressMapLink() : address();
  h.closeKey = QStringLiteral("address-close");
  h.onClose = [this] { popSheet(this); };
  column->addWidget(new GlassSheetHeader(h));
  column->addSpacing(14);
  column->addWidget(new GlassSectionLabel(t.addressOpenTitle()));
  column->addSpacing(8);
  rowsSlot_ = new QWidget;
  auto* slot = new QVBoxLayout(rowsSlot_);
  slot->setContentsMargins(0, 0, 0, 0);
  column->addWidget(rowsSlot_);
  rebuildRows();
}

QString AddressSheet::address() const { return place_.address().value_or(QString()).trimmed(); }

bool AddressSheet::bareLink() const { return looksLikeLink(place_.address()) && !place_.isPinnable(); }

void AddressSheet::rebuildRows() {
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* l = rowsSlot_->layout();
  // takeAt hands the layout item over, so it is deleted here. Its widget must only be deleted
  // later: openIn calls this from inside the tapped row's own onTap, and deleting that row at once
  // would destroy the handler still running. Hiding it keeps the old card from showing beside the
  // new one.
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  std::vector<QWidget*> rows;
  for (const MapsRow& r : kRows) {
    const QString id = QString::fromLatin1(r.id);
    FrameRow::Options o;
    if (id == QLatin1String("apple")) o.title = t.mapsAppApple();
    else if (id == QLatin1String("google")) o.title = t.mapsAppGoogle();
    else if (id == QLatin1String("waze")) o.title = QStringLiteral("Waze");
    else o.title = t.addressCopy();
    o.leading = new FrameGlyphWell(r.glyph);
    o.key = QStringLiteral("address-") + id;
    auto* trailing = new QWidget;
    auto* tl = new QHBoxLayout(trailing);
    setStartEndMargins(trailing, tl, QMargins(0, 0, 12, 0));
    if (busy_ == id) {
      PatientBusyOptions busy;
      busy.spinnerSize = 18;
      busy.showWords = false;
      tl->addWidget(new PatientBusy(busy));
    } else {
      auto* chevron = new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().muted);
      chevron->setObjectName(QStringLiteral("address-chevron-") + id);
      tl->addWidget(chevron);
    }
    o.trailing = trailing;
    // The returned task is dropped; a QCoro task starts at once and runs on without its handle.
    if (r.service)
      o.onTap = [this, id] { openIn(id); };
    else
      o.onTap = [this] { copy(); };
    rows.push_back(new FrameRow(o));
  }
  FrameListCard::Options card;
  card.rows = std::move(rows);
  l->addWidget(new FrameListCard(std::move(card)));
}

QCoro::Task<void> AddressSheet::openIn(QString row) {
  const std::optional<MapsService> service = serviceOfRow(row);
  if (!service) co_return;
  if (!bareLink()) {
    openLink(linkFor(*service, place_).toString(QUrl::FullyEncoded));
    co_return;
  }
  const QString link = address();
  // The link is already one of the tapped service's own, so it is opened unchanged, with no wait.
  if (mapsServiceOf(link) == service) {
    openLink(link);
    co_return;
  }
  // The sheet can be destroyed during the await below, so the code after it may touch members only
  // once self has been checked.
  QPointer<AddressSheet> self(this);
  busy_ = row;
  rebuildRows();
  std::optional<ResolvedLink> resolved;
  // With no resolver set, resolved stays empty and the link is opened as it is, just as after a
  // failure.
  if (resolver_) {
    try {
      QCoro::Task<std::optional<ResolvedLink>> resolving = resolver_(link);
      resolved = co_await pobi::withTimeout(std::move(resolving), kResolveLimitMs);
    } catch (...) {
      // A failed or slow resolution opens the link as it is.
      resolved.reset();
    }
  }
  // A user who closed the sheet during the wait no longer wants the map, so nothing is opened
  // then.
  if (!self || !stillShown(self)) co_return;
  busy_.reset();
  rebuildRows();
  if (!resolved || ((!resolved->lat || !resolved->lng) && looksLikeLink(resolved->address))) {
    openLink(link);
    co_return;
  }
  const PlainMapsPlace found(place_.name(), resolved->address, resolved->lat, resolved->lng);
  openLink(linkFor(*service, found).toString(QUrl::FullyEncoded));
}

void AddressSheet::openLink(const QString& link) {
  // The toast host and the text are fetched while the sheet is still up, because the toast comes
  // after it has been popped.
  ToastHost* messenger = context_ ? ToastHost::of(context_) : nullptr;
  const QString failed = AppLocalizations::of(this).addressOpenFailedComputer();
  bool opened = false;
  // Only an https link to a maps service leaves the app; anything else counts as not opened.
  if (const std::optional<QUrl> url = openableMapsLink(link)) {
    try {
      opened = pobi::Device::instance().links().open(*url);
    } catch (...) {
      opened = false;
    }
  }
  // If popSheet returns false, there is neither haptic nor toast, even when opening failed.
  if (!popSheet(this)) return;
  if (!opened) {
    AppHaptics::failure();
    if (messenger) AppFeedback::withMessenger(messenger, failed, FeedbackKind::error);
  }
}

QCoro::Task<void> AddressSheet::copy() {
  ToastHost* messenger = context_ ? ToastHost::of(context_) : nullptr;
  const QString copied = AppLocalizations::of(this).addressCopied();
  pobi::Device::instance().clipboard().setText(MapsLinks::copyText(place_));
  AppHaptics::tick();
  // The text is on the clipboard by now whether or not the sheet pops; only the toast depends on
  // that.
  if (popSheet(this) && messenger) AppFeedback::withMessenger(messenger, copied, FeedbackKind::success);
  co_return;
}

QCoro::Task<void> showAddressSheet(QWidget* context, const MapsPlace& place) {
  // The sheet gets a copy of the resolver, so setting another one later does not affect a sheet
  // already open.
  auto* body = new AddressSheet(context, place, resolverSlot());
  co_await showLiquidGlassSheetResult(context, body);
}

}  // namespace app
