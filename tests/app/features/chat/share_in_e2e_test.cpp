// Sharing into a running Pobi from the desktop, against the local backend: a second start of the
// program with two photos hands them to the running one, the member picks a chat in the share sheet
// and sends from the media sheet, both photos land in that chat, and the share folder is left empty.
// Standing in for a phone, the jobs its share panel left are sent or put aside and it gets the chats.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/push/push_service.h"
#include "app/core/session/app_providers.h"
#include "app/core/platform/share_in.h"
#include "app/core/util/uuid.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/pickers/search_picker_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/chat/data/chat_outbox.h"
#include "app/features/chat/ui/group_avatar.h"
#include "app/features/chat/ui/media_send_sheet.h"
#include "app/features/chat/ui/share/share_in_host.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "host/jpeg_channel.h"
#include "host/share_door.h"
#include "host/share_in_channel.h"
#include "platform/channels/channels.h"
#include "platform/ui/navigator.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/surface_wait.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace app;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Climbs from the folder of the test binary towards the root until host/Pobi is found below the
// current folder. For a test in /build/tests/app it tries that folder, then /build/tests, then
// /build. At the root cdUp fails and the result is an empty string, which the caller has to check
// before starting a process.
QString pobiProgram() {
  QDir dir(QCoreApplication::applicationDirPath());
  while (!dir.exists(QStringLiteral("host/Pobi")))
    if (!dir.cdUp()) return {};
  return dir.filePath(QStringLiteral("host/Pobi"));
}

// Clicks the middle of a widget as a member would, on the pressable part that lies there. The
// ASSERT returns from this helper alone: when the surface is not ready in time the failure is
// recorded, no click is made, and the calling test goes on to its next line.
void tapShown(QWidget* found) {
  // A surface takes no choice in its first moments, against stray double clicks.
  ASSERT_TRUE(pobitest::waitForSurfaceIn(found));
  const QPoint middle = found->rect().center();
  // childAt gives the deepest child at that point, often a label or an icon inside the button, so
  // the walk goes up to the nearest PressFeedback and stops at the widget itself.
  QWidget* under = found->childAt(middle);
  while (under && !qobject_cast<PressFeedback*>(under) && under != found) under = under->parentWidget();
  QWidget* target = under ? under : found;
  // The middle was worked out in the coordinates of the found widget, while mouseClick wants them
  // in those of its target, hence mapFrom.
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(found, middle));
}

