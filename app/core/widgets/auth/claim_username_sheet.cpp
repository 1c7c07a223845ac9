/*
 * Drives one sheet that either claims a first username or renames an existing one, depending on
 * whether a current name was passed in. Each edit goes through onName, which sets state_ and, for
 * a valid new name, starts a delayed lookup whose answer check stores later. The state line, the
 * tick and the save button are derived in refresh from state_, busy_ and the two password texts,
 * so code that changes one of these must call refresh afterwards. save sends the name, then either
 * closes the sheet with true or shows the failure and lets the member try again.
 */
#include "app/core/widgets/auth/claim_username_sheet.h"

#include "app/core/auth/auth_repository.h"
#include "app/core/auth/login_id.h"
#include "app/core/auth/username_claim_rules.h"
#include "app/core/data/providers_of.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/fields/text_controller.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/tick_row.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

// The order of the tests matters: the current name is recognised before validity is judged, so a
// member whose present name fails isValidUsername still gets same, not invalid. With current
// "mira", a text that normalises to "mira" gives same, one that normalises to nothing gives empty,
// and another valid name gives checking.
NameState nameStateFor(const QString& typed, const std::optional<QString>& current) {
  const QString name = normaliseUsername(typed);
  if (name.isEmpty()) return NameState::empty;
  if (current && name == *current) return NameState::same;
  return isValidUsername(name) ? NameState::checking : NameState::invalid;
}

// unknown counts as ready so that a failed lookup does not block saving; the save itself can still
// come back with ClaimFailure::taken.
bool claimNameReady(NameState state) { return state == NameState::available || state == NameState::unknown; }

namespace {

class ClaimUsernameSheet : public QWidget {
 public:
  ClaimUsernameSheet(std::optional<QString> current, pobi::ProviderContainer& container)
      : current_(std::move(current)), container_(&container) {
    setObjectName(QStringLiteral("claim-username-sheet"));
    const AppLocalizations& t = uiTexts(this);
    const bool renaming = current_.has_value();
    // A password is asked for only on a first claim by an account that has none. The answer is
    // fixed here for the life of the sheet: it decides whether the password fields exist, what
    // refresh requires and whether save passes a password.
    needsPassword_ = !renaming && !container.read(authRepositoryProvider).hasPassword();
    // Renaming starts at same because the field is prefilled with the current name, so the save
    // button has no handler until a different name is typed.
    state_ = renaming ? NameState::same : NameState::empty;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    GlassSheetHeader::Options header;
    header.title = renaming ? t.usernameRenameTitle() : t.usernameClaimTitle();
    header.subtitle = renaming ? t.usernameRenameBody()
                               : (needsPassword_ ? t.usernameClaimBody() : t.usernameClaimBodyKeepPassword());
    header.closeKey = QStringLiteral("claim-close");
    col->addWidget(new GlassSheetHeader(header));
    col->addSpacing(16);
    GlassPlainField::Options name;
    name.hint = &AppLocalizations::profileUsernameLabel;
    name.fieldKey = QStringLiteral("claim-username");
    name.maxLength = 32;
    name.capitalization = Capitalization::none;
    name.keyboard = KeyboardKind::text;
    name.autofocus = true;
    name.initial = current_.value_or(QString());
    name.onChanged = [this](const QString& text) { onName(text); };
    nameField_ = new GlassPlainField(name);
    col->addWidget(nameField_);
    stateLine_ = new QWidget;
    stateLine_->setObjectName(QStringLiteral("claim-username-state"));
    stateLine_->setMinimumHeight(24);
    auto* stateRow = new QHBoxLayout(stateLine_);
    stateRow->setContentsMargins(4, 4, 4, 0);
    stateRow->setSpacing(6);
    tick_ = new LumoIcon(LumoGlyph::tickBold, 15, AppTheme::colors().accent);
    tick_->setObjectName(QStringLiteral("claim-username-tick"));
    stateRow->addWidget(tick_);
    // The style is a callback that reads state_, so the colour follows the state without being set
    // anywhere else. The states not named here fall to the accent colour, but of those only
    // available has a text to show.
    stateText_ = new StyledText({}, [this] {
      const bool bad = state_ == NameState::invalid || state_ == NameState::taken;
      const bool grey = state_ == NameState::checking;
      return AppType::style(500, 13.5, bad ? AppTheme::colors().danger : (grey ? AppTheme::colors().muted : AppTheme::colors().accent));
    });
    stateRow->addWidget(stateText_, 1);
    col->addWidget(stateLine_);
    if (needsPassword_) {
      // Each password field copies its text into a controller, and refresh, save and PasswordRules
      // read that controller, so the sheet keeps no pointer to the fields themselves.
      auto field = [this](UiWords hint, const QString& key, TextController* into) {
        GlassPlainField::Options o;
        o.hint = hint;
        o.fieldKey = key;
        o.obscure = true;
        o.capitalization = Capitalization::none;
        o.onChanged = [this, into](const QString& text) {
          into->setText(text);
          refresh();
        };
        return new GlassPlainField(o);
      };
      col->addSpacing(8);
      col->addWidget(field(&AppLocalizations::loginPassword, QStringLiteral("claim-password"), &password_));
      col->addSpacing(8);
      col->addWidget(field(&AppLocalizations::accountRepeatPassword, QStringLiteral("claim-password-repeat"), &repeat_));
      col->addWidget(new PasswordRules(&password_, &repeat_));
    }
    error_ = new StyledText({}, [] { return AppType::style(500, 14, AppTheme::colors().danger); });
    error_->setObjectName(QStringLiteral("claim-error"));
    error_->setContentsMargins(4, 8, 4, 0);
    col->addWidget(error_);
    col->addSpacing(18);
    button_ = new GlassSheetButton({});
    col->addWidget(button_);
    // Must come after stateText_, tick_, error_ and button_ exist, since refresh uses all four. It
    // also gives the button its first label, as it was created with empty options.
    refresh();
  }

