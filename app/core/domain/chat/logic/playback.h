#pragma once
// Which voice note plays, and the voice notes that play on after it. Nothing plays: no message id,
// not playing, an empty queue.
#include <QList>
#include <QString>

#include <optional>

namespace app {

template <class M>
struct Playback {
  std::optional<QString> messageId;
  bool playing = false;
  QList<M> queue;  // from followingVoiceNotes, in order
};

}  // namespace app
