// The legal gate: who meets which screen, ticks and the agree button, the device flag without a
// network, and the document reader's subset of Markdown.
#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/widgets/legal/legal_doc_screen.h"
#include "app/core/legal/legal_docs.h"
#include "app/core/legal/legal_providers.h"
#include "app/core/widgets/legal/terms_gate.h"
#include "app/core/ui/forms/tick_row.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/focus_ring.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/backend/errors.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/theme/app_theme.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

using namespace app;

namespace {

// Drives the legal gate through its widgets and checks the text and flag helpers beneath it. The
// LegalDocs tests call those helpers directly, while the gate tests build a GateFixture whose
// provider overrides supply the profile, the backend's answer and the save. A test picks role,
// answer and device flag, waits with settlesOn for a screen, then finds widgets by object name and
// clicks them. A successful agreement sets the fixture's accepted field, which the same answer
// coroutine reads on the next load, and that is how the gate gets through to the shell.
void clickAgree(GlassSheetButton* button) {
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button->press(), Qt::LeftButton, {}, button->press()->rect().center());
}

// The title of the toast the window shows, or empty.
QString toastTitleIn(QWidget* window) {
  // findChild searches the whole subtree, so the navigator can be passed in without knowing where
  // below it the toast is parented.
  auto* title = window->findChild<StyledText*>(QStringLiteral("toast-title"));
  return title ? title->text() : QString();
}

// The language is set globally and outlasts the test that sets it, so tests comparing texts choose
// theirs before building any widget.
void useLanguage(const char* code) {
  AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(code))));
}

// The id has to be the "u-1" under which GateFixture stores the device flag. With another id the
// remembered cases would look up a different key.
Profile member(const char* role) {
  return Profile::fromJson({{"id", "u-1"}, {"org_id", "o-1"}, {"role", role}});
}

TEST(LegalDocs, BlocksOfTheMarkdownSubset) {
  const QString text =
      "# Terms\n\nVersion 2026-11-16\n\nFirst line   \nsecond line\n## Data\n- **Keep:** it\n- plain\n\n\n  \n";
  using K = LegalBlock::Kind;
  // Trailing spaces go, but the line break inside a paragraph stays. "## Data" ends the paragraph
  // above it without a blank line, and the two dash lines join into one paragraph with bullets.
  // The ** marks are still there, because legalBold handles them later.
  const std::vector<LegalBlock> want{{K::title, "Terms"},
                                     {K::paragraph, "Version 2026-11-16"},
                                     {K::paragraph, "First line\nsecond line"},
                                     {K::heading, "Data"},
                                     {K::paragraph, QString::fromUtf8("\u2022 **Keep:** it\n\u2022 plain")}};
  EXPECT_EQ(legalBlocks(text), want);
  // Empty text gives no blocks, not one empty paragraph.
  EXPECT_TRUE(legalBlocks("").empty());
}

