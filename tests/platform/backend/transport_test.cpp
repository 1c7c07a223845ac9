/*
 * Sends requests through the backend client and its transports to small servers on the loopback
 * address, which refuse, answer, stay silent or cut the connection, and checks which result or
 * exception the caller gets. The servers live on the test's own thread, so they react while run()
 * handles events. The failover tests add a list of gateway addresses: a failed connection moves
 * the current address on, and later requests follow it. A final table checks the text made for
 * several network errors.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "platform/async/timeout.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/failover_transport.h"
#include "tests/platform/backend/backend_test_support.h"

using namespace pobi;
using pobitest::run;

namespace {

// A port that was just free: a server is opened there and closed again.
quint16 closedPort() {
  QTcpServer server;
  // Port 0 lets the system choose. The number has to be read before close(), after which the
  // server no longer reports it.
  server.listen(QHostAddress::LocalHost, 0);
  const quint16 port = server.serverPort();
  server.close();
  return port;
}

// Answers every connection with one fixed HTTP response.
class CannedServer {
 public:
  explicit CannedServer(QByteArray response) : response_(std::move(response)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One signal may stand for several waiting connections, so the queue is emptied.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          // Collected over reads and connections: a request head may come in pieces, so the answer
          // waits for the blank line that ends it. Since nothing is cleared, a test can find a
          // second request behind the first.
          received_ += socket->readAll();
          if (!received_.contains("\r\n\r\n")) return;
          socket->write(response_);
          // Closes after the written bytes have gone out, so the response is not cut short.
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  [[nodiscard]] const QByteArray& received() const { return received_; }

 private:
  QTcpServer server_;
  QByteArray response_;
  QByteArray received_;
};

TEST(Transport, RefusedConnectionCarriesTheSocketMarker) {
  BackendClient client(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()), QStringLiteral("k"), nullptr);
  try {
    run(client.from("flats").select().rows());
    FAIL() << "expected a transport failure";
  } catch (const TransportException& e) {
    // The marker is looked for inside what(), since the message may hold more around it.
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("SocketException: Connection refused")) << e.what();
  }
  // The authentication calls fail the same way, not as a refusal of the service.
  EXPECT_THROW(run(client.auth().signInWithPassword({.email = "a@b.c", .password = "p"})), TransportException);
}

TEST(Transport, AnyHttpStatusIsAnAnswer) {
  const QByteArray body = R"({"code":"42P01","message":"relation \"nope\" does not exist"})";
  // The length is computed from the body, so the two cannot drift apart when the JSON is edited.
  CannedServer server("HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  BackendClient client(server.url(), QStringLiteral("k"), nullptr);
  try {
    run(client.from("nope").select("id").eq("a", "+1").rows());
    FAIL() << "expected a refusal";
  } catch (const PostgrestException& e) {
    // The code comes from the JSON body and 404 from the status line; a server that answers at all
    // does not lead to a TransportException.
    EXPECT_EQ(e.code, QStringLiteral("42P01"));
    EXPECT_EQ(e.httpStatus, 404);
  }
  // The plus sign must go out as %2B, because a bare + in a query is commonly read as a space and
  // "+1" would become " 1".
  EXPECT_TRUE(server.received().startsWith("GET /rest/v1/nope?select=id&a=eq.%2B1 HTTP/1.1")) << server.received().toStdString();
  EXPECT_TRUE(server.received().contains("apikey: k"));
}

TEST(Transport, SilentServerEndsInTheTimeoutFailure) {
  QTcpServer silent;  // accepts and never answers
  silent.listen(QHostAddress::LocalHost, 0);
  auto transport = std::make_shared<QNetworkTransport>(nullptr, 50);
  BackendClient client(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()), QStringLiteral("k"), transport);
  try {
    run(client.from("flats").select().rows());
    FAIL() << "expected a time-out";
  } catch (const TimeoutException& e) {
    // The limit of 50 ms appears as hours, minutes, seconds and six decimals: 50 ms is 0.050000 s.
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("TimeoutException after 0:00:00.050000")) << e.what();
  }
}

// Accepts each request in full, then cuts the connection without a word.
class CuttingServer {
 public:
  CuttingServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          // Cut after the end of the request head with no response, so the client cannot know
          // whether the request was carried out.
          if (socket->readAll().contains("\r\n\r\n")) socket->abort();
        });
      }
    });
  }
  [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

 private:
  QTcpServer server_;
};

// Content-Length 2 is the length of "[]". "Connection: close" fits CannedServer, which hangs up
// after its answer, so the next request opens a new connection.
const QByteArray kEmptyRows = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                              "Connection: close\r\n\r\n[]";

TEST(Failover, ARefusedGatewayPassesTheRequestToTheNextAndTheSocketFollows) {
  CannedServer next(kEmptyRows);
  const QString refused = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
  // Several gateways are given as one string with commas between them, tried in that order. A
  // refused connection means the request was not received, so passing it on cannot carry it out
  // twice.
  BackendClient client(refused + QStringLiteral(",") + next.url(), QStringLiteral("k"), nullptr);
  EXPECT_TRUE(run(client.from("flats").select().rows()).isEmpty());
  EXPECT_TRUE(next.received().startsWith("GET /rest/v1/flats?select=*")) << next.received().toStdString();
  EXPECT_EQ(client.realtime().endpointUrl().port(), QUrl(next.url()).port());
  // Later requests go straight to the one that answered.
  EXPECT_TRUE(run(client.from("rooms").select().rows()).isEmpty());
  // contains() and not startsWith(), because the collected text still begins with the request for
  // flats.
  EXPECT_TRUE(next.received().contains("GET /rest/v1/rooms")) << next.received().toStdString();
}

TEST(Failover, AWriteCutOffIsNotSentAgainButTheNextRequestMovesOn) {
  CuttingServer cutter;
  CannedServer next(kEmptyRows);
  // Shared between the test and the transport, so the test can read which address is current after
  // each request.
  auto addresses = std::make_shared<BackendAddresses>(QList<QUrl>{QUrl(cutter.url()), QUrl(next.url())});
  FailoverTransport transport(std::make_shared<QNetworkTransport>(), addresses);
  HttpRequest write;
  write.method = "POST";
  write.url = QUrl(cutter.url() + QStringLiteral("/rest/v1/flats"));
  write.body = "{}";
  // It may have landed: the caller hears of the failure rather than a second copy landing elsewhere.
  EXPECT_THROW(run(transport.send(write)), TransportException);
  EXPECT_TRUE(next.received().isEmpty());
  // The write failed for its caller, but the failure has already moved the list on to the second
  // gateway.
  EXPECT_EQ(addresses->current(), QUrl(next.url()));

  HttpRequest read;
  // Still written with the first gateway's address. The transport puts it on the current one,
  // which is why it arrives at next.
  read.url = QUrl(cutter.url() + QStringLiteral("/rest/v1/flats?select=id"));
  EXPECT_EQ(run(transport.send(read)).status, 200);
  EXPECT_TRUE(next.received().startsWith("GET /rest/v1/flats?select=id")) << next.received().toStdString();
  // An address outside the backend is left alone.
  EXPECT_EQ(addresses->onCurrent(QUrl(QStringLiteral("https://tiles.example/a.png"))),
            QUrl(QStringLiteral("https://tiles.example/a.png")));
}

TEST(Transport, FailureTextsCarryTheMarkersTheAppLooksFor) {
  // The explicit port is there to show that the lookup failure names the host alone:
  // 'backend.example' without :443.
  const QUrl url(QStringLiteral("https://backend.example:443/rest/v1/x"));
  const struct {
    QNetworkReply::NetworkError error;
    const char* marker;
  } cases[] = {
      {QNetworkReply::ConnectionRefusedError, "SocketException: Connection refused"},
      {QNetworkReply::HostNotFoundError, "SocketException: Failed host lookup: 'backend.example'"},
      {QNetworkReply::TimeoutError, "Connection timed out"},
      {QNetworkReply::RemoteHostClosedError, "ClientException: Connection closed"},
      {QNetworkReply::TemporaryNetworkFailureError, "Network is unreachable"},
      {QNetworkReply::ProtocolFailure, "ClientException: "},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(transportFailureText(c.error, url, "detail").contains(QString::fromLatin1(c.marker)))
        << c.marker << " / " << transportFailureText(c.error, url, "detail").toStdString();
  }
}

}  // namespace
