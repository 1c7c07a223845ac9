// The invite sheet offscreen, over a fake create: what each choice sends, the places stepper, a
// failed create tried again, sharing when WhatsApp is missing, the copied code; and its looks.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/admin/logic/start_progress.h"
#include "app/core/widgets/people/person_pieces.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/motion/glass_scroll_fade.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/people/ui/invite_sheet.h"
#include "app/l10n/app_localizations.h"
#include "platform/device/device.h"
#include "platform/prefs/prefs.h"
#include <gtest/gtest.h>

#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

using namespace app;
using sheettest::pumpUntil;
using sheettest::tap;

// Tests hold this through the fixture's shared_ptr, so they can read what the sheet copied without
// touching the machine's own clipboard.
struct FakeClipboard : pobi::Clipboard {
  void setText(const QString& t) override { text_ = t; }
  [[nodiscard]] QString text() const override { return text_; }
  QString text_;
};

// The container is built with every outside effect replaced: creating an invite, opening WhatsApp
// and sharing text all end in fields here, which the tests read back or set beforehand to steer
// the next answer.
struct InviteSheetTest : ::testing::Test {
  InviteSheetTest() {
    const Profile admin = Profile::fromJson(QJsonObject{{"id", "m1"}, {"org_id", "o1"}, {"role", "admin"}});
    OrgMembership here;
    here.orgId = QStringLiteral("o1");
    here.name = QStringLiteral("Sunny Flats");
    here.role = QStringLiteral("admin");
    // The request is recorded before the failure check, so a refused try counts in `sent` as well:
    // one failure and one success leave two entries.
    CreateInvite create = [this](NewInvite asked) -> QCoro::Task<Invite> {
      sent.push_back(asked);
      // The flag clears itself before the throw, so exactly one create fails and pressing the
      // button again succeeds without the test changing anything.
      if (failNext) {
        failNext = false;
        throw std::runtime_error("refused");
      }
      Invite made;
      made.id = QStringLiteral("i1");
      made.code = QStringLiteral("AB12CD34");
      made.role = asked.role;
      made.maxUses = asked.maxUses;
      // One minute short of seven days (604800 - 60 = 604740 s), so the time left is never a full
      // seven days when the sheet works it out. The first test still expects "7 days", which holds
      // only if a part day counts as a whole one.
      made.expiresAt = QDateTime::currentDateTimeUtc().addSecs(7 * 86400 - 60);
      co_return made;
    };
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {sharedPreferencesProvider.overrideWithValue(&prefs),
                      profileProvider.overrideWithValue(ProfileValue(admin)),
                      myMembershipsProvider.overrideWithValue(QList<OrgMembership>{here}),
                      createInviteProvider.overrideWithValue(create),
                      openWhatsAppProvider.overrideWithValue(OpenWhatsApp([](QString) -> QCoro::Task<bool> {
                        // Answering false stands for WhatsApp not opening, which sends the sheet
                        // on to the share provider below.
                        co_return false;
                      })),
                      shareTextProvider.overrideWithValue(ShareText([this](QObject*, QString text) -> QCoro::Task<void> {
                        // Thrown before anything is recorded, so `shared` stays empty when no
                        // program takes the text.
                        if (noShareApp) throw std::runtime_error("no app took the text");
                        shared << text;
                        co_return;
                      }))}});
    (void)container->read(profileProvider);
    (void)container->read(myMembershipsProvider);
    // The memberships must have arrived before a test opens the sheet, since the message is
    // expected to carry the name "Sunny Flats".
    pumpUntil([&] { return container->read(myMembershipsProvider).hasValue(); });
    pobi::Device::instance().setClipboard(clipboard);
  }
  // The device is one instance for the whole process, so the fake has to be taken out again or it
  // would still be in place for the tests that follow.
  ~InviteSheetTest() override { pobi::Device::instance().setClipboard(nullptr); }

  // The task from showInviteSheet is dropped and the sheet is looked up by type once its opening
  // motion is over. The pointer belongs to the window's widget tree and is null if no sheet came
  // up.
  InviteSheet* open() {
    (void)showInviteSheet(window.base, *container);
    sheettest::finishMotion(window.nav);
    return window.window.findChild<InviteSheet*>();
  }
  // Looks through the whole window by object name. Hidden widgets are found too, which the first
  // test needs when it checks that the job row is no longer visible.
  QWidget* find(const QString& key) const { return window.window.findChild<QWidget*>(key); }
  // A round button is pressed through its press target.
  void press(const QString& key) {
    QWidget* w = find(key);
    if (auto* disc = qobject_cast<GlyphDisc*>(w)) w = disc->findChild<PressFeedback*>();
    tap(w);
    // Settling here lets callers read asked(), places() or a button's state straight after a
    // press, and press the next one in a loop.
    pobi::test::settle();
  }

  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  // Requests in the order they were made, including those that were refused.
  std::vector<NewInvite> sent;
  QStringList shared;
  bool failNext = false;
  bool noShareApp = false;
  std::unique_ptr<pobi::ProviderContainer> container;
  // Declared last and so destroyed first: the widgets go while the container they read from still
  // exists, and the container in turn goes before `prefs`, to which it holds a pointer.
  sheettest::Window window;
};

