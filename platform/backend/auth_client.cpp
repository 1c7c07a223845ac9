/*
 * Signs users in and out against an HTTP auth service and keeps their session fresh, stored and
 * announced. Requests go through call(), which turns a status of 400 or above into an exception
 * and parses other answers. A session found in an answer is handed to setSession(), which saves
 * it, starts the refresh timer and emits the change; dropSession() undoes this. Refreshes, from
 * the timer or ahead of a request, meet in refreshWith(), which lets one run at a time and shares
 * its outcome. Since session_ can change while a coroutine is suspended, code that needs it after
 * an await tests it again.
 */
#include "platform/backend/auth_client.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <QCoroSignal>

#include "platform/async/microtask.h"

#include "platform/backend/errors.h"

namespace pobi {

namespace {

// Appended to a stored verifier to mark a password recovery, so that exchangeCodeForSession() can
// tell later which event to emit, even after a restart.
const QString kRecoverySuffix = QStringLiteral("/PASSWORD_RECOVERY");

// Gives Null for a blank body and the raw text as a string for a body that is not JSON, so a
// caller gets a value in every case.
QJsonValue authParseBody(const QByteArray& body) {
  if (body.trimmed().isEmpty()) return QJsonValue::Null;
  QJsonParseError error{};
  // QJsonDocument reads only an object or array at the top level. The brackets let a bare value
  // through: true becomes [true], and element 0 is the answer.
  const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
  if (error.error != QJsonParseError::NoError) return QJsonValue(QString::fromUtf8(body));
  return doc.array().at(0);
}

[[noreturn]] void authThrowFailure(const HttpResponse& response) {
  const QString status = QString::number(response.status);
  const QJsonValue parsed = authParseBody(response.body);
  // Without a JSON object there are no fields to read: the message is the trimmed body, or the
  // HTTP reason phrase when the body is blank.
  if (!parsed.isObject()) {
    QString message = QString::fromUtf8(response.body).trimmed();
    if (message.isEmpty()) message = QString::fromUtf8(response.reasonPhrase);
    throw AuthException(message, status);
  }
  const QJsonObject o = parsed.toObject();
  QString message;
  // The first key that holds a string wins, so {"error":"a","msg":"b"} gives "b". If that string
  // is empty, the raw body is used instead.
  for (const char* key : {"msg", "message", "error_description", "error"}) {
    if (o.value(QLatin1String(key)).isString()) {
      message = o.value(QLatin1String(key)).toString();
      break;
    }
  }
  if (message.isEmpty()) message = QString::fromUtf8(response.body);
  std::optional<QString> code;
  // Only strings count as a code: with {"code":422,"error_code":"x"} the code is "x", and with the
  // number alone it stays unset.
  if (o.value(QLatin1String("error_code")).isString()) code = o.value(QLatin1String("error_code")).toString();
  else if (o.value(QLatin1String("code")).isString()) code = o.value(QLatin1String("code")).toString();
  const QJsonObject weak = o.value(QLatin1String("weak_password")).toObject();
  // Either sign is enough, the code or a non-empty weak_password object; with the code alone the
  // list of reasons is empty.
  if (code == QStringLiteral("weak_password") || !weak.isEmpty()) {
    QStringList reasons;
    for (const auto& r : weak.value(QLatin1String("reasons")).toArray()) reasons << r.toString();
    throw AuthWeakPasswordException(message, status, reasons);
  }
  throw AuthException(message, status, code);
}

// Built outside the co_await expressions: g++ 12 trips over nested brace lists there.
QList<QPair<QString, QString>> authQuery(const QString& key, const QString& value) {
  return {qMakePair(key, value)};
}

QString authScopeName(SignOutScope scope) {
  switch (scope) {
    case SignOutScope::global: return QStringLiteral("global");
    case SignOutScope::others: return QStringLiteral("others");
    case SignOutScope::local: break;
  }
  return QStringLiteral("local");
}

// True for 400 to 499 only. A missing or non-numeric status gives false, so refreshWith() does not
// sign the member out for it.
bool authIsClientRefusal(const AuthException& e) {
  bool ok = false;
  const int status = e.statusCode ? e.statusCode->toInt(&ok) : 0;
  return ok && status >= 400 && status < 500;
}

}  // namespace

// These names go to the service as the "type" field of verifyOtp(), so they must match its
// spelling rather than that of the enum.
QString otpTypeName(OtpType type) {
  switch (type) {
    case OtpType::sms: return QStringLiteral("sms");
    case OtpType::phoneChange: return QStringLiteral("phone_change");
    case OtpType::signup: return QStringLiteral("signup");
    case OtpType::invite: return QStringLiteral("invite");
    case OtpType::magiclink: return QStringLiteral("magiclink");
    case OtpType::recovery: return QStringLiteral("recovery");
    case OtpType::emailChange: return QStringLiteral("email_change");
    case OtpType::email: break;
  }
  return QStringLiteral("email");
}

AuthClient::AuthClient(QUrl authUrl, QByteArray apiKey, std::shared_ptr<HttpTransport> transport,
                       AuthOptions options, QObject* parent)
    : QObject(parent),
      authUrl_(std::move(authUrl)),
      apiKey_(std::move(apiKey)),
      transport_(std::move(transport)),
      options_(std::move(options)) {
  // Registers the type so that authStateChanged can also cross a queued connection.
  qRegisterMetaType<pobi::AuthState>();
  changes_ = std::make_unique<StreamController<AuthState>>();
}

AuthClient::~AuthClient() = default;

// A clock passed in the options replaces the shared one for both expiry checks and the refresh
// timer.
Clock& AuthClient::clock() const { return options_.clock ? *options_.clock : Clock::instance(); }

qint64 AuthClient::nowSecs() const { return clock().nowMs() / 1000; }

// Each listener gets the live changes and, if something has already been announced, the last state
// once, so a late subscriber need not wait for the next change.
Stream<AuthState> AuthClient::onAuthStateChange() const {
  // The stream may outlive the client; the guarded pointer then only costs the listener its
  // replay.
  QPointer<const AuthClient> self(this);
  const Stream<AuthState> live = changes_->stream();
  return Stream<AuthState>([self, live](StreamHandlers<AuthState> h) -> StreamSubscription {
    auto alive = std::make_shared<bool>(true);
    auto sawLive = std::make_shared<bool>(false);
    auto onData = h.onData;
    auto inner = std::make_shared<StreamSubscription>(live.listen(
        [onData, sawLive](const AuthState& state) {
          *sawLive = true;
          if (onData) onData(state);
        },
        h.onError, h.onDone));
    if (self && self->lastState_ && onData) {
      // Deferred so that listen() returns before the first callback. If a live change such as
      // signedOut arrives in between, sawLive drops the replay, which would otherwise deliver an
      // older state after a newer one.
      microtask([alive, sawLive, onData, last = *self->lastState_] {
        if (*alive && !*sawLive) onData(last);
      });
    }
    return StreamSubscription([alive, inner] {
      *alive = false;
      inner->cancel();
    });
  });
}

std::optional<AuthUser> AuthClient::currentUser() const {
  if (!session_) return std::nullopt;
  return session_->user;
}

std::optional<QJsonObject> AuthClient::currentClaims() const {
  if (!session_) return std::nullopt;
  // Decoded from the current token at each call, so the claims follow a refresh.
  return decodeJwtClaims(session_->accessToken);
}

// lastState_ is set before either announcement, so a listener that subscribes from within a
// handler is replayed this state and not the one before it.
void AuthClient::emitState(AuthChangeEvent event, std::optional<SignOutReason> reason) {
  const AuthState state{event, session_, reason};
  lastState_ = state;
  emit authStateChanged(state);
  changes_->add(state);
}

// The event goes out last: a handler that asks for the user or sends a request finds the new
// session already in place and stored.
void AuthClient::setSession(const Session& session, AuthChangeEvent event) {
  session_ = session;
  if (options_.sessionStore) {
    options_.sessionStore->set(QString::fromUtf8(QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact)));
  }
  if (options_.autoRefreshToken) startAutoRefresh();
  emitState(event);
}

