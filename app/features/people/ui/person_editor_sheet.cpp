#include "app/features/people/ui/person_editor_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/login_id.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_kinds.h"
#include "app/core/util/failure_reason.h"
#include "app/features/people/data/people_repository.h"
#include "app/features/people/ui/person_pieces.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

PersonEditorSheet::PersonEditorSheet(pobi::ProviderContainer& container, Profile member, QWidget* parent)
    : QWidget(parent),
      core_(container.core()),
      member_(std::move(member)),
      role_(member_.role()),
      housekeeper_(member_.isHousekeeper()),
      handyman_(member_.isHandyman()) {
  setObjectName(QStringLiteral("person-editor-sheet"));
  const AppLocalizations& t = AppLocalizations::of(this);
  const auto me = container.read(profileProvider);
  const ProfileValue* viewer = me.valueOrNull();
  canGrantAdmin_ = viewer && *viewer && (*viewer)->role() == AppRole::admin;
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  col->addWidget(new GlassSheetHeader({.title = t.peopleEditPerson()}));
  seedName_ = member_.username().value_or(QString());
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
  auto* jobsBody = new QWidget;
  auto* jobs = new QVBoxLayout(jobsBody);
  jobs->setContentsMargins(0, 0, 0, 0);
  jobs->setSpacing(0);
  housekeeperRow_ = new GlassSwitchRow({});
  handymanRow_ = new GlassSwitchRow({});
  jobs->addWidget(housekeeperRow_);
  jobs->addWidget(handymanRow_);
  col->addWidget(new GlassPanel(jobsBody, QMargins(14, 4, 14, 4)));
  col->addWidget(new GlassSectionLabel(t.peopleAccessLevel()));
  pills_ = new QWidget;
  new QHBoxLayout(pills_);
  pills_->layout()->setContentsMargins(0, 0, 0, 0);
  col->addWidget(pills_);
  roleLine_ = new StyledText({}, [] { return AppType::style(500, 13, AppTheme::colors().muted, 1.35); });
  col->addWidget(roleLine_);
  errorLine_ = new FieldErrorLine({}, QStringLiteral("person-editor-error"));
  col->addWidget(errorLine_);
  button_ = new GlassSheetButton({});
  button_->setObjectName(QStringLiteral("person-editor-save"));
  col->addWidget(button_);
  refresh();
}

void PersonEditorSheet::refresh() {
  const AppLocalizations& t = AppLocalizations::of(this);
  const bool admin = role_ == AppRole::admin;
  housekeeperRow_->setOptions({.title = t.roleHousekeeper(),
                               .line = t.peopleHousekeeperSub(),
                               .value = housekeeper_,
                               .onChanged = admin ? std::function<void(bool)>()
                                                  : [this](bool on) {
                                                      housekeeper_ = on;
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
  auto* row = static_cast<QHBoxLayout*>(pills_->layout());
  emptyLayout(row);
  row->setSpacing(8);
  for (AppRole r : {AppRole::admin, AppRole::manager, AppRole::worker}) {
    // Only an admin grants the admin level; a member who has it keeps seeing it.
    if (r == AppRole::admin && !canGrantAdmin_ && member_.role() != AppRole::admin) continue;
    auto* pill = new FilterPill({.fit = true, .label = appRoleLabel(r), .selected = role_ == r, .onTap = [this, r] {
                                   role_ = r;
                                   if (r == AppRole::admin) housekeeper_ = handyman_ = false;
                                   QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
                                 }});
    pill->setObjectName(QStringLiteral("role-") +
                        (r == AppRole::admin ? QStringLiteral("admin")
                                             : r == AppRole::manager ? QStringLiteral("manager") : QStringLiteral("worker")));
    row->addWidget(pill);
  }
  row->addStretch(1);
  roleLine_->setText(admin ? t.peopleRoleAdmin() : role_ == AppRole::manager ? t.peopleRoleManager() : t.peopleRoleWorker());
  errorLine_->setText(error_.value_or(QString()));
  errorLine_->setVisible(error_.has_value());
  GlassSheetButton::Options b{.label = t.commonSave(), .primary = true, .key = QStringLiteral("person-editor-save")};
  if (busy_) b.busy = BusyVerb::save;
  else b.onPressed = [this] { (void)save(); };
  button_->setOptions(b);
}

QCoro::Task<void> PersonEditorSheet::save() {
  if (busy_ || core_.expired()) co_return;
  // An unchanged username (case and spaces aside) is not sent; a changed one must be valid.
  const QString name = normaliseUsername(name_->text());
  const bool renamed = name != normaliseUsername(seedName_);
  if (renamed) {
    if (const std::optional<QString> wrong = usernameError(name, AppLocalizations::of(this))) {
      error_ = wrong;
      refresh();
      co_return;
    }
  }
  if (role_ == AppRole::admin) housekeeper_ = handyman_ = false;
  PeopleRepository repo = liveContainer(core_).read(peopleRepositoryProvider);
  QPointer<PersonEditorSheet> self(this);
  busy_ = true;
  error_.reset();
  QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
  try {
    if (renamed) {
      co_await repo.setUsername(member_.id(), name);
      if (self) self->seedName_ = name;
    }
    co_await repo.updateProfile(member_.id(), role_, housekeeper_, handyman_);
    AppHaptics::commit();
    if (self) popSheet(self, QVariant(true));
    co_return;
  } catch (const PeopleException& e) {
    if (self) self->error_ = failureReason(AppLocalizations::of(self), e);
  } catch (const pobi::PostgrestException& e) {
    if (self)
      self->error_ = e.code == QLatin1String("42501") ? AppLocalizations::of(self).peopleAdminOnlyEdit()
                                                      : failureReason(AppLocalizations::of(self), e);
  } catch (...) {
    if (self) self->error_ = AppLocalizations::of(self).rateSaveFailed();
  }
  if (!self) co_return;
  self->busy_ = false;
  self->refresh();
}

QCoro::Task<std::optional<bool>> showPersonEditorSheet(QWidget* context, pobi::ProviderContainer& container,
                                                       Profile member) {
  co_return co_await showLiquidGlassSheet<bool>(context, new PersonEditorSheet(container, std::move(member)));
}

}  // namespace app
