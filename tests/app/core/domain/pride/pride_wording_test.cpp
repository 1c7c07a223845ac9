// Badge and milestone wording: levelled names, progress lines with grouped targets, the anniversary
// line, rules by the kind of rated work, month badges by their month, milestone figures, and each
// milestone inside its reached sentence in every language.
#include "app/core/domain/pride/logic/pride_wording.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Loaded on first use and kept for the rest of the run, so the returned reference stays valid in
// every test.
const AppLocalizations& en() {
  static const std::unique_ptr<AppLocalizations> t = lookupAppLocalizations(L10nLocale(QStringLiteral("en")));
  return *t;
}

// The role and the two work flags are what the rule wording is tested with; the other fields only
// complete the row.
Profile person(const char* role, bool housekeeper, bool handyman) {
  return Profile::fromJson(QJsonObject{{"id", "p1"}, {"org_id", "o1"}, {"role", role}, {"full_name", "Ann Lee"},
                                       {"is_housekeeper", housekeeper}, {"is_handyman", handyman}});
}

// The object must hold at least one counter, since an empty one yields no progress and the result
// is dereferenced.
BadgeProgress counters(const QJsonObject& o) { return *BadgeProgress::fromJson(o); }

TEST(PrideWording, EveryKindHasAName) {
  // Running over the declared kinds makes a newly added kind fail here until it has a name, a rule
  // and a progress line. A rule has to exist without a profile as well.
  for (BadgeKind k : badge_kinds::all()) {
    EXPECT_FALSE(badgeName(en(), k).isEmpty()) << badge_kinds::wireName(k).toStdString();
    EXPECT_FALSE(badgeRule(en(), k, std::nullopt).isEmpty()) << badge_kinds::wireName(k).toStdString();
    EXPECT_FALSE(badgeStepLine(en(), k, counters({{"days_in", 1}})).isEmpty());
  }
  for (MilestoneKind k : milestone_kinds::all()) {
    EXPECT_FALSE(milestoneName(en(), k).isEmpty());
    EXPECT_FALSE(milestoneLongName(en(), k).isEmpty());
    EXPECT_FALSE(milestoneRule(en(), k).isEmpty());
  }
  EXPECT_EQ(badgeName(en(), BadgeKind::planner200), QStringLiteral("Planner 200"));
  EXPECT_TRUE(badgeName(en(), BadgeKind::ordersPlaced10).endsWith(QStringLiteral(" 10")));
  // The last argument asks for the short form. A kind that has none, like tenInRow, falls back to
  // its full name.
  EXPECT_EQ(badgeName(en(), BadgeKind::fiveStarsMonth, true), QStringLiteral("5 stars"));
  EXPECT_EQ(badgeName(en(), BadgeKind::tenInRow, true), badgeName(en(), BadgeKind::tenInRow));
}

