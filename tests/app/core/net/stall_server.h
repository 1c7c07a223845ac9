#pragma once
// A loopback HTTP server that misbehaves on purpose: it never answers, or sends the head and part
// of the body and then goes quiet, or trickles the body in small chunks.
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace nettest {

class StallServer : public QTcpServer {
 public:
  enum class Mode { silent, stallAfterHead, trickle };

  // trickle: `chunks` chunks of `chunkBytes`, one every `intervalMs`.
  explicit StallServer(Mode mode, int chunks = 0, int chunkBytes = 0, int intervalMs = 0)
      : mode_(mode), chunks_(chunks), chunkBytes_(chunkBytes), intervalMs_(intervalMs) {
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onRequest(socket); });
      }
    });
    listen(QHostAddress::LocalHost);
  }

  [[nodiscard]] QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
  }
  [[nodiscard]] int bodyBytes() const { return mode_ == Mode::trickle ? chunks_ * chunkBytes_ : 100; }

 private:
  void onRequest(QTcpSocket* socket) {
    request_ += socket->readAll();
    if (!request_.contains("\r\n\r\n") || answered_) return;
    answered_ = true;
    if (mode_ == Mode::silent) return;
    socket->write(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: ") +
                  QByteArray::number(bodyBytes()) + "\r\n\r\n");
    if (mode_ == Mode::stallAfterHead) {
      socket->write(QByteArray(10, 'x'));
      return;
    }
    auto* timer = new QTimer(socket);
    timer->setInterval(intervalMs_);
    connect(timer, &QTimer::timeout, socket, [this, socket, timer] {
      socket->write(QByteArray(chunkBytes_, 'y'));
      if (++sent_ == chunks_) timer->stop();
    });
    timer->start();
  }

  Mode mode_;
  int chunks_;
  int chunkBytes_;
  int intervalMs_;
  int sent_ = 0;
  bool answered_ = false;
  QByteArray request_;
};

}  // namespace nettest
