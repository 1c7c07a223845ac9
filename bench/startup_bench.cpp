// Start-up of the Pobi program against a bare window built with the same flags, both on a private
// X display (Xvfb): when the first frame is on screen and when the sign-in page has settled (nothing
// painted for half a second), from the launch; with the CPU time and peak memory at that point.
// Runs each in turns, several times, and prints the medians side by side with Pobi's multiples.
//   startup_bench [--runs <n>] [--settled-on <objectName of the sign-in page>] [--pobi <binary>]
//                 [--reference <Pobi of another build, with its libApp.so beside it>]
// Needs the app's configuration (scripts/backend start writes env/dev.json) and a fresh device store,
// which it makes, so the app opens on the sign-in page.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace {

double monotonicMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Run {
  double firstFrame = 0, settled = 0, cpu = 0, rssMiB = 0;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The display number Xvfb chose, once it is ready.
QString startXvfb(QProcess& xvfb) {
  xvfb.setProcessChannelMode(QProcess::SeparateChannels);
  xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                      QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                                      QStringLiteral("tcp")});
  if (!xvfb.waitForStarted(10'000)) return {};
  QByteArray out;
  while (!out.contains('\n') && xvfb.waitForReadyRead(20'000)) out += xvfb.readAllStandardOutput();
  return QString::fromLatin1(out).trimmed();
}

std::optional<Run> runOnce(const QString& program, const QString& display, const QString& settledOn,
                           const QString& workDir, const QString& libraryDir) {
  QTemporaryDir prefs;
  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + display);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("POBI_PREFS_DIR"), prefs.path());
  env.insert(QStringLiteral("POBI_STARTUP_PROBE"), settledOn);
  if (!libraryDir.isEmpty()) env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryDir);
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(workDir);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  const double launched = monotonicMs();
  p.start(program, {});
  if (!p.waitForFinished(60'000)) {
    p.kill();
    p.waitForFinished();
    std::fprintf(stderr, "%s did not settle: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return std::nullopt;
  }
  const QByteArray out = p.readAllStandardOutput();
  Run r;
  const char* at = std::strstr(out.constData(), "startup-probe ");
  double first = 0, settled = 0;
  long rss = 0;
  if (!at || std::sscanf(at, "startup-probe first-frame=%lf settled=%lf cpu=%lf peak-rss=%ld", &first, &settled, &r.cpu,
                         &rss) != 4) {
    std::fprintf(stderr, "%s printed no timings: %s\n%s\n", qPrintable(program), out.constData(),
                 p.readAllStandardError().constData());
    return std::nullopt;
  }
  r.firstFrame = first - launched;
  r.settled = settled - launched;
  r.rssMiB = rss / 1024.0;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int runs = 7;
  QString settledOn = QStringLiteral("page-login");
  QString pobi = QStringLiteral(POBI_PROGRAM);
  QString reference;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--settled-on") == 0) settledOn = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--pobi") == 0) pobi = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--reference") == 0) reference = QString::fromLocal8Bit(argv[i + 1]);
  }
  QProcess xvfb;
  const QString display = startXvfb(xvfb);
  if (display.isEmpty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  struct Subject {
    const char* label;
    QString program;
    QString settledOn;
    QString libraryDir;
    std::vector<Run> runs;
  };
  std::vector<Subject> subjects = {{"bare window", QStringLiteral(POBI_BARE_WINDOW), QStringLiteral("bare"), {}, {}},
                                   {"Pobi", pobi, settledOn, {}, {}}};
  if (!reference.isEmpty())
    subjects.push_back({"reference", reference, settledOn, QFileInfo(reference).absolutePath(), {}});
  for (int i = 0; i < runs; ++i)
    for (auto& s : subjects)
      if (auto r = runOnce(s.program, display, s.settledOn, QStringLiteral(POBI_SOURCE_DIR), s.libraryDir))
        s.runs.push_back(*r);
  xvfb.terminate();
  xvfb.waitForFinished(5'000);

  auto pick = [](const std::vector<Run>& rs, double Run::*field) {
    std::vector<double> v;
    for (auto& r : rs) v.push_back(r.*field);
    return median(v);
  };
  const auto& bare = subjects[0].runs;
  for (auto& s : subjects)
    if (s.runs.empty()) return 1;
  std::printf("medians of %d runs each, from the launch\n", runs);
  std::printf("  %-12s %12s %14s %10s %12s\n", "", "first frame", "settled page", "CPU", "peak memory");
  for (auto& s : subjects) {
    const double first = pick(s.runs, &Run::firstFrame), settled = pick(s.runs, &Run::settled);
    std::printf("  %-12s %9.1f ms %11.1f ms %7.1f ms %8.1f MiB", s.label, first, settled, pick(s.runs, &Run::cpu),
                pick(s.runs, &Run::rssMiB));
    if (&s != &subjects[0])
      std::printf("   first frame %.2fx, settled %.2fx the bare window", first / pick(bare, &Run::firstFrame),
                  settled / pick(bare, &Run::settled));
    std::printf("\n");
  }
  return 0;
}
