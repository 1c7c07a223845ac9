/*
 * Shows the member's own avatar as a button and, on a tap, a sheet to switch between active and
 * away, set a status, pause notifications or turn message translation on. A door row does no work
 * itself: it closes the sheet with a MeAction, and showChatMeSheet then acts on it or opens the
 * next sheet. Answers from sheets end in writePresence, which invalidates profileProvider on
 * success; ChatMeButton watches that provider and so draws itself again. The coroutines hold the
 * calling widget in a QPointer and test it after a sheet closes, but keep the container by
 * reference, so the container has to outlive them.
 */
#include "app/features/chat/ui/chat_me_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/chat/data/chat_presence.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/orgs/switch_org.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/chip_strip.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/chat/data/translation.h"
#include "app/features/chat/ui/presence_widgets.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// Travels through the sheet's route result as an int and is cast back in showChatMeSheet, so both
// ends must keep to these values.
enum class MeAction { toggleAway, status, pause };

// Shared by the avatar in the sheet and the one in ChatMeButton, so that both show the same dot.
const QColor kMeDot(169, 120, 58);

// Two things can be absent: the provider may have no value yet, and the value it has may hold no
// profile. Both give nullopt, and the callers then open nothing. The result is a copy, so it stays
// as it was while a sheet is open even if the provider reloads.
std::optional<Profile> profileNow(pobi::ProviderContainer& c) {
  const auto loaded = c.read(profileProvider);
  const ProfileValue* value = loaded.valueOrNull();
  if (!value || !*value) return std::nullopt;
  return **value;
}

// Asks how long to pause and writes the end of the pause. The profile and the organisation name
// are taken by value because the coroutine still needs them, or may be suspended, after the
// caller's own copies could have changed. Closing the menu without a choice writes nothing.
QCoro::Task<void> pickPause(QWidget* context, pobi::ProviderContainer& container, Profile me,
                            std::optional<QString> orgName) {
  QPointer<QWidget> view(context);
  const AppLocalizations& t = uiTexts(context);
  // Turning the pause off is offered only while one is running; a pause that activePauseUntil no
  // longer reports leaves the menu with its four durations.
  const bool paused = activePauseUntil(me, pobi::Instant::nowOn(container.clock())).has_value();
  std::vector<SheetMenuEntry<PauseOption>> entries{
      {.value = PauseOption::in30Minutes, .label = t.chatClearIn30Min(), .glyph = LumoGlyph::timer, .key = QStringLiteral("chat-pause-30")},
      {.value = PauseOption::in1Hour, .label = t.chatClearIn1Hour(), .glyph = LumoGlyph::timer, .key = QStringLiteral("chat-pause-60")},
      {.value = PauseOption::untilTomorrow, .label = t.chatPauseUntilTomorrow(), .glyph = LumoGlyph::sun,
       .key = QStringLiteral("chat-pause-tomorrow")},
      {.value = PauseOption::forGood, .label = t.chatPauseForever(), .glyph = LumoGlyph::circleSlash,
       .key = QStringLiteral("chat-pause-forever")}};
  if (paused)
    entries.push_back({.value = PauseOption::off, .label = t.chatPauseTurnOff(), .glyph = LumoGlyph::bell,
                       .key = QStringLiteral("chat-pause-off")});
  auto asking = showSheetMenu(context, std::move(entries), orgName ? t.chatPauseInOrg(*orgName) : t.chatPauseNotifications());
  const std::optional<PauseOption> picked = co_await std::move(asking);
  if (!picked || !view) co_return;
  // The clock is read again here, after the menu has closed, so a duration counts from the choice
  // and not from the opening. A menu opened at 10:00 and answered at 10:05 passes 10:05 as the
  // present moment. The viewer's zone goes along because "until tomorrow" depends on where the day
  // ends.
  const std::optional<pobi::Instant> end =
      pauseUntilFor(*picked, pobi::Instant::nowOn(container.clock()), viewerZoneOf(&me));
  const auto repo = container.read(presenceRepositoryProvider);
  // The repository and the end are captured by value, as the function is stored and run inside
  // another coroutine.
  auto writing = writePresence(view, container, [repo, end]() { return repo->pauseUntil(end); });
  (void)co_await std::move(writing);
}

