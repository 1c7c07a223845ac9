#pragma once
// What the device remembers about signing in, device-wide: whether anybody ever signed in here,
// who signed in last and how (for the welcome-back face), and why the app last threw the member
// out (explained once on the next sign-in screen). No secret is kept: an identifier and a first
// name, never a password or a token.

#include "platform/backend/session.h"
#include "platform/prefs/prefs.h"
#include "platform/state/provider.h"

#include <QString>

#include <optional>
#include <variant>

namespace app {

enum class SignInWay { password, google, apple };
[[nodiscard]] QString signInWayName(SignInWay way);
[[nodiscard]] std::optional<SignInWay> signInWayFrom(const QString& name);

inline constexpr const char* kLastSignInKey = "last_sign_in";
inline constexpr const char* kSignedInBeforeKey = "signed_in_before";

struct LastSignIn {
  QString name;        // the first name, possibly empty
  SignInWay way = SignInWay::password;
  QString identifier;  // phone (international form), username or e-mail; empty for google and apple
  bool isPhone = false;
  bool operator==(const LastSignIn&) const = default;
  // "LastSignIn(password, + 44 •• ••• 0123)": a phone is masked.
  [[nodiscard]] QString toString() const;
};

// The stored memory with the authentication user it describes.
struct StoredSignIn {
  LastSignIn sign;
  std::optional<QString> uid;
};

// None for no text, bad JSON, a field of the wrong type or an unknown way.
[[nodiscard]] std::optional<StoredSignIn> readLastSignIn(const std::optional<QString>& raw);

[[nodiscard]] std::optional<LastSignIn> lastSignIn(const pobi::Prefs& prefs);
[[nodiscard]] bool signedInBefore(const pobi::Prefs& prefs);
void rememberSignedIn(pobi::Prefs& prefs);
void rememberLastSignIn(pobi::Prefs& prefs, const LastSignIn& sign, const QString& uid);
void forgetLastSignIn(pobi::Prefs& prefs);
[[nodiscard]] std::optional<QString> forcedSignOutReason(const pobi::Prefs& prefs);
void rememberForcedSignOut(pobi::Prefs& prefs, const QString& reason);
void forgetForcedSignOut(pobi::Prefs& prefs);

// The memory of a user: the way (guessed from the account when none), the identifier that way uses
// and the first name (the profile's, else the metadata's).
[[nodiscard]] LastSignIn lastSignInFor(const pobi::AuthUser& user, std::optional<SignInWay> way,
                                       const std::optional<QString>& profileName);
// The trimmed text up to its first white space.
[[nodiscard]] QString firstWord(const std::optional<QString>& text);
// "+44 •• ••• 0123": the calling code and the last four digits.
[[nodiscard]] QString maskedPhone(const QString& phone);

// The way of the sign-in made since this container was created; code sign-ins leave it alone.
class DoorUsed : public pobi::Notifier<std::optional<SignInWay>> {
 public:
  std::optional<SignInWay> build() override { return std::nullopt; }
  void set(SignInWay way) { setState(way); }
};
inline const pobi::NotifierProvider<DoorUsed> doorUsedProvider{QStringLiteral("doorUsedProvider")};

// How the member left the first-run introduction of the sign-in screen.
enum class WelcomeExit { started, returning };
class WelcomeExitNotifier : public pobi::Notifier<std::optional<WelcomeExit>> {
 public:
  std::optional<WelcomeExit> build() override { return std::nullopt; }
  void set(WelcomeExit exit) { setState(exit); }
  void reopen() { setState(std::nullopt); }
};
inline const pobi::NotifierProvider<WelcomeExitNotifier> welcomeExitProvider{QStringLiteral("welcomeExitProvider")};

// Decides, from the memory stored for this user, what to store now. `restored`: the session was
// there when the recorder started and no sign-in was made since. None: nothing to write.
[[nodiscard]] std::optional<LastSignIn> signInToRemember(const LastSignIn& fresh,
                                                         const std::optional<StoredSignIn>& stored,
                                                         const pobi::AuthUser& user, bool restored);

// Keeps "last_sign_in" up to date with the session, the profile's name and the door used. Kept alive
// by the app root for the container's lifetime.
std::monostate runLastSignInRecorder(pobi::Ref& ref);
inline const pobi::Provider<std::monostate> lastSignInRecorderProvider{QStringLiteral("lastSignInRecorderProvider"),
                                                                       runLastSignInRecorder};

}  // namespace app
