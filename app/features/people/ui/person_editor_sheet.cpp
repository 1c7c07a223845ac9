/*
 * Runs a sheet in two modes chosen by whether a member was passed in: save() edits that member,
 * and pickFromOtherOrgs() lists people from elsewhere and attaches the one picked. The constructor
 * builds the widgets once; after that the fields hold the state, callbacks change a field and
 * refresh() writes it back into rows, pills, error line and button. Both requests set busy_ before
 * their first wait, which locks the button and the sheet's dismissal. The coroutines hold a
 * QPointer to the sheet and test it after waiting, because the sheet can be destroyed meanwhile.
 */
#include "app/features/people/ui/person_editor_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/login_id.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/widgets/people/person_pieces.h"
#include "app/core/net/offline.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_kinds.h"
#include "app/core/util/failure_reason.h"
#include "app/features/people/ui/person_flat_prices.h"
#include "app/features/pride/ui/birthdays.h"
#include "app/features/timesheets/ui/pay_settings_form.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"
#include "platform/ui/navigator.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

// The later initialisers read member_, not the parameter, which has been moved from by then. This
// relies on member_ being declared before role_, housekeeper_, handyman_ and zone_ in the class.
// Without a member the sheet starts as a worker with neither job and no zone.
PersonEditorSheet::PersonEditorSheet(pobi::ProviderContainer& container, std::optional<Profile> member, QWidget* parent)
    : QWidget(parent),
      core_(container.core()),
      member_(std::move(member)),
      role_(member_ ? member_->role() : AppRole::worker),
      housekeeper_(member_ && member_->isHousekeeper()),
      handyman_(member_ && member_->isHandyman()),
      zone_(member_ ? member_->timezone() : std::nullopt) {
  setObjectName(QStringLiteral("person-editor-sheet"));
  const AppLocalizations& t = AppLocalizations::of(this);
  const auto me = container.read(profileProvider);
  // Read once, here: a profile that has not loaded counts as not admin, so the pay form and the
  // birthday section are left out for the life of this sheet.
  const ProfileValue* viewer = me.valueOrNull();
  canGrantAdmin_ = viewer && *viewer && (*viewer)->role() == AppRole::admin;
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  if (member_) {
    // The starting username is the baseline save() compares with to decide whether a rename has to
    // be sent. A member without one gets an empty baseline and the optional wording.
    seedName_ = member_->username().value_or(QString());
    const bool hasUsername = !seedName_.isEmpty();
    col->addWidget(new GlassSectionLabel(hasUsername ? t.peopleUsernameLabel() : t.profileUsernameLabel()));
    name_ = new GlassPlainField({.fieldKey = QStringLiteral("person-username"),
                                 .keyboard = KeyboardKind::email,
                                 .maxLength = 32,
                                 .capitalization = Capitalization::none,
                                 .initial = seedName_});
    col->addWidget(name_);
    auto* help = new StyledText(hasUsername ? t.peopleUsernameHelp() : t.peopleUsernameOptionalHelp(),
                                [] { return AppType::style(500, 12.5, AppTheme::colors().muted, 1.35); });
    help->setMaxLines(3);
    col->addWidget(help);
  }
  // payForm_ and flatPrices_ stay null unless an admin edits an existing member, so every later
  // use of either has to sit behind a test of payForm_.
  if (member_ && canGrantAdmin_) {
    col->addWidget(new GlassRule);
    // The prices widget is built first because the form takes it in as its per-flat section; the
    // sheet keeps its own pointer so that save() can read the typed prices.
    flatPrices_ = new PersonFlatPrices(container, member_->id());
    payForm_ = new PaySettingsForm({.profile = *member_,
                                    .allowPerFlat = housekeeper_ || handyman_,
                                    .perFlatSection = flatPrices_,
                                    .today = OrgClock::today()});
    followOrgWeekStart(payForm_, container);
    col->addWidget(payForm_);
  }
  col->addWidget(new GlassRule);
  auto* jobsBody = new QWidget;
  auto* jobs = new QVBoxLayout(jobsBody);
  jobs->setContentsMargins(0, 0, 0, 0);
  jobs->setSpacing(0);
  // Both switches start with empty options; refresh() fills in title, value and callback, so the
  // state is written in one place.
  housekeeperRow_ = new GlassSwitchRow({});
  handymanRow_ = new GlassSwitchRow({});
  jobs->addWidget(housekeeperRow_);
  jobs->addWidget(handymanRow_);
  col->addWidget(new GlassPanel(jobsBody, QMargins(14, 4, 14, 4)));
  if (member_ && canGrantAdmin_)
    col->addWidget(
        new PersonBirthdaySection(container, member_->id(), prideNameOf(member_->displayName(QString())).first));
  if (member_) {
    col->addWidget(new GlassRule);
    col->addWidget(new GlassSectionLabel(t.peopleWorksIn()));
    auto* zoneHelp = new StyledText(t.peopleTimezoneHelp(),
                                    [] { return AppType::style(500, 12.5, AppTheme::colors().muted, 1.35); });
    col->addWidget(zoneHelp);
    // Created for an existing member only; refresh() tests this pointer before it draws the zone
    // pill.
    zoneBox_ = new QWidget;
    // A layout constructed with a widget installs itself on it, so no pointer is kept: refresh()
    // gets it back through layout() and casts it to QHBoxLayout. Another layout type here would
    // break that cast.
    new QHBoxLayout(zoneBox_);
    zoneBox_->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(zoneBox_);
  }
  col->addWidget(new GlassSectionLabel(t.peopleAccessLevel()));
  pills_ = new QWidget;
  new QHBoxLayout(pills_);
  pills_->layout()->setContentsMargins(0, 0, 0, 0);
  col->addWidget(pills_);
  roleLine_ = new StyledText({}, [] { return AppType::style(500, 13, AppTheme::colors().muted, 1.35); });
  col->addWidget(roleLine_);
  auto* foot = new QWidget;
  auto* footCol = new QVBoxLayout(foot);
  footCol->setContentsMargins(0, 0, 0, 0);
  footCol->setSpacing(8);
  errorLine_ = new FieldErrorLine({}, QStringLiteral("person-editor-error"));
  footCol->addWidget(errorLine_);
  button_ = new GlassSheetButton({});
  button_->setObjectName(member_ ? QStringLiteral("person-editor-save") : QStringLiteral("attach-choose"));
  footCol->addWidget(button_);
  auto* header = member_ ? new GlassSheetHeader({.title = t.peopleEditPerson()})
                         : new GlassSheetHeader({.title = t.addFromOthersTitle(), .subtitle = t.addFromOthersBody()});
  // The pay terms make the sheet tall: it scrolls, with the save button pinned at its foot.
  auto* sheet = new GlassFullSheet({.header = header,
                                    .children = {body},
                                    .foot = foot,
                                    .listKey = QStringLiteral("person-editor-list")});
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(sheet);
  // Escape or a tap beside the sheet waits while a save runs.
  QPointer<PersonEditorSheet> guard(this);
  // The guard answers true once the sheet is gone, so a leftover check cannot block closing.
  pobi::PopGuard::install(this, [guard] { return !guard || !guard->busy_; });
  // Has to come last: refresh() uses the rows, pills, role line, error line and button without
  // null checks.
  refresh();
}

