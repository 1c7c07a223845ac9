#pragma once
// Which texts may be a reaction, the server's refusal of one, and the recent reactions list.
#include <QString>
#include <QStringList>

#include <exception>

namespace app {

inline constexpr int kRecentEmojiLimit = 14;
inline constexpr int kReactionMaxCodePoints = 12;

// 1 to 12 code points, no white space, at least one outside ASCII.
[[nodiscard]] bool isReactionEmojiAllowed(const QString& text);
// The server's check on a reaction's emoji refused it (SQLSTATE 23514).
[[nodiscard]] bool isCheckViolation(const std::exception_ptr& error);
// The emoji first, then the earlier list without it, at most 14.
[[nodiscard]] QStringList rememberRecentEmoji(const QStringList& recent, const QString& emoji);

}  // namespace app
