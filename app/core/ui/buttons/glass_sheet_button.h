#pragma once
// The main button of sheets and forms, the line that says why a button is not available, and the
// round close button of sheet headers. The button has no action of its own: the caller says by its
// inputs whether the action is available, running or done, and rebuilds it when that changes.

#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {

class PressFeedback;
class ShadowUnderlay;

class GlassSheetButton : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 56;
  struct Options {
    QString label{};
    std::function<void()> onPressed{};  // none: the action is not available
    bool primary = false;
    bool danger = false;
    std::optional<LumoGlyph> glyph{};
    bool glyphAfter = false;
    std::optional<BusyVerb> busy{};       // the action is running
    std::optional<QString> doneLabel{};   // the action has finished
    std::optional<QString> reason{};      // why it is not available
    QString key{};
  };

  explicit GlassSheetButton(Options options, QWidget* parent = nullptr);
  ~GlassSheetButton() override;
  // The caller's new inputs.
  void setOptions(Options options);
  [[nodiscard]] const Options& options() const { return o_; }

  [[nodiscard]] bool engaged() const { return o_.busy.has_value() || o_.doneLabel.has_value(); }
  [[nodiscard]] bool actionEnabled() const { return bool(o_.onPressed) && !engaged(); }
  [[nodiscard]] bool mutedPrimary() const { return o_.primary && !engaged() && !o_.onPressed; }
  [[nodiscard]] bool dimmed() const { return !o_.primary && !engaged() && !o_.onPressed; }
  [[nodiscard]] bool slow() const { return slow_; }
  [[nodiscard]] QColor fill() const;
  [[nodiscard]] QColor foreground() const;
  [[nodiscard]] PressFeedback* press() const { return press_; }
  // The pill casts its shadow now.
  [[nodiscard]] bool casting() const { return !mutedPrimary() && (actionEnabled() || engaged()); }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  // The size the idle label is drawn at for the pill's width, 1 when it has its full room.
  [[nodiscard]] double labelScale() const;

 private:
  class Pill;
  [[nodiscard]] static Shadows pillShadows(const Options& o);
  [[nodiscard]] double naturalWidth() const;
  void rebuild();
  void placeEngaged();
  Options o_;
  bool slow_ = false;
  Pill* pill_;
  PressFeedback* press_;
  QWidget* below_ = nullptr;
  QPointer<PatientBusy> busyView_;
  QWidget* doneRow_ = nullptr;
  QPointer<ShadowUnderlay> shadow_;
};

// The text button of a sheet's last row (a Cancel beside the main button): the label alone, dark
// grey at 16, as high as the main button and as wide as its label needs; keyed `key`.
[[nodiscard]] PressFeedback* sheetTextButton(const QString& label, std::function<void()> onTap, const QString& key);

// A top-aligned row: an info glyph and a muted sentence saying why a button is not available.
class ButtonReason : public QWidget {
  Q_OBJECT
 public:
  explicit ButtonReason(const QString& text, QWidget* parent = nullptr);
};

// The 40-point round close button of sheet headers, with the tooltip "Close".
class GlassCloseDisc : public QWidget {
  Q_OBJECT
 public:
  GlassCloseDisc(std::function<void()> onTap, const QString& tapKey = {}, QWidget* parent = nullptr);
  [[nodiscard]] PressFeedback* press() const { return press_; }
  [[nodiscard]] QSize sizeHint() const override { return {40, 40}; }

 private:
  PressFeedback* press_;
};

}  // namespace app
