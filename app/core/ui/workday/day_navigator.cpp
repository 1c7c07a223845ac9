/*
 * Builds a bar with a date block, two step buttons and a refresh button, in one of two looks. All
 * its content is made in rebuild(), which reads the stored options, the look and the current
 * language. New options, a changed look and a language change each lead there, and nothing is
 * patched in place. The callbacks are copied into the buttons, so a tap does not go back to the
 * stored options.
 */
#include "app/core/ui/workday/day_navigator.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/calendar_rules.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

// A round icon button with a tooltip; greyed and inert without an action.
PressFeedback* iconButton(LumoGlyph glyph, double size, QColor color, const QString& tooltip,
                          std::function<void()> action, int box = 40) {
  class Face : public QWidget {
   public:
    // The enabled colour is fixed when the button is built, while the disabled grey is looked up
    // at each paint.
    Face(LumoGlyph g, double s, QColor c, int b) : g_(g), s_(s), c_(c) { setFixedSize(b, b); }
    bool enabled = true;

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      LumoIcon::paint(p, rect(), g_, enabled ? c_ : AppTheme::colors().disabledText, s_, std::nullopt,
                      layoutDirection());
    }

   private:
    LumoGlyph g_;
    double s_;
    QColor c_;
  };
  auto* face = new Face(glyph, size, color, box);
  // Must come before the move below, after which `action` no longer tells whether there was one.
  face->enabled = bool(action);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setOnTap(std::move(action));
  press->setToolTip(tooltip);
  press->setAccessibleName(tooltip);
  press->setBorderRadius(box / 2.0);
  return press;
}

// The phone bar: white, radius 12, soft shadow and a hairline border.
class PhoneBar : public QWidget {
 public:
  // The shadow is cast with the same radius of 12 that paintEvent fills, so the two outlines
  // match; change them together.
  PhoneBar() { ShadowUnderlay::castSoft(this, 12, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.05), {0, 1}, 3, 0}}); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    fillRounded(p, rect(), 12, c.surface);
    // Half a pixel of inset keeps a one-pixel line centred on this edge inside the widget, and the
    // radius shrinks by the same half, from 12 to 11.5.
    strokeRounded(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, c.hairline, 1);
  }
};

// A circle only at the 46 by 46 that rebuild() gives it, because the radius of 23 is half of that
// side.
class RefreshCircle : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    fillRounded(p, rect(), 23, c.surface);
    strokeRounded(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22.5, c.hairline, 1);
  }
};

}  // namespace

DayNavigator::DayNavigator(DayNavigatorOptions options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(QStringLiteral("day-navigator"));
  // The layout has to exist before rebuild(), which adds the body to it.
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  desktop_ = pobi::Desktop::of(this);
  rebuild();
}

void DayNavigator::setOptions(DayNavigatorOptions options) {
  o_ = std::move(options);
  rebuild();
}

// False on the latest day itself and after it. An unset `latest` orders before every valid day, so
// it also keeps the forward step off.
bool DayNavigator::canGoForward() const { return o_.day < o_.latest; }

QString DayNavigator::dateLine() const {
  // Without localisations the date is still formatted, with English names.
  const AppLocalizations* texts = AppLocalizations::maybeOf(this);
  return formatWallPattern(WallTime(o_.day), QStringLiteral("EEE d MMM"),
                           texts ? texts->localeName() : QStringLiteral("en"));
}

QString DayNavigator::relativeText() const {
  return relativeDayText(daysFromToday(o_.day, o_.today), AppLocalizations::of(this));
}

