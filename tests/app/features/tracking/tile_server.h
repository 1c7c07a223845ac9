/*
 * Answers each HTTP request on a loopback port with one reply and, unless it is stalling, then
 * closes the connection. Incoming bytes gather per connection until the headers are complete;
 * answer() then counts the request, notes its user agent and replies as mode says. Tests set mode
 * and status before a load and read the counter afterwards, all on the thread that runs the
 * server's event loop.
 */
#pragma once
// A loopback tile service for the map tests: PNG tiles coloured by their coordinates, or a chosen
// failure; it counts requests and keeps the last user agent. Tests never reach a real tile service.
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>

namespace trackingtest {

class TileServer : public QTcpServer {
 public:
  enum class Mode { tiles, status, stallAfterHead };

  TileServer() {
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        // A request can arrive in several pieces, so its bytes are kept per connection; the
        // handler shares ownership and frees them along with the connection.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          *buffer += socket->readAll();
          if (buffer->contains("\r\n\r\n")) answer(socket, *buffer);
        });
      }
    });
    // Without a port given, the system picks a free one, so several servers can run side by side;
    // serverPort() is known only after this.
    listen(QHostAddress::LocalHost);
  }

  [[nodiscard]] QString tileTemplate(const QString& prefix = QStringLiteral("/t")) const {
    return QStringLiteral("http://127.0.0.1:%1%2/{z}/{x}/{y}.png?key=secret").arg(serverPort()).arg(prefix);
  }

  Mode mode = Mode::tiles;
  int status = 500;
  int requests = 0;
  QByteArray userAgent;

  static QByteArray pngFor(const QString& path, int side = 256) {
    QImage img(side, side, QImage::Format_RGB32);
    // The colour comes from the path, so the same path has the same colour throughout a run.
    const size_t h = qHash(path);
    img.fill(QColor::fromHsv(int(h % 360), 28, 236));
    QPainter p(&img);
    p.setPen(QColor(210, 204, 190));
    p.drawRect(0, 0, side - 1, side - 1);
    p.drawLine(0, side / 2, side, side / 2);
    p.drawLine(side / 2, 0, side / 2, side);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
  }

 private:
  void answer(QTcpSocket* socket, const QByteArray& request) {
    ++requests;
    const QList<QByteArray> lines = request.split('\n');
    // The second word of the request line, as in GET /t/3/4/2.png HTTP/1.1.
    const QString path = QString::fromLatin1(lines.value(0).split(' ').value(1));
    for (const QByteArray& line : lines)
      if (line.toLower().startsWith("user-agent:")) userAgent = line.mid(11).trimmed();
    if (mode == Mode::status) {
      socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      socket->disconnectFromHost();
      return;
    }
    const QByteArray body = pngFor(path);
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n");
    if (mode == Mode::stallAfterHead) {
      // The header promised the whole body and the socket stays open, so the client keeps waiting
      // for the rest.
      socket->write(body.left(body.size() / 3));
      return;
    }
    socket->write(body);
    socket->disconnectFromHost();
  }
};

}  // namespace trackingtest