TEST_F(InviteSheetTest, ChoosingAdminClearsTheJobsAndSeveralPeopleAndSendsOneUse) {
  InviteSheet* sheet = open();
  ASSERT_TRUE(sheet);
  // Both jobs can be on together. Choosing several people without touching the stepper gives 5
  // uses, so 5 is the number of places the sheet starts with.
  for (const char* key : {"invite-housekeeper", "invite-handyman", "invite-many"}) press(QString::fromLatin1(key));
  EXPECT_EQ(sheet->asked().maxUses, 5);
  EXPECT_TRUE(sheet->asked().isHousekeeper && sheet->asked().isHandyman);
  press(QStringLiteral("invite-role-admin"));
  const NewInvite asked = sheet->asked();
  EXPECT_EQ(asked.role, QStringLiteral("admin"));
  EXPECT_FALSE(asked.isHousekeeper || asked.isHandyman);
  EXPECT_EQ(asked.maxUses, 1);
  // The row is hidden and not deleted: find() must still return it, or this line would go through
  // a null pointer.
  EXPECT_FALSE(find(QStringLiteral("invite-housekeeper"))->isVisible());
  press(QStringLiteral("invite-create"));
  ASSERT_TRUE(pumpUntil([&] { return sheet->invite().has_value(); }));
  ASSERT_EQ(sent.size(), 1u);
  // Checks the request that reached the create call, and not just what the sheet says it would ask
  // for.
  EXPECT_EQ(sent[0].maxUses, 1);
  auto* valid = qobject_cast<StyledText*>(find(QStringLiteral("invite-valid")));
  ASSERT_TRUE(valid);
  EXPECT_EQ(valid->text(), AppLocalizations::of().inviteValidDays(7)) << "no places for one person";
  // The code comes back as "AB12CD34" and is shown in two groups of four, "AB12-CD34". The same
  // grouped form is what gets shared, stored and copied.
  EXPECT_EQ(qobject_cast<StyledText*>(find(QStringLiteral("invite-code")))->text(), QStringLiteral("AB12-CD34"));
}

TEST_F(InviteSheetTest, PlacesStayBetweenTwoAndTwentyFiveAndOnePersonSendsOneUse) {
  InviteSheet* sheet = open();
  press(QStringLiteral("invite-many"));
  auto* less = static_cast<GlyphDisc*>(find(QStringLiteral("invite-places-less")));
  auto* more = static_cast<GlyphDisc*>(find(QStringLiteral("invite-places-more")));
  // From 5, three presses reach 2 and the fourth must change nothing.
  for (int i = 0; i < 4; ++i) press(QStringLiteral("invite-places-less"));
  EXPECT_EQ(sheet->places(), InviteSheet::kMinPlaces);
  // At the limit the button loses its action altogether, and gets it back once the number moves
  // away from the limit, as the presses on the other button then show.
  EXPECT_FALSE(less->hasAction());
  // From 2, 23 presses reach 25, which leaves seven that must have no effect.
  for (int i = 0; i < 30; ++i) press(QStringLiteral("invite-places-more"));
  EXPECT_EQ(sheet->places(), InviteSheet::kMaxPlaces);
  EXPECT_FALSE(more->hasAction());
  press(QStringLiteral("invite-one"));
  // Going back to one person leaves the stepper's number alone. Only asked() changes, giving 1 use
  // whatever the number of places is.
  EXPECT_EQ(sheet->places(), InviteSheet::kMaxPlaces) << "kept";
  EXPECT_EQ(sheet->asked().maxUses, 1);
}