void AuthClient::dropSession(bool notify, SignOutReason reason) {
  // Read before the reset, so that dropping a session that does not exist clears the store and the
  // timer but announces no sign-out.
  const bool had = session_.has_value();
  session_.reset();
  if (options_.sessionStore) options_.sessionStore->remove();
  stopAutoRefresh();
  if (notify && had) emitState(AuthChangeEvent::signedOut, reason);
}

void AuthClient::startAutoRefresh() {
  // An active timer is left as it is; otherwise each setSession() would push the next tick further
  // away.
  if (refreshTimer_.isActive()) return;
  refreshTimer_.start(clock(), kAutoRefreshTickMs, [this] {
    autoRefreshTick();
    // The tick arms the next one itself, and the chain ends once the session is gone.
    if (session_ && options_.autoRefreshToken) startAutoRefresh();
  });
}

void AuthClient::stopAutoRefresh() { refreshTimer_.cancel(); }

void AuthClient::autoRefreshTick() {
  // Does nothing while a refresh is running or the token has more than kRefreshMarginSecs left.
  if (!session_ || refreshing_ || !session_->expiresWithin(kRefreshMarginSecs, nowSecs())) return;
  // Fire and forget: a failure without an answer keeps the session for the next tick, a refusal
  // has already signed the member out inside refreshWith.
  [](QPointer<AuthClient> self, QString token) -> QCoro::Task<void> {
    // The client and token are parameters rather than captures: parameters are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda at the first
    // suspension.
    try {
      if (self) co_await self->refreshWith(token);
    } catch (...) {
    }
  }(this, session_->refreshToken);
}

