// Channel info over fixed rows: who manages what, the member order, subtitles and menus, the group
// name's rule, which controls each viewer gets; with screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/session/app_providers.h"
#include "app/features/chat/ui/channel_info_screen.h"
#include "app/l10n/app_localizations.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

namespace channel_info_test {

using namespace app;

const AppLocalizations& tx() { return uiTexts(); }

// Goes through Profile::fromJson, so the profile is read the way a stored one is. A null title
// leaves the key out of the JSON altogether, which is a different input from an empty title.
Profile member(const char* id, const char* name, const char* role, bool owner = false, const char* title = nullptr) {
  QJsonObject json{{"id", QString::fromLatin1(id)}, {"org_id", "o1"}, {"role", QString::fromLatin1(role)},
                   {"full_name", QString::fromLatin1(name)}, {"is_owner", owner}};
  if (title) json.insert("title", QString::fromLatin1(title));
  return Profile::fromJson(json);
}

// The default id has to match the id a test opens the screen with, because the provider overrides
// are keyed by it.
ChatChannel channel(ChannelKind kind, const char* id = "c1") {
  ChatChannel c;
  c.id = QString::fromLatin1(id);
  c.kind = kind;
  c.name = QStringLiteral("riverside");
  c.createdBy = QStringLiteral("me");
  // The parse result is dereferenced without a check, which holds because the literal is a
  // complete UTC timestamp.
  c.createdAt = *pobi::Instant::parse(QStringLiteral("2026-02-10T09:00:00Z"));
  return c;
}

// The list is taken by value so that the coroutine's frame owns it; a reference could dangle once
// the caller's expression ends.
QCoro::Task<ProfilesById> people(ProfilesById list) { co_return list; }

// The spaces around the title are there for the subtitle test, which expects it trimmed. The id
// "gone" is missing here on purpose, so tests can ask about a member without a profile.
const ProfilesById kPeople{QList<Profile>{member("me", "Max Field", "manager"), member("o", "Olivia Park", "admin", true),
                                          member("z", "zoe Hill", "worker", false, "  Team lead "),
                                          member("a", "Ana Cruz", "worker")}};

TEST(ChannelInfoRules, WhoManagesAndWhatTheMemberMenuOffers) {
  const Profile manager = member("me", "Max Field", "manager");
  const Profile admin = member("o", "Olivia Park", "admin", true);
  const Profile worker = member("a", "Ana Cruz", "worker");
  // These are the group's own admins, kept by user id and separate from the role in the profile:
  // "me" and "z" run the group, while the app's admin "o" does not.
  const QHash<QString, bool> admins{{"me", true}, {"z", true}};
  const ChatChannel general = channel(ChannelKind::general);
  const ChatChannel custom = channel(ChannelKind::custom);
  // In the team channel the profile's role decides, so the manager passes with an empty admin map.
  EXPECT_TRUE(canManageChat(general, &manager, {}));
  EXPECT_FALSE(canManageChat(general, &worker, admins));
  // In a custom group the map decides: "me" is in it and may manage, "o" is not and may not,
  // whatever the app role says.
  EXPECT_TRUE(canManageChat(custom, &manager, admins));
  EXPECT_FALSE(canManageChat(custom, &admin, admins)) << "an app admin is no group admin";
  EXPECT_FALSE(canManageChat(custom, nullptr, admins));
  using A = MemberAction;
  // The chat is held by reference, so both channels above must outlive the table. The actions are
  // compared as lists, which makes the order of the menu's entries part of the rule.
  const struct {
    const char* name;
    const ChatChannel& chat;
    const char* member;
    const char* viewer;
    QList<A> actions;
  } cases[] = {
      {"own row, team channel", general, "me", "me", {}},
      {"own row, group", custom, "me", "me", {A::leave}},
      {"group admin on a member", custom, "a", "me", {A::profile, A::message, A::makeAdmin, A::remove}},
      {"group admin on a group admin", custom, "z", "me", {A::profile, A::message, A::removeAdmin, A::remove}},
      {"app admin, not a group admin", custom, "a", "o", {A::profile, A::message}},
      {"team channel", general, "a", "me", {A::profile, A::message}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(memberActionsFor(c.chat, QString::fromLatin1(c.member), QString::fromLatin1(c.viewer), admins), c.actions)
        << c.name;
}

TEST(ChannelInfoRules, MemberOrderSubtitlesAndGroupNames) {
  // "gone" has no profile and so an empty name, which puts it right after the viewer; Ana, Olivia
  // and zoe follow by name.
  EXPECT_EQ(orderedMembers({"z", "o", "me", "a", "gone"}, "me", kPeople), (QStringList{"me", "gone", "a", "o", "z"}))
      << "the viewer first, then by name in any case; no name sorts first";
  const ChatChannel custom = channel(ChannelKind::custom);
  const QHash<QString, bool> admins{{"me", true}, {"z", true}};
  // One instant is passed to each call below, so presence does not depend on when a line runs.
  const pobi::Instant now = pobi::Instant::now();
  // The viewer's own row says "you" where another member's row gives presence, even though the
  // online flag is true here. There is no title in this profile, so no middle part appears.
  EXPECT_EQ(memberSubtitle(tx(), custom, "me", "me", kPeople, admins, true, now), tx().chatGroupAdmin() + " · " + tx().chatYou());
  EXPECT_EQ(memberSubtitle(tx(), custom, "z", "me", kPeople, admins, false, now),
            tx().chatGroupAdmin() + " · Team lead · " + tx().chatPresenceOffline());
  // The team channel has no group admins to show, so the first part comes from the profile: "o" is
  // marked as the owner there.
  EXPECT_EQ(memberSubtitle(tx(), channel(ChannelKind::general), "o", "me", kPeople, admins, true, now),
            tx().roleOwner() + " · " + tx().chatPresenceOnline());
  // Without a profile there is nothing to say, and the result is no subtitle rather than an empty
  // one.
  EXPECT_EQ(memberSubtitle(tx(), custom, "gone", "me", kPeople, admins, false, now), std::nullopt);
  // Spaces are trimmed first, then a single leading # is dropped: " #crew " becomes "#crew" and
  // then "crew", while "##crew" keeps its second #. " # " ends up empty and gets the same error as
  // an empty field.
  const struct {
    const char* typed;
    const char* clean;
    std::optional<QString> error;
  } names[] = {{" #crew ", "crew", std::nullopt}, {"##crew", "#crew", std::nullopt}, {" # ", "", tx().chatGroupNameRequired()},
               {"", "", tx().chatGroupNameRequired()}};
  for (const auto& n : names) {
    EXPECT_EQ(cleanGroupName(QString::fromLatin1(n.typed)), QString::fromLatin1(n.clean)) << n.typed;
    EXPECT_EQ(groupNameError(tx(), QString::fromLatin1(n.typed)), n.error) << n.typed;
  }
  // Sixty characters is the longest name allowed; the sixty-first brings the error.
  EXPECT_EQ(groupNameError(tx(), QString(60, QLatin1Char('a'))), std::nullopt);
  EXPECT_EQ(groupNameError(tx(), QString(61, QLatin1Char('a'))), tx().chatGroupNameTooLong());
}

// The transport is declared before the client that is built on it. Containers hold a plain pointer
// to the client, so they must go first; as locals of the test bodies they do.
struct ChannelInfo : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};

  // Builds the state for one viewer and one chat. The channel providers are keyed by chat.id, so a
  // screen opened on another id would miss these overrides and turn to the client instead.
  std::unique_ptr<pobi::ProviderContainer> containerFor(const Profile& viewer, const ChatChannel& chat,
                                                        QHash<QString, bool> admins) {
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(viewer)),
                      supabaseClientProvider.overrideWithValue(&client),
                      orgProfilesProvider.overrideWith([](pobi::Ref&) { return people(kPeople); }),
                      channelInfoProvider(chat.id).overrideWithValue(chat),
                      channelMemberIdsProvider(chat.id).overrideWithValue(QStringList{"me", "o", "z", "a"}),
                      channelMemberRolesProvider(chat.id).overrideWithValue(admins),
                      channelNotifyLevelProvider(chat.id).overrideWithValue(ChatNotifyLevel::mentions),
                      channelMediaProvider(chat.id).overrideWithValue(QList<ChatMessage>{}),
                      channelMediaCountProvider(chat.id).overrideWithValue(0)}});
  }
};