TEST_F(InviteSheetTest, AFailedCreateKeepsTheChoicesAndTriesAgain) {
  InviteSheet* sheet = open();
  press(QStringLiteral("invite-housekeeper"));
  failNext = true;
  press(QStringLiteral("invite-create"));
  ASSERT_TRUE(pumpUntil([&] { return sheet->error().has_value(); }));
  EXPECT_EQ(*sheet->error(), AppLocalizations::of().inviteFailed());
  EXPECT_FALSE(sheet->invite().has_value());
  press(QStringLiteral("invite-create"));
  ASSERT_TRUE(pumpUntil([&] { return sheet->invite().has_value(); }));
  // A successful second try must also clear the error of the first, so the sheet never shows a
  // failure beside a finished invite.
  EXPECT_FALSE(sheet->error().has_value());
  ASSERT_EQ(sent.size(), 2u);
  // The second request still carries the job chosen before the failure, with no new press on it.
  EXPECT_TRUE(sent[1].isHousekeeper);
}

TEST_F(InviteSheetTest, WithoutWhatsAppTheMessageGoesAnotherWayAndTheCopiedCodeIsRemembered) {
  InviteSheet* sheet = open();
  press(QStringLiteral("invite-create"));
  ASSERT_TRUE(pumpUntil([&] { return sheet->invite().has_value(); }));
  sheettest::finishMotion(window.nav);
  press(QStringLiteral("invite-whatsapp"));
  ASSERT_TRUE(pumpUntil([&] { return !shared.isEmpty(); }));
  EXPECT_TRUE(shared[0].startsWith(QStringLiteral("Join Sunny Flats on Pobi:"))) << shared[0].toStdString();
  EXPECT_TRUE(shared[0].contains(QStringLiteral("AB12-CD34")));
  // Read before the copy button is pressed, so it is the sharing that stores the code, under a key
  // of its own for the organisation.
  EXPECT_EQ(prefs.getString(inviteSharedKey(QStringLiteral("o1"))), QStringLiteral("AB12-CD34"));
  press(QStringLiteral("invite-copy"));
  EXPECT_EQ(clipboard->text(), QStringLiteral("AB12-CD34"));
  EXPECT_TRUE(sheet->copied());
  // The wait is given 3 s, which leaves a second to spare over the 2 s the confirmation stays.
  EXPECT_TRUE(pumpUntil([&] { return !sheet->copied(); }, 3000)) << "the confirmation goes after 2 s";
}

// The message is longer than its box on a phone: the box fades at its bottom edge, and at its top
// once scrolled to the end.
TEST_F(InviteSheetTest, TheMessageFadesWhereItGoesOnPastItsBox) {
  // Set before the sheet opens, so that it is laid out at phone width from the start.
  window.window.resize(390, 844);
  InviteSheet* sheet = open();
  press(QStringLiteral("invite-create"));
  ASSERT_TRUE(pumpUntil([&] { return sheet->invite().has_value(); }));
  sheettest::finishMotion(window.nav);
  pobi::test::settle();
  auto* fade = window.window.findChild<GlassScrollFade*>(QStringLiteral("invite-message-fade"));
  ASSERT_TRUE(fade);
  auto* scroll = window.window.findChild<QScrollArea*>(QStringLiteral("invite-message-scroll"));
  ASSERT_TRUE(scroll);
  // Without a scroll range there would be nothing to fade, and the checks below would tell nothing
  // about the edges.
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the message goes on past the box";
  EXPECT_GT(fade->bottomAmount(), 0.9);
  EXPECT_EQ(fade->topAmount(), 0);
  // No pump follows: the scroll bar signals its new value at once, and the fade is expected to
  // have changed by the next line.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  EXPECT_EQ(fade->bottomAmount(), 0);
  EXPECT_GT(fade->topAmount(), 0.9);
}