TEST(LegalDocs, BoldLeadInsAndMarks) {
  // The same bullet and space that legalBlocks puts in place of "- ", so these paragraphs look as
  // they do after parsing.
  const QString bullet = QString::fromUtf8("\u2022 ");
  struct Case {
    QString paragraph;
    // The spans of a case, joined, give the paragraph back without its ** marks. A lead-in
    // includes the bullet and the colon, an explicit mark turns the lead-in off, and a line break
    // gets a span of its own.
    std::vector<BoldSpan> spans;
  } cases[] = {
      {bullet + "Access: only when needed", {{bullet + "Access:", true}, {" only when needed", false}}},
      // A bold mark anywhere in the line: only the marked word is bold.
      {bullet + "**Access** rules: only when needed",
       {{bullet, false}, {"Access", true}, {" rules: only when needed", false}}},
      // The colon too far in: no lead-in.
      {bullet + QString(50, 'x') + ": y", {{bullet + QString(50, 'x') + ": y", false}}},
      {"Plain: not a bullet", {{"Plain: not a bullet", false}}},
      {"a **b** c\nd", {{"a ", false}, {"b", true}, {" c", false}, {"\n", false}, {"d", false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(legalBold(c.paragraph), c.spans) << c.paragraph.toStdString();
}

TEST(LegalDocs, KeysAddressesRowsAndAssets) {
  // The paperwork key holds the DPA version, the terms version and the member id. A new version of
  // either document therefore gives a new key, and an old flag no longer counts.
  EXPECT_EQ(legalPrefKey(kOrgPaperworkFlag, "M"), "pobi_legal_org_paperwork_dpa_2026-10-13_2026-11-16_M");
  EXPECT_EQ(legalPrefKey(kTrackingNoticeFlag, "M"), "pobi_legal_tracking_notice_2026-11-16_M");
  for (const char* asset : {kTermsAsset, kPrivacyAsset, kDpaAsset, kCopyrightAsset}) {
    const auto url = legalWebUrl(asset);
    // ASSERT, not EXPECT, because the next line dereferences the optional; the loaded text below
    // is guarded the same way.
    ASSERT_TRUE(url) << asset;
    EXPECT_EQ(url->scheme(), "https");
    const auto text = loadLegalAsset(asset);
    ASSERT_TRUE(text) << asset;
    bool version = false;
    // The |= keeps an earlier hit, so the version line may stand in any block of the document.
    for (const auto& b : legalBlocks(*text)) version |= b.text.startsWith("Version ");
    EXPECT_TRUE(version) << asset;
  }
  EXPECT_FALSE(legalWebUrl("assets/legal/other.md"));

  // Builds acceptance rows as JSON objects with a doc and a version, the shape orgPaperworkRows
  // reads.
  auto rows = [](std::initializer_list<std::pair<const char*, const char*>> r) {
    QJsonArray out;
    for (auto [doc, version] : r) out.append(QJsonObject{{"doc", doc}, {"version", version}});
    return out;
  };
  // Both documents must be there at their current version. Terms dated 2025-01-01 fail beside a
  // valid DPA row, and current terms alone fail as well.
  EXPECT_TRUE(orgPaperworkRows(rows({{"terms", "2026-11-16"}, {"dpa", "2026-10-13"}})));
  EXPECT_FALSE(orgPaperworkRows(rows({{"terms", "2025-01-01"}, {"dpa", "2026-10-13"}})));
  EXPECT_FALSE(orgPaperworkRows(rows({{"terms", "2026-11-16"}})));

  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  EXPECT_FALSE(rememberedLegal(&prefs, kTrackingNoticeFlag, "M"));
  rememberLegal(&prefs, kTrackingNoticeFlag, "M", true);
  EXPECT_TRUE(rememberedLegal(&prefs, kTrackingNoticeFlag, "M"));
  // The flag belongs to one member, so a second person on the same device is still asked.
  EXPECT_FALSE(rememberedLegal(&prefs, kTrackingNoticeFlag, "N"));
  // Forgetting removes the key instead of storing false, which is why the check reads the raw
  // preference: rememberedLegal would answer false either way.
  rememberLegal(&prefs, kTrackingNoticeFlag, "M", false);
  EXPECT_FALSE(prefs.getBool(legalPrefKey(kTrackingNoticeFlag, "M")).has_value());
  // Without preferences the answer is "not remembered", so a null pointer is valid input here.
  EXPECT_FALSE(rememberedLegal(nullptr, kTrackingNoticeFlag, "M"));
}

// A gate over a stand-in shell, for a member of the given role.
struct GateFixture {
  // What the backend says when asked: yes and no are plain answers, offline throws, and loading
  // never finishes during the test. A no becomes a yes once the agree action has succeeded.
  enum class Acceptance { yes, no, offline, loading };

  GateFixture(const char* role, Acceptance acceptance, bool remembered, bool agreeFails = false) {
    // The flag is written before the container and the gate exist, so the gate's first look
    // already finds it. Any role but worker gets the paperwork flag, as managers and admins share
    // one screen.
    if (remembered) {
      const bool admin = QString(role) != "worker";
      rememberLegal(&prefs, admin ? kOrgPaperworkFlag : kTrackingNoticeFlag, "u-1", true);
    }
    // One coroutine serves both the organisation's and the worker's provider, so a case need not
    // know which of them its role makes the gate ask.
    auto answer = [this, acceptance]() -> QCoro::Task<bool> {
      if (acceptance == Acceptance::offline) throw pobi::TransportException("SocketException: Connection refused");
      // Sleeps on the fake clock, which this fixture does not advance, so the answer stays pending
      // without any real waiting.
      if (acceptance == Acceptance::loading) co_await clock.sleep(1'000'000);
      co_return acceptance == Acceptance::yes || accepted;
    };
    // The attempt is counted before it can fail, and accepted changes only on success. A failed
    // save thus leaves the backend's answer as it was.
    AsyncAction agree = [this, agreeFails]() -> QCoro::Task<void> {
      ++agreements;
      if (agreeFails) throw pobi::TransportException("SocketException: Connection refused");
      accepted = true;
      co_return;
    };
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(member(role)),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      orgTermsAcceptedProvider.overrideWith([answer](pobi::Ref&) { return answer(); }),
                      trackingNoticeSeenProvider.overrideWith([answer](pobi::Ref&) { return answer(); }),
                      acceptTermsProvider.overrideWithValue(agree),
                      acknowledgeTrackingProvider.overrideWithValue(agree)},
        .clock = &clock});
    auto* shell = new QLabel("shell");
    shell->setObjectName("shell");
    gate = new TermsGate(*container, shell);
    nav = new pobi::Navigator(gate);
    nav->resize(390, 844);
    nav->show();
  }
  ~GateFixture() {
    // The widgets go before the container is disposed, since the gate was built on a reference to
    // it. Only nav is deleted by hand; the gate and the shell sit inside it.
    delete nav;
    container->dispose();
  }
  bool settlesOn(TermsGate::Shown shown) {
    // Polls with the event loop running, because the answers arrive through coroutines. After 3000
    // ms it gives up and returns false.
    return pobitest::waitUntil([&] { return gate->shown() == shown; }, 3000);
  }
  template <typename T>
  T* find(const QString& name) const {
    // Looks below the gate only. The opened document and the toast belong to the navigator and are
    // searched for from nav.
    return gate->findChild<T*>(name);
  }

  // The order of these members matters: prefs needs the path of dir, and the container holds
  // pointers to prefs and clock, so it is declared after them and destroyed first.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  pobi::FakeClock clock;
  std::unique_ptr<pobi::ProviderContainer> container;
  TermsGate* gate = nullptr;
  pobi::Navigator* nav = nullptr;
  bool accepted = false;
  int agreements = 0;
};

using Shown = TermsGate::Shown;
using A = GateFixture::Acceptance;

TEST(TermsGate, WhoMeetsWhichScreen) {
  useLanguage("en");
  // The rows pin down the order of precedence. An answer from the backend decides; the flag counts
  // only while that answer has failed or is pending. A manager offline gets the shell with the
  // flag and the terms without it, and a worker still loading without a flag sees the busy state.
  struct Case {
    const char* role;
    A acceptance;
    bool remembered;
    Shown shown;
  } cases[] = {
      {"manager", A::yes, false, Shown::child},
      {"admin", A::no, true, Shown::terms},  // the backend's answer wins over the flag
      {"manager", A::no, false, Shown::terms},
      {"worker", A::no, false, Shown::notice},
      {"worker", A::yes, false, Shown::child},
      {"manager", A::offline, true, Shown::child},
      {"manager", A::offline, false, Shown::terms},
      {"worker", A::offline, false, Shown::notice},
      {"worker", A::loading, true, Shown::child},
      {"worker", A::loading, false, Shown::busy},
  };
  for (const auto& c : cases) {
    // Each row has its own temporary preferences, so a flag from one case cannot let the next one
    // through.
    GateFixture f(c.role, c.acceptance, c.remembered);
    EXPECT_TRUE(f.settlesOn(c.shown)) << c.role << " " << int(c.acceptance) << " " << c.remembered << " -> "
                                      << int(f.gate->shown());
  }
}

TEST(TermsGate, RowsTicksAndTheAgreeButton) {
  useLanguage("en");
  struct Case {
    const char* role;
    int rows;
    const char* subtitle;
    const char* hint;
  } cases[] = {
      {"admin", 3, "Three things to agree to for your organisation. Tap Read to open any one.",
       "Tick all three to continue."},
      {"worker", 2, "Two things to agree to. Tap Read to open either one.", "Tick both to continue."},
  };
  for (const auto& c : cases) {
    GateFixture f(c.role, A::no, false);
    ASSERT_TRUE(f.settlesOn(QString(c.role) == "worker" ? Shown::notice : Shown::terms));
    EXPECT_EQ(f.find<QLabel>("legal-subtitle")->text(), c.subtitle);
    EXPECT_EQ(f.find<QLabel>("legal-hint")->text(), c.hint);
    // Row names count from 0. For the admin's 3 rows agree-row-2 must exist and agree-row-3 must
    // not, which fixes the number exactly.
    EXPECT_EQ(f.find<QWidget>(QString("agree-row-%1").arg(c.rows - 1)) != nullptr, true);
    EXPECT_EQ(f.find<QWidget>(QString("agree-row-%1").arg(c.rows)), nullptr);
    auto* agree = f.find<GlassSheetButton>("legal-agree");
    EXPECT_FALSE(agree->actionEnabled());
    // The tick box, the sentence and the Read link.
    QTest::mouseClick(f.find<QAbstractButton>("agree-box-0"), Qt::LeftButton);
    EXPECT_TRUE(f.find<QAbstractButton>("agree-row-0")->isChecked());
    // The kit's tick box shows it, in the theme's colours.
    auto* shown = f.find<QAbstractButton>("agree-box-0")->findChild<TickBox*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->ticked());
    QTest::mouseClick(f.find<QWidget>("agree-text-1"), Qt::LeftButton);
    EXPECT_TRUE(f.find<QAbstractButton>("agree-row-1")->isChecked());
    // Row 0 is already ticked here, so the check below shows that Read opens the document without
    // toggling its row.
    QTest::mouseClick(f.find<QAbstractButton>("agree-read-0"), Qt::LeftButton);
    EXPECT_TRUE(f.find<QAbstractButton>("agree-row-0")->isChecked());
    // A QPointer becomes null if the page is deleted on leaving, where a plain pointer would
    // dangle.
    QPointer<LegalDocScreen> doc = f.nav->findChild<LegalDocScreen*>("legal-doc");
    ASSERT_NE(doc, nullptr) << "Read opens the document";
    auto* back = doc->findChild<PressFeedback*>("pobi-top-back");
    ASSERT_TRUE(back && pobitest::waitUntil([&] { return back->isVisible(); }, 1000)) << "the document offers back";
    const int depth = f.nav->depth();
    back->activate();
    EXPECT_EQ(f.nav->depth(), depth - 1) << "back leaves the document";
    // Rows 0 and 1 are ticked by now. The loop ticks row 2 for the admin and does nothing for the
    // worker, who has two rows.
    for (int i = 2; i < c.rows; ++i) QTest::mouseClick(f.find<QAbstractButton>(QString("agree-box-%1").arg(i)), Qt::LeftButton);
    EXPECT_TRUE(agree->actionEnabled());
    // Taking back a single tick must disable the button again, so it follows the current ticks and
    // not the fact that all were once set.
    QTest::mouseClick(f.find<QAbstractButton>("agree-box-0"), Qt::LeftButton);
    EXPECT_FALSE(agree->actionEnabled());
    QTest::mouseClick(f.find<QAbstractButton>("agree-box-0"), Qt::LeftButton);
    EXPECT_TRUE(agree->actionEnabled());
    clickAgree(agree);
    EXPECT_TRUE(f.settlesOn(Shown::child));
    // One press saves once, however many rows the screen has.
    EXPECT_EQ(f.agreements, 1);
  }
}

