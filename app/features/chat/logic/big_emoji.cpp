/*
 * Splits the text into grapheme clusters with ICU and counts them as emojis, giving up at the
 * first cluster that is anything else.
 */
#include "app/features/chat/logic/big_emoji.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace app {

namespace {

bool isPictographicPoint(UChar32 cp) {
  // UCHAR_EMOJI would not do here, as it also covers the digits, # and *. Regional indicators are
  // added because flags are made of pairs of them.
  return u_hasBinaryProperty(cp, UCHAR_EXTENDED_PICTOGRAPHIC) || u_hasBinaryProperty(cp, UCHAR_REGIONAL_INDICATOR);
}

// Skin tones, the joiner, the emoji variation selector, the keycap mark and tag characters may
// stand inside an emoji.
bool mayJoinEmoji(UChar32 cp) {
  return isPictographicPoint(cp) || u_hasBinaryProperty(cp, UCHAR_EMOJI_MODIFIER) || cp == 0x200D || cp == 0xFE0F ||
         cp == 0x20E3 || (cp >= 0xE0020 && cp <= 0xE007F);
}

}  // namespace

std::optional<int> bigEmojiCount(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const icu::UnicodeString u(reinterpret_cast<const UChar*>(trimmed.utf16()), static_cast<int32_t>(trimmed.size()));
  UErrorCode status = U_ZERO_ERROR;
  // A cluster is one character as the reader sees it: a family joined by 0x200D, or a flag of two
  // indicators, counts once.
  std::unique_ptr<icu::BreakIterator> graphemes(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return std::nullopt;
  graphemes->setText(u);
  int count = 0;
  int32_t start = graphemes->first();
  for (int32_t end = graphemes->next(); end != icu::BreakIterator::DONE; start = end, end = graphemes->next()) {
    bool blank = true;
    bool pictographic = false;
    for (int32_t i = start; i < end;) {
      const UChar32 cp = u.char32At(i);
      i += U16_LENGTH(cp);
      if (u_isUWhiteSpace(cp)) continue;
      blank = false;
      if (!mayJoinEmoji(cp)) return std::nullopt;
      pictographic = pictographic || isPictographicPoint(cp);
    }
    if (blank) continue;
    // Joining marks alone, such as a lone 0xFE0F, pass mayJoinEmoji but make no emoji.
    if (!pictographic) return std::nullopt;
    if (++count > kBigEmojiMax) return std::nullopt;
  }
  if (count == 0) return std::nullopt;
  return count;
}

}  // namespace app
