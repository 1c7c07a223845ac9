// What a housekeeper sees of writes waiting on the device and of writes the backend refused, and
// the question before a sign-out that would lose waiting writes; offscreen, over an outbox whose
// device lists are filled by the test and whose backend cannot be reached.
#include <gtest/gtest.h>

#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/widgets/housekeeping/widgets/waiting_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/media/outbox_files.h"
#include "app/core/net/network_health.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/housekeeping/ui/log_out_waiting.h"
#include "platform/device/device.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/app/features/timeclock/timeclock_test_support.h"
#include "tests/support/screenshots.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace app;

namespace waiting_pieces_test {

// No request made through this transport reaches a server, so a write in these tests can neither
// be delivered nor refused by one. Refusals are put into the store by hand, see refused().
class Unreachable : public pobi::HttpTransport {
 public:
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    co_return timeclocktest::offline(request);
  }
};

// Encodes a real PNG in memory, so that a tile has something it can decode. The buffer writes
// straight into bytes and must be open before save() is called.
QByteArray picture() {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(QColor(120, 160, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

using sheettest::tap;

// The order of the fields matters: the container borrows the clock, the preferences and the
// client, so it is declared after them and is destroyed before them.
struct WaitingRig : ::testing::Test {
  pobi::FakeClock clock{timeclocktest::at("2026-03-02T09:00:00Z").epochMillis()};
  pobi::ScopedClock scoped{clock};
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path() + "/prefs"};
  std::unique_ptr<pobi::BackendClient> client = timeclocktest::signedInClient(std::make_shared<Unreachable>());
  Profile me = Profile::fromJson(QJsonObject{{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}});
  std::unique_ptr<pobi::ProviderContainer> c;
  pobi::Subscription keep;
  // The same organisation and person as in the profile and the user id that start() hands out.
  // Writes filed under another pair do not show in state().
  const HkOwner owner{"o1", "w1"};

  // Taken while the fields are initialised, before the constructor's body replaces the language,
  // so that the destructor can put the earlier one back.
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();

  // The tests compare whole sentences, so the language is fixed to English. Device folders point
  // into the temporary directory, which gives each test its own files.
  WaitingRig() {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
    pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir.path()));
    OutboxFiles::resetForTests();
  }
  // The subscription goes first, then the container, while the folders and preferences they may
  // use still exist. Folders, network state and language belong to the whole process and would
  // otherwise carry over into the next test.
  ~WaitingRig() override {
    keep = {};
    c.reset();
    OutboxFiles::resetForTests();
    pobi::Device::instance().setFolders(nullptr);
    NetworkHealth::instance().state.setValue(NetworkState::online);
    AppLocalizations::setCurrent(before);
  }

  // The outbox reads the device lists when it is first watched, so the lists are filled first.
  pobi::ProviderContainer& start() {
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(client.get()),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(QString("w1")),
                      profileProvider.overrideWithValue(ProfileValue(me))},
        .clock = &clock});
    // The callback is empty because only the watching counts: it starts the outbox and keeps it
    // watched until the destructor lets go.
    keep = c->listen(hkOutboxProvider, [] {});
    settle();
    return *c;
  }
  // Work in the clock, the container and Qt's event queue can set off more work in the others, so
  // the three are drained in turn, for six rounds. A test that needs time to pass calls
  // clock.advance() itself.
  void settle() {
    for (int i = 0; i < 6; ++i) {
      clock.flush();
      if (c) c->flush();
      QCoreApplication::processEvents();
    }
  }
  HkOutboxState state() { return c->read(hkOutboxProvider); }

  // Fills only the fields that belong to the kind: an item gets a line id made from its own id
  // ("e1" gives "e1-line") and a status, a progress write counts as a start, and what remains is
  // treated as a file.
  HkWaiting entry(const char* id, HkKind kind, const char* flat, const char* place) {
    HkWaiting e;
    e.id = QString::fromLatin1(id);
    e.kind = kind;
    e.flat = QString::fromLatin1(flat);
    e.place = QString::fromLatin1(place);
    // Milliseconds times 1000 give microseconds. Nothing moves the clock while a test fills its
    // lists, so entries made there share one time and differ in age only by the order they were
    // added.
    e.at = pobi::Instant::fromEpochMicros(clock.nowMs() * 1000);
    if (kind == HkKind::item) {
      e.item = e.id + "-line";
      e.status = "done";
    } else if (kind == HkKind::progress) {
      e.progress = "in_progress";
      e.start = true;
    } else {
      // These only describe a file, none is created. A test that needs the picture writes it
      // through OutboxFiles under the entry's id.
      e.file = "photo.png";
      e.mime = "image/png";
      e.size = 10;
    }
    return e;
  }
  // Writes to the preferences directly, past the providers, so it has to run before start(). The
  // owner is a parameter so that a test can file a write for another organisation or person.
  void wait(const HkWaiting& e, const HkOwner& whose) { (void)HkOutboxStore(prefs).add(whose, e); }
  // An entry is first added as waiting and then refused, which moves it from one list to the
  // other. It is taken by value, so the label and progress set here do not reach the caller's
  // copy.
  void refused(HkWaiting e, HkWhy why, std::optional<QString> label = {}, std::optional<QString> progress = {}) {
    e.label = label;
    if (progress) e.progress = progress;
    HkOutboxStore store(prefs);
    (void)store.add(owner, e);
    store.refuse(owner, e, why, HkOutboxStore::era());
  }

  QStringList noticeRows(QWidget* card) {
    QStringList out;
    for (NoticeRow* row : card->findChildren<NoticeRow*>()) out << row->accessibleName();
    return out;
  }
};

