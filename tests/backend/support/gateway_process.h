#pragma once
// A pobi-backend child process over the fixture's database, with its own folders and settings. It
// keeps its port across stop() and start(), so clients can watch it go away and come back.
#include <map>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace pobitest {

class GatewayProcess {
 public:
  // `env` adds to or replaces the POBI_* settings; port 0 takes a free one on the first start();
  // `program` is another pobi-backend to run than this build's (a bench's reference build).
  explicit GatewayProcess(std::map<QString, QString> env = {}, int port = 0, QString program = {});
  ~GatewayProcess();
  GatewayProcess(const GatewayProcess&) = delete;
  GatewayProcess& operator=(const GatewayProcess&) = delete;

  // Returns once it listens (bounded); throws with its log when it doesn't.
  void start();
  void stop();
  // Ends it at once (SIGKILL), as a crash or a pulled plug would: it cleans nothing up.
  void kill();
  bool running() const { return process_.state() != QProcess::NotRunning; }

  int port() const { return port_; }
  qint64 pid() const { return process_.processId(); }
  QString url() const;  // valid after the first start()

 private:
  int awaitListening();

  std::map<QString, QString> env_;
  int port_;
  QString program_;
  QTemporaryDir data_;
  QProcess process_;
};

}  // namespace pobitest