// The status sheet: presets, an emoji and a text, when it clears, and clearing it.
class StatusSheet : public QWidget {
 public:
  // Builds the whole sheet from the given emoji and text; active adds the button that clears the
  // present status. The sheet writes nothing itself: it closes with a list that showStatusSheet
  // reads.
  StatusSheet(std::optional<QString> emoji, QString text, bool active) {
    setObjectName(QStringLiteral("chat-status-sheet"));
    const AppLocalizations& t = uiTexts(this);
    QPointer<StatusSheet> self(this);
    auto* presets = new QWidget;
    auto* pw = new QHBoxLayout(presets);
    pw->setContentsMargins(0, 0, 0, 0);
    pw->setSpacing(8);
    const struct {
      const char* emoji;
      QString text;
    } list[] = {{"🏖", t.chatStatusPresetHoliday()}, {"🤒", t.chatStatusPresetSick()},
                {"🚗", t.chatStatusPresetDriving()}, {"📞", t.chatStatusPresetMeeting()}};
    for (const auto& preset : list) {
      const QString e = QString::fromUtf8(preset.emoji);
      const QString words = preset.text;
      // A preset replaces what is in both boxes but leaves the chosen clearing time alone.
      pw->addWidget(new FilterPill({.fit = true, .label = e + QLatin1Char(' ') + words, .onTap = [self, e, words] {
                                      if (!self) return;
                                      self->emoji_->setText(e);
                                      self->text_->setText(words);
                                    }}));
    }
    pw->addStretch(1);
    auto* strip = new ChipStrip(presets);
    auto* boxes = new QWidget;
    auto* bh = new QHBoxLayout(boxes);
    bh->setContentsMargins(0, 0, 0, 0);
    bh->setSpacing(8);
    emoji_ = new GlassTextBox({.maxLength = 2, .textAlign = Qt::AlignCenter, .initial = emoji.value_or(QString()),
                               .hint = storedWords(QStringLiteral("🙂")), .fieldKey = QStringLiteral("chat-status-emoji"),
                               .capitalization = Capitalization::sentences});
    emoji_->setFixedWidth(72);
    text_ = new GlassTextBox({.maxLength = 60, .initial = text, .hint = &AppLocalizations::chatStatusTextHint,
                              .autofocus = true, .fieldKey = QStringLiteral("chat-status-text"),
                              .capitalization = Capitalization::sentences});
    // Typing can turn the text from empty to filled or back, which decides whether Save does
    // anything, so each edit runs refresh.
    connect(text_, &GlassEntry::edited, this, [this] { refresh(); });
    bh->addWidget(emoji_);
    bh->addWidget(text_, 1);
    auto* clearLabel = new StyledText(t.chatStatusClearAfter().toUpper(),
                                      [] { return AppType::style(600, 12, AppTheme::colors().faint, {}, 0.8); });
    clears_ = new QWidget;
    new QHBoxLayout(clears_);
    clears_->layout()->setContentsMargins(0, 0, 0, 0);
    clears_->layout()->setSpacing(8);
    // Made without a press handler; refresh supplies one once there is text to save.
    save_ = new GlassSheetButton({.label = t.commonSave(), .primary = true, .key = QStringLiteral("chat-status-save")});
    // refresh reads text_ and fills clears_ and save_, so this first call has to come after all
    // three are made.
    refresh();
    std::vector<QWidget*> children{strip, boxes, clearLabel, new ChipStrip(clears_)};
    if (active) {
      auto* clear = new InkPillButton({.glyph = LumoGlyph::close, .label = t.chatStatusClearAction(),
                                       .onTap = [self] { if (self) (void)self->askClear(); }, .height = 40, .light = true,
                                       .danger = true});
      clear->setObjectName(QStringLiteral("chat-status-clear"));
      auto* centre = new QWidget;
      auto* ch = new QHBoxLayout(centre);
      ch->setContentsMargins(0, 0, 0, 0);
      ch->addStretch(1);
      ch->addWidget(clear);
      ch->addStretch(1);
      children.push_back(centre);
    }
    auto* foot = new QWidget;
    auto* fh = new QHBoxLayout(foot);
    fh->setContentsMargins(0, 0, 0, 0);
    fh->setSpacing(10);
    fh->addWidget(new GlassSheetButton({.label = t.commonCancel(), .onPressed = [self] { if (self) popSheet(self); },
                                        .key = QStringLiteral("chat-status-cancel")}),
                  1);
    fh->addWidget(save_, 1);
    auto* sheet = new GlassFullSheet({.header = new GlassSheetHeader({.title = t.chatSetStatus(),
                                                                      .closeKey = QStringLiteral("chat-status-close")}),
                                      .children = children,
                                      .foot = foot});
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(sheet);
  }