// Eight writes are added and five of them refused, so three must be left waiting. Each refusal has
// a different reason, to check the sentence that goes with it.
TEST_F(WaitingRig, NoticesCountWhatWaitsAndTheCardSaysWhatWasRefusedAndWhy) {
  wait(entry("e1", HkKind::item, "af1", "Flat 1"), owner);
  wait(entry("e2", HkKind::photo, "af1", "Flat 1"), owner);
  wait(entry("e3", HkKind::progress, "af2", "Flat 2"), owner);
  HkWaiting said = entry("r1", HkKind::item, "af3", "Flat 3");
  said.status = "issue";
  refused(said, HkWhy::said);
  // The progress value picks the word in the row: "in_progress" is expected as Start, "finished"
  // in the next entry as Finish.
  refused(entry("r2", HkKind::progress, "af3", "Flat 3"), HkWhy::noShift, {}, QString("in_progress"));
  refused(entry("r3", HkKind::progress, "af3", "Flat 3"), HkWhy::finished, {}, QString("finished"));
  refused(entry("r4", HkKind::photo, "af3", "Flat 3"), HkWhy::fileLost);
  refused(entry("r5", HkKind::item, "af3", "Flat 3"), HkWhy::oneAtATime, QString("Beds"));
  pobi::ProviderContainer& providers = start();
  ASSERT_EQ(state().waiting.size(), 3);

  sheettest::Window w;
  auto* column = new QVBoxLayout(w.base);
  auto* everywhere = new WaitingNotice(providers);
  // Given a flat, a notice counts only that flat's writes: e1 and e2 for af1 make 2. No write has
  // af9, so the third notice must hide itself.
  auto* first = new WaitingNotice(providers, QString("af1"));
  auto* none = new WaitingNotice(providers, QString("af9"));
  auto* card = new NotSavedCard(providers);
  for (QWidget* v : {static_cast<QWidget*>(everywhere), static_cast<QWidget*>(first), static_cast<QWidget*>(none),
                     static_cast<QWidget*>(card)})
    column->addWidget(v);
  column->addStretch(1);
  settle();

  EXPECT_EQ(everywhere->count(), 3);
  EXPECT_EQ(everywhere->accessibleName(),
            "3 changes are kept on this phone. Everything is sent by itself when the signal is back.");
  EXPECT_EQ(first->count(), 2);
  EXPECT_FALSE(none->isVisible());
  EXPECT_EQ(card->findChild<StyledText*>("hk-not-saved-title")->text(), "5 changes were not saved");
  // Oldest first; the server's own words are never shown.
  EXPECT_EQ(noticeRows(card),
            (QStringList{"Flat 3: the line “”. Something went wrong on our side and we've been told. Try again in a "
                         "moment.",
                         "Flat 3: Start. You were not clocked in at that moment.",
                         "Flat 3: Finish. The flat was already finished.",
                         "Flat 3: a photo or video. This computer no longer has the file.",
                         "Flat 3: the line “Beds”. Another flat was being cleaned at the same time."}));

  // OK clears the refused list only; the three waiting writes must still be there afterwards.
  tap(card->findChild<QWidget*>("hk-not-saved-ok"));
  settle();
  EXPECT_TRUE(state().notSaved.isEmpty());
  EXPECT_FALSE(card->isVisible());
  EXPECT_EQ(everywhere->count(), 3);
}

