/*
 * Deals eight colours to the members in joining order, and computes a colour from the id for
 * anyone the map lacks.
 */
#include "app/features/tracking/logic/person_colours.h"

#include <algorithm>

namespace app {

const std::array<QColor, 8>& personPalette() {
  static const std::array<QColor, 8> palette{QColor::fromRgb(0x2C5C63u), QColor::fromRgb(0x3E5F8Au), QColor::fromRgb(0x6A452Eu), QColor::fromRgb(0xA8693Fu),
                                             QColor::fromRgb(0x707033u), QColor::fromRgb(0xC29A3Eu), QColor::fromRgb(0x23221Eu), QColor::fromRgb(0x8C8575u)};
  return palette;
}

PersonColours personColourMap(const QList<Profile>& profiles) {
  QList<const Profile*> order;
  order.reserve(profiles.size());
  for (const Profile& p : profiles) order << &p;
  // The id settles ties, so the order of the given list doesn't matter while ids are unique.
  std::stable_sort(order.begin(), order.end(), [](const Profile* a, const Profile* b) {
    const auto& ja = a->memberSince();
    const auto& jb = b->memberSince();
    if (ja.has_value() != jb.has_value()) return ja.has_value();
    if (ja && jb && *ja != *jb) return *ja < *jb;
    return a->id() < b->id();
  });
  PersonColours colours;
  // Colours repeat after eight: the ninth member, index 8, gets the first again.
  for (qsizetype i = 0; i < order.size(); ++i) colours.insert(order[i]->id(), personPalette()[size_t(i % 8)]);
  return colours;
}

QColor personColourOf(const PersonColours& colours, const QString& id) {
  if (auto it = colours.constFind(id); it != colours.constEnd()) return *it;
  // For "ab" the sum is 97 + 98 = 195, and 195 % 8 = 3 picks the fourth colour.
  quint64 sum = 0;
  for (const QChar c : id) sum += c.unicode();
  return personPalette()[size_t(sum % 8)];
}

}  // namespace app
