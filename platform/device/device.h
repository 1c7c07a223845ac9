#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>

namespace pobi {

// Device facilities the app reaches through small interfaces. Each has a desktop
// implementation; tests put fakes in their place through Device::set*.

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void setText(const QString& text) = 0;
  [[nodiscard]] virtual QString text() const = 0;
};

class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  // False when nothing on the device could open the link.
  virtual bool open(const QUrl& url) = 0;
};

// Facilities a phone has and the desktop has not: callers ask first and take their
// fallback on "not available".
class PushMessaging {
 public:
  virtual ~PushMessaging() = default;
  [[nodiscard]] virtual bool isAvailable() const = 0;
};

// A code-push updater: patches to the app's code, applied by the updater at the next start.
enum class PatchStatus { upToDate, outdated, restartRequired, unavailable };

class CodePatches {
 public:
  virtual ~CodePatches() = default;
  // Whether this build can take patches at all.
  [[nodiscard]] virtual bool isAvailable() const = 0;
  virtual QCoro::Task<PatchStatus> checkForUpdate() = 0;
  // Downloads and installs the newer patch; it takes effect at the next start.
  virtual QCoro::Task<void> update() = 0;
  // The installed patch's number; none without one.
  virtual QCoro::Task<std::optional<int>> currentPatchNumber() = 0;
};

// A file the member picked: its name and where it is.
struct PickedFile {
  QString name;
  QString path;
};

// The platform's file picker. A cancelled pick gives none (one) or an empty list (many).
class FilePicker {
 public:
  enum class Kind { any, image, video, media, custom };
  virtual ~FilePicker() = default;
  virtual QCoro::Task<std::optional<PickedFile>> pickOne(Kind kind, QStringList extensions) = 0;
  virtual QCoro::Task<QList<PickedFile>> pickMany(Kind kind) = 0;
};

// The platform's folders: none when it has no such folder. The app's own folders are made with
// their parents when asked for; everything the app writes, temporary files included, goes under
// them, never into a folder the system shares with other programs.
class Folders {
 public:
  virtual ~Folders() = default;
  [[nodiscard]] virtual std::optional<QString> downloads() const = 0;
  // May be emptied by the system; the media cache lives here.
  [[nodiscard]] virtual std::optional<QString> cache() const;
  // Kept; queued work lives here.
  [[nodiscard]] virtual std::optional<QString> support() const;
  // The app's private scratch folder.
  [[nodiscard]] virtual std::optional<QString> temporary() const;
  [[nodiscard]] virtual std::optional<QString> documents() const;

 protected:
  // The folder made with its parents, or none.
  [[nodiscard]] static std::optional<QString> made(const QString& path);
};

// All the app's folders under one root ("cache", "support", "tmp", "documents", "Downloads"), for tests.
class RootedFolders : public Folders {
 public:
  explicit RootedFolders(QString root) : root_(std::move(root)) {}
  [[nodiscard]] std::optional<QString> downloads() const override { return made(root_ + "/Downloads"); }
  [[nodiscard]] std::optional<QString> cache() const override { return made(root_ + "/cache"); }
  [[nodiscard]] std::optional<QString> support() const override { return made(root_ + "/support"); }
  [[nodiscard]] std::optional<QString> temporary() const override { return made(root_ + "/tmp"); }
  [[nodiscard]] std::optional<QString> documents() const override { return made(root_ + "/documents"); }

 private:
  QString root_;
};

// The operating system's Google and Apple sign-in sheets, and the failures they report.
class GoogleSignInFailure : public std::runtime_error {
 public:
  static constexpr const char* kCanceled = "canceled";
  GoogleSignInFailure(QString code, QString description)
      : std::runtime_error((code + ": " + description).toStdString()), code(std::move(code)),
        description(std::move(description)) {}
  QString code;
  QString description;
};

class AppleAuthorizationFailure : public std::runtime_error {
 public:
  static constexpr const char* kCanceled = "canceled";
  static constexpr const char* kUnknown = "unknown";
  AppleAuthorizationFailure(QString code, QString message)
      : std::runtime_error((code + ": " + message).toStdString()), code(std::move(code)), message(std::move(message)) {}
  QString code;
  QString message;
};

struct AppleCredential {
  std::optional<QString> identityToken;
  std::optional<QString> authorizationCode;
  std::optional<QString> givenName;
  std::optional<QString> familyName;
};

class IdentitySheets {
 public:
  virtual ~IdentitySheets() = default;
  // False where the sheets cannot be shown (this desktop).
  [[nodiscard]] virtual bool isAvailable() const = 0;
  virtual void initializeGoogle() = 0;
  // The account's identity token, or none when it gave none.
  virtual QCoro::Task<std::optional<QString>> googleIdToken() = 0;
  // scopes: "email", "fullName"; the nonce is the hashed one.
  virtual QCoro::Task<AppleCredential> appleCredential(QStringList scopes, std::optional<QString> nonce) = 0;
};

class OnDeviceTranslation {
 public:
  virtual ~OnDeviceTranslation() = default;
  [[nodiscard]] virtual bool isAvailable() const = 0;
};

class PortraitLock {
 public:
  virtual ~PortraitLock() = default;
  // Locks phone-size screens upright; desktop windows take any shape, so there it does nothing.
  virtual void lockPhonesToPortrait(QSize screen) = 0;
};

class Device {
 public:
  static Device& instance();

  [[nodiscard]] Clipboard& clipboard() const { return *clipboard_; }
  [[nodiscard]] LinkOpener& links() const { return *links_; }
  [[nodiscard]] PushMessaging& push() const { return *push_; }
  [[nodiscard]] CodePatches& codePatches() const { return *codePatches_; }
  [[nodiscard]] OnDeviceTranslation& translation() const { return *translation_; }
  [[nodiscard]] PortraitLock& portraitLock() const { return *portraitLock_; }
  [[nodiscard]] FilePicker& filePicker() const { return *filePicker_; }
  [[nodiscard]] Folders& folders() const { return *folders_; }
  [[nodiscard]] IdentitySheets& identitySheets() const { return *identitySheets_; }

  // A null pointer puts the desktop implementation back.
  void setClipboard(std::shared_ptr<Clipboard> c);
  void setLinks(std::shared_ptr<LinkOpener> l);
  void setPush(std::shared_ptr<PushMessaging> p);
  void setCodePatches(std::shared_ptr<CodePatches> c);
  void setTranslation(std::shared_ptr<OnDeviceTranslation> t);
  void setPortraitLock(std::shared_ptr<PortraitLock> p);
  void setFilePicker(std::shared_ptr<FilePicker> f);
  void setFolders(std::shared_ptr<Folders> f);
  void setIdentitySheets(std::shared_ptr<IdentitySheets> s);

 private:
  Device();
  std::shared_ptr<Clipboard> clipboard_;
  std::shared_ptr<LinkOpener> links_;
  std::shared_ptr<PushMessaging> push_;
  std::shared_ptr<CodePatches> codePatches_;
  std::shared_ptr<OnDeviceTranslation> translation_;
  std::shared_ptr<PortraitLock> portraitLock_;
  std::shared_ptr<FilePicker> filePicker_;
  std::shared_ptr<Folders> folders_;
  std::shared_ptr<IdentitySheets> identitySheets_;
};

}  // namespace pobi