TEST_F(WaitingRig, RefusedWritesAloneShowTheCardButNoNoticeAndLetTheSignOutThrough) {
  refused(entry("r1", HkKind::photo, "af1", "Flat 1"), HkWhy::tooOld);
  pobi::ProviderContainer& providers = start();
  sheettest::Window w;
  auto* column = new QVBoxLayout(w.base);
  auto* notice = new WaitingNotice(providers);
  auto* card = new NotSavedCard(providers);
  column->addWidget(notice);
  column->addWidget(card);
  settle();
  EXPECT_FALSE(notice->isVisible());
  EXPECT_TRUE(card->isVisible());
  EXPECT_EQ(noticeRows(card), QStringList{"Flat 1: a photo or video. It waited more than three days without signal."});
  // Nobody taps anything here: with no write waiting, the task must already be finished with true
  // when it is handed back.
  auto answer = sheettest::watchTask(mayLogOut(w.base, providers));
  EXPECT_TRUE(answer->done);
  EXPECT_TRUE(*answer->value);
}

TEST_F(WaitingRig, SigningOutWithWritesWaitingInAnyOrganisationAsksFirst) {
  // Nothing waits here, one write waits in the member's other organisation.
  wait(entry("e1", HkKind::item, "afx", "Flat X"), HkOwner{"o2", "w1"});
  // A write of another person on the same device must not be counted. The sheet below therefore
  // speaks of 1 change, not 2.
  wait(entry("e2", HkKind::item, "afy", "Flat Y"), HkOwner{"o3", "someone-else"});
  pobi::ProviderContainer& providers = start();
  EXPECT_TRUE(state().waiting.isEmpty());
  // The ways to end the question. Only an explicit yes lets the sign-out go on; closing the sheet
  // counts as staying.
  enum Way { stay, escape, leave };
  struct Case {
    const char* what;
    Way way;
    bool answer;
  } cases[] = {{"stay", stay, false}, {"closed without choosing", escape, false}, {"log out", leave, true}};
  // Inside this loop c is the case and hides the rig's container of the same name. Each case opens
  // its own window, so the lookups by name find that case's sheet.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sheettest::Window w;
    auto answer = sheettest::watchTask(mayLogOut(w.base, providers));
    sheettest::finishMotion(w.nav);
    QCoreApplication::processEvents();
    clock.advance(400);
    auto* body = w.window.findChild<QWidget*>("sheet-confirm-yes");
    ASSERT_TRUE(body);
    QStringList texts;
    for (StyledText* t : w.window.findChildren<StyledText*>()) texts << t->text();
    EXPECT_TRUE(texts.contains("Log out and lose what is waiting?")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("1 change on this phone has not been sent yet. If you log out now it will never be sent."))
        << texts.join('|').toStdString();
    switch (c.way) {
      case stay: tap(w.window.findChild<QWidget*>("sheet-confirm-cancel")); break;
      // The key goes to whatever holds the focus, so this case also relies on the open sheet
      // having taken it.
      case escape: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
      case leave: tap(body); break;
    }
    // The answer arrives some event rounds after the tap or key, so events are pumped until the
    // task is done before its value is read.
    ASSERT_TRUE(sheettest::pumpUntil([&] { return answer->done; }));
    EXPECT_EQ(*answer->value, c.answer);
  }
}

