/*
 * Keeps each first-run flag as a stored true: setting writes and flushes, clearing removes the
 * key, and a missing key reads as false. Creating and joining both raise the shared notification
 * flag as well, which has its own clear call.
 */
#include "app/core/onboarding/onboarding_flags.h"

#include "platform/prefs/prefs.h"

namespace app {

void OnboardingFlags::setTrue(const char* key) {
  prefs_.setBool(QLatin1String(key), true);
  prefs_.flush();
}

void OnboardingFlags::drop(const char* key) {
  // Flushes only when an entry was really removed, so clearing an absent flag costs no flush.
  if (prefs_.remove(QLatin1String(key)) > 0) prefs_.flush();
}

bool OnboardingFlags::isSet(const char* key) const { return prefs_.getBool(QLatin1String(key)).value_or(false); }

void OnboardingFlags::markCreated() {
  setTrue(kCreated);
  setTrue(kNotifCard);
}

void OnboardingFlags::markJoined() {
  setTrue(kJoined);
  setTrue(kNotifCard);
}

void OnboardingFlags::clearCreated() { drop(kCreated); }
void OnboardingFlags::clearJoined() { drop(kJoined); }
void OnboardingFlags::clearNotifCard() { drop(kNotifCard); }

bool OnboardingFlags::justCreated() const { return isSet(kCreated); }
bool OnboardingFlags::justJoined() const { return isSet(kJoined); }
bool OnboardingFlags::notifCardPending() const { return isSet(kNotifCard); }

}  // namespace app
