/*
 * Shows and edits dates of birth, and words the home line about today's birthdays. The own card
 * and the admin's section draw alike: local_ when it is set, else the provider's value, and
 * nothing while pride is off or no birthday is known. A picked date or a switch change goes into
 * local_ and is drawn before its save begins; a failed save puts the earlier value back, draws
 * again and shows an error. Both editors wait on pickBirthday(), which tells them whether anything
 * changed. The own card is also offered to other screens through a hook in AccountParts.
 */
#include "app/features/pride/ui/birthdays.h"

#include "app/core/widgets/auth/account_parts.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/datetime/date_wheels.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/pride/ui/pride_pieces.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

// Builds both rows from the options alone: it reads no provider and keeps no state, so its owner
// makes a new card for each change.
BirthdayDetailsCard::BirthdayDetailsCard(Options o, QWidget* parent) : QWidget(parent) {
  setObjectName(o.cardKey);
  const AppLocalizations& t = uiTexts(this);
  // Without a date the row stays and says so, which leaves a place to tap for a first date. In
  // English, 4 March 1991 reads "4 Mar 1991".
  const QString date = o.birthday.dateOfBirth
                           ? formatWallPattern(WallTime(*o.birthday.dateOfBirth), QStringLiteral("d MMM y"), t.localeName())
                           : t.accountDateNotSet();
  auto* trailing = new QWidget;
  auto* h = new QHBoxLayout(trailing);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(4);
  auto* value = new StyledText(date, [] {
    TextStyle s = AppType::style(500, 15, AppTheme::colors().muted);
    s.tabularFigures = true;
    return s;
  });
  value->setObjectName(QStringLiteral("birthday-date"));
  value->setNoWrap(true);
  h->addWidget(value, 0, Qt::AlignVCenter);
  h->addWidget(new FrameRowChevron, 0, Qt::AlignVCenter);
  auto* dateRow = new FrameRow({.title = t.accountDateOfBirth(),
                                .leading = new FrameGlyphWell(LumoGlyph::cake),
                                .trailing = trailing,
                                .onTap = o.onPick,
                                .key = o.dateKey});
  // A handler is passed on only when the owner gave one and a date is set: with no date there is
  // nothing to show the team, so the switch then just displays the flag, even on the member's own
  // card.
  auto* switchRow = new GlassSwitchRow({.title = t.accountBirthdayShow(),
                                        .line = o.line,
                                        .value = o.birthday.visible,
                                        .onChanged = o.onSwitch && o.birthday.dateOfBirth ? o.onSwitch : nullptr,
                                        .tapKey = o.switchKey});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new FrameListCard({.rows = {dateRow, switchRow}, .title = o.title}));
}

