// The people list's rows over fixed providers: the rating, the birthday cake or the latest badge
// beside the name, and the desktop's card per person.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/data/row_cache.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/features/people/ui/admin_people_screen.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

#include <QApplication>
#include <QJsonObject>
#include <QTimeZone>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace people_list_test {

using namespace app;

// The three named keys are inserted after `more`, so they win over the same keys passed in it.
// Every person here belongs to "o1", and going through fromJson means the extra keys must be
// spelled as Profile reads them.
Profile someone(const char* id, const char* role, QJsonObject more = {}) {
  more.insert(QStringLiteral("id"), QString::fromLatin1(id));
  more.insert(QStringLiteral("org_id"), QStringLiteral("o1"));
  more.insert(QStringLiteral("role"), QString::fromLatin1(role));
  return Profile::fromJson(more);
}

// The list in `window` once its rows are in; none when they never came.
AdminPeopleScreen* shownPeople(pobi::ProviderContainer& c, sheettest::Window& window) {
  ProvidersOf::setScope(&window.window, &c);
  auto* screen = new AdminPeopleScreen(c);
  auto* l = new QVBoxLayout(window.base);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(screen);
  // The count label is the sign that the rows are in. The wait has an end: when it runs out the
  // caller gets null and has to stop there, as both tests do with ASSERT_NE.
  if (!sheettest::pumpUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("people-count")) != nullptr; }))
    return nullptr;
  pobi::test::settle();
  return screen;
}

TEST(PeopleList, RowsCarryTheRatingAndTheCakeOrTheLatestBadgeWhilePrideIsOn) {
  // Max is both the signed-in viewer and a row of the list, so the team counts four. Ann's
  // birthday is the day the fixed clock further down stands on.
  const QList<Profile> team{someone("m1", "manager", {{"full_name", "Max Manager"}}),
                            someone("a", "worker", {{"full_name", "Ann Able"}, {"birthday_md", "06-15"}}),
                            someone("b", "worker", {{"full_name", "Bob Best"}}),
                            someone("c", "worker", {{"full_name", "Cy Cole"}})};
  EarnedBadge badge;
  badge.badge = BadgeKind::firstWeek;
  badge.earnedOn = QDate(2026, 6, 1);
  QHash<QString, EarnedBadge> latest;
  // Ann and Bob both hold a badge, so Ann's row has to choose: her cake takes the place of the
  // badge, while Bob, with no birthday, shows his. Cy has neither.
  for (const char* id : {"a", "b"}) {
    badge.userId = QString::fromLatin1(id);
    latest.insert(badge.userId, badge);
  }
  RatingStats rated;
  rated.average = 4.5;
  rated.total = 2;
  // The strings are object names of widgets, each ending in a person's id. With pride off the cake
  // and the badge go but Cy's rating stays. The desktop case lists nothing absent; its extra check
  // is the card count.
  const struct {
    const char* what;
    bool pride;
    int width;
    QStringList present;
    QStringList absent;
  } cases[] = {
      {"phone, pride on", true, 390, {"people-cake-a", "people-badge-b", "rating-badge-c"}, {"people-badge-a", "people-cake-b", "rating-badge-b"}},
      {"pride off", false, 390, {"rating-badge-c"}, {"people-cake-a", "people-badge-b"}},
      {"desktop", true, 1280, {"people-cake-a", "people-badge-b", "rating-badge-c"}, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The container is declared before the window, so the window and its widgets are destroyed
    // first, while the container they were built on still exists.
    pobi::ProviderContainer c(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(team[0])),
                      allPeopleProvider.overrideWithValue(team),
                      orgProfilesProvider.overrideWithValue(ProfilesById(team)),
                      orgRatingStatsProvider.overrideWithValue(QHash<QString, RatingStats>{{"c", rated}}),
                      prideOnProvider.overrideWithValue(k.pride),
                      prideClockProvider.overrideWithValue(PrideClock([] {
                        // Noon in UTC is still 15 June in zones from UTC-12 to UTC+11, so Ann's
                        // "06-15" matches in those too.
                        return QDateTime(QDate(2026, 6, 15), QTime(12, 0), QTimeZone::utc());
                      })),
                      latestBadgesProvider.overrideWithValue(latest),
                      rowCacheProvider.overrideWithValue(std::optional<RowCache>())}});
    sheettest::Window window(k.width, 800);
    AdminPeopleScreen* screen = shownPeople(c, window);
    ASSERT_NE(screen, nullptr);
    for (const QString& key : k.present) EXPECT_NE(screen->findChild<QWidget*>(key), nullptr) << key.toStdString();
    for (const QString& key : k.absent) EXPECT_EQ(screen->findChild<QWidget*>(key), nullptr) << key.toStdString();
    if (k.width > 1024) {
      // Only a card with exactly one row, named "person-" and an id, is counted, so cards holding
      // something else do not disturb the sum. Four people must give four cards.
      int cards = 0;
      for (auto* card : screen->findChildren<FrameListCard*>())
        if (card->findChildren<FrameRow*>().size() == 1 && card->findChild<FrameRow*>()->objectName().startsWith("person-"))
          ++cards;
      EXPECT_EQ(cards, int(team.size())) << "a card of its own for each person";
    }
  }
}

// Each face stands as far from its card's rounded edge as the row's chevron does at the other end,
// on a phone's shared card and on a desktop's card per person, in both directions.
TEST(PeopleList, AFaceStandsClearOfItsCardsRoundedEdge) {
  const QList<Profile> team{someone("m1", "manager", {{"full_name", "Max Manager"}}),
                            someone("a", "worker", {{"full_name", "Ann Able"}})};
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    for (const int width : {390, 1280}) {
      // The direction is set before the window is built, so the widgets are laid out in it from
      // the start.
      QApplication::setLayoutDirection(direction);
      pobi::ProviderContainer c(pobi::ProviderContainer::Options{
          .overrides = {profileProvider.overrideWithValue(ProfileValue(team[0])), allPeopleProvider.overrideWithValue(team),
                        orgProfilesProvider.overrideWithValue(ProfilesById(team)),
                        orgRatingStatsProvider.overrideWithValue(QHash<QString, RatingStats>{}),
                        prideOnProvider.overrideWithValue(false),
                        rowCacheProvider.overrideWithValue(std::optional<RowCache>())}});
      sheettest::Window window(width, 800);
      AdminPeopleScreen* screen = shownPeople(c, window);
      ASSERT_NE(screen, nullptr);
      int faces = 0;
      for (auto* card : screen->findChildren<FrameListCard*>()) {
        for (auto* face : card->findChildren<PersonAvatar*>()) {
          const QRect box(face->mapTo(card, QPoint(0, 0)), face->size());
          // QRect::right() is left + width - 1, hence the extra 1 on the mirrored side: in a card
          // 358 wide, a face whose right() is 343 stands 358 - 1 - 343 = 14 pixels in, which just
          // passes.
          const int inset = direction == Qt::LeftToRight ? box.left() : card->width() - 1 - box.right();
          EXPECT_GE(inset, 14) << width << (direction == Qt::LeftToRight ? " ltr" : " rtl");
          ++faces;
        }
      }
      // Without this count the test would pass when no face was found and nothing was measured.
      EXPECT_EQ(faces, int(team.size())) << width;
    }
  }
  // The direction belongs to the whole application, so it is put back for the tests that run after
  // this one in the same process.
  QApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace people_list_test