 private:
  // Makes the clearing pills anew, since the selected mark is given to a pill when it is built,
  // and then sets Save to match the text. Runs at construction, on an edit and on a tap on a pill.
  void refresh() {
    const AppLocalizations& t = uiTexts(this);
    QPointer<StatusSheet> self(this);
    QLayout* row = clears_->layout();
    while (QLayoutItem* item = row->takeAt(0)) {
      // The tap that led here may come from one of these very pills, whose onTap is still running.
      // deleteLater keeps the pill alive until control is back in the event loop; a direct delete
      // would destroy it in the middle of its own handler.
      if (item->widget()) item->widget()->deleteLater();
      // takeAt hands the layout item over to the caller, and deleting the item does not delete its
      // widget, so the two are disposed of separately.
      delete item;
    }
    const struct {
      StatusClearOption option;
      QString label;
      const char* key;
    } options[] = {{StatusClearOption::in30Minutes, t.chatClearIn30Min(), "30"},
                   {StatusClearOption::in1Hour, t.chatClearIn1Hour(), "60"},
                   {StatusClearOption::today, t.pickerToday(), "today"},
                   {StatusClearOption::thisWeek, t.chatClearThisWeek(), "week"},
                   {StatusClearOption::never, t.chatClearNever(), "never"}};
    for (const auto& o : options) {
      const StatusClearOption option = o.option;
      auto* pill = new FilterPill({.fit = true, .label = o.label, .selected = clear_ == option, .onTap = [self, option] {
                                     if (!self) return;
                                     // clear_ must change before refresh, which compares it with
                                     // each option to find the pill to mark.
                                     self->clear_ = option;
                                     self->refresh();
                                   }});
      pill->setObjectName(QStringLiteral("chat-status-clear-") + QString::fromLatin1(o.key));
      row->addWidget(pill);
    }
    clears_->adjustSize();
    // Text is what makes a status savable: three spaces trim to nothing and leave Save without a
    // handler, and so does an emoji on its own.
    const bool can = !text_->text().trimmed().isEmpty();
    save_->setOptions({.label = t.commonSave(),
                       .onPressed = can ? std::function<void()>([self] { if (self) self->save(); }) : std::function<void()>(),
                       .primary = true,
                       .key = QStringLiteral("chat-status-save")});
  }

  // Closes the sheet with four entries in a fixed order: "set", the emoji, the text and the
  // clearing option as an int. Emoji "🚗" with text " Driving " and the starting option gives
  // "set", "🚗", "Driving", int(today). A missing emoji travels as an empty string, which
  // showStatusSheet turns back into nullopt.
  void save() {
    const QString emoji = emoji_->text().trimmed();
    const StatusDraft draft{emoji.isEmpty() ? std::nullopt : std::optional(emoji), text_->text().trimmed(), clear_};
    popSheet(this, QVariant::fromValue(QVariantList{QStringLiteral("set"), draft.emoji.value_or(QString()), draft.text,
                                                    int(draft.clear)}));
  }

