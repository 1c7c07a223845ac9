/*
 * Splits a report address into its parts and builds the delivery URL and authentication header
 * from them. parse throws DsnError at the first part that does not fit, while tryParse turns that
 * into nullopt.
 */
#include "platform/crash/dsn.h"

#include <QRegularExpression>

namespace pobi {

Dsn Dsn::parse(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid()) throw DsnError("invalid report address: " + url.errorString().toStdString());
  Dsn d;
  d.text = text.trimmed();
  d.scheme = url.scheme().toLower();
  if (d.scheme != QLatin1String("http") && d.scheme != QLatin1String("https"))
    throw DsnError("report address must use http or https");
  d.publicKey = url.userName();
  if (d.publicKey.isEmpty()) throw DsnError("report address has no public key");
  d.host = url.host();
  if (d.host.isEmpty()) throw DsnError("report address has no host");
  // Stays -1 when the address names no port, and setPort(-1) in envelopeUrl then leaves it out
  // again.
  d.port = url.port(-1);
  QString path = url.path();
  while (path.endsWith('/')) path.chop(1);
  // For "/errors/42/" the loop leaves "/errors/42" and cut is 7, giving project "42" and prefix
  // "/errors". For "/42" cut is 0 and the prefix is empty. An empty path gives an empty id, which
  // the pattern below rejects.
  const int cut = path.lastIndexOf('/');
  d.projectId = path.mid(cut + 1);
  d.pathPrefix = cut > 0 ? path.left(cut) : QString();
  static const QRegularExpression projectRe(QStringLiteral("^[A-Za-z0-9_-]+$"));
  if (!projectRe.match(d.projectId).hasMatch()) throw DsnError("report address has no project id");
  return d;
}

std::optional<Dsn> Dsn::tryParse(const QString& text) {
  try {
    return parse(text);
  } catch (const DsnError&) {
    return std::nullopt;
  }
}

QUrl Dsn::envelopeUrl() const {
  QUrl url;
  url.setScheme(scheme);
  url.setHost(host);
  url.setPort(port);
  url.setPath(pathPrefix + QStringLiteral("/api/") + projectId + QStringLiteral("/envelope/"));
  return url;
}

QByteArray Dsn::authHeader() const {
  return "Sentry sentry_version=7, sentry_key=" + publicKey.toUtf8() + ", sentry_client=" + kCrashClientName;
}

}  // namespace pobi
