#pragma once
// The rows and fields sheet forms are built from: the on/off switch and its row, the door row that
// shows a choice and opens a picker, the link row, the red error line, the plain boxed field and
// the prompt's text box. Rows hold no data: the caller owns the value and rebuilds the row.

#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/ui_words.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;

namespace app {

class MotionValue;
class PressFeedback;
class StyledText;

// The 52 by 32 switch; display only, the row around it toggles. It slides its knob (or, under
// reduced motion, cross-fades a knob at each edge) and ticks when a tap changed it.
class GlassToggle : public QWidget {
  Q_OBJECT
 public:
  explicit GlassToggle(bool value, QWidget* parent = nullptr);
  void setValue(bool value);
  [[nodiscard]] bool value() const { return value_; }
  // 0 with the knob at the start edge, 1 at the end edge (or the end knob's opacity).
  [[nodiscard]] double position() const;
  void setDim(double opacity);
  [[nodiscard]] QSize sizeHint() const override { return {52, 32}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool value_;
  MotionValue* t_;
  double dim_ = 1;
};

class GlassSwitchRow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString title{};
    QString line{};
    bool value = false;
    std::function<void(bool)> onChanged{};  // none: disabled
    QString tapKey{};
  };
  explicit GlassSwitchRow(Options options, QWidget* parent = nullptr);
  void setOptions(Options options);
  [[nodiscard]] GlassToggle* toggle() const { return toggle_; }
  [[nodiscard]] PressFeedback* press() const { return press_; }
  [[nodiscard]] double opacity() const;

 private:
  void refresh();
  Options o_;
  GlassToggle* toggle_;
  PressFeedback* press_;
  StyledText* title_;
  StyledText* line_;
  MotionValue* fade_;
};

enum class GlassDoorTrailing { chevron, plus };
[[nodiscard]] QString toString(GlassDoorTrailing trailing);

class GlassDoorRow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    LumoGlyph glyph = LumoGlyph::chevron;
    QString title{};
    std::optional<QString> line{};
    std::optional<QString> error{};
    QString errorKey{};
    std::optional<QString> value{};
    bool valueSet = false;
    bool required = false;
    GlassDoorTrailing trailing = GlassDoorTrailing::chevron;
    std::function<void()> onTap{};
    QString tapKey{};
    QWidget* accessory = nullptr;  // taken over
  };
  explicit GlassDoorRow(Options options, QWidget* parent = nullptr);
  [[nodiscard]] PressFeedback* press() const { return press_; }

 private:
  PressFeedback* press_;
};

class GlassLinkRow : public QWidget {
  Q_OBJECT
 public:
  GlassLinkRow(LumoGlyph glyph, const QString& label, std::function<void()> onTap, const QString& key = {},
               QWidget* parent = nullptr);
  [[nodiscard]] PressFeedback* press() const { return press_; }

 private:
  PressFeedback* press_;
};

// The red line under a field or row; read out by assistive technology when shown or changed.
class FieldErrorLine : public QWidget {
  Q_OBJECT
 public:
  explicit FieldErrorLine(const QString& text, const QString& textKey = {}, double top = 7, QWidget* parent = nullptr);
  void setText(const QString& text);
  [[nodiscard]] QString text() const;

 private:
  StyledText* text_;
};

// How a field's automatic capitals work (a phone keyboard's setting; kept for the callers).
enum class Capitalization { none, words, sentences, characters };
enum class KeyboardKind { text, multiline, number, decimal, email, phone, url };

// What the boxed fields share: a one-line entry, or a multi-line one that grows with its text, in
// a painted box that shows the hint while the entry is empty.
class GlassEntry : public QWidget {
  Q_OBJECT
 public:
  [[nodiscard]] QString text() const;
  void setText(const QString& text);
  [[nodiscard]] bool multiLine() const { return multi_ != nullptr; }
  [[nodiscard]] QWidget* entry() const;

 signals:
  // The text or the cursor moved.
  void edited();

 protected:
  struct EntrySpec {
    QString key{};
    QString initial{};
    UiWords hint{};  // painted while empty and heard as its name
    int minLines = 1;
    int maxLines = 1;  // a multi-line entry grows to this many lines, then scrolls
    std::optional<int> maxLength{};
    bool autofocus = false;
    std::function<void(const QString&)> onSubmitted{};  // the submit key (Enter; Shift+Enter breaks a line)
    std::function<void(const QString&)> onChanged{};
  };
  explicit GlassEntry(QWidget* parent) : QWidget(parent) {}
  // Makes the entry and puts it in `row`, at the top for several lines, centred for one.
  void buildEntry(QWidget* box, QHBoxLayout* row, EntrySpec spec);
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent*) override;
  void changeEvent(QEvent* e) override;

  QWidget* box_ = nullptr;
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* multi_ = nullptr;

 private:
  void sayHint();
  std::function<void(const QString&)> submitMulti_;
  UiWords hint_;
  bool autofocus_ = false;
  bool focusedOnce_ = false;
};

class GlassPlainField : public GlassEntry {
  Q_OBJECT
 public:
  struct Options {
    UiWords hint{};
    QString fieldKey{};
    bool required = false;
    bool autofocus = false;
    int lines = 1;
    // More than one: the entry starts at `lines` and grows to this many lines, then scrolls. Enter
    // then submits and Shift+Enter starts a new line.
    std::optional<int> maxLines{};
    std::function<void(const QString&)> onSubmitted{};
    std::optional<KeyboardKind> keyboard{};
    std::optional<QString> prefix{};
    std::optional<QString> suffix{};
    std::function<void(const QString&)> onChanged{};
    std::optional<int> maxLength{};
    Capitalization capitalization = Capitalization::sentences;
    bool obscure = false;
    std::optional<QString> error{};
    QString errorKey{};
    QString initial{};
  };
  explicit GlassPlainField(Options options, QWidget* parent = nullptr);
  void setError(std::optional<QString> error);
  [[nodiscard]] FieldErrorLine* errorLine() const { return errorLine_; }

 private:
  Options o_;
  FieldErrorLine* errorLine_ = nullptr;
};

// The prompt's boxed entry: 56 high on one line (Enter submits), growing from `lines` up to 8 lines
// when multi-line (Enter breaks the line), with an accent border and halo.
class GlassTextBox : public GlassEntry {
  Q_OBJECT
 public:
  struct Options {
    std::optional<int> maxLength{};
    Qt::Alignment textAlign = Qt::AlignLeading;
    QString initial{};
    UiWords hint{};
    bool autofocus = false;
    std::optional<QString> prefix{};
    std::function<void(const QString&)> onSubmitted{};
    QString fieldKey{};
    std::optional<KeyboardKind> keyboard{};
    Capitalization capitalization = Capitalization::none;
    std::optional<QString> suffix{};
    int lines = 1;
  };
  explicit GlassTextBox(Options options, QWidget* parent = nullptr);

 private:
  Options o_;
};

}  // namespace app
