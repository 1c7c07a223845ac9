// The Pobi program. It links only the toolkit, so the loader maps little before main(): it shows the
// window in the page colour at once, then, once that first frame is on screen, loads the app module
// (which brings the App library with its network, playback, PDF and phone number libraries; FFmpeg
// waits for the first video) and hands the window over to it.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QKeySequence>
#include <QLibrary>
#include <QMainWindow>
#include <QPalette>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

#include "app/core/theme/page_colour.h"
#include "host/app_entry.h"
#include "host/data_folder.h"
#include "host/share_door.h"
#include "host/startup_probe.h"
#include "host/window_frame.h"
#include "platform/shell/shell.h"

namespace {

constexpr QSize kDefaultContent{1280, 820};
constexpr const char* kFontFamily = "Inter";
constexpr const char* kFontFolder = "/usr/share/fonts";

// fontconfig usually knows Inter already; when it doesn't (a bare session, a
// container), load the Debian package's files ourselves.
void loadInterFont() {
  if (QFontDatabase::families().contains(QLatin1String(kFontFamily))) return;
  QDirIterator it(QString::fromLatin1(kFontFolder), {QStringLiteral("Inter*.ttf"), QStringLiteral("Inter*.otf")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) QFontDatabase::addApplicationFont(it.next());
}

// Loads the app module from the App library's folder, named relative to the program's, and starts it
// in `window`; false when it cannot.
bool startApp(QMainWindow* window) {
  QLibrary module(QApplication::applicationDirPath() + QStringLiteral("/" POBI_APP_MODULE));
  const auto entry = reinterpret_cast<host::AppEntry>(module.resolve(host::kAppEntry));
  if (!entry) {
    std::fprintf(stderr, "Pobi could not load its app module: %s\n", qPrintable(module.errorString()));
    return false;
  }
  entry(window);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pobi"));
  QApplication::setOrganizationName(QStringLiteral("Pobi"));
  QApplication::setApplicationDisplayName(QStringLiteral("Pobi"));
  // The frame is kept with the rest of the member's data when scripts/run names a folder.
  host::keepSettingsIn(qEnvironmentVariable(host::kDataDirVariable));
  // One Pobi per data folder: a second start hands its files to the running one and ends.
  const QString dataDir = qEnvironmentVariable(host::kDataDirVariable);
  const QString doorName = host::shareDoorName(
      dataDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : dataDir, QDir::homePath());
  const QStringList handed = host::filesFromArguments(QApplication::arguments().mid(1), QDir::currentPath());
  if (host::handToRunning(doorName, handed)) return 0;

  QFont font = QApplication::font();
  font.setFamily(QString::fromLatin1(kFontFamily));
  QApplication::setFont(font);

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Pobi"));
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, app::pageColour());
  window.setPalette(palette);
  host::restoreFrame(window, kDefaultContent);
  auto* quit = new QAction(&window);
  quit->setShortcut(QKeySequence::Quit);
  QObject::connect(quit, &QAction::triggered, &window, &QMainWindow::close);
  window.addAction(quit);
  host::installStartupProbe(&window);
  auto* door = new host::ShareDoor(&window);
  if (!door->open(doorName) && host::handToRunning(doorName, handed)) return 0;
  door->hand(handed);

  window.show();
  pobi::Shell::setWindow(&window);
  pobi::Shell::afterFirstFrame([&window] {
    // One turn later still: whatever else waits on the first frame goes before the app's load.
    QTimer::singleShot(0, &window, [&window] {
      // Asking for the font families reads the whole font configuration: the first frame has no
      // text, so it waits until now.
      loadInterFont();
      if (!startApp(&window)) QApplication::exit(1);
    });
  });
  // Closing the window quits; its frame comes back at the next start.
  QObject::connect(&qapp, &QApplication::aboutToQuit, &window, [&window] { host::saveFrame(window); });
  const int code = QApplication::exec();
  pobi::Shell::setWindow(nullptr);
  return code;
}
