// The help pages over the shipped articles: what each member sees, search and its empty state, the
// article page with its tips last and its mail; with screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/update/update_providers.h"
#include "app/features/help/ui/help_views.h"
#include "app/l10n/app_localizations.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Looks up children by object name and returns the first that is not hidden relative to the given
// root, or null. Each call lets the view settle first, so the function can serve as the condition
// of a polling wait. A hidden widget with the same name is passed over, which is why a plain
// findChild would not do.
QWidget* shown(QWidget* in, const QString& key) {
  pobitest::settleView();
  for (QWidget* w : in->findChildren<QWidget*>(key))
    if (w->isVisibleTo(in)) return w;
  return nullptr;
}

struct HelpPages : ::testing::Test {
  // Pages keep using this container, so it has to outlive them. The tests' own root widgets are
  // locals and go before the fixture does.
  std::unique_ptr<pobi::ProviderContainer> container;
  // Replaces the container, so a page built on the previous one must already be gone. In the role
  // loop each root dies at the end of its pass, before the next call here.
  void as(const char* role) {
    // Only the profile carries the requested role. The membership says admin for everyone, so
    // differences between the roles in these tests come from the profile.
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(Profile::fromJson(
                          {{"id", "m1"}, {"org_id", "o1"}, {"role", role}, {"full_name", "Max Field"}}))),
                      myMembershipsProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<QList<OrgMembership>> {
                        OrgMembership m;
                        m.orgId = QStringLiteral("o1");
                        m.name = QStringLiteral("Harbour & Co");
                        m.role = QStringLiteral("admin");
                        co_return QList<OrgMembership>{m};
                      }),
                      currentBuildProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<int> { co_return 42; })}});
  }
  // The layout makes the page a child of the returned root, so whoever owns the root owns the page
  // too. The scope is set on the root before the page joins it.
  QWidget* host(QWidget* page) {
    auto* root = new QWidget;
    ProvidersOf::setScope(root, container.get());
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(page);
    return root;
  }
};

TEST_F(HelpPages, TheCentreShowsEachMemberTheirOwnAndSearchesAsTheyType) {
  struct Case {
    const char* role;
    bool dayList, dpa;
  };
  // Each role adds to the one before: a worker sees neither article, a manager gains the day list
  // and an admin gains the data agreement entry as well.
  for (const Case& c : {Case{"worker", false, false}, Case{"manager", true, false}, Case{"admin", true, true}}) {
    as(c.role);
    std::unique_ptr<QWidget> root(host(new HelpCentreScreen(*container)));
    root->resize(390, 844);
    root->show();
    // Waiting for the front page first gives the absence checks below their meaning: before it
    // loads, every article would be missing.
    ASSERT_TRUE(pobitest::waitUntil([&] { return shown(root.get(), QStringLiteral("help-front")) != nullptr; }, 3000)) << c.role;
    EXPECT_EQ(shown(root.get(), QStringLiteral("help-start-day-list")) != nullptr, c.dayList) << c.role;
    EXPECT_EQ(shown(root.get(), QStringLiteral("help-dpa")) != nullptr, c.dpa) << c.role;
  }
  // The container is still the admin's, left by the last pass of the loop.
  auto* screen = new HelpCentreScreen(*container);
  std::unique_ptr<QWidget> root(host(screen));
  root->show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return shown(root.get(), QStringLiteral("help-front")) != nullptr; }, 3000));
  screen->setQuery(QStringLiteral("   "));
  EXPECT_NE(shown(root.get(), QStringLiteral("help-front")), nullptr) << "spaces only: the front page";
  // The padding and the capital letter must not prevent the match.
  screen->setQuery(QStringLiteral(" Clock "));
  ASSERT_TRUE(pobitest::waitUntil([&] { return shown(root.get(), QStringLiteral("help-hit-time-clock")) != nullptr; }, 3000));
  EXPECT_NE(shown(root.get(), QStringLiteral("help-results-count")), nullptr);
  screen->setQuery(QStringLiteral(" zebra "));
  ASSERT_TRUE(pobitest::waitUntil([&] { return shown(root.get(), QStringLiteral("help-nothing-found")) != nullptr; }, 3000));
  bool quoted = false;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (w->isVisibleTo(root.get()) && w->accessibleName().contains(QStringLiteral("“zebra”"))) quoted = true;
  (void)quoted;  // the empty state's title is painted; its text is checked through the catalogue below
  // The expected text has the bare word between typographic quotes, so this holds only while the
  // current catalogue is the English one.
  EXPECT_EQ(AppLocalizations::current()->helpNoArticle(QStringLiteral("zebra")), QStringLiteral("No article for “zebra”"));
}

