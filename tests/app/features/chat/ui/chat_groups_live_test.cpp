// Against the local backend: a manager makes a group, adds and removes members, mutes, archives and
// deletes it for themself; the backend alone decides who sees and changes what. The housekeeper's
// chat list shows the group with its unread count.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/chat/data/chat_repository.h"
#include "app/core/session/app_providers.h"
#include "app/core/util/uuid.h"
#include "app/features/chat/ui/chat_home_screen.h"
#include "app/features/chat/ui/chat_row.h"
#include "app/features/chat/ui/photo_markup_page.h"
#include "platform/channels/channels.h"
#include "tests/support/event_wait.h"
#include "tests/support/member_client.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace chat_groups_live {

using pobitest::run;
using pobitest::superuserValue;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Asks the repository again on every call, so a check after a change sees the new state. No value
// means that this user's list does not hold the chat, which is how the tests tell whether someone
// is a member.
std::optional<app::ChannelSummary> find(const app::ChatRepository& repo, const QString& id) {
  for (const app::ChannelSummary& s : run(repo.summaries()))
    if (s.channelId == id) return s;
  return std::nullopt;
}

// Sends plain text with no attachment under a new id. The result is dropped but a refusal still
// throws, which the test of a removed member relies on.
void say(const app::ChatRepository& repo, const QString& chat, const QString& text) {
  (void)run(repo.send(std::nullopt, text, chat, app::newUuid(), false, app::MessageKind::text, {}));
}

// The buffer writes straight into bytes and must be open before save() is called. The format is
// lossy, so encoding a changed picture gives other bytes.
QByteArray jpeg(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes;
}

