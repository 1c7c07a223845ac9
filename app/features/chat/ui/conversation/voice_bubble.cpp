#include "app/features/chat/ui/conversation/voice_bubble.h"

#include "app/core/theme/app_type.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/media/viewer_rules.h"
#include "app/features/chat/ui/conversation/recording_bar.h"
#include "app/l10n/app_localizations.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr int kHeights[kVoiceBars] = {6, 10, 16, 12, 20, 14, 8, 18, 22, 12, 7, 15, 19, 11, 6, 13, 17, 9, 5, 12, 16, 8, 6};
constexpr double kBarW = 3;
constexpr double kBarGap = 2;

}  // namespace

QRectF voiceButtonRect(const QRectF& c, bool rtl) {
  const double top = c.top() + (c.height() - 36) / 2;
  return rtl ? QRectF(c.right() - 36, top, 36, 36) : QRectF(c.left(), top, 36, 36);
}

QRectF voiceWaveRect(const QRectF& c, bool rtl) {
  // The seek bar: 32 high, as wide as the column, with the bars from its start.
  const double w = std::min(170.0, c.width() - 46);
  return rtl ? QRectF(c.right() - 46 - w, c.top(), w, 32) : QRectF(c.left() + 46, c.top(), w, 32);
}

double voiceFractionAt(const QRectF& wave, double x, bool rtl) {
  // Over the whole seek bar, so the end of the column is the end of the note, past the last bar.
  return scrubFractionAt(x - wave.left(), wave.width(), rtl);
}

int voicePlayedBars(double fraction) { return int(std::lround(std::clamp(fraction, 0.0, 1.0) * kVoiceBars)); }

std::optional<QString> voiceNotice(const VoiceFace& face) {
  const AppLocalizations& t = *AppLocalizations::current();
  if (face.gone) return t.chatFileGone();
  if (face.look.noOutput) return t.chatVoiceNoOutput();
  return std::nullopt;
}

QString voiceLabel(const VoiceFace& face) {
  if (face.look.dragMs) return clockLabel(int(*face.look.dragMs / 1000));
  return clockLabel(int(face.durationMs / 1000));
}

double voiceShownFraction(const VoiceFace& face) {
  if (face.durationMs <= 0) return 0;
  const qint64 at = face.look.dragMs ? *face.look.dragMs : face.look.current ? face.look.positionMs : 0;
  return std::clamp(double(at) / double(face.durationMs), 0.0, 1.0);
}

void paintVoiceBubble(QPainter& p, const QRectF& c, const VoiceFace& face, bool rtl) {
  const bool dark = face.mine;
  const QRectF button = voiceButtonRect(c, rtl);
  const bool disabled = face.gone || face.sending || face.look.noOutput;
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(dark ? QColor(250, 246, 236) : QColor(15, 14, 12));
  if (disabled && !face.sending) p.setOpacity(p.opacity() * 0.45);
  p.drawEllipse(button);
  const QColor glyph = dark ? QColor(15, 14, 12) : QColor(250, 246, 236);
  if (face.look.busy || face.sending) {
    const QRectF spin(button.center() - QPointF(8, 8), QSizeF(16, 16));
    p.setPen(QPen(glyph, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(spin, 90 * 16, -270 * 16);
  } else {
    LumoIcon::paint(p, button, face.look.playing ? LumoGlyph::pause : LumoGlyph::play, glyph, 20);
  }
  p.restore();

  const QRectF wave = voiceWaveRect(c, rtl);
  const QColor grey = dark ? QColor(166, 156, 136) : QColor(112, 112, 106);
  const TextStyle style = AppType::style(500, 12, grey, 1.0);
  if (const std::optional<QString> notice = voiceNotice(face)) {
    const TextStyle lines = AppType::style(500, 12, grey, 1.25);
    // A note that cannot play has no use for its bars: the sentence takes their place, in up to two
    // lines, where the short line below would cut it after a few words.
    const QRectF box = wave.adjusted(0, -2, 0, 4);
    const QSizeF size =
        measureText(lines, *notice, box.width(), {.maxLines = 2, .direction = rtl ? Qt::RightToLeft : Qt::LeftToRight});
    drawText(p, QRectF(box.left(), box.top() + std::max(0.0, (box.height() - size.height()) / 2), box.width(), size.height()),
             lines, *notice,
             {.align = Qt::AlignLeading | Qt::AlignTop, .maxLines = 2,
              .direction = rtl ? Qt::RightToLeft : Qt::LeftToRight});
  } else {
    const int played = voicePlayedBars(voiceShownFraction(face));
    const QColor brass = dark ? QColor(228, 193, 133) : QColor(169, 120, 58);
    const QColor faint = dark ? QColor(250, 246, 236, 51) : QColor(216, 207, 191);
    p.save();
    p.setPen(Qt::NoPen);
    const double mid = wave.center().y();
    for (int i = 0; i < kVoiceBars; ++i) {
      const double h = kHeights[i];
      const double off = i * (kBarW + kBarGap);
      const double x = rtl ? wave.right() - off - kBarW : wave.left() + off;
      p.setBrush(i < played ? brass : faint);
      p.drawRoundedRect(QRectF(x, mid - h / 2, kBarW, h), 2, 2);
    }
    p.restore();
  }

  const QString label = voiceLabel(face);
  const QRectF line = rtl ? QRectF(c.left(), wave.bottom() + 5, wave.right() - c.left(), 14)
                          : QRectF(wave.left(), wave.bottom() + 5, c.right() - wave.left(), 14);
  p.save();
  const QFont font = fontFor(style, label);
  p.setFont(font);
  p.setPen(style.color);
  // The time row keeps the end of this line: the label takes what is left before it.
  const double room = line.width() - 64;
  const QString shown = QFontMetricsF(font).elidedText(label, Qt::ElideRight, std::max(40.0, room));
  // The side is chosen already: a right-to-left painter must not turn it round onto the time row.
  p.drawText(line, int((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter) | Qt::TextSingleLine,
             shown);
  p.restore();
}

}  // namespace app
