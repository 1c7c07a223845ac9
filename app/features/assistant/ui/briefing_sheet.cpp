/*
 * Shows the assistant's two message settings as cards, each a switch with a time row, and stores
 * each change as it is made. A watch scope calls render(), which hands the stored preferences, or
 * the sheet's own newer copy in local_, to the async body that shows the cards. Taps lead to
 * save(), straight from a switch or through pickTime(). save() asks for AI consent first when the
 * briefing is on, then shows the change, writes it, and puts the earlier state back if the write
 * fails. Coroutines hold a QPointer to the sheet, because it can close while they wait.
 */
#include "app/features/assistant/ui/briefing_sheet.h"

#include "app/core/time/icu_patterns.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/assistant/data/assistant_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/time_picker.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/sheet_async_view.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/assistant/ui/ai_consent.h"
#include "app/features/assistant/ui/assistant_canvas.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

// A rounded translucent card: the glyph, title, subtitle and switch; under a hairline, the time row.
class PrefCard : public QWidget {
 public:
  // Read once, in the constructor. The card has no setters, so a changed preference needs a new
  // card, which cards() makes. The on value sets the switch and also decides whether the time row
  // takes taps.
  struct Options {
    LumoGlyph glyph;
    QString title, subtitle;
    bool on = false;
    QString toggleKey, timeKey, timeLabel, timeText;
    std::function<void()> onToggle, onTime;
  };
  // Listens to the card's title and subtitle, not to the card. When one is resized, the height it
  // needs at its new width becomes its minimum height. Comparing with the present minimum ends the
  // round trip, since setting it can cause another resize, and h > 0 leaves out the -1 that Qt
  // gives for a widget without a height for its width. The event is passed on, so the text still
  // handles its own resize.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Resize)
      if (auto* text = dynamic_cast<StyledText*>(watched)) {
        const int h = text->heightForWidth(text->width());
        if (h > 0 && text->minimumHeight() != h) {
          text->setMinimumHeight(h);
          // The sheet's cross-fade holds its view outside any layout: every holder measures again,
          // or a line that wraps at the sheet's width grows past its card.
          for (QWidget* w = this; w; w = w->parentWidget()) w->updateGeometry();
        }
      }
    return QWidget::eventFilter(watched, e);
  }
  explicit PrefCard(Options o) {
    auto* col = new QVBoxLayout(this);
    // No bottom margin here: the time row closes the card, so its press area reaches the lower
    // edge. The 12 under the switch row is that row's own margin.
    col->setContentsMargins(14, 12, 14, 0);
    col->setSpacing(0);
    auto* top = new QWidget;
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 12);
    row->setSpacing(12);
    row->addWidget(new LumoIcon(o.glyph, 18, AppTheme::colors().accent), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    for (StyledText* text : {new StyledText(o.title, [] { return AppType::style(600, 16, {}, 1.3); }),
                             new StyledText(o.subtitle, [] { return AppType::style(400, 13, AppTheme::colors().muted, 1.4); })}) {
      // Wrapped lines take the height their width needs, whatever holds the card.
      text->installEventFilter(this);
      words->addWidget(text);
    }
    row->addLayout(words, 1);
    auto* togglePress = new PressFeedback(new GlassToggle(o.on), PressKind::pill);
    togglePress->setBorderRadius(16);
    togglePress->setObjectName(o.toggleKey);
    togglePress->setAccessibleName(o.title);
    togglePress->setOnTap(o.onToggle);
    row->addWidget(togglePress, 0, Qt::AlignTop);
    col->addWidget(top);
    auto* rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette pal = rule->palette();
    pal.setColor(QPalette::Window, AppTheme::colors().hairline);
    rule->setPalette(pal);
    col->addWidget(rule);
    auto* time = new QWidget;
    time->setFixedHeight(52);
    auto* line = new QHBoxLayout(time);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new StyledText(o.timeLabel, [] { return AppType::style(500, 15, {}, 1.3); }), 1, Qt::AlignVCenter);
    line->addWidget(new StyledText(o.timeText, [] { return AppType::style(600, 15, AppTheme::colors().deepBrass, 1.3); }),
                    0, Qt::AlignVCenter);
    line->addWidget(new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint), 0, Qt::AlignVCenter);
    auto* timePress = new PressFeedback(time, PressKind::row);
    timePress->setObjectName(o.timeKey);
    if (o.on) {
      timePress->setOnTap(o.onTime);
    } else {
      // Off: the time stays visible but dimmed, and does not react.
      timePress->setEnabled(false);
      // The effect dims only the row's content, which takes ownership of it. Disabling the wrapper
      // is what stops the taps.
      auto* dim = new QGraphicsOpacityEffect(time);
      dim->setOpacity(0.45);
      time->setGraphicsEffect(dim);
    }
    col->addWidget(timePress);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Half a pixel in on each side, so the 1 pixel outline lies inside the widget and is not cut
    // at its edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    p.fillPath(card, AppTheme::alpha(AppTheme::colors().surface, 0.72));
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.drawPath(card);
  }
};

