#pragma once
// A failure that no call raised but that we report as one: a rule of our own found the app in a state
// it should not be in. Its text reads "Bad state: " + message, as the crash reports expect.

#include <QString>

#include <stdexcept>

namespace app {

class BadState : public std::logic_error {
public:
    explicit BadState(const QString& message)
        : std::logic_error(QStringLiteral("Bad state: %1").arg(message).toStdString())
    {
    }
};

} // namespace app