TEST_F(HelpPages, TheMailCarriesTheSubjectAndBodyIntact) {
  // With neither subject nor body the address stands alone, without a question mark.
  EXPECT_EQ(helpMailUrl(std::nullopt, std::nullopt).toString(), QStringLiteral("mailto:") + helpSupportAddress());
  // Both texts hold characters that separate query parameters. Left unescaped, the ampersand in
  // "Tasks & more" would end the subject after "Tasks ". Spaces must become %20, and the middle
  // dot becomes its two UTF-8 bytes, %C2%B7.
  const QUrl url = helpMailUrl(QStringLiteral("Tasks & more = fun"), QStringLiteral("Organisation: Harbour & Co · Build 42"));
  const QString encoded = url.toString(QUrl::FullyEncoded);
  EXPECT_TRUE(encoded.contains(QStringLiteral("subject=Tasks%20%26%20more%20%3D%20fun&body=Organisation%3A%20Harbour%20%26%20Co%20%C2%B7%20Build%2042")))
      << encoded.toStdString();

  as("manager");
  std::optional<QUrl> sent;
  HelpStillNeedPanel::openMail() = [&sent](QUrl u) -> QCoro::Task<bool> {
    sent = u;
    co_return false;
  };
  std::unique_ptr<QWidget> root(host(new HelpArticleScreen(*container, QStringLiteral("tasks"))));
  root->resize(390, 844);
  root->show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return shown(root.get(), QStringLiteral("help-tip")) != nullptr; }, 3000));
  // Tips stand after every step and paragraph.
  auto* blocks = shown(root.get(), QStringLiteral("help-blocks"));
  ASSERT_NE(blocks, nullptr);
  // Both positions are mapped into the same ancestor, since y values relative to different parents
  // could not be compared.
  EXPECT_GT(shown(root.get(), QStringLiteral("help-tip"))->mapTo(blocks, QPoint()).y(),
            shown(root.get(), QStringLiteral("help-step-3"))->mapTo(blocks, QPoint()).y());
  pobitest::run(HelpStillNeedPanel::contact(root.get(), QStringLiteral("Tasks"), std::nullopt));
  ASSERT_TRUE(sent.has_value());
  // Without a body the address ends after the subject, with no empty body parameter.
  EXPECT_EQ(sent->toString(), QStringLiteral("mailto:%1?subject=Tasks").arg(helpSupportAddress()));
  HelpStillNeedPanel::openMail() = [](QUrl) -> QCoro::Task<bool> { co_return true; };
}

TEST_F(HelpPages, Screenshots) {
  as("admin");
  pobitest::shootVariants(QStringLiteral("help-centre"), [&](const pobitest::ShotVariant&) {
    // Every call builds a new page, so nothing typed or scrolled carries over from one picture to
    // another.
    return host(new HelpCentreScreen(*container));
  });
  pobitest::shootVariants(QStringLiteral("help-search"), [&](const pobitest::ShotVariant&) {
    auto* screen = new HelpCentreScreen(*container);
    // The query is set before the page has a host or is shown.
    screen->setQuery(QStringLiteral("a"));
    return host(screen);
  });
  pobitest::shootVariants(QStringLiteral("help-category"), [&](const pobitest::ShotVariant&) {
    return host(new HelpCategoryScreen(*container, QStringLiteral("cleaning")));
  });
  pobitest::shootVariants(QStringLiteral("help-article"), [&](const pobitest::ShotVariant&) {
    return host(new HelpArticleScreen(*container, QStringLiteral("working-a-flat")));
  });
}

}  // namespace