  // Confirms first, then closes the sheet with the single entry "clear". Saying no leaves the
  // sheet open with whatever was typed.
  QCoro::Task<void> askClear() {
    QPointer<StatusSheet> self(this);
    const AppLocalizations& t = uiTexts(this);
    auto asking = showSheetConfirm(this, {.title = t.chatStatusClearTitle(),
                                          .message = t.chatStatusClearBody(),
                                          .confirmLabel = t.chatStatusClearAction(),
                                          .danger = true});
    // The await stands left of && so that self is tested after the confirmation has ended; the
    // sheet may have gone away in the meantime.
    if (co_await std::move(asking) && self) popSheet(self, QVariant::fromValue(QVariantList{QStringLiteral("clear")}));
  }

  GlassTextBox* emoji_;
  GlassTextBox* text_;
  QWidget* clears_;
  GlassSheetButton* save_;
  // The option whose pill is marked when the sheet opens, whether or not a status is active.
  StatusClearOption clear_ = StatusClearOption::today;
};

}  // namespace

// Runs one presence write and answers whether it succeeded. A failure is reported in either case,
// but shown to the member only if the widget still exists. The write function is taken by value,
// so its captures live in this coroutine's frame until the write has finished.
QCoro::Task<bool> writePresence(QWidget* context, pobi::ProviderContainer& container,
                                std::function<QCoro::Task<void>()> write) {
  QPointer<QWidget> view(context);
  // Fetched before the first suspension, while the context is sure to exist; afterwards it may be
  // gone.
  const QString failed = uiTexts(context).chatPresenceSaveFailed();
  // Calling write lies inside the try as well as awaiting it, so an exception thrown before the
  // task is even returned is handled the same way.
  try {
    auto writing = write();
    co_await std::move(writing);
  } catch (...) {
    CrashReporting::report(QStringLiteral("chat presence write"), std::current_exception());
    if (view) AppFeedback::error(view, failed);
    co_return false;
  }
  // Comes after the awaited write, so that the profile is read again with the new state in it. It
  // does not depend on the widget, since others may watch the profile too.
  container.invalidate(profileProvider);
  AppHaptics::commit();
  co_return true;
}

// Opens the status sheet and carries out its answer: "clear" removes the status, anything else is
// read as the four entries of a "set".
QCoro::Task<void> showStatusSheet(QWidget* context, pobi::ProviderContainer& container) {
  QPointer<QWidget> view(context);
  const std::optional<Profile> me = profileNow(container);
  if (!me) co_return;
  // The boxes are prefilled only if activeStatusLine still gives a line at this moment. Otherwise
  // the sheet opens blank and without the clear button, even if the profile still holds an old
  // text.
  const bool active = activeStatusLine(&*me, pobi::Instant::nowOn(container.clock())).has_value();
  auto* sheet = active ? new StatusSheet(me->statusEmoji(), me->statusText().value_or(QString()), true)
                       : new StatusSheet(std::nullopt, QString(), false);
  auto showing = showLiquidGlassSheetResult(context, sheet);
  const pobi::RouteResult result = co_await std::move(showing);
  // Cancel closes the sheet without a value. An absent result and an empty list both end here with
  // no write.
  if (!result || !view) co_return;
  const QVariantList answer = result->toList();
  if (answer.isEmpty()) co_return;
  const auto repo = container.read(presenceRepositoryProvider);
  if (answer.first().toString() == QStringLiteral("clear")) {
    auto writing = writePresence(view, container, [repo]() { return repo->clearStatus(); });
    (void)co_await std::move(writing);
    co_return;
  }
  // The positions 1, 2 and 3 follow the order in which StatusSheet::save packs them; a change
  // there has to be made here too.
  const QString emoji = answer.value(1).toString();
  const QString text = answer.value(2).toString();
  const auto clear = StatusClearOption(answer.value(3).toInt());
  const int weekStart = container.read(chatWeekStartProvider);
  // The moment is taken after the sheet has closed, so time spent typing does not shorten the
  // status. The zone and the first day of the week are needed for the choices that end with the
  // day or the week.
  const std::optional<pobi::Instant> clearAt =
      statusClearAtFor(clear, pobi::Instant::nowOn(container.clock()), viewerZoneOf(&*me), weekStart);
  const std::optional<QString> shownEmoji = emoji.isEmpty() ? std::nullopt : std::optional(emoji);
  auto writing = writePresence(view, container,
                               [repo, clearAt, shownEmoji, text]() { return repo->setStatus(clearAt, shownEmoji, text); });
  (void)co_await std::move(writing);
}