// Restores the stored session, refreshes it when it is close to expiry, and then emits
// initialSession even if there is no session. A refresh on the way emits its own tokenRefreshed or
// signedOut first.
QCoro::Task<void> AuthClient::initialize() {
  if (options_.sessionStore) {
    if (const auto stored = options_.sessionStore->get()) {
      const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
      // Stored text that does not yield a session is removed, so it is not tried again at the next
      // start.
      auto restored = doc.isObject() ? Session::fromJson(doc.object(), nowSecs()) : std::nullopt;
      if (restored) session_ = restored;
      else options_.sessionStore->remove();
    }
  }
  if (session_ && session_->expiresWithin(kRefreshMarginSecs, nowSecs())) {
    try {
      co_await refreshWith(session_->refreshToken);
    } catch (...) {
      // No answer: keep the stored session and try again before the next request.
    }
  }
  if (session_ && options_.autoRefreshToken) startAutoRefresh();
  emitState(AuthChangeEvent::initialSession);
}

QCoro::Task<QJsonValue> AuthClient::call(QByteArray method, QString path, QList<QPair<QString, QString>> query,
                                         std::optional<QJsonObject> body, std::optional<QString> bearer) {
  QByteArray url = authUrl_.toEncoded();
  // Makes the join independent of how the base URL is written: a base ending in "auth" or "auth/"
  // gives "auth/token" for the path "token".
  if (!url.endsWith('/')) url += '/';
  url += path.toUtf8();
  QByteArray queryText;
  for (const auto& [key, value] : query) {
    // Empty values are left out, which lets callers pass an unset redirect_to without checking it.
    if (value.isEmpty()) continue;
    if (!queryText.isEmpty()) queryText += '&';
    // Encoding both halves keeps a '&' or '=' inside a value from splitting the query: "a&b"
    // becomes "a%26b".
    queryText += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
  }
  if (!queryText.isEmpty()) url += '?' + queryText;

  HttpRequest request;
  request.method = method;
  // The text is already percent-encoded, so it is parsed as encoded and not escaped a second time.
  request.url = QUrl::fromEncoded(url, QUrl::StrictMode);
  request.setHeader("apikey", apiKey_);
  // Without a user's token the API key also serves as the bearer.
  request.setHeader("Authorization", "Bearer " + (bearer ? bearer->toUtf8() : apiKey_));
  request.setHeader("Accept", "application/json");
  if (body) {
    request.setHeader("Content-Type", "application/json;charset=UTF-8");
    request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
  }
  const HttpResponse response = co_await transport_->send(std::move(request));
  if (response.status >= 400) authThrowFailure(response);
  co_return authParseBody(response.body);
}

