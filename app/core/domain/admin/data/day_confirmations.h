#pragma once
// Day confirmations: a worker's "Got it" for the work planned for them on a day, the record as read,
// the repository, the per-day provider and the rules the banner and the managers' chips use.

#include "platform/backend/backend_client.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace app {

enum class DayKind { housekeeping, maintenance };

// "housekeeping" or "maintenance".
[[nodiscard]] QString dayKindWire(DayKind kind);
// Maintenance for "maintenance", housekeeping for any other text.
[[nodiscard]] DayKind dayKindFromWire(const QString& text);

// Thrown for a row without its columns or with a date or time that does not parse.
class DayConfirmationFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DayConfirmation {
  QString id;
  QString workerId;
  DayKind kind = DayKind::housekeeping;
  QDateTime confirmedAt;  // UTC

  [[nodiscard]] static DayConfirmation fromJson(const QJsonObject& row);
};

class DayConfirmationRepository {
 public:
  explicit DayConfirmationRepository(pobi::BackendClient* client) : client_(client) {}
  // Every confirmation of the day the member may see, in the backend's order.
  [[nodiscard]] QCoro::Task<QList<DayConfirmation>> forDate(QDate day) const;
  // Refusals are thrown; "Nothing on that day." means nothing of that kind is the member's that day.
  [[nodiscard]] QCoro::Task<void> confirm(DayKind kind, QDate day) const;

 private:
  pobi::BackendClient* client_;
};

inline const QString kNothingThatDay = QStringLiteral("Nothing on that day.");
// Whether a failure of confirm is the refusal for a day without work.
[[nodiscard]] bool isNothingThatDay(std::exception_ptr error);

extern const pobi::Provider<DayConfirmationRepository> dayConfirmationRepositoryProvider;
// A day's confirmations, kept 600 s after its last reader.
extern const pobi::FutureProviderFamily<QList<DayConfirmation>, QDate> dayConfirmationsProvider;
void invalidateDayConfirmationsIn(pobi::ProviderContainer& container);

// The first confirmation of that worker and kind.
[[nodiscard]] std::optional<DayConfirmation> confirmationFor(const QList<DayConfirmation>& list, DayKind kind,
                                                             const QString& workerId);
// (seen, total): total distinct workers given, seen those among them with a confirmation of that kind.
[[nodiscard]] std::pair<int, int> seenCount(const QList<DayConfirmation>& list, DayKind kind,
                                            const QStringList& workerIds);

}  // namespace app