// The rows answer the keyboard as tick boxes do: Space and Enter tick and untick the focused row,
// and the focus ring stays on while Tab walks on.
TEST(TermsGate, KeysTickTheRowsAndTheRingFollowsTab) {
  useLanguage("en");
  FocusRing::install();  // the app starts it with its style
  GateFixture f("admin", A::no, false);
  ASSERT_TRUE(f.settlesOn(Shown::terms));
  // A Qt widget has keyboard focus only in the active window, so without this the wait for
  // hasFocus below could time out.
  QApplication::setActiveWindow(f.nav);
  auto* row = f.find<QAbstractButton>("agree-row-0");
  row->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(pobitest::waitUntil([&] { return row->hasFocus(); }, 1000));
  // Each press toggles the state left by the one before: unticked, then true, false, true, false.
  // Key_Return is the main key and Key_Enter the one on the keypad.
  struct Press {
    Qt::Key key;
    bool ticked;
  } presses[] = {{Qt::Key_Space, true}, {Qt::Key_Space, false}, {Qt::Key_Return, true}, {Qt::Key_Enter, false}};
  for (const Press& p : presses) {
    // The key goes to whatever has focus, not to the row directly, so a press that moved the focus
    // away would show up in the next check.
    QTest::keyClick(QApplication::focusWidget(), p.key);
    EXPECT_EQ(row->isChecked(), p.ticked) << p.key;
  }
  for (int tab = 1; tab <= 3; ++tab) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Lets queued focus and paint events run before the ring is asked where it is.
    QCoreApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), row) << tab;
    EXPECT_TRUE(FocusRing::showsOn(QApplication::focusWidget()))
        << "after Tab " << tab << " on " << QApplication::focusWidget()->objectName().toStdString();
  }
}

