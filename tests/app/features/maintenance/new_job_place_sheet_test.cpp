// The booking's place sheet without a backend: which buildings and flats a search shows and how the
// flats group by building, and how the sheet looks with a search at both sizes in both directions.
#include <gtest/gtest.h>

#include "app/core/widgets/maintenance/widgets/new_job_place_sheet.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/support/screenshots.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QTest>
#include <QJsonObject>
#include <QLineEdit>

using namespace app;

namespace new_job_place {

// A null building, the default, leaves the key out of the row, while a blank one such as "  " is
// written. The tests need both ways of having no building.
Flat flat(const QString& id, const QString& name, const QString& building = {}) {
  QJsonObject row{{"id", id}, {"org_id", "o1"}, {"name", name}};
  if (!building.isNull()) row.insert("building", building);
  return Flat::fromJson(row);
}

FlatOption building(const QString& id, const QString& label) {
  return FlatOption::fromJson(QJsonObject{{"id", id}, {"org_id", "o1"}, {"kind", "building"}, {"label", label}});
}

// " Mill Court " and "Mill Court" have to end up in one group, so headings are compared trimmed.
// "Garden" has a blank building and "Harbour 2" none, and both belong under the fallback heading.
QList<Flat> flats() {
  return {flat("f1", "Loft 3", " Mill Court "), flat("f2", "Harbour 2"), flat("f3", "Loft 1", "Mill Court"),
          flat("f4", "Studio A", "alder house"), flat("f5", "Garden", "  ")};
}
// "Quay Yard" has no flats and can only turn up as a building, while "alder house" appears only as
// a flat's building and never as a choice of its own.
QList<FlatOption> buildings() { return {building("b1", "Mill Court"), building("b2", "Quay Yard")}; }

// "heading: names | …" for a compact comparison.
QString groupsOf(const PlaceSheetContent& c) {
  QStringList out;
  for (const FlatGroup& g : c.groups) {
    QStringList names;
    for (const Flat& f : g.flats) names << f.name();
    out << g.heading + ": " + names.join(",");
  }
  return out.join(" | ");
}
QString buildingsOf(const PlaceSheetContent& c) {
  QStringList out;
  for (const FlatOption& b : c.buildings) out << b.label;
  return out.join(",");
}

TEST(NewJobPlace, SearchNarrowsBuildingsAndFlatsAndFlatsGroupByBuilding) {
  struct Case {
    const char* search;
    const char* buildings;
    const char* groups;
  } cases[] = {
      // Everything: named groups by name whatever their case, flats in the given order, no building last.
      {"", "Mill Court,Quay Yard",
       "alder house: Studio A | Mill Court: Loft 3,Loft 1 | No building: Harbour 2,Garden"},
      // A building's name shows all its flats, and the building itself.
      {"  MILL ", "Mill Court", "Mill Court: Loft 3,Loft 1"},
      {"loft 1", "", "Mill Court: Loft 1"},
      {"harb", "", "No building: Harbour 2"},
      {"yard", "Quay Yard", ""},
      {"nothing here", "", ""},
  };
  // The search is trimmed and ignores case, so "  MILL " finds Mill Court. "loft 1" matches a
  // flat's own name, which keeps its heading but does not bring the building into the building
  // list.
  for (const Case& c : cases) {
    const PlaceSheetContent shown = placeSheetContent(c.search, flats(), buildings(), "No building");
    EXPECT_EQ(buildingsOf(shown), c.buildings) << c.search;
    EXPECT_EQ(groupsOf(shown), c.groups) << c.search;
    // The content is empty only when both lists are: "yard" finds no flat but one building, and
    // that still counts as a result.
    EXPECT_EQ(shown.isEmpty(), QString(c.buildings).isEmpty() && QString(c.groups).isEmpty()) << c.search;
  }
  EXPECT_TRUE(placeSheetContent("", {}, {}, "No building").isEmpty());
  // The initial skips leading spaces and is put in upper case; a blank name gets a middle dot, so
  // there is always something to show.
  EXPECT_EQ(placeInitial("  quay"), "Q");
  EXPECT_EQ(placeInitial("   "), "·");
}

TEST(NewJobPlace, TheSheetFollowsItsSearchAndSaysWhenNothingMatches) {
  const auto before = AppLocalizations::current();
  AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale("en"))));
  NewJobPlaceSheet sheet("New job · Sat 14 Mar", flats(), buildings());
  EXPECT_TRUE(sheet.findChild<QWidget*>("new-job-building-b1"));
  EXPECT_TRUE(sheet.findChild<QWidget*>("new-job-flat-f5"));
  // Keys are sent one by one, so the sheet goes through "m", "mi" and "mil" on its way, as it does
  // under a real user.
  QTest::keyClicks(sheet.search()->entry(), "mill");
  // Widgets dropped with deleteLater remain children until their delete event is delivered, which
  // does not happen by itself while the test body runs. Without this flush findChild could still
  // find rows the search has removed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sheet.findChild<QWidget*>("new-job-flat-f3"));
  EXPECT_FALSE(sheet.findChild<QWidget*>("new-job-flat-f2"));
  EXPECT_FALSE(sheet.findChild<QWidget*>("new-job-building-b2"));
  // Typing adds to what the entry holds, so without clearing it the next search would be
  // "millzzz".
  sheet.search()->entry()->clear();
  QTest::keyClicks(sheet.search()->entry(), "zzz");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sheet.findChild<QWidget*>("new-job-no-match"));
  EXPECT_FALSE(sheet.findChild<QWidget*>("new-job-flat-f1"));
  AppLocalizations::setCurrent(before);

  pobitest::shootVariants(QStringLiteral("maintenance-new-job-place"), [](const pobitest::ShotVariant&) {
    QList<Flat> many = flats();
    // Five more flats in Mill Court make a longer list: with "mill" typed, the picture shows the
    // building and seven flats, all matched through the building's name.
    for (int i = 1; i <= 5; ++i) many << flat(QString("m%1").arg(i), QString("Mill flat %1").arg(i), "Mill Court");
    // The day is written with the default locale at the moment the picture is built, not with a
    // fixed English one.
    const QString day = QLocale().toString(QDate(2026, 3, 14), QStringLiteral("ddd d MMM"));
    auto* shot = new NewJobPlaceSheet(uiTexts(nullptr).newJobEyebrow(day), many, buildings());
    QTest::keyClicks(shot->search()->entry(), "mill");
    return shot;
  });
}

}  // namespace new_job_place