// For calls whose success must bring a session. Any other JSON, including Null from an empty body,
// becomes an exception; toObject() turns a non-object into an empty object.
Session AuthClient::requireSession(const QJsonValue& json) const {
  auto session = Session::fromJson(json.toObject(), nowSecs());
  if (!session) throw AuthException(QStringLiteral("The service answered without a session."));
  return *session;
}

// Returns the challenge fields to merge into a request body, or an empty object outside the PKCE
// flow, so callers merge without asking which flow is used. Each call overwrites the earlier
// verifier, so only the latest link can be exchanged.
QJsonObject AuthClient::beginPkce(bool recovery) {
  if (options_.flowType != AuthFlowType::pkce) return {};
  const QString verifier = generatePkceVerifier();
  const QString stored = recovery ? verifier + kRecoverySuffix : verifier;
  verifier_ = stored;
  if (options_.verifierStore) options_.verifierStore->set(stored);
  // The challenge is made from the bare verifier, without the recovery suffix, because
  // exchangeCodeForSession() sends it bare as well.
  return QJsonObject{{"code_challenge", pkceChallengeFor(verifier)}, {"code_challenge_method", "s256"}};
}

QCoro::Task<AuthResponse> AuthClient::signUp(SignUpParams params) {
  QJsonObject body{{"password", params.password}, {"data", params.data}};
  QList<QPair<QString, QString>> query;
  // An email wins when both are given; the phone branch needs no PKCE fields or redirect.
  if (params.email) {
    body.insert(QStringLiteral("email"), *params.email);
    const QJsonObject pkce = beginPkce(false);
    for (auto it = pkce.begin(); it != pkce.end(); ++it) body.insert(it.key(), it.value());
    query.append({QStringLiteral("redirect_to"), params.emailRedirectTo});
  } else if (params.phone) {
    body.insert(QStringLiteral("phone"), *params.phone);
  } else {
    throw AuthException(QStringLiteral("You must provide either an email or phone number and a password"));
  }
  const QJsonValue json = co_await call("POST", QStringLiteral("signup"), query, body, std::nullopt);
  AuthResponse result;
  const QJsonObject o = json.toObject();
  // The service may answer with a session, a bare user or a user under "user". Only the first
  // signs the member in; the others fill in result.user and leave session_ alone.
  if (auto session = Session::fromJson(o, nowSecs())) {
    result.session = session;
    result.user = session->user;
    setSession(*session, AuthChangeEvent::signedIn);
  } else if (o.contains(QLatin1String("id"))) {
    result.user = AuthUser(o);
  } else if (o.value(QLatin1String("user")).isObject()) {
    result.user = AuthUser(o.value(QLatin1String("user")).toObject());
  }
  co_return result;
}

QCoro::Task<AuthResponse> AuthClient::signInWithPassword(PasswordCredentials credentials) {
  QJsonObject body{{"password", credentials.password}};
  if (credentials.email) body.insert(QStringLiteral("email"), *credentials.email);
  else if (credentials.phone) body.insert(QStringLiteral("phone"), *credentials.phone);
  else throw AuthException(QStringLiteral("You must provide either an email or phone number and a password"));
  const QJsonValue json =
      co_await call("POST", QStringLiteral("token"), authQuery(QStringLiteral("grant_type"), QStringLiteral("password")), body, std::nullopt);
  // Unlike signUp(), an answer without a session is an error here.
  const Session session = requireSession(json);
  setSession(session, AuthChangeEvent::signedIn);
  co_return AuthResponse{session, session.user};
}

QCoro::Task<void> AuthClient::signInWithOtp(OtpParams params) {
  QJsonObject body{{"create_user", params.shouldCreateUser}, {"data", params.data}};
  QList<QPair<QString, QString>> query;
  if (params.email) {
    body.insert(QStringLiteral("email"), *params.email);
    const QJsonObject pkce = beginPkce(false);
    for (auto it = pkce.begin(); it != pkce.end(); ++it) body.insert(it.key(), it.value());
    query.append({QStringLiteral("redirect_to"), params.emailRedirectTo});
  } else if (params.phone) {
    body.insert(QStringLiteral("phone"), *params.phone);
    body.insert(QStringLiteral("channel"), params.channel);
  } else {
    throw AuthException(QStringLiteral("You must provide either an email or phone number."));
  }
  // Only asks for the code or link to be sent; the session comes later through verifyOtp() or
  // exchangeCodeForSession().
  co_await call("POST", QStringLiteral("otp"), query, body, std::nullopt);
}

