#pragma once
// The username sheet: create a username for the account (setting a password too when the account
// has none) or change the one it has, with availability checked while the member types.
#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

namespace app {

enum class NameState { empty, same, invalid, checking, available, taken, unknown };

// The state of a typed username before any answer: empty, the current one, not valid, or to check.
[[nodiscard]] NameState nameStateFor(const QString& typed, const std::optional<QString>& current);
// Whether the save button may run: a free (or unknown) name, and a password meeting both rules when
// one is needed.
[[nodiscard]] bool claimNameReady(NameState state);

QCoro::Task<std::optional<bool>> showClaimUsernameSheet(QWidget* context);
QCoro::Task<std::optional<bool>> showRenameUsernameSheet(QWidget* context, QString currentUsername);

}  // namespace app