// Lets the user choose a time zone from the system's list. The choice changes zone_ and the pill;
// nothing is stored until save() sends it.
QCoro::Task<void> PersonEditorSheet::pickZone() {
  const AppLocalizations& t = AppLocalizations::of(this);
  QStringList names;
  // The ids come as bytes and are sorted here as text, so the list does not depend on the order
  // the system gives.
  for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) names << QString::fromLatin1(id);
  std::sort(names.begin(), names.end());
  std::vector<GlassListItem<QString>> zones;
  zones.reserve(names.size());
  for (const QString& zone : names) zones.push_back({.value = zone, .id = zone, .label = zone});
  QPointer<PersonEditorSheet> self(this);
  const std::optional<QString> picked = co_await showGlassListPicker<QString>(
      this, t.peopleWhereWork(), std::move(zones), t.peopleWhereWork(), t.peopleSearchTz(), zone_);
  // A dismissed picker leaves the earlier zone as it was; a sheet destroyed during the wait must
  // not be touched.
  if (!picked || !self) co_return;
  self->zone_ = *picked;
  self->refresh();
}

// Brings the widgets in line with the fields. It can run any number of times, since it sets
// options anew and empties the pill layouts before filling them. The username field is left alone,
// so typed text survives.
void PersonEditorSheet::refresh() {
  const AppLocalizations& t = AppLocalizations::of(this);
  const bool admin = role_ == AppRole::admin;
  // For an admin the callback is an empty function, so neither job can be switched on while that
  // level is selected.
  housekeeperRow_->setOptions({.title = t.roleHousekeeper(),
                               .line = t.peopleHousekeeperSub(),
                               .value = housekeeper_,
                               .onChanged = admin ? std::function<void(bool)>()
                                                  : [this](bool on) {
                                                      housekeeper_ = on;
                                                      // Queued so that the row's callback has returned
                                                      // before refresh() gives the row new options. With
                                                      // this as the context object, the call is dropped if
                                                      // the sheet is destroyed first.
                                                      QMetaObject::invokeMethod(this, [this] { refresh(); },
                                                                                Qt::QueuedConnection);
                                                    },
                               .tapKey = QStringLiteral("person-job-housekeeper")});
  handymanRow_->setOptions({.title = t.roleHandyman(),
                            .line = t.peopleHandymanSub(),
                            .value = handyman_,
                            .onChanged = admin ? std::function<void(bool)>()
                                               : [this](bool on) {
                                                   handyman_ = on;
                                                   QMetaObject::invokeMethod(this, [this] { refresh(); },
                                                                             Qt::QueuedConnection);
                                                 },
                            .tapKey = QStringLiteral("person-job-handyman")});
  // Per-flat pay depends on holding a job, so the form is told after each switch: with housekeeper
  // off and handyman on it stays allowed, with both off it is not.
  if (payForm_) payForm_->setAllowPerFlat(housekeeper_ || handyman_);
  auto* row = static_cast<QHBoxLayout*>(pills_->layout());
  // The pills are rebuilt rather than updated; without emptying the row first, each refresh would
  // add another set.
  emptyLayout(row);
  row->setSpacing(8);
  for (AppRole r : {AppRole::admin, AppRole::manager, AppRole::worker}) {
    // Only an admin grants the admin level; a member who has it keeps seeing it.
    if (r == AppRole::admin && !canGrantAdmin_ && !(member_ && member_->role() == AppRole::admin)) continue;
    auto* pill = new FilterPill({.fit = true, .label = appRoleLabel(r, AppLocalizations::of(this)), .selected = role_ == r, .onTap = [this, r] {
                                   role_ = r;
                                   // Choosing admin clears both jobs for good: going from
                                   // housekeeper to admin and back to worker leaves the switch
                                   // off.
                                   if (r == AppRole::admin) housekeeper_ = handyman_ = false;
                                   // The refresh removes the very pill whose tap is being handled,
                                   // so it must wait until this callback is over.
                                   QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
                                 }});
    pill->setObjectName(QStringLiteral("role-") +
                        (r == AppRole::admin ? QStringLiteral("admin")
                                             : r == AppRole::manager ? QStringLiteral("manager") : QStringLiteral("worker")));
    row->addWidget(pill);
  }
  row->addStretch(1);
  if (zoneBox_) {
    auto* zoneRow = static_cast<QHBoxLayout*>(zoneBox_->layout());
    emptyLayout(zoneRow);
    // Without a zone of their own the member is shown as following the organisation.
    auto* zonePill =
        new ActionPill(zone_.value_or(t.peopleSameAsOrg()), [this] { (void)pickZone(); }, LumoGlyph::globe, true);
    zonePill->setObjectName(QStringLiteral("person-zone"));
    zoneRow->addWidget(zonePill);
    zoneRow->addStretch(1);
  }
  roleLine_->setText(admin ? t.peopleRoleAdmin() : role_ == AppRole::manager ? t.peopleRoleManager() : t.peopleRoleWorker());
  // An absent error hides the line, so clearing error_ and refreshing is enough to remove an old
  // message.
  errorLine_->setText(error_.value_or(QString()));
  errorLine_->setVisible(error_.has_value());
  GlassSheetButton::Options b{.label = member_ ? t.commonSave() : t.commonNext(),
                              .primary = true,
                              .key = member_ ? QStringLiteral("person-editor-save") : QStringLiteral("attach-choose")};
  // While busy the button gets no handler at all; otherwise the presence of a member decides
  // between saving and attaching.
  if (busy_) b.busy = BusyVerb::save;
  else if (member_) b.onPressed = [this] { (void)save(); };
  else b.onPressed = [this] { (void)pickFromOtherOrgs(); };
  button_->setOptions(b);
}

