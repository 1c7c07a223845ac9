/*
 * Shows the member's reminders in a sheet and lets them add or remove one. The sheet watches the
 * reminders provider and redraws its list from it, corrected by two local records: reminders just
 * saved that the provider may not list yet, and reminders being deleted. Adding opens an editor
 * sheet, which hands the finished reminder back when it closes; the list sheet then stores it
 * through the repository and invalidates the provider. Opening, saving and deleting are
 * coroutines, and either sheet can be closed while one is suspended, so each checks a QPointer to
 * its widget before touching it again.
 */
#include "app/features/assistant/ui/reminders_sheet.h"

#include "app/core/time/icu_patterns.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/assistant/data/assistant_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/time_picker.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/sheet_async_view.h"
#include "app/core/ui/forms/glass_choice_row.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/assistant/ui/answer_text.h"
#include "app/features/assistant/ui/assistant_canvas.h"
#include "app/l10n/app_localizations.h"
#include "app/core/ui/paint/ui_paint.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QTime>
#include <QVBoxLayout>

namespace app {

namespace {

// 1 Monday to 7 Sunday.
QString narrowDay(const AppLocalizations& t, int weekday) {
  // Narrow names can repeat, as T does for Tuesday and Thursday in English, so code that needs to
  // tell days apart uses the number.
  return QLocale(t.localeName()).standaloneDayName(weekday, QLocale::NarrowFormat);
}

// The dark pill of the sheet's Add.
class AddPill : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(pill, QColor(30, 27, 22));
  }
};

