// Picking the own support codes out of the rows, the filter that reads them, and the empty banner.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>

#include "app/core/widgets/support/support_banner.h"
#include "app/core/support/support_codes.h"

using namespace app;

namespace {

// Feeds hand-made support code rows to the picking function, checks the text of the filter that
// asks the backend for such rows, and lays out the banner with no support mode set. Rows have the
// shape the backend returns: a code, its kind and its owner.
QJsonObject row(const char* code, const char* kind, const char* owner) {
  return QJsonObject{{"code", code}, {"kind", kind}, {"owner_id", owner}};
}

TEST(SupportCodesFrom, PicksTheFirstMatchingRowOfEachKind) {
  struct Case {
    const char* name;
    QJsonArray rows;
    SupportCodes expected;
  } cases[] = {
      {"both", {row("U1", "user", "m"), row("O1", "org", "o")}, {QString("O1"), QString("U1")}},
      {"no org row", {row("U1", "user", "m")}, {std::nullopt, QString("U1")}},
      {"none", {}, {}},
      {"first wins", {row("O1", "org", "o"), row("O2", "org", "o"), row("U1", "user", "m")}, {QString("O1"), QString("U1")}},
      {"other owners and crossed kinds ignored",
       {row("X1", "user", "o"), row("X2", "org", "m"), row("X3", "user", "someone"), row("X4", "org", "other-org")},
       {}},
      {"rows without a text code skipped",
       {QJsonObject{{"code", QJsonValue::Null}, {"kind", "org"}, {"owner_id", "o"}}, row("O9", "org", "o")},
       {QString("O9"), std::nullopt}},
  };
  for (const auto& c : cases) {
    // Here "o" is the org id and "m" the user id. A row counts only if kind and owner fit
    // together, so X1, a user row owned by "o", is passed over.
    const SupportCodes got = supportCodesFrom(c.rows, "o", "m");
    EXPECT_EQ(got.org, c.expected.org) << c.name;
    EXPECT_EQ(got.user, c.expected.user) << c.name;
  }
}

TEST(SupportCodesFrom, OrFilterText) {
  // Each kind is tied to its own id inside an and-group; separate lists of kinds and ids would
  // also match crossed pairs.
  EXPECT_EQ(supportCodesOrFilter("m-1", "o-2"), "and(kind.eq.user,owner_id.eq.m-1),and(kind.eq.org,owner_id.eq.o-2)");
}

TEST(SupportBanner, ShowsNothingAndTakesNoSpace) {
  // Declared before the shell so that it outlives the banner, which listens to it and is deleted
  // with the shell.
  pobi::ProviderContainer container;
  QWidget shell;
  auto* layout = new QVBoxLayout(&shell);
  // With margins and spacing at zero, an offset of the content could come only from the banner.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* banner = new SupportBanner(container);
  auto* content = new QWidget;
  content->setMinimumHeight(100);
  layout->addWidget(banner);
  layout->addWidget(content);
  shell.resize(400, 300);
  shell.show();
  EXPECT_FALSE(banner->isVisible());
  EXPECT_EQ(content->geometry().top(), 0);
  EXPECT_FALSE(container.read(supportModeProvider).has_value());
  EXPECT_EQ(container.listenerCount(supportModeProvider), 1);  // it does watch the mode
}

}  // namespace