TEST(TermsGate, AFailedSaveKeepsTheScreenAndSaysSo) {
  useLanguage("en");
  // Offline without a flag leads to the notice, and agreeFails makes the save throw too.
  GateFixture f("worker", A::offline, false, /*agreeFails=*/true);
  ASSERT_TRUE(f.settlesOn(Shown::notice));
  for (int i = 0; i < 2; ++i) QTest::mouseClick(f.find<QAbstractButton>(QString("agree-box-%1").arg(i)), Qt::LeftButton);
  auto* agree = f.find<GlassSheetButton>("legal-agree");
  clickAgree(agree);
  // The toast is awaited first, so the checks after it see the gate once the failure has been
  // handled.
  EXPECT_TRUE(pobitest::waitUntil([&] { return !toastTitleIn(f.nav).isEmpty(); }, 3000));
  EXPECT_EQ(toastTitleIn(f.nav), "Couldn’t save your acceptance");
  EXPECT_EQ(f.gate->shown(), Shown::notice);
  EXPECT_TRUE(agree->actionEnabled()) << "the ticks stay and the member may try again";
}

TEST(LegalDocScreen, VersionPillAndReadOnline) {
  useLanguage("en");
  QList<QUrl> opened;
  // Replaces the opener with a recorder, so the click on the link is noted and no browser starts.
  LegalDocScreen::openWeb = [&](const QUrl& u) { opened << u; };
  for (const char* asset : {kTermsAsset, "assets/legal/missing.md"}) {
    LegalDocScreen screen(namedTitle(QStringLiteral("Terms of Service")), asset);
    screen.resize(390, 844);
    screen.show();
    const bool known = QString(asset) == kTermsAsset;
    if (!known) {
      // That the ring stays has no event to wait for, so the loop runs for a fixed 50 ms before
      // looking.
      QTest::qWait(50);
      EXPECT_NE(screen.findChild<QWidget*>("busy"), nullptr) << "an unreadable document stays on the busy ring";
      continue;
    }
    ASSERT_TRUE(pobitest::waitUntil([&] { return screen.findChild<QAbstractButton*>("legal-version") != nullptr; }, 2000));
    EXPECT_EQ(screen.findChild<QAbstractButton*>("legal-version")->text(), "Version 2026-11-16");
    QTest::mouseClick(screen.findChild<QAbstractButton*>("legal-read-online"), Qt::LeftButton);
    // Exactly one address is expected, as the loop leaves the missing document before any click.
    EXPECT_EQ(opened, QList<QUrl>{*legalWebUrl(kTermsAsset)});
  }
}

