#include "platform/device/device.h"
#include "platform/device/scheme_handler.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QDir>
#include <QStandardPaths>

namespace pobi {

namespace {

class DesktopClipboard final : public Clipboard {
 public:
  void setText(const QString& text) override {
    // The clipboard pointer is checked here and in text(), so without one a write is ignored and a
    // read gives an empty string.
    if (auto* c = QGuiApplication::clipboard()) c->setText(text);
  }
  QString text() const override {
    auto* c = QGuiApplication::clipboard();
    return c ? c->text() : QString();
  }
};

class DesktopLinks final : public LinkOpener {
 public:
  bool open(const QUrl& url) override {
    return openWhenHandled(url, systemSchemeHandler, [](const QUrl& u) { return QDesktopServices::openUrl(u); });
  }
};

class NoPush final : public PushMessaging {
 public:
  bool isAvailable() const override { return false; }
};

// The desktop build takes no code patches: every question answers "not available".
class NoCodePatches final : public CodePatches {
 public:
  bool isAvailable() const override { return false; }
  QCoro::Task<PatchStatus> checkForUpdate() override { co_return PatchStatus::unavailable; }
  // Completes without doing anything; callers learn that there are no patches from isAvailable or
  // checkForUpdate.
  QCoro::Task<void> update() override { co_return; }
  QCoro::Task<std::optional<int>> currentPatchNumber() override { co_return std::nullopt; }
};

// Builds the filter text in the form QFileDialog expects: a label, then space-separated patterns
// in brackets.
QString filterFor(FilePicker::Kind kind, const QStringList& extensions) {
  switch (kind) {
    case FilePicker::Kind::image: return QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.heic *.gif)");
    case FilePicker::Kind::video: return QStringLiteral("Videos (*.mp4 *.mov *.m4v *.webm)");
    case FilePicker::Kind::media:
      return QStringLiteral("Photos and videos (*.jpg *.jpeg *.png *.webp *.heic *.gif *.mp4 *.mov *.m4v *.webm)");
    case FilePicker::Kind::custom: {
      QStringList globs;
      // Extensions come without a dot: pdf and txt give "Files (*.pdf *.txt)", while ".pdf" would
      // give the pattern "*..pdf".
      for (const QString& e : extensions) globs << QStringLiteral("*.") + e;
      return QStringLiteral("Files (%1)").arg(globs.join(QLatin1Char(' ')));
    }
    // Falls through to the empty string, which QFileDialog takes as no filter.
    case FilePicker::Kind::any: break;
  }
  return {};
}

class DialogFilePicker final : public FilePicker {
 public:
  QCoro::Task<std::optional<PickedFile>> pickOne(Kind kind, QStringList extensions) override {
    // The static dialog call is modal and returns when the user is done. The coroutine never
    // suspends, so it must run on the UI thread.
    const QString path = QFileDialog::getOpenFileName(nullptr, {}, {}, filterFor(kind, extensions));
    // An empty path means the user cancelled.
    if (path.isEmpty()) co_return std::nullopt;
    co_return PickedFile{QFileInfo(path).fileName(), path};
  }
  QCoro::Task<QList<PickedFile>> pickMany(Kind kind) override {
    QList<PickedFile> out;
    // Cancelling gives an empty list, so the loop does not run and the result is empty.
    for (const QString& path : QFileDialog::getOpenFileNames(nullptr, {}, {}, filterFor(kind, {})))
      out << PickedFile{QFileInfo(path).fileName(), path};
    co_return out;
  }
};

class DesktopFolders final : public Folders {
 public:
  std::optional<QString> downloads() const override {
    // Unlike the folders made below, this one is not created; the path is returned as the system
    // reports it.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty()) return std::nullopt;
    return dir;
  }
};

// Google and Apple sign-in need the phone's own sheets; the desktop has none.
class NoIdentitySheets final : public IdentitySheets {
 public:
  bool isAvailable() const override { return false; }
  // Does nothing rather than throwing, so start-up code may call it without asking isAvailable
  // first.
  void initializeGoogle() override {}
  QCoro::Task<std::optional<QString>> googleIdToken() override {
    throw GoogleSignInFailure(QStringLiteral("unavailable"), QStringLiteral("not available on this device"));
    // Never reached, but it makes this function a coroutine. Without it the exception would be
    // thrown at the call itself instead of being stored in the task and rethrown at co_await. The
    // same holds for appleCredential.
    co_return std::nullopt;
  }
  QCoro::Task<AppleCredential> appleCredential(QStringList, std::optional<QString>) override {
    throw AppleAuthorizationFailure(QStringLiteral("notHandled"), QStringLiteral("not available on this device"));
    co_return AppleCredential{};
  }
};

class NoTranslation final : public OnDeviceTranslation {
 public:
  bool isAvailable() const override { return false; }
};

class FreePortrait final : public PortraitLock {
 public:
  void lockPhonesToPortrait(QSize) override {}
};

// Keeps the given service, or creates the Desktop one when given is null. Both types are named by
// the callers, since Desktop cannot be deduced from the argument.
template <typename Base, typename Desktop>
std::shared_ptr<Base> orDesktop(std::shared_ptr<Base> given) {
  return given ? std::move(given) : std::make_shared<Desktop>();
}

}  // namespace

