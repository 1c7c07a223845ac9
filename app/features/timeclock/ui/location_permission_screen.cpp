#include "app/features/timeclock/ui/location_permission_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/tracking/data/tracking_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace app {

namespace location_permission_view {

// The rounded square that holds the tall pin at the top of the page.
class PinSquare : public QWidget {
 public:
  PinSquare() { setFixedSize(64, 64); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, rect(), 20, AppTheme::colors().warmWell);
    LumoIcon::paint(p, QRectF(18, 18, 28, 28), LumoGlyph::pinTall, AppTheme::colors().accent, 28, {}, layoutDirection());
  }
};

// The quiet way out under the main button: a full-width stadium of text, 48 high.
PressFeedback* quietDoor(const QString& label, std::function<void()> action, const QString& key) {
  auto* text = new StyledText(label, [] { return AppType::style(600, 15, AppTheme::colors().muted); });
  text->setAlignment(Qt::AlignCenter);
  text->setNoWrap(true);
  text->setFixedHeight(48);
  auto* press = new PressFeedback(text, PressKind::pill);
  press->setBorderRadius(24);
  press->setOnTap(std::move(action));
  press->setObjectName(key);
  press->setAccessibleName(label);
  press->setFocusPolicy(Qt::StrongFocus);
  setAccessibleRole(press, QAccessible::Button);
  return press;
}

FrameRow* explainRow(LumoGlyph glyph, const QString& title, const QString& body, const QString& key) {
  return new FrameRow({.title = title, .line = body, .leading = new FrameGlyphWell(glyph), .key = key});
}

}  // namespace location_permission_view

using namespace location_permission_view;

bool LocationPermissionScreen::complianceEndsShifts() {
  // The desktop's location check never ends a shift.
  return false;
}

QString LocationPermissionScreen::seenLine(std::optional<int> retentionDays) {
  const AppLocalizations& t = AppLocalizations::of();
  return retentionDays ? t.locSeenRouteDays(*retentionDays) : t.locSeenRoute();
}

