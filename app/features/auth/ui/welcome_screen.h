#pragma once
// The first run of a signed-in member who is in no organisation yet: which way in, their name, then
// the new organisation's name or an invite code and its confirmation. It never navigates: a created
// or joined organisation reloads the profile and the route guard moves the member on.

#include "app/core/orgs/create_org.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/features/auth/ui/sign_in_kit.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace pobi {
class Prefs;
}

namespace app {

class AuthErrorLine;
class AuthField;
class AuthScaffold;
class BoundLineEdit;
class GlassSheetButton;
class InviteCodeField;
class TextController;

class WelcomeScreen : public QWidget {
  Q_OBJECT
 public:
  enum class Step { way, name, code, org };
  static constexpr int kNameMax = 60;
  static constexpr int kOrgMax = 80;

  explicit WelcomeScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  ~WelcomeScreen() override;

  [[nodiscard]] Step step() const { return step_; }
  [[nodiscard]] bool joining() const { return joining_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] bool codeInvalid() const { return codeInvalid_; }
  [[nodiscard]] std::optional<QString> error() const { return wordsIn(error_, this); }
  [[nodiscard]] const QString& requestId() const { return requestId_; }
  [[nodiscard]] AuthScaffold* page() const;

  // The name and organisation rules: the message, or none when the text passes.
  [[nodiscard]] static std::optional<QString> nameRule(const QString& name);
  [[nodiscard]] static std::optional<QString> orgRule(const QString& name);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void go(Step step);
  void choose(bool joining);
  QCoro::Task<void> chooseCreate();
  QCoro::Task<void> saveName();
  QCoro::Task<void> peekCode();
  // A whole, unrefused code while nothing is under way: the continue button and Enter send it.
  [[nodiscard]] bool codeReady() const;
  void continueWithCode();
  QCoro::Task<void> openJoinSheet(InvitePeek peek);
  QCoro::Task<bool> join();
  QCoro::Task<void> create();
  QCoro::Task<void> signOut();
  void revealCodeError();
  void codeChanged();
  void mark(bool created);
  void back();

  void build();
  void refresh();
  QWidget* wayStep();
  // The name and organisation steps: one labelled text box under its rule, with the characters left.
  struct TextStep {
    TextController* controller;
    int max;
    QString key;
    QString label;
    LumoGlyph glyph;
    std::optional<QString>* error;
    std::optional<QString> (*rule)(const QString&);
    Step step;
    std::function<void()> submit;
    QString buttonKey;
    QString title;
    QString subtitle;
    bool focus;
  };
  QWidget* textStep(const TextStep& at);
  QWidget* nameStep();
  QWidget* codeStep();
  QWidget* orgStep();
  void setError(ShownWords error);

  pobi::ProviderContainer& container_;
  QStackedLayout* stack_;
  Step step_ = Step::way;
  bool joining_ = false;
  bool busy_ = false;
  bool codeInvalid_ = false;
  std::optional<InvitePeek> peek_;
  ShownWords error_;
  std::optional<QString> nameError_;
  std::optional<QString> orgError_;
  TextController* name_;
  TextController* orgName_;
  TextController* code_;
  QString lastCode_;
  QString requestId_;
  OneAtATime chooser_;
  bool checkCodeAgain_ = false;
  bool rewording_ = false;  // the step made again in the words of a new language

  // The views of the step shown.
  QPointer<AuthScaffold> page_;
  QPointer<AuthField> field_;
  QPointer<BoundLineEdit> edit_;
  QPointer<InviteCodeField> codeField_;
  QPointer<AuthErrorLine> errorLine_;
  QPointer<GlassSheetButton> main_;
  QPointer<QWidget> pasteSlot_;
  QPointer<QWidget> privacy_;
};

}  // namespace app
