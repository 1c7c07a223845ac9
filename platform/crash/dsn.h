#pragma once
// The address of an error-report project: "http(s)://<publicKey>@<host>[:port][/prefix]/<projectId>".
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace pobi {

// A report address that cannot be used; the reporter refuses to start with it.
class DsnError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Dsn {
  QString scheme;     // "http" or "https"
  QString publicKey;
  QString host;
  int port = -1;      // -1: the scheme's default
  QString pathPrefix; // "" or "/prefix" (a service behind a sub-path)
  QString projectId;
  QString text;       // as given

  // Throws DsnError.
  [[nodiscard]] static Dsn parse(const QString& text);
  [[nodiscard]] static std::optional<Dsn> tryParse(const QString& text);

  // "<scheme>://<host>[:port][/prefix]/api/<projectId>/envelope/"
  [[nodiscard]] QUrl envelopeUrl() const;
  // The value of the "X-Sentry-Auth" header.
  [[nodiscard]] QByteArray authHeader() const;
};

inline constexpr const char* kCrashClientName = "pobi/1.0";

}  // namespace pobi
