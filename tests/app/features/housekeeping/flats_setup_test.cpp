// The plain rules of the flats setup: the flat form's count and taken names (and the backend's
// refusal of one), the flats list's building groups, which setups go with a type, the option
// prompts' checks, rule captions, list lines, suggestions' initials and pasted links; and what the
// line editor and the option field offer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLayout>
#include <QTest>

#include "app/core/domain/housekeeping/data/address_resolver.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/housekeeping/data/round_refusal.h"
#include "app/core/domain/housekeeping/logic/flats_setup_rules.h"
#include "app/core/widgets/housekeeping/widgets/linen_short_card.h"
#include "app/core/widgets/housekeeping/widgets/setup_pieces.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/forms/chip_strip.h"
#include "app/features/housekeeping/ui/widgets/linen_need_line.h"
#include "platform/backend/errors.h"
#include "tests/app/features/housekeeping/hk_test_support.h"

using namespace app;
using namespace hktest;

namespace {

// Checks the setup's plain rules as tables of input and expected result, and then a few widgets
// built in memory, with no backend involved. Small builders make flats and options from the same
// JSON fields a row would have, and the functions under test are called on them directly. The
// optional results carry meaning throughout: no value stands apart from an empty list or an empty
// text. The last tests look at widgets by object name, by geometry or by the texts they offer.
Flat flat(const char* id, std::optional<QString> buildingOption = {}, std::optional<QString> buildingText = {}) {
  QJsonObject row{{"id", id}, {"org_id", "o"}, {"name", id}};
  if (buildingOption) row.insert("building_option_id", *buildingOption);
  if (buildingText) row.insert("building", *buildingText);
  return Flat::fromJson(row);
}

// Turns each group into "heading:id,id", so one comparison covers the order of the groups, their
// headings and the order of the flats inside them.
QStringList shape(const QList<FlatGroup>& groups) {
  QStringList out;
  for (const FlatGroup& g : groups) {
    QStringList ids;
    for (const Flat& f : g.flats) ids << f.id();
    out << g.heading + ":" + ids.join(",");
  }
  return out;
}

TEST(FlatsSetupRules, TheFormsCountIsAWholeNumberFrom1To200) {
  // -1 stands for a refused text. Outer spaces are dropped, both bounds are allowed, and "2.5" is
  // refused instead of being cut to 2.
  const std::vector<std::pair<const char*, int>> cases{
      {"1", 1}, {" 12 ", 12}, {"200", 200}, {"0", -1}, {"201", -1}, {"abc", -1}, {"", -1}, {"  ", -1}, {"2.5", -1},
      {"-3", -1}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(parsedFlatCount(QString::fromUtf8(text)), expected) << text;
}

TEST(FlatsSetupRules, ANameIsTakenByAnotherListedFlatSpacesAndCaseAside) {
  const QList<Flat> flats{Flat::fromJson({{"id", "a"}, {"org_id", "o"}, {"name", "Flat 1"}}),
                          Flat::fromJson({{"id", "b"}, {"org_id", "o"}, {"name", "Sea View 2"}})};
  // editing is the id of the flat being changed, whose own name does not count against it. taken
  // is the name as the list spells it, not as it was typed.
  const struct {
    const char* what;
    QStringList names;
    std::optional<QString> editing;
    std::optional<QString> taken;
  } cases[]{
      {"the same name", {"Flat 1"}, {}, "Flat 1"},
      {"spaces and case aside", {" flat 1 "}, {}, "Flat 1"},
      {"the flat keeps its own", {"FLAT 1"}, "a", {}},
      {"another flat's, while editing", {"sea view 2"}, "a", "Sea View 2"},
      {"one of several new ones", {"Sea View 1", "Sea View 2", "Sea View 3"}, {}, "Sea View 2"},
      {"a name only alike", {"Flat 10", "Flat1"}, {}, {}},
  };
  // While flat a is edited, "FLAT 1" is its own name and free, but "sea view 2" belongs to b.
  // Spaces inside a name do count, so "Flat1" does not clash with "Flat 1".
  for (const auto& c : cases) EXPECT_EQ(takenFlatName(c.names, flats, c.editing), c.taken) << c.what;
}

TEST(FlatsSetupRules, TheBackendsRefusalOfATakenNameIsReadAsSuch) {
  // Wraps the exception in a pointer because refusedFlatName takes a caught error, whatever its
  // type.
  const auto refusal = [](const char* message, const char* code, QJsonValue details = QJsonValue::Null) {
    return std::make_exception_ptr(pobi::PostgrestException(message, QString(code), details));
  };
  // name has three outcomes: a text when the refusal names the flat, an empty text when a name was
  // taken but the refusal does not carry it, and no value when the error is about something else.
  const struct {
    const char* what;
    std::exception_ptr error;
    std::optional<QString> name;
  } cases[]{
      {"its own code names the flat", refusal("There is already a flat called", "HK009", " flat 1 "), "flat 1"},
      {"two saves that crossed", refusal("duplicate key value violates unique constraint \"flats_org_name_unique\"", "23505"),
       QString()},
      {"another unique rule", refusal("duplicate key value violates unique constraint \"flat_options_unique\"", "23505"),
       {}},
      {"another refusal", refusal("Someone is working on this flat right now.", "HK007"), {}},
      {"not the backend's", std::make_exception_ptr(std::runtime_error("offline")), {}},
      {"no failure", nullptr, {}},
  };
  // For HK009 the name comes trimmed from the details, " flat 1 " giving "flat 1". 23505 is the
  // database's code for any broken unique rule, so the constraint in the message has to tell a
  // flat's name from an option's label.
  for (const auto& c : cases) EXPECT_EQ(refusedFlatName(c.error), c.name) << c.what;
}

TEST(FlatsSetupRules, FlatsGroupByTheirBuildingsLabelInPlainLowerCaseOrder) {
  // Keys are option ids and values their labels. The mixed case shows that headings are sorted
  // without regard to it.
  const QHash<QString, QString> labels{{"ob", "b"}, {"oA", "A"}, {"oC", "C"}};
  // Option labels win over a flat's own text; a label with spaces around joins the trimmed one.
  const QList<Flat> flats{flat("f1", "oC"), flat("f2"), flat("f3", "ob"), flat("f4", "oA"), flat("f5", {}, " A "),
                          flat("f6", "gone", "b")};
  // f5 has no option, and its text " A " trims to the label A, so it joins f4. The option of f6
  // has no label, so its own text "b" puts it with f3. Sorting by character code would place b
  // after C. The flats without a building come last, and inside a group the flats keep the order
  // they came in.
  EXPECT_EQ(shape(groupFlatsByBuilding(flats, labels, "No building")),
            QStringList({"A:f4,f5", "b:f3,f6", "C:f1", "No building:f2"}));
  // Labels that no flat uses make no group of their own.
  EXPECT_EQ(shape(groupFlatsByBuilding({flat("f1"), flat("f2")}, labels, "No building")),
            QStringList({"No building:f1,f2"}));
  EXPECT_TRUE(groupFlatsByBuilding({}, labels, "No building").isEmpty());
}

TEST(FlatsSetupRules, SetupsFollowTheRulesOfTheChosenType) {
  // Studio has two rules that name a setup, one of them without lines, and one that names none.
  // Loft has just a rule without a setup.
  const LinenRules rules{{LinenRuleKey{"studio", "s1"}, {{"double", 1}}},
                         {LinenRuleKey{"studio", "s2"}, {}},
                         {LinenRuleKey{"studio", std::nullopt}, {{"single", 1}}},
                         {LinenRuleKey{"loft", std::nullopt}, {{"double", 2}}}};
  // The rule for s2 has no lines but still counts, since the keys decide and not what they hold.
  EXPECT_EQ(setupsOf(&rules, QString("studio")), QSet<QString>({"s1", "s2"}));
  EXPECT_EQ(setupsOf(&rules, QString("loft")), std::nullopt);  // no key names a setup
  // No value means the choice is not narrowed at all, which differs from an empty set, where no
  // setup would go with the type.
  EXPECT_EQ(setupsOf(&rules, std::nullopt), std::nullopt);
  EXPECT_EQ(setupsOf(nullptr, QString("studio")), std::nullopt);
  struct Case {
    const LinenRules* rules;
    std::optional<QString> type, setup;
    bool fits;
  };
  // The one misfit is s3 with studio, as studio's rules name s1 and s2 alone. Having no setup
  // chosen fits, and so does s3 when loft, a missing type or missing rules leave the choice open.
  const std::vector<Case> cases{{&rules, "studio", "s1", true},  {&rules, "studio", "s3", false},
                                {&rules, "studio", std::nullopt, true}, {&rules, "loft", "s3", true},
                                {&rules, std::nullopt, "s3", true},  {nullptr, "studio", "s3", true}};
  for (const Case& c : cases)
    EXPECT_EQ(setupFits(c.rules, c.type, c.setup), c.fits) << c.type.value_or("-").toStdString() << "/"
                                                           << c.setup.value_or("-").toStdString();
}

TEST(FlatsSetupRules, OptionPromptsAcceptTheirRangesAndAnEmptyFieldClears) {
  const auto t = english();
  // Both ends are allowed, so 5 and 1440 pass while 4 and 1441 do not. The empty text passes
  // because it clears the value.
  const std::vector<std::pair<const char*, bool>> minutes{{"", true},   {"5", true},  {"1440", true}, {"45", true},
                                                          {"4", false}, {"1441", false}, {"ten", false}, {"7.5", false}};
  // The check returns the message to show, so having a value means the text was refused.
  for (const auto& [text, ok] : minutes)
    EXPECT_EQ(usualTimeError(QString::fromUtf8(text), *t).has_value(), !ok) << text;
  EXPECT_EQ(usualTimeError("4", *t), t->flatTypeUsualTimeRange());
  // Zero is a valid price, unlike a negative number or a word.
  const std::vector<std::pair<const char*, bool>> prices{{"", true}, {"12.5", true}, {"0", true}, {"-3", false},
                                                         {"abc", false}};
  for (const auto& [text, ok] : prices) EXPECT_EQ(priceError(QString::fromUtf8(text), *t).has_value(), !ok) << text;
}

TEST(FlatsSetupRules, RuleCaptionsNameMissingAndRemovedOptions) {
  const auto t = english();
  // The label of the second option is the text "2"; "gone" is left out so that it reads as
  // removed.
  const QHash<QString, QString> labels{{"studio", "Studio"}, {"two", "2"}};
  // A missing id and an unknown one read differently: no value gives "No type", while an id
  // without a label gives "Removed type". The second half of a caption starts in lower case
  // because it follows the plus sign.
  const std::vector<std::pair<LinenRuleKey, const char*>> cases{
      {{"studio", "two"}, "Studio + 2"},
      {{std::nullopt, std::nullopt}, "No type + no number"},
      {{"gone", "gone"}, "Removed type + removed number"},
      {{"studio", std::nullopt}, "Studio + no number"}};
  for (const auto& [key, caption] : cases) EXPECT_EQ(ruleCaption(key, labels, *t), caption);
}

TEST(FlatsSetupRules, LinesReadAsQuantitiesAndNamesAndOrderCounts) {
  const QHash<QString, QString> names{{"a", "Double"}, {"b", "Single"}};
  // x has no name and is shown as the removed set, in its own place: the lines keep their order
  // and are not sorted by name.
  EXPECT_EQ(linesText({{"a", 2}, {"x", 1}, {"b", 1}}, names, "Removed set"), "2 × Double, 1 × Removed set, 1 × Single");
  EXPECT_EQ(linesText({}, names, "Removed set"), "");
  const QList<LineEdit> stored{{"a", 2}, {"b", 1}};
  EXPECT_TRUE(sameLines(stored, {{"a", 2}, {"b", 1}}));
  // The same lines in another order count as a change.
  EXPECT_FALSE(sameLines(stored, {{"b", 1}, {"a", 2}}));
  EXPECT_FALSE(sameLines(stored, {{"a", 3}, {"b", 1}}));
  // There and back between the edited and the stored form of a line, nothing may get lost.
  EXPECT_EQ(linenLinesOf(lineEditsOf({{"a", 2}})), QList<LinenLine>({{"a", 2}}));
}

TEST(FlatsSetupRules, InitialsAndPastedLinks) {
  // The first two words count, so "anna maria lopez" gives AM and not AL. Blank names give no
  // initials, and accented letters are raised too, which is why the texts are read as UTF-8.
  const std::vector<std::pair<const char*, const char*>> initials{
      {"anna maria lopez", "AM"}, {"  bob  ", "B"}, {"", ""}, {"   ", ""}, {"élodie ünal", "ÉÜ"}};
  for (const auto& [name, expected] : initials) EXPECT_EQ(initialsOf(QString::fromUtf8(name)), QString::fromUtf8(expected));
  // Spaces around a link are allowed, but its scheme has to be in lower case. An empty text and a
  // missing one are both no link.
  const std::vector<std::pair<std::optional<QString>, bool>> links{
      {QString(" https://maps.example/x "), true}, {QString("http://a"), true}, {QString("HTTPS://a"), false},
      {QString("1 Mill Lane"), false}, {QString(""), false}, {std::nullopt, false}};
  for (const auto& [text, link] : links) EXPECT_EQ(ResolvedAddress::looksLikeLink(text), link) << text.value_or("none").toStdString();
}

TEST(FlatsSetupPieces, TheLineEditorOffersWhatIsNotOnTheListAndTheOptionFieldKeepsTheChosenOne) {
  const QList<LineChoice> choices{{"a", "Double"}, {"b", "Single"}, {"c", "Cot"}};
  // The second line's id matches none of the choices, like a line whose set has been removed
  // since.
  const QList<LineEdit> lines{{"b", 1}, {"gone", 4}};
  QStringList offered;
  for (const LineChoice& c : LinenLinesEditor::available(lines, choices)) offered << c.id;
  // b is on the list already, and the rest keep the order of the choices.
  EXPECT_EQ(offered, QStringList({"a", "c"}));
  // The new quantity stays in the line's place and is set even though no choice has that id. The
  // result is a new list; the one passed in is not changed.
  EXPECT_EQ(LinenLinesEditor::withQuantity(lines, "gone", 5), QList<LineEdit>({{"b", 1}, {"gone", 5}}));

  auto option = [](const char* id, bool active) {
    return FlatOption::fromJson(QJsonObject{{"id", id}, {"org_id", "o"}, {"kind", "number"}, {"label", id}, {"active", active}});
  };
  // Two active options and two removed ones. The calls below pass the options, the chosen id and
  // the ids that go with the type, where no value leaves the active ones unrestricted.
  const QList<FlatOption> options{option("s1", true), option("s2", true), option("s3", false), option("s4", false)};
  auto ids = [](const QList<FlatOption>& list) {
    QStringList out;
    for (const FlatOption& o : list) out << o.id;
    return out;
  };
  // A removed choice stays offered while chosen; other removed ones never are.
  EXPECT_EQ(ids(FlatOptionRow::offered(options, QString("s3"), std::nullopt)), QStringList({"s1", "s2", "s3"}));
  // The set allows s1 alone, yet the chosen s2 stays.
  EXPECT_EQ(ids(FlatOptionRow::offered(options, QString("s2"), QSet<QString>({"s1"}))), QStringList({"s1", "s2"}));
  // s4 is allowed by the set but removed and not chosen, so it is left out.
  EXPECT_EQ(ids(FlatOptionRow::offered(options, std::nullopt, QSet<QString>({"s1", "s4"}))), QStringList({"s1"}));
  const auto t = english();
  EXPECT_EQ(FlatOptionRow::labelOf(option("s3", false), *t), "s3 (removed)");
}

// The setup tabs at phone width: the chosen tab stands whole in view in both directions, and the
// edge beyond which more tabs lie fades.
TEST(FlatsSetupPieces, TheChosenTabStaysInViewInBothDirections) {
  // Six labels that do not fit side by side in 390 pixels; otherwise neither edge would fade and
  // the last check would fail.
  const QStringList labels{"Flats", "Checklists", "Types & sizes", "Supplies", "Areas", "Buildings"};
  for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    // The first and the last tab are the two ends of the strip, and the direction decides which
    // side each one stands on.
    for (const int chosen : {0, 5}) {
      SCOPED_TRACE(std::to_string(int(dir)) + " tab " + std::to_string(chosen));
      QWidget window;
      window.setLayoutDirection(dir);
      window.resize(390, 80);
      auto* bar = new FrameTabBar(labels, 0, {}, &window);
      bar->setGeometry(0, 0, 390, bar->sizeHint().height());
      window.show();
      QCoreApplication::processEvents();
      // Chosen after the window is shown, so the bar already has its real width when it brings the
      // tab into view.
      bar->setSelected(chosen);
      // Handling one event may post another, so a few passes run before the tab's place is
      // measured.
      for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
      QWidget* tab = bar->tab(chosen);
      // Measured in the bar's own coordinates, because the tab sits inside a strip that can move.
      const QRect seen(tab->mapTo(bar, QPoint(0, 0)), tab->size());
      EXPECT_GE(seen.left(), 0);
      // The right side of a QRect is its left plus its width minus one, so 389 is the last column
      // of a bar 390 wide.
      EXPECT_LE(seen.right(), 389);
      auto* strip = bar->findChild<ChipStrip*>();
      ASSERT_TRUE(strip);
      // Either side will do, since the fading edge depends on both the direction and the chosen
      // tab.
      EXPECT_TRUE(strip->fadesLeft() || strip->fadesRight()) << "more tabs lie beyond an edge";
    }
  }
}

TEST(FlatsSetupPieces, ACountReadsTodayOrItsWeekdayAndWhoCountedIt) {
  const auto t = english();
  const QDate today(2031, 6, 10);  // a Tuesday
  // The same date as today gives the word instead of a weekday, and the hour and minute get two
  // digits each.
  EXPECT_EQ(countedText(WallTime(2031, 6, 10, 7, 5), std::nullopt, today, *t), "Counted today 07:05");
  // A day earlier, and so named by its weekday, Monday.
  EXPECT_EQ(countedText(WallTime(2031, 6, 9, 23, 30), std::nullopt, today, *t), "Counted Mon 23:30");
  EXPECT_EQ(countedText(WallTime(2031, 6, 10, 23, 30), QString("Ana"), today, *t), "Counted today 23:30 by Ana");
  // Without a time there is no count to tell of, so the name alone gives an empty text.
  EXPECT_EQ(countedText(std::nullopt, QString("Ana"), today, *t), "");
}

TEST(FlatsSetupPieces, TheShortageCardShowsOnlyPlacesWithShortItems) {
  LinenShortage none;
  // A place without items has nothing short, so a card with this place alone counts as empty.
  none.places << ShortPlace{"l1", "Basement", {}};
  EXPECT_TRUE(LinenShortCard(none, true, {}, {}).empty());

  LinenShortage some = none;
  // The Sheet's third number is 3, which makes it short; the Towel's is 0, so it is marked as
  // enough. One short item is what brings the whole place onto the card.
  some.places << ShortPlace{"l2", "Attic", {{"Sheet", 1, 4, 3, pobi::Instant(), std::nullopt},
                                            {"Towel", 6, 6, 0, pobi::Instant(), std::nullopt}}};
  // Declared before the card because the callback writes to it by reference.
  QString counted;
  LinenShortCard card(some, true, {}, [&](const ShortPlace& p) { counted = p.locationId; });
  EXPECT_FALSE(card.empty());
  // Basement stays out even when another place puts the card on the screen.
  EXPECT_FALSE(card.findChild<QWidget*>("linen-place-block-l1"));
  EXPECT_TRUE(card.findChild<QWidget*>("linen-short-count-Sheet"));
  EXPECT_TRUE(card.findChild<QWidget*>("linen-enough-Towel"));
  auto* count = card.findChild<QWidget*>("day-linen-stock-count-l2");
  ASSERT_TRUE(count);
  // The card is not shown here, so its layout has to be run by hand; before that the button has no
  // real size, and its middle would mean nothing.
  card.resize(390, 400);
  card.layout()->activate();
  QTest::mouseClick(count, Qt::LeftButton, {}, QPoint(count->width() / 2, count->height() / 2));
  EXPECT_EQ(counted, "l2");
}

// What a flat card's "BRING" block shows: its chips, "Nothing to bring" (empty) or nothing at all.
TEST(LinenNeedLine, DrawsTheFlatsOwnListOrItsRuleAndABuildingsLines) {
  // own decides whether the flat's own list counts or the rule for its type and number. f-norule
  // gets the number "none", which no rule has.
  auto flatRow = [](const char* id, bool own) {
    return Flat::fromJson(QJsonObject{{"id", id}, {"org_id", "o"}, {"name", id}, {"type_option_id", "studio"},
                                      {"number_option_id", id == QStringLiteral("f-norule") ? "none" : "s1"},
                                      {"linen_overridden", own}});
  };
  const QList<LinenSet> sets{LinenSet{"A", "o", "Double"}, LinenSet{"B", "o", "Single"}, LinenSet{"C", "o", "Cot"}};
  // Set A is two sheets; B is one sheet and an item that is not in stock. C has no contents at
  // all, so it can be shown by its set name only.
  const LinenSetContents contents{{"A", {LinenSetItem{"1", "A", "sheet", 2}}},
                                  {"B", {LinenSetItem{"2", "B", "sheet", 1}, LinenSetItem{"3", "B", "gone", 1}}}};
  const QList<StockItem> items{StockItem{"sheet", "o", "Sheet", 1}};
  // All the lists the line needs are given as fixed values, so nothing is loaded from a backend.
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {linenSetsProvider.overrideWithValue(sets), linenSetContentsProvider.overrideWithValue(contents),
                    stockItemsProvider.overrideWithValue(items),
                    flatLinenProvider.overrideWithValue(LinenByOwner{{"f-own", {{"A", 2}, {"B", 1}, {"C", 2}, {"X", 2}}},
                                                                     {"f-empty", {}}}),
                    linenRulesProvider.overrideWithValue(LinenRules{{LinenRuleKey{"studio", "s1"}, {{"C", 1}}}}),
                    buildingLinenProvider.overrideWithValue(LinenByOwner{{"b-lines", {{"C", 3}}}, {"b-none", {}}})}});
  struct Case {
    std::optional<Flat> flat;
    std::optional<QString> building;
    // An empty list means there is nothing to bring and the line says so; no value means the line
    // is hidden.
    std::optional<QStringList> texts;
  };
  // For f-own, two of A are 4 sheets and one of B is 1 more, which makes 5, and B's other item is
  // unknown. C has no contents and is listed by its name, while X is no longer a set. f-empty has
  // an own list with nothing in it, so it gets the empty answer instead of falling back on the
  // rule.
  const std::vector<Case> cases{
      // Sets sharing a stock item add up; an unknown item comes last of the items, sets without contents after.
      {flatRow("f-own", true), {}, QStringList{"5 × Sheet", "1 × Unknown item", "2 × Cot", "2 × Removed set"}},
      {flatRow("f-empty", true), {}, QStringList{}},
      {flatRow("f-rule", false), {}, QStringList{"1 × Cot"}},
      {flatRow("f-norule", false), {}, std::nullopt},
      {std::nullopt, QString("b-lines"), QStringList{"3 × Cot"}},
      {std::nullopt, QString("b-none"), std::nullopt},
      {std::nullopt, QString("b-unknown"), std::nullopt},
  };
  for (const Case& k : cases) {
    QWidget host;
    auto* line = new LinenNeedLine(c, k.flat, k.building, &host);
    // A case has a flat or a building, so the building is read just when there is no flat.
    const QString what = k.flat ? k.flat->id() : *k.building;
    if (k.texts) {
      // The texts may take a few turns of the event loop to arrive, so this keeps trying for a
      // while before it fails.
      QTRY_VERIFY2(line->texts().has_value(), qPrintable(what));
      EXPECT_EQ(*line->texts(), *k.texts) << what.toStdString();
      EXPECT_FALSE(line->isHidden()) << what.toStdString();
      EXPECT_GT(line->heightForWidth(320), 0);
    } else {
      // That something does not appear cannot be waited for, so the line gets a short time in
      // which it could have shown itself.
      QTest::qWait(20);
      EXPECT_FALSE(line->texts().has_value()) << what.toStdString();
      EXPECT_TRUE(line->isHidden()) << what.toStdString();
    }
  }
}

}  // namespace

