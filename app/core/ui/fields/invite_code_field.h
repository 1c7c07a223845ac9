#pragma once
// The invite code entry: eight cells in two groups of four over an invisible input. Whatever is
// typed or pasted (a share text, a link, a hyphenated code) is reduced to the bare code.
#include "app/core/ui/fields/text_controller.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {

class CodeCell;

// Arabic-Indic (U+0660..0669) and extended Arabic-Indic (U+06F0..06F9) digits as 0-9.
[[nodiscard]] QString westernDigits(const QString& text);
// The invite code in typed or pasted text, upper case, or none.
[[nodiscard]] std::optional<QString> extractInviteCode(const QString& text);
// Western digits, upper case, only A-Z and 0-9, at most eight.
[[nodiscard]] QString normalizeInviteCode(const QString& text);
// The input formatter of the field: a paste is searched for a code, everything else cleaned.
[[nodiscard]] TextValue inviteFormat(const TextValue& old, const TextValue& next);

struct CodeRowLayout {
  double cellWidth;
  double middleGap;
};
[[nodiscard]] CodeRowLayout codeRowLayout(double maxWidth);

struct InviteCodeFieldOptions {
  TextController* controller = nullptr;  // the caller's
  std::function<void(const QString&)> onChanged;
  // Enter on a whole code (eight characters).
  std::function<void()> onSubmitted;
  bool hasError = false;
  bool enabled = true;
};

class InviteCodeField : public QWidget {
  Q_OBJECT
 public:
  explicit InviteCodeField(InviteCodeFieldOptions options, QWidget* parent = nullptr);

  void setHasError(bool error);
  void setFieldEnabled(bool enabled);
  [[nodiscard]] BoundLineEdit* input() const { return input_; }
  [[nodiscard]] const std::vector<CodeCell*>& cells() const { return cells_; }
  [[nodiscard]] QWidget* dash() const { return dash_; }
  [[nodiscard]] double cellWidth() const { return cellWidth_; }
  // The text when it last was a whole code.
  [[nodiscard]] const std::optional<QString>& lastComplete() const { return lastComplete_; }

  [[nodiscard]] QSize sizeHint() const override { return {360, 62}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {8 * 26 + 42, 62}; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void refresh();
  void layOutCells();

  InviteCodeFieldOptions o_;
  BoundLineEdit* input_;
  std::vector<CodeCell*> cells_;
  QWidget* dash_;
  double cellWidth_ = 36;
  std::optional<QString> lastComplete_;
  bool focusedOnce_ = false;
};

// Reads the clipboard's plain text and hands on the invite code in it; with nothing usable it runs
// `onNothing` (the failure haptic unless given).
class InvitePasteButton : public QWidget {
  Q_OBJECT
 public:
  InvitePasteButton(const QString& label, std::function<void(const QString&)> onCode, bool enabled = true,
                    std::function<void()> onNothing = {}, QWidget* parent = nullptr);
  void paste();

 private:
  std::function<void(const QString&)> onCode_;
  std::function<void()> onNothing_;
  bool enabled_;
};

}  // namespace app
