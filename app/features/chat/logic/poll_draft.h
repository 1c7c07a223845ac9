#pragma once
// The poll being composed in the poll sheet, and the payload of the poll message it becomes.
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace app {

inline constexpr int kPollMinOptions = 2;
inline constexpr int kPollMaxOptions = 6;

struct PollDraft {
  QString question;     // as typed
  QStringList options;  // as typed, blanks included

  // Trimmed, blanks dropped, order kept.
  [[nodiscard]] QStringList cleanOptions() const;
  [[nodiscard]] bool isValid() const;
  // {"question", "options": [{"id": "o1", "text"}, ...], "multiple": false}
  [[nodiscard]] QJsonObject toPayload() const;
};

}  // namespace app
