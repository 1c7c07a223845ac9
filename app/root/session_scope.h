#pragma once
// One provider container per signed-in member: signing out, a change to another member and every
// restart build a fresh one; a first sign-in from signed out keeps the one there is (the session
// reset clears it instead).

#include "platform/async/stream.h"
#include "platform/prefs/prefs.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class SessionRestart;

class SessionScope : public QWidget {
  Q_OBJECT
 public:
  // Given the container key (the generation), builds the subtree that holds the container.
  using Builder = std::function<QWidget*(int key)>;

  // prefs may be null (no sign-in memory is kept then).
  SessionScope(SessionRestart* restart, pobi::Stream<std::optional<QString>> userIds,
               std::optional<QString> initialUserId, Builder builder, pobi::Prefs* prefs,
               QWidget* parent = nullptr);

  [[nodiscard]] int generation() const { return generation_; }
  [[nodiscard]] QWidget* child() const { return child_; }

 private:
  void onUserId(const std::optional<QString>& id);
  // Rebuilds on a later turn of the event loop: the request may come from code running inside the
  // container being replaced. Several requests in one turn give one rebuild.
  void bump();
  void rebuild();
  void rememberSignIn(bool forgetReason);

  Builder builder_;
  QPointer<pobi::Prefs> prefs_;
  std::optional<QString> last_;
  int generation_ = 0;
  bool bumpQueued_ = false;
  QPointer<QWidget> child_;
  pobi::StreamSubscription userIdsSub_;
};

}  // namespace app
