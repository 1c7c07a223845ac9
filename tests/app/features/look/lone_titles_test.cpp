// A row whose title has no line under it sets that title in the row's middle, beside the middle of
// its glyph or face, not at the row's top with the room below it empty. One table over the rows of
// the kit, the account screens and the day builder that show titles alone.
#include "app/core/widgets/auth/account_rows.h"
#include "app/core/auth/profile.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/housekeeping/ui/screens/admin_day_builder_screen.h"
#include "platform/state/provider.h"
#include "tests/support/screenshots.h"

#include <QJsonObject>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace app;

namespace {

// The vertical middle of `title`'s first line, in `row`'s coordinates: the kit paints a text from
// its view's top.
double lineMiddle(const StyledText* title, const QWidget* row) {
  return title->mapTo(row, QPoint(0, 0)).y() + title->style().lineHeight() / 2;
}

StyledText* titleIn(QWidget* row, const QString& text) {
  for (StyledText* t : row->findChildren<StyledText*>())
    if (t->text() == text) return t;
  return nullptr;
}

}  // namespace

TEST(LoneTitles, StandInTheMiddleOfTheirRows) {
  pobi::ProviderContainer providers;
  AssignmentFlat place;
  place.id = QStringLiteral("af1");
  place.flatId = QStringLiteral("f1");
  place.flat = Flat::fromJson(QJsonObject{{"id", "f1"}, {"org_id", "o"}, {"name", "Harbour 1"}});
  DailyAssignment round;
  round.id = QStringLiteral("r1");
  round.housekeeperId = QStringLiteral("hk1");
  round.flats = {place};

  struct Case {
    const char* name;
    std::function<QWidget*()> make;  // the whole view shown
    QString rowKey;                  // the row within it
    QString title;
  } cases[] = {
      {"a profile row without a line",
       [] { return new AccountRow({.key = "profile-help", .glyph = LumoGlyph::helpCircle, .title = "Help", .onTap = [] {}}); },
       QStringLiteral("profile-help"), QStringLiteral("Help")},
      {"a person without a line in the one-person picker",
       [] {
         return new GlassPersonPicker(QStringLiteral("Share a contact"), QStringLiteral("Share a contact"),
                                      {GlassPerson{.id = "p1", .name = "Hannah Price"}}, std::nullopt);
       },
       QStringLiteral("picker-person-p1"), QStringLiteral("Hannah Price")},
      {"a flat without a note in the day builder's round",
       [&] {
         return new AssignmentCard(providers, {}, {.round = round, .order = {QStringLiteral("af1")}, .shownName = "Hannah"},
                                   {});
       },
       QStringLiteral("flat-row-af1"), QStringLiteral("Harbour 1")},
  };
  for (const Case& c : cases) {
    for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
      SCOPED_TRACE(std::string(c.name) + (dir == Qt::RightToLeft ? ", right to left" : ""));
      QWidget host;
      host.setLayoutDirection(dir);
      auto* l = new QVBoxLayout(&host);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(c.make());
      l->addStretch(1);
      host.resize(390, 600);
      host.show();
      pobitest::settleView();
      QWidget* row = host.findChild<QWidget*>(c.rowKey);
      ASSERT_NE(row, nullptr);
      StyledText* title = titleIn(row, c.title);
      ASSERT_NE(title, nullptr);
      ASSERT_GT(row->height(), title->style().lineHeight() + 8) << "a row with room around its title";
      EXPECT_NEAR(lineMiddle(title, row), row->height() / 2.0, 1.5)
          << "the title's middle at " << lineMiddle(title, row) << " in a row " << row->height() << " high";
    }
  }
}
