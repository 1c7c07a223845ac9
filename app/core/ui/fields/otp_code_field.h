#pragma once
// The one-time code input: a row of digit cells over an invisible input that does the real editing.
// A complete code is handed on once: at the sixth digit, or at once when a longer code is pasted.
#include "app/core/ui/fields/text_controller.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {

class CodeCell;

// When a code counts as complete, and that the same code is not handed on twice in a row.
class OtpCompletion {
 public:
  explicit OtpCompletion(int cells = 6) : cells_(cells) {}
  // The code to hand on after the text became `text`, or none.
  [[nodiscard]] std::optional<QString> changed(const QString& text);

 private:
  int cells_;
  int previousLength_ = 0;
  std::optional<QString> last_;
};

// How many cells show `shown` (6 up to 6 digits, else one per digit) and the gap between them.
[[nodiscard]] int otpCellCount(const QString& shown, int length = 6);
[[nodiscard]] int otpCellGap(int cells);

struct OtpCodeFieldOptions {
  TextController* controller = nullptr;  // the caller's
  std::function<void(const QString&)> onComplete;
  int length = 6;
  std::optional<QString> shownOnError;  // the code just refused, shown while the input is empty
  int maxLength = 10;
  bool error = false;
  bool autofocus = true;
  bool enabled = true;
};

class OtpCodeField : public QWidget {
  Q_OBJECT
 public:
  explicit OtpCodeField(OtpCodeFieldOptions options, QWidget* parent = nullptr);

  void setError(bool error);
  void setShownOnError(std::optional<QString> code);
  void setFieldEnabled(bool enabled);
  void setController(TextController* controller);
  [[nodiscard]] BoundLineEdit* input() const { return input_; }
  [[nodiscard]] std::vector<CodeCell*> cells() const { return cells_; }
  // The text the cells show now.
  [[nodiscard]] QString shownText() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void changed();
  void refresh();
  void layOutCells();

  OtpCodeFieldOptions o_;
  OtpCompletion completion_;
  BoundLineEdit* input_;
  std::vector<CodeCell*> cells_;
  QMetaObject::Connection link_;
  bool focusedOnce_ = false;
};

}  // namespace app
