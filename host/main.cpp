#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QKeySequence>
#include <QMainWindow>

#include "app/main.h"
#include "host/data_folder.h"
#include "host/jpeg_channel.h"
#include "host/startup_probe.h"
#include "host/window_frame.h"
#include "host/power_channel.h"
#include "host/system_channels.h"
#include "platform/channels/channels.h"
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

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pobi"));
  QApplication::setOrganizationName(QStringLiteral("Pobi"));
  QApplication::setApplicationDisplayName(QStringLiteral("Pobi"));
  host::keepDataIn(qEnvironmentVariable(host::kDataDirVariable));

  loadInterFont();
  QFont font = QApplication::font();
  font.setFamily(QString::fromLatin1(kFontFamily));
  QApplication::setFont(font);

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Pobi"));
  host::restoreFrame(window, kDefaultContent);
  auto* quit = new QAction(&window);
  quit->setShortcut(QKeySequence::Quit);
  QObject::connect(quit, &QAction::triggered, &window, &QMainWindow::close);
  window.addAction(quit);

  pobi::Shell::setWindow(&window);
  host::registerJpegChannel(pobi::Channels::instance());
  host::registerTimezoneChannel(pobi::Channels::instance());
  host::registerPowerChannels(pobi::Channels::instance());

  // Shown before the app is built, so its first frame comes as soon as a bare window's would.
  window.show();
  app::main();
  host::installStartupProbe(&window);
  // Closing the window quits; its frame comes back at the next start.
  QObject::connect(&qapp, &QApplication::aboutToQuit, &window, [&window] { host::saveFrame(window); });
  const int code = QApplication::exec();
  pobi::Shell::setWindow(nullptr);
  return code;
}
