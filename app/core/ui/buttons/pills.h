#pragma once
// The kit's small rounded controls: the dark call-to-action button, the action pill and box of
// screen headers, the status label, filter, toggle and select-all chips, the floating foot action,
// the day stepper and the mark of the row whose item is open in the detail pane.
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/ui_words.h"

#include <QDate>
#include <QIcon>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace app {

class PressFeedback;
class ShadowUnderlay;

// Side inset, glyph, gap and label size of an ink pill of a height.
struct InkPillSizes {
  double inset;
  double glyph;
  double gap;
  double label;
  bool operator==(const InkPillSizes&) const = default;
};
[[nodiscard]] InkPillSizes inkPillSizes(double height);

class InkPillButton : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    LumoGlyph glyph = LumoGlyph::arrowGo;
    QString label;
    std::function<void()> onTap;
    std::optional<QColor> glyphColor;
    double height = 48;
    bool busy = false;
    BusyVerb busyVerb = BusyVerb::work;
    bool light = false;
    bool danger = false;
    std::optional<QColor> tone;
  };
  explicit InkPillButton(Options options, QWidget* parent = nullptr);

  // The natural width of a button taller than 40 with this label.
  [[nodiscard]] static double widthOf(const QWidget* place, const QString& label);
  [[nodiscard]] bool enabledButton() const { return o_.onTap && !o_.busy; }
  [[nodiscard]] QColor labelColor() const;
  [[nodiscard]] QColor glyphColor() const;
  [[nodiscard]] QColor fillColor() const;
  [[nodiscard]] double dimOpacity() const;  // 0.5 for a disabled light pill, else 1
  [[nodiscard]] PatientBusy* busyView() const { return busy_; }
  void setBusy(bool busy);
  void setOnTap(std::function<void()> onTap);
  void setLabel(const QString& label);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  class Face;
  void refresh();
  [[nodiscard]] bool paleOff() const;
  Options o_;
  Face* face_;
  PressFeedback* press_;
  PatientBusy* busy_ = nullptr;
};

class ActionPill : public QWidget {
  Q_OBJECT
 public:
  ActionPill(const QString& label, std::function<void()> onTap, LumoGlyph glyph, bool light = false,
             QWidget* parent = nullptr);
};

// A text button: the label alone in the brass ink, no fill or outline, at least 40 high.
class TextButton : public QWidget {
  Q_OBJECT
 public:
  TextButton(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);
};

class ActionBox : public QWidget {
  Q_OBJECT
 public:
  // `label` is its tooltip and its name.
  ActionBox(LumoGlyph glyph, UiWords label, std::function<void()> onTap, bool dark = false,
            std::optional<int> count = {}, QWidget* parent = nullptr);
  [[nodiscard]] bool showsBadge() const { return count_ && *count_ >= 1; }

 private:
  std::optional<int> count_;
};

class AppPill : public QWidget {
  Q_OBJECT
 public:
  AppPill(const QString& label, QColor color, std::optional<QColor> background = {}, QIcon icon = {},
          bool dense = false, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString label_;
  QColor color_;
  std::optional<QColor> background_;
  QIcon icon_;
  bool dense_;
};

class FilterPill : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    bool fit = false;
    bool large = false;
    QString label;
    bool selected = false;
    std::function<void()> onTap;
    std::optional<int> count;
  };
  explicit FilterPill(Options options, QWidget* parent = nullptr);
  // The label as shown: a count, 0 included, follows after a space.
  [[nodiscard]] QString shownText() const;
};

class TogglePill : public QWidget {
  Q_OBJECT
 public:
  TogglePill(LumoGlyph glyph, const QString& label, bool on, std::function<void(bool)> onChanged,
             UiWords tooltip = {}, const QString& key = {}, QWidget* parent = nullptr);
  // The toggle's look without any tap handling, for other controls to wear.
  [[nodiscard]] static QWidget* face(LumoGlyph glyph, const QString& label, bool on);
};

class SelectAllPill : public QWidget {
  Q_OBJECT
 public:
  SelectAllPill(std::function<void()> onTap, bool allSelected, const QString& key = {}, QWidget* parent = nullptr);
};

// The floating action at a screen's foot; it hides while a toast is on screen.
class FootPill : public QWidget {
  Q_OBJECT
 public:
  FootPill(const QString& label, std::function<void()> onTap, LumoGlyph glyph, const QString& key = {},
           std::optional<bool> centred = {}, QWidget* parent = nullptr);
  [[nodiscard]] double opacity() const { return opacity_; }
  [[nodiscard]] bool takesTaps() const;
  // Stands at the foot of the view that holds it, above what the shell reserves there (the bottom
  // bar), on a band of page colour that fades in above the pill, as wide as the page column.
  void pinToFoot();
  static constexpr int kFadeAbove = 24;
  static constexpr int kGapBelow = 12;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void toastShowing(bool showing);
  QWidget* pill_;
  QWidget* column_;
  QPointer<ShadowUnderlay> shadow_;
  PressFeedback* press_;
  QVariantAnimation* fade_;
  std::optional<bool> centred_;
  bool hasTap_;
  double opacity_ = 1;
};

class DatePill : public QWidget {
  Q_OBJECT
 public:
  DatePill(QDate day, std::function<void()> onPrevious, std::function<void()> onNext, std::function<void()> onPick,
           QWidget* parent = nullptr);
  [[nodiscard]] QString dayText() const { return dayText_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString dayText_;
};

// Marks the row whose item is open in the detail pane of a split page (not in the detail side).
class SelectedRowMark : public QWidget {
  Q_OBJECT
 public:
  SelectedRowMark(QString rowId, QWidget* child, bool card = false, double radius = 18, QWidget* parent = nullptr);
  [[nodiscard]] bool marked() const { return marked_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* e) override;

 private:
  void attach();
  void setMarked(bool on);
  QString rowId_;
  QWidget* child_;
  QWidget* bar_;
  bool card_;
  double radius_;
  bool marked_ = false;
  bool attached_ = false;
  QMetaObject::Connection link_;
};

}  // namespace app