TEST(PrideWording, ProgressLinesPerKind) {
  struct Case {
    const char* what;
    QJsonObject counters;
    BadgeKind kind;
    const char16_t* line;
  };
  // The capped value is written plain and only the target is grouped, so 1234 flats give "1000 of
  // 1,000". The year badge has two forms: with a joined day it names that month and the months to
  // go, without one it counts days like the first week. Month badges take their target from the
  // ratings, so 3 fives of 4 give "3 of 4".
  const std::vector<Case> cases = {
      {"grouped flats target", {{"flats", 1234}}, BadgeKind::flats1000, u"1000 of 1,000 flats"},
      {"jobs", {{"jobs", 12}}, BadgeKind::jobs100, u"12 of 100 jobs"},
      {"first week", {{"days_in", 3}}, BadgeKind::firstWeek, u"3 of 7 days"},
      {"a year without a joined day", {{"days_in", 400}}, BadgeKind::oneYear, u"365 of 365 days"},
      {"100 days in", {{"days_in", 100}, {"joined", "2030-11-22"}}, BadgeKind::oneYear,
       u"Since Nov 2030 · 9 months to go"},
      {"360 days in", {{"days_in", 360}, {"joined", "2030-03-01"}}, BadgeKind::oneYear,
       u"Since Mar 2030 · 1 month to go"},
      {"this month", {{"month_ratings", 4}, {"month_five", 3}}, BadgeKind::fiveStarsMonth, u"3 of 4 this month"},
      {"in a row", {{"five_star", 6}}, BadgeKind::tenInRow, u"6 of 10"},
      {"days planned", {{"planned_days", 60}}, BadgeKind::planner200, u"60 of 200 days planned"},
      {"ahead", {{"ahead_run", 2}}, BadgeKind::aheadOfTime, u"2 of 10 in a row"},
      {"tasks", {{"tasks_signed", 5}}, BadgeKind::tasksSigned50, u"5 of 50 tasks"},
      {"orders", {{"deliveries", 5}}, BadgeKind::deliveryChecked10, u"5 of 10 orders"},
      {"solved", {{"solved", 5}}, BadgeKind::problemSolver10, u"5 of 10 solved"},
      {"within a day", {{"quick_answers", 5}}, BadgeKind::quickAnswer, u"5 of 20 within a day"},
  };
  // The expected lines are UTF-16 literals because some contain a middle dot, which a Latin-1
  // conversion of the source bytes could garble.
  for (const Case& c : cases)
    EXPECT_EQ(badgeStepLine(en(), c.kind, counters(c.counters)), QString::fromUtf16(c.line)) << c.what;
  // After 100 days 265 are left, more than eight months, which is shown as 9. After 360 days the 5
  // left still count as a whole month.
  EXPECT_EQ(monthsToAYear(100), 9);
  EXPECT_EQ(monthsToAYear(360), 1);
  // Past the year the result stays at 1, so a line can't say 0 or a negative number of months to
  // go.
  EXPECT_EQ(monthsToAYear(500), 1);
  // A joined day in the future is capped at 12, although 405 days are left by the count.
  EXPECT_EQ(monthsToAYear(-40), 12);
}

TEST(PrideWording, RulesFollowTheRatedWorkAndWhenTheMonth) {
  // A handyman alone gets the text about jobs, someone who is both gets the one about work in
  // general. With neither flag, or with no profile, the plain text is used, so a caller without a
  // profile still has a rule to show.
  EXPECT_EQ(badgeRule(en(), BadgeKind::tenInRow, person("worker", false, true)), en().prideBadgeRuleTenInRowJobs());
  EXPECT_EQ(badgeRule(en(), BadgeKind::tenInRow, person("worker", true, true)), en().prideBadgeRuleTenInRowWork());
  EXPECT_EQ(badgeRule(en(), BadgeKind::tenInRow, person("worker", false, false)), en().prideBadgeRuleTenInRow());
  EXPECT_EQ(badgeRule(en(), BadgeKind::tenInRow, std::nullopt), en().prideBadgeRuleTenInRow());
  EXPECT_EQ(badgeRule(en(), BadgeKind::planner500, std::nullopt), QStringLiteral("Built 500 cleaning day plans."));

  // The dates are apart on purpose: the badge for March is earned on 2 April, so the two possible
  // answers can't be confused.
  EarnedBadge perfect;
  perfect.badge = BadgeKind::perfectMonth;
  perfect.earnedOn = QDate(2031, 4, 2);
  EXPECT_EQ(badgeWhen(en(), perfect), QStringLiteral("2 Apr 2031")) << "no month: the day it came";
  // With a month set, the month replaces the day and is written without its year.
  perfect.month = QDate(2031, 3, 1);
  EXPECT_EQ(badgeWhen(en(), perfect), QStringLiteral("March"));
  // The copy keeps its March month, so the day shown below follows from the kind alone.
  EarnedBadge flats = perfect;
  flats.badge = BadgeKind::flats100;
  EXPECT_EQ(badgeWhen(en(), flats), QStringLiteral("2 Apr 2031")) << "only month badges go by their month";
}

