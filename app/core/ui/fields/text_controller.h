#pragma once
// A field's text held by whoever owns the form, and the line edits bound to it. Edits pass through
// the field's formatters (old value, new value) -> value, in order, before the text is kept, so a
// field can refuse, clean or regroup what is typed or pasted.
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <vector>

namespace app {

// Text with its selection; a caret is a selection whose two ends are equal.
struct TextValue {
  QString text;
  int base = 0;
  int extent = 0;

  [[nodiscard]] static TextValue caretAtEnd(const QString& text) { return {text, int(text.size()), int(text.size())}; }
  [[nodiscard]] bool collapsed() const { return base == extent; }
  bool operator==(const TextValue&) const = default;
};

using TextFormatter = std::function<TextValue(const TextValue& old, const TextValue& next)>;

// Keeps only the characters that match `allowed` (one character at a time); the caret keeps its place
// among the kept characters.
[[nodiscard]] TextFormatter allowOnly(const QRegularExpression& allowed);
// At most `max` UTF-16 units: a longer edit keeps the old value when that was already full, else is cut.
[[nodiscard]] TextFormatter maxLength(int max);
[[nodiscard]] TextValue runFormatters(const std::vector<TextFormatter>& formatters, const TextValue& old,
                                      TextValue next);

// Hidden text in `edit` shows as round dots ("•"), whatever character the platform's style uses.
void usePasswordDots(QLineEdit* edit);

class TextController : public QObject {
  Q_OBJECT
 public:
  explicit TextController(QObject* parent = nullptr) : QObject(parent) {}
  explicit TextController(const QString& text, QObject* parent = nullptr);

  [[nodiscard]] const QString& text() const { return value_.text; }
  [[nodiscard]] const TextValue& value() const { return value_; }
  void setValue(const TextValue& value);
  // The caret goes to the end.
  void setText(const QString& text) { setValue(TextValue::caretAtEnd(text)); }
  void clear() { setText({}); }

 signals:
  void changed();

 private:
  TextValue value_;
};

// A line edit that shows a controller's text and sends every edit through its formatters first.
class BoundLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  BoundLineEdit(TextController* controller, std::vector<TextFormatter> formatters, QWidget* parent = nullptr);

  void setController(TextController* controller);
  [[nodiscard]] TextController* controller() const { return controller_; }
  void setFormatters(std::vector<TextFormatter> formatters) { formatters_ = std::move(formatters); }
  // Draws nothing of its own (no text, caret, frame or selection): the owner paints the value.
  void makeInvisible();
  [[nodiscard]] bool invisible() const { return invisible_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void edited();
  void pull();

  QPointer<TextController> controller_;
  std::vector<TextFormatter> formatters_;
  TextValue shown_;
  bool pushing_ = false;
  bool invisible_ = false;
  QMetaObject::Connection link_;
};

}  // namespace app
