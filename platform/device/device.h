#pragma once

#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>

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

class CodePatches {
 public:
  virtual ~CodePatches() = default;
  [[nodiscard]] virtual bool isAvailable() const = 0;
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

  // A null pointer puts the desktop implementation back.
  void setClipboard(std::shared_ptr<Clipboard> c);
  void setLinks(std::shared_ptr<LinkOpener> l);
  void setPush(std::shared_ptr<PushMessaging> p);
  void setCodePatches(std::shared_ptr<CodePatches> c);
  void setTranslation(std::shared_ptr<OnDeviceTranslation> t);
  void setPortraitLock(std::shared_ptr<PortraitLock> p);

 private:
  Device();
  std::shared_ptr<Clipboard> clipboard_;
  std::shared_ptr<LinkOpener> links_;
  std::shared_ptr<PushMessaging> push_;
  std::shared_ptr<CodePatches> codePatches_;
  std::shared_ptr<OnDeviceTranslation> translation_;
  std::shared_ptr<PortraitLock> portraitLock_;
};

}  // namespace pobi