TEST(PrideWording, MilestoneFiguresAndProgress) {
  // The figure comes as a pair of number and unit, so they can be shown apart. The year milestone
  // is 1 with a unit for years, not 365 days.
  EXPECT_EQ(milestoneFigure(en(), MilestoneKind::oneYear), std::pair(QStringLiteral("1"), en().prideMilestoneUnitYear()));
  EXPECT_EQ(milestoneFigure(en(), MilestoneKind::clockIns10000).first, QStringLiteral("10,000"));
  EXPECT_EQ(milestoneProgress(en(), MilestoneKind::people50, 12), QStringLiteral("12 of 50 people"));
  // Unlike stepOf, this line doesn't cap the value: 1500 is written as it comes, and it is grouped
  // too. A caller that wants "100 of 100" has to pass the capped step.
  EXPECT_EQ(milestoneProgress(en(), MilestoneKind::clean100, 1500), QStringLiteral("1,500 of 100 days"));
  // The long name is what the sentences further down are built from. For some kinds, such as
  // people 50, it is the same as the short one.
  EXPECT_EQ(milestoneLongName(en(), MilestoneKind::people10), QStringLiteral("10 people"));
  EXPECT_EQ(milestoneLongName(en(), MilestoneKind::people50), milestoneName(en(), MilestoneKind::people50));
  // The day has no leading zero.
  EXPECT_EQ(milestoneDate(en(), QDate(2025, 3, 5)), QStringLiteral("5 Mar 2025"));
}

