// What a member sees when files are shared into Pobi from another program: the chats to send to,
// the photos in the media sheet, the documents' confirmation, and a share that comes while nobody is
// signed in; at phone and desktop sizes, in English and Arabic.
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/profile.h"
#include "app/core/data/providers_of.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/session/app_providers.h"
#include "app/features/auth/ui/login_screen.h"
#include "app/features/chat/ui/share/share_in_host.h"
#include "app/l10n/app_localizations.h"
#include "platform/channels/channels.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace app;

Profile sharePerson(const char* id, const char* name) {
  return Profile::fromJson({{"id", QString::fromLatin1(id)}, {"org_id", "o1"}, {"role", "worker"},
                            {"full_name", QString::fromLatin1(name)}});
}

// The name may stay empty, as for a direct chat; the text a destination shows comes from its
// separate title.
ChannelSummary shareChannel(const char* id, ChannelKind kind, const char* name = "") {
  ChannelSummary s;
  s.channelId = QString::fromLatin1(id);
  s.orgId = QStringLiteral("o1");
  s.kind = kind;
  s.name = QString::fromLatin1(name);
  return s;
}

// Opens what `open` shows from the page of a shot window and lets it settle.
std::function<void(QWidget*)> shareOpening(std::function<void(QWidget* at)> open) {
  // Takes open by value, since the returned function runs later, once a shot window exists. Motion
  // is finished last, so that a sheet is not caught halfway through its entrance.
  return [open](QWidget* root) {
    pobi::Navigator* nav = pobitest::navigatorIn(root);
    open(nav->basePage());
    sheettest::finishMotion(nav);
  };
}

PickedPhoto sharePhoto(QColor colour, const char* name) {
  QImage image(1200, 900, QImage::Format_RGB32);
  image.fill(colour);
  QPainter p(&image);
  p.fillRect(QRect(0, 600, 1200, 300), colour.darker(140));
  // The painter has to let go of the image before it is saved. The darker band over the lower
  // third, rows 600 to 899, gives the plain colour a visible lower edge in the preview.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return PickedPhoto{.name = QString::fromLatin1(name), .bytes = bytes, .mimeType = QStringLiteral("image/jpeg")};
}

TEST(ShareInShots, TheChatsTheMediaTheDocumentsAndASignedOutShare) {
  // The chats a share may go to: the team, a group, a direct chat and a person without one yet.
  const QList<ShareDestination> destinations{
      {.chat = shareChannel("team", ChannelKind::general), .person = std::nullopt, .title = QStringLiteral("Team")},
      {.chat = shareChannel("crew", ChannelKind::custom, "riverside"), .person = std::nullopt, .title = QStringLiteral("#riverside")},
      {.chat = shareChannel("dm-h", ChannelKind::dm), .person = std::nullopt, .title = QStringLiteral("Hannah Berg")},
      {.chat = std::nullopt, .person = sharePerson("z", "Zoe Hill"), .title = QStringLiteral("Zoe Hill")}};
  // Each destination has either a chat or a person, never both. The answer is dropped because
  // nobody picks a chat here; the sheet just has to be open for the picture. One shot per variant
  // makes five.
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("share-in-chats"), pobitest::pageUnderNavigator, shareOpening([&](QWidget* at) {
              (void)ShareInHost::asks().chats(at, destinations);
            })).size(),
            5);
  // Two items, so that the sheet has more than one photo to step through.
  const QList<MediaToSend> media{
      MediaToSend{QStringLiteral("hall.jpg"), sharePhoto(QColor(120, 140, 160), "hall.jpg"), std::nullopt, {}, std::nullopt},
      MediaToSend{QStringLiteral("kitchen.jpg"), sharePhoto(QColor(170, 150, 110), "kitchen.jpg"), std::nullopt, {}, std::nullopt}};
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("share-in-media"), pobitest::pageUnderNavigator, shareOpening([&](QWidget* at) {
              (void)ShareInHost::asks().media(at, media, QStringLiteral("Team, #riverside"));
            })).size(),
            5);
  // The question's text is built from the page's own language, so it is made inside the opener,
  // anew for each variant.
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("share-in-documents"), pobitest::pageUnderNavigator, shareOpening([&](QWidget* at) {
              (void)ShareInHost::asks().files(
                  at, shareFilesConfirmAsk(uiTexts(at), {QStringLiteral("Checkout list.pdf"), QStringLiteral("Keys.docx")},
                                           {QStringLiteral("Team")}));
            })).size(),
            5);

  // Shared while nobody is signed in: the share waits, and the sign-in says so.
  int taken = 0;
  pobi::Channels& channels = pobi::Channels::instance();
  const QString share = QString::fromLatin1(pobi::channel::kShareIn);
  // The first call hands over the share and later ones give an empty value, so one share cannot be
  // taken twice. The test writes no file at these paths, yet the share must still count as
  // waiting.
  channels.setSyncMethodHandler(share, QStringLiteral("take"), [&taken](const QVariant&) -> QVariant {
    if (taken++ > 0) return {};
    return QVariantMap{{QStringLiteral("folder"), QStringLiteral("/nowhere/share-1")},
                       {QStringLiteral("items"), QVariantList{QVariantMap{{QStringLiteral("path"), QStringLiteral("/nowhere/a.jpg")},
                                                                          {QStringLiteral("name"), QStringLiteral("a.jpg")},
                                                                          {QStringLiteral("size"), 2048}}}}};
  });
  channels.setSyncMethodHandler(share, QStringLiteral("leftovers"), [](const QVariant&) -> QVariant { return QVariantList{}; });
  // Order matters: the container holds a pointer to prefs, and prefs works in dir. Locals are
  // destroyed in reverse, so each outlives what uses it.
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  // An override with an empty optional stands for nobody being signed in.
  pobi::ProviderContainer signedOut(pobi::ProviderContainer::Options{
      .overrides = {sharedPreferencesProvider.overrideWithValue(&prefs),
                    currentUserIdProvider.overrideWithValue(std::optional<QString>())}});
  const QStringList waiting = pobitest::shootVariants(
      QStringLiteral("share-in-signed-out"),
      [&](const pobitest::ShotVariant&) -> QWidget* {
        // Every variant builds a new host that takes the share afresh. Without the reset the
        // second one would get an empty answer and have nothing waiting.
        taken = 0;
        auto* host = new ShareInHost(signedOut, new LoginScreen(signedOut));
        // Gives the widgets under the host the same signed-out container that the host was built
        // with.
        ProvidersOf::setScope(host, &signedOut);
        return host;
      },
      [](QWidget* host) {
        // The message appears some time after the host is shown, so the search is repeated for up
        // to 3 seconds. Finding the widget is not enough; it must be visible for the shot.
        EXPECT_TRUE(pobitest::waitUntil([host] {
          for (QWidget* toast : host->findChildren<QWidget*>(QStringLiteral("app-feedback-info")))
            if (toast->isVisible()) return true;
          return false;
        }, 3000)) << "the sign-in tells the member the share waits";
        EXPECT_EQ(static_cast<ShareInHost*>(host)->waiting(), 1);
      });
  EXPECT_EQ(waiting.size(), 5);
  // The take handler holds a reference to the local counter, while Channels outlives this test.
  // Both handlers are removed before the counter goes out of scope.
  for (const char* m : {"take", "leftovers"}) channels.setSyncMethodHandler(share, QString::fromLatin1(m), nullptr);
}

}  // namespace
