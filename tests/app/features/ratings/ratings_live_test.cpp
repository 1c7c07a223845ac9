// The manager rates Hannah's finished flat from its rating line; the backend keeps it as hers, her
// profile's ratings card and her ratings page show it, and the team's PDF ranks her with it.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/widgets/ratings/rate_line.h"
#include "app/core/widgets/ratings/rate_work_sheet.h"
#include "app/core/domain/timesheets/data/payroll_share.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/ratings/data/ratings_pdf.h"
#include "app/features/ratings/logic/performance_rows.h"
#include "app/features/ratings/ui/member_ratings_card.h"
#include "app/features/ratings/ui/performance_screen.h"
#include "app/features/ratings/ui/person_ratings_screen.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/member_client.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

namespace ratings_live {

using pobitest::run;
using pobitest::superuserValue;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Gives an empty string while the widget does not exist, so the waits below can ask again and
// again before the text has appeared.
QString text(QWidget* in, const char* key) {
  auto* s = in->findChild<app::StyledText*>(QString::fromLatin1(key));
  return s ? s->text() : QString();
}

// Several widgets can carry the same key, so hidden ones are passed over and the last visible one
// is used.
void press(sheettest::Window& w, const QString& key) {
  QWidget* target = nullptr;
  for (QWidget* candidate : w.window.findChildren<QWidget*>(key))
    if (candidate->isVisible()) target = candidate;
  ASSERT_NE(target, nullptr) << key.toStdString();
  // The app's own two button types are triggered through their own calls, and anything else gets a
  // simulated tap.
  if (auto* p = qobject_cast<app::PressFeedback*>(target)) p->activate();
  else if (auto* b = qobject_cast<app::GlassSheetButton*>(target)) b->options().onPressed();
  else sheettest::tap(target);
  // Lets the motion started by the press run out, so the next look-up or press meets a settled
  // window.
  sheettest::finishMotion(w.nav);
}

// Runs against a real backend: the rows are prepared as superuser, while the rating is saved and
// read through the signed-in members' own clients.
TEST(RatingsLive, TheManagerRatesHannahsFlatAndHerProfileAndThePdfShowIt) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& hannah = org.byRole("worker");
  const auto& max = org.byRole("manager");
  // The generated members get fixed names, because the page and the PDF are searched for exactly
  // these.
  pobitest::asSuperuser("update public.profiles set full_name = 'Hannah Reed', is_housekeeper = true where id = $1",
                        {hannah.id});
  pobitest::asSuperuser("update public.profiles set full_name = 'Max Field' where id = $1", {max.id});
  // The ids are made before the rows, since each later row refers to earlier ones: the assigned
  // flat needs the flat, the round and, through the round, Hannah.
  const std::string flat = superuserValue("select gen_random_uuid()");
  pobitest::asSuperuser("insert into public.flats (id, org_id, name) values ($1, $2, 'Rose 4')", {flat, org.id});
  const std::string round = superuserValue("select gen_random_uuid()");
  pobitest::asSuperuser("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) "
                        "values ($1, $2, current_date, $3)", {round, org.id, hannah.id});
  const std::string af = superuserValue("select gen_random_uuid()");
  // The flat is stored as finished, 50 minutes after its start, so the manager has completed work
  // to rate.
  pobitest::asSuperuser("insert into public.assignment_flats (id, org_id, assignment_id, flat_id, progress, started_at, "
                        "finished_at) values ($1, $2, $3, $4, 'finished', now() - interval '50 minutes', now())",
                        {af, org.id, round, flat});

  // The container below gets only a raw pointer to this client, so the client is declared first
  // and outlives it.
  auto maxClient = pobitest::signedIn(max);
  // The profiles are written by hand instead of being read back, so their ids, roles and names
  // must agree with the rows prepared above.
  const auto profile = [&](const pobitest::TestMember& m, const char* role, const char* name) {
    return app::Profile::fromJson(QJsonObject{{"id", q(m.id)}, {"org_id", q(org.id)}, {"role", role}, {"full_name", name}});
  };
  pobi::ProviderContainer asMax(pobi::ProviderContainer::Options{
      .overrides = {app::profileProvider.overrideWithValue(app::ProfileValue(profile(max, "manager", "Max Field"))),
                    app::supabaseClientProvider.overrideWithValue(maxClient.get())}});

  // The flat's rating line: five stars and a note.
  sheettest::Window w;
  // Ties the window to Max's container before anything is put in it, so the sheet opened from the
  // line later works with the same session.
  app::ProvidersOf::setScope(&w.window, &asMax);
  // The target names only the assigned flat and no worker. Whose work it is must come out of the
  // stored assignment.
  auto* line = new app::RateLine(asMax, {.orgId = q(org.id),
                                         .title = QStringLiteral("Rose 4"),
                                         .target = {.assignmentFlatId = q(af)},
                                         .key = QStringLiteral("rate-flat-") + q(af)});
  (new QVBoxLayout(w.base))->addWidget(line);
  // The label offers a first rating only after the look-up has answered that there is none, so
  // pressing earlier would test an unfinished line.
  ASSERT_TRUE(pobitest::waitUntil([&] { return text(line, "rate-line-label") == app::uiTexts().rateButton(); }, 5000));
  pobitest::settleView();
  press(w, QStringLiteral("rate-line-tap"));
  // press has already let the opening motion end, so the sheet can be looked up without a wait.
  auto* sheet = w.window.findChild<app::RateWorkSheet*>();
  ASSERT_NE(sheet, nullptr);
  press(w, QStringLiteral("star-5"));
  sheet->setNote(QStringLiteral("Spotless, thank you"));
  press(w, QStringLiteral("rate-save"));
  // The label changes once the save has gone through and the line knows the rating. Only then is
  // it sensible to read the table.
  ASSERT_TRUE(pobitest::waitUntil([&] { return text(line, "rate-line-label") == app::uiTexts().rateChange(); }, 5000));
  // Four values are compared as one string. The app sends neither rater nor place with a new
  // rating, so Max's id and "Rose 4" show that the database filled them in, and Hannah's id that
  // the rating went to the right person.
  EXPECT_EQ(superuserValue("select worker_id::text || ' ' || stars || ' ' || rated_by::text || ' ' || place "
                           "from public.work_ratings where assignment_flat_id = $1", {af}),
            hannah.id + " 5 " + max.id + " Rose 4");

