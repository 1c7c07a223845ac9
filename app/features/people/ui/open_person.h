#pragma once
// A tap on a member: nothing on oneself, the profile for the office, and for a worker a small peek
// with the member's name, role and title, and a message button where a direct chat may start.

#include "app/core/auth/profile.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace pobi {
class ProviderContainer;
}

namespace app {

// Starts a direct chat with the member; empty until chat registers it, and then no peek offers
// the message button.
using PersonMessenger = std::function<QCoro::Task<void>(QWidget*, pobi::ProviderContainer&, QString memberId)>;
PersonMessenger& personMessenger();

QCoro::Task<void> openPerson(QWidget* context, pobi::ProviderContainer& container, QString memberId);

// The peek sheet ("person-peek"); the message button only with `onMessage`, which runs once the
// sheet has closed.
QCoro::Task<void> showPersonPeek(QWidget* context, Profile person, std::function<void()> onMessage = {});

}  // namespace app