// The message in Arabic: each of its lines stands as its own paragraph in the box (one paragraph
// across the lines let the first line's closing colon follow the "1." under it), and what is shared
// is the same message with its line breaks.
TEST_F(InviteSheetTest, EachLineOfTheMessageIsItsOwnParagraphAndTheSharedTextKeepsItsBreaks) {
  const pobitest::AppLanguageKept kept;
  pobitest::useAppLanguage(QStringLiteral("ar"));
  InviteSheet* sheet = open();
  press(QStringLiteral("invite-create"));
  ASSERT_TRUE(pumpUntil([&] { return sheet->invite().has_value(); }));
  sheettest::finishMotion(window.nav);
  // findChildren returns siblings in the order they were added, so this list matches the shared
  // text only if the lines were added in reading order.
  QStringList shown;
  for (const StyledText* line : find(QStringLiteral("invite-message"))->findChildren<StyledText*>())
    shown << line->text();
  press(QStringLiteral("invite-share"));
  ASSERT_TRUE(pumpUntil([&] { return !shared.isEmpty(); }));
  // U+2028 is Unicode's line separator, which keeps lines within one paragraph. Other programs get
  // ordinary newlines instead.
  EXPECT_FALSE(shared[0].contains(QChar(0x2028)));
  const QStringList lines = shared[0].split(QLatin1Char('\n'));
  EXPECT_EQ(lines.size(), 5);
  EXPECT_EQ(shown, lines);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Pobi:"))) << lines[0].toStdString();
}

// A machine with no program to share through: the failure says so and offers the copy at once.
TEST_F(InviteSheetTest, WithNowhereToShareTheFailureOffersToCopyTheCode) {
  noShareApp = true;
  InviteSheet* sheet = open();
  press(QStringLiteral("invite-create"));
  ASSERT_TRUE(pumpUntil([&] { return sheet->invite().has_value(); }));
  sheettest::finishMotion(window.nav);
  press(QStringLiteral("invite-share"));
  PressFeedback* action = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    // The window may hold more than one toast action, so only one that is visible counts.
    for (auto* a : window.window.findChildren<PressFeedback*>(QStringLiteral("toast-action")))
      if (a->isVisible()) action = a;
    return action != nullptr;
  }));
  EXPECT_EQ(action->accessibleName(), QStringLiteral("Copy code"));
  tap(action);
  EXPECT_EQ(clipboard->text(), QStringLiteral("AB12-CD34"));
  EXPECT_TRUE(sheet->copied());
}

TEST_F(InviteSheetTest, Screenshots) {
  auto build = [&](const pobitest::ShotVariant&) {
    return pobitest::pageUnderNavigator();
  };
  auto openForm = [&](bool ready) {
    // `ready` is captured by value because this inner function runs after openForm has returned.
    return [this, ready](QWidget* root) {
      auto* nav = root->findChild<pobi::Navigator*>(QStringLiteral("shot-nav"));
      (void)showInviteSheet(nav, *container);
      sheettest::finishMotion(nav);
      // Several people is chosen so that the pictures include the places stepper.
      if (auto* many = root->findChild<QWidget*>(QStringLiteral("invite-many"))) tap(many);
      pobi::test::settle();
      if (ready) {
        tap(root->findChild<QWidget*>(QStringLiteral("invite-create")));
        pumpUntil([root] { return root->findChild<QWidget*>(QStringLiteral("invite-ready")) != nullptr; });
      }
      sheettest::finishMotion(nav);
    };
  };
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("invite-sheet"), build, openForm(false)).size(), 5);
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("invite-sheet-ready"), build, openForm(true)).size(), 5);
}

}  // namespace
