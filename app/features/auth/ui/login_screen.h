#pragma once
// The front door: the welcome intro on a fresh device, the sign-in face (a mobile number or a
// username) and the welcome-back face for the account remembered on this device.

#include "app/core/auth/login_id.h"
#include "app/core/auth/phone_number.h"
#include "app/core/auth/sign_in_memory.h"
#include "app/features/auth/logic/password_tries.h"
#include "app/features/auth/ui/sign_in_kit.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class TextController;
class AuthScaffold;
class AuthErrorLine;
class GlassSheetButton;
class PhoneNumberField;
class PasswordBox;
class AuthTextDoor;
class AuthField;

enum class DoorGreeting { newHere, returning, neutral };

// The welcome intro shown on a fresh device: (get started, I have an account) -> its page. Until
// one is set the sign-in face stands in for it.
using WelcomeIntroBuilder = std::function<QWidget*(std::function<void()> onGetStarted, std::function<void()> onHaveAccount)>;
void setWelcomeIntroBuilder(WelcomeIntroBuilder builder);

class LoginScreen : public QWidget {
  Q_OBJECT
 public:
  enum class Face { intro, signIn, welcomeBack };
  explicit LoginScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  ~LoginScreen() override;

  [[nodiscard]] Face face() const { return face_; }
  [[nodiscard]] DoorGreeting greeting() const;
  // A remembered sign-in the welcome-back face can offer.
  [[nodiscard]] static bool usable(const std::optional<LastSignIn>& last);
  // The identifier a remembered sign-in signs in with.
  [[nodiscard]] static LoginId idOf(const LastSignIn& last);

  QCoro::Task<void> continueSignIn();
  QCoro::Task<void> signInRemembered();
  void useAnother(bool flag);
  void switchMode();

 private:
  struct Typed {
    LoginId id;
    QString shown;
  };
  void render();
  // `again`: the same face in other words, without its entrance.
  void buildFace(bool again);
  void refresh();
  void clearErrors();
  void typed();
  [[nodiscard]] bool ready() const;
  [[nodiscard]] std::optional<Typed> typedId() const;
  [[nodiscard]] bool backShown() const;
  void goBack();
  void open(QWidget* page, const QString& name);
  [[nodiscard]] std::optional<LastSignIn> remembered() const;

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_;
  TextController* phone_;
  TextController* username_;
  TextController* password_;
  bool usingAnother_ = false;
  bool moved_ = false;
  PhoneCountry country_;
  bool usernameMode_ = false;
  bool busy_ = false;
  std::optional<QString> forcedReason_;
  bool offline_ = false;
  ShownWords fieldError_;
  ShownWords error_;
  QString lastPassword_;
  QString lastTyped_;
  PasswordTries tries_;

  Face face_ = Face::signIn;
  QString builtKey_;
  QString builtLanguage_;
  QStackedLayout* stack_;
  QPointer<QWidget> current_;
  // The pieces of the face on show.
  AuthScaffold* frame_ = nullptr;
  PhoneNumberField* phoneField_ = nullptr;
  AuthField* usernameField_ = nullptr;
  QWidget* usernameEdit_ = nullptr;
  QWidget* suggestion_ = nullptr;
  AuthTextDoor* modeLink_ = nullptr;
  QWidget* offlineCard_ = nullptr;
  AuthErrorLine* errorLine_ = nullptr;
  GlassSheetButton* main_ = nullptr;
  QWidget* socialFoot_ = nullptr;
  PasswordBox* passwordBox_ = nullptr;
  AuthTextDoor* forgot_ = nullptr;
  AuthTextDoor* other_ = nullptr;
};

}  // namespace app
