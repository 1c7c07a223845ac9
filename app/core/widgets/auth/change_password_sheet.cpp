/*
 * Carries a password change from typed text to the backend and back to a message. Each edit is
 * copied into one of three text controllers and rebuilds the button's options from them, so its
 * press action and reason line follow the typed text. A press runs submit(), which gets the
 * gateway from the providers and awaits it. A refused current password comes back as
 * WrongPasswordException; other failures pass through and are shown as a could-not-save message.
 */
#include "app/core/widgets/auth/change_password_sheet.h"

#include "app/core/auth/password_gate.h"
#include "app/core/data/providers_of.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/fields/text_controller.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/tick_row.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"

#include <QPointer>
#include <QVBoxLayout>

namespace app {

QCoro::Task<void> SupabasePasswordGateway::changePassword(QString current, QString newPassword) {
  const auto user = client_->auth().currentUser();
  // Without an email there is nothing to sign in with, so this ends the same way as a refused
  // password.
  if (!user || !user->email() || user->email()->isEmpty()) throw WrongPasswordException();
  pobi::PasswordCredentials credentials;
  credentials.email = *user->email();
  credentials.password = current;
  try {
    co_await client_->auth().signInWithPassword(credentials);
  } catch (const pobi::AuthException& e) {
    // A refusal of the credentials; too many tries and outages keep their own sentence.
    const QString status = e.statusCode.value_or(QString());
    // A missing status became an empty string above, matches none of these and is rethrown, as is
    // "429".
    if (status == QLatin1String("400") || status == QLatin1String("401") || status == QLatin1String("422"))
      throw WrongPasswordException();
    throw;
  }
  // Outside the try block, so a 422 for the new password is not mistaken for a wrong current one.
  co_await client_->auth().updateUser(withPasswordFlag(newPassword));
}

bool changePasswordReady(const QString& current, const QString& next, const QString& repeat) {
  return !current.isEmpty() && PasswordRules::allMet(next, repeat);
}

// With current empty, next "a" gives true; three empty fields give false, so an untouched sheet
// shows no reason.
bool changePasswordNeedsCurrent(const QString& current, const QString& next, const QString& repeat) {
  return current.isEmpty() && (!next.isEmpty() || !repeat.isEmpty());
}

namespace {

class ChangePasswordSheet : public QWidget {
 public:
  ChangePasswordSheet() {
    setObjectName(QStringLiteral("change-password-sheet"));
    const AppLocalizations& t = uiTexts(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    GlassSheetHeader::Options header;
    header.title = t.accountChangePassword();
    header.closeKey = QStringLiteral("change-password-close");
    col->addWidget(new GlassSheetHeader(header));
    col->addSpacing(16);
    // The captured pointer is to a member of this sheet, and the text is stored before refresh()
    // because refresh() reads the controllers.
    auto field = [this](UiWords hint, const QString& key, TextController* into, bool autofocus) {
      GlassPlainField::Options o;
      o.hint = hint;
      o.fieldKey = key;
      o.obscure = true;
      o.autofocus = autofocus;
      o.capitalization = Capitalization::none;
      o.onChanged = [this, into](const QString& text) {
        into->setText(text);
        refresh();
      };
      return new GlassPlainField(o);
    };
    col->addWidget(field(&AppLocalizations::accountCurrentPassword,
                         QStringLiteral("change-password-current"), &current_, true));
    col->addSpacing(8);
    col->addWidget(field(&AppLocalizations::accountNewPassword, QStringLiteral("change-password-new"), &next_, false));
    col->addSpacing(8);
    col->addWidget(field(&AppLocalizations::accountRepeatPassword,
                         QStringLiteral("change-password-repeat"), &repeat_, false));
    col->addWidget(new PasswordRules(&next_, &repeat_));
    error_ = new StyledText({}, [] { return AppType::style(500, 14, AppTheme::colors().danger); });
    error_->setObjectName(QStringLiteral("change-password-error"));
    error_->setContentsMargins(4, 8, 4, 0);
    error_->hide();
    col->addWidget(error_);
    col->addSpacing(18);
    button_ = new GlassSheetButton({});
    col->addWidget(button_);
    refresh();
  }

 private:
  // Builds the options from scratch, so anything not set here is cleared. While busy, onPressed
  // stays unset, which keeps a second submit from starting.
  void refresh() {
    const AppLocalizations& t = uiTexts(this);
    GlassSheetButton::Options o;
    o.label = t.accountChangePassword();
    o.primary = true;
    o.key = QStringLiteral("change-password-save");
    if (busy_) o.busy = BusyVerb::save;
    if (!busy_ && changePasswordReady(current_.text(), next_.text(), repeat_.text())) o.onPressed = [this] { submit(); };
    if (changePasswordNeedsCurrent(current_.text(), next_.text(), repeat_.text())) o.reason = t.passwordEnterCurrent();
    button_->setOptions(o);
  }

  void showError(std::optional<QString> text) {
    error_->setText(text.value_or(QString()));
    error_->setVisible(text.has_value());
  }

  // Mismatch is tested before length: "abc" with "abd" reports the mismatch, "abc" twice reports
  // too short.
  QCoro::Task<void> submit() {
    const AppLocalizations& t = uiTexts(this);
    if (next_.text() != repeat_.text()) {
      showError(t.accountPasswordMismatch());
      co_return;
    }
    if (next_.text().size() < 8) {
      showError(t.accountPasswordTooShort());
      co_return;
    }
    busy_ = true;
    showError(std::nullopt);
    refresh();
    // The sheet can be destroyed while the gateway is awaited; this pointer then turns null, and
    // no member may be touched before it is checked.
    QPointer<ChangePasswordSheet> self(this);
    std::exception_ptr failure;
    bool wrong = false;
    try {
      std::shared_ptr<PasswordGateway> gateway = ProvidersOf::providers(this).read(passwordGatewayProvider);
      co_await gateway->changePassword(current_.text(), next_.text());
    } catch (const WrongPasswordException&) {
      wrong = true;
    } catch (...) {
      // Kept for later, so that the check of self comes before any error is shown.
      failure = std::current_exception();
    }
    if (!self) co_return;
    if (!wrong && !failure) {
      // busy_ stays true on success, so the button gets no press action again.
      AppFeedback::afterLeaving(this, t.accountPasswordChanged());
      co_return;
    }
    busy_ = false;
    // When wrong is set, failure is null, and failureReason is not called.
    showError(wrong ? t.accountPasswordWrong() : t.commonCouldNotSave(failureReason(t, failure)));
    refresh();
  }

  TextController current_, next_, repeat_;
  StyledText* error_;
  GlassSheetButton* button_;
  bool busy_ = false;
};

}  // namespace

// The sheet's result is dropped, so the caller cannot tell from it whether the password changed.
QCoro::Task<void> showChangePasswordSheet(QWidget* context) {
  co_await showLiquidGlassSheetResult(context, new ChangePasswordSheet);
}

}  // namespace app
