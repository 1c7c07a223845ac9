#pragma once
// A place's name with a fallback, and a bounded report of places that have none: the first five
// distinct places of a run are reported, each once, so a data fault shows up without flooding.

#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace app {

class AppLocalizations;

class MissingNames {
public:
    static constexpr int kMaxReports = 5;
    // (label, failure, stack trace); crash reporting by default.
    using Reporter = std::function<void(const QString& what, std::exception_ptr error, const QString& stack)>;

    // Notes a place of `kind` ("assignment flat", "maintenance job") without a readable name.
    static void note(const QString& kind, const QString& id);

    // Tests put their own reporter in place (empty: the default) and start a fresh run.
    static void setReporter(Reporter reporter);
    static void resetForTest();

private:
    static QSet<QString> seen_;
    static Reporter reporter_;
};

// The name when there is one; otherwise notes the place and gives "Name not available".
[[nodiscard]] QString placeNameOr(const std::optional<QString>& name, const AppLocalizations& texts,
                                  const QString& id, const QString& kind);

} // namespace app
