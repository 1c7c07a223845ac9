/*
 * Runs the backend as a child process and returns from start() once its log names the port it
 * listens on. start() builds the environment and launches the program, and awaitListening() reads
 * the output until the address line, a dead child or the time limit. The port read is kept in
 * port_, which the next start() asks for again.
 */
#include "tests/backend/support/gateway_process.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>

#include <algorithm>
#include <stdexcept>

#include "tests/backend/support/backend_support.h"

namespace pobitest {

GatewayProcess::GatewayProcess(std::map<QString, QString> env, int port, QString program)
    : env_(std::move(env)), port_(port),
      program_(program.isEmpty() ? QStringLiteral(POBI_BACKEND_BIN_FOR_TESTS) : std::move(program)) {
  if (!data_.isValid()) throw std::runtime_error("no temporary folder");
}

GatewayProcess::~GatewayProcess() { stop(); }

QString GatewayProcess::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void GatewayProcess::start() {
  if (running()) throw std::logic_error("pobi-backend is already running");
  const auto& env = backendEnv();
  QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
  pe.insert("POBI_HOST", "127.0.0.1");
  pe.insert("POBI_PORT", QString::number(port_));
  pe.insert("POBI_DB_URL", QString::fromStdString("host=" + env.pgHost + " port=" + env.pgPort +
                                                  " dbname=" + env.pgDatabase + " user=authenticator"));
  pe.insert("POBI_JWT_SECRET", QString::fromStdString(env.jwtSecret));
  pe.insert("POBI_ANON_KEY", QString::fromStdString(env.anonKey));
  pe.insert("POBI_SERVICE_KEY", QString::fromStdString(env.serviceKey));
  pe.insert("POBI_DATA_DIR", data_.filePath("data"));
  pe.insert("POBI_MAILBOX_DIR", data_.filePath("mailbox"));
  pe.insert("POBI_POOL_SIZE", "2");
  // Comes last, so the caller's settings win over those above. A POBI_PORT given here must agree
  // with a non-zero port_, as awaitListening() accepts no other.
  for (const auto& [key, value] : env_) pe.insert(key, value);
  process_.setProcessEnvironment(pe);
  // readAll() in awaitListening() then sees both output streams, so the thrown log holds the error
  // output too.
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(program_, {});
  try {
    port_ = awaitListening();
  } catch (...) {
    // A child that started but never listened is ended before the error goes on, so start() can be
    // tried again.
    stop();
    throw;
  }
}

// It names its address on its log once it listens.
int GatewayProcess::awaitListening() {
  if (!process_.waitForStarted(10'000))
    throw std::runtime_error("pobi-backend did not start: " + process_.errorString().toStdString());
  const QByteArray marker = "listening on http://127.0.0.1:";
  QByteArray log;
  QDeadlineTimer deadline(20'000);
  while (!deadline.hasExpired()) {
    log += process_.readAll();
    const qsizetype at = log.indexOf(marker);
    // Output comes in pieces, so the port is read only once its line has ended: for port 8081 one
    // read may stop after 80, and the next bring 81 and the newline.
    const qsizetype end = at >= 0 ? log.indexOf('\n', at) : -1;
    if (end > at) {
      const qsizetype from = at + marker.size();
      bool ok = false;
      const int port = QString::fromLatin1(log.mid(from, end - from)).trimmed().toInt(&ok);
      if (ok && (port_ == 0 || port == port_)) return port;
      break;
    }
    // Looked at after the read, so what an exited child printed last is still in the error.
    if (process_.state() != QProcess::Running) break;
    process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
  }
  throw std::runtime_error("pobi-backend did not listen on " +
                           (port_ ? url().toStdString() : std::string("a free port")) + ": " + log.toStdString());
}

void GatewayProcess::stop() {
  if (process_.state() == QProcess::NotRunning) return;
  // Asks for an orderly end and allows 10 seconds for it before the kill.
  process_.terminate();
  if (!process_.waitForFinished(10'000)) {
    process_.kill();
    process_.waitForFinished(5'000);
  }
}

void GatewayProcess::kill() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(5'000);
}

}  // namespace pobitest
