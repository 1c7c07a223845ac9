/*
 * Builds a sheet that lists the shift templates: a tap closes it with the tapped template, a long
 * press asks and then deletes. The list is drawn by render from shiftTemplatesProvider plus two
 * fields, removing_ and failure_. removeNow changes those fields and calls render itself, since
 * they belong to no provider. askRemove is the confirming step in front of removeNow, while the
 * retry row goes straight to it. Coroutines and stored callbacks hold a QPointer, as the sheet may
 * close while they wait.
 */
#include "app/features/scheduling/ui/template_picker.h"

#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/sheet_async_view.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// The hour wraps at 24, so an end past midnight still reads as a clock time: 1320 + 480 = 1800
// minutes gives 1800 / 60 = 30, 30 % 24 = 6, "06:00".
QString templateClock(int minutes) {
  return QStringLiteral("%1:%2").arg((minutes / 60) % 24, 2, 10, QChar('0')).arg(minutes % 60, 2, 10, QChar('0'));
}

}  // namespace

QString templateLine(const ShiftTemplate& t) {
  QStringList parts{templateClock(t.startMinutes) + QStringLiteral(" – ") + templateClock(t.startMinutes + t.lengthMinutes)};
  // A missing or empty title adds no part, so no stray separator is joined in.
  if (t.title && !t.title->isEmpty()) parts << *t.title;
  if (!t.tasks.isEmpty()) parts << QString::number(t.tasks.size()) + QStringLiteral(" ✓");
  return parts.join(QStringLiteral(" · "));
}

TemplatePicker::TemplatePicker(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("template-picker"));
  const AppLocalizations& t = uiTexts(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new GlassSheetHeader({.title = t.schedTemplatesTitle(), .closeKey = QStringLiteral("templates-close")}));
  list_ = new SheetAsyncView(&AppLocalizations::commonSomethingWentWrong,
                             [this] { container_.invalidate(shiftTemplatesProvider); });
  column->addWidget(list_, 1);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  // Run after the assignment because render goes through watch_, which is still null while the
  // scope is being constructed.
  watch_->rebuildNow();
}

void TemplatePicker::render() {
  QPointer<TemplatePicker> self(this);
  list_->setValue<QList<ShiftTemplate>>(watch_->watch(shiftTemplatesProvider), [self](const QList<ShiftTemplate>& all) {
    const AppLocalizations& t = uiTexts(self);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (self->failure_) {
      // Copied out of failure_, since removeNow resets that field before it is done with the
      // template.
      const ShiftTemplate again = self->failure_->second;
      auto* retry = new InlineRetry(t.schedTemplateDeleteFailed(),
                                    [self, again] { if (self) [[maybe_unused]] auto p = self->removeNow(again); },
                                    self->failure_->first, failureReason(t, self->failure_->first));
      retry->setObjectName(QStringLiteral("template-delete-failed"));
      column->addWidget(retry);
    }
    std::vector<QWidget*> rows;
    for (const ShiftTemplate& one : all) {
      // The provider's list still holds a template whose deletion is under way; leaving it out
      // here hides it at once.
      if (self->removing_.contains(one.id)) continue;
      rows.push_back(new FrameRow({.title = one.name,
                                   .line = templateLine(one),
                                   .trailing = new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().muted),
                                   .onTap = [self, one] { if (self) popSheet(self, QVariant::fromValue(one)); },
                                   .onLongPress = [self, one] { if (self) [[maybe_unused]] auto p = self->askRemove(one); },
                                   .key = QStringLiteral("template-") + one.id}));
    }
    // Tests the rows, not the loaded list: with a single template that is being removed, the empty
    // text shows.
    if (rows.empty()) {
      auto* empty = new StyledText(t.schedTemplatesEmpty(), [] { return AppType::style(500, 14, AppTheme::colors().muted); });
      empty->setObjectName(QStringLiteral("templates-empty"));
      empty->setAlignment(Qt::AlignCenter);
      column->addWidget(empty);
    } else {
      column->addWidget(new FrameListCard({.rows = rows}));
    }
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    scroll->setWidget(inner);
    return static_cast<QWidget*>(scroll);
  });
}

QCoro::Task<void> TemplatePicker::askRemove(ShiftTemplate shiftTemplate) {
  QPointer<TemplatePicker> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.schedDeleteTemplateTitle(),
                                        .message = t.schedDeleteTemplateBody(),
                                        .confirmLabel = t.commonDelete(),
                                        .danger = true});
  // The picker can be destroyed while the question stands, so self is tested before the member
  // call.
  const bool sure = co_await std::move(asking);
  if (!sure || !self) co_return;
  co_await removeNow(std::move(shiftTemplate));
}

QCoro::Task<void> TemplatePicker::removeNow(ShiftTemplate shiftTemplate) {
  QPointer<TemplatePicker> self(this);
  pobi::ProviderContainer& c = container_;
  // Hides the row and clears an earlier failure before the request starts, so the list answers at
  // once and a retry does not leave its old error on show.
  removing_.insert(shiftTemplate.id);
  failure_.reset();
  render();
  const SchedulingRepository repo = c.read(schedulingRepositoryProvider);
  try {
    co_await repo.deleteTemplate(shiftTemplate.id);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // Reported even when the picker has gone; only the changes to the list depend on self.
    CrashReporting::report(QStringLiteral("template delete"), failure);
    AppHaptics::failure();
    if (self) {
      self->removing_.remove(shiftTemplate.id);
      self->failure_ = std::pair{failure, shiftTemplate};
      self->render();
    }
    co_return;
  }
  // The id stays in removing_, so the row does not come back if the old list is drawn again before
  // the reload is in.
  if (self) c.invalidate(shiftTemplatesProvider);
}

QCoro::Task<std::optional<ShiftTemplate>> showTemplatePicker(QWidget* context, pobi::ProviderContainer& container) {
  // The type asked for here has to match what a row's tap puts in its QVariant, a ShiftTemplate.
  auto showing = showLiquidGlassSheet<ShiftTemplate>(context, new TemplatePicker(container));
  co_return co_await std::move(showing);
}

}  // namespace app