template <class W>
W* shown(QWidget* in, const QString& name) {
  // A match that exists but is hidden does not count, and with several visible ones the last in
  // the list wins. After 20 seconds the result is null, so callers assert on it before use.
  W* found = nullptr;
  pobi::test::pumpUntil([&] {
    for (W* w : in->findChildren<W*>(name))
      if (w->isVisible()) found = w;
    return found != nullptr;
  }, 20'000);
  return found;
}

// Ann's running Pobi: its share side over a data folder of its own, signed in, on her shell's home.
struct RunningPobi {
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();
  // Declaration order matters from here on: ann refers into org and general is looked up by
  // org.id, so org has to be built before both.
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "worker"});
  const pobitest::TestMember& ann = org.byRole("worker");
  const QString general = q(pobitest::superuserValue(
      "select id from public.chat_channels where org_id = $1 and kind = 'general'", {org.id}));
  QTemporaryDir data;
  std::shared_ptr<host::ShareInbox> inbox;
  host::ShareDoor door;
  std::unique_ptr<pobi::Prefs> prefs;
  std::unique_ptr<pobi::BackendClient> client;
  // The container is handed plain pointers to client and prefs, so it has to go before them.
  // Standing below them it would be destroyed first in any case, and the destructor resets it by
  // hand.
  std::unique_ptr<pobi::ProviderContainer> c;
  // Holds a listener on the outbox for as long as Pobi runs, so the outbox stays in use even when
  // no widget is watching it.
  pobi::Subscription keep;
  QWidget* window = nullptr;

  // Sets up the receiving side and nothing of the member: folder, channel handlers and door.
  // Sign-in and window wait for start(), which gives a test room to lay unfinished jobs in the
  // folder or to put a phone panel in place beforehand.
  RunningPobi() {
    AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale("en"))));
    pobi::Channels& channels = pobi::Channels::instance();
    host::registerJpegChannel(channels);
    inbox = std::make_shared<host::ShareInbox>(host::shareFolderOf(data.path()));
    host::registerShareInChannel(channels, inbox);
    // The door's name is made from the data folder, which is a fresh temporary one here, so tests
    // do not meet at one door. The second program reaches it because it is given the same folder
    // through POBI_DATA_DIR.
    EXPECT_TRUE(door.open(host::shareDoorName(data.path(), QDir::homePath())));
    inbox->pullFrom(&door);
  }
  // Takes things down from the outside in. The tap road goes first because its lambda holds the
  // navigator, then the toasts, then the window, whose ShareInHost was given a reference to the
  // container, then the outbox listener and last the container. It also holds when start() was not
  // called, since deleting a null window and resetting an empty pointer do nothing.
  ~RunningPobi() {
    PushTapRoad::instance().path = {};
    PushTapRoad::instance().context = {};
    AppFeedback::removeOver();
    delete window;
    keep.close();
    c.reset();
    // The channels are one instance for the whole process, so handlers left behind would still be
    // in place when the next test begins.
    for (const char* m : {"take", "done", "leftovers"})
      pobi::Channels::instance().setSyncMethodHandler(pobi::channel::kShareIn, m, nullptr);
    pobi::Channels::instance().setStreamHandler(pobi::channel::kShareIn, {});
    AppLocalizations::setCurrent(before);
  }

  // Signs Ann in against the backend and builds her window. Whatever the host should find at
  // startup, such as a job.json or the jobs of a phone's panel, has to be there before this call.
  void start() {
    prefs = std::make_unique<pobi::Prefs>(data.path() + "/prefs");
    client = std::make_unique<pobi::BackendClient>(
        q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), std::make_shared<pobi::QNetworkTransport>(),
        pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>(), .autoRefreshToken = false});
    pobitest::run(client->initialize());
    pobitest::run(client->auth().signInWithPassword({.email = q(ann.email), .password = q(ann.password)}));
    // The profile is written out by hand from the test organisation and overrides the provider, so
    // the role and organisation are known from the first moment without waiting for a query.
    const Profile me = Profile::fromJson(QJsonObject{{"id", q(ann.id)}, {"org_id", q(org.id)}, {"role", "worker"},
                                                     {"full_name", q(ann.fullName)}});
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(prefs.get()),
                      currentUserIdProvider.overrideWithValue(q(ann.id)),
                      profileProvider.overrideWithValue(ProfileValue(me))}});
    keep = c->listen(chatOutboxProvider, [] {});
    window = new QWidget;
    ProvidersOf::setScope(window, c.get());
    auto* nav = new pobi::Navigator(new QWidget);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ShareInHost(*c, nav));
    window->resize(390, 844);
    window->show();
    // Tells the tap road that Ann is on her home page and that sheets open over this navigator.
    // Both are global and are cleared in the destructor, before the navigator goes.
    PushTapRoad::instance().path = [](pobi::ProviderContainer&) { return QStringLiteral("/worker/home"); };
    PushTapRoad::instance().context = [nav](pobi::ProviderContainer&) -> QWidget* { return nav; };
  }

  // Reads the disk anew on each call, which is what lets it serve inside pumpUntil. A share folder
  // that does not exist gives an empty list too.
  [[nodiscard]] QStringList shares() const {
    return QDir(host::shareFolderOf(data.path())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  }
  // Asks the database as superuser about Ann's messages in the team chat. The text of what is
  // placed straight into the SQL, so it must be an expression written in the test, while the ids
  // travel as parameters. The answer comes back as text, so a count is compared with "2" and not
  // 2.
  [[nodiscard]] std::string inGeneral(const std::string& what) const {
    return pobitest::superuserValue("select " + what + " from public.chat_messages where channel_id = $1 and sender_id = $2",
                                    {general.toStdString(), ann.id});
  }
};