TEST(ChatGroupsLive, AManagerRunsAGroupAndTheBackendKeepsEveryoneToTheirRole) {
  // Two workers are made, so a lookup by role could not tell them apart; they are taken by their
  // position in this list, 2 and 3.
  auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  const auto& max = org.byRole("manager");
  const auto& hannah = org.members[2];
  const auto& harry = org.members[3];
  auto maxClient = pobitest::signedIn(max);
  auto hannahClient = pobitest::signedIn(hannah);
  auto harryClient = pobitest::signedIn(harry);
  // The repositories hold plain pointers to the clients, which are declared first and so outlive
  // them. Each repository acts as one signed-in person.
  const app::ChatRepository asMax(maxClient.get(), std::nullopt);
  const app::ChatRepository asHannah(hannahClient.get(), std::nullopt);
  const app::ChatRepository asHarry(harryClient.get(), std::nullopt);

  const QString id = app::newUuid();
  // Starts with the first worker as the one invited member, so the second can serve as the
  // outsider. The name goes in with spaces around it and must come back trimmed.
  const app::ChatChannel group = run(asMax.createChannel(id, {q(hannah.id)}, QStringLiteral("  riverside ")));
  EXPECT_EQ(group.name, QStringLiteral("riverside"));
  say(asMax, id, QStringLiteral("Welcome to the crew"));
  ASSERT_TRUE(find(asHannah, id));
  // One message has been sent and not read by this worker, so the count is exactly one.
  EXPECT_EQ(find(asHannah, id)->unread, 1);
  EXPECT_FALSE(find(asHarry, id)) << "not a member yet";

  // Only the group's admin adds and removes; a member cannot add another, nor remove one.
  EXPECT_ANY_THROW(run(asHannah.addMembers(id, q(org.id), {q(harry.id)})));
  EXPECT_ANY_THROW(run(asHannah.removeMember(id, q(max.id))));
  // The refused call must also have changed nothing: the second worker is still outside the group.
  EXPECT_FALSE(find(asHarry, id));
  run(asMax.addMembers(id, q(org.id), {q(harry.id)}));
  ASSERT_TRUE(find(asHarry, id));
  // From here on the first worker is out. Reading then comes back empty while sending throws, so
  // the two refusals have to be checked in different ways.
  run(asMax.removeMember(id, q(hannah.id)));
  EXPECT_FALSE(find(asHannah, id)) << "a removed member loses the chat at once";
  EXPECT_TRUE(run(asHannah.messages(id)).isEmpty()) << "and its messages";
  EXPECT_ANY_THROW(say(asHannah, id, QStringLiteral("still here?")));

  // The group's photo: the admin's replaces the old file; a member's is refused and leaves nothing.
  QImage face(300, 300, QImage::Format_RGB32);
  face.fill(QColor(90, 120, 150));
  const app::PickedPhoto photo{.name = QStringLiteral("crew.jpg"), .bytes = jpeg(face), .mimeType = QStringLiteral("image/jpeg")};
  // The last argument is the path of the photo being replaced: none at first, then the path the
  // first call returned. That is how the repository knows which file to remove.
  const QString first = run(asMax.setGroupPhoto(id, q(org.id), photo, std::nullopt));
  const QString second = run(asMax.setGroupPhoto(id, q(org.id), photo, first));
  // Read as the superuser, so the answer shows what is stored and not what one member is allowed
  // to see.
  EXPECT_EQ(superuserValue("select photo_path from public.chat_channels where id = $1", {id.toStdString()}),
            second.toStdString());
  // Counts the files under this group's folder whose name ends in -photo.jpg, with a new query for
  // each call, so it can be compared before and after a step.
  const auto photos = [&] {
    return superuserValue("select count(*) from storage.objects where bucket_id = 'chat-attachments' and name like $1",
                          {org.id + "/" + id.toStdString() + "/%-photo.jpg"});
  };
  EXPECT_EQ(photos(), "1") << "the first photo's file went";
  // The second worker belongs to the group but is not its admin. Both the stored path and the
  // number of files are checked afterwards, since an upload could succeed even where the change of
  // path is refused.
  EXPECT_ANY_THROW(run(asHarry.setGroupPhoto(id, q(org.id), photo, second)));
  EXPECT_EQ(superuserValue("select photo_path from public.chat_channels where id = $1", {id.toStdString()}),
            second.toStdString());
  EXPECT_EQ(photos(), "1") << "a refused photo leaves no file";

  // Muting and archiving are the manager's own; Harry's row stays as it was.
  run(asMax.setNotifyLevel(id, app::ChatNotifyLevel::mentions));
  run(asMax.setArchived(id, true));
  // An archived chat stays in the summaries with its flag set, so there is a value to dereference
  // here.
  const app::ChannelSummary mine = *find(asMax, id);
  EXPECT_EQ(mine.notifyLevel, app::ChatNotifyLevel::mentions);
  EXPECT_TRUE(mine.archived);
  const app::ChannelSummary harrys = *find(asHarry, id);
  EXPECT_EQ(harrys.notifyLevel, app::ChatNotifyLevel::all);
  EXPECT_FALSE(harrys.archived);

  // Deleted for the manager alone: the messages so far go for him; a new one brings it back.
  run(asMax.deleteChatForMe(id, q(org.id)));
  // Two outcomes count as deleted: the chat is gone from the list, or it is listed without a last
  // message.
  const std::optional<app::ChannelSummary> after = find(asMax, id);
  EXPECT_TRUE(!after || !after->lastMessageAt) << "nothing of the old messages is left for him";
  EXPECT_TRUE(run(asMax.messages(id)).isEmpty());
  // The welcome message is the one that got through; the removed worker's attempt was refused and
  // left no row.
  EXPECT_EQ(run(asHarry.messages(id)).size(), 1) << "Harry keeps them";
  say(asHarry, id, QStringLiteral("Morning all"));
  ASSERT_TRUE(find(asMax, id));
  EXPECT_EQ(find(asMax, id)->lastPreview, QStringLiteral("Morning all"));
  // Both messages are still stored, the welcome and the morning one. Deleting the chat for one
  // person hides rows from that person and removes none.
  EXPECT_EQ(superuserValue("select count(*) from public.chat_messages where channel_id = $1", {id.toStdString()}), "2");
}

