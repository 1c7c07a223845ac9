#pragma once
// The time under finished or added work: "14:05" today, "3 Mar, 14:05" on other days, followed by
// the zone's short name when that zone's clock reads differently from the organisation's.
#include "platform/backend/instant.h"

#include <QString>

namespace app {

class SignatureFormat {
 public:
  SignatureFormat() = delete;
  // `localeName` names the language of the month; "en" when empty.
  [[nodiscard]] static QString stamp(const pobi::Instant& instant, const QString& zone, bool alwaysDate = false,
                                     const QString& localeName = {});
};

}  // namespace app