// The long name goes into the home's and the notification's "reached" sentence, so in every language it
// has to be a phrase that reads there: a noun phrase, never one with a verb of its own.
TEST(PrideWording, EveryMilestoneReadsInsideTheReachedSentenceInEveryLanguage) {
  // One language with its whole expected sentences, kept complete so that a wrong case, article or
  // word order shows, which checking the name alone would miss.
  struct Language {
    const char* code;
    std::vector<const char16_t*> sentences;  // one per kind, in declared order
  };
  // The number grouping changes with the language as well: 1,000 in English and Arabic, 1.000 in
  // German, Spanish, Italian and Portuguese, and a narrow no-break space (U+202F) in French. That
  // space is written as an escape because it can't be told from an ordinary one by eye.
  const std::vector<Language> languages = {
      {"en",
       {u"Demo Team reached 10 people", u"Demo Team reached 50 people", u"Demo Team reached 1,000 clock-ins",
        u"Demo Team reached 10,000 clock-ins", u"Demo Team reached 100 flats cleaned",
        u"Demo Team reached 1,000 flats cleaned", u"Demo Team reached 10,000 flats cleaned",
        u"Demo Team reached 100 five-star ratings", u"Demo Team reached 30 days with no rating under 5",
        u"Demo Team reached 100 days with no rating under 5", u"Demo Team reached one year on Pobi"}},
      {"de",
       {u"Demo Team hat 10 Personen erreicht", u"Demo Team hat 50 Personen erreicht",
        u"Demo Team hat 1.000 Einstempelungen erreicht", u"Demo Team hat 10.000 Einstempelungen erreicht",
        u"Demo Team hat 100 gereinigte Wohnungen erreicht", u"Demo Team hat 1.000 gereinigte Wohnungen erreicht",
        u"Demo Team hat 10.000 gereinigte Wohnungen erreicht", u"Demo Team hat 100 Fünf-Sterne-Bewertungen erreicht",
        u"Demo Team hat 30 Tage ohne Bewertung unter 5 erreicht",
        u"Demo Team hat 100 Tage ohne Bewertung unter 5 erreicht", u"Demo Team hat ein Jahr auf Pobi erreicht"}},
      {"ar",
       {u"وصلت Demo Team إلى 10 أشخاص", u"وصلت Demo Team إلى 50 شخصًا", u"وصلت Demo Team إلى 1,000 تسجيل حضور",
        u"وصلت Demo Team إلى 10,000 تسجيل حضور", u"وصلت Demo Team إلى 100 شقة منظّفة",
        u"وصلت Demo Team إلى 1,000 شقة منظّفة", u"وصلت Demo Team إلى 10,000 شقة منظّفة",
        u"وصلت Demo Team إلى 100 تقييم بخمس نجوم", u"وصلت Demo Team إلى 30 يومًا دون تقييم أقل من 5",
        u"وصلت Demo Team إلى 100 يوم دون تقييم أقل من 5", u"وصلت Demo Team إلى سنة على Pobi"}},
      {"es",
       {u"Demo Team ha alcanzado 10 personas", u"Demo Team ha alcanzado 50 personas",
        u"Demo Team ha alcanzado 1.000 fichajes", u"Demo Team ha alcanzado 10.000 fichajes",
        u"Demo Team ha alcanzado 100 pisos limpiados", u"Demo Team ha alcanzado 1.000 pisos limpiados",
        u"Demo Team ha alcanzado 10.000 pisos limpiados", u"Demo Team ha alcanzado 100 valoraciones de cinco estrellas",
        u"Demo Team ha alcanzado 30 días sin valoraciones por debajo de 5",
        u"Demo Team ha alcanzado 100 días sin valoraciones por debajo de 5", u"Demo Team ha alcanzado un año en Pobi"}},
      {"fr",
       {u"Demo Team a atteint 10 personnes", u"Demo Team a atteint 50 personnes",
        u"Demo Team a atteint 1\u202F000 pointages", u"Demo Team a atteint 10\u202F000 pointages",
        u"Demo Team a atteint 100 appartements nettoyés", u"Demo Team a atteint 1\u202F000 appartements nettoyés",
        u"Demo Team a atteint 10\u202F000 appartements nettoyés", u"Demo Team a atteint 100 notes cinq étoiles",
        u"Demo Team a atteint 30 jours sans note inférieure à 5",
        u"Demo Team a atteint 100 jours sans note inférieure à 5", u"Demo Team a atteint un an sur Pobi"}},
      {"it",
       {u"Demo Team ha raggiunto 10 persone", u"Demo Team ha raggiunto 50 persone",
        u"Demo Team ha raggiunto 1.000 timbrature", u"Demo Team ha raggiunto 10.000 timbrature",
        u"Demo Team ha raggiunto 100 appartamenti puliti", u"Demo Team ha raggiunto 1.000 appartamenti puliti",
        u"Demo Team ha raggiunto 10.000 appartamenti puliti", u"Demo Team ha raggiunto 100 valutazioni a cinque stelle",
        u"Demo Team ha raggiunto 30 giorni senza valutazioni sotto il 5",
        u"Demo Team ha raggiunto 100 giorni senza valutazioni sotto il 5", u"Demo Team ha raggiunto un anno su Pobi"}},
      {"pt",
       {u"Demo Team chegou a 10 pessoas", u"Demo Team chegou a 50 pessoas",
        u"Demo Team chegou a 1.000 entradas registadas", u"Demo Team chegou a 10.000 entradas registadas",
        u"Demo Team chegou a 100 apartamentos limpos", u"Demo Team chegou a 1.000 apartamentos limpos",
        u"Demo Team chegou a 10.000 apartamentos limpos", u"Demo Team chegou a 100 avaliações de cinco estrelas",
        u"Demo Team chegou a 30 dias sem avaliação abaixo de 5", u"Demo Team chegou a 100 dias sem avaliação abaixo de 5",
        u"Demo Team chegou a um ano no Pobi"}},
  };
  for (const Language& language : languages) {
    // The texts are looked up anew for each language, since en() holds English only.
    const auto t = lookupAppLocalizations(L10nLocale(QString::fromLatin1(language.code)));
    const QList<MilestoneKind> kinds = milestone_kinds::all();
    // Sentences and kinds are matched by position, so the counts must agree before the loop
    // indexes them. A new milestone stops here until every language has a sentence for it, and one
    // inserted in the middle needs its sentence at the same place.
    ASSERT_EQ(std::size_t(kinds.size()), language.sentences.size()) << language.code;
    // Both sides are compared as UTF-8 std::string, which the test framework prints as text when
    // they differ. The language code and the wire name tell which of the many sentences failed.
    for (qsizetype i = 0; i < kinds.size(); ++i)
      EXPECT_EQ(t->homeMilestoneReached(QStringLiteral("Demo Team"), milestoneLongName(*t, kinds[i])).toStdString(),
                QString::fromUtf16(language.sentences[std::size_t(i)]).toStdString())
          << language.code << " " << milestone_kinds::wireName(kinds[i]).toStdString();
  }
}

}  // namespace
}  // namespace app
