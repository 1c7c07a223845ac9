/*
 * Decides what a tap on a member opens. openPerson() reads the signed-in profile, stops without
 * one or on the viewer's own id, sends an admin or manager to the full profile and shows other
 * viewers a small sheet. The sheet gets a message button only when canDm() allows it and a
 * messenger has been registered. The data is read once at the tap, so an open sheet does not
 * follow later changes.
 */
#include "app/features/people/ui/open_person.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/people/logic/role_filter.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// The container read as a watcher, for the members as they are now without a dependency.
struct ReadOnce {
  pobi::ProviderContainer& container;
  template <typename P>
  typename P::Value watch(const P& provider) {
    return container.read(provider);
  }
};

}  // namespace

// Returns the slot by reference, so assigning through it registers the messenger. It starts as an
// empty std::function, which must be tested before a call.
PersonMessenger& personMessenger() {
  static PersonMessenger messenger;
  return messenger;
}

QCoro::Task<void> openPerson(QWidget* context, pobi::ProviderContainer& container, QString memberId) {
  const auto me = container.read(profileProvider);
  const ProfileValue* viewer = me.valueOrNull();
  // Two things can be missing: the pointer is null when the provider has no value, and the value
  // itself can be empty.
  if (!viewer || !*viewer) co_return;
  const Profile self = **viewer;
  if (memberId == self.id()) co_return;
  if (self.role() == AppRole::admin || self.role() == AppRole::manager) {
    co_await openPersonProfile(context, container, memberId);
    co_return;
  }
  ReadOnce reader{container};
  const ProfilesById members = orgProfilesNow(reader);
  // `found` points into `members`, which therefore has to stay in this coroutine until the peek
  // has taken its copy. An id that is not among the members opens nothing.
  const Profile* found = members.find(memberId);
  if (!found) co_return;
  std::function<void()> onMessage;
  if (canDm(&self, *found) && personMessenger()) {
    QPointer<QWidget> from(context);
    pobi::ProviderContainer* c = &container;
    // The page is held weakly because the press comes later. The container is a plain pointer and
    // must outlive the sheet.
    onMessage = [from, c, memberId] {
      // The task object is dropped at once; a QCoro task goes on running without it.
      if (from) [[maybe_unused]] auto messaging = personMessenger()(from, *c, memberId);
    };
  }
  co_await showPersonPeek(context, *found, std::move(onMessage));
}

// Builds the sheet and completes when it closes. `person` is a value, so the caller's profile may
// go away in the meantime.
QCoro::Task<void> showPersonPeek(QWidget* context, Profile person, std::function<void()> onMessage) {
  const AppLocalizations& t = uiTexts(context);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("person-peek"));
  auto* col = new QVBoxLayout(content);
  // The 12 pixels below the role are only for a sheet without a message button.
  col->setContentsMargins(0, 0, 0, onMessage ? 0 : 12);
  col->setSpacing(10);
  QPointer<QWidget> sheet(content);
  auto* top = new QHBoxLayout;
  top->addStretch(1);
  top->addWidget(new GlassCloseDisc([sheet] { if (sheet) popSheet(sheet); }, QStringLiteral("person-peek-close")));
  col->addLayout(top);
  col->addWidget(new PersonAvatar({.profile = person, .radius = 18}), 0, Qt::AlignHCenter);
  auto* name = new StyledText(person.displayName(t.commonSomeone()), [] { return AppType::titleLarge(); });
  name->setObjectName(QStringLiteral("person-peek-name"));
  name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  col->addWidget(name);
  auto* role = new StyledText(roleAndTitle(personRoleLabel(t, person), person.title()),
                              [] { return AppType::style(500, 14, AppTheme::colors().muted, 1.35); });
  role->setObjectName(QStringLiteral("person-peek-role"));
  role->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  col->addWidget(role);
  if (onMessage) {
    col->addSpacing(8);
    auto* message = new GlassSheetButton({.label = t.peopleMessage(),
                                          .onPressed =
                                              [sheet, onMessage] {
                                                // The sheet is told to close before the chat is
                                                // asked for, so the chat's page does not open on top
                                                // of a peek that is staying.
                                                if (sheet) popSheet(sheet);
                                                onMessage();
                                              },
                                          .primary = true,
                                          .glyph = LumoGlyph::chat,
                                          .key = QStringLiteral("person-peek-message")});
    message->setObjectName(QStringLiteral("person-peek-message"));
    col->addWidget(message);
  }
  (void)co_await showLiquidGlassSheetResult(context, content);
}

}  // namespace app