  // Her profile's card and her ratings page, as the manager sees them.
  app::MemberRatingsCard card(asMax, q(hannah.id), false, [] {});
  card.resize(390, 400);
  card.show();
  // The entry's key ends in the id of the stored row, so the wait succeeds only for the rating
  // just saved and not for some other entry.
  ASSERT_TRUE(pobitest::waitUntil([&] { return card.findChild<QWidget*>(QStringLiteral("rating-entry-") +
                                                                       q(superuserValue("select id::text from public.work_ratings where assignment_flat_id = $1", {af}))); },
                                  5000));
  // The card shows the average with one decimal, whereas the PDF further down writes the same
  // value as 5.00.
  EXPECT_EQ(text(&card, "rating-average-value"), QStringLiteral("5.0"));
  EXPECT_EQ(text(&card, "rating-entry-note"), QStringLiteral("Spotless, thank you"));
  pobitest::saveScreenshot(&card, QStringLiteral("ratings-live-profile-card"));

  // Hannah's own page reads the same rating through her own session.
  auto hannahClient = pobitest::signedIn(hannah);
  // Hannah gets a client and a container of her own, so the backend answers with her rights and
  // nothing Max has loaded can help the page.
  pobi::ProviderContainer asHannah(pobi::ProviderContainer::Options{
      .overrides = {app::profileProvider.overrideWithValue(app::ProfileValue(profile(hannah, "worker", "Hannah Reed"))),
                    app::supabaseClientProvider.overrideWithValue(hannahClient.get())}});
  app::PersonRatingsScreen own(asHannah);
  own.resize(390, 844);
  own.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return own.findChild<QWidget*>(QStringLiteral("ratings-average")); }, 5000));
  // The organisation was made for this test, so the single rating is the whole list.
  EXPECT_EQ(text(&own, "ratings-list-count"), QStringLiteral("1"));
  // Max did give this rating, as the table showed above, so the missing name is a choice of the
  // page and not a gap in the data.
  EXPECT_FALSE(text(&own, "rating-when").contains(app::uiTexts().ratingsByName(QStringLiteral("Max Field"))))
      << "a worker's own page names no rater";

  // The team's PDF: Hannah first with her five stars.
  const QHash<QString, app::RatingStats> stats = run(app::RatingsRepository(maxClient.get()).orgStats());
  // The team is listed by hand without the admin. Max has no ratings, so Hannah must come first
  // although the order alone would not prove it.
  const QList<app::Profile> team{profile(hannah, "worker", "Hannah Reed"), profile(max, "manager", "Max Field")};
  const app::PerformanceList list = app::performanceList(team, stats, {}, {});
  QHash<QString, app::Profile> byId;
  for (const app::Profile& p : team) byId.insert(p.id(), p);
  // The job holds only texts at this point. It is not const because the fonts have to be added
  // before it can be laid out.
  app::RatingsPdfJob job = app::ratingsPdfJobFor(app::uiTexts(), list, byId, QStringLiteral("7 Mar 2025, 09:30"),
                                                 QStringLiteral("Max Field"));
  // Stops here if there are no rows, since the next checks read the first one.
  ASSERT_FALSE(job.rows.isEmpty());
  EXPECT_EQ(job.rows[0].name, QStringLiteral("Hannah Reed"));
  EXPECT_EQ(job.rows[0].average, QStringLiteral("5.00"));
  EXPECT_EQ(job.rows[0].count, QStringLiteral("1"));
  // Layout measures the text with these fonts, so they go in before layoutRatingsPdf and before
  // the PDF is made.
  job.regular = app::payroll_share::pdfAsset(app::payroll_share::kInterRegular);
  job.semiBold = app::payroll_share::pdfAsset(app::payroll_share::kInterSemiBold);
  job.arabicRegular = app::payroll_share::pdfAsset(app::payroll_share::kArabicRegular);
  job.arabicSemiBold = app::payroll_share::pdfAsset(app::payroll_share::kArabicSemiBold);
  const app::ratings_pdf::RatingsPdfLayout layout = app::ratings_pdf::layoutRatingsPdf(job);
  bool hannahOnPage = false;
  // The whole name must be one placed text. A name cut short or split over several pieces would
  // not count.
  for (const auto& placed : layout.texts) hannahOnPage = hannahOnPage || placed.text == QStringLiteral("Hannah Reed");
  EXPECT_TRUE(hannahOnPage);
  EXPECT_TRUE(run(app::ratings_pdf::makeRatingsPdf(job)).startsWith("%PDF"));
}

}  // namespace ratings_live