// Checks the whole input first, then sends username, profile, pay terms and prices in that order.
// Each is a request of its own, so when one fails the earlier ones stay stored and the sheet
// remains open with the error.
QCoro::Task<void> PersonEditorSheet::save() {
  // The container is held weakly, so a save started after it has gone ends here, before
  // liveContainer() is asked for it.
  if (busy_ || core_.expired() || !member_) co_return;
  // An unchanged username (case and spaces aside) is not sent; a changed one must be valid.
  const QString name = normaliseUsername(name_->text());
  // Both sides are normalised, so a stored name that differs from its normal form does not count
  // as a rename by itself.
  const bool renamed = name != normaliseUsername(seedName_);
  if (renamed) {
    if (const std::optional<QString> wrong = usernameError(name, AppLocalizations::of(this))) {
      error_ = wrong;
      refresh();
      co_return;
    }
  }
  // The pills already clear the jobs on a tap, but a member who was loaded as an admin with a job
  // never went through that tap.
  if (role_ == AppRole::admin) housekeeper_ = handyman_ = false;
  std::optional<PayTermsDraft> terms;
  // The price list is read only for per-flat pay with at least one job; in other cases prices
  // stays empty.
  const bool pricesApply = payForm_ && (housekeeper_ || handyman_) && payForm_->basis() == PayBasis::perFlat;
  QList<QPair<QString, qint64>> prices;
  // Form and prices are checked before anything is sent, so a bad figure cannot leave the username
  // changed and the rest not.
  if (payForm_) {
    if (const std::optional<QString> wrong = payForm_->validate(AppLocalizations::of(this))) {
      error_ = wrong;
      refresh();
      co_return;
    }
    terms = payForm_->draft();
    if (pricesApply && flatPrices_->ownPrices()) {
      const PersonFlatPrices::Read read = flatPrices_->read();
      if (read.error) {
        error_ = read.error;
        refresh();
        co_return;
      }
      prices = read.prices;
    }
  }
  // Prices not yet loaded, with own prices off, are left as stored rather than wiped.
  const bool savePrices = payForm_ && !(pricesApply && !flatPrices_->ownPrices() && !flatPrices_->pricesLoaded());
  // The viewer's profile supplies the organisation id that the prices are stored under.
  std::optional<Profile> viewer;
  if (payForm_) {
    const auto me = liveContainer(core_).read(profileProvider);
    if (const ProfileValue* v = me.valueOrNull(); v && *v) viewer = **v;
  }
  // A local copy in the coroutine, so the remaining requests can go on after the sheet has been
  // destroyed.
  PeopleRepository repo = liveContainer(core_).read(peopleRepositoryProvider);
  QPointer<PersonEditorSheet> self(this);
  // The sheet may be gone after any wait: what the requests send is taken now.
  const QString memberId = member_->id();
  const AppRole role = role_;
  const bool housekeeper = housekeeper_, handyman = handyman_;
  const std::optional<QString> zone = zone_;
  // Set before the first wait: a second tap then returns at the top of save(), and the pop guard
  // refuses to close the sheet.
  busy_ = true;
  error_.reset();
  QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
  try {
    if (renamed) {
      co_await repo.setUsername(memberId, name);
      // The new name becomes the baseline at once. If a later request fails and the user saves
      // again, the rename is not sent a second time.
      if (self) self->seedName_ = name;
    }
    co_await repo.updateProfile(memberId, role, housekeeper, handyman, zone);
    if (terms) {
      auto sending = repo.updatePayTerms(*terms, memberId);
      co_await std::move(sending);
    }
    if (savePrices && viewer) {
      auto storing = repo.saveTypeRates(viewer->orgId(), prices, memberId);
      co_await std::move(storing);
    }
    // On success busy_ stays true, so no further save can start while the sheet is closing. The
    // true handed to popSheet() is the result the opener receives.
    AppHaptics::commit();
    if (self) popSheet(self, QVariant(true));
    co_return;
  } catch (const PeopleException& e) {
    if (self) self->error_ = failureReason(AppLocalizations::of(self), e);
  } catch (const pobi::PostgrestException& e) {
    // 42501 is PostgreSQL's code for insufficient privilege, so it gets the admin-only message;
    // other database errors go through failureReason().
    if (self)
      self->error_ = e.code == QLatin1String("42501") ? AppLocalizations::of(self).peopleAdminOnlyEdit()
                                                      : failureReason(AppLocalizations::of(self), e);
  } catch (...) {
    if (self) self->error_ = AppLocalizations::of(self).rateSaveFailed();
  }
  // Reached after a failure only. Clearing busy_ gives the button its handler back and lets the
  // sheet be dismissed again.
  if (!self) co_return;
  self->busy_ = false;
  self->refresh();
}

