/*
 * Picks the location a member has to go to for a sign-in snapshot, or nothing when the current one
 * fits. The checks run from the least settled state to the most settled, and the first that
 * applies decides. Each target is itself accepted by the branch that names it, so asking again
 * after the move gives nullopt and the redirect settles.
 */
#include "app/root/compute_redirect.h"

namespace app {

namespace {

bool insideShell(const QString& location) {
  return location.startsWith(QLatin1String("/admin")) || location.startsWith(QLatin1String("/worker"));
}

bool onEntryPage(const QString& location) {
  return location == QLatin1String("/login") || location == QLatin1String("/splash") ||
         location == QLatin1String("/welcome") || location == QLatin1String("/new-password");
}

}  // namespace

std::optional<QString> computeRedirect(const AuthSnapshot& s, const QString& location) {
  if (s.waiting || s.profileFailed) {
    // A shell already on screen stays through a reload or a failed one.
    if (insideShell(location) || location == QLatin1String("/splash")) return std::nullopt;
    return QStringLiteral("/splash");
  }
  if (!s.signedIn) {
    if (location == QLatin1String("/login")) return std::nullopt;
    return QStringLiteral("/login");
  }
  if (s.needsPassword) {
    if (location == QLatin1String("/new-password")) return std::nullopt;
    return QStringLiteral("/new-password");
  }
  if (!s.noProfile) {
    const bool manager = s.role == AppRole::admin || s.role == AppRole::manager;
    const bool worker = s.role == AppRole::worker;
    // A manager on "/login" or "/worker/today" goes to "/admin"; one on "/admin/people" falls
    // through and stays.
    if (manager && (onEntryPage(location) || location.startsWith(QLatin1String("/worker"))))
      return QStringLiteral("/admin");
    if (worker && (onEntryPage(location) || location.startsWith(QLatin1String("/admin"))))
      return QStringLiteral("/worker");
    return std::nullopt;
  }
  if (insideShell(location) || location == QLatin1String("/welcome")) return std::nullopt;
  return QStringLiteral("/welcome");
}

}  // namespace app
