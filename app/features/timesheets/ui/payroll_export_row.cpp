/*
 * Shows one control that starts a payroll export and keeps its look in step with the inputs, the
 * PDF's availability, the viewer's profile and the running state. A change to any of these ends in
 * rebuild(), which throws the old content away and builds a pill or a list row anew. A tap goes to
 * make(), which marks the row busy, awaits the routine read from the provider and rebuilds when it
 * ends. The widget may be destroyed during that wait, so callbacks and the code after the wait
 * hold it through a QPointer.
 */
#include "app/features/timesheets/ui/payroll_export_row.h"

#include "app/core/time/icu_patterns.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/widgets/timesheets/payroll_share_out.h"
#include "app/l10n/app_localizations.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

QCoro::Task<void> runPayrollExport(QWidget* view, pobi::ProviderContainer& container, QList<WorkerPeriodTotal> rows,
                                   QDate start, QDate end, std::optional<QString> forWorkerId) {
  QCoro::Task<void> sharing =
      payroll_share::sharePayrollPdf(view, container, std::move(rows), start, end, std::move(forWorkerId));
  co_await std::move(sharing);
}

namespace {

// The pill's rounded, lightly tinted face.
class ExportPillFace : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The accent colour at a tenth of its strength, so the surface behind the pill shows through.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = AppTheme::colors().accent;
    fill.setAlphaF(0.10);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }
};

QWidget* spinner(double size) {
  auto* busy = new PatientBusy({.spinnerSize = size, .color = AppTheme::colors().accent, .showWords = false});
  busy->setObjectName(QStringLiteral("payroll-export-busy"));
  return busy;
}

}  // namespace

// Both listeners only trigger a rebuild, which reads the current values itself. The rebuild at the
// end gives the row its first content without waiting for either of them to report a change.
PayrollExportRow::PayrollExportRow(pobi::ProviderContainer& container, Inputs inputs, QWidget* parent)
    : QWidget(parent), container_(container), in_(std::move(inputs)) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  QPointer<PayrollExportRow> self(this);
  available_ = container_.listen(
      payroll_share::payrollPdfAvailableProvider, [self] { if (self) self->rebuild(); }, false);
  profile_ = container_.listen(profileProvider, [self] { if (self) self->rebuild(); }, false);
  rebuild();
}

PayrollExportRow::~PayrollExportRow() = default;

// Leaves busy_ alone, so the spinner stays through the rebuild while an export runs. That export
// keeps the rows and dates it was started with, because the routine takes them by value.
void PayrollExportRow::setInputs(Inputs inputs) {
  in_ = std::move(inputs);
  rebuild();
}

// All three must hold: the host's data is loaded, there is at least one row and no export is
// running. The tap handlers stay attached regardless, so make() relies on this check.
bool PayrollExportRow::actionEnabled() const { return in_.ready && !in_.rows.isEmpty() && !busy_; }

// With no profile value at hand the viewer counts as not an admin. This only picks the subtitle of
// the list row; the listener on the profile rebuilds the row once the role is known.
bool PayrollExportRow::viewerIsAdmin() const {
  const auto state = container_.read(profileProvider);
  const ProfileValue* me = state.valueOrNull();
  return me && *me && (*me)->role() == AppRole::admin;
}

QString PayrollExportRow::rangeText() const {
  const QString locale = uiTexts(this).localeName();
  return formatWallPattern(WallTime(in_.start), QStringLiteral("d MMM"), locale) + QStringLiteral(" \u2013 ") +
         formatWallPattern(WallTime(in_.end), QStringLiteral("d MMM"), locale);
}

// The holder's trailing stretch takes up the spare width, so the tinted face stays at the left of
// the line, or at the right in right-to-left text, instead of filling the row.
QWidget* PayrollExportRow::buildPill() {
  const AppLocalizations& t = uiTexts(this);
  auto* face = new ExportPillFace;
  auto* row = new QHBoxLayout(face);
  row->setContentsMargins(6, 8, 6, 8);
  row->setSpacing(6);
  if (busy_) row->addWidget(spinner(15));
  else row->addWidget(new LumoIcon(LumoGlyph::downloadTray, 15, AppTheme::colors().accent));
  // One line: squeezed beside the period, the words get smaller rather than wrap inside the pill.
  auto* label = new StyledText(t.payrollExport(), [] { return AppType::style(600, 14, AppTheme::colors().accent); });
  label->setShrinkToFit(true);
  row->addWidget(label);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setBorderRadius(10);
  press->setObjectName(QStringLiteral("payroll-export"));
  QPointer<PayrollExportRow> self(this);
  press->setOnTap([self] { if (self) (void)self->make(); });
  auto* holder = new QWidget;
  auto* line = new QHBoxLayout(holder);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(press, 0);
  line->addStretch(1);
  return holder;
}

