/*
 * Turns typed or pasted text into an eight-character invite code and shows it in a row of cells.
 * An invisible line edit takes the keys and runs each edit through inviteFormat; the controller's
 * change signal then leads to refresh, which hands every cell its state. Focus changes take the
 * same route, because the active cell depends on them. The paste button uses the same extraction
 * but passes the code to its callback and does not touch the field.
 */
#include "app/core/ui/fields/invite_code_field.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/fields/code_cell.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

constexpr int kInviteCellHeight = 54;
constexpr int kInviteInnerGap = 5;

class Dash : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, rect(), 1, AppTheme::colors().faint);
  }
};

}  // namespace

QString westernDigits(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    const ushort u = c.unicode();
    if (u >= 0x0660 && u <= 0x0669) c = QChar('0' + (u - 0x0660));
    else if (u >= 0x06F0 && u <= 0x06F9) c = QChar('0' + (u - 0x06F0));
  }
  return out;
}

// Tries four patterns from the strictest reading to the loosest, and the first hit wins, so a code
// in a link is preferred to one elsewhere in the message. The first pattern needs the whole text
// to be the code: "abcd 2345" becomes ABCD2345.
std::optional<QString> extractInviteCode(const QString& raw) {
  const QString s = westernDigits(raw);
  static const QRegularExpression separators(QStringLiteral("[\\s\\-\\x{2013}\\x{2014}]"));
  static const QRegularExpression bare(QStringLiteral("^[A-Z0-9]{8}$"));
  QString compact = s.toUpper();
  compact.remove(separators);
  if (bare.match(compact).hasMatch()) return compact;
  // Searched in the text with its separators, since the lookahead needs to see where the code
  // ends: nine letters or digits after the # give no match.
  static const QRegularExpression link(QStringLiteral("/get#([A-Za-z0-9]{8})(?![A-Za-z0-9])"));
  if (auto m = link.match(s); m.hasMatch()) return m.captured(1).toUpper();
  // Finds two groups of four inside a sentence: "Use abcd-2345 today" gives ABCD2345. The
  // lookarounds reject groups that are part of a longer run.
  static const QRegularExpression halves(
      QStringLiteral("(?<![A-Za-z0-9])([A-Za-z0-9]{4})[-\\x{2013}\\x{2014}]([A-Za-z0-9]{4})(?![A-Za-z0-9])"));
  if (auto m = halves.match(s); m.hasMatch()) return (m.captured(1) + m.captured(2)).toUpper();
  // A code without a hyphen inside other text counts only in upper case and without I, L, O, 0 or
  // 1, so an ordinary lower-case word of eight letters is not taken for one.
  static const QRegularExpression alphabet(QStringLiteral("(?<![A-Za-z0-9])[A-HJKMNP-Z2-9]{8}(?![A-Za-z0-9])"));
  if (auto m = alphabet.match(s); m.hasMatch()) return m.captured(0);
  return std::nullopt;
}

QString normalizeInviteCode(const QString& text) {
  static const QRegularExpression other(QStringLiteral("[^A-Z0-9]"));
  // Digits and case are converted before the filter, which would otherwise drop them. The cut to
  // eight comes last, so separators use up no places: "ab-12 cd" gives AB12CD.
  QString out = westernDigits(text).toUpper();
  out.remove(other);
  return out.left(8);
}

TextValue inviteFormat(const TextValue& old, const TextValue& next) {
  const int grown = int(next.text.size()) - int(old.text.size());
  std::optional<QString> code;
  // Growth of two or more characters is treated as a paste. The added tail is searched first, so
  // pasting "WXYZ-2345" after "AB" replaces the AB; then the whole text, so "EFGH" pasted after
  // "ABCD" completes a code.
  if (grown >= 2) {
    if (next.text.startsWith(old.text)) code = extractInviteCode(next.text.mid(old.text.size()));
    if (!code) code = extractInviteCode(next.text);
  }
  return TextValue::caretAtEnd(code ? *code : normalizeInviteCode(next.text));
}

// The 30 is six inner gaps of 5 and must stay in step with kInviteInnerGap; 24 is the middle gap
// while neither clamp acts. Width 360 gives cells of 38.25 and a gap of 24, width 250 gives 26 and
// 12, and width 600 stops at 54 and 32.
CodeRowLayout codeRowLayout(double w) {
  const double cell = std::clamp((w - 30 - 24) / 8, 26.0, 54.0);
  const double gap = std::clamp(w - 8 * cell - 30, 12.0, 32.0);
  return {cell, gap};
}