QCoro::Task<AuthResponse> AuthClient::verifyOtp(VerifyOtpParams params) {
  QJsonObject body{{"type", otpTypeName(params.type)}};
  // A token hash is sent without an email or phone; a typed code goes together with one of them if
  // given.
  if (params.tokenHash) {
    body.insert(QStringLiteral("token_hash"), *params.tokenHash);
  } else {
    body.insert(QStringLiteral("token"), params.token);
    if (params.email) body.insert(QStringLiteral("email"), *params.email);
    else if (params.phone) body.insert(QStringLiteral("phone"), *params.phone);
  }
  const QJsonValue json = co_await call("POST", QStringLiteral("verify"),
                                        authQuery(QStringLiteral("redirect_to"), params.redirectTo), body, std::nullopt);
  AuthResponse result;
  // An answer without a session is not an error here: the result may hold just a user, or nothing,
  // and no event is emitted.
  if (auto session = Session::fromJson(json.toObject(), nowSecs())) {
    result.session = session;
    result.user = session->user;
    setSession(*session, params.type == OtpType::recovery ? AuthChangeEvent::passwordRecovery
                                                          : AuthChangeEvent::signedIn);
  } else if (json.toObject().contains(QLatin1String("id"))) {
    result.user = AuthUser(json.toObject());
  }
  co_return result;
}

QCoro::Task<void> AuthClient::resetPasswordForEmail(QString email, QString redirectTo) {
  QJsonObject body{{"email", email}};
  // Marks the stored verifier as a recovery, so the later exchange emits passwordRecovery instead
  // of signedIn.
  const QJsonObject pkce = beginPkce(true);
  for (auto it = pkce.begin(); it != pkce.end(); ++it) body.insert(it.key(), it.value());
  co_await call("POST", QStringLiteral("recover"), authQuery(QStringLiteral("redirect_to"), redirectTo), body, std::nullopt);
}

QCoro::Task<AuthResponse> AuthClient::exchangeCodeForSession(QString authCode) {
  // The copy in memory comes first; the store covers a link that is opened after the application
  // was restarted.
  std::optional<QString> stored = verifier_;
  if (!stored && options_.verifierStore) stored = options_.verifierStore->get();
  if (!stored || stored->isEmpty()) {
    throw AuthException(QStringLiteral("Code verifier could not be found in local storage."));
  }
  const bool recovery = stored->endsWith(kRecoverySuffix);
  // Takes the mark off again: "abc/PASSWORD_RECOVERY" has 21 characters, and chopping the suffix's
  // 18 leaves "abc".
  const QString verifier = recovery ? stored->chopped(kRecoverySuffix.size()) : *stored;
  QJsonObject body;
  body.insert(QStringLiteral("auth_code"), authCode);
  body.insert(QStringLiteral("code_verifier"), verifier);
  const QJsonValue json = co_await call("POST", QStringLiteral("token"),
                                        authQuery(QStringLiteral("grant_type"), QStringLiteral("pkce")), body,
                                        std::nullopt);
  // Reached only if the call did not throw, so a failed request keeps the verifier for another
  // try. Once answered it is used up, even if the answer holds no session.
  verifier_.reset();
  if (options_.verifierStore) options_.verifierStore->remove();
  const Session session = requireSession(json);
  setSession(session, recovery ? AuthChangeEvent::passwordRecovery : AuthChangeEvent::signedIn);
  co_return AuthResponse{session, session.user};
}

QCoro::Task<AuthResponse> AuthClient::signInWithIdToken(IdTokenCredentials credentials) {
  QJsonObject body{{"provider", credentials.provider}, {"id_token", credentials.idToken}};
  if (credentials.nonce) body.insert(QStringLiteral("nonce"), *credentials.nonce);
  if (credentials.accessToken) body.insert(QStringLiteral("access_token"), *credentials.accessToken);
  const QJsonValue json =
      co_await call("POST", QStringLiteral("token"), authQuery(QStringLiteral("grant_type"), QStringLiteral("id_token")), body, std::nullopt);
  const Session session = requireSession(json);
  setSession(session, AuthChangeEvent::signedIn);
  co_return AuthResponse{session, session.user};
}

