/*
 * Judges and serialises a poll from the same cleaned option list, so blank rows neither count nor
 * travel.
 */
#include "app/features/chat/logic/poll_draft.h"

#include <QJsonArray>

namespace app {

QStringList PollDraft::cleanOptions() const {
  QStringList out;
  for (const QString& option : options) {
    const QString trimmed = option.trimmed();
    if (!trimmed.isEmpty()) out.append(trimmed);
  }
  return out;
}

// "Yes", a blank and "No" count as two options and pass.
bool PollDraft::isValid() const {
  const qsizetype n = cleanOptions().size();
  return !question.trimmed().isEmpty() && n >= kPollMinOptions && n <= kPollMaxOptions;
}

QJsonObject PollDraft::toPayload() const {
  QJsonArray list;
  const QStringList clean = cleanOptions();
  // Ids number the cleaned list from one: "A", "", "B" become o1 and o2.
  for (qsizetype i = 0; i < clean.size(); ++i) {
    list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("o%1").arg(i + 1)},
                            {QStringLiteral("text"), clean[i]}});
  }
  return QJsonObject{{QStringLiteral("question"), question.trimmed()},
                     {QStringLiteral("options"), list},
                     {QStringLiteral("multiple"), false}};
}

}  // namespace app
