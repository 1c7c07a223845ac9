#pragma once
// One cell of the boxed code inputs (the invite code and the one-time code): the character, the
// caret of the cell where the next character goes, and the error and disabled looks.
#include <QString>
#include <QWidget>

namespace app {

class ShadowUnderlay;

struct CodeCellState {
  QString character;  // empty for an empty cell
  bool active = false;
  bool error = false;
  bool disabled = false;
  bool operator==(const CodeCellState&) const = default;
};

enum class CodeCellLook { error, active, disabled, filled, empty };

// The first look that applies: error, active (only while enabled), disabled, holding a character, empty.
[[nodiscard]] CodeCellLook codeCellLook(const CodeCellState& s);

class CodeCell : public QWidget {
  Q_OBJECT
 public:
  // `caretKey` names the caret bar ("otp-caret", "invite-caret"); `fontSize` the character's size.
  CodeCell(const QString& key, const QString& caretKey, double fontSize, QWidget* parent = nullptr);

  void setState(const CodeCellState& state);
  [[nodiscard]] const CodeCellState& state() const { return state_; }
  [[nodiscard]] CodeCellLook look() const { return codeCellLook(state_); }
  [[nodiscard]] bool caretShown() const;

  static constexpr double kRadius = 14;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  CodeCellState state_;
  double fontSize_;
  QWidget* caret_;
  ShadowUnderlay* shadow_;
};

}  // namespace app
