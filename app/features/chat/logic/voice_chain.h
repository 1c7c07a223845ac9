#pragma once
// Which voice notes play on after the one that just ended: the unbroken row of uploaded voice notes
// that follows it.
#include <QList>

namespace app {

// `playsOn(message)` tells a voice note that has its attachment path (one still uploading ends the row).
template <class M, class PlaysOn>
[[nodiscard]] QList<M> followingVoiceNotes(const QList<M>& messages, qsizetype index, PlaysOn playsOn) {
  QList<M> out;
  for (qsizetype i = index + 1; i < messages.size(); ++i) {
    if (!playsOn(messages[i])) break;
    out.append(messages[i]);
  }
  return out;
}

}  // namespace app
