// Start-up of the Pobi program against a bare window built with the same flags, both on a private
// X display (Xvfb): when the first frame is on screen and when the sign-in page has settled (nothing
// painted for half a second), from the launch; how long the page took to settle once it first
// showed (the intro's end); the CPU time, the peak memory and the memory in use once settled.
// Runs each in turns, several times, and prints min, median and max of each figure beside the bare
// window's, with Pobi's multiple of the bare window's median; and how many shared libraries the
// loader maps before main() for each, and for the app module Pobi loads after its first frame.
//   startup_bench [--runs <n>] [--settled-on <objectName of the sign-in page>] [--pobi <binary>]
//                 [--reference <Pobi of another build, with its libApp.so beside it>]
// Needs the app's configuration: POBI_ENV_FILE when set, else the one scripts/backend start wrote
// for the backend it started (with POBI_LOCAL_DIR set, $POBI_LOCAL_DIR/backend/dev.json; without,
// env/dev.json), and a fresh device store, which it makes, so the app opens on the sign-in page. The programs' own files are first dropped
// from the page cache: a library the linker has just written maps in larger pieces than one read
// from disk and would count megabytes more in use, so a fresh build would not compare with an old one.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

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
  double settling = 0;  // from the page's first paint to its last
  double hitch = 0;     // from the end of the frame before the page's first (the intro's last) to that one
  double idleMiB = 0;   // in use once settled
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

// The app's configuration the programs get, as scripts/backend start placed it.
QString appConfigFile() {
  const QString named = qEnvironmentVariable("POBI_ENV_FILE");
  if (!named.isEmpty()) return QFileInfo(named).absoluteFilePath();
  const QString local = qEnvironmentVariable("POBI_LOCAL_DIR");
  if (!local.isEmpty()) return QFileInfo(local + QStringLiteral("/backend/dev.json")).absoluteFilePath();
  return QStringLiteral(POBI_SOURCE_DIR "/env/dev.json");
}

std::optional<Run> runOnce(const QString& program, const QString& display, const QString& settledOn,
                           const QString& workDir, const QString& libraryDir, const QString& config) {
  QTemporaryDir prefs;
  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + display);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("POBI_PREFS_DIR"), prefs.path());
  env.insert(QStringLiteral("POBI_STARTUP_PROBE"), settledOn);
  env.insert(QStringLiteral("POBI_ENV_FILE"), config);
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
  double first = 0, settled = 0, shown = -1, before = -1;
  long rss = 0, idle = 0;
  // Probes of older builds print only the first four figures.
  const int read = at ? std::sscanf(at, "startup-probe first-frame=%lf settled=%lf cpu=%lf peak-rss=%ld shown=%lf rss=%ld before=%lf",
                                    &first, &settled, &r.cpu, &rss, &shown, &idle, &before)
                      : 0;
  if (read < 4) {
    std::fprintf(stderr, "%s printed no timings: %s\n%s\n", qPrintable(program), out.constData(),
                 p.readAllStandardError().constData());
    return std::nullopt;
  }
  r.firstFrame = first - launched;
  r.settled = settled - launched;
  r.rssMiB = rss / 1024.0;
  r.settling = read == 7 && shown >= 0 ? std::max(0.0, settled - shown) : -1;
  r.hitch = read == 7 && shown >= 0 && before >= 0 ? std::max(0.0, shown - before) : -1;
  r.idleMiB = read == 7 ? idle / 1024.0 : -1;
  return r;
}