  [[nodiscard]] NameState state() const { return state_; }

 private:
  QString typed() const { return nameField_->text(); }

  void onName(const QString& text) {
    const QString lower = text.toLower();
    if (lower != text) {
      auto* line = qobject_cast<QLineEdit*>(nameField_->entry());
      const int start = line ? line->selectionStart() : -1;
      // Read before setText, because replacing the text of a QLineEdit moves its cursor to the
      // end; a capital typed in the middle of a name would otherwise make the caret jump.
      const int pos = line ? line->cursorPosition() : 0;
      nameField_->setText(lower);
      if (line) {
        const int n = int(lower.size());
        if (start >= 0) line->setSelection(std::min(start, n), std::min(int(line->selectedText().size()), n));
        line->setCursorPosition(std::min(pos, n));
      }
      return;  // the text change comes back here with the lower-cased text
    }
    // An earlier lookup that has not started yet is dropped on each edit, so typing three letters
    // quickly leads to one lookup, for the final text.
    checkTimer_.cancel();
    const QString name = normaliseUsername(text);
    state_ = nameStateFor(text, current_);
    // A message from an earlier save goes as soon as the name changes; edits to the password
    // fields leave it standing.
    error_->setText({});
    refresh();
    if (state_ == NameState::checking)
      checkTimer_.start(pobi::Clock::instance(), 400, [this, name] { check(name); });
  }

  // Takes the name by value so that the coroutine keeps its own copy over the wait. Whatever the
  // lookup throws ends as unknown, so nothing escapes to the timer callback, which does not wait
  // for the result.
  QCoro::Task<void> check(QString name) {
    QPointer<ClaimUsernameSheet> self(this);
    NameState answer;
    try {
      const AuthRepository repo = container_->read(authRepositoryProvider);
      answer = co_await repo.usernameAvailable(name) ? NameState::available : NameState::taken;
    } catch (...) {
      answer = NameState::unknown;
    }
    // self is tested first because typed() reads a member of a sheet that may have been closed
    // meanwhile. If "mira" was asked about and the field now holds "mira2", the reply is dropped
    // and the state set by onName stands.
    if (!self || normaliseUsername(typed()) != name) co_return;  // an answer for an older text
    state_ = answer;
    refresh();
  }

  void refresh() {
    const AppLocalizations& t = uiTexts(this);
    QString line;
    switch (state_) {
      case NameState::invalid:
        line = usernameError(typed(), t).value_or(t.usernameCharset());
        break;
      case NameState::taken: line = t.usernameTaken(); break;
      case NameState::checking: line = t.usernameChecking(); break;
      case NameState::available: line = t.usernameAvailable(); break;
      default: break;
    }
    stateText_->setText(line);
    stateText_->update();
    tick_->setVisible(state_ == NameState::available);
    error_->setVisible(!error_->text().isEmpty());
    const bool nameReady = claimNameReady(state_);
    const bool passwordReady = !needsPassword_ || PasswordRules::allMet(password_.text(), repeat_.text());
    GlassSheetButton::Options o;
    o.label = current_ ? t.usernameRenameSave() : t.usernameClaimSave();
    o.primary = true;
    o.key = QStringLiteral("claim-save");
    if (busy_) o.busy = BusyVerb::save;
    // The handler is set only when nothing is missing. With a free name but unmet password rules,
    // onPressed stays empty and the reason asks for the password; with both missing, the name is
    // asked for first.
    if (!busy_ && nameReady && passwordReady) o.onPressed = [this] { save(); };
    if (!busy_ && !nameReady) o.reason = t.usernameClaimNeedName();
    else if (!busy_ && !passwordReady) o.reason = t.usernameClaimNeedPassword();
    button_->setOptions(o);
  }

