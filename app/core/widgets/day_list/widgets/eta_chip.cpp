/*
 * Builds a small pill once, in its constructor, from the value and callback it is given: a time, a
 * prompt to set one, or nothing. A tap opens the time sheet and a long press clears. Both only
 * report through the callback and leave value_ as it was, so showing a new time takes a new chip.
 */
#include "app/core/widgets/day_list/widgets/eta_chip.h"

#include "app/core/widgets/day_list/widgets/eta_time_sheet.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/day_list_look.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>

namespace app {

namespace L = DayListLook;

QString EtaChip::format(const QTime& time) { return twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute()); }

EtaChip::EtaChip(std::optional<QTime> value, OnChanged onChanged, QWidget* parent)
    : QWidget(parent), value_(value), onChanged_(std::move(onChanged)) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  if (!value_ && !onChanged_) {
    hide();  // nothing to show and nothing to do: no space taken
    return;
  }
  const AppLocalizations& t = uiTexts(this);
  auto* face = new QWidget;
  auto* row = new QHBoxLayout(face);
  const QColor muted = AppTheme::colors().muted;
  if (value_) {
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(5);
    row->addWidget(new LumoIcon(LumoGlyph::clock, 13, L::accent()));
    auto* time = new StyledText(format(*value_), [] {
      TextStyle s = AppType::style(600, 13);
      s.tabularFigures = true;
      return s;
    });
    row->addWidget(time);
    face->setAutoFillBackground(false);
    face->setStyleSheet(QString());
  } else {
    row->setContentsMargins(10, 0, 12, 0);
    row->setSpacing(6);
    face->setFixedHeight(L::kEtaPillHeight);
    row->addWidget(new LumoIcon(LumoGlyph::clockPlain, 14, muted));
    row->addWidget(new StyledText(t.etaSet(), [muted] { return AppType::style(500, 13, muted); }));
  }
  if (!onChanged_) {
    setObjectName(QStringLiteral("eta-readonly"));
    outer->addWidget(face);
  } else {
    press_ = new PressFeedback(face, PressKind::pill);
    press_->setObjectName(value_ ? QStringLiteral("eta-chip") : QStringLiteral("eta-set"));
    // The QCoro task starts running at the call and goes on after its handle is dropped here.
    press_->setOnTap([this] { [[maybe_unused]] auto picking = pick(); });
    if (value_) {
      press_->setToolTip(t.etaClear());
      press_->setOnLongPress([this] { clear(); });
    }
    outer->addWidget(press_);
  }
  // The set time sits on a warm tint.
  if (value_) {
    face->setAttribute(Qt::WA_StyledBackground, true);
    face->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px;").arg(L::chipTint().name()));
  }
  setAccessibleName(value_ ? format(*value_) : t.etaSet());
}

// An empty optional is the callback's signal for a cleared time.
void EtaChip::clear() {
  if (!onChanged_ || !value_) return;
  AppHaptics::tick();
  onChanged_(std::nullopt);
}

QCoro::Task<void> EtaChip::pick() {
  QPointer<EtaChip> self(this);
  // Copied before the wait because the chip may be destroyed while the sheet is open; nothing
  // after the co_await touches a member.
  OnChanged changed = onChanged_;
  auto awaiting1 = showEtaTimeSheet(this, value_);
  const std::optional<QTime> picked = co_await std::move(awaiting1);
  // Leaving the sheet without a time has to stop here, as passing the empty result on would clear
  // the time.
  if (!picked) co_return;
  AppHaptics::tick();
  if (changed) changed(picked);
}

}  // namespace app