QCoro::Task<AuthResponse> AuthClient::linkIdentityWithIdToken(IdTokenCredentials credentials) {
  // The request carries the member's own token, refreshed first if needed, because the identity is
  // added to the account already signed in. That is also why the event is userUpdated.
  const QString token = co_await accessTokenForRequest();
  if (token.isEmpty()) throw AuthSessionMissingException();
  QJsonObject body{{"provider", credentials.provider}, {"id_token", credentials.idToken}, {"link_identity", true}};
  if (credentials.nonce) body.insert(QStringLiteral("nonce"), *credentials.nonce);
  if (credentials.accessToken) body.insert(QStringLiteral("access_token"), *credentials.accessToken);
  const QJsonValue json = co_await call("POST", QStringLiteral("token"), authQuery(QStringLiteral("grant_type"), QStringLiteral("id_token")), body, token);
  const Session session = requireSession(json);
  setSession(session, AuthChangeEvent::userUpdated);
  co_return AuthResponse{session, session.user};
}

QCoro::Task<AuthUser> AuthClient::getUser(std::optional<QString> jwt) {
  QString token;
  // A token passed in is used as it is, without a refresh or a look at the session; the fetched
  // user is returned but not stored in session_.
  if (jwt) token = *jwt;
  else token = co_await accessTokenForRequest();
  if (token.isEmpty()) throw AuthSessionMissingException();
  const QList<QPair<QString, QString>> noQuery;
  const QJsonValue json = co_await call("GET", QStringLiteral("user"), noQuery, std::nullopt, token);
  co_return AuthUser(json.toObject());
}

QCoro::Task<AuthUser> AuthClient::updateUser(UserAttributes attributes, QString emailRedirectTo) {
  const QString token = co_await accessTokenForRequest();
  // session_ is tested as well as the token, since it may have been dropped during the await.
  if (token.isEmpty() || !session_) throw AuthSessionMissingException();
  QJsonObject body;
  // Only attributes that are set enter the body, so the others are not mentioned to the service. A
  // new email also starts a PKCE flow for its confirmation link.
  if (attributes.email) {
    body.insert(QStringLiteral("email"), *attributes.email);
    const QJsonObject pkce = beginPkce(false);
    for (auto it = pkce.begin(); it != pkce.end(); ++it) body.insert(it.key(), it.value());
  }
  if (attributes.phone) body.insert(QStringLiteral("phone"), *attributes.phone);
  if (attributes.password) body.insert(QStringLiteral("password"), *attributes.password);
  if (attributes.nonce) body.insert(QStringLiteral("nonce"), *attributes.nonce);
  if (attributes.data) body.insert(QStringLiteral("data"), *attributes.data);
  const QJsonValue json = co_await call("PUT", QStringLiteral("user"),
                                        authQuery(QStringLiteral("redirect_to"), emailRedirectTo), body, token);
  const AuthUser user(json.toObject());
  // The answer is a user without tokens, so it is put into the session as it stands now. Copying
  // that session after the await keeps tokens that were refreshed meanwhile.
  if (session_) {
    Session updated = *session_;
    updated.user = user;
    setSession(updated, AuthChangeEvent::userUpdated);
  }
  co_return user;
}

QCoro::Task<AuthResponse> AuthClient::refreshSession(std::optional<QString> refreshToken) {
  // A token given by the caller works without a current session.
  const QString token = refreshToken ? *refreshToken : (session_ ? session_->refreshToken : QString());
  if (token.isEmpty()) throw AuthSessionMissingException();
  const Session session = co_await refreshWith(token);
  co_return AuthResponse{session, session.user};
}

// Only the request itself; changing session_ and sharing the outcome are left to refreshWith().
QCoro::Task<Session> AuthClient::fetchRefreshed(QString refreshToken) {
  QJsonObject body;
  body.insert(QStringLiteral("refresh_token"), refreshToken);
  const QJsonValue json = co_await call("POST", QStringLiteral("token"),
                                        authQuery(QStringLiteral("grant_type"), QStringLiteral("refresh_token")),
                                        body, std::nullopt);
  co_return requireSession(json);
}