LocationPermissionScreen::LocationPermissionScreen(pobi::ProviderContainer& container, LocationDisclosureMode mode,
                                                   QWidget* parent)
    : QWidget(parent), container_(container), mode_(mode) {
  setObjectName(QStringLiteral("location-permission"));
  setAutoFillBackground(false);
  const AppLocalizations& t = AppLocalizations::of(this);
  const bool denied = mode_ == LocationDisclosureMode::denied;

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  scroll->setFocusPolicy(Qt::NoFocus);
  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  scroll->setWidget(page);

  // Centred by its side margins, so the rows' heights are measured at the column's own width.
  auto* column = new QVBoxLayout(page);
  column_ = column;
  column->setContentsMargins(kMargin, kMargin, kMargin, bottomMargin(0));
  column->setSpacing(0);
  column->addWidget(new PinSquare, 0, Qt::AlignLeading);
  column->addSpacing(20);
  auto* title = new StyledText(t.locTitle(), [] { return AppType::pageTitle(); });
  title->setObjectName(QStringLiteral("loc-title"));
  column->addWidget(title);
  column->addSpacing(8);
  column->addWidget(new StyledText(t.locIntroShort(), [] { return AppType::style(400, 16, AppTheme::colors().muted, 1.4); }));
  column->addSpacing(22);

  std::vector<QWidget*> rows;
  rows.push_back(explainRow(LumoGlyph::crosshair, t.locWhereTitle(), t.locPunchBody(), {}));
  rows.push_back(explainRow(LumoGlyph::route, t.locRouteWorkTitle(), t.locRouteWorkBody(), QStringLiteral("loc-route")));
  // Arrivals at a flat and the reminder once the flats are done come with a round: someone who has
  // none (a handyman, a manager) is told only what every shift gives.
  const auto me = container.read(profileProvider);
  const ProfileValue* known = me.valueOrNull();
  const bool rounds = !known || !known->has_value() || (*known)->isHousekeeper();
  rows.push_back(explainRow(LumoGlyph::checkCircle, t.locForYouTitle(), rounds ? t.locForYouBody() : t.locForYouBodyNoRound(),
                            QStringLiteral("loc-for-you")));
  if (complianceEndsShifts())
    rows.push_back(explainRow(LumoGlyph::alertCircle, t.locTurnedOffTitle(), t.locTurnedOffBody(),
                              QStringLiteral("loc-turned-off")));
  rows.push_back(explainRow(LumoGlyph::stopCircle, t.locOffClockTitle(), t.locOffClockBody(), {}));
  if (denied) rows.push_back(explainRow(LumoGlyph::helpCircle, t.locHowBackTitle(), t.locHowBackBody(), {}));
  column->addWidget(new FrameListCard({.rows = rows}));
  column->addSpacing(16);

  auto* seenRow = new QWidget;
  seenRow->setObjectName(QStringLiteral("loc-seen"));
  auto* seenLayout = new QHBoxLayout(seenRow);
  seenLayout->setContentsMargins(4, 0, 4, 0);
  seenLayout->setSpacing(10);
  seenLayout->addWidget(new LumoIcon(LumoGlyph::eye, 18, AppTheme::colors().muted), 0, Qt::AlignTop);
  seen_ = new StyledText(seenLine(std::nullopt), [] { return AppType::style(500, 14, AppTheme::colors().muted, 1.4); });
  seenLayout->addWidget(seen_, 1);
  column->addWidget(seenRow);
  column->addStretch(1);
  column->addSpacing(24);

  auto* main = new GlassSheetButton(
      {.label = denied ? t.locOpenAppSettings() : t.locContinue(),
       .onPressed = [this, denied] { denied ? openSettings() : answer(true); },
       .primary = true,
       .key = QStringLiteral("loc-continue")});
  main->setObjectName(QStringLiteral("loc-continue"));
  column->addWidget(main);
  column->addSpacing(6);
  column->addWidget(quietDoor(denied ? t.commonBack() : t.commonNotNow(), [this] { answer(false); },
                              QStringLiteral("loc-not-now")));
  column->addSpacing(8);
  auto* need = new StyledText(t.locNeedToClockIn(), [] { return AppType::style(500, 13, AppTheme::colors().faint, 1.35); });
  need->setObjectName(QStringLiteral("loc-need"));
  need->setAlignment(Qt::AlignCenter);
  column->addWidget(need);

  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void LocationPermissionScreen::render() {
  std::optional<int> days;
  try {
    const pobi::AsyncValue<std::optional<int>> known = watch_->watch(knownPingRetentionDaysProvider);
    if (const std::optional<int>* value = known.valueOrNull()) days = *value;
  } catch (...) {
    // No backend to ask: the organisation's rule is not known.
  }
  seen_->setText(seenLine(days));
}

void LocationPermissionScreen::answer(std::optional<bool> value) {
  pobi::Route* route = pobi::Route::of(this);
  if (!route || !route->isActive()) return;
  route->navigator()->removeRoute(route, value ? pobi::RouteResult(QVariant(*value)) : pobi::RouteResult());
}

void LocationPermissionScreen::openSettings() {
  try {
    const std::shared_ptr<LocationService> location = container_.read(locationServiceProvider);
    if (!location || !location->openAppSettings()) throw std::runtime_error("the app's settings page did not open");
  } catch (...) {
    CrashReporting::report(QStringLiteral("location explainer: open settings"), std::current_exception());
  }
}

void LocationPermissionScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int side = std::max(0, (width() - kMaxWidth) / 2) + kMargin;
  column_->setContentsMargins(side, kMargin, side, bottomMargin(0));
}

void LocationPermissionScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), AppTheme::colors().page);
}

void LocationPermissionScreen::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    answer(std::nullopt);
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace app
