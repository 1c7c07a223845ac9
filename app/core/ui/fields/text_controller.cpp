/*
 * Keeps a line edit and a controller in step in both directions. A user's edit runs through the
 * formatters together with the last known value, and the result goes to the widget and then to the
 * controller; a change made on the controller is pulled into the widget without formatting. shown_
 * is that last known value, and pushing_ is set while one side writes to the other, so that the
 * signals this raises do not start a second round.
 */
#include "app/core/ui/fields/text_controller.h"

#include "app/core/ui/text/layout_alignment.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>

#include <algorithm>

namespace app {

namespace {

// The platform style with one change: the character that hides a password.
class PasswordDotStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return 0x2022;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

}  // namespace

void usePasswordDots(QLineEdit* edit) {
  // One style for every password field, going with the application.
  static QPointer<QStyle> dots;
  if (!dots) {
    // QProxyStyle takes ownership of the style it wraps, so it gets a fresh one by name and not
    // the application's own.
    dots = new PasswordDotStyle(QStyleFactory::create(QApplication::style()->name()));
    dots->setParent(qApp);
  }
  edit->setStyle(dots);
}

TextFormatter allowOnly(const QRegularExpression& allowed) {
  return [allowed](const TextValue&, const TextValue& next) {
    TextValue out;
    // The caret moves back by the characters dropped before it: with digits allowed, 12-34 and the
    // caret at 4 become 1234 and the caret at 3.
    auto keptBefore = [&](int pos) {
      int kept = 0;
      for (int i = 0; i < std::min(pos, int(next.text.size())); ++i)
        if (allowed.match(next.text.mid(i, 1)).hasMatch()) ++kept;
      return kept;
    };
    for (QChar c : next.text)
      if (allowed.match(QString(c)).hasMatch()) out.text += c;
    out.base = keptBefore(next.base);
    out.extent = keptBefore(next.extent);
    return out;
  };
}

TextFormatter maxLength(int max) {
  return [max](const TextValue& old, const TextValue& next) {
    if (next.text.size() <= max) return next;
    // Cutting here would let a character typed in the middle push out the last one, so a full
    // field refuses the edit. With max 10, a paste of 5 after 8 characters is cut from 13 to 10.
    if (old.text.size() == max) return old;
    TextValue cut{next.text.left(max), std::min(next.base, max), std::min(next.extent, max)};
    return cut;
  };
}

TextValue runFormatters(const std::vector<TextFormatter>& formatters, const TextValue& old, TextValue next) {
  // Each formatter gets the same old value, but the previous one's result as the new.
  for (const auto& f : formatters) next = f(old, next);
  return next;
}

TextController::TextController(const QString& text, QObject* parent)
    : QObject(parent), value_(TextValue::caretAtEnd(text)) {}

void TextController::setValue(const TextValue& value) {
  // The comparison includes the selection, so a moved caret also emits changed.
  if (value == value_) return;
  value_ = value;
  emit changed();
}

BoundLineEdit::BoundLineEdit(TextController* controller, std::vector<TextFormatter> formatters, QWidget* parent)
    : QLineEdit(parent), formatters_(std::move(formatters)) {
  connect(this, &QLineEdit::textEdited, this, &BoundLineEdit::edited);
  connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
    if (pushing_ || !controller_) return;
    // A caret moved by a click or an arrow key is part of the value the formatters see next.
    TextValue v{text(), cursorPosition(), cursorPosition()};
    // base is the left end here, whichever way the selection was dragged.
    if (hasSelectedText()) v = {text(), selectionStart(), selectionStart() + int(selectedText().size())};
    shown_ = v;
    pushing_ = true;
    controller_->setValue(v);
    pushing_ = false;
  });
  setController(controller);
  alignByLayout(this);  // an empty field's caret and hint stand at the start of the layout
}

// Taking the controller away empties the field, as pull then reads an empty value.
void BoundLineEdit::setController(TextController* controller) {
  if (controller == controller_) return;
  if (link_) disconnect(link_);
  controller_ = controller;
  if (controller_) link_ = connect(controller_, &TextController::changed, this, &BoundLineEdit::pull);
  pull();
}

void BoundLineEdit::makeInvisible() {
  invisible_ = true;
  setFrame(false);
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  QPalette pal = palette();
  for (auto role : {QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText,
                    QPalette::PlaceholderText, QPalette::Window})
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      pal.setColor(group, role, Qt::transparent);
  setPalette(pal);
  setContextMenuPolicy(Qt::NoContextMenu);
}

void BoundLineEdit::paintEvent(QPaintEvent* e) {
  // Transparent colours are not enough: the caret is drawn by inverting what lies under it.
  if (invisible_) return;
  QLineEdit::paintEvent(e);
}

void BoundLineEdit::edited() {
  if (pushing_) return;
  TextValue next{text(), cursorPosition(), cursorPosition()};
  TextValue formatted = runFormatters(formatters_, shown_, next);
  shown_ = formatted;
  pushing_ = true;
  // setText moves the caret to the end and clears the undo history, so it runs only when a
  // formatter changed the text; the selection is set after it.
  if (formatted.text != text()) setText(formatted.text);
  setSelection(formatted.base, formatted.extent - formatted.base);
  if (formatted.collapsed()) setCursorPosition(formatted.extent);
  if (controller_) controller_->setValue(formatted);
  pushing_ = false;
}

void BoundLineEdit::pull() {
  if (pushing_) return;
  const TextValue v = controller_ ? controller_->value() : TextValue{};
  shown_ = v;
  pushing_ = true;
  if (text() != v.text) setText(v.text);
  if (v.collapsed())
    setCursorPosition(v.extent);
  else
    setSelection(v.base, v.extent - v.base);
  pushing_ = false;
}

}  // namespace app