TEST(ShareInE2E, TwoPhotosHandedByASecondStartReachTheChatTheMemberPicks) {
  RunningPobi pobi;
  pobi.start();
  const QString program = pobiProgram();
  ASSERT_FALSE(program.isEmpty());

  // Two photos in the member's folder, given to a second start of the program.
  QTemporaryDir mine;
  QStringList photos;
  for (const QString& name : {QStringLiteral("hall.jpg"), QStringLiteral("kitchen.jpg")}) {
    QImage image(64, 48, QImage::Format_RGB32);
    // The file names decide the colours: hall.jpg begins with h and turns blue, kitchen.jpg
    // orange, so the two photos differ in content as well as in name.
    image.fill(name.startsWith(u'h') ? QColor(40, 120, 200) : QColor(200, 120, 40));
    ASSERT_TRUE(image.save(mine.filePath(name), "JPEG"));
    photos.append(mine.filePath(name));
  }
  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("POBI_DATA_DIR"), pobi.data.path());
  // The second start needs no screen, so the test also runs on a machine without a display.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  second.setProcessEnvironment(env);
  second.start(program, photos);
  // The running Pobi lives in this very thread and has to answer at its door while the second one
  // is trying to hand over. A blocking waitForFinished would keep its events from being handled,
  // so the wait pumps them instead.
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return second.state() == QProcess::NotRunning; }, 20'000));
  // Checked apart from the exit code, because the code of a crashed process says nothing.
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

  // The share sheet: Ann picks the team chat, then sends both from the media sheet. The team chat
  // shows its own mark, as the chat list does, not initials of its name.
  auto* picker = shown<SearchPickerSheet>(pobi.window, QStringLiteral("search-picker"));
  ASSERT_TRUE(picker);
  ASSERT_TRUE(picker->matches().contains(pobi.general));
  QWidget* team = picker->findChild<QWidget*>(QStringLiteral("search-picker-item-") + pobi.general);
  ASSERT_TRUE(team);
  EXPECT_NE(team->findChild<GroupAvatar*>(), nullptr);
  EXPECT_EQ(team->findChild<InitialsAvatar*>(), nullptr);
  // The window was given 390 by 844 in start(), the size the screenshot is named after.
  EXPECT_TRUE(pobitest::saveScreenshot(pobi.window, QStringLiteral("share-in-send-to-390x844-en"), QSize(390, 844)));
  // Choosing a chat leaves the sheet open, as more than one can be picked; the share goes on with
  // the tap on done.
  picker->tapItem(pobi.general);
  QWidget* done = shown<QWidget>(pobi.window, QStringLiteral("search-picker-done"));
  ASSERT_TRUE(done);
  tapShown(done);
  auto* sheet = shown<MediaSendSheet>(pobi.window, QStringLiteral("media-send-sheet"));
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->items().size(), 2);
  sheet->send();

  // The organisation was made for this test, so the team chat holds nothing of Ann's beforehand
  // and the count has to go from 0 to exactly 2. The rows come first and the attachments are
  // checked after them: a photo sent without its file would pass here and fail on the next line.
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    pobi.c->flush();
    return pobi.inGeneral("count(*)") == "2";
  }, 60'000));
  EXPECT_EQ(pobi.inGeneral("count(*) filter (where attachment_path is not null)"), "2");
  // Once the send is done the copies go: the share folder holds nothing.
  EXPECT_TRUE(pobi::test::pumpUntil([&] { return pobi.shares().isEmpty(); }, 20'000)) << pobi.shares().join(u',').toStdString();
  // The member's own files stay where they were.
  EXPECT_TRUE(QFile::exists(photos[0]) && QFile::exists(photos[1]));
}

TEST(ShareInE2E, ASendCutOffByQuittingGoesOnAtTheNextStartWithoutSendingTwice) {
  RunningPobi pobi;
  const QString root = host::shareFolderOf(pobi.data.path());
  // Lays down a job as a Pobi that quit would have left it: a folder with a.txt and b.txt and a
  // job.json naming both. Of landed just the length counts, not the words in it: {"x"} marks the
  // first message as landed, an empty list marks none. It must not be longer than the two
  // messages. With outside set, both messages point at a file beyond the share folder.
  const auto leftover = [&](const QString& name, const QString& userId, const QStringList& landed, bool outside,
                            const QString& orgId) {
    QDir(root).mkpath(name);
    const QString folder = QDir(root).filePath(name);
    QList<ShareSendMessage> messages;
    for (const QString& file : {QStringLiteral("a.txt"), QStringLiteral("b.txt")}) {
      QFile f(folder + u'/' + file);
      f.open(QIODevice::WriteOnly);
      f.write("notes " + file.toUtf8());
      // Each message gets a fresh id, and the list is returned so that the test can later look for
      // those ids in the database and in the outbox.
      messages.append({.id = newUuid(), .kind = QStringLiteral("file"),
                       .path = outside ? QStringLiteral("/etc/hostname") : f.fileName(), .name = file, .caption = {},
                       .mime = QStringLiteral("text/plain"), .width = {}, .height = {}, .poster = {}});
    }
    ShareSendJob job{.userId = userId, .orgId = orgId,
                     .chats = {{.chatId = pobi.general, .name = QStringLiteral("General"), .messages = messages}},
                     .landed = {}};
    for (int i = 0; i < landed.size(); ++i) job.landed.insert(messages[i].id);
    QFile f(folder + QStringLiteral("/job.json"));
    f.open(QIODevice::WriteOnly);
    f.write(job.toJsonText().toUtf8());
    return messages;
  };
  // Ann's share had sent its first file when Pobi quit: it landed and was recorded.
  const QString org = q(pobi.org.id);
  const QList<ShareSendMessage> mine = leftover(QStringLiteral("s1"), q(pobi.ann.id), {QStringLiteral("x")}, false, org);
  // Puts the first file's message in the chat under the id the job recorded, so that database and
  // job agree as they would after a real send. This row is one of the two counted at the end.
  pobitest::asSuperuser("insert into public.chat_messages (id, org_id, channel_id, sender_id, body, kind) "
                        "values ($1, $2, $3, $4, '', 'file')",
                        {mine[0].id.toStdString(), pobi.org.id, pobi.general.toStdString(), pobi.ann.id});
  // Someone else's job, and one that points outside its folder: given up, never sent.
  leftover(QStringLiteral("s2"), q(pobi.org.admin().id), {}, false, org);
  leftover(QStringLiteral("s3"), q(pobi.ann.id), {}, true, org);
  // Ann's share in her other organisation: it waits there, neither sent nor given up, and says nothing.
  const QList<ShareSendMessage> elsewhereJob = leftover(QStringLiteral("s5"), q(pobi.ann.id), {}, false, newUuid());
  // A clip of its own folder whose poster is a file elsewhere: given up too, nothing of it queued.
  QTemporaryDir elsewhere;
  QFile secret(elsewhere.filePath(QStringLiteral("secret.jpg")));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("not for the chat");
  secret.close();
  QDir(root).mkpath(QStringLiteral("s4"));
  QFile clip(QDir(root).filePath(QStringLiteral("s4/clip.mp4")));
  ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
  clip.write("mp4");
  clip.close();
  // The clip itself lies inside s4 and its path is in order, so it is the poster alone that has to
  // get the job refused. That shows both paths of a message are checked.
  const ShareSendMessage video{.id = newUuid(), .kind = QStringLiteral("video"), .path = clip.fileName(),
                               .name = QStringLiteral("clip.mp4"), .caption = {}, .mime = QStringLiteral("video/mp4"),
                               .width = 64, .height = 48, .poster = secret.fileName()};
  QFile job4(QDir(root).filePath(QStringLiteral("s4/job.json")));
  ASSERT_TRUE(job4.open(QIODevice::WriteOnly));
  job4.write(ShareSendJob{.userId = q(pobi.ann.id), .orgId = q(pobi.org.id),
                          .chats = {{.chatId = pobi.general, .name = QStringLiteral("General"), .messages = {video}}},
                          .landed = {}}
                 .toJsonText()
                 .toUtf8());
  job4.close();

  // Taken before start(), because the jobs are picked up from there on and a toast could come at
  // any time after it.
  const int toastsBefore = AppFeedback::newestNumber();
  pobi.start();
  QStringList queued;
  // A message leaves the outbox once it is sent, so looking at the list at the end would miss it.
  // The listener gathers the ids from each change instead; an id seen several times does no harm,
  // as the test only asks whether one is in there.
  pobi::Subscription watching = pobi.c->listen(chatOutboxProvider, [&](const QList<OutgoingMessage>& now) {
    for (const OutgoingMessage& m : now) queued << m.id;
  });
  // One condition waits for several outcomes: s1 has to be sent and cleared, s2, s3 and s4 given
  // up, and s5 has to be still there. An empty folder would not do, since the job of the other
  // organisation must survive.
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    pobi.c->flush();
    return pobi.shares() == QStringList{QStringLiteral("s5")};
  }, 60'000)) << pobi.shares().join(u',').toStdString();
  EXPECT_FALSE(queued.contains(elsewhereJob[0].id));
  EXPECT_EQ(AppFeedback::newestNumber(), toastsBefore) << "nothing is said of it";
  // The two are the row inserted above for a.txt and the b.txt sent now. Sending s3 or s4 would
  // raise the number; s2 would too if it went out as Ann.
  EXPECT_EQ(pobi.inGeneral("count(*)"), "2");
  EXPECT_EQ(pobi.inGeneral("count(*) filter (where id = '" + mine[1].id.toStdString() + "')"), "1");
  EXPECT_FALSE(queued.contains(video.id)) << "the clip whose poster lies outside its folder was queued";
  // Giving up s4 removes its folder, but must not follow the poster's path and delete a file that
  // lies elsewhere.
  EXPECT_TRUE(QFile::exists(secret.fileName()));
  watching.close();
}

