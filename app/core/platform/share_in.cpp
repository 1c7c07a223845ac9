/*
 * Carries shares between the app and its host over one channel name, used for method calls and for
 * events. Method calls go out through call, which stops phone-only methods when no phone is set
 * and turns a missing handler into an empty QVariant. The methods above it drop that answer or
 * check its type, so an empty one becomes nullopt, false or an empty list. personIs remembers who
 * is signed in and uses the same calls to remove what belongs to someone else.
 */
#include "app/core/platform/share_in.h"

namespace app {

namespace {

QString channelName() { return QString::fromLatin1(pobi::channel::kShareIn); }

SharePhone builtFor() {
#if defined(Q_OS_IOS)
  return SharePhone::ios;
#elif defined(Q_OS_ANDROID)
  return SharePhone::android;
#else
  return SharePhone::none;
#endif
}

// What the desktop's host answers for the files handed to this program; everything else only a phone
// has.
bool desktopAnswers(const QString& method) {
  return method == QLatin1String("take") || method == QLatin1String("done") || method == QLatin1String("leftovers");
}

// The type is checked first because QVariant would also turn a number into text. An empty string
// still counts as an answer.
std::optional<QString> textOf(const QVariant& answer) {
  if (answer.typeId() != QMetaType::QString) return std::nullopt;
  return answer.toString();
}

}  // namespace

ShareInPlatform::ShareInPlatform(SharePhone phone) : phone_(phone) {}

ShareInPlatform& ShareInPlatform::instance() {
  static ShareInPlatform platform(builtFor());
  return platform;
}

bool ShareInPlatform::active() const {
  // Looks only for a registered handler of "take"; nothing is sent and no share is used up.
  return pobi::Channels::instance().hasMethodHandler(channelName(), QStringLiteral("take"));
}

QCoro::Task<QVariant> ShareInPlatform::call(QString method, QVariant args) {
  // Without a phone a phone's call answers nothing and never reaches the channel.
  if (!isPhone() && !desktopAnswers(method)) co_return QVariant();
  try {
    auto calling = pobi::Channels::instance().invokeMethod(channelName(), method, args);
    co_return co_await std::move(calling);
  } catch (const pobi::MissingPlugin&) {
    co_return QVariant();
  }
}

QCoro::Task<void> ShareInPlatform::tell(QString method, QVariant args) {
  auto calling = call(std::move(method), std::move(args));
  // The answer is dropped, but the wait stays so that a failure reaches the caller.
  co_await std::move(calling);
}

QCoro::Task<std::optional<QString>> ShareInPlatform::askText(QString method) {
  auto calling = call(std::move(method));
  const QVariant answer = co_await std::move(calling);
  co_return textOf(answer);
}

QCoro::Task<std::optional<ShareTake>> ShareInPlatform::take() {
  auto calling = call(QStringLiteral("take"));
  const QVariant answer = co_await std::move(calling);
  co_return ShareTake::fromPlatform(answer);
}

QCoro::Task<void> ShareInPlatform::done(QString folder) {
  // The argument map is built before this returns, so the task does not depend on the parameter of
  // this plain function.
  return tell(QStringLiteral("done"), QVariantMap{{QStringLiteral("folder"), folder}});
}

QCoro::Task<QVariantList> ShareInPlatform::leftovers() {
  auto calling = call(QStringLiteral("leftovers"));
  const QVariant answer = co_await std::move(calling);
  // An empty answer, or one that is no list, gives an empty list here.
  co_return answer.toList();
}

QCoro::Task<std::optional<QString>> ShareInPlatform::takeInbox() { return askText(QStringLiteral("takeInbox")); }

QCoro::Task<void> ShareInPlatform::finishInbox(QString id) {
  return tell(QStringLiteral("finishInbox"), QVariantMap{{QStringLiteral("id"), id}});
}

QCoro::Task<void> ShareInPlatform::writeChats(std::optional<QString> json) {
  // None is sent as a "json" entry holding an empty value, so the key is present either way.
  const QVariant text = json ? QVariant(*json) : QVariant();
  return tell(QStringLiteral("writeChats"), QVariantMap{{QStringLiteral("json"), text}});
}

QCoro::Task<void> ShareInPlatform::suggest(QString chatId, QString initials, bool isGroup, QString title) {
  // iOS donates a conversation; Android pushes a dynamic shortcut.
  const QString method = phone_ == SharePhone::ios ? QStringLiteral("donate") : QStringLiteral("pushShortcut");
  return tell(method, QVariantMap{{QStringLiteral("chatId"), chatId},
                                  {QStringLiteral("title"), title},
                                  {QStringLiteral("initials"), initials},
                                  {QStringLiteral("isGroup"), isGroup}});
}

QCoro::Task<void> ShareInPlatform::forgetSuggestion(QString chatId) {
  return tell(QStringLiteral("forgetSuggestion"), QVariantMap{{QStringLiteral("chatId"), chatId}});
}

QCoro::Task<void> ShareInPlatform::forgetSuggestions() { return tell(QStringLiteral("forgetSuggestions")); }

QCoro::Task<std::optional<QString>> ShareInPlatform::accountUser() { return askText(QStringLiteral("accountUser")); }

QCoro::Task<void> ShareInPlatform::clearAccount() { return tell(QStringLiteral("clearAccount")); }

// Five strings in a row: the compiler will not notice two swapped arguments. The order here
// differs from the map below, which goes by key.
QCoro::Task<bool> ShareInPlatform::saveAccount(QString anonKey, QString functionUrl, QString key, QString sessionId,
                                               QString userId) {
  auto calling = call(QStringLiteral("saveAccount"), QVariantMap{{QStringLiteral("key"), key},
                                                                 {QStringLiteral("userId"), userId},
                                                                 {QStringLiteral("sessionId"), sessionId},
                                                                 {QStringLiteral("functionUrl"), functionUrl},
                                                                 {QStringLiteral("anonKey"), anonKey}});
  const QVariant answer = co_await std::move(calling);
  // Only a real Bool counts, since toBool would also accept a number or a text. A missing handler
  // therefore gives false.
  co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

QCoro::Task<std::optional<QString>> ShareInPlatform::deviceId() { return askText(QStringLiteral("deviceId")); }

QCoro::Task<void> ShareInPlatform::clearShared() { return tell(QStringLiteral("clearShared")); }

pobi::EventSubscription ShareInPlatform::listen(std::function<void()> arrivals, std::function<void()> arriving) {
  // Event texts other than these two are ignored, and so is an event whose callback is empty.
  return pobi::Channels::instance().listen(channelName(), {}, [arrivals, arriving](const QVariant& event) {
    const QString what = event.toString();
    if (what == QLatin1String("arrivals") && arrivals) arrivals();
    else if (what == QLatin1String("arriving") && arriving) arriving();
  });
}

QCoro::Task<void> ShareInPlatform::personIs(std::optional<QString> memberId) {
  // Signing out after someone is a change; signing in after nobody is not. Noted before the first wait,
  // so calls that overlap see the persons in their order.
  const bool changed = personKnown_ ? (person_ && person_ != memberId) : !memberId;
  personKnown_ = true;
  person_ = memberId;
  // The person is noted on the desktop too, so person() works there; only the clean-up needs a
  // phone.
  if (!isPhone()) co_return;
  try {
    if (phone_ == SharePhone::ios) {
      if (changed) {
        auto clearing = clearAccount();
        co_await std::move(clearing);
        co_return;
      }
      // Nobody after nobody: there is no member to compare the account with.
      if (!memberId) co_return;
      // No change was seen in this run, but the phone may still keep an account from an earlier
      // one, so its owner is compared. For member "u1", "u1/s/1700" stays and "u12/s/1700" is
      // cleared.
      auto reading = accountUser();
      const std::optional<QString> account = co_await std::move(reading);
      // The slash belongs to the prefix: an id that merely begins with this one is another person.
      if (account && !account->startsWith(*memberId + QLatin1Char('/'))) {
        auto clearing = clearAccount();
        co_await std::move(clearing);
      }
    } else if (changed) {
      auto forgetting = forgetSuggestions();
      co_await std::move(forgetting);
    }
  } catch (...) {
  }
}

}  // namespace app