// Each slot is filled from the start, and the setters go through orDesktop, so none of them
// becomes null later.
Device::Device()
    : clipboard_(std::make_shared<DesktopClipboard>()),
      links_(std::make_shared<DesktopLinks>()),
      push_(std::make_shared<NoPush>()),
      codePatches_(std::make_shared<NoCodePatches>()),
      translation_(std::make_shared<NoTranslation>()),
      portraitLock_(std::make_shared<FreePortrait>()),
      filePicker_(std::make_shared<DialogFilePicker>()),
      folders_(std::make_shared<DesktopFolders>()),
      identitySheets_(std::make_shared<NoIdentitySheets>()) {}

Device& Device::instance() {
  // Created on first use; C++ guarantees that this happens once even if several threads arrive
  // together.
  static Device device;
  return device;
}

// For example, a test can set a fake clipboard and later call setClipboard(nullptr) to get
// DesktopClipboard back.
void Device::setClipboard(std::shared_ptr<Clipboard> c) { clipboard_ = orDesktop<Clipboard, DesktopClipboard>(std::move(c)); }
void Device::setLinks(std::shared_ptr<LinkOpener> l) { links_ = orDesktop<LinkOpener, DesktopLinks>(std::move(l)); }
void Device::setPush(std::shared_ptr<PushMessaging> p) { push_ = orDesktop<PushMessaging, NoPush>(std::move(p)); }
void Device::setCodePatches(std::shared_ptr<CodePatches> c) {
  codePatches_ = orDesktop<CodePatches, NoCodePatches>(std::move(c));
}
void Device::setTranslation(std::shared_ptr<OnDeviceTranslation> t) {
  translation_ = orDesktop<OnDeviceTranslation, NoTranslation>(std::move(t));
}
void Device::setPortraitLock(std::shared_ptr<PortraitLock> p) {
  portraitLock_ = orDesktop<PortraitLock, FreePortrait>(std::move(p));
}

void Device::setFilePicker(std::shared_ptr<FilePicker> f) {
  filePicker_ = orDesktop<FilePicker, DialogFilePicker>(std::move(f));
}
void Device::setFolders(std::shared_ptr<Folders> f) { folders_ = orDesktop<Folders, DesktopFolders>(std::move(f)); }
void Device::setIdentitySheets(std::shared_ptr<IdentitySheets> s) {
  identitySheets_ = orDesktop<IdentitySheets, NoIdentitySheets>(std::move(s));
}

std::optional<QString> Folders::made(const QString& path) {
  // mkpath creates missing parents and also succeeds when the folder already exists, so repeated
  // calls are fine. An empty path or a failed creation gives nullopt.
  if (path.isEmpty() || !QDir().mkpath(path)) return std::nullopt;
  // Normalises the text, for example "/a//b/" to "/a/b".
  return QDir::cleanPath(path);
}

std::optional<QString> Folders::cache() const {
  // Needs no check of its own for an empty location, because made handles it.
  return made(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}
std::optional<QString> Folders::support() const {
  return made(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}
// Not the system's shared temporary folder: other programs and users can see and race on it.
std::optional<QString> Folders::temporary() const {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  // The check has to come before the suffix is added: an empty base would turn into "/tmp", the
  // very folder to be avoided, and made would accept it.
  return base.isEmpty() ? std::nullopt : made(base + QStringLiteral("/tmp"));
}
std::optional<QString> Folders::documents() const {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  // Same order as in temporary(): with an empty base the path would become "/documents" at the
  // root of the file system.
  return base.isEmpty() ? std::nullopt : made(base + QStringLiteral("/documents"));
}

}  // namespace pobi
