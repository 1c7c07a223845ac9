#pragma once
// The organisation's members by id, in the order the backend listed them.
#include "app/core/auth/profile.h"

#include <QHash>
#include <QList>
#include <QString>

#include <type_traits>
#include <utility>

namespace app {

class ProfilesById {
 public:
  ProfilesById() = default;
  explicit ProfilesById(const QList<Profile>& profiles) {
    for (const Profile& p : profiles) insert(p);
  }

  // A later profile with the same id replaces the earlier one in its place.
  void insert(const Profile& profile) {
    if (auto it = index_.constFind(profile.id()); it != index_.constEnd()) {
      ordered_[*it] = profile;
      return;
    }
    index_.insert(profile.id(), int(ordered_.size()));
    ordered_.append(profile);
  }

  [[nodiscard]] const Profile* find(const QString& id) const {
    auto it = index_.constFind(id);
    return it == index_.constEnd() ? nullptr : &ordered_[*it];
  }
  [[nodiscard]] bool contains(const QString& id) const { return index_.contains(id); }
  [[nodiscard]] const QList<Profile>& values() const& { return ordered_; }
  // A temporary's members, as `for (p : orgProfilesNow(w).values())` reads them, outlive it: a
  // reference into it would not last to the loop's first turn.
  [[nodiscard]] QList<Profile> values() && { return std::move(ordered_); }
  [[nodiscard]] qsizetype size() const { return ordered_.size(); }
  [[nodiscard]] bool isEmpty() const { return ordered_.isEmpty(); }

 private:
  QList<Profile> ordered_;
  QHash<QString, int> index_;
};

static_assert(std::is_same_v<decltype(ProfilesById().values()), QList<Profile>>);

}  // namespace app