MyBirthdayCard::MyBirthdayCard(pobi::ProviderContainer& container, std::optional<QString> title, QWidget* parent)
    : QWidget(parent), container_(container), title_(std::move(title)) {
  setObjectName(QStringLiteral("my-birthday"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  // Draws for the first time, and has to come last: render() clears column_ and reads through
  // watch_, so both must be assigned by now.
  watch_->rebuildNow();
}

// The value an edit starts from, chosen as in render() but read once, without watching. None means
// no birthday is known yet; that differs from a birthday with an empty date, which can be edited.
std::optional<Birthday> MyBirthdayCard::shown() const {
  if (local_) return local_;
  const auto value = container_.read(myBirthdayProvider);
  return value.valueOrNull() ? *value.valueOrNull() : std::nullopt;
}

void MyBirthdayCard::render() {
  pride_pieces::clearColumn(column_);
  if (!prideIsOn(*watch_)) return setVisible(false);
  const auto value = watch_->watch(myBirthdayProvider);
  // local_ wins for as long as it is set, so a provider value that arrives during a save does not
  // flip the card back.
  const std::optional<Birthday> b = local_ ? local_ : (value.valueOrNull() ? *value.valueOrNull() : std::nullopt);
  if (!b) return setVisible(false);
  setVisible(true);
  const AppLocalizations& t = uiTexts(this);
  // The "off" text is for a date an admin entered and the member has not shown. Once the member
  // uses the switch, write() gets false for the admin mark, so switching on and off again keeps
  // the ordinary text.
  const QString line = b->dateOfBirth && !b->visible && b->byAdmin ? t.accountBirthdayOffSub() : t.accountBirthdayShowSub();
  QPointer<MyBirthdayCard> self(this);
  // Copied into the switch's callback because b ends with this render. It supplies the date to
  // keep and the value to restore if the save fails.
  const Birthday shownNow = *b;
  column_->addWidget(new BirthdayDetailsCard({.title = title_.value_or(t.accountPersonalTitle()),
                                              .birthday = shownNow,
                                              .line = line,
                                              .onPick = [self] { if (self) (void)self->pick(); },
                                              .onSwitch = [self, shownNow](bool v) {
                                                if (self) self->write({shownNow.dateOfBirth, v, false}, shownNow);
                                              },
                                              .dateKey = QStringLiteral("account-dob"),
                                              .switchKey = QStringLiteral("account-birthday-show"),
                                              .cardKey = QStringLiteral("account-personal")}));
}

// The card may be destroyed while the picker is open, so self is tested after the wait, before a
// member is used. An unchanged answer ends here, with no haptic and no save.
QCoro::Task<void> MyBirthdayCard::pick() {
  QPointer<MyBirthdayCard> self(this);
  const std::optional<Birthday> before = shown();
  if (!before) co_return;
  const PickedBirthday picked = co_await pickBirthday(this, prideTodayIn(container_).date(), before->dateOfBirth);
  if (!self || !picked.changed) co_return;
  // A first date is shown to the team; a changed one keeps the switch; no date, nothing shown.
  const bool visible = picked.date && (before->dateOfBirth ? before->visible : true);
  // For example, a hidden 4 March changed to 5 March stays hidden, a first date goes out as
  // visible, and a removed date goes out as not visible whatever the switch said.
  self->write({picked.date, visible, false}, *before);
}

// Keep this order: local_ is set before render() so that the new value is drawn at once, and the
// save starts last so that its rollback can't be overwritten by this draw.
void MyBirthdayCard::write(Birthday next, Birthday previous) {
  local_ = next;
  AppHaptics::commit();
  render();
  (void)save(next, previous);
}

// Runs detached from write(), which drops the task, so every failure has to be dealt with in here.
QCoro::Task<void> MyBirthdayCard::save(Birthday next, Birthday previous) {
  QPointer<MyBirthdayCard> self(this);
  pobi::ProviderContainer* c = &container_;
  // Held by value in the coroutine, so the repository object outlasts the card if the card goes
  // during the save.
  const PrideRepository repo = container_.read(prideRepositoryProvider);
  try {
    QCoro::Task<void> saving = repo.setMyBirthday(next.dateOfBirth, next.visible);
    co_await std::move(saving);
    if (self) c->invalidate(myBirthdayProvider);
  } catch (...) {
    // Reported before the test of self, so a failed save is recorded even when the card has gone;
    // the haptic, the rollback and the message need the card.
    CrashReporting::report(QStringLiteral("pride birthday own"), std::current_exception());
    if (!self) co_return;
    AppHaptics::failure();
    // This is what the card showed before this write, which may itself be an earlier local value
    // and not the provider's.
    self->local_ = previous;
    self->render();
    AppFeedback::error(self, uiTexts(self).accountBirthdaySaveFailed());
  }
}

PersonBirthdaySection::PersonBirthdaySection(pobi::ProviderContainer& container, QString userId, QString firstName,
                                             QWidget* parent)
    : QWidget(parent), container_(container), userId_(std::move(userId)), firstName_(std::move(firstName)) {
  setObjectName(QStringLiteral("person-birthday-section"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 16, 0, 0);
  const auto me = container_.read(profileProvider);
  // Needs a loaded profile, a profile inside it and the same id. It is settled once, at
  // construction; while the profile is unknown the section acts as the admin's view.
  self_ = me.valueOrNull() && *me.valueOrNull() && (*me.valueOrNull())->id() == userId_;
  if (self_) {
    // The own card watches for itself, so watch_ stays null here and render(), which dereferences
    // it, must not be called in this mode.
    column_->addWidget(new MyBirthdayCard(container_, uiTexts(this).accountDateOfBirthOptional()));
    return;
  }
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void PersonBirthdaySection::render() {
  pride_pieces::clearColumn(column_);
  if (!prideIsOn(*watch_)) return setVisible(false);
  const auto value = watch_->watch(birthdayOfProvider(userId_));
  const std::optional<Birthday> b = local_ ? local_ : (value.valueOrNull() ? *value.valueOrNull() : std::nullopt);
  if (!b) return setVisible(false);
  setVisible(true);
  const AppLocalizations& t = uiTexts(this);
  QPointer<PersonBirthdaySection> self(this);
  // No onSwitch is given, so the switch only displays the flag. For a hidden date the line below
  // it names the member.
  column_->addWidget(new BirthdayDetailsCard({.title = t.accountDateOfBirthOptional(),
                                              .birthday = *b,
                                              .line = b->visible ? t.accountBirthdayShowSub() : t.accountBirthdayAdminSub(firstName_),
                                              .onPick = [self] { if (self) (void)self->pick(); },
                                              .dateKey = QStringLiteral("person-dob"),
                                              .switchKey = QStringLiteral("person-birthday-show"),
                                              .cardKey = QStringLiteral("person-birthday")}));
}

// Follows the own card's pick(), but saves in the same coroutine, under userId_, and sends only
// the date, without a visible flag.
QCoro::Task<void> PersonBirthdaySection::pick() {
  QPointer<PersonBirthdaySection> self(this);
  const auto value = container_.read(birthdayOfProvider(userId_));
  // Serves twice: its date is where the picker starts, and the whole value is put back if the save
  // fails.
  const std::optional<Birthday> before = local_ ? local_ : (value.valueOrNull() ? *value.valueOrNull() : std::nullopt);
  if (!before) co_return;
  const PickedBirthday picked = co_await pickBirthday(this, prideTodayIn(container_).date(), before->dateOfBirth);
  if (!self || !picked.changed) co_return;
  // An admin's entry stays hidden until the member shows it.
  local_ = Birthday{picked.date, false, false};
  AppHaptics::commit();
  render();
  pobi::ProviderContainer* c = &container_;
  // Copied so that the provider can be named after the wait without reading a member.
  const QString id = userId_;
  const PrideRepository repo = container_.read(prideRepositoryProvider);
  try {
    QCoro::Task<void> saving = repo.setBirthdayOf(id, picked.date);
    co_await std::move(saving);
    if (self) c->invalidate(birthdayOfProvider(id));
  } catch (...) {
    CrashReporting::report(QStringLiteral("pride birthday of"), std::current_exception());
    if (!self) co_return;
    AppHaptics::failure();
    self->local_ = before;
    self->render();
    AppFeedback::error(self, uiTexts(self).accountBirthdaySaveFailed());
  }
}

// On 10 May 2031 the last day offered is 10 May 2015.
QDate latestBirthDate(const QDate& today) { return today.addYears(-16); }

// Ends in one of three ways: a day was picked, the date was removed, or nothing changed. In the
// last case the current date is handed back with changed false, so callers need test only that
// flag.
QCoro::Task<PickedBirthday> pickBirthday(QWidget* context, QDate today, std::optional<QDate> current) {
  QPointer<QWidget> place(context);
  const AppLocalizations& t = uiTexts(context);
  // With no date yet the wheels open thirty years back on 1 January: in 2031, on 1 January 2001.
  const QDate initial = current.value_or(QDate(today.year() - 30, 1, 1));
  // Removal is offered only when there is a date to remove.
  const std::optional<QString> remove = current ? std::optional(t.accountRemoveDate()) : std::nullopt;
  const std::optional<DateWheelsResult> answer =
      co_await showGlassDateWheels(context, kBirthdayFirst, initial, latestBirthDate(today), remove, t.accountDateOfBirth());
  if (!answer || !place) co_return PickedBirthday{false, current};
  // Picking the day that is already set counts as unchanged, so confirming the wheels untouched
  // saves nothing.
  if (const auto* picked = std::get_if<DateWheelsPicked>(&*answer))
    co_return PickedBirthday{!current || *current != picked->day, picked->day};
  // An answer that is not a picked day is the remove choice. It asks once more, and a refusal
  // leaves the date as it was.
  SheetConfirmAsk ask{.title = t.accountRemoveDateTitle(),
                      .message = t.accountRemoveDateBody(),
                      .confirmLabel = t.accountRemoveDate(),
                      .danger = true};
  QCoro::Task<bool> asking = showSheetConfirm(place, std::move(ask));
  const bool sure = co_await std::move(asking);
  if (sure) co_return PickedBirthday{true, std::nullopt};
  co_return PickedBirthday{false, current};
}

// An empty list gives an empty string. One or two people are named by the first part of
// prideNameOf(); from three on, only the count is shown.
QString homeBirthdayLabel(const AppLocalizations& t, const QList<BirthdayToday>& people) {
  if (people.isEmpty()) return {};
  if (people.size() == 1) return t.homeBirthdayOne(prideNameOf(people[0].name).first);
  if (people.size() == 2) return t.homeBirthdayTwo(prideNameOf(people[0].name).first, prideNameOf(people[1].name).first);
  return t.homeBirthdayMany(int(people.size()));
}

// Until the profiles are known, or when none has this id, the name stands alone.
QString homeBirthdayWho(const AppLocalizations& t, const BirthdayToday& person, const std::optional<QList<Profile>>& profiles) {
  QStringList parts{person.name};
  if (profiles)
    for (const Profile& p : *profiles)
      if (p.id() == person.userId) {
        // Two separate tests, so someone with both kinds of work gets both words, housekeeper
        // first.
        if (p.isHousekeeper()) parts << t.roleHousekeeper();
        if (p.isHandyman()) parts << t.roleHandyman();
        break;
      }
  return parts.join(QStringLiteral(" · "));
}

namespace {

// The constant exists for its side effect: the assignment runs during static initialisation, and
// the comma operator then yields true. The card is returned without a parent, so the caller has to
// place it.
const bool kOwnBirthday = (AccountParts::instance().birthdayCard = [](pobi::ProviderContainer& c, const Profile&) -> QWidget* {
                             return new MyBirthdayCard(c);
                           },
                           true);

}  // namespace

}  // namespace app
