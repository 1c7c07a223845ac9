/*
 * Holds two wall times in the shift's zone and turns them into instants only to compare or send
 * them. pick() changes one end through setEnd(), and refresh() redraws the rows, the error and the
 * button from the current state. submit() validates, waits for the signed-in profile and sends the
 * request, then either pops the sheet with true or shows what humanise() makes of the failure.
 * While busy_ is set, pick() and submit() return at once. The sheet may go during their waits, so
 * each checks a QPointer before touching members again.
 */
#include "app/features/timesheets/ui/request_time_change_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/timesheets/data/shift_edit_repository.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/scheduling/ui/shift_moment_sheet.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"

#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// Shared by the recorded line and both rows so they can be compared at a glance, such as "Mon 5
// Jan, 09:30".
const QString kRequestStamp = QStringLiteral("EEE d MMM, HH:mm");

// Joins all the text fields of a backend error, because humanise() looks for phrases and an index
// name without knowing which field carries them. An exception of an unknown type gives an empty
// text, which ends in the general message.
QString failureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const pobi::PostgrestException& e) {
    return e.message + QLatin1Char(' ') + e.details.toString() + QLatin1Char(' ') + e.hint.toString() +
           QLatin1Char(' ') + e.code.value_or(QString());
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return {};
}

}  // namespace

// zone_ is read from shift_, not from the moved argument; this depends on shift_ being declared
// before zone_ in the class.
RequestTimeChangeSheet::RequestTimeChangeSheet(pobi::ProviderContainer& container, Shift shift, QWidget* parent)
    : QWidget(parent), container_(container), shift_(std::move(shift)), zone_(knownZoneOr(shift_.tz())) {
  setObjectName(QStringLiteral("request-time-change-sheet"));
  in_ = OrgClock::inZone(shift_.clockInAt(), zone_);
  // A shift still running has no finish, so both ends start equal. validationError() refuses that
  // until a later finish is picked.
  out_ = shift_.clockOutAt() ? OrgClock::inZone(*shift_.clockOutAt(), zone_) : in_;
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(new GlassSheetHeader({.title = t.reqSheetTitle(), .subtitle = t.reqSheetExplain()}));

  // Written once, before anything can be picked, so this line keeps the recorded times while the
  // rows below follow the changes.
  const QString recordedOut = shift_.clockOutAt() ? formatWallPattern(out_, kRequestStamp, locale) : t.tsStillRunning();
  auto* recorded = new StyledText(
      t.tsRecordedAt(formatWallPattern(in_, kRequestStamp, locale) + QStringLiteral(" \u2013 ") + recordedOut),
      [] { return AppType::style(500, 14, AppTheme::colors().muted); });
  recorded->setObjectName(QStringLiteral("request-time-recorded"));
  recorded->setContentsMargins(6, 0, 6, 0);  // in line with the header and the section label
  column->addWidget(recorded);

  rows_ = new QWidget;
  auto* rows = new QVBoxLayout(rows_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);
  column->addWidget(rows_);

  column->addWidget(new GlassSectionLabel(t.reqWhyLabel()));
  reason_ = new GlassPlainField({.hint = &AppLocalizations::reqWhyHint,
                                 .fieldKey = QStringLiteral("request-time-reason"),
                                 .lines = 2,
                                 .keyboard = KeyboardKind::multiline,
                                 .capitalization = Capitalization::sentences});
  column->addWidget(reason_);
  errorLine_ = new FieldErrorLine({}, QStringLiteral("request-time-error"));
  errorLine_->setObjectName(QStringLiteral("request-time-error"));
  column->addWidget(errorLine_);
  send_ = new GlassSheetButton({});
  send_->setObjectName(QStringLiteral("request-time-send"));
  column->addWidget(send_);
  refresh();
}

void RequestTimeChangeSheet::refresh() {
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  QPointer<RequestTimeChangeSheet> self(this);
  // deleteLater() leaves the old rows alive until control is back in the event loop, so they are
  // hidden first; otherwise they would stand beside the new ones for a moment.
  for (QWidget* old : rows_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->deleteLater();
  }
  const auto row = [&](bool isOut) {
    return new GlassDoorRow({.glyph = LumoGlyph::clock,
                             .title = isOut ? t.signatureFinished() : t.signatureStarted(),
                             .value = formatWallPattern(isOut ? out_ : in_, kRequestStamp, locale),
                             .valueSet = true,
                             .onTap = [self, isOut] { if (self && !self->busy_) (void)self->pick(isOut); },
                             .tapKey = isOut ? QStringLiteral("request-time-out") : QStringLiteral("request-time-in")});
  };
  rows_->layout()->addWidget(row(false));
  rows_->layout()->addWidget(row(true));
  reason_->setEnabled(!busy_);
  errorLine_->setText(error_.value_or(QString()));
  errorLine_->setVisible(error_.has_value());
  GlassSheetButton::Options b{.label = t.reqSend(), .primary = true, .key = QStringLiteral("request-time-send")};
  if (busy_) b.busy = BusyVerb::send;
  else b.onPressed = [self] { if (self) (void)self->submit(); };
  send_->setOptions(b);
}