InviteCodeField::InviteCodeField(InviteCodeFieldOptions options, QWidget* parent)
    : QWidget(parent), o_(std::move(options)), dash_(new Dash(this)) {
  setObjectName(QStringLiteral("invite-code-field"));
  dash_->setObjectName(QStringLiteral("invite-dash"));
  for (int i = 0; i < 8; ++i)
    cells_.push_back(new CodeCell(QStringLiteral("invite-cell-%1").arg(i), QStringLiteral("invite-caret"), 21, this));
  input_ = new BoundLineEdit(o_.controller, {inviteFormat}, this);
  input_->setObjectName(QStringLiteral("invite-input"));
  input_->makeInvisible();
  input_->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  input_->setEnabled(o_.enabled);
  input_->installEventFilter(this);
  setFocusProxy(input_);
  connect(input_, &QLineEdit::returnPressed, this, [this] {
    if (o_.onSubmitted && input_->text().size() == 8) o_.onSubmitted();
  });
  // Qt emits textEdited for the user's edits only, not for text set by the program.
  connect(input_, &QLineEdit::textEdited, this, [this] {
    if (o_.onChanged) o_.onChanged(input_->text());
  });
  if (o_.controller) connect(o_.controller, &TextController::changed, this, &InviteCodeField::refresh);
  refresh();
}

void InviteCodeField::setHasError(bool error) {
  o_.hasError = error;
  refresh();
}

void InviteCodeField::setFieldEnabled(bool enabled) {
  // Stored before the focus moves: losing focus calls refresh through the event filter, which
  // reads this flag.
  o_.enabled = enabled;
  KeyboardDismiss::setEnabledHoldingFocus(this, {input_}, enabled);
  refresh();
}

void InviteCodeField::refresh() {
  const QString text = o_.controller ? o_.controller->text() : QString();
  // Kept when the text gets shorter again, so it holds the latest whole code rather than the
  // current text.
  if (text.size() == 8) lastComplete_ = text;
  // With three characters the fourth cell is active; with eight the index stays at 7. Without
  // focus, -1 matches no cell.
  const int active = input_->hasFocus() ? std::min<int>(int(text.size()), 7) : -1;
  for (int i = 0; i < 8; ++i)
    cells_[i]->setState({i < text.size() ? text.mid(i, 1) : QString(), i == active, o_.hasError, !o_.enabled});
}

void InviteCodeField::resizeEvent(QResizeEvent*) { layOutCells(); }

void InviteCodeField::layOutCells() {
  const CodeRowLayout row = codeRowLayout(width());
  cellWidth_ = row.cellWidth;
  // Eight cells have seven spaces between them: six inner gaps and the middle one, where the dash
  // sits.
  const double rowW = 8 * row.cellWidth + 6 * kInviteInnerGap + row.middleGap;
  double x = (width() - rowW) / 2;  // left to right in every language
  const int top = (height() - kInviteCellHeight) / 2;
  for (int i = 0; i < 8; ++i) {
    cells_[i]->setGeometry(QRectF(x, top, row.cellWidth, kInviteCellHeight).toRect());
    x += row.cellWidth;
    if (i == 3) {
      const double side = (row.middleGap - 10) / 2;
      dash_->setGeometry(QRectF(x + side, top + kInviteCellHeight / 2.0 - 1, 10, 2).toRect());
      x += row.middleGap;
    } else {
      x += kInviteInnerGap;
    }
  }
  // The input covers the whole row and lies on top, so a click on any cell reaches it.
  input_->setGeometry(rect());
  input_->raise();
}

// Takes the focus on the first show only, so showing the page again does not pull it back. The
// call waits for the event loop, by which time the input may be gone or disabled, hence both
// checks.
void InviteCodeField::showEvent(QShowEvent*) {
  if (focusedOnce_) return;
  focusedOnce_ = true;
  QTimer::singleShot(0, input_, [in = QPointer<BoundLineEdit>(input_)] {
    if (in && in->isEnabled()) in->setFocus(Qt::OtherFocusReason);
  });
}

bool InviteCodeField::eventFilter(QObject* watched, QEvent* e) {
  // Only watches: the event still goes on to the input.
  if (watched == input_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) refresh();
  return QWidget::eventFilter(watched, e);
}

InvitePasteButton::InvitePasteButton(const QString& label, std::function<void(const QString&)> onCode, bool enabled,
                                     std::function<void()> onNothing, QWidget* parent)
    : QWidget(parent), onCode_(std::move(onCode)), onNothing_(std::move(onNothing)), enabled_(enabled) {
  auto* face = new QWidget;
  auto* row = new QHBoxLayout(face);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(6);
  row->addWidget(new LumoIcon(LumoGlyph::pasteCode, 18, AppTheme::colors().accent));
  auto* text = new StyledText(label, [] { return AppType::style(600, 14.5, AppTheme::colors().accent); });
  text->setNoWrap(true);
  row->addWidget(text);
  row->addStretch(1);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setObjectName(QStringLiteral("invite-paste"));
  press->setBorderRadius(12);
  press->setAccessibleName(label);
  if (enabled_) press->setOnTap([this] { paste(); });
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(press);
  setAccessibleRole(press, QAccessible::Button);
}

void InvitePasteButton::paste() {
  // Checked here too because paste is public and can be called without a tap.
  if (!enabled_) return;
  std::optional<QString> code;
  if (const QMimeData* data = QGuiApplication::clipboard()->mimeData(); data && data->hasText())
    code = extractInviteCode(data->text());
  if (!code) {
    if (onNothing_)
      onNothing_();
    else
      AppHaptics::failure();
    return;
  }
  if (onCode_) onCode_(*code);
}

}  // namespace app
