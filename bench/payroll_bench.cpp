// A month of payroll for 200 hourly workers, 22 shifts each: reading the team and the shifts through
// the timesheet repository, the organisation's period summary from the pay rules, the payroll report,
// and the PDF made on its worker thread and written to a file; time to each step and the process's
// peak memory. The shifts' read is timed apart from the team's, five times in turns with psql reading
// the same shift rows, and the medians compared. Run by hand with the local backend up:
//   build/<preset>/bench/payroll_bench
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/core/domain/timesheets/data/payroll_pdf.h"
#include "app/core/domain/timesheets/data/timesheet_repository.h"
#include "app/core/domain/timesheets/logic/org_period_summary.h"
#include "app/core/domain/timesheets/logic/payroll_report.h"
#include "app/core/time/work_clock.h"
#include "app/core/widgets/timesheets/payroll_share_out.h"
#include "app/l10n/app_localizations.h"
#include "bench/bench_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"

using namespace app;

namespace {

// The seeding query gives each worker one shift per weekday. March 2032 starts on a Monday and has
// 23 weekdays, so 200 workers get 200 x 23 = 4,600 shifts.
constexpr int kWorkers = 200;
const QDate kStart(2032, 3, 1);
const QDate kEnd(2032, 3, 31);
const QString kZone = QStringLiteral("Europe/London");

// Peak resident memory of this process so far, in MiB.
double peakMiB() {
  // Linux keeps this as "key: value" lines. Where the file can't be opened, the loop never runs
  // and the result is 0.
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") {
      double kb = 0;
      in >> kb;
      // The kernel gives the figure in kB, so 204800 becomes 200 MiB.
      return kb / 1024;
    }
    // Drops the rest of the line, so that the next word read is a key again and not part of a
    // value.
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

// Taken from nanoseconds to keep the fraction: 1,500,000 ns gives 1.5, where elapsed() would give
// whole milliseconds.
double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, whose constructor picks the platform plugin. It replaces
  // any value already in the environment, so no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::vector<std::string> roles{"admin"};
  const auto org = pobitest::makeOrg(roles);
  {
    // The block closes the superuser connection before anything is timed.
    std::vector<std::string> workers;
    for (int i = 0; i < kWorkers; ++i) workers.push_back(pobitest::makeUser("Bench Worker").id);
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string o = tx.quote(org.id);
    int n = 0;
    for (const auto& id : workers) {
      ++n;
      // Rates run from 10.25 to 16.25 in a cycle of seven: worker 1 gets 11.25, worker 6 gets
      // 16.25, worker 7 gets 10.25.
      tx.exec("insert into public.profiles (id, org_id, full_name, role, hourly_rate, pay_basis) values (" +
              tx.quote(id) + ", " + o + ", 'Bench Worker " + std::to_string(n) + "', 'worker', " +
              std::to_string(10 + n % 7) + ".25, 'hourly')");
      tx.exec("insert into public.org_memberships (org_id, user_id) values (" + o + ", " + tx.quote(id) + ")");
    }
    // Weekdays of the month, 08:00 to 16:30 with a paused half hour.
    tx.exec("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status, paused_seconds) "
            "select " + o + ", p.id, d + time '08:00', d + time '16:30', 'completed', 1800 "
            "from public.profiles p, generate_series(date '2032-03-01', date '2032-03-31', interval '1 day') d "
            "where p.org_id = " + o + " and p.role = 'worker' and extract(isodow from d) < 6");
    // Gives the planner fresh statistics on the rows just added, rather than leaving the timed
    // reads to depend on when autovacuum gets to them.
    tx.exec("analyze public.shifts; analyze public.profiles");
    // Without the commit the rows would be rolled back at the end of the block, and the reads
    // below, on other connections, would not find them.
    tx.commit();
  }

  const auto& env = pobitest::backendEnv();
  pobi::AuthOptions options;
  options.sessionStore = std::make_shared<pobi::MemorySessionStore>();
  pobi::BackendClient client(QString::fromStdString(env.url), QString::fromStdString(env.anonKey), nullptr, options);
  const auto& admin = org.admin();
  // The repository reads through this client, so the sign-in has to be finished before the first
  // read.
  pobitest::run(client.auth().signInWithPassword(
      {.email = QString::fromStdString(admin.email), .password = QString::fromStdString(admin.password)}));
  const TimesheetRepository repo(&client);
  // Start of the first day to the end of the last, in UTC. London moves to summer time on 28 March
  // 2032, so the two ends have different offsets and each is worked out from its own day.
  const auto [from, to] = std::pair{orgDayWindowUtc(kStart, kZone).first, orgDayWindowUtc(kEnd, kZone).second};

  std::printf("load before: %s\n", benchsupport::loadAverage().c_str());
  // A high-water mark never falls, so this already holds the seeding's peak. A run that stays
  // below it prints the same figure twice.
  const double memoryAtStart = peakMiB();