namespace {

// The picker's row of a person: the name, else the username; the username below a name it differs from.
GlassListItem<QString> attachableItem(const AttachablePerson& person) {
  // With full name "Ann Lee" and username "ann" the row reads "Ann Lee" above "ann"; without a
  // full name it reads "ann" and has no second line.
  const QString label = person.fullName.isEmpty() ? person.username : person.fullName;
  std::optional<QString> line;
  if (!person.username.isEmpty() && person.username != label) line = person.username;
  return {.value = person.id, .id = person.id, .label = label, .line = line, .glyph = LumoGlyph::person};
}

}  // namespace

// Loads the people who can be attached, lets the user pick one and attaches them with the access
// level and jobs set on the sheet. busy_ stays set from the loading through the picker to the end
// of the request.
QCoro::Task<void> PersonEditorSheet::pickFromOtherOrgs() {
  if (busy_ || core_.expired()) co_return;
  PeopleRepository repo = liveContainer(core_).read(peopleRepositoryProvider);
  QPointer<PersonEditorSheet> self(this);
  busy_ = true;
  error_.reset();
  QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
  try {
    const QList<AttachablePerson> people = co_await repo.listAttachable();
    if (!self) co_return;
    // An empty list is reported as a toast instead of an empty picker, and the sheet becomes
    // usable again.
    if (people.isEmpty()) {
      self->busy_ = false;
      self->refresh();
      AppFeedback::error(self, AppLocalizations::of(self).peopleAttachNoneLeft());
      co_return;
    }
    std::vector<GlassListItem<QString>> items;
    items.reserve(people.size());
    for (const AttachablePerson& person : people) items.push_back(attachableItem(person));
    const AppLocalizations& t = AppLocalizations::of(self);
    const std::optional<QString> picked =
        co_await showGlassListPicker<QString>(self, t.addFromOthersTitle(), std::move(items), t.peopleAttachPickTitle());
    if (!self) co_return;
    // Dismissing the picker is no failure: the sheet returns to its idle state with the chosen
    // level and jobs kept.
    if (!picked) {
      self->busy_ = false;
      self->refresh();
      co_return;
    }
    // What the request sends is taken now: the sheet may be gone when it answers.
    const AppRole role = self->role_;
    // An admin is sent with neither job, whatever the two fields hold.
    const bool housekeeper = role != AppRole::admin && self->housekeeper_;
    const bool handyman = role != AppRole::admin && self->handyman_;
    co_await repo.attachExisting(*picked, role, housekeeper, handyman);
    AppHaptics::commit();
    // The person has been attached by now; with the sheet gone there is nothing left to close and
    // no toast is shown.
    if (!self) co_return;
    // A toast over the sheet leaves with it: the page that stays says it.
    pobi::Navigator* nav = pobi::Navigator::maybeOf(self);
    // The host and the text are both looked up through the sheet, so this must happen before
    // popSheet(). Without a navigator the lookup starts from the sheet itself.
    ToastHost* host = ToastHost::of(nav ? static_cast<QWidget*>(nav) : self.data());
    const QString done = AppLocalizations::of(self).peopleAttachDone();
    popSheet(self, QVariant(true));
    AppFeedback::withMessenger(host, done, FeedbackKind::success);
    co_return;
  } catch (const PeopleException& e) {
    if (!self) co_return;
    self->error_ = failureReason(AppLocalizations::of(self), e);
  } catch (...) {
    // The exception is captured so it can be both tested and reported. Being offline is an
    // expected state and is not sent as a crash report.
    const std::exception_ptr failure = std::current_exception();
    if (!looksOffline(failure)) CrashReporting::report(QStringLiteral("attach person"), failure);
    if (!self) co_return;
    self->error_ = failureReason(AppLocalizations::of(self), failure);
  }
  // Both handlers above end here, with error_ already set for refresh() to show.
  self->busy_ = false;
  self->refresh();
}

// Builds the sheet without a parent and hands it to the sheet host. The result is the value given
// to popSheet().
QCoro::Task<std::optional<bool>> showPersonEditorSheet(QWidget* context, pobi::ProviderContainer& container,
                                                       std::optional<Profile> member) {
  co_return co_await showLiquidGlassSheet<bool>(context, new PersonEditorSheet(container, std::move(member)));
}

}  // namespace app
