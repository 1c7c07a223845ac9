#include "app/features/timeclock/ui/location_compliance_watcher.h"

#include "app/core/domain/timeclock/data/location_service.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/live/app_resumed.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/features/timeclock/data/location_compliance_guard.h"
#include "app/l10n/app_localizations.h"

#include <QTimer>
#include <QVBoxLayout>

namespace app {

LocationComplianceWatcher::LocationComplianceWatcher(pobi::ProviderContainer& container, QWidget* child, Check check,
                                                     QWidget* parent)
    : QWidget(parent), container_(container), child_(child), check_(std::move(check)) {
  setObjectName(QStringLiteral("location-compliance-watcher"));
  if (!check_) check_ = [](pobi::ProviderContainer& c) { return enforceLocationCompliance(c); };
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  if (child_) l->addWidget(child_);
  QPointer<LocationComplianceWatcher> self(this);
  lifecycle_ = new AppLifecycleListener([self] { if (self) (void)self->check(); }, this);
  armTimer();
}

LocationComplianceWatcher::~LocationComplianceWatcher() {
  timer_.cancel();
  lifecycle_->stop();
}

void LocationComplianceWatcher::armTimer() {
  QPointer<LocationComplianceWatcher> self(this);
  timer_.start(pobi::Clock::instance(), kIntervalMs, [self] {
    if (!self) return;
    self->armTimer();
    (void)self->check();
  });
}

void LocationComplianceWatcher::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (shownOnce_) return;
  shownOnce_ = true;
  // After the first frame, so the explanation opens over a shell that is there.
  QPointer<LocationComplianceWatcher> self(this);
  QTimer::singleShot(0, this, [self] { if (self) (void)self->check(); });
}

QString LocationComplianceWatcher::reasonText(const AppLocalizations& t, const QString& reason) {
  if (reason == QLatin1String("location_unavailable")) return t.autoClockOutBecauseOff();
  if (reason == QLatin1String("location_approximate")) return t.autoClockOutBecauseApproximate();
  return t.autoClockOutBecauseWhileUsing();
}

QCoro::Task<void> LocationComplianceWatcher::check() {
  // A tick or a return while a check or its explanation is open starts nothing more.
  if (checking_) co_return;
  checking_ = true;
  QPointer<LocationComplianceWatcher> self(this);
  std::optional<QString> reason;
  try {
    QCoro::Task<std::optional<QString>> asking = check_(container_);
    reason = co_await std::move(asking);
  } catch (...) {
    CrashReporting::report(QStringLiteral("location compliance check"), std::current_exception());
  }
  if (!self) co_return;
  if (reason && !reason->isEmpty()) {
    QCoro::Task<void> telling = explain(*reason);
    co_await std::move(telling);
    if (!self) co_return;
  }
  checking_ = false;
}

QCoro::Task<void> LocationComplianceWatcher::explain(QString reason) {
  const AppLocalizations& t = uiTexts(this);
  const QString body = reasonText(t, reason) + QStringLiteral("\n\n") + t.autoClockOutHours() + QStringLiteral("\n\n") +
                       t.autoClockOutHowToResume();
  QPointer<LocationComplianceWatcher> self(this);
  QCoro::Task<bool> asking = showSheetConfirm(this, {.title = t.autoClockOutTitle(),
                                                     .message = body,
                                                     .confirmLabel = t.clockOpenSettings(),
                                                     .cancelLabel = t.commonOk(),
                                                     .dismissible = false,
                                                     .glyph = LumoGlyph::timer});
  const bool openSettings = co_await std::move(asking);
  if (!openSettings || !self) co_return;
  if (const std::shared_ptr<LocationService> location = container_.read(locationServiceProvider))
    (void)location->openAppSettings();
}

}  // namespace app
