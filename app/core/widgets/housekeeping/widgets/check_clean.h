#pragma once
// A manager's check of a cleaned flat: the sheet where the verdict, the remarks and the manager's own
// photos are chosen, the routine that saves what was chosen, and the card that shows a check on the
// flat's checklist.
#include "app/core/auth/profile.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/media/picked_photo.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QHash>
#include <QMetaType>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class AppLocalizations;
class GlassPlainField;
class TickRow;

// What the manager chose on the sheet.
struct CheckChoice {
  enum class Kind { submit, fix };
  Kind kind = Kind::submit;
  CheckVerdict verdict = CheckVerdict::ok;
  std::optional<QString> note;
  QList<PickedPhoto> photos;
  // 0: no rating.
  int stars = 0;
};

// "09:05 → 10:10 · 1h 5m", in the viewer's zone (its city name after the times when it is not the
// organisation's); empty before the flat is finished.
[[nodiscard]] QString cleanSpan(const AppLocalizations& t, const AssignmentFlat& flat, const QString& zone,
                                const QString& orgZone);

// Opens the sheet and carries out the choice: true when a check was saved or its remarks were marked
// fixed. `onPending` gets the check about to be saved (and none when saving failed).
QCoro::Task<bool> showCheckCleanSheet(QWidget* context, pobi::ProviderContainer& providers, AssignmentFlat flat,
                                      QStringList ids, std::optional<QString> workerName = std::nullopt,
                                      bool canSign = true,
                                      std::function<void(std::optional<FlatCheck>)> onPending = {});

// The sheet's content: the view of an existing check, or the form.
class CheckCleanSheet : public QWidget {
  Q_OBJECT
 public:
  CheckCleanSheet(pobi::ProviderContainer& providers, AssignmentFlat flat, std::optional<QString> workerName,
                  bool canSign, QWidget* parent = nullptr);
  [[nodiscard]] bool viewing() const { return viewing_; }
  [[nodiscard]] bool remarksMissing() const { return remarksMissing_; }
  [[nodiscard]] CheckVerdict verdict() const { return verdict_; }
  [[nodiscard]] int photoCount() const { return int(photos_.size()); }
  void chooseVerdict(CheckVerdict verdict);
  void setRemarks(const QString& text);
  void addPhotos(QList<PickedPhoto> photos);
  // Closes with the choice, unless remarks are missing.
  void signOff();

 private:
  void build();
  QCoro::Task<void> openProofs();
  pobi::ProviderContainer& providers_;
  AssignmentFlat flat_;
  std::optional<QString> workerName_;
  bool canSign_;
  bool viewing_;
  CheckVerdict verdict_ = CheckVerdict::ok;
  bool remarksMissing_ = false;
  QString remarks_;
  QList<PickedPhoto> photos_;
  int stars_ = 0;
  QWidget* body_ = nullptr;
};

// "All good", "Fixed" or the open-remarks pill.
class CheckVerdictPill : public QWidget {
  Q_OBJECT
 public:
  explicit CheckVerdictPill(const FlatCheck& check, QWidget* parent = nullptr);
};

// The check on the flat's checklist.
class FlatCheckCard : public QWidget {
  Q_OBJECT
 public:
  FlatCheckCard(pobi::ProviderContainer& providers, AssignmentFlat flat, FlatCheck check,
                const QHash<QString, Profile>* names, std::function<void()> onMarkFixed, std::function<void()> onEdit,
                std::function<void()> onMakeTask = {}, std::function<void()> onCreateJob = {},
                QWidget* parent = nullptr);
};

}  // namespace app

Q_DECLARE_METATYPE(app::CheckChoice)
