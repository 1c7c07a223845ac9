#include "platform/device/device.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace pobi {

namespace {

class DesktopClipboard final : public Clipboard {
 public:
  void setText(const QString& text) override {
    if (auto* c = QGuiApplication::clipboard()) c->setText(text);
  }
  QString text() const override {
    auto* c = QGuiApplication::clipboard();
    return c ? c->text() : QString();
  }
};

class DesktopLinks final : public LinkOpener {
 public:
  bool open(const QUrl& url) override { return url.isValid() && QDesktopServices::openUrl(url); }
};

class NoPush final : public PushMessaging {
 public:
  bool isAvailable() const override { return false; }
};

class NoCodePatches final : public CodePatches {
 public:
  bool isAvailable() const override { return false; }
};

class NoTranslation final : public OnDeviceTranslation {
 public:
  bool isAvailable() const override { return false; }
};

class FreePortrait final : public PortraitLock {
 public:
  void lockPhonesToPortrait(QSize) override {}
};

template <typename Base, typename Desktop>
std::shared_ptr<Base> orDesktop(std::shared_ptr<Base> given) {
  return given ? std::move(given) : std::make_shared<Desktop>();
}

}  // namespace

Device::Device()
    : clipboard_(std::make_shared<DesktopClipboard>()),
      links_(std::make_shared<DesktopLinks>()),
      push_(std::make_shared<NoPush>()),
      codePatches_(std::make_shared<NoCodePatches>()),
      translation_(std::make_shared<NoTranslation>()),
      portraitLock_(std::make_shared<FreePortrait>()) {}

Device& Device::instance() {
  static Device device;
  return device;
}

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

}  // namespace pobi