// Shows the sheet from one snapshot of the profile, waits for it to close and then acts on the row
// that was tapped. With no profile loaded it does nothing.
QCoro::Task<void> showChatMeSheet(QWidget* context, pobi::ProviderContainer& container) {
  QPointer<QWidget> view(context);
  const std::optional<Profile> me = profileNow(container);
  if (!me) co_return;
  const AppLocalizations& t = uiTexts(context);
  const pobi::Instant now = pobi::Instant::nowOn(container.clock());
  const std::optional<QString> status = activeStatusLine(&*me, now);
  const std::optional<pobi::Instant> pause = activePauseUntil(*me, now);
  const bool away = me->presenceMode() == PresenceMode::away;
  pobi::ProviderContainer* c = &container;

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("chat-me-sheet"));
  // Made before the rows because pop captures it. It becomes null when the sheet is destroyed, so
  // a late tap finds nothing to close.
  QPointer<QWidget> sheet(content);
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(0, 0, 0, 12);
  v->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  head->addWidget(new PresenceAvatar({.profile = *me, .radius = 22, .online = !away, .dotColor = kMeDot}), 0, Qt::AlignTop);
  // An active status wins over the presence words: a member who is away with a status sees the
  // status here, and "away" only when there is none.
  head->addWidget(new GlassSheetHeader({.title = me->displayName(t.commonSomeone()),
                                        .subtitle = status ? *status : away ? t.chatPresenceAway() : t.chatPresenceOnline(),
                                        .closeKey = QStringLiteral("chat-me-close")}),
                  1);
  v->addLayout(head);
  // Builds the tap handler for a row: it closes this sheet with the action as its result. The
  // follow-up sheet is thus opened by the code after the await and not from inside the row being
  // torn down.
  auto pop = [sheet](MeAction a) {
    return [sheet, a] { if (sheet) popSheet(sheet, QVariant(int(a))); };
  };
  auto* rows = new QWidget;
  auto* rv = new QVBoxLayout(rows);
  rv->setContentsMargins(0, 0, 0, 0);
  rv->setSpacing(0);
  rv->addWidget(new GlassDoorRow({.glyph = away ? LumoGlyph::checkCircle : LumoGlyph::circleSlash,
                                  .title = away ? t.chatSetActive() : t.chatSetAway(),
                                  .onTap = pop(MeAction::toggleAway),
                                  .tapKey = QStringLiteral("chat-me-away")}));
  rv->addWidget(new GlassRule);
  rv->addWidget(new GlassDoorRow({.glyph = LumoGlyph::noteBubble,
                                  .title = t.chatSetStatus(),
                                  .line = status.value_or(t.chatStatusNone()),
                                  .onTap = pop(MeAction::status),
                                  .tapKey = QStringLiteral("chat-me-status")}));
  rv->addWidget(new GlassRule);
  rv->addWidget(new GlassDoorRow({.glyph = LumoGlyph::bell,
                                  .title = t.chatPauseNotifications(),
                                  .line = pause ? pausedCaption(t, *pause, now, viewerZoneOf(&*me)) : t.chatPauseOff(),
                                  .onTap = pop(MeAction::pause),
                                  .tapKey = QStringLiteral("chat-me-pause")}));
  rv->addWidget(new GlassRule);
  // Takes effect at once and leaves the sheet open, unlike the door rows; no MeAction and no
  // presence write is involved.
  auto* translate = new GlassSwitchRow({.title = t.chatTranslateMessages(),
                                        .value = c->read(translateMessagesProvider),
                                        .onChanged = [c](bool on) { c->notifier(translateMessagesProvider).set(on); },
                                        .tapKey = QStringLiteral("chat-me-translate")});
  rv->addWidget(translate);
  v->addWidget(new GlassPanel(rows));
  auto showing = showLiquidGlassSheetResult(context, content);
  const pobi::RouteResult picked = co_await std::move(showing);
  // Closing without a choice gives no result, and without the calling widget there is nothing to
  // open the next sheet over.
  if (!picked || !view) co_return;
  switch (MeAction(picked->toInt())) {
    case MeAction::toggleAway: {
      const auto repo = c->read(presenceRepositoryProvider);
      // Uses the same away value the row's label was made from, so the write does what the label
      // said even if the profile changed while the sheet was open.
      const PresenceMode mode = away ? PresenceMode::auto_ : PresenceMode::away;
      auto writing = writePresence(view, *c, [repo, mode]() { return repo->setPresenceMode(mode); });
      (void)co_await std::move(writing);
      break;
    }
    case MeAction::status: {
      // Reads the profile afresh by itself, so the snapshot held here is not passed on.
      auto opening = showStatusSheet(view, *c);
      co_await std::move(opening);
      break;
    }
    case MeAction::pause: {
      const auto memberships = c->read(myMembershipsProvider);
      // Memberships that have not loaded are passed as nullopt, not as an empty list. Where no
      // name comes back, pickPause falls back to its general title.
      const std::optional<QList<OrgMembership>> list =
          memberships.hasValue() ? std::optional(memberships.value()) : std::nullopt;
      auto picking = pickPause(view, *c, *me, orgNameForPrefs(list, me->orgId()));
      co_await std::move(picking);
      break;
    }
  }
}