// Replaces the whole body, so pointers taken earlier from the button accessors are out of date
// afterwards and must be fetched again.
void DayNavigator::rebuild() {
  // Deletion waits for the event loop, because a tap on one of these buttons may call setOptions()
  // and land here while the button is still handling that tap.
  if (body_) body_->deleteLater();
  const AppLocalizations& t = AppLocalizations::of(this);
  const AppColorRoles& c = AppTheme::colors();
  auto stepBy = [this](int days) {
    // Holds its own copy of the callback rather than `this`, so replacing o_ during the call does
    // not touch the function being run. Without a callback a tap does nothing, though the button
    // is not greyed.
    return [step = o_.step, days] {
      if (step) step(days);
    };
  };
  // Captured by value below, since the style is asked for again long after this call has returned.
  // The accent for today is used in the phone look; the desktop line stays muted.
  const bool isToday = o_.day == o_.today;
  auto* title = new QWidget;
  auto* lines = new QVBoxLayout(title);
  lines->setContentsMargins(0, 0, 0, 0);
  StyledText* date;
  StyledText* relative;
  if (desktop_) {
    date = new StyledText(dateLine(), [] { return AppType::style(600, 24, {}, {}, -0.4); });
    date->setNoWrap(true);
    relative = new StyledText(relativeText(), [] { return AppType::style(500, 13.5, AppTheme::colors().muted); });
    relative->setNoWrap(true);
    lines->setSpacing(0);
  } else {
    date = new StyledText(dateLine(), [] { return AppType::style(600, 15.5, {}, 1.2); });
    // The phone look scales a long date down to the space between the arrows, where the desktop
    // look cuts it with an ellipsis.
    date->setShrinkToFit(true);
    date->setAlignment(Qt::AlignCenter);
    relative = new StyledText(relativeText(), [isToday] {
      return AppType::style(600, 12, isToday ? AppTheme::colors().accent : AppTheme::colors().muted, 1.2);
    });
    relative->setShrinkToFit(true);
    relative->setAlignment(Qt::AlignCenter);
    lines->setSpacing(1);
  }
  date->setObjectName(QStringLiteral("day-navigator-date"));
  relative->setObjectName(QStringLiteral("day-navigator-relative"));
  lines->addWidget(date);
  lines->addWidget(relative);
  // The title block looks pressed when pressed and does nothing.
  auto* titlePress = new PressFeedback(title, PressKind::pill);
  titlePress->setFeedbackOnly(true);
  titlePress->setActiveWhenWatching(true);
  // Keeps keyboard focus from stopping at a block that has no action.
  titlePress->setFocusPolicy(Qt::NoFocus);

  const double chevron = desktop_ ? 16 : 18;
  previous_ = iconButton(LumoGlyph::chevronBack, chevron, c.softInk, t.dayPrevious(), stepBy(-1));
  previous_->setObjectName(QStringLiteral("day-navigator-previous"));
  // On the latest day the function is empty, which iconButton turns into the grey face. Both
  // branches are spelled as std::function because the conditional needs one common type.
  next_ = iconButton(LumoGlyph::chevronNext, chevron, c.softInk, t.dayNext(),
                     canGoForward() ? std::function<void()>(stepBy(1)) : std::function<void()>());
  next_->setObjectName(QStringLiteral("day-navigator-next"));
  // The wrapper itself is never empty, so the refresh button keeps its accent colour even when no
  // callback was given.
  auto refresh = [r = o_.refresh] {
    if (r) r();
  };

  body_ = new QWidget;
  auto* row = new QHBoxLayout(body_);
  row->setContentsMargins(0, 0, 0, 0);
  if (desktop_) {
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("day-navigator-bar"));
    auto* g = new QHBoxLayout(group);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(4);
    g->addWidget(previous_, 0, Qt::AlignVCenter);
    g->addWidget(titlePress, 1);
    g->addWidget(next_, 0, Qt::AlignVCenter);
    row->addWidget(group, 1);
    refresh_ = iconButton(LumoGlyph::refreshArc, 18, c.accent, t.commonRefresh(), refresh);
    row->addWidget(refresh_, 0, Qt::AlignVCenter);
  } else {
    auto* bar = new PhoneBar;
    bar->setObjectName(QStringLiteral("day-navigator-bar"));
    bar->setMinimumHeight(56);
    auto* b = new QHBoxLayout(bar);
    b->setContentsMargins(4, 0, 4, 0);
    b->setSpacing(0);
    b->addWidget(previous_, 0, Qt::AlignVCenter);
    b->addWidget(titlePress, 1, Qt::AlignVCenter);
    b->addWidget(next_, 0, Qt::AlignVCenter);
    row->addWidget(bar, 1);
    row->addSpacing(10);
    auto* circle = new RefreshCircle;
    circle->setFixedSize(46, 46);
    auto* inner = new QVBoxLayout(circle);
    // 46 less 3 on each side leaves 40, exactly the default box of iconButton.
    inner->setContentsMargins(3, 3, 3, 3);
    refresh_ = iconButton(LumoGlyph::refreshArc, 19, c.accent, t.commonRefresh(), refresh);
    inner->addWidget(refresh_);
    row->addWidget(circle, 0, Qt::AlignVCenter);
  }
  refresh_->setObjectName(QStringLiteral("day-navigator-refresh"));
  layout()->addWidget(body_);
  built_ = true;
}

void DayNavigator::resizeEvent(QResizeEvent*) {
  const bool desktop = pobi::Desktop::of(this);
  // Most resizes keep the look, and rebuilding on each would throw away the buttons for nothing.
  // desktop_ is set before rebuild(), which reads it, and a resize caused by the rebuild then
  // finds no difference.
  if (desktop != desktop_) {
    desktop_ = desktop;
    rebuild();
  }
}

void DayNavigator::showEvent(QShowEvent*) {
  // The look may have changed while the widget was hidden without its size changing, so it is
  // compared here as well.
  const bool desktop = pobi::Desktop::of(this);
  if (desktop != desktop_) {
    desktop_ = desktop;
    rebuild();
  }
}

void DayNavigator::changeEvent(QEvent* e) {
  // The date, the tooltips and the accessible names are plain strings fetched during the build, so
  // a new language needs new widgets.
  if (e->type() == QEvent::LanguageChange) rebuild();
  QWidget::changeEvent(e);
}

}  // namespace app
