/*
 * Turns a tracking status into a white card, a tinted warning box or a clock-out notice, and keeps
 * the last two widgets below in step with the tracking service. Those two read the service from
 * the providers, subscribe to its changes and pass the current status through follow(), which
 * discards the old child and builds a new one. A status row itself is fixed once built. Tapping a
 * healthy card leads to the person's own route, while tapping an actionable problem opens a sheet
 * with a button for the app settings.
 */
#include "app/features/tracking/ui/tracking_status_row.h"

#include "app/core/data/providers_of.h"
#include "app/core/domain/timeclock/data/location_service.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/tracking/data/tracking_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/tracking/ui/admin_day_route_screen.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

struct HealthLook {
  QColor colour;
  LumoGlyph glyph;
};

HealthLook lookOf(TrackingHealth h) {
  const AppColorRoles& c = AppTheme::colors();
  switch (h) {
    case TrackingHealth::off: return {c.muted, LumoGlyph::circleSlash};
    case TrackingHealth::full: return {c.confirmGreen, LumoGlyph::pin};
    case TrackingHealth::limited: return {c.amber, LumoGlyph::warnTriangle};
    case TrackingHealth::whileOpen: return {c.confirmGreen, LumoGlyph::pin};
    case TrackingHealth::broken: return {c.danger, LumoGlyph::circleSlash};
  }
  // Reached only when no case matched, so the function still returns a look for an unexpected
  // value.
  return {c.muted, LumoGlyph::circleSlash};
}

// The next chevron, pointing the way the text runs.
class Chevron : public QWidget {
 public:
  explicit Chevron(QColor colour) : colour_(std::move(colour)) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    LumoIcon::paint(p, QRectF(rect()), LumoGlyph::chevronNext, colour_, 16, std::nullopt, layoutDirection());
  }

 private:
  QColor colour_;
};

// A widget that reacts to a left click. With an empty callback it stays inert and shows no hand
// cursor and takes no focus, so callers pass an empty function instead of choosing another widget.
class Tappable : public QWidget {
 public:
  explicit Tappable(std::function<void()> onTap) : onTap_(std::move(onTap)) {
    if (onTap_) {
      setCursor(Qt::PointingHandCursor);
      setFocusPolicy(Qt::StrongFocus);
    }
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Qt sends the release to the widget that was pressed, even when the pointer has left it. The
    // rect check therefore lets a person cancel a tap by sliding off before letting go.
    if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
  }
  std::function<void()> onTap_;
};

// The healthy card: the pin tile, the label with a live dot, and the short full-recording line.
class QuietCard : public Tappable {
 public:
  QuietCard(const QString& title, const QString& subtitle, std::function<void()> onTap, const QString& tapLabel)
      : Tappable(std::move(onTap)) {
    setObjectName(QStringLiteral("tracking-row-healthy"));
    // Tests the base's member, because the onTap parameter has already been moved from by the time
    // this body runs.
    if (onTap_) setAccessibleName(tapLabel);
    const AppColorRoles& c = AppTheme::colors();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto* tile = new QWidget;
    tile->setFixedSize(40, 40);
    auto* icon = new LumoIcon(LumoGlyph::pin, 20, c.accent, std::nullopt, tile);
    // Centres the icon by hand, since the tile has no layout: (40 - 20) / 2 leaves 10 on each
    // side.
    icon->setGeometry(10, 10, 20, 20);
    row->addWidget(tile);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new StyledText(title, [&c] { return AppType::style(600, 15, c.inkText); }));
    // A bare widget that only reserves 7 by 7 pixels in the layout; paintEvent() draws the circle
    // at its place.
    auto* dot = new QWidget;
    dot->setFixedSize(7, 7);
    dot->setObjectName(QStringLiteral("tracking-live-dot"));
    head->addWidget(dot, 0, Qt::AlignVCenter);
    head->addStretch(1);
    text->addLayout(head);
    text->addWidget(new StyledText(subtitle, [&c] { return AppType::style(400, 13, c.muted); }));
    row->addLayout(text, 1);
    if (onTap_) row->addWidget(new Chevron(c.faint));
    // An empty, hidden child that carries nothing but its object name. It is not in the layout, so
    // it takes no room.
    auto* open = new QWidget(this);
    open->setObjectName(QStringLiteral("tracking-row-open-route"));
    open->hide();
    dot_ = dot;
    tile_ = tile;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    p.setPen(QPen(c.hairline, 1));
    p.setBrush(Qt::white);
    // A 1 px pen straddles its path, so the outline is inset by half a pixel. On a card 300 wide
    // it runs from 0.5 to 299.5 and the stroke fills 0 to 300 without being clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::alpha(c.accent, 0.12));
    // The tile and the dot are direct children of the card, because nested layouts hand their
    // widgets to the widget that owns the outer layout. Their geometry is thus already in the
    // card's coordinates. The card paints before its children, so the icon lands on top of the
    // tile.
    p.drawRoundedRect(QRectF(tile_->geometry()), 10, 10);
    p.setBrush(c.accent);
    const QRect d = dot_->geometry();
    p.drawEllipse(QRectF(d));
  }

 private:
  QWidget* dot_;
  QWidget* tile_;
};

}  // namespace