// Edits one new reminder. Text, time and days live in the text box, time_ and days_; each change
// ends in refresh(), which brings the time row and the Save button in line with them.
class ReminderEditor : public QWidget {
 public:
  ReminderEditor() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(14);
    col->addWidget(new GlassSheetHeader({.title = t.commonAdd(), .eyebrow = t.remindersTitle()}));
    text_ = new GlassTextBox({.hint = &AppLocalizations::reminderTextHint,
                              .autofocus = true, .fieldKey = QStringLiteral("reminder-text"),
                              .keyboard = KeyboardKind::multiline, .capitalization = Capitalization::sentences,
                              .lines = 2});
    connect(text_, &GlassEntry::edited, this, [this] { refresh(); });
    col->addWidget(text_);
    timeHost_ = new QVBoxLayout;
    col->addLayout(timeHost_);
    auto* days = new QHBoxLayout;
    days->setSpacing(8);
    for (int d = 1; d <= 7; ++d) {
      // Chips start selected because days_ starts with all seven days. The two defaults have to
      // agree, since toggle() flips days_ and copies the result to the chip.
      auto* chip = new GlassChoiceChip({.label = narrowDay(t, d), .selected = true,
                                        .onTap = [this, d] { toggle(d); }, .minWidth = 36,
                                        .key = QStringLiteral("reminder-day-%1").arg(d)});
      chip->setFixedHeight(40);
      chips_ << chip;
      days->addWidget(chip);
    }
    days->addStretch(1);
    col->addLayout(days);
    save_ = new GlassSheetButton({.label = t.commonSave(), .primary = true, .key = QStringLiteral("reminder-save")});
    col->addWidget(save_);
    // Comes last because refresh() uses the text box, the time row's layout and the Save button,
    // which must all exist by then.
    refresh();
  }

 private:
  void toggle(int day) {
    if (days_.contains(day))
      days_.remove(day);
    else
      days_.insert(day);
    // Chips were added from day 1 to day 7, so day 3 is at index 2.
    chips_[day - 1]->setSelected(days_.contains(day));
    refresh();
  }

  void refresh() {
    const AppLocalizations& t = AppLocalizations::of(this);
    // The time row shows the chosen time in the locale's format.
    if (door_) {
      timeHost_->removeWidget(door_);
      // Deferred, because the change that leads here can begin with a tap on this very row.
      door_->deleteLater();
    }
    QPointer<ReminderEditor> self(this);
    door_ = new GlassDoorRow({.glyph = LumoGlyph::clockPlain, .title = t.assistantBriefingTime(),
                              .value = formatWallSkeleton(WallTime(QDate(2000, 1, 1), time_), QStringLiteral("jm"), t.localeName()), .valueSet = true,
                              .onTap = [self] { if (self) (void)self->pickTime(); },
                              .tapKey = QStringLiteral("reminder-time")});
    timeHost_->addWidget(door_);
    // A text of blanks alone or an empty set of days leaves Save without an action, so finish()
    // can count on a text and at least one day.
    const bool ready = !text_->text().trimmed().isEmpty() && !days_.isEmpty();
    // Built afresh each time, so an action set while the form was ready does not linger once it no
    // longer is.
    GlassSheetButton::Options o{.label = t.commonSave(), .primary = true, .key = QStringLiteral("reminder-save")};
    if (ready) o.onPressed = [self] { if (self) self->finish(); };
    save_->setOptions(o);
  }

  QCoro::Task<void> pickTime() {
    QPointer<ReminderEditor> self(this);
    const AppLocalizations& t = AppLocalizations::of(this);
    auto picking = showGlassTimePicker(this, t.remindersTitle(), time_, t.assistantBriefingTime());
    const std::optional<QTime> picked = co_await std::move(picking);
    // The editor may have been closed while the picker was open. A picker left without a choice
    // keeps the old time.
    if (!self || !picked) co_return;
    time_ = *picked;
    refresh();
  }

  void finish() {
    AssistantReminder r;
    r.text = text_->text().trimmed();
    r.hour = time_.hour();
    r.minute = time_.minute();
    // All seven days are stored as no list at all, which reminderDays() reads as every day.
    // Otherwise the days are sorted, as a QSet has no order: 5, 1 and 3 are stored as 1, 3, 5.
    if (days_.size() < 7) {
      QList<int> sorted(days_.begin(), days_.end());
      std::sort(sorted.begin(), sorted.end());
      r.weekdays = sorted;
    }
    r.active = true;
    // Closes the editor and gives the reminder to add(), which is waiting for it. The id is not
    // set here; the list works with the reminder the repository returns.
    popSheet(this, QVariant::fromValue(r));
  }

  GlassTextBox* text_ = nullptr;
  QVBoxLayout* timeHost_ = nullptr;
  GlassDoorRow* door_ = nullptr;
  QList<GlassChoiceChip*> chips_;
  GlassSheetButton* save_ = nullptr;
  QTime time_{9, 0};
  QSet<int> days_{1, 2, 3, 4, 5, 6, 7};
};

// Holds the container by reference, so the container must outlive the sheet.
class RemindersSheet : public QWidget {
 public:
  explicit RemindersSheet(pobi::ProviderContainer& container) : container_(container) {
    setObjectName(QStringLiteral("assistant-reminders-sheet"));
    const AppLocalizations& t = AppLocalizations::of(this);
    const auto [col, head] = assistantSheetFrame(this);
    head->addWidget(assistantSheetTitle(t.remindersTitle()), 1, Qt::AlignVCenter);
    QPointer<RemindersSheet> self(this);
    auto* addBody = new AddPill;
    auto* addRow = new QHBoxLayout(addBody);
    addRow->setContentsMargins(12, 7, 14, 7);
    addRow->setSpacing(6);
    addRow->addWidget(new LumoIcon(LumoGlyph::plus, 16, AppTheme::colors().cream), 0, Qt::AlignVCenter);
    auto* addLabel = new StyledText(t.commonAdd(), [] { return AppType::style(600, 14, AppTheme::colors().cream, 1.2); });
    addLabel->setNoWrap(true);
    addRow->addWidget(addLabel, 0, Qt::AlignVCenter);
    auto* addPress = new PressFeedback(addBody, PressKind::pill);
    addPress->setBorderRadius(17);
    addPress->setObjectName(QStringLiteral("reminders-add"));
    addPress->setAccessibleName(t.commonAdd());
    addPress->setOnTap([self] { if (self) (void)self->add(); });
    head->addWidget(addPress, 0, Qt::AlignVCenter);
    pobi::ProviderContainer* c = &container_;
    // Captures the container rather than the sheet, and invalidates the same provider that
    // render() watches.
    body_ = new SheetAsyncView(&AppLocalizations::commonSomethingWentWrong,
                               [c] { c->invalidate(assistantRemindersProvider); });
    col->addWidget(body_);
    watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
    // The first drawing has to wait until here, because render() goes through both body_ and
    // watch_.
    watch_->rebuildNow();
  }

