/*
 * Builds a card with two buttons and shows it only while the account's sign-in ways call for it
 * and the user has not put it off. The constructor leaves the card hidden; attach() then finds the
 * providers, reads the stored snooze time and subscribes, and refresh() sets the visibility on
 * each change. If no container was passed in, attaching waits for the first show event. later()
 * hides the card at once and stores when the snooze ends.
 */
#include "app/core/widgets/auth/username_nudge_banner.h"

#include "app/core/session/app_providers.h"
#include "app/core/widgets/auth/add_number_pages.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/sign_in_ways.h"
#include "app/core/data/providers_of.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/prefs/prefs.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

// An empty optional counts as no, so nothing is shown without known sign-in ways.
bool nudgeWanted(const std::optional<SignInWays>& ways) {
  return ways && ways->usernameOnly && !ways->confirmedPhone && !ways->google && !ways->apple;
}

namespace {

class Well : public QWidget {
 public:
  Well() { setFixedSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, rect(), 12, AppTheme::colors().warmWell);
    LumoIcon::paint(p, QRectF(10, 10, 20, 20), LumoGlyph::phone, AppTheme::colors().accent, 20);
  }
};

}  // namespace

UsernameNudgeBanner::UsernameNudgeBanner(pobi::ProviderContainer* container, QWidget* parent)
    : QWidget(parent), container_(container) {
  const AppLocalizations& t = uiTexts(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 12);
  card_ = new QWidget;
  card_->setObjectName(QStringLiteral("username-nudge"));
  auto* col = new QVBoxLayout(card_);
  col->setContentsMargins(14, 14, 14, 14);
  col->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  head->addWidget(new Well, 0, Qt::AlignTop);
  auto* words = new QVBoxLayout;
  words->setSpacing(3);
  words->addWidget(new StyledText(t.usernameNudgeTitle(), [] { return AppType::style(600, 16); }));
  words->addWidget(new StyledText(t.usernameNudgeBody(), [] { return AppType::style(400, 14, AppTheme::colors().muted, 1.4); }));
  head->addLayout(words, 1);
  col->addLayout(head);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  GlassSheetButton::Options add;
  add.label = t.usernameNudgeAction();
  add.primary = true;
  add.glyph = LumoGlyph::phone;
  add.key = QStringLiteral("username-nudge-add");
  add.onPressed = [this] { showAddNumber(this); };
  GlassSheetButton::Options later;
  later.label = t.usernameNudgeLater();
  later.key = QStringLiteral("username-nudge-later");
  // The explicit this-> is needed because the local options object named later hides the method.
  later.onPressed = [this] { this->later(); };
  buttons->addWidget(new GlassSheetButton(add), 62);
  buttons->addWidget(new GlassSheetButton(later), 38);
  col->addLayout(buttons);
  outer->addWidget(card_);
  paintBehind(card_, [](QPainter& p, QWidget& w) {
    const AppColorRoles& c = AppTheme::colors();
    const QRectF box = QRectF(w.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, box, 20, c.surface);
    strokeRounded(p, box, 20, c.hairline, 1);
  });
  ShadowUnderlay::castSoft(card_, 20, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.06), {0, 3}, 14, 0}});
  // The banner itself stays in the page (taking no room) so it hears when it is shown.
  card_->setVisible(false);
  // The gap of 12 below belongs to a visible card only; refresh() and later() keep to the same
  // rule.
  outer->setContentsMargins(0, 0, 0, 0);
  if (container_) attach();
}

UsernameNudgeBanner::~UsernameNudgeBanner() = default;

// One entry per user, so a snooze does not carry over to another account on the device. The value
// is the end time in milliseconds.
QString UsernameNudgeBanner::prefKey(const QString& userId) { return QStringLiteral("username_nudge_until_") + userId; }

void UsernameNudgeBanner::showEvent(QShowEvent*) { attach(); }

// Takes effect once. If the providers cannot be found, attached_ stays false and the next show
// event tries again.
void UsernameNudgeBanner::attach() {
  if (attached_) return;
  if (!container_) {
    try {
      container_ = &ProvidersOf::providers(this);
    } catch (...) {
      return;
    }
  }
  attached_ = true;
  // Read before subscribing, because refresh() depends on snoozed_. If reading fails, the user
  // counts as not snoozed.
  try {
    const auto uid = container_->read(currentUserIdProvider);
    pobi::Prefs* prefs = container_->read(sharedPreferencesProvider);
    if (uid && prefs)
      if (const auto until = prefs->getInt(prefKey(*uid))) snoozed_ = pobi::Clock::instance().nowMs() < *until;
  } catch (...) {
  }
  ways_ = std::make_unique<pobi::Subscription>(container_->listen(signInWaysProvider, [this] { refresh(); }, true));
}

void UsernameNudgeBanner::refresh() {
  const bool shown = !snoozed_ && nudgeWanted(container_->read(signInWaysProvider));
  card_->setVisible(shown);
  layout()->setContentsMargins(0, 0, 0, shown ? 12 : 0);
}

// Hides first and stores afterwards, so the card stays away for this widget's lifetime even if
// storing fails. Pressed at 1,000,000 ms, it stores 605,800,000, seven days on.
void UsernameNudgeBanner::later() {
  snoozed_ = true;
  card_->setVisible(false);
  layout()->setContentsMargins(0, 0, 0, 0);
  if (!container_) return;
  try {
    const auto uid = container_->read(currentUserIdProvider);
    pobi::Prefs* prefs = container_->read(sharedPreferencesProvider);
    if (uid && prefs) prefs->setInt(prefKey(*uid), pobi::Clock::instance().nowMs() + kSnoozeMs);
  } catch (...) {
  }
}

// Asks for the card's own hidden flag, so the answer does not depend on the parents being on
// screen.
bool UsernameNudgeBanner::cardShown() const { return !card_->isHidden(); }

void UsernameNudgeBanner::paintEvent(QPaintEvent*) {}

}  // namespace app