// The preferences shown are local_ when it is set, else the provider's value. render() and
// current() both keep to that order; code that read the provider alone would miss a change that
// has not been reloaded yet.
class BriefingSheet : public QWidget {
 public:
  explicit BriefingSheet(pobi::ProviderContainer& container) : container_(container) {
    setObjectName(QStringLiteral("assistant-briefing-sheet"));
    const AppLocalizations& t = AppLocalizations::of(this);
    const auto [col, head] = assistantSheetFrame(this);
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    words->addWidget(assistantSheetTitle(t.assistantSettingsTitle()));
    words->addWidget(new StyledText(t.assistantBriefingSheetSub(), [] { return AppType::style(400, 13, AppTheme::colors().muted, 1.35); }));
    head->addLayout(words, 1);
    pobi::ProviderContainer* c = &container_;
    body_ = new SheetAsyncView({}, [c] { c->invalidate(assistantPrefsProvider); });
    col->addWidget(body_);
    watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
    // The first build is a separate call because render() works through watch_, which is still
    // null while the scope is being constructed.
    watch_->rebuildNow();
  }

 private:
  // The profile is watched for the subscription alone and its value is dropped; save() reads the
  // same provider when it needs the organisation and member ids.
  void render() {
    (void)watch_->watch(profileProvider);
    auto value = watch_->watch(assistantPrefsProvider);
    if (local_) value = pobi::AsyncValue<AssistantPrefs>::data(*local_);
    body_->setValue<AssistantPrefs>(value, [this](const AssistantPrefs& prefs) {
      askIfAlreadyOn(prefs);
      return cards(prefs);
    });
  }

  QWidget* cards(const AssistantPrefs& prefs) {
    const AppLocalizations& t = AppLocalizations::of(this);
    const QString locale = t.localeName();
    // The date is a filler, as only the hour and minute are formatted. In an ICU skeleton "j"
    // stands for the locale's own hour style, so 18:30 reads 6:30 PM in US English and 18:30 in
    // German.
    const auto timeText = [&](int h, int m) { return formatWallSkeleton(WallTime(2000, 1, 1, h, m), QStringLiteral("jm"), locale); };
    QPointer<BriefingSheet> self(this);
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(new PrefCard(
        {.glyph = LumoGlyph::sun, .title = t.assistantBriefingTitle(), .subtitle = t.assistantBriefingSub(),
         .on = prefs.briefingOn, .toggleKey = QStringLiteral("briefing-toggle"), .timeKey = QStringLiteral("briefing-time"),
         .timeLabel = t.assistantBriefingTime(), .timeText = timeText(prefs.briefingHour, prefs.briefingMinute),
         .onToggle = [self, prefs] { if (self) (void)self->save(prefs.copyWith(!prefs.briefingOn)); },
         .onTime = [self, prefs] {
           if (self) (void)self->pickTime(QTime(prefs.briefingHour, prefs.briefingMinute), true);
         }}));
    col->addWidget(new PrefCard(
        {.glyph = LumoGlyph::bellSoft, .title = t.alertsTitle(), .subtitle = t.alertsSub(), .on = prefs.alertsOn,
         .toggleKey = QStringLiteral("alerts-toggle"), .timeKey = QStringLiteral("alerts-time"),
         .timeLabel = t.alertsNotStartedBy(), .timeText = timeText(prefs.alertHour, prefs.alertMinute),
         .onToggle = [self, prefs] {
           // The arguments go by position: alertsOn is the fourth, and the three nullopts before
           // it stand for the briefing fields, which this switch does not touch.
           if (self) (void)self->save(prefs.copyWith(std::nullopt, std::nullopt, std::nullopt, !prefs.alertsOn));
         },
         .onTime = [self, prefs] { if (self) (void)self->pickTime(QTime(prefs.alertHour, prefs.alertMinute), false); }}));
    return box;
  }

  [[nodiscard]] AssistantPrefs current() const {
    if (local_) return *local_;
    const auto value = container_.read(assistantPrefsProvider);
    return value.valueOrNull() ? *value.valueOrNull() : AssistantPrefs{};
  }