// The spinner takes the place of the chevron, which points left in right-to-left text. An admin
// gets a different subtitle from other viewers, with the same dates in it.
QWidget* PayrollExportRow::buildListRow() {
  const AppLocalizations& t = uiTexts(this);
  QWidget* trailing = busy_ ? spinner(16) : new LumoIcon(isRightToLeft() ? LumoGlyph::chevronBack : LumoGlyph::chevronNext, 15,
                                                       FrameLook::greyGlyph());
  QPointer<PayrollExportRow> self(this);
  auto* row = new FrameRow({.title = t.payrollExport(),
                            .line = viewerIsAdmin() ? t.payrollExportSub(rangeText()) : t.payrollExportSubHours(rangeText()),
                            .leading = new FrameGlyphWell(LumoGlyph::reportDoc),
                            .trailing = trailing,
                            .onTap = [self] { if (self) (void)self->make(); },
                            .key = QStringLiteral("payroll-export")});
  auto* card = new FrameListCard({.rows = {row}});
  auto* holder = new QWidget;
  auto* box = new QVBoxLayout(holder);
  box->setContentsMargins(in_.insets);
  box->addWidget(card);
  return holder;
}

// A tap on the content leads through make() back to here, so the old content may still be handling
// that tap. It is therefore deleted later, from the event loop, and hidden at once so that it
// takes no room beside its replacement.
void PayrollExportRow::rebuild() {
  if (content_) {
    content_->hide();
    content_->deleteLater();
    content_ = nullptr;
  }
  const auto available = container_.read(payroll_share::payrollPdfAvailableProvider);
  const bool* value = available.valueOrNull();
  // No value yet counts the same as false: the row has no content and no height until the provider
  // gives true.
  shown_ = value && *value;
  if (!shown_) {
    setFixedHeight(0);
    return;
  }
  // The fixed height of 0 set both the minimum and the maximum, so both must be released before
  // the row can grow again.
  setMinimumHeight(0);
  setMaximumHeight(QWIDGETSIZE_MAX);
  content_ = in_.compact ? buildPill() : buildListRow();
  // Nothing to export yet: shown at half strength; a running export does not dim it.
  if (!in_.ready || in_.rows.isEmpty()) {
    // For the pill the effect goes on the button inside the holder, for the list row on the whole
    // content. The widget takes ownership of the effect, so it goes away with the content on the
    // next rebuild.
    QWidget* faded = in_.compact ? content_->findChild<PressFeedback*>() : content_;
    dim_ = new QGraphicsOpacityEffect(faded);
    dim_->setOpacity(0.5);
    faded->setGraphicsEffect(dim_);
  }
  layout_->addWidget(content_);
}

// busy_ is set before the first wait, so a second tap during an export returns at the check above
// it. Success and failure both reach the last lines, which clear the flag and bring the icon back.
QCoro::Task<void> PayrollExportRow::make() {
  if (!actionEnabled()) co_return;
  busy_ = true;
  rebuild();
  QPointer<PayrollExportRow> self(this);
  // Kept as a local so that the callable lives in the coroutine's frame for as long as the export
  // it started.
  const PayrollExportRun run = container_.read(payrollExportRunProvider);
  try {
    QCoro::Task<void> exporting = run(this, container_, in_.rows, in_.start, in_.end, in_.forWorkerId);
    co_await std::move(exporting);
  } catch (...) {
    // Reporting and the haptic do not need the row and happen even if it is gone; the message on
    // screen needs it as its anchor and is skipped then.
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(QStringLiteral("payroll pdf"), failure);
    AppHaptics::failure();
    if (self) AppFeedback::failure(self, failure, uiTexts(self).payrollFailed());
  }
  if (!self) co_return;
  self->busy_ = false;
  self->rebuild();
}

}  // namespace app
