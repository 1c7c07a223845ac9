#pragma once
// The first-run state the welcome screen leaves on the device for the shells: the new admin's
// get-started screen, the new worker's two questions, and the held-back notification question.
// Device-wide keys: they name neither the member nor the organisation.

#include <QString>

namespace pobi {
class Prefs;
}

namespace app {

class OnboardingFlags {
 public:
  static constexpr const char* kCreated = "onboarding_created";
  static constexpr const char* kJoined = "onboarding_joined";
  static constexpr const char* kNotifCard = "onboarding_notif_card";

  explicit OnboardingFlags(pobi::Prefs& preferences) : prefs_(preferences) {}

  // Each write is on disk when it returns; a store that cannot be written throws.
  void markCreated();
  void markJoined();
  void clearCreated();
  void clearJoined();
  void clearNotifCard();

  [[nodiscard]] bool justCreated() const;
  [[nodiscard]] bool justJoined() const;
  [[nodiscard]] bool notifCardPending() const;

 private:
  void setTrue(const char* key);
  void drop(const char* key);
  [[nodiscard]] bool isSet(const char* key) const;
  pobi::Prefs& prefs_;
};

}  // namespace app