  // Asks for a time and saves it. The preferences are read after the picker closes, so the save
  // starts from the newest state and not from the one the card was built with. The briefing flag
  // picks the pair to replace: 07:30 with briefing false sets alertHour 7 and alertMinute 30 and
  // leaves the briefing time alone.
  QCoro::Task<void> pickTime(QTime initial, bool briefing) {
    QPointer<BriefingSheet> self(this);
    const AppLocalizations& t = AppLocalizations::of(this);
    auto picking = showGlassTimePicker(this, t.assistantSettingsTitle(), initial,
                                       briefing ? t.assistantBriefingTitle() : t.alertsNotStartedBy());
    const std::optional<QTime> picked = co_await std::move(picking);
    if (!self || !picked) co_return;
    const AssistantPrefs now = current();
    auto saving = save(briefing ? now.copyWith(std::nullopt, picked->hour(), picked->minute())
                                : now.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, picked->hour(),
                                               picked->minute()));
    co_await std::move(saving);
  }

  // Stores a whole set of preferences, not a single field, so callers pass a full copy with their
  // change applied. Without a loaded profile it ends silently, as the write needs both ids.
  QCoro::Task<void> save(AssistantPrefs prefs) {
    QPointer<BriefingSheet> self(this);
    const AppLocalizations& t = AppLocalizations::of(this);
    const auto profile = container_.read(profileProvider);
    const ProfileValue* me = profile.valueOrNull();
    if (!me || !*me) co_return;
    const QString orgId = (*me)->orgId(), memberId = (*me)->id();
    // Asked for any save with the briefing on, also when only the alerts or a time changed.
    // Nothing has been shown or written yet, so a no or a failure leaves the sheet as it was.
    // Being offline is told to the user but not sent as a crash report.
    if (prefs.briefingOn) {
      bool agreed = false;
      try {
        auto asking = ensureAiConsent(this, container_);
        agreed = co_await std::move(asking);
      } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!AppErrorState::looksOffline(failure)) CrashReporting::report(QStringLiteral("ai consent"), failure);
        if (self) AppFeedback::failure(this, failure, t.aiConsentFailed());
        co_return;
      }
      if (!agreed || !self) co_return;
    }
    // The earlier local_ may be empty, and restoring that emptiness makes the sheet follow the
    // provider again after a failed write.
    const std::optional<AssistantPrefs> before = local_;
    local_ = prefs;
    watch_->rebuildNow();
    // Held as a local reference so that the refresh after the await does not go through this
    // sheet, which may be closed by then. The write and the refresh still finish; only the
    // messages and the rollback need the sheet.
    pobi::ProviderContainer& c = container_;
    try {
      auto saving = c.read(assistantRepositoryProvider).savePrefs(prefs, orgId, memberId);
      co_await std::move(saving);
      c.invalidate(assistantPrefsProvider);
      if (self) AppFeedback::success(this, t.assistantBriefingSaved());
    } catch (...) {
      CrashReporting::report(QStringLiteral("assistant prefs save"), std::current_exception());
      if (!self) co_return;
      local_ = before;
      watch_->rebuildNow();
      AppFeedback::error(this, t.assistantBriefingSaveFailed());
    }
  }

  // A briefing stored on without consent on record asks once per opening; a no switches it off.
  void askIfAlreadyOn(const AssistantPrefs& prefs) {
    if (asked_ || !prefs.briefingOn) return;
    asked_ = true;
    QPointer<BriefingSheet> self(this);
    // Called while the body is being built, so the question waits for the next turn of the event
    // loop instead of opening in the middle of a build. asked_ is set before that, and a rebuild
    // in between does not queue a second one.
    QTimer::singleShot(0, this, [self, prefs] {
      if (self) (void)self->confirmAlreadyOn(prefs);
    });
  }

  // A no saves the preferences with the briefing off, and save() skips its own consent step for
  // those, so the user is not asked twice. A failed question changes nothing and leaves the
  // briefing on.
  QCoro::Task<void> confirmAlreadyOn(AssistantPrefs prefs) {
    QPointer<BriefingSheet> self(this);
    try {
      auto asking = ensureAiConsent(this, container_);
      const bool agreed = co_await std::move(asking);
      if (agreed || !self) co_return;
      prefs.briefingOn = false;
      auto saving = save(prefs);
      co_await std::move(saving);
    } catch (...) {
      const std::exception_ptr failure = std::current_exception();
      if (!AppErrorState::looksOffline(failure)) CrashReporting::report(QStringLiteral("ai consent"), failure);
    }
  }

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  SheetAsyncView* body_ = nullptr;
  // Empty until the first save gets past consent. It stays set after a successful write, so the
  // cards do not fall back to old values while the provider reloads.
  std::optional<AssistantPrefs> local_;
  bool asked_ = false;
};

}  // namespace

void showBriefingSheet(QWidget* context, pobi::ProviderContainer& container) {
  (void)showLiquidGlassSheetResult(context, new BriefingSheet(container));
}

}  // namespace app