  // The shifts' read beside psql's of the same rows, in turns, five rounds (the first within the
  // payroll's run): the median of each.
  const QString sql = QStringLiteral("select * from public.shifts where org_id = '%1' and clock_in_at >= '%2' and "
                                     "clock_in_at < '%3' order by clock_in_at, id")
                          .arg(QString::fromStdString(org.id), from.toString(), to.toString());
  qsizetype psqlRows = 0;
  const auto psqlRead = [&] {
    QProcess psql;
    QElapsedTimer psqlTime;
    // Started before the process, so psql's own launch, connection and exit count in its time.
    psqlTime.start();
    psql.start(QStringLiteral("psql"), {QString::fromStdString(env.superuserConnectionString()), QStringLiteral("-Atq"),
                                        QStringLiteral("-c"), sql});
    psql.waitForFinished(120'000);
    const double ms = msSince(psqlTime);
    // Unaligned, tuples-only output puts each row on a line of its own, so newlines count rows. A
    // psql that fails to start leaves 0. Each round overwrites the count, and the last one decides
    // the exit code.
    psqlRows = psql.readAllStandardOutput().count('\n');
    return ms;
  };
  constexpr int kRounds = 5;
  std::vector<double> readRounds, psqlRounds;

  QElapsedTimer total;
  total.start();
  QElapsedTimer step;
  step.start();
  const QList<Profile> roster = pobitest::run(repo.orgWorkers(), 120'000);
  const double teamMs = msSince(step);

  step.restart();
  const QList<Shift> shifts = pobitest::run(repo.orgShiftsInRange(from, to), 120'000);
  const double shiftsMs = msSince(step);
  readRounds.push_back(shiftsMs);

  step.restart();
  QHash<QString, WorkerPay> pay;
  QHash<QString, QList<Shift>> byWorker;
  // Grouped once here, so the loop below looks up each worker's shifts instead of scanning the
  // whole list 200 times.
  for (const Shift& s : shifts) byWorker[s.workerId()].append(s);
  const QList<Profile> workers = workersForSummary(roster, shifts);
  for (const Profile& w : workers) {
    WorkerPayInputs in;
    // A worker without shifts gets an empty list, and still gets an entry in the pay map.
    in.shifts = byWorker.value(w.id());
    pay.insert(w.id(), computeWorkerPay(kStart, kEnd, PayTermsTimeline(), PayTerms::of(w), in, kZone));
  }
  const OrgPeriodSummary summary = buildOrgPeriodSummary({}, {}, pay, shifts, workers);
  const double summaryMs = msSince(step);

  step.restart();
  PayrollInputs in;
  in.rows = summary.rows;
  in.shifts = shifts;
  in.start = kStart;
  in.end = kEnd;
  in.timeZone = kZone;
  in.withPay = true;
  in.madeBy = QStringLiteral("Bench Admin");
  in.nameOf = [](const Profile& p) { return p.displayName(); };
  in.orgName = QStringLiteral("Bench Cleaning");
  const auto english = lookupAppLocalizations(L10nLocale(QStringLiteral("en")));
  PayrollJob job = payroll_share::payrollJobFor(*english, payroll_report::buildPayrollReport(in));
  const double reportMs = msSince(step);

  step.restart();
  const QByteArray bytes = pobitest::run(payroll_pdf::makePayrollPdf(job), 300'000);
  // The directory is deleted when main returns, so the path printed below is gone after the run.
  // It must outlive the exists() check on the last line.
  QTemporaryDir cache;
  const QString path = payroll_share::writePayrollShareFile(cache.path(), bytes, QStringLiteral("Payroll-bench.pdf"));
  const double pdfMs = msSince(step);
  const double totalMs = msSince(total);
  // Read before the extra rounds, so that their repeated reads and psql's buffered output don't
  // raise the payroll's figure.
  const double memoryPeak = peakMiB();
  psqlRounds.push_back(psqlRead());
  // Four more rounds, as the payroll's own read and the psql read above were the first.
  // Alternating the two spreads a change in the machine's load over both.
  for (int i = 0; i + 1 < kRounds; ++i) {
    QElapsedTimer t;
    t.start();
    (void)pobitest::run(repo.orgShiftsInRange(from, to), 120'000);
    readRounds.push_back(msSince(t));
    psqlRounds.push_back(psqlRead());
  }
  const double readMs = benchsupport::percentiles(readRounds).p50;
  const double psqlMs = benchsupport::percentiles(psqlRounds).p50;

  // The layout is done again here just for its page count, after the timings are taken, so it adds
  // to none of them.
  std::printf("workers %lld, shifts %lld, pages of PDF: %d, file %.1f KiB at %s\n",
              static_cast<long long>(summary.rows.size()), static_cast<long long>(shifts.size()),
              payroll_pdf::layoutPayroll(job).pageCount, bytes.size() / 1024.0, qPrintable(path));
  std::printf("read the team through the repository:        %8.1f ms\n", teamMs);
  // The ratio is median over median: 300 ms against psql's 200 ms prints 1.50x.
  std::printf("read the shifts through the repository:      %8.1f ms (median of %d; %.2fx psql, aim: within 2x)\n",
              readMs, kRounds, readMs / psqlMs);
  std::printf("period summary from the pay rules:           %8.1f ms\n", summaryMs);
  std::printf("payroll report and its job:                  %8.1f ms\n", reportMs);
  std::printf("PDF on the worker thread, written to a file: %8.1f ms\n", pdfMs);
  std::printf("time to the file:                            %8.1f ms\n", totalMs);
  std::printf("peak memory: %.1f MiB (%.1f MiB before the run)\n", memoryPeak, memoryAtStart);
  std::printf("psql reading the same %lld rows:            %8.1f ms (median of %d, in turns with the read)\n",
              static_cast<long long>(psqlRows), psqlMs, kRounds);
  std::printf("load after: %s\n", benchsupport::loadAverage().c_str());
  // Success means that both readers saw the same number of shifts and the PDF exists. The timings
  // don't affect it: a read slower than the aim still exits 0.
  return shifts.size() == psqlRows && QFile::exists(path) ? 0 : 1;
}
