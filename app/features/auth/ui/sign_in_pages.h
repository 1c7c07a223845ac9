#pragma once
// The pages behind the sign-in screen: the password page, the code page, the forgotten-password page
// and the new-password screen.

#include "app/core/auth/login_id.h"
#include "app/core/auth/phone_number.h"
#include "app/features/auth/logic/password_tries.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <optional>

namespace pobi {
class ProviderContainer;
}

namespace app {

class AuthErrorLine;
class AuthIdentityChip;
class AuthScaffold;
class GlassSheetButton;
class OtpCodeField;
class PasswordBox;
class PasswordRules;
class PhoneNumberField;
class AuthTextDoor;
class TextController;
class StyledText;

// Closes the page that holds `w`, when it is a pushed page.
void closeAuthPage(QWidget* w);

class PasswordPage : public QWidget {
  Q_OBJECT
 public:
  PasswordPage(pobi::ProviderContainer& container, LoginId id, QString shown, QWidget* parent = nullptr);
  QCoro::Task<void> submit();

 private:
  void refresh();

  pobi::ProviderContainer& container_;
  LoginId id_;
  TextController* password_;
  PasswordBox* box_;
  AuthTextDoor* forgot_;
  AuthIdentityChip* chip_;
  AuthErrorLine* errorLine_;
  GlassSheetButton* submit_;
  AuthScaffold* frame_;
  bool busy_ = false;
  std::optional<QString> error_;
  QString lastPassword_;
  PasswordTries tries_;
};

struct CodePageArgs {
  bool create = false;
  bool firstTime = false;
  QString identifier;  // "+" and digits, or an e-mail address
  bool isPhone = false;
};

class CodePage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLockSeconds = 60;
  CodePage(pobi::ProviderContainer& container, CodePageArgs args, QWidget* parent = nullptr);

  QCoro::Task<void> verify(QString code);
  QCoro::Task<void> resend();
  [[nodiscard]] int lockSeconds() const { return lockSeconds_; }
  [[nodiscard]] OtpCodeField* codeField() const { return field_; }

 private:
  void lock(bool boxes);
  void tick();
  void refresh();
  void rebuildResend();

  pobi::ProviderContainer& container_;
  CodePageArgs args_;
  TextController* code_;
  OtpCodeField* field_;
  AuthErrorLine* errorLine_;
  QWidget* waitCard_;
  StyledText* waitText_;
  QWidget* resendSlot_;
  QWidget* resendButton_ = nullptr;
  QWidget* busyView_;
  QWidget* firstTimeLine_ = nullptr;
  QWidget* change_;
  bool busy_ = false;
  int resendRound_ = 0;
  std::optional<QString> error_;
  std::optional<QString> wrongCode_;
  int lockSeconds_ = 0;
  bool boxesLocked_ = true;
  QTimer lockTimer_;
};

class ForgotPasswordPage : public QWidget {
  Q_OBJECT
 public:
  ForgotPasswordPage(pobi::ProviderContainer& container, LoginId id, QWidget* parent = nullptr);

  QCoro::Task<void> sendToAddress();
  QCoro::Task<void> sendToNumber();

 private:
  enum class Face { address, number, username };
  QCoro::Task<void> askThenText(QString number);
  QCoro::Task<void> openCode(CodePageArgs args);
  void refuse(std::optional<QString> box, std::optional<QString> field = {});
  void clearNumberErrors();
  void refresh();

  pobi::ProviderContainer& container_;
  LoginId id_;
  Face face_;
  TextController* address_ = nullptr;
  TextController* number_ = nullptr;
  PhoneCountry country_;
  std::optional<PhoneCountry> betterCountry_;
  bool busy_ = false;
  std::optional<QString> fieldError_;
  std::optional<QString> error_;
  QString lastNumber_;
  QWidget* addressEdit_ = nullptr;
  PhoneNumberField* numberField_ = nullptr;
  QWidget* switchSlot_ = nullptr;
  AuthErrorLine* errorLine_ = nullptr;
  GlassSheetButton* send_ = nullptr;
};

class NewPasswordScreen : public QWidget {
  Q_OBJECT
 public:
  explicit NewPasswordScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);

  QCoro::Task<void> save();
  QCoro::Task<void> signOut();

 private:
  void typedEither();
  void refresh();
  [[nodiscard]] std::optional<QString> lengthRule() const;
  [[nodiscard]] std::optional<QString> matchRule() const;

  pobi::ProviderContainer& container_;
  TextController* password_;
  TextController* again_;
  PasswordBox* first_;
  PasswordBox* second_;
  PasswordRules* rules_;
  AuthErrorLine* errorLine_;
  GlassSheetButton* save_;
  AuthTextDoor* out_;
  AuthScaffold* frame_;
  bool busy_ = false;
  bool resetWording_ = false;
  bool mismatchShown_ = false;
  std::optional<QString> error_;
  std::optional<QString> lengthError_;
  std::optional<QString> matchError_;
};

}  // namespace app