 private:
  // The profile's value is not used; watching it makes a change of profile redraw the sheet as
  // well.
  void render() {
    (void)watch_->watch(profileProvider);
    body_->setValue<QList<AssistantReminder>>(watch_->watch(assistantRemindersProvider),
                                              [this](const QList<AssistantReminder>& stored) { return list(stored); });
  }

  // Merges the stored list with the local records. With a and b stored, b and c added and a
  // pending, it shows b and c: b once, because it is matched by id, and a not at all.
  QWidget* list(const QList<AssistantReminder>& stored) {
    const AppLocalizations& t = AppLocalizations::of(this);
    QList<AssistantReminder> shown = stored;
    for (const AssistantReminder& r : added_)
      if (std::none_of(stored.begin(), stored.end(), [&](const AssistantReminder& s) { return s.id == r.id; })) shown << r;
    // Runs after the merge, so that it also hides a reminder that was added in this sheet and then
    // deleted.
    shown.removeIf([this](const AssistantReminder& r) { return pending_.contains(r.id); });
    if (shown.isEmpty()) {
      auto* none = new StyledText(t.remindersNone(), [] { return AppType::style(400, 15, AppTheme::colors().muted, 1.4); });
      none->setObjectName(QStringLiteral("reminders-none"));
      none->setAlignment(Qt::AlignHCenter);
      return none;
    }
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    for (const AssistantReminder& r : shown) col->addWidget(card(r));
    return box;
  }

  QWidget* card(const AssistantReminder& r) {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new LumoIcon(LumoGlyph::bellSoft, 18, AppTheme::colors().accent), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* text = new QLabel;
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    const TextStyle base = AppType::style(500, 15, AppTheme::colors().inkText, 1.35);
    text->setFont(fontFor(base, r.text));
    // The label reads its content as rich text, so the reminder goes in as the HTML built by
    // answerSpansHtml, not as typed.
    text->setText(answerSpansHtml(r.text, base));
    words->addWidget(text);
    // Gives a line such as "9:00 AM · M W F" for the days 1, 3 and 5 in US English.
    const QString line = formatWallSkeleton(WallTime(2000, 1, 1, r.hour, r.minute), QStringLiteral("jm"), t.localeName()) +
                         QStringLiteral(" · ") + reminderDays(t, r.weekdays);
    words->addWidget(new StyledText(line, [] { return AppType::style(400, 13, AppTheme::colors().muted, 1.35); }));
    row->addLayout(words, 1);
    auto* bin = new QWidget;
    bin->setFixedSize(36, 36);
    auto* binRow = new QHBoxLayout(bin);
    binRow->setContentsMargins(0, 0, 0, 0);
    binRow->addWidget(new LumoIcon(LumoGlyph::trashBin, 18, AppTheme::colors().muted), 0, Qt::AlignCenter);
    auto* press = new PressFeedback(bin, PressKind::pill);
    press->setBorderRadius(18);
    press->setObjectName(QStringLiteral("reminder-delete-") + r.id);
    press->setToolTip(t.commonRemove());
    press->setAccessibleName(t.commonRemove());
    QPointer<RemindersSheet> self(this);
    // Copies the reminder, since r refers to an element of a list that is gone once list()
    // returns, long before a tap.
    press->setOnTap([self, r] { if (self) (void)self->remove(r); });
    row->addWidget(press, 0, Qt::AlignTop);
    auto* panel = new GlassPanel(inner, QMargins(14, 12, 10, 12));
    panel->setObjectName(QStringLiteral("reminder-") + r.id);
    return panel;
  }