// The shared libraries `file` needs, as ldd lists them (the loader's own lines left out).
int librariesOf(const QString& file) {
  QProcess ldd;
  ldd.start(QStringLiteral("ldd"), {file});
  if (!ldd.waitForFinished(20'000)) return -1;
  int n = 0;
  for (const QByteArray& line : ldd.readAllStandardOutput().split('\n'))
    if (line.contains("=>")) ++n;
  return n;
}

// The build's own libraries `file` needs, as ldd resolves them: none from the system folders.
QStringList ownLibrariesOf(const QString& file) {
  QProcess ldd;
  ldd.start(QStringLiteral("ldd"), {file});
  if (!ldd.waitForFinished(20'000)) return {};
  QStringList out;
  for (const QByteArray& line : ldd.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 3 || parts[1] != "=>") continue;
    const QString path = QString::fromLocal8Bit(parts[2]);
    if (!path.startsWith(QLatin1String("/usr/")) && !path.startsWith(QLatin1String("/lib"))) out << path;
  }
  return out;
}

// The app module Pobi loads after its first frame: with the App library's modules, or (older builds)
// beside the program.
QString appModuleOf(const QString& program) {
  const QDir folder = QFileInfo(program).absoluteDir();
  for (const QString& path : {folder.filePath(QStringLiteral("../app/libPobiApp.so")),
                              folder.filePath(QStringLiteral("libPobiApp.so"))})
    if (QFileInfo::exists(path)) return QFileInfo(path).absoluteFilePath();
  return {};
}

// The program, the libraries beside it and beside its app module, the build's libraries they need
// and the modules beside those (loaded on first use), out of the page cache.
void dropFromPageCache(const QString& program) {
  QSet<QString> files{program};
  for (const QString& path : {program, appModuleOf(program)}) {
    if (path.isEmpty()) continue;
    const QDir folder = QFileInfo(path).absoluteDir();
    for (const QString& name : folder.entryList({QStringLiteral("*.so")}, QDir::Files)) files << folder.filePath(name);
  }
  for (const QString& file : QSet<QString>(files))
    for (const QString& library : ownLibrariesOf(file)) {
      files << library;
      const QDir beside = QFileInfo(library).absoluteDir();
      for (const QString& name : beside.entryList({QStringLiteral("*.so")}, QDir::Files)) files << beside.filePath(name);
    }
  for (const QString& file : files) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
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
  const QString config = appConfigFile();
  if (!QFileInfo::exists(config)) {
    std::fprintf(stderr, "no app configuration at %s: start a backend (scripts/backend start) or name one in POBI_ENV_FILE\n",
                 qPrintable(config));
    return 1;
  }
  std::printf("app configuration: %s\n", qPrintable(config));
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
  for (const auto& s : subjects) dropFromPageCache(s.program);
  for (int i = 0; i < runs; ++i)
    for (auto& s : subjects)
      if (auto r = runOnce(s.program, display, s.settledOn, QStringLiteral(POBI_SOURCE_DIR), s.libraryDir, config))
        s.runs.push_back(*r);
  xvfb.terminate();
  xvfb.waitForFinished(5'000);

  for (auto& s : subjects)
    if (s.runs.empty()) return 1;
  struct Spread {
    double min = 0, median = 0, max = 0;
  };
  auto spread = [](const std::vector<Run>& rs, double Run::*field) {
    std::vector<double> v;
    for (auto& r : rs) v.push_back(r.*field);
    std::sort(v.begin(), v.end());
    return Spread{v.front(), median(v), v.back()};
  };
  struct Figure {
    const char* label;
    double Run::*field;
    const char* unit;
    const char* aim;
  };
  const Figure figures[] = {
      {"first frame", &Run::firstFrame, "ms", "within 1.3x the bare window in every run"},
      {"settled page", &Run::settled, "ms", nullptr},
      {"page's first frame after the one before it (the intro's last)", &Run::hitch, "ms", "under 50 ms"},
      {"page settling once shown (its fade in)", &Run::settling, "ms", nullptr},
      {"CPU until settled", &Run::cpu, "ms", nullptr},
      {"peak memory", &Run::rssMiB, "MiB", nullptr},
      {"memory in use, settled", &Run::idleMiB, "MiB", "within 1.4x the bare window"},
  };
  std::printf("shared libraries mapped before main(): bare window %d, Pobi %d", librariesOf(subjects[0].program),
              librariesOf(pobi));
  const QString module = appModuleOf(pobi);
  if (!module.isEmpty()) std::printf(" (its app module, loaded after the first frame, needs %d)", librariesOf(module));
  std::printf("\n%d runs each, from the launch; min / median / max\n", runs);
  for (const Figure& f : figures) {
    std::printf("%s%s%s%s\n", f.label, f.aim ? " (aim: " : "", f.aim ? f.aim : "", f.aim ? ")" : "");
    const Spread bare = spread(subjects[0].runs, f.field);
    for (auto& s : subjects) {
      const Spread got = spread(s.runs, f.field);
      if (got.max < 0) {
        std::printf("  %-12s none\n", s.label);
        continue;
      }
      std::printf("  %-12s %8.1f / %8.1f / %8.1f %s", s.label, got.min, got.median, got.max, f.unit);
      if (&s != &subjects[0] && bare.median > 0)
        std::printf("   %.2fx / %.2fx / %.2fx the bare window's median", got.min / bare.median,
                    got.median / bare.median, got.max / bare.median);
      std::printf("\n");
    }
  }
  // Run by run, each against the bare window's run of the same round.
  for (size_t k = 1; k < subjects.size(); ++k) {
    const auto& mine = subjects[k].runs;
    const auto& bare = subjects[0].runs;
    if (mine.size() != bare.size()) continue;
    // A single round's ratio is mostly the bare window's own spread: the median of the rounds' is
    // the figure to hold.
    std::vector<double> ratios;
    for (size_t i = 0; i < mine.size(); ++i) ratios.push_back(mine[i].firstFrame / bare[i].firstFrame);
    std::printf("%s: first frame %.2fx the bare window's of the same round in the median round (aim: under 1.2x), "
                "at most %.2fx\n",
                subjects[k].label, median(ratios), *std::max_element(ratios.begin(), ratios.end()));
  }
  return 0;
}