TrackingStatusRow::TrackingStatusRow(TrackingStatus status, std::function<void()> onFix, std::function<void()> onOpenRoute,
                                     QWidget* parent)
    : QWidget(parent), status_(std::move(status)) {
  setObjectName(QStringLiteral("tracking-status-row"));
  const AppLocalizations& t = uiTexts(this);
  // Read from status_, as the status parameter was moved into it. The health picks the form once:
  // a healthy row uses only onOpenRoute, any other row at most onFix.
  const TrackingHealth health = status_.health();
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  if (health == TrackingHealth::full || health == TrackingHealth::whileOpen) {
    // Recording as it can: the app's own timer says so, with nothing to fix in any settings.
    const QString line = health == TrackingHealth::full ? t.trackFullDetailShort() : status_.detail(t);
    l->addWidget(new QuietCard(status_.label(t), line, std::move(onOpenRoute), t.routeMyTitle()));
    return;
  }
  const HealthLook look = lookOf(health);
  const bool actionable = status_.isActionable();
  // A status that can't be acted on gets an empty callback, which makes the box inert; the chevron
  // below is left out for the same reason.
  auto* box = new Tappable(actionable ? std::move(onFix) : std::function<void()>());
  box->setObjectName(QStringLiteral("tracking-row-box"));
  box->setAccessibleName(status_.label(t));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(10);
  row->addWidget(new LumoIcon(look.glyph, 20, look.colour), 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(2);
  // Copied into a local so that the style function holds its own colour, as look ends with this
  // constructor.
  const QColor colour = look.colour;
  text->addWidget(new StyledText(status_.label(t), [colour] { return AppType::style(600, 15, colour); }));
  text->addWidget(new StyledText(status_.detail(t), [] { return AppType::style(400, 13, AppTheme::colors().muted); }));
  row->addLayout(text, 1);
  if (actionable) row->addWidget(new Chevron(look.colour), 0, Qt::AlignVCenter);
  l->addWidget(box);
}

// Paints the tint behind the warning box, which fills the row because the layout has no margins.
// Healthy rows return early, since QuietCard draws its own background.
void TrackingStatusRow::paintEvent(QPaintEvent*) {
  if (status_.health() == TrackingHealth::full || status_.health() == TrackingHealth::whileOpen) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::alpha(lookOf(status_.health()).colour, 0.1));
  p.drawRoundedRect(QRectF(rect()), 16, 16);
}

// --------------------------------------------------------------------------------------------------

namespace {

// Both arguments are taken by value, so they live in the coroutine's frame and don't depend on the
// row that was tapped.
QCoro::Task<void> openRouteOnce(QPointer<QWidget> place, OneAtATime guard) {
  if (!place) co_return;
  // The lambda is itself a coroutine and its capture lives in the closure, not in its frame.
  // Holding it in a local keeps it alive until the awaited run has ended.
  std::function<QCoro::Task<void>()> open = [place]() -> QCoro::Task<void> { return openMyRoute(place.data()); };
  auto running = guard.run(open);
  co_await std::move(running);
}

}  // namespace

ActiveTrackingStatusRow::ActiveTrackingStatusRow(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("active-tracking-status"));
  new QVBoxLayout(this);
  layout()->setContentsMargins(0, 0, 0, 0);
  // Without a recorder (no backend yet) there is nothing to tell.
  try {
    service_ = providers_.read(trackingServiceProvider);
  } catch (...) {
    // An explicit hide() holds even when the parent is shown later. Nothing is subscribed in this
    // case, so follow() never runs.
    hide();
    return;
  }
  connect(service_.get(), &TrackingService::statusChanged, this, [this](const TrackingStatus& s) { follow(s); });
  // A signal doesn't replay earlier values, so the status at hand is applied once directly.
  follow(service_->status());
}

