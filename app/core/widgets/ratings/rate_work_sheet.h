#pragma once
// The sheet through which an admin or manager rates finished work: one to five stars and a note. It
// saves or, after a confirmation, removes the rating and refreshes every rating view.

#include "app/core/domain/ratings/data/ratings_repository.h"

#include <QCoroTask>
#include <QMetaType>
#include <QWidget>

#include <optional>

class QPlainTextEdit;

namespace app {

class AppLocalizations;
class GlassPlainField;
class GlassSheetButton;
class ProfilesById;
class StyledText;

// What the sheet answers: stars 0 asks for the removal of the rating.
struct RateChoice {
  std::optional<QString> note;
  int stars = 0;
};

// The work the sheet rates and how it names it.
struct RateWork {
  QString orgId;
  QString title;
  std::optional<pobi::Instant> workDate{};
  RateTarget target{};
  std::optional<WorkRating> existing{};
  std::optional<QString> ratedLine{};
  std::optional<QString> workerName{};
};

class RateWorkSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kNoteLimit = 300;

  // `meta` is the work day and the worker's name as the header shows them.
  RateWorkSheet(QString title, std::optional<QString> meta, std::optional<QString> ratedLine,
                std::optional<QString> workerName, std::optional<WorkRating> existing, QWidget* parent = nullptr);
  [[nodiscard]] int stars() const { return stars_; }
  void setStars(int stars);
  void setNote(const QString& text);
  // User-perceived characters, so a flag is one.
  [[nodiscard]] static int perceivedLength(const QString& text);

 private:
  void refresh();
  void save();

  std::optional<QString> workerName_;
  bool hasExisting_ = false;
  int stars_ = 0;
  QWidget* starRow_ = nullptr;
  StyledText* outOf_ = nullptr;
  StyledText* count_ = nullptr;
  GlassPlainField* note_ = nullptr;
  GlassSheetButton* save_ = nullptr;
};

// "Rated by Max · 3 Mar, 14:05": the rater's name (or "Someone") and when the rating was last set.
[[nodiscard]] QString ratedByText(const AppLocalizations& texts, const WorkRating& rating, const ProfilesById& profiles,
                                  const QString& zone);

// The sheet's header line under the title: the work day and the worker, joined by " · ".
[[nodiscard]] std::optional<QString> rateMetaLine(const std::optional<pobi::Instant>& workDate,
                                                  const std::optional<QString>& workerName, const QString& zone,
                                                  const QString& localeName);

// True when a rating was saved or removed.
QCoro::Task<bool> showRateWorkSheet(QWidget* context, RateWork work);

}  // namespace app

Q_DECLARE_METATYPE(app::RateChoice)