  QCoro::Task<void> save() {
    const AppLocalizations& t = uiTexts(this);
    const QString name = normaliseUsername(typed());
    // Set before refresh so that the button loses its handler and a second press cannot start
    // another save. Only a failure resets it; after success the sheet closes with the button still
    // off.
    busy_ = true;
    error_->setText({});
    refresh();
    QPointer<ClaimUsernameSheet> self(this);
    std::exception_ptr other;
    // A ClaimUsernameException is an expected refusal and is only shown to the member; anything
    // else lands in other and is sent to crash reporting as well.
    std::optional<ClaimFailure> refused;
    try {
      const AuthRepository repo = container_->read(authRepositoryProvider);
      if (current_)
        co_await repo.renameUsername(name);
      else
        co_await repo.claimUsername(name, needsPassword_ ? std::optional(password_.text()) : std::nullopt);
    } catch (const ClaimUsernameException& e) {
      refused = e.failure;
    } catch (...) {
      other = std::current_exception();
    }
    if (!refused && !other) {
      AppHaptics::commit();
      if (!self) co_return;
      // The toast host and the text are fetched before popSheet, while the sheet is still in
      // place. When a navigator is found, the host is looked up from it rather than from the sheet
      // that is closing.
      pobi::Navigator* nav = pobi::Navigator::maybeOf(this);
      ToastHost* host = ToastHost::of(nav ? static_cast<QWidget*>(nav) : this);
      const QString done = current_ ? t.usernameRenamed() : t.usernameClaimed();
      popSheet(this, QVariant(true));
      AppFeedback::withMessenger(host, done, FeedbackKind::success);
      co_return;
    }
    AppHaptics::failure();
    if (other) CrashReporting::report(QStringLiteral("claim username"), other);
    if (!self) co_return;
    busy_ = false;
    if (other) {
      error_->setText(t.commonCouldNotSave(failureReason(t, other)));
    } else {
      switch (*refused) {
        case ClaimFailure::taken:
          // The name can be edited during the save, so taken is applied only if the field still
          // holds the name that was sent. It shows on the state line, not in error_.
          if (normaliseUsername(typed()) == name) state_ = NameState::taken;
          break;
        case ClaimFailure::hasEmail: error_->setText(t.usernameClaimHasEmail()); break;
        case ClaimFailure::hasUsername: error_->setText(t.usernameClaimHasUsername()); break;
        // Explains the name that was sent, which may differ from what the field holds by now.
        case ClaimFailure::invalid: error_->setText(usernameError(name, t).value_or(t.usernameCharset())); break;
        case ClaimFailure::weakPassword: error_->setText(t.accountPasswordTooShort()); break;
        case ClaimFailure::noUsername:
        case ClaimFailure::invalidName: error_->setText(t.commonCouldNotSave(t.authSomethingWrong())); break;
      }
    }
    refresh();
  }

  // Holds a value when renaming and none when claiming; the texts, the need for a password and the
  // repository call all follow from it.
  std::optional<QString> current_;
  // Borrowed, not owned: it must outlive the sheet, because each lookup and save reads the
  // repository from it afresh.
  pobi::ProviderContainer* container_;
  bool needsPassword_ = false;
  NameState state_;
  bool busy_ = false;
  GlassPlainField* nameField_;
  QWidget* stateLine_;
  LumoIcon* tick_;
  StyledText* stateText_;
  StyledText* error_;
  GlassSheetButton* button_;
  TextController password_, repeat_;
  pobi::Timer checkTimer_;
};

}  // namespace

// The providers are looked up from context because the sheet's constructor already reads them,
// before the sheet has a place in the widget tree.
QCoro::Task<std::optional<bool>> showClaimUsernameSheet(QWidget* context) {
  co_return co_await showLiquidGlassSheet<bool>(context, new ClaimUsernameSheet(std::nullopt, ProvidersOf::providers(context)));
}

QCoro::Task<std::optional<bool>> showRenameUsernameSheet(QWidget* context, QString currentUsername) {
  co_return co_await showLiquidGlassSheet<bool>(
      context, new ClaimUsernameSheet(std::move(currentUsername), ProvidersOf::providers(context)));
}

}  // namespace app