TEST(TermsGate, Screenshots) {
  // The destructor also runs when an ASSERT returns early, so later tests do not inherit Arabic or
  // German.
  struct EnglishAfter {
    ~EnglishAfter() { pobitest::useAppLanguage(QStringLiteral("en")); }
  } englishAfter;
  for (const char* lang : {"en", "ar", "de"}) {
    pobitest::useAppLanguage(QString::fromLatin1(lang));
    for (QSize size : {QSize(390, 844), QSize(1280, 800)}) {
      for (const char* role : {"admin", "worker"}) {
        GateFixture f(role, A::no, false);
        ASSERT_TRUE(f.settlesOn(QString(role) == "worker" ? Shown::notice : Shown::terms));
        // One tick puts both a ticked and an unticked row in the picture.
        QTest::mouseClick(f.find<QAbstractButton>("agree-box-0"), Qt::LeftButton);
        EXPECT_TRUE(pobitest::saveScreenshot(
            f.nav, QStringLiteral("legal_gate_%1_%2_%3x%4").arg(role, lang).arg(size.width()).arg(size.height()), size));
      }
      LegalDocScreen doc(namedTitle(QStringLiteral("Data Processing Agreement")), kDpaAsset);
      doc.resize(size);
      doc.show();
      // The version pill appears once the document is loaded; a picture taken earlier could show
      // the busy ring.
      ASSERT_TRUE(pobitest::waitUntil([&] { return doc.findChild<QAbstractButton*>("legal-version") != nullptr; }, 2000));
      EXPECT_TRUE(pobitest::saveScreenshot(
          &doc, QStringLiteral("legal_doc_%1_%2x%3").arg(lang).arg(size.width()).arg(size.height()), size));
    }
  }
}

}  // namespace
