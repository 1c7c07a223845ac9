#pragma once
// The voice note inside its bubble: the round play button, the waveform that is also the seek bar,
// and the note's length. Painted with the row; what plays comes from the conversation's player.
#include <QPainter>
#include <QRectF>
#include <QString>

#include <optional>

namespace app {

// How one voice note stands with the player.
struct VoiceLook {
  bool current = false;  // the note that plays or is paused
  bool playing = false;
  bool busy = false;     // its start is under way
  qint64 positionMs = 0;
  std::optional<qint64> dragMs;  // where the bar is being dragged to
  bool noOutput = false;  // this computer has nowhere to play sound
  bool operator==(const VoiceLook&) const = default;
};

inline constexpr double kVoiceWidth = 216;  // the 36 px button, 10 px, the 170 px column
inline constexpr double kVoiceHeight = 52;
inline constexpr int kVoiceBars = 23;

// Within the content box `c` (mirrored for right to left): the button and the waveform.
[[nodiscard]] QRectF voiceButtonRect(const QRectF& c, bool rtl);
[[nodiscard]] QRectF voiceWaveRect(const QRectF& c, bool rtl);
// The share of the note under `x` on the seek bar (the whole column, not only its bars), 0..1,
// from the start side.
[[nodiscard]] double voiceFractionAt(const QRectF& wave, double x, bool rtl);
// How many of the bars are played at `fraction`.
[[nodiscard]] int voicePlayedBars(double fraction);

struct VoiceFace {
  bool mine = false;   // a dark bubble
  bool gone = false;   // the recording was removed
  bool sending = false;
  qint64 durationMs = 0;
  VoiceLook look;
};
// What stands in the bars' place when the note cannot play: the gone line or the no-sound line.
[[nodiscard]] std::optional<QString> voiceNotice(const VoiceFace& face);
// The label under the bars: the place dragged to, or the note's length.
[[nodiscard]] QString voiceLabel(const VoiceFace& face);
// The share of the note the bars show: where it is dragged to, else where it plays when current.
[[nodiscard]] double voiceShownFraction(const VoiceFace& face);
void paintVoiceBubble(QPainter& p, const QRectF& c, const VoiceFace& face, bool rtl);

}  // namespace app
