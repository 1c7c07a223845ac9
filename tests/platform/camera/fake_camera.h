#pragma once
// A camera for tests: the lenses it is told to have, a live picture of one colour, stills written as
// JPEG files of that picture and clips copied from a file it is given. It counts what it was asked
// and fails where it is told to.
#include "platform/camera/camera.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace pobitest {

class FakeCamera : public pobi::CameraDevice {
 public:
  struct Log {
    QList<pobi::CameraInfo> cameras{{QStringLiteral("cam0"), QStringLiteral("Test camera"), pobi::CameraLens::external}};
    QColor colour{40, 120, 200};
    QSize frameSize{640, 480};
    QString clip;  // what a stopped recording gives; empty: the stop fails
    bool failStart = false;
    bool failCapture = false;
    int opened = 0;
    int started = 0;
    int stills = 0;
    int sessions = 0;  // open now
    QList<pobi::CameraInfo> openedWith;
    bool withSound = false;
  };
  explicit FakeCamera(std::shared_ptr<Log> log = std::make_shared<Log>()) : log_(std::move(log)) {}
  [[nodiscard]] const std::shared_ptr<Log>& log() const { return log_; }

  // The still a session writes, as JPEG bytes.
  // The picture the camera sees: its colour, with a lighter disc in the middle.
  [[nodiscard]] static QImage frameOf(QColor colour, QSize size) {
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(colour);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour.lighter(160));
    const int r = std::min(size.width(), size.height()) / 4;
    p.drawEllipse(QPoint(size.width() / 2, size.height() / 2), r, r);
    return frame;
  }
  [[nodiscard]] static QByteArray jpegOf(QColor colour, QSize size) {
    const QImage frame = frameOf(colour, size);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    frame.save(&out, "JPEG", 90);
    return bytes;
  }

  [[nodiscard]] QList<pobi::CameraInfo> cameras() const override { return log_->cameras; }

  std::unique_ptr<pobi::CameraSession> open(const pobi::CameraInfo& camera, bool withSound) override {
    if (!log_->cameras.contains(camera)) throw pobi::CameraFailure(QStringLiteral("none"), camera.name);
    ++log_->opened;
    log_->openedWith << camera;
    log_->withSound = withSound;
    return std::make_unique<Session>(log_);
  }

 private:
  class Session : public pobi::CameraSession {
   public:
    explicit Session(std::shared_ptr<Log> log) : log_(std::move(log)) { ++log_->sessions; }
    ~Session() override { --log_->sessions; }
    QCoro::Task<void> start() override {
      if (log_->failStart) throw pobi::CameraFailure(QStringLiteral("start"), QStringLiteral("refused"));
      ++log_->started;
      preview_ = frameOf(log_->colour, log_->frameSize);
      // The first frame comes a turn later, as from a real camera.
      QTimer::singleShot(0, &context_, [this] {
        if (onPreview_) onPreview_();
      });
      co_return;
    }
    [[nodiscard]] QImage preview() const override { return preview_; }
    void setOnPreview(std::function<void()> onPreview) override { onPreview_ = std::move(onPreview); }
    QCoro::Task<void> takePicture(QString path) override {
      if (log_->failCapture) throw pobi::CameraFailure(QStringLiteral("capture"), QStringLiteral("refused"));
      QFile out(path);
      if (!out.open(QIODevice::WriteOnly)) throw pobi::CameraFailure(QStringLiteral("capture"), path);
      out.write(jpegOf(log_->colour, log_->frameSize));
      ++log_->stills;
      co_return;
    }
    QCoro::Task<void> startRecording(QString path) override {
      path_ = path;
      co_return;
    }
    QCoro::Task<QString> stopRecording() override {
      if (log_->clip.isEmpty() || !QFile::copy(log_->clip, path_))
        throw pobi::CameraFailure(QStringLiteral("record"), QStringLiteral("no clip"));
      co_return path_;
    }

   private:
    std::shared_ptr<Log> log_;
    QImage preview_;
    std::function<void()> onPreview_;
    QString path_;
    QObject context_;
  };

  std::shared_ptr<Log> log_;
};

}  // namespace pobitest
