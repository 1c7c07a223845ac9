#pragma once
// Failures of the backend client. Each carries what the app reads from it; what() is the text form
// that the app's offline and noise tests look at, so it keeps the hosted client libraries' wording.
#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace pobi {

class BackendException : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return text_.constData(); }
  [[nodiscard]] QString text() const { return QString::fromUtf8(text_); }

 protected:
  void setText(const QString& text) { text_ = text.toUtf8(); }

 private:
  QByteArray text_;
};

// The request never got an HTTP answer: refused, no route, name lookup, TLS, cut connection.
// The text starts with "SocketException: ..." or "ClientException: ..." so the app can tell a
// missing network from a refusal by the server.
class TransportException : public BackendException {
 public:
  explicit TransportException(const QString& text) { setText(text); }
};

// A refusal of the REST query interface (code: SQLSTATE, "PGRST..." or the app's own codes).
class PostgrestException : public BackendException {
 public:
  PostgrestException(QString message, std::optional<QString> code = std::nullopt,
                     QJsonValue details = QJsonValue::Null, QJsonValue hint = QJsonValue::Null,
                     int httpStatus = 0);

  QString message;
  std::optional<QString> code;
  QJsonValue details;
  QJsonValue hint;
  int httpStatus = 0;
};

// A failure of the authentication service. statusCode is the HTTP status as text (none when the
// failure did not come from an answer), code the service's error code such as "invalid_credentials".
class AuthException : public BackendException {
 public:
  AuthException(QString message, std::optional<QString> statusCode = std::nullopt,
                std::optional<QString> code = std::nullopt);

  QString message;
  std::optional<QString> statusCode;
  std::optional<QString> code;

 protected:
  AuthException(const QString& typeName, QString message, std::optional<QString> statusCode,
                std::optional<QString> code);
};

class AuthWeakPasswordException : public AuthException {
 public:
  AuthWeakPasswordException(QString message, std::optional<QString> statusCode, QStringList reasons);
  QStringList reasons;
};

// A call that needs a signed-in member was made without a session.
class AuthSessionMissingException : public AuthException {
 public:
  AuthSessionMissingException();
};

// A failure of file storage; statusCode is the HTTP status as text.
class StorageException : public BackendException {
 public:
  StorageException(QString message, std::optional<QString> statusCode = std::nullopt,
                   std::optional<QString> error = std::nullopt);

  QString message;
  std::optional<QString> statusCode;
  std::optional<QString> error;
};

// A failure of a server function: its HTTP status and its answer (text, object or anything).
class FunctionException : public BackendException {
 public:
  FunctionException(int status, QJsonValue details = QJsonValue::Null, QString reasonPhrase = {});

  int status = 0;
  QJsonValue details;
  QString reasonPhrase;
};

}  // namespace pobi