std::optional<QString> RequestTimeChangeSheet::validationError(const WallTime& in, const WallTime& out,
                                                               const QString& zone, const AppLocalizations& t) {
  // Instants are compared, not wall times, so a clock change between the two ends counts towards
  // the length. Without one, 09:00 to 09:00 the next day is exactly 24 hours and passes, 09:01 is
  // too long, and equal ends are refused as not after the start.
  const qint64 from = wallToUtc(in, zone).toMSecsSinceEpoch();
  const qint64 to = wallToUtc(out, zone).toMSecsSinceEpoch();
  if (to <= from) return t.reqFinishAfterStart();
  if (to - from > 24LL * 3600 * 1000) return t.reqLongerThanDay();
  return std::nullopt;
}

// Matches the backend's own wording and the name of an index, so these strings must stay equal to
// what it sends. A text that no longer matches falls through to the general message.
QString RequestTimeChangeSheet::humanise(std::exception_ptr failure, const AppLocalizations& t) {
  const QString text = failureText(failure);
  if (text.contains(QStringLiteral("That period has been approved and locked."))) return t.reqPeriodLocked();
  if (text.contains(QStringLiteral("That shift has not finished yet."))) return t.reqShiftNotFinished();
  if (text.contains(QStringLiteral("That shift no longer exists."))) return t.reqShiftGone();
  if (text.contains(QStringLiteral("shift_edit_requests_one_open_idx"))) return t.reqAlreadyWaiting();
  return t.reqSendFailed();
}

// Drops the old error because it may concern the time just replaced. The new pair is not checked
// until submit().
void RequestTimeChangeSheet::setEnd(bool clockOut, const WallTime& moment) {
  (clockOut ? out_ : in_) = moment;
  error_.reset();
  refresh();
}

void RequestTimeChangeSheet::setReason(const QString& reason) { reason_->setText(reason); }

QCoro::Task<void> RequestTimeChangeSheet::pick(bool clockOut) {
  if (busy_) co_return;
  QPointer<RequestTimeChangeSheet> self(this);
  const AppLocalizations& t = uiTexts(this);
  const QDate today = OrgClock::today();
  // The picker opens on the current value of that end. The last day is tomorrow, which leaves room
  // for a finish after midnight.
  const ShiftMomentAsk ask{.title = clockOut ? t.punchColClockOut() : t.reqClockIn(),
                           .subtitle = t.clockAllTimes(OrgClock::zoneLabel(zone_)),
                           .initial = clockOut ? out_ : in_,
                           .firstDay = QDate(2026, 1, 1),
                           .lastDay = today.addDays(1),
                           .today = today};
  auto picking = showShiftMomentSheet(this, ask);
  const std::optional<WallTime> picked = co_await std::move(picking);
  // No value means the picker was closed without a choice, and both ends stay as they were.
  if (!picked || !self) co_return;
  setEnd(clockOut, *picked);
}

QCoro::Task<void> RequestTimeChangeSheet::submit() {
  if (busy_) co_return;
  if (auto message = validationError(in_, out_, zone_, uiTexts(this))) {
    error_ = message;
    refresh();
    co_return;
  }
  QPointer<RequestTimeChangeSheet> self(this);
  pobi::ProviderContainer& c = container_;
  std::optional<Profile> me;
  try {
    const ProfileValue value = co_await c.future(profileProvider);
    if (value) me = *value;
  } catch (...) {
  }
  if (!me || !self) co_return;
  // Set only after the checks that leave without sending, so those returns have nothing to undo.
  busy_ = true;
  error_.reset();
  refresh();
  const ShiftEditRepository repo = c.read(shift_edit_repository::shiftEditRepositoryProvider);
  // Each end travels as an instant together with the shift's zone.
  const ZonedMoment from{pobi::Instant::fromDateTime(wallToUtc(in_, zone_)), zone_};
  const ZonedMoment to{pobi::Instant::fromDateTime(wallToUtc(out_, zone_)), zone_};
  std::exception_ptr failure;
  try {
    auto sending = repo.request(from, to, me->orgId(), reason_->text(), me->id(), shift_.id());
    co_await std::move(sending);
  } catch (...) {
    failure = std::current_exception();
  }
  // The request is stored by now, so the lists are marked stale even if the sheet has gone; c
  // refers to the container and does not need the sheet.
  if (!failure) {
    c.invalidate(shift_edit_repository::shiftEditRequestsProvider);
    c.invalidate(shift_edit_repository::pendingShiftEditsProvider);
    // Busy stays set until the sheet has gone.
    if (self) popSheet(self, QVariant(true));
    co_return;
  }
  if (!self) co_return;
  // The picked times and the reason are kept, so the worker can correct them and send again.
  busy_ = false;
  error_ = humanise(failure, uiTexts(this));
  refresh();
}

QCoro::Task<std::optional<bool>> RequestTimeChangeSheet::show(QWidget* context, pobi::ProviderContainer& container,
                                                              Shift shift) {
  auto opening = showLiquidGlassSheet<bool>(context, new RequestTimeChangeSheet(container, std::move(shift)));
  co_return co_await std::move(opening);
}

QCoro::Task<bool> openRequestTimeChangeSheet(QWidget* context, pobi::ProviderContainer& container, Shift shift) {
  // The widget that opened the sheet may be gone by the time it closes. The message is then
  // skipped, but the result still tells the caller that a request was sent.
  QPointer<QWidget> place(context);
  auto opening = RequestTimeChangeSheet::show(context, container, std::move(shift));
  const std::optional<bool> sent = co_await std::move(opening);
  if (sent.value_or(false) && place) AppFeedback::success(place, uiTexts(place).tsRequestSent());
  co_return sent.value_or(false);
}

}  // namespace app