TEST_F(WaitingRig, AWaitingPhotoShowsItsPictureAndIsLetGoOnlyWhenConfirmed) {
  const HkWaiting photo = entry("p1", HkKind::photo, "af1", "Flat 1");
  wait(photo, owner);
  // The file carries the entry's id, "p1", which is how the tile's picture and the later check for
  // its removal find it.
  ASSERT_TRUE(pobitest::run(OutboxFiles::write("p1", picture())));
  pobi::ProviderContainer& providers = start();
  sheettest::Window w;
  auto* tile = new WaitingProofTile(providers, photo, 96, w.base);
  tile->show();
  ASSERT_TRUE(sheettest::pumpUntil([&] { return tile->hasPicture(); }));
  EXPECT_EQ(tile->objectName(), "waiting-proof-p1");
  // The first replay tries to send it and finds no network; then it waits again.
  ASSERT_TRUE(pobitest::waitUntil(
      [&] {
        clock.advance(200);
        settle();
        return !tile->sending();
      },
      5'000));
  EXPECT_EQ(tile->accessibleName(), "Waiting for signal");
  EXPECT_TRUE(tile->findChild<QWidget*>("waiting-proof-dismiss-p1")->isVisible());
  EXPECT_FALSE(tile->findChild<QWidget*>("waiting-proof-ring-p1")->isVisible());

  // Cancel has to come first: both rounds use the same photo, which must survive the first (1
  // waiting) and be gone after the second (0).
  for (const char* answer : {"sheet-confirm-cancel", "sheet-confirm-yes"}) {
    tap(tile->findChild<QWidget*>("waiting-proof-dismiss-p1"));
    sheettest::finishMotion(w.nav);
    QCoreApplication::processEvents();
    clock.advance(400);
    // The newest sheet's button: a closed sheet may still be on its way out.
    const QList<QWidget*> buttons = w.window.findChildren<QWidget*>(answer);
    ASSERT_FALSE(buttons.isEmpty()) << answer;
    tap(buttons.last());
    sheettest::finishMotion(w.nav);
    settle();
    // Wrapping one side in std::string compares the text; two plain char pointers would compare
    // addresses.
    EXPECT_EQ(state().waiting.size(), answer == std::string("sheet-confirm-yes") ? 0 : 1) << answer;
  }
  EXPECT_TRUE(state().waiting.isEmpty());
  // The file may go later than the list entry, so its removal is waited for rather than checked at
  // once.
  EXPECT_TRUE(pobitest::waitUntil([] { return !OutboxFiles::picture("p1"); }, 5'000));
}

TEST_F(WaitingRig, Screenshots) {
  wait(entry("e1", HkKind::item, "af1", "Flat 1"), owner);
  const HkWaiting photo = entry("p1", HkKind::photo, "af1", "Flat 1");
  wait(photo, owner);
  ASSERT_TRUE(pobitest::run(OutboxFiles::write("p1", picture())));
  refused(entry("r1", HkKind::progress, "af2", "Flat 2"), HkWhy::noShift, {}, QString("finished"));
  refused(entry("r2", HkKind::item, "af2", "Flat 2"), HkWhy::gone, QString("Change the towels"));
  pobi::ProviderContainer& providers = start();
  // Builds a fresh page on each call, because every variant needs its own widgets. The tile has no
  // parent at first and gets the page as its parent when the row joins the column.
  auto build = [&](const pobitest::ShotVariant&) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(new WaitingNotice(providers));
    column->addWidget(new NotSavedCard(providers));
    auto* row = new QHBoxLayout;
    row->addWidget(new WaitingProofTile(providers, photo, 96));
    row->addSpacing(12);
    row->addWidget(new WaitingMark(page), 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addSpacing(12);
    column->addLayout(row);
    column->addStretch(1);
    return page;
  };
  const QStringList shots = pobitest::shootVariants("hk-waiting-pieces", build);
  // One picture is expected per variant, five in all. Loading each one back shows that a readable
  // image was written, not just a path returned.
  EXPECT_EQ(shots.size(), 5);
  for (const QString& path : shots) EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
}

}  // namespace waiting_pieces_test