// The layout has to exist before rebuildNow, as render empties and fills it.
ChatMeButton::ChatMeButton(pobi::ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("chat-me"));
  setFixedSize(40, 40);
  setToolTip(uiTexts(this).chatMeTooltip());
  setAccessibleName(uiTexts(this).chatMeTooltip());
  new QHBoxLayout(this);
  layout()->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// Replaces the avatar entirely each time the watched profile changes. The old one goes through
// deleteLater, so a press it is still handling can finish.
void ChatMeButton::render() {
  QLayout* box = layout();
  while (QLayoutItem* item = box->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  // Watching, and not merely reading, is what brings render back after writePresence invalidates
  // the profile.
  const auto loaded = watch_->watch(profileProvider);
  const ProfileValue* value = loaded.valueOrNull();
  // Empty both while the profile is loading and when there is none. The button then shows an
  // avatar without a profile, has no tap handler and is disabled.
  const std::optional<Profile> me = value && *value ? std::optional(**value) : std::nullopt;
  auto* avatar = new PresenceAvatar({.profile = me,
                                     .radius = 19,
                                     .online = me && me->presenceMode() == PresenceMode::auto_,
                                     .ring = AppTheme::colors().page,
                                     .dotColor = kMeDot});
  avatar->setObjectName(QStringLiteral("chat-me-avatar"));
  auto* press = new PressFeedback(avatar, PressKind::pill);
  press->setBorderRadius(19);
  QPointer<ChatMeButton> self(this);
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
  // Task object, so the sheet's flow continues after the tap handler returns.
  if (me) press->setOnTap([self] { if (self) (void)showChatMeSheet(self, self->container_); });
  setEnabled(me.has_value());
  box->addWidget(press);
}

}  // namespace app