TEST(ChatGroupsLive, TheHousekeeperReadsTheNewTeamChannelAndSendsAMarkedUpPhoto) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& owner = org.byRole("admin");
  const auto& hannah = org.byRole("worker");
  auto ownerClient = pobitest::signedIn(owner);
  auto hannahClient = pobitest::signedIn(hannah);
  const app::ChatRepository asOwner(ownerClient.get(), std::nullopt);
  const QString id = app::newUuid();
  (void)run(asOwner.createChannel(id, {q(hannah.id)}, QStringLiteral("team")));
  say(asOwner, id, QStringLiteral("Rota for next week is up"));

  // The profile is given by hand and the client is the signed-in one, so the remaining providers
  // load their data from the backend as they do in the app.
  pobi::ProviderContainer asHannah(pobi::ProviderContainer::Options{
      .overrides = {app::profileProvider.overrideWithValue(app::ProfileValue(app::Profile::fromJson(
                        QJsonObject{{"id", q(hannah.id)}, {"org_id", q(org.id)}, {"role", "worker"}}))),
                    app::supabaseClientProvider.overrideWithValue(hannahClient.get())}});
  app::ChatHomeScreen home(asHannah);
  home.resize(390, 844);
  home.show();
  // The badge appears once the summaries have arrived with an unread message. The limit is long
  // because the answer comes from a real backend.
  ASSERT_TRUE(pobitest::waitUntil(
      [&] { return home.findChild<QWidget*>(QStringLiteral("chat-badge-") + id) != nullptr; }, 15000));
  auto* row = home.findChild<app::ChatRow*>(QStringLiteral("chat-row-") + id);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->content().title, QStringLiteral("#team"));
  // The preview starts with the sender's name, so the test compares its end.
  EXPECT_TRUE(row->content().preview.endsWith(QStringLiteral("Rota for next week is up"))) << row->content().preview.toStdString();

  // She draws on a photo of the flat and sends it; the photo she took stays as it was.
  pobi::Channels::instance().setSyncMethodHandler(QString::fromLatin1(pobi::channel::kJpeg), QStringLiteral("encode"),
                                                  [](const QVariant& args) -> QVariant {
    const QVariantMap m = args.toMap();
    const QByteArray rgba = m.value(QStringLiteral("rgba")).toByteArray();
    // QImage borrows the raw bytes, so rgba must stay alive until the encoding is done. No line
    // length is needed, as four bytes a pixel always meet the 32-bit alignment this constructor
    // expects.
    return jpeg(QImage(reinterpret_cast<const uchar*>(rgba.constData()), m.value(QStringLiteral("width")).toInt(),
                       m.value(QStringLiteral("height")).toInt(), QImage::Format_RGBA8888).copy());
  });
  QImage shot(800, 600, QImage::Format_RGB32);
  shot.fill(QColor(200, 200, 190));
  const app::PickedPhoto taken{.name = QStringLiteral("bathroom.jpg"), .bytes = jpeg(shot),
                               .mimeType = QStringLiteral("image/jpeg"), .source = app::TaskAttachmentSource::camera};
  // Kept aside to compare with later: drawing must not touch the photo that was handed to the
  // page.
  const QByteArray takenBytes = taken.bytes;
  // Declared before the page whose callback writes to it by reference, so it is still there for as
  // long as the page can call back.
  std::optional<app::PickedPhoto> marked;
  app::PhotoMarkupPage page(taken);
  page.setOnDone([&](std::optional<app::PickedPhoto> r) { marked = std::move(r); });
  page.resize(390, 844);
  page.show();
  // The canvas is measured after this, because the stroke has to land on the decoded picture.
  ASSERT_TRUE(pobitest::waitUntil([&] { return page.decoded(); }, 5000));
  const QPointF middle(page.canvas()->width() / 2.0, page.canvas()->height() / 2.0);
  // One stroke from the middle, 60 to the right and 10 down, which is enough to change the encoded
  // bytes.
  page.start(middle);
  page.extend(middle + QPointF(60, 10));
  // The result reaches marked through the callback set above, so it can be checked once this has
  // run.
  run(page.finish());
  ASSERT_TRUE(marked);
  EXPECT_EQ(taken.bytes, takenBytes);
  EXPECT_NE(marked->bytes, takenBytes);
  const app::ChatRepository asHannahRepo(hannahClient.get(), std::nullopt);
  // The file goes up first and the message is sent with what the upload returned, so the message
  // has a stored file to point to.
  const app::ChatUpload upload = run(asHannahRepo.upload(id, q(org.id), *marked));
  const app::ChatMessage sent = run(asHannahRepo.send(upload, QStringLiteral("Done, see the mirror"), id, app::newUuid(),
                                                      false, app::MessageKind::media, {}));
  ASSERT_TRUE(sent.attachmentPath);
  EXPECT_EQ(superuserValue("select count(*) from storage.objects where bucket_id = 'chat-attachments' and name = $1",
                           {sent.attachmentPath->toStdString()}), "1");
  const app::ChatRepository asOwnerRepo(ownerClient.get(), std::nullopt);
  const QList<app::ChatMessage> seen = run(asOwnerRepo.messages(id));
  ASSERT_FALSE(seen.isEmpty());
  // The rota text was sent earlier and the photo later, so the first entry being the photo means
  // that messages come newest first.
  EXPECT_EQ(seen.first().attachmentPath, sent.attachmentPath) << "the owner reads the marked photo";
}

}  // namespace chat_groups_live