  QCoro::Task<void> add() {
    QPointer<RemindersSheet> self(this);
    const auto profile = container_.read(profileProvider);
    const ProfileValue* me = profile.valueOrNull();
    // Without a loaded profile there is no owner to save for, so the editor does not open.
    if (!me || !*me) co_return;
    // Taken before the editor opens, so the reminder belongs to the member who started it even if
    // the profile changes meanwhile.
    const QString orgId = (*me)->orgId(), memberId = (*me)->id();
    auto editing = showLiquidGlassSheet<AssistantReminder>(this, new ReminderEditor);
    const std::optional<AssistantReminder> made = co_await std::move(editing);
    // Leaving the editor without saving gives no reminder, and nothing is stored.
    if (!self || !made) co_return;
    const AppLocalizations& t = AppLocalizations::of(this);
    // A reference to the container itself stays usable after the sheet is gone, while container_
    // is reached through the sheet.
    pobi::ProviderContainer& c = container_;
    try {
      auto saving = c.read(assistantRepositoryProvider).addReminder(*made, orgId, memberId);
      const AssistantReminder stored = co_await std::move(saving);
      // Precedes the check of self, so that other users of the provider get the new list even if
      // this sheet was closed during the save.
      c.invalidate(assistantRemindersProvider);
      if (!self) co_return;
      // Shows the new reminder at once, without waiting for the provider to load again.
      added_ << stored;
      watch_->rebuildNow();
      AppFeedback::success(this, t.reminderSaved());
    } catch (...) {
      // Failures are reported even when the sheet is gone; the message needs the sheet to appear
      // on.
      CrashReporting::report(QStringLiteral("reminder add"), std::current_exception());
      if (self) AppFeedback::error(this, t.reminderSaveFailed());
    }
  }

  // Takes the reminder by value, so the coroutine keeps its own copy: the redraw below replaces
  // the card whose tap started it.
  QCoro::Task<void> remove(AssistantReminder r) {
    QPointer<RemindersSheet> self(this);
    const AppLocalizations& t = AppLocalizations::of(this);
    auto asking = showSheetConfirm(this, {.title = t.reminderDeleteConfirm(), .message = r.text,
                                          .confirmLabel = t.commonRemove(), .danger = true});
    // The answer is awaited first and self tested after it, since the sheet can close while the
    // question is open.
    if (!co_await std::move(asking) || !self) co_return;
    // Hides the row before the repository answers. On success the id stays here for good: a
    // reminder in added_ would otherwise come back once the stored list no longer has it.
    pending_.insert(r.id);
    watch_->rebuildNow();
    pobi::ProviderContainer& c = container_;
    try {
      auto deleting = c.read(assistantRepositoryProvider).deleteReminder(r.id);
      co_await std::move(deleting);
      c.invalidate(assistantRemindersProvider);
    } catch (...) {
      CrashReporting::report(QStringLiteral("reminder delete"), std::current_exception());
      if (!self) co_return;
      // A failed deletion brings the row back.
      pending_.remove(r.id);
      watch_->rebuildNow();
      AppFeedback::error(this, t.reminderSaveFailed());
    }
  }

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  SheetAsyncView* body_ = nullptr;
  QList<AssistantReminder> added_;
  QSet<QString> pending_;
};

}  // namespace

QString reminderDays(const AppLocalizations& t, const std::optional<QList<int>>& weekdays) {
  // Seven entries count as every day without a look at their values. A list that is present but
  // empty gives an empty string.
  if (!weekdays || weekdays->size() == 7) return t.reminderEveryDay();
  QStringList names;
  for (int d : *weekdays) names << narrowDay(t, d);
  return names.join(QLatin1Char(' '));
}

void showRemindersSheet(QWidget* context, pobi::ProviderContainer& container) {
  (void)showLiquidGlassSheetResult(context, new RemindersSheet(container));
}

}  // namespace app