void ActiveTrackingStatusRow::follow(const TrackingStatus& status) {
  if (row_) {
    // Hidden at once so that the old and new rows never show together, but deleted later, because
    // a status change could arrive while the old row is still handling its tap.
    row_->hide();
    row_->deleteLater();
    // Cleared here because a status with tracking off returns below without building a new row.
    row_ = nullptr;
  }
  // A view without a parent yet shows with the one it joins.
  if (!status.tracking) hide();
  else if (parentWidget()) show();
  if (!status.tracking) return;
  QPointer<QWidget> self = this;
  OneAtATime guard = opening_;
  // The callbacks hold this widget through a QPointer and the status by copy. The fix sheet
  // therefore describes the status the row was built with, even if the service has moved on. The
  // tasks can be dropped: QCoro starts them when called and lets them run to their end.
  row_ = new TrackingStatusRow(
      status,
      [self, status] {
        if (self) [[maybe_unused]] auto showing = showTrackingFixSheet(self, status);
      },
      [self, guard] { [[maybe_unused]] auto opening = openRouteOnce(self, guard); });
  // Adding the row to the layout also makes this widget its parent and owner.
  layout()->addWidget(row_);
}

QCoro::Task<void> showTrackingFixSheet(QWidget* context, TrackingStatus status) {
  QPointer<QWidget> caller = context;
  const AppLocalizations& t = uiTexts(context);
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("tracking-fix-sheet"));
  auto* col = new QVBoxLayout(sheet);
  col->setContentsMargins(20, 20, 20, 20);
  col->setSpacing(12);
  col->addWidget(new StyledText(status.label(t), [] { return AppType::style(700, 20, AppTheme::colors().inkText); }));
  auto* detail = new StyledText(status.detail(t) + QStringLiteral("\n\n") + t.trackAlwaysExplain(),
                                [] { return AppType::style(400, 15, AppTheme::colors().softInk, 1.4); });
  detail->setObjectName(QStringLiteral("tracking-fix-text"));
  col->addWidget(detail);
  // Shared, so that copies of the button's callback all use the same guard.
  auto guard = std::make_shared<OneAtATime>();
  QPointer<QWidget> sheetGuard = sheet;
  pobi::ProviderContainer* providers = nullptr;
  try {
    providers = &ProvidersOf::providers(context);
  } catch (...) {
  }
  // Without providers around the context there is no location service, and the button then just
  // closes the sheet.
  std::shared_ptr<LocationService> location = providers ? providers->read(locationServiceProvider) : nullptr;
  auto opensSettings = [sheetGuard, location, guard] {
    // A sheet already on its way out opens nothing more.
    const pobi::Route* route = sheetGuard ? pobi::Route::of(sheetGuard) : nullptr;
    if (!route || !route->isActive()) return;
    std::function<QCoro::Task<void>()> open = [sheetGuard, location]() -> QCoro::Task<void> {
      // The settings page may be missing; the sheet closes either way, once the answer is in.
      try {
        if (location) (void)location->openAppSettings();
      } catch (...) {
      }
      // Asked again, as the sheet could have gone while the settings were being opened.
      if (sheetGuard) popSheet(sheetGuard);
      co_return;
    };
    (void)guard->run(open);
  };
  col->addWidget(new GlassSheetButton({.label = t.trackOpenSettings(),
                                       .onPressed = opensSettings,
                                       .primary = true,
                                       .key = QStringLiteral("tracking-open-settings")}));
  auto showing = showLiquidGlassSheetResult(context, sheet);
  // The function finishes only when the sheet's own task does, so a caller can await the whole
  // showing.
  co_await std::move(showing);
}

// --------------------------------------------------------------------------------------------------

ClockOutReminder::ClockOutReminder(pobi::ProviderContainer& providers, ClockOutReminderOn on, QMargins padding,
                                   QWidget* parent)
    : QWidget(parent), on_(on) {
  setObjectName(QStringLiteral("clock-out-reminder-box"));
  new QVBoxLayout(this);
  // The padding belongs to the reminder itself, so it disappears from the surrounding layout
  // together with the notice when the reminder hides.
  layout()->setContentsMargins(padding);
  try {
    service_ = providers.read(trackingServiceProvider);
  } catch (...) {
    hide();
    return;
  }
  connect(service_.get(), &TrackingService::statusChanged, this, [this](const TrackingStatus& s) { follow(s); });
  follow(service_->status());
}

void ClockOutReminder::follow(const TrackingStatus& status) {
  if (notice_) {
    notice_->hide();
    notice_->deleteLater();
    notice_ = nullptr;
  }
  // Showing a widget that has no parent would open it as a window of its own, hence the
  // parentWidget() check.
  if (!status.remindsToClockOut()) hide();
  else if (parentWidget()) show();
  if (!status.remindsToClockOut()) return;
  const AppLocalizations& t = uiTexts(this);
  // The lead is the same in both places; only the second text depends on where the reminder
  // stands.
  notice_ = new NoticeRow(t.clockReminderLead(), on_ == ClockOutReminderOn::shift ? t.clockReminderShift() : t.clockReminderHome());
  notice_->setObjectName(QStringLiteral("clock-out-reminder"));
  layout()->addWidget(notice_);
}

}  // namespace app
