/*
 * Keeps one child subtree and replaces it when the member leaves or a restart is asked for. User
 * ids reach onUserId, which compares them with the last one; bump queues the replacement and
 * rebuild carries it out under the next generation number.
 */
#include "app/root/session_scope.h"

#include "app/core/session/session_restart.h"
#include "app/core/auth/sign_in_memory.h"

#include <QTimer>
#include <QVBoxLayout>

namespace app {

SessionScope::SessionScope(SessionRestart* restart, pobi::Stream<std::optional<QString>> userIds,
                           std::optional<QString> initialUserId, Builder builder, pobi::Prefs* prefs,
                           QWidget* parent)
    : QWidget(parent), builder_(std::move(builder)), prefs_(prefs), last_(std::move(initialUserId)) {
  setObjectName(QStringLiteral("session-scope"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (restart) connect(restart, &SessionRestart::restartRequested, this, &SessionScope::bump);
  if (last_) rememberSignIn(/*forgetReason=*/true);
  QPointer<SessionScope> self(this);
  userIdsSub_ = userIds.listen([self](const std::optional<QString>& id) {
    if (self) self->onUserId(id);
  });
  rebuild();
}

void SessionScope::onUserId(const std::optional<QString>& id) {
  // From A to B both are true; from none to A only arrived; from A to none only left. A repeated A
  // gives neither, so nothing is rebuilt.
  const bool left = last_ && id != last_;
  const bool arrived = id && id != last_;
  last_ = id;
  if (id) rememberSignIn(arrived);
  if (left) bump();
}

void SessionScope::bump() {
  if (bumpQueued_) return;
  bumpQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    bumpQueued_ = false;
    ++generation_;
    rebuild();
  });
}

void SessionScope::rebuild() {
  // The old subtree goes before the builder runs, so the two never exist together.
  delete child_.data();
  child_ = builder_(generation_);
  if (child_) layout()->addWidget(child_);
}

void SessionScope::rememberSignIn(bool forgetReason) {
  if (!prefs_) return;
  rememberSignedIn(*prefs_);
  if (forgetReason) forgetForcedSignOut(*prefs_);
}

}  // namespace app