QCoro::Task<Session> AuthClient::refreshWith(QString refreshToken) {
  // A waiting caller's own refreshToken is not used: it shares the error or session of the refresh
  // already running.
  if (refreshing_) {
    // One refresh at a time: a second caller waits for the first one's outcome.
    co_await qCoro(this, &AuthClient::refreshSettled);
    if (refreshError_) std::rethrow_exception(refreshError_);
    if (!session_) throw AuthSessionMissingException();
    // A copy: QCoro moves out of any non-const lvalue handed to co_return.
    Session current = *session_;
    co_return current;
  }
  // Set before the first suspension, so a caller arriving during the request joins it and does not
  // send the same refresh token twice.
  refreshing_ = true;
  refreshError_ = nullptr;
  std::optional<Session> fresh;
  try {
    fresh = co_await fetchRefreshed(refreshToken);
  } catch (const AuthException& e) {
    // Kept instead of rethrown at once, because the flag must be cleared and the waiters woken on
    // failure too.
    refreshError_ = std::current_exception();
    // A refused refresh token will never work again: the member is signed out. A server
    // failure (5xx) keeps the session for a later try.
    if (authIsClientRefusal(e)) dropSession(true, SignOutReason::refreshTokenRefused);
  } catch (...) {
    refreshError_ = std::current_exception();
  }
  // Done before refreshSettled is emitted, so that woken callers find the new session in session_.
  if (fresh) setSession(*fresh, AuthChangeEvent::tokenRefreshed);
  // Cleared before the signal: a woken caller that refreshes again must start a new request, not
  // wait for a signal that has already gone out.
  refreshing_ = false;
  // A woken caller may start another refresh, which resets refreshError_, so this call keeps its
  // own copy of the outcome.
  const std::exception_ptr error = refreshError_;
  emit refreshSettled();
  if (error) std::rethrow_exception(error);
  // A handler of the events above may have signed out in the meantime.
  if (!session_) throw AuthSessionMissingException();
  Session current = *session_;
  co_return current;
}

// Gives an empty string when nobody is signed in, which the callers above turn into
// AuthSessionMissingException.
QCoro::Task<QString> AuthClient::accessTokenForRequest() {
  if (!session_) co_return QString();
  // A running refresh is joined even if the current token still looks good, since that token is
  // about to be replaced.
  if (session_->expiresWithin(kRefreshMarginSecs, nowSecs()) || refreshing_) {
    try {
      // Only AuthException is caught below; other errors, such as one from the transport, reach
      // the caller.
      const Session session = co_await refreshWith(session_->refreshToken);
      co_return session.accessToken;
    } catch (const AuthException&) {
      // Signed out by the refusal, or the service failed: go on with whatever is left.
    }
  }
  // After a refusal session_ is gone and the result is empty; after a server failure the old token
  // is still returned, which may have some time left.
  co_return session_ ? session_->accessToken : QString();
}

QCoro::Task<void> AuthClient::signOut(SignOutScope scope) {
  // Copied first, because dropSession() below clears the session while the logout request still
  // needs its token.
  const std::optional<QString> token = session_ ? std::optional<QString>(session_->accessToken) : std::nullopt;
  // The local side is cleared before the server is asked, so the member is signed out here even if
  // the request fails. With the scope "others" this device keeps its session and verifier.
  if (scope != SignOutScope::others) {
    verifier_.reset();
    if (options_.verifierStore) options_.verifierStore->remove();
    dropSession(true);
  }
  // Nobody was signed in, so there is no session to end on the server.
  if (!token) co_return;
  try {
    co_await call("POST", QStringLiteral("logout"), authQuery(QStringLiteral("scope"), authScopeName(scope)), std::nullopt,
                  *token);
  } catch (const AuthException& e) {
    // An expired token or a user that is gone: the session is over on the server too.
    const QString status = e.statusCode.value_or(QString());
    // Other failures, such as a 500, still reach the caller, although the local session may
    // already be gone by then.
    if (status != QLatin1String("401") && status != QLatin1String("403") && status != QLatin1String("404")) throw;
  }
}

}  // namespace pobi
