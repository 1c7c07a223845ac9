#pragma once
// The busy spinner whose words grow more patient as a wait grows long: its verb's words at first,
// "Still …" from 3 s, "Slow connection — still trying" from 8 s.

#include "platform/async/clock.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace app {

class StyledText;

enum class BusyVerb { clear, remove, save, send, work };
[[nodiscard]] QString toString(BusyVerb verb);

// A quarter arc turning once a second over a faint ring.
class BusySpinner : public QWidget {
  Q_OBJECT
 public:
  BusySpinner(double size, QColor arc, QColor track, QWidget* parent = nullptr);
  [[nodiscard]] bool turning() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  double size_;
  QColor arc_, track_;
  QVariantAnimation* turn_ = nullptr;
  double angle_ = 0;
};

struct PatientBusyOptions {
  std::optional<BusyVerb> verb;
  double maxTextWidth = 180;
  double spinnerSize = 18;
  std::optional<QColor> color;
  std::optional<QColor> accent;
  bool showWords = true;
  std::function<void()> onSlow;
};

class PatientBusy : public QWidget {
  Q_OBJECT
 public:
  enum class Stage { start, still, slow };
  explicit PatientBusy(PatientBusyOptions options, QWidget* parent = nullptr);
  [[nodiscard]] Stage stage() const { return stage_; }
  // The words shown now (empty when none).
  [[nodiscard]] QString words() const;
  [[nodiscard]] static QString wordsFor(Stage stage, std::optional<BusyVerb> verb);
  [[nodiscard]] QColor spinnerColor() const;

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void setStage(Stage s);
  void showWords();
  PatientBusyOptions options_;
  Stage stage_ = Stage::start;
  pobi::Timer still_, slow_;
  StyledText* text_ = nullptr;
};

}  // namespace app
