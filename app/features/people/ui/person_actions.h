#pragma once
// An admin's actions on one member, from the profile's menu: a new password, pause or bring back, remove from
// this organisation, or remove for good. Each confirms, writes, tells how it went and answers
// whether anything changed.

#include "app/core/auth/profile.h"

#include <QCoroTask>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace pobi {
class ProviderContainer;
}

namespace app {

enum class PersonChange { none, deactivated, deleted };
enum class DeletePersonChoice { deactivate, remove };

// Asks for a new password (a strong one offered), sets it and copies it for a while; always false,
// since nothing the profile shows changes.
QCoro::Task<bool> resetPersonPassword(QWidget* page, pobi::ProviderContainer& container, Profile member);
QCoro::Task<bool> togglePersonActive(QWidget* page, pobi::ProviderContainer& container, Profile member);
QCoro::Task<bool> removePersonFromOrg(QWidget* page, pobi::ProviderContainer& container, Profile member,
                                      QString orgName);
QCoro::Task<PersonChange> deletePerson(QWidget* page, pobi::ProviderContainer& container, Profile member);
// The sheet before a removal for good; none when cancelled or dismissed. With the export offered it
// can first hand the member's records to the payroll PDF; the sheet stays open meanwhile.
QCoro::Task<std::optional<DeletePersonChoice>> showDeletePersonSheet(
    QWidget* context, bool active, QString name, bool exportOffered = false,
    std::function<QCoro::Task<void>()> exportAction = {});

// The days a member's records cover: from the day they joined (UTC), or five years back, to today.
struct PersonRecordsRange {
  QDate start;
  QDate end;
  bool operator==(const PersonRecordsRange&) const = default;
};
[[nodiscard]] PersonRecordsRange personRecordsRange(const Profile& member, const QDate& today);
// The member's hours and pay of that range as a payroll PDF, handed on as the desktop can. Failures
// reach the caller.
QCoro::Task<void> exportPersonRecords(QWidget* page, pobi::ProviderContainer& container, Profile member);

}  // namespace app