TEST_F(ChannelInfo, EachViewerGetsTheControlsTheirRoleAllows) {
  const struct {
    const char* name;
    Profile viewer;
    ChannelKind kind;
    QHash<QString, bool> admins;
    // Object names looked up in the built screen: those in present must be found, those in absent
    // must not.
    QStringList present;
    QStringList absent;
  } cases[] = {
      {"manager in the team channel", member("me", "Max Field", "manager"), ChannelKind::general, {},
       {"chat-info-members-can-post", "chat-info-delete-chat", "chat-info-notifications"},
       {"chat-info-add-members", "chat-info-leave-group", "chat-info-delete-group"}},
      {"app admin, not a group admin", member("o", "Olivia Park", "admin", true), ChannelKind::custom, {{"me", true}},
       {"chat-info-leave-group", "chat-info-delete-chat"},
       {"chat-info-members-can-post", "chat-info-add-members", "chat-info-delete-group"}},
      {"group admin", member("me", "Max Field", "manager"), ChannelKind::custom, {{"me", true}},
       {"chat-info-members-can-post", "chat-info-add-members", "chat-info-leave-group", "chat-info-delete-group"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the screen, so it is destroyed after it; the screen keeps using the
    // container while it lives.
    auto container = containerFor(c.viewer, channel(c.kind), c.admins);
    ChannelInfoScreen screen(*container, QStringLiteral("c1"));
    screen.resize(390, 844);
    screen.show();
    // This control is expected for all three viewers, so its arrival shows that the screen has
    // been built. Without the wait the checks for absent controls would pass on a screen that is
    // still empty.
    ASSERT_TRUE(pobitest::waitUntil([&] { return screen.findChild<QWidget*>("chat-info-delete-chat") != nullptr; }, 3000));
    for (const QString& key : c.present) EXPECT_NE(screen.findChild<QWidget*>(key), nullptr) << key.toStdString();
    for (const QString& key : c.absent) EXPECT_EQ(screen.findChild<QWidget*>(key), nullptr) << key.toStdString();
  }
}

TEST_F(ChannelInfo, Screenshots) {
  auto group = containerFor(member("me", "Max Field", "manager"), channel(ChannelKind::custom), {{"me", true}, {"z", true}});
  // The builder makes a new screen for each call, while the container is shared between them.
  pobitest::shootVariants(QStringLiteral("chat-info-group"), [&](const pobitest::ShotVariant&) {
    return new ChannelInfoScreen(*group, QStringLiteral("c1"));
  });
  ChatChannel dm = channel(ChannelKind::dm, "d1");
  // The key of a direct chat holds both members' ids with a colon between them, here "a" and the
  // viewer "me".
  dm.dmKey = QStringLiteral("a:me");
  auto direct = containerFor(member("me", "Max Field", "manager"), dm, {});
  pobitest::shootVariants(QStringLiteral("chat-info-dm"), [&](const pobitest::ShotVariant&) {
    return new ChannelInfoScreen(*direct, QStringLiteral("d1"));
  });
}

}  // namespace channel_info_test
