// The container of a place in the view tree, badge numbers, missing place names, checklist statuses.
#include "data_test_support.h"

#include "app/core/data/badge_count.h"
#include "app/core/data/checklist_status.h"
#include "app/core/data/missing_names.h"
#include "app/core/data/providers_of.h"
#include "app/l10n/app_localizations.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// ----- ProvidersOf

TEST(ProvidersOfTest, NearestScopeAboveAPlaceGivesItsContainer)
{
    // The outer container sits on the heap so that it can be destroyed midway while the widgets
    // live on. Both containers are declared before root, so at the end of the test the widgets go
    // first.
    auto outer = std::make_unique<pobi::ProviderContainer>();
    pobi::ProviderContainer inner;
    QWidget root;
    auto* page = new QWidget(&root);
    auto* sheet = new QWidget(page);
    auto* button = new QWidget(sheet);
    auto* loose = new QWidget(&root);
    // Qt::Window makes this a top-level window although page stays its parent, so the lookup has
    // to follow parents past a window's edge.
    auto* window = new QWidget(page, Qt::Window);
    auto* helper = new QObject(button);

    EXPECT_THROW((void)app::ProvidersOf::providers(button), pobi::StateError) << "no scope yet";

    app::ProvidersOf::setScope(&root, outer.get());
    // The search goes upwards and stops at the first scope: button reaches sheet and gets inner,
    // while page passes sheet by, reaches root and gets outer.
    app::ProvidersOf::setScope(sheet, &inner);
    EXPECT_EQ(&app::ProvidersOf::providers(button), &inner);
    EXPECT_EQ(&app::ProvidersOf::providers(sheet), &inner) << "a scope is its own place";
    EXPECT_EQ(&app::ProvidersOf::providers(page), outer.get());
    EXPECT_EQ(&app::ProvidersOf::providers(loose), outer.get());
    EXPECT_EQ(&app::ProvidersOf::providers(window), outer.get()) << "a window keeps its parent's scope";
    EXPECT_EQ(&app::ProvidersOf::providers(helper), &inner) << "a plain object finds its widget's scope";

    // Root still carries the scope of the container destroyed here. A lookup that reaches it has
    // to throw, while one from button stops at sheet and is not affected.
    outer.reset();
    EXPECT_THROW((void)app::ProvidersOf::providers(loose), pobi::StateError) << "never a dangling container";
    EXPECT_EQ(&app::ProvidersOf::providers(button), &inner);
}

// ----- badges

TEST(BadgeCountTest, ShowsAValueWhenThereIsOneElseZero)
{
    using V = pobi::AsyncValue<int>;
    // One exception serves all the failing cases, since the badge depends on whether a value is
    // present and not on what went wrong.
    const auto failure = std::make_exception_ptr(std::runtime_error("offline"));
    EXPECT_EQ(app::badgeCountOf(V::loading()), 0);
    EXPECT_EQ(app::badgeCountOf(V::error(failure)), 0);
    EXPECT_EQ(app::badgeCountOf(V::data(7)), 7);
    // A refresh under way still carries the earlier 7, so the badge does not drop to zero while
    // loading.
    EXPECT_EQ(app::badgeCountOf(V::data(7).asLoading()), 7);
    EXPECT_EQ(app::badgeCountOf(V::data(7).withError(failure)), 7) << "a failed refresh keeps the count";

    using L = pobi::AsyncValue<QStringList>;
    EXPECT_EQ(app::badgeLengthOf(L::loading()), 0);
    EXPECT_EQ(app::badgeLengthOf(L::error(failure)), 0);
    // The length follows the same rule as the count: three entries stay three after a failed
    // refresh.
    EXPECT_EQ(app::badgeLengthOf(L::data({"a", "b", "c"}).withError(failure)), 3);
}

// ----- missing place names

struct MissingNamesFixture : ::testing::Test {
    void SetUp() override
    {
        // The places already reported are kept by the class and not by the fixture, so without a
        // reset one test would use up the reports of the next.
        app::MissingNames::resetForTest();
        app::MissingNames::setReporter([this](const QString& what, std::exception_ptr error, const QString& stack) {
            reports.push_back(what + " | " + pobi::exceptionText(error));
            // Counts the reports that came with a stack; its text differs between builds and is
            // not compared.
            stacks += stack.isEmpty() ? 0 : 1;
        });
    }
    void TearDown() override
    {
        // The reporter holds a pointer to this fixture, so it has to be taken out before the
        // fixture is destroyed.
        app::MissingNames::setReporter({});
        app::MissingNames::resetForTest();
    }
    // The English texts are chosen by name, so the expected wording does not depend on the
    // machine's language.
    std::unique_ptr<app::AppLocalizations> texts = app::lookupAppLocalizations(app::L10nLocale("en"));
    std::vector<QString> reports;
    int stacks = 0;
};

TEST_F(MissingNamesFixture, ReportsTheFirstFiveDistinctPlacesOnceEach)
{
    // Two rounds of six places make twelve calls, and each returns the fallback text. The first
    // round reports f1 to f5, f6 is over the limit, and the second round adds nothing.
    for (int round = 0; round < 2; ++round)
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(app::placeNameOr(std::nullopt, *texts, QStringLiteral("f%1").arg(i), "assignment flat"),
                      "Name not available");
    const std::vector<QString> expected{
        "place name missing | Bad state: assignment flat f1 has no readable place name",
        "place name missing | Bad state: assignment flat f2 has no readable place name",
        "place name missing | Bad state: assignment flat f3 has no readable place name",
        "place name missing | Bad state: assignment flat f4 has no readable place name",
        "place name missing | Bad state: assignment flat f5 has no readable place name",
    };
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(stacks, 5) << "each report carries the stack";
}

TEST_F(MissingNamesFixture, ANameIsShownAsItIsAndABlankOneCountsAsMissing)
{
    EXPECT_EQ(app::placeNameOr(QStringLiteral("Flat 3B"), *texts, "f1", "assignment flat"), "Flat 3B");
    EXPECT_TRUE(reports.empty());
    // Two spaces are not an absent name, yet they get the same fallback and report as one. The
    // kind and the id passed in make up the report's text.
    EXPECT_EQ(app::placeNameOr(QStringLiteral("  "), *texts, "j9", "maintenance job"), "Name not available");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].contains("maintenance job j9 has no readable place name"));
}

// ----- checklist status

TEST(ChecklistStatusTest, ReadsOnlyTheExactStoredNames)
{
    // Matching is exact: another case, a leading space, an empty text or an unknown word all read
    // as pending instead of failing.
    const std::vector<std::pair<QString, app::ChecklistStatus>> cases{
        {"done", app::ChecklistStatus::done},   {"issue", app::ChecklistStatus::issue},
        {"pending", app::ChecklistStatus::pending}, {"Done", app::ChecklistStatus::pending},
        {"DONE", app::ChecklistStatus::pending}, {" done", app::ChecklistStatus::pending},
        {"", app::ChecklistStatus::pending},    {"skipped", app::ChecklistStatus::pending},
    };
    for (const auto& [stored, status] : cases)
        EXPECT_EQ(app::checklistStatusFrom(stored), status) << stored.toStdString();

    // Writing a status and reading it back gives the same one for these three, so the two
    // functions have to change together.
    for (auto s : {app::ChecklistStatus::pending, app::ChecklistStatus::done, app::ChecklistStatus::issue})
        EXPECT_EQ(app::checklistStatusFrom(app::checklistStatusName(s)), s);
    EXPECT_EQ(app::checklistStatusName(app::ChecklistStatus::issue), "issue");
}

} // namespace
