/*
 * Declares the sign-in widgets, each of which takes a reference to the provider container and
 * keeps bare pointers to the text controllers and child widgets it works with. The pages share one
 * shape: private build() and refresh() for the view, public coroutines for the user's actions, and
 * busy_ and error_ as state that lasts between them. CodePageArgs is the hand-over to the code
 * page, and the forgotten-password page takes the same struct in openCode(). No page owns the
 * container, so it must outlive them all.
 */
#pragma once
// The pages behind the sign-in screen: the password page, the code page, the forgotten-password page
// and the new-password screen.

#include "app/core/auth/login_id.h"
#include "app/core/auth/phone_number.h"
#include "app/features/auth/logic/password_tries.h"
#include "app/features/auth/ui/sign_in_kit.h"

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

// Forward declarations are enough because the pages keep only pointers to these types; a source
// file that uses their members must include their headers.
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

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void build();
  void refresh();

  pobi::ProviderContainer& container_;
  LoginId id_;
  QString shown_;
  // Has no default value, unlike the widget pointers below, so the constructor must set it before
  // anything reads it.
  TextController* password_;
  PasswordBox* box_ = nullptr;
  AuthTextDoor* forgot_ = nullptr;
  AuthIdentityChip* chip_ = nullptr;
  AuthErrorLine* errorLine_ = nullptr;
  GlassSheetButton* submit_ = nullptr;
  AuthScaffold* frame_ = nullptr;
  bool busy_ = false;
  ShownWords error_;
  QString lastPassword_;
  PasswordTries tries_;
};

// Each flag has a default, so a caller sets just what differs. A phone number in identifier needs
// isPhone set to true with it, since the default is false.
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

  // Takes the code by value: the coroutine frame keeps its own copy, where a reference could
  // dangle once the task suspends.
  QCoro::Task<void> verify(QString code);
  QCoro::Task<void> resend();
  [[nodiscard]] int lockSeconds() const { return lockSeconds_; }
  [[nodiscard]] OtpCodeField* codeField() const { return field_; }

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void build();
  void lock(bool boxes);
  void tick();
  void refresh();
  void rebuildResend();

  pobi::ProviderContainer& container_;
  CodePageArgs args_;
  TextController* code_;
  OtpCodeField* field_ = nullptr;
  AuthErrorLine* errorLine_ = nullptr;
  QWidget* waitCard_ = nullptr;
  StyledText* waitText_ = nullptr;
  QWidget* resendSlot_ = nullptr;
  QWidget* resendButton_ = nullptr;
  QWidget* busyView_ = nullptr;
  QWidget* firstTimeLine_ = nullptr;
  QWidget* change_ = nullptr;
  bool busy_ = false;
  int resendRound_ = 0;
  ShownWords error_;
  std::optional<QString> wrongCode_;
  int lockSeconds_ = 0;
  // Starts true although lockSeconds_ starts at 0, so this flag must not be read by itself as a
  // running countdown.
  bool boxesLocked_ = true;
  // Held by value, so it is destroyed with the page and cannot fire afterwards.
  QTimer lockTimer_;
};

class ForgotPasswordPage : public QWidget {
  Q_OBJECT
 public:
  ForgotPasswordPage(pobi::ProviderContainer& container, LoginId id, QWidget* parent = nullptr);

  QCoro::Task<void> sendToAddress();
  QCoro::Task<void> sendToNumber();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  enum class Face { address, number, username };
  void build();
  QCoro::Task<void> askThenText(QString number);
  QCoro::Task<void> openCode(CodePageArgs args);
  void refuse(ShownWords box, ShownWords field = {});
  void clearNumberErrors();
  void refresh();

  pobi::ProviderContainer& container_;
  LoginId id_;
  // Has no default value, so the constructor must choose it.
  Face face_;
  TextController* address_ = nullptr;
  TextController* number_ = nullptr;
  PhoneCountry country_;
  std::optional<PhoneCountry> betterCountry_;
  bool busy_ = false;
  ShownWords fieldError_;
  ShownWords error_;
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
  ~NewPasswordScreen() override;

  QCoro::Task<void> save();
  QCoro::Task<void> signOut();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void build();
  void typedEither();
  void refresh();
  [[nodiscard]] std::optional<QString> lengthRule() const;
  [[nodiscard]] std::optional<QString> matchRule() const;

  pobi::ProviderContainer& container_;
  TextController* password_;
  TextController* again_;
  PasswordBox* first_ = nullptr;
  PasswordBox* second_ = nullptr;
  PasswordRules* rules_ = nullptr;
  AuthErrorLine* errorLine_ = nullptr;
  GlassSheetButton* save_ = nullptr;
  AuthTextDoor* out_ = nullptr;
  AuthScaffold* frame_ = nullptr;
  bool busy_ = false;
  bool resetWording_ = false;
  bool mismatchShown_ = false;
  ShownWords error_;
  // The rules found broken at the last check, shown until the field is typed in again.
  bool lengthBroken_ = false;
  bool matchBroken_ = false;
  // Destroying this handle does not disconnect it in Qt; the link ends through disconnect() or
  // when the sender or receiver is destroyed.
  QMetaObject::Connection focusLink_;
};

}  // namespace app
