#pragma once
// The pure rules of the media viewers: fades, times, the scrub track's fractions, the gallery's
// caption, page settling and drag-to-dismiss, zoom limits and the text of a playback report.
#include "app/core/media/picked_photo.h"
#include "platform/backend/instant.h"

#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

// The frame's fade for a vertical drag: |offset| over half the height, within 0..1.
[[nodiscard]] double viewerFadeFor(double offset, double height);

// "m:ss" under an hour, else "h:mm:ss"; whole seconds, the fraction dropped.
[[nodiscard]] QString clipTime(qint64 ms);

// The track's fraction of a position in a duration (0 when the duration is under 1 ms).
[[nodiscard]] double scrubFraction(qint64 positionMs, qint64 durationMs);
// The fraction under a point `x` of a track `width` wide; mirrored right to left.
[[nodiscard]] double scrubFractionAt(double x, double width, bool rightToLeft);
// The position at a fraction, rounded to the millisecond.
[[nodiscard]] qint64 scrubPositionAt(double fraction, qint64 durationMs);
// What assistive technology reads: the seconds, rounded, then " s".
[[nodiscard]] QString scrubSpoken(qint64 positionMs);

// How and when an item was added and by whom, joined by " · "; the item's own words, when it has
// any (a chat photo's caption), come first.
[[nodiscard]] QString mediaCaption(const AppLocalizations& texts, const pobi::Instant& time,
                                   std::optional<TaskAttachmentSource> source, const QString& zone,
                                   const std::optional<QString>& name, const QString& words = {});

// "2 / 5" for two items or more, then the item's caption, joined by " · "; none when both are missing.
[[nodiscard]] std::optional<QString> galleryCaption(int index, int count, const std::optional<QString>& caption);

// The MIME type a saved gallery item gets from its name.
[[nodiscard]] QString mimeForName(const QString& name);

// The distance a release throws: a motion that decays by 0.998 per millisecond.
[[nodiscard]] double projectedThrow(double velocity);
// The page a horizontal release settles on: at most one page from where the drag began.
[[nodiscard]] int settlePage(double offset, double velocityX, double pageWidth, int startPage, int count);
// A release dismisses when the photo is not zoomed, something lies beneath, and the drop plus its
// throw passes a quarter of the height.
[[nodiscard]] bool dropDismisses(double drop, double velocityY, double height, bool zoomed, bool firstRoute);

inline constexpr double kZoomMin = 0.8;
inline constexpr double kZoomMax = 2.5;
inline constexpr double kZoomedAbove = 1.01;
[[nodiscard]] double clampZoom(double scale);

// "video load failed: <description> (<error>) at <host><path>", queries replaced by "?…".
[[nodiscard]] QString videoFailureText(const QString& url, const QString& error,
                                       const std::optional<QString>& description);
// Every "?" with what follows up to whitespace, ")", "]" or a quote becomes "?…".
[[nodiscard]] QString scrubQueries(const QString& text);

// "video/quicktime" for .mov, "video/webm", "video/x-m4v", else "video/mp4".
[[nodiscard]] QString videoMimeFor(const QString& fileName);

}  // namespace app
