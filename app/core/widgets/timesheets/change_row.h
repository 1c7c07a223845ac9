#pragma once
// One change of a worker's hours or pay terms as a row: what changed, when and by whom, and when
// open each changed field as its old value, an arrow and its new value. Also the white card and the
// pill button of the timesheet pages.
#include "app/core/domain/timesheets/data/hours_change.h"
#include "app/core/orgs/profiles_by_id.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {

class AppLocalizations;
class PressFeedback;
class StyledText;
enum class LumoGlyph;

struct ChangeFieldLine {
  QString label;
  QString before;
  QString after;

  bool operator==(const ChangeFieldLine&) const = default;
};

namespace change_rows {

// "Shift changed · Mon 2 Mar".
[[nodiscard]] QString titleOf(const HoursChange& change, const AppLocalizations& t);
// "Mon 2 Mar, 14:05 · Max Field · left early".
[[nodiscard]] QString metaOf(const HoursChange& change, const ProfilesById& names, const AppLocalizations& t);
// The changed fields, in the order they are shown; a missing value is "—".
[[nodiscard]] std::vector<ChangeFieldLine> fieldLines(const HoursChange& change, const ProfilesById& names,
                                                      const AppLocalizations& t);
// The zone a change's times are shown in: the shift's, else the organisation's.
[[nodiscard]] QString zoneOf(const HoursChange& change);

}  // namespace change_rows

class ChangeRow : public QWidget {
  Q_OBJECT
 public:
  ChangeRow(const HoursChange& change, const ProfilesById& names, bool expanded, std::function<void()> onTap,
            QWidget* parent = nullptr);
  [[nodiscard]] bool expanded() const { return expanded_; }

 private:
  bool expanded_;
};

// A white timesheet card with rounded corners, a soft shadow and a hairline edge.
class TsCard : public QWidget {
  Q_OBJECT
 public:
  explicit TsCard(QWidget* child, QMargins padding = QMargins(16, 16, 16, 16), QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A pill with a glyph and a label; no action draws it disabled.
class TsPillButton : public QWidget {
  Q_OBJECT
 public:
  TsPillButton(LumoGlyph glyph, const QString& label, std::function<void()> onPressed, QWidget* parent = nullptr);
  void setOnPressed(std::function<void()> onPressed);
  [[nodiscard]] bool enabledAction() const { return bool(onPressed_); }
  [[nodiscard]] PressFeedback* press() const { return press_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void()> onPressed_;
  PressFeedback* press_ = nullptr;
  StyledText* label_ = nullptr;
};

}  // namespace app
