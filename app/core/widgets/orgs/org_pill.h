#pragma once
// The current organisation's name, tapped to open the organisation switcher. Three forms: the
// initial alone (collapsed desktop sidebar), a full-width card (expanded sidebar) and the plain
// pill beside screen titles. Shows nothing while the name is not known.

#include "app/core/widgets/auth/profile_screen.h"

namespace app {

// compact: the initial alone (collapsed sidebar); card: the expanded sidebar's card; neither: the
// plain pill beside titles.
struct OrgPillForm {
  bool compact = false;
  bool card = false;
};

class OrgPill : public WatchedView {
  Q_OBJECT
 public:
  using Form = OrgPillForm;
  explicit OrgPill(OrgPillForm form = OrgPillForm(), pobi::ProviderContainer* container = nullptr, QWidget* parent = nullptr);

  [[nodiscard]] const QString& name() const { return name_; }
  [[nodiscard]] bool canSwitch() const { return canSwitch_; }
  [[nodiscard]] QSize sizeHint() const override;
  // The plain pill is never narrower than its longest word at the two-line size.
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return !form_.compact && !form_.card; }
  [[nodiscard]] int heightForWidth(int width) const override;

  // How the plain pill fits a name into `room` points: one line at full size, one line scaled, or
  // two lines at 85 % size.
  enum class NameFit { full, scaled, twoLines };
  [[nodiscard]] static NameFit fitName(double measuredWidth, std::optional<double> room);
  // The size `name` is drawn at on one line in `room` points, none when it takes two lines.
  [[nodiscard]] static std::optional<double> oneLineSize(const QString& name, std::optional<double> room);

 protected:
  void render() override;
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void open();
  [[nodiscard]] double nameRoom(int width) const;

  Form form_;
  QString name_;
  bool canSwitch_ = false;
};

}  // namespace app
