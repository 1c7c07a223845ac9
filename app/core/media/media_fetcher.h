#pragma once
// Downloads storage objects through their signed links for the media cache: one download per
// object however many views ask, three at a time with the newest request first, cut off when it
// goes silent, retried once after a passing network failure, and dropped when nobody looks at the
// object any more. It also carries comeBack, raised when the network or the app comes back.
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace app {

// A download answered with a status other than 200.
class MediaFetchStatus : public std::exception {
 public:
  explicit MediaFetchStatus(int code) : code(code), text_("MediaFetchStatus(" + std::to_string(code) + ")") {}
  [[nodiscard]] const char* what() const noexcept override { return text_.c_str(); }
  int code;

 private:
  std::string text_;
};

// The download was abandoned because no view shows its object any more; views try again.
class MediaFetchDropped : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "MediaFetchDropped"; }
};

// The fetcher's own plain HTTP client (not the backend client: the per-request limits and the
// network health feed do not apply to downloads).
class MediaHttp {
 public:
  struct Handlers {
    std::function<void(int status)> onHead;
    std::function<void(const QByteArray& piece)> onData;
    std::function<void(std::exception_ptr failure)> onEnd;  // null: the body is complete
  };
  virtual ~MediaHttp() = default;
  // Starts a GET; the function it gives abandons the request, after which no handler runs.
  virtual std::function<void()> get(const QUrl& url, Handlers handlers) = 0;
};

// Raised by one each time the app comes back; the value itself means nothing.
class ComeBack : public QObject {
  Q_OBJECT
 public:
  [[nodiscard]] int value() const { return value_; }
  void raise();

 signals:
  void changed(int value);

 private:
  int value_ = 0;
};

// A slow or failed download, for the performance traces of crash reporting.
struct MediaTrace {
  QDateTime start;
  QString outcome;  // "slow" or "failed"
  qint64 bytes = 0;
};

class MediaFetcher {
 public:
  MediaFetcher() = delete;

  static constexpr int kMostRunning = 3;
  static constexpr qint64 kStallMs = 20'000;
  static constexpr qint64 kRetryAfterMs = 2'000;
  static constexpr qint64 kDropAfterMs = 2'000;
  static constexpr qint64 kSlowMs = 5'000;

  // The object's bytes; joins the download of the same path when one is waiting or running.
  static QCoro::Task<QByteArray> fetch(QString path, QString link);
  // A view starts or stops showing the path; calls pair.
  static void watch(const QString& path);
  static void unwatch(const QString& path);

  // Hooks comeBack to the network state and to the app's return to the foreground; once.
  static void listenForComeBack();
  [[nodiscard]] static ComeBack& comeBack();

  // Null puts the network client back.
  static void setHttp(std::shared_ptr<MediaHttp> http);
  // The client installed now; saving a file out downloads through it too.
  [[nodiscard]] static MediaHttp& httpClient();
  // Where slow and failed downloads are traced; by default the crash reporter's trail.
  static void setTraceSink(std::function<void(const MediaTrace&)> sink);
  [[nodiscard]] static int runningCount();
  // Forgets every job, watcher and timer (tests).
  static void resetForTests();
};

}  // namespace app