// The words of the toasts showing in the window.
QString toasts(QWidget* window) {
  // Puts the texts of the toasts into one string with spaces between them. A search in it finds
  // words within one text; a sentence that a toast splits into title and line is not found whole.
  QStringList words;
  for (ToastBar* bar : window->findChildren<ToastBar*>())
    for (StyledText* t : bar->findChildren<StyledText*>()) words << t->text();
  return words.join(u' ');
}

TEST(ShareInE2E, WhatAChatCannotSendIsNamedAndADocumentIsSentOnceConfirmed) {
  RunningPobi pobi;
  pobi.start();
  QTemporaryDir mine;
  QDir(mine.path()).mkpath(QStringLiteral("a folder"));
  // Writes a file in the member's folder and gives its path. The QFile goes out of scope on
  // return, which closes it, so the bytes are on disk before the path is used.
  const auto file = [&](const QString& name, const QByteArray& bytes) {
    QFile f(mine.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
  };
  const AppLocalizations& t = *AppLocalizations::current();

  // Nothing of it can be sent: named at once, nothing asked, and its copies go.
  pobi.inbox->hand({mine.filePath(QStringLiteral("a folder")), file(QStringLiteral("setup.exe"), "MZ")});
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return toasts(pobi.window).contains(t.shareWhyUnsupported()); }, 20'000))
      << toasts(pobi.window).toStdString();
  const QString named = toasts(pobi.window);
  EXPECT_TRUE(named.contains(QStringLiteral("a folder (")) && named.contains(QStringLiteral("setup.exe ("))) << named.toStdString();
  // With nothing left to send there is no use in asking for a chat, so no picker may have been
  // opened.
  EXPECT_FALSE(pobi.window->findChild<SearchPickerSheet*>(QStringLiteral("search-picker")));
  EXPECT_TRUE(pobi::test::pumpUntil([&] { return pobi.shares().isEmpty(); }, 5000));
  // Clears the first share's toast, or the next search through the toasts would still find its
  // words.
  AppFeedback::removeOver();

  // A document among refused files: the chat is asked, then the document is confirmed and sent.
  pobi.inbox->hand({file(QStringLiteral("rota.pdf"), "%PDF-1.4 rota"), file(QStringLiteral("empty.txt"), "")});
  auto* picker = shown<SearchPickerSheet>(pobi.window, QStringLiteral("search-picker"));
  ASSERT_TRUE(picker);
  picker->tapItem(pobi.general);
  QWidget* done = shown<QWidget>(pobi.window, QStringLiteral("search-picker-done"));
  ASSERT_TRUE(done);
  tapShown(done);
  // A document leads to a question to confirm and not to the media sheet that photos get.
  QWidget* yes = shown<QWidget>(pobi.window, QStringLiteral("sheet-confirm-yes"));
  ASSERT_TRUE(yes);
  tapShown(yes);
  // Sent with a left-out file: said, not opened, and not as a success: the send heads the toast and
  // what stayed behind has its own line.
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return toasts(pobi.window).contains(t.shareSendingTo(1)); }, 20'000));
  const QString said = toasts(pobi.window);
  EXPECT_TRUE(said.contains(QStringLiteral("empty.txt ("))) << said.toStdString();
  EXPECT_EQ(pobi.window->findChild<QWidget*>(QStringLiteral("app-feedback-success")), nullptr);
  QWidget* card = nullptr;
  // More than one info toast may be standing, so the one wanted is found by its title before its
  // line is read.
  for (QWidget* info : pobi.window->findChildren<QWidget*>(QStringLiteral("app-feedback-info"))) {
    auto* title = info->findChild<StyledText*>(QStringLiteral("toast-title"));
    if (title && title->text() == t.shareSendingTo(1)) card = info;
  }
  ASSERT_TRUE(card) << said.toStdString();
  auto* line = card->findChild<StyledText*>(QStringLiteral("toast-line"));
  ASSERT_TRUE(line);
  // Compared word for word, which works because the constructor set the language to English.
  EXPECT_EQ(line->text(), "Not sent: empty.txt (couldn't be opened)");
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    pobi.c->flush();
    return pobi.inGeneral("count(*) filter (where kind = 'file' and payload->>'file_name' = 'rota.pdf')") == "1";
  }, 60'000));
  EXPECT_TRUE(pobi::test::pumpUntil([&] { return pobi.shares().isEmpty(); }, 20'000)) << pobi.shares().join(u',').toStdString();
}

// The share panel of a phone that Pobi stands in for: its inbox of unfinished jobs, the jobs the
// app finished, and the chat lists the app wrote for it.
struct PhonePanel {
  // The jobs as the panel still holds them. A job stays here and is handed out again at each take
  // until the app reports it finished, which is how a waiting job comes back.
  QJsonArray jobs;
  QStringList finished, mirrors, forgotten;
  int takes = 0;
  const QString channel = QString::fromLatin1(pobi::channel::kShareIn);
  // The destructor goes through this list, so a handler added in the constructor needs its name
  // here as well, or it would outlive the panel it points to.
  const QStringList methods{"takeInbox", "finishInbox", "writeChats", "forgetSuggestion"};

  // Poses as an iPhone and answers the calls the app makes to its panel. It has to be built before
  // RunningPobi::start(), so that the host finds a phone from the outset.
  PhonePanel() {
    ShareInPlatform::instance().setPhone(SharePhone::ios);
    auto& channels = pobi::Channels::instance();
    channels.setSyncMethodHandler(channel, "takeInbox", [this](const QVariant&) {
      ++takes;
      return QVariant(QString::fromUtf8(QJsonDocument(jobs).toJson(QJsonDocument::Compact)));
    });
    channels.setSyncMethodHandler(channel, "finishInbox", [this](const QVariant& args) {
      const QString id = args.toMap().value("id").toString();
      finished << id;
      // Runs from the end to the front, so that removing an entry does not shift one that is still
      // to be looked at.
      for (qsizetype i = jobs.size() - 1; i >= 0; --i)
        if (jobs.at(i).toObject().value("id").toString() == id) jobs.removeAt(i);
      return QVariant();
    });
    channels.setSyncMethodHandler(channel, "writeChats", [this](const QVariant& args) {
      mirrors << args.toMap().value("json").toString();
      return QVariant();
    });
    channels.setSyncMethodHandler(channel, "forgetSuggestion", [this](const QVariant& args) {
      forgotten << args.toMap().value("chatId").toString();
      return QVariant();
    });
  }
  // The handlers hold this panel's address and the phone setting is shared by the process, so both
  // are undone here. A test declares the panel after RunningPobi, which makes it go first, while
  // the window still stands.
  ~PhonePanel() {
    for (const QString& m : methods) pobi::Channels::instance().setSyncMethodHandler(channel, m, nullptr);
    ShareInPlatform::instance().setPhone(SharePhone::none);
  }

  // One file of a panel job. The name is relative to the job's folder, and ids maps a chat's id to
  // the message id the panel chose for it, so the app sends under that id and makes none of its
  // own.
  static QJsonObject item(const QString& file, const QJsonObject& ids) {
    return {{"kind", "file"}, {"name", file}, {"file", file}, {"mime", "text/plain"}, {"bytes", 12}, {"ids", ids}};
  }
};

// The window coming back to the front: the host settles with the panel again.
void returnToTheApp() {
  // The signal is sent by hand, without touching the window. Going through active, inactive and
  // active again gives a real return to the front whichever state came before.
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
}

TEST(ShareInE2E, ThePanelsUnfinishedJobsAreSentOnceDroppedOrLeftToWaitForTheirOrganisation) {
  RunningPobi pobi;
  PhonePanel panel;
  QTemporaryDir folder;
  for (const char* name : {"a.txt", "b.txt"}) {
    QFile f(folder.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("notes " + QByteArray(name));
  }
  const QString org = q(pobi.org.id), ann = q(pobi.ann.id), general = pobi.general;
  const QString first = newUuid(), second = newUuid(), theirs = newUuid(), gone = newUuid();
  // Builds a job as the panel writes it, for the team chat and with its files in the shared
  // temporary folder. The order of the keys does not matter, and orgId is left out when none is
  // given.
  const auto job = [&](const char* id, const QString& user, std::optional<QString> orgId, QJsonArray items) {
    QJsonObject j{{"id", id}, {"userId", user}, {"chats", QJsonArray{general}}, {"items", items},
                  {"folder", folder.path()}};
    if (orgId) j.insert("orgId", *orgId);
    return j;
  };
  QJsonObject mine = job("j-mine", ann, org, {PhonePanel::item("a.txt", {{general, first}}),
                                              PhonePanel::item("b.txt", {{general, second}})});
  // The caption belongs to the job as a whole; the checks below expect it as the body of a.txt and
  // an empty body on b.txt.
  mine.insert("caption", "From the panel");
  mine.insert("lastError", "the panel ran out of time");
  // Next to Ann's own job stand one of another user and one whose file has no message id for the
  // chat. Both are to be finished without sending.
  panel.jobs = {mine, job("j-theirs", q(pobi.org.admin().id), org, {PhonePanel::item("a.txt", {{general, theirs}})}),
                job("j-no-ids", ann, org, {PhonePanel::item("a.txt", {})})};
  // Made by the admin before Pobi starts, with Ann as a member, so that the chat list written for
  // the panel has a group in it besides the team chat.
  const std::string crew = pobitest::newId();
  ASSERT_EQ(pobi.org.admin().client().rpc("create_channel_v1", {{"p_id", crew}, {"p_name", "Crew"},
                                                               {"p_members", {pobi.ann.id}}}).status, 200);
  const AppLocalizations& t = *AppLocalizations::current();
  pobi.start();

  // Ann's job goes out under the panel's ids, the caption on its first file; the others are finished
  // without a word, and nothing of someone else's is sent as Ann.
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return toasts(pobi.window).contains(t.shareInboxSending(2)); }, 20'000))
      << toasts(pobi.window).toStdString();
  // Both parts are needed: the rows can be there a moment before the app tells the panel that the
  // job is finished.
  ASSERT_TRUE(pobi::test::pumpUntil([&] {
    pobi.c->flush();
    return pobi.inGeneral("count(*)") == "2" && panel.finished.contains("j-mine");
  }, 60'000)) << panel.finished.join(u',').toStdString();
  EXPECT_EQ(pobi.inGeneral("count(*) filter (where id = '" + first.toStdString() + "' and body = 'From the panel')"), "1");
  EXPECT_EQ(pobi.inGeneral("count(*) filter (where id = '" + second.toStdString() + "' and body = '')"), "1");
  // Looks by id without asking for a sender, so it would also notice the message if it had gone
  // out under another name.
  EXPECT_EQ(pobitest::superuserValue("select count(*) from public.chat_messages where id = $1", {theirs.toStdString()}), "0");
  // The order shows the timing: the two dropped jobs are finished right away, Ann's comes after
  // them because it has to be sent first, although it stood first in the inbox.
  EXPECT_EQ(panel.finished, (QStringList{"j-theirs", "j-no-ids", "j-mine"}));
  EXPECT_TRUE(panel.jobs.isEmpty());

  // A job of Ann's other organisation waits, told once by its name.
  QJsonObject seaside = job("j-seaside", ann, newUuid(), {PhonePanel::item("a.txt", {{general, newUuid()}})});
  // The spaces around the name are deliberate: the toast is expected to say "Seaside Lets" without
  // them.
  seaside.insert("orgName", "  Seaside Lets ");
  panel.jobs = {seaside};
  AppFeedback::removeOver();
  returnToTheApp();
  // A toast shows title and line as separate texts, so the sentence is split in the same way and
  // the title alone is looked for.
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return toasts(pobi.window).contains(AppFeedback::split(t.shareWaitingOtherOrg("Seaside Lets")).title); },
                                    20'000))
      << toasts(pobi.window).toStdString();
  const int told = AppFeedback::newestNumber();
  // Counting the takes proves that the second return did reach the panel. Without it, no new toast
  // could simply mean that nothing had happened yet.
  const int takes = panel.takes;
  returnToTheApp();
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return panel.takes > takes; }, 20'000));
  QCoreApplication::processEvents();
  EXPECT_EQ(AppFeedback::newestNumber(), told) << "told once";
  EXPECT_FALSE(panel.finished.contains("j-seaside"));

  // One whose file is gone is dropped, with a word; nothing of it is sent.
  panel.jobs.append(job("j-gone", ann, org, {PhonePanel::item("missing.txt", {{general, gone}})}));
  returnToTheApp();
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return toasts(pobi.window).contains(AppFeedback::split(t.shareReadFailed()).title); }, 20'000))
      << toasts(pobi.window).toStdString();
  EXPECT_TRUE(panel.finished.contains("j-gone"));
  EXPECT_FALSE(panel.finished.contains("j-seaside"));
  EXPECT_EQ(pobitest::superuserValue("select count(*) from public.chat_messages where id = $1", {gone.toStdString()}), "0");

  // The panel is given Ann's chat list to offer.
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return !panel.mirrors.isEmpty(); }, 20'000));
  const QJsonObject mirror = QJsonDocument::fromJson(panel.mirrors.last().toUtf8()).object();
  EXPECT_EQ(mirror.value("orgId").toString(), org);
  EXPECT_EQ(mirror.value("lang").toString(), "en");
  QStringList ids;
  for (const QJsonValue& chat : mirror.value("chats").toArray()) ids << chat.toObject().value("id").toString();
  EXPECT_TRUE(ids.contains(general) && ids.contains(q(crew))) << ids.join(u',').toStdString();

  // A group she may no longer post in leaves it, and its suggestion goes.
  pobitest::asSuperuser("update public.chat_channels set members_can_post = false where id = $1", {crew});
  // Noted before the change, so that the check below speaks of a list written after it and not of
  // an older one.
  const qsizetype written = panel.mirrors.size();
  pobi.c->invalidate(channelSummariesProvider);
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return panel.forgotten.contains(q(crew)); }, 20'000));
  ASSERT_GT(panel.mirrors.size(), written);
  // Searches the raw text, so the id may not appear in any part of the list. The team chat has to
  // be there still, which rules out a list that was merely emptied.
  EXPECT_FALSE(panel.mirrors.last().contains(q(crew)));
  EXPECT_TRUE(panel.mirrors.last().contains(general));
}

}  // namespace

int main(int argc, char** argv) {
  // Widgets and the event loop need the application object, so it is made before the tests run and
  // lives until they are over.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
