/*
 * Draws the typed code as a row of cells while an invisible line edit over them takes the keys,
 * taps and pastes. The text lives in the caller's controller: a change there first redraws the
 * cells and then asks OtpCompletion whether a code is to be handed on. Every setter ends in
 * refresh, which matches the number of cells to the text, gives each its state and lays out the
 * row. Focus changes of the input arrive through the event filter, since the active cell depends
 * on them.
 */
#include "app/core/ui/fields/otp_code_field.h"

#include "app/core/ui/fields/code_cell.h"
#include "app/core/ui/fields/keyboard_dismiss.h"

#include <QEvent>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

constexpr int kOtpCellHeight = 60;
constexpr int kCellMaxWidth = 52;

}  // namespace

// Growth tells a paste from typing: with six cells, pasting 8 digits into an empty field grows by
// 8 and completes, while a seventh typed digit grows by 1 and does not.
std::optional<QString> OtpCompletion::changed(const QString& text) {
  const int length = int(text.size());
  const int growth = length - previousLength_;
  previousLength_ = length;
  const bool complete = length == cells_ || (growth > 1 && length > cells_);
  if (complete && text != last_) {
    last_ = text;
    return text;
  }
  // Falling below the full length forgets the last code, so deleting a digit and typing it again
  // hands the same code on; going from seven digits back to the same six does not.
  if (length < cells_) last_.reset();
  return std::nullopt;
}

int otpCellCount(const QString& shown, int length) { return shown.size() <= length ? length : int(shown.size()); }

int otpCellGap(int cells) { return cells <= 6 ? 10 : 4; }

OtpCodeField::OtpCodeField(OtpCodeFieldOptions options, QWidget* parent)
    : QWidget(parent), o_(std::move(options)), completion_(o_.length) {
  setObjectName(QStringLiteral("otp-code-field"));
  // Non-digits go before the length is counted, so a pasted 123-456 counts as six.
  input_ = new BoundLineEdit(o_.controller,
                             {allowOnly(QRegularExpression(QStringLiteral("^[0-9]$"))), maxLength(o_.maxLength)}, this);
  input_->setObjectName(QStringLiteral("otp-input"));
  input_->makeInvisible();
  input_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
  input_->setEnabled(o_.enabled);
  input_->installEventFilter(this);
  setFocusProxy(input_);
  setController(o_.controller);
  refresh();
}

void OtpCodeField::setController(TextController* controller) {
  if (link_) disconnect(link_);
  o_.controller = controller;
  input_->setController(controller);
  if (controller) link_ = connect(controller, &TextController::changed, this, &OtpCodeField::changed);
  refresh();
}

void OtpCodeField::setError(bool error) {
  o_.error = error;
  refresh();
}

void OtpCodeField::setShownOnError(std::optional<QString> code) {
  o_.shownOnError = std::move(code);
  refresh();
}

void OtpCodeField::setFieldEnabled(bool enabled) {
  o_.enabled = enabled;
  KeyboardDismiss::setEnabledHoldingFocus(this, {input_}, enabled);
  refresh();
}

QString OtpCodeField::shownText() const {
  const QString typed = o_.controller ? o_.controller->text() : QString();
  if (typed.isEmpty() && o_.error && o_.shownOnError) return *o_.shownOnError;
  return typed;
}

void OtpCodeField::changed() {
  refresh();
  if (!o_.controller) return;
  if (auto code = completion_.changed(o_.controller->text()); code && o_.onComplete) o_.onComplete(*code);
}

void OtpCodeField::refresh() {
  const QString shown = shownText();
  const int n = otpCellCount(shown, o_.length);
  while (int(cells_.size()) < n) {
    auto* cell = new CodeCell(QStringLiteral("otp-cell-%1").arg(cells_.size()), QStringLiteral("otp-caret"), 26, this);
    cell->show();
    // The input stays on top, so a tap on a cell reaches it.
    cell->stackUnder(input_);
    cells_.push_back(cell);
  }
  while (int(cells_.size()) > n) {
    delete cells_.back();
    cells_.pop_back();
  }
  const bool focused = input_->hasFocus();
  // A full row keeps the last cell active: six digits give min(6, 5) = 5.
  const int active = focused ? std::min<int>(int(shown.size()), n - 1) : -1;
  for (int i = 0; i < n; ++i)
    cells_[i]->setState({i < shown.size() ? shown.mid(i, 1) : QString(), i == active, o_.error, !o_.enabled});
  layOutCells();
}

QSize OtpCodeField::sizeHint() const { return {6 * kCellMaxWidth + 5 * 10, kOtpCellHeight}; }

void OtpCodeField::resizeEvent(QResizeEvent*) { layOutCells(); }

void OtpCodeField::layOutCells() {
  const int n = int(cells_.size());
  if (n == 0) return;
  const int gap = otpCellGap(n);
  // Integer division rounds down to whole pixels: a width of 320 with six cells gives (320 - 50) /
  // 6 = 45. At 400 the cap of 52 applies, and the row of 362 starts at 19.
  const double cellW = std::min<double>(kCellMaxWidth, (width() - gap * (n - 1)) / n);
  const double rowW = n * cellW + (n - 1) * gap;
  // Always left to right, whatever the language.
  double x = (width() - rowW) / 2;
  const int top = (height() - kOtpCellHeight) / 2;
  for (CodeCell* cell : cells_) {
    cell->setGeometry(QRectF(x, top, cellW, kOtpCellHeight).toRect());
    x += cellW + gap;
  }
  input_->setGeometry(rect());
}

void OtpCodeField::showEvent(QShowEvent*) {
  if (focusedOnce_ || !o_.autofocus) return;
  focusedOnce_ = true;
  // Focus waits for the event loop; by then the input may be gone or disabled, so both are
  // checked.
  QTimer::singleShot(0, input_, [in = QPointer<BoundLineEdit>(input_)] {
    if (in && in->isEnabled()) in->setFocus(Qt::OtherFocusReason);
  });
}

bool OtpCodeField::eventFilter(QObject* watched, QEvent* e) {
  if (watched == input_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) refresh();
  return QWidget::eventFilter(watched, e);
}

}  // namespace app
