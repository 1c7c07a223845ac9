#pragma once
// The cards that stand for a thing rather than words inside a bubble (a contact, a file, a shared
// place) and the small painting rules every painted bubble shares: the colours of the bubble's tone
// and the one-line and wrapped labels of a row. The list lays the cards out and takes their taps.
#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace app {

class AppLocalizations;

// The colours of content on the viewer's own dark bubbles and on everyone else's light ones.
struct BubbleTone {
  bool dark = false;
  [[nodiscard]] QColor ink() const;     // body text
  [[nodiscard]] QColor accent() const;  // links, mentions, actions
  [[nodiscard]] QColor quiet() const;   // secondary lines, counts
};

// A label painted into a row: one line cut with an ellipsis, or wrapped; the side it stands on
// follows `o.direction` (the painter's when not given), whatever the text's own direction.
void paintRowText(QPainter& p, const QRectF& box, const TextStyle& style, const QString& text,
                  const TextLayoutOptions& o = {});
// The width a one-line label takes as paintRowText draws it.
[[nodiscard]] double rowLabelWidth(const TextStyle& style, const QString& text);

inline constexpr double kCardPad = 12;
inline constexpr double kContactDisc = 44;
inline constexpr double kContactStrip = 42;
inline constexpr double kContactCardHeight = kCardPad + kContactDisc + kCardPad + kContactStrip;
inline constexpr double kFileCardHeight = 68;
inline constexpr double kMapTileHeight = 120;

// A contact card: its leading picture (a photo, or the initials of the name), the name, a second
// line that may be empty, and the "View contact" strip under them.
struct ContactCardFace {
  QString name;
  QString line;
  QPixmap photo;  // none: the initials disc
  QString viewLabel;
};
void paintContactCard(QPainter& p, const QRectF& card, const ContactCardFace& face, BubbleTone tone, bool rtl);

// A file card: the tile with the extension's first four letters, the name and the second line.
struct FileCardFace {
  QString name;
  QString line;  // empty: no second line
  std::optional<QString> extension;
  bool gone = false;
};
// The card of a file message: its name ("File" without one), the extension, and the size and the
// extension (those known) as its second line, or the gone line.
[[nodiscard]] FileCardFace fileCardFace(const AppLocalizations& t, const ChatMessage& m, bool gone);
// The tile shows at most the extension's first four letters.
[[nodiscard]] QString fileTileText(const FileCardFace& face);
[[nodiscard]] QColor fileTileColor(const FileCardFace& face, BubbleTone tone);
void paintFileCard(QPainter& p, const QRectF& card, const FileCardFace& face, BubbleTone tone, bool rtl);

// A shared place: the drawn map tile with the pin, the address (or "Shared location") and, without
// an address, the coordinates.
struct LocationCardFace {
  QString title;
  std::optional<QString> coordinates;
};
// None without coordinates: the bubble is then a plain line.
[[nodiscard]] std::optional<LocationCardFace> locationCardFace(const AppLocalizations& t, const ChatMessage& m);
[[nodiscard]] double locationCardHeight(const LocationCardFace& face, double width);
void paintLocationCard(QPainter& p, const QRectF& card, const LocationCardFace& face, BubbleTone tone, bool rtl);

// Where the map tile's grid lines stand along a side of `extent`: 0, 46, 92, ... below it.
[[nodiscard]] QList<double> mapTileLines(double extent);
void paintMapTile(QPainter& p, const QRectF& tile);

}  // namespace app
