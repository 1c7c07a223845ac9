/*
 * Builds the input area under a conversation and reports what the user does through the hooks.
 * Enter in the field and a tap on the send disc both end in onSend, while the other buttons have a
 * hook each. Every change to the text makes the field ask for a new height and makes the composer
 * choose again between send disc and microphone. The text is not cleared here after sending; the
 * owner does that through setText.
 */
#include "app/features/chat/ui/conversation/chat_composer.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/layout_alignment.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QVBoxLayout>

namespace app {

namespace composer_look {
const QColor kFocusBrass(169, 120, 58);
const QColor kArrowBrass(228, 193, 133);
constexpr int kFieldPad = 11;

// A 44-point dark disc with the up arrow.
class SendDiscFace : public QWidget {
 public:
  SendDiscFace() { setFixedSize(44, 44); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(43, 39, 33));
    p.drawEllipse(rect());
    LumoIcon::paint(p, rect(), LumoGlyph::arrowUp, kArrowBrass, 20);
  }
};
}  // namespace composer_look
using namespace composer_look;

// The frame, background and scroll bars are switched off because FieldFrame paints the box around
// the field. Tab moves the focus on instead of typing a tab.
ComposerField::ComposerField(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("chat-composer"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);
  const TextStyle style = AppType::style(400, 15, AppTheme::colors().inkText, 1.3, 0.0);
  setFont(style.font);
  // Qt's default document margin would add height that sizeHint does not count.
  document()->setDocumentMargin(0);
  // The same vertical padding goes into sizeHint; change one without the other and the last line
  // is cut off or floats.
  setViewportMargins(14, kFieldPad, 14, kFieldPad);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  connect(document(), &QTextDocument::contentsChanged, this, [this] {
    updateGeometry();
    // Five lines, then it scrolls.
    const int lines = int(document()->documentLayout()->documentSize().height());
    setVerticalScrollBarPolicy(lines > 5 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  });
  alignByLayout(this);  // the caret of an empty field stands at the start of the layout
}

// Counts wrapped lines, not just paragraphs, and keeps the result between 1 and 5. With a line
// spacing of 18, an empty field asks for 18 + 22 = 40 and seven lines ask for 5 * 18 + 22 = 112.
QSize ComposerField::sizeHint() const {
  const int line = fontMetrics().lineSpacing();
  int lines = 0;
  // A block that has not been laid out yet may report no lines, so each counts as at least one.
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
    lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
  lines = std::clamp(lines, 1, 5);
  return {120, lines * line + 2 * kFieldPad};
}

void ComposerField::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  // Both Enter keys submit unless Shift is held. The key is used up even when no handler is set,
  // so it never breaks the line by accident.
  if (enter && !(e->modifiers() & Qt::ShiftModifier)) {
    if (onSubmit) onSubmit();
    return;
  }
  if (enter) {
    // Inserted by hand as a new paragraph, because Qt's own handling of Shift+Enter puts in a line
    // separator instead.
    insertPlainText(QStringLiteral("\n"));
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

// The hint is painted after the base class and only while the document is empty; a single space
// already hides it. It uses the size and line height of the typed text, so the two line up.
void ComposerField::paintEvent(QPaintEvent* e) {
  QPlainTextEdit::paintEvent(e);
  if (document()->isEmpty()) {
    QPainter p(viewport());
    const TextStyle hint = AppType::style(400, 15, AppTheme::colors().faint, 1.3, 0.0);
    drawText(p, viewport()->rect(), hint, uiTexts(this).chatComposerHint(),
             {.align = Qt::AlignLeading | Qt::AlignTop, .maxLines = 1, .wrap = false, .direction = layoutDirection()});
  }
}

void ComposerField::focusInEvent(QFocusEvent* e) {
  QPlainTextEdit::focusInEvent(e);
  // The brass outline belongs to the parent frame, which would not repaint by itself when the
  // field's focus changes.
  if (parentWidget()) parentWidget()->update();
}

void ComposerField::focusOutEvent(QFocusEvent* e) {
  QPlainTextEdit::focusOutEvent(e);
  if (parentWidget()) parentWidget()->update();
}

namespace {
// The rounded white box around the field; brass while the field has the focus.
class FieldFrame : public QWidget {
 public:
  // Adding the field to the layout makes the frame its parent, which is what the field's focus
  // handlers rely on.
  explicit FieldFrame(ComposerField* field) : field_(field) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(field);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the outline is not clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A low box becomes a pill and a tall one keeps corners of 22: a height of 39 gives 19.5, one
    // of 111 gives 22.
    const double radius = std::min(22.0, box.height() / 2);
    fillRounded(p, box, radius, Qt::white);
    strokeRounded(p, box, radius, field_->hasFocus() ? kFocusBrass : AppTheme::colors().hairline, field_->hasFocus() ? 1.4 : 1);
  }

 private:
  ComposerField* field_;
};
}  // namespace

// Stacks the reply strip, hidden at first, over the input row. Widgets created without a parent
// get one when their layout takes them in. Each tap checks its hook first, so a hook left unset
// makes the button do nothing.
ChatComposer::ChatComposer(Hooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("chat-composer-box"));
  const AppLocalizations& t = uiTexts(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 6, 8, 8);
  column->setSpacing(6);

  reply_ = new QWidget;
  reply_->setObjectName(QStringLiteral("chat-reply-strip"));
  auto* rl = new QHBoxLayout(reply_);
  rl->setContentsMargins(12, 8, 8, 0);
  rl->setSpacing(10);
  auto* bar = new QWidget;
  bar->setFixedWidth(3);
  bar->setStyleSheet(QStringLiteral("background: rgb(169,120,58); border-radius: 1px;"));
  rl->addWidget(bar);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  replyName_ = new StyledText({}, [] { return AppType::style(600, 12.5, QColor(143, 99, 41), 1.2); });
  replyName_->setMaxLines(1);
  replyText_ = new StyledText({}, [] { return AppType::style(400, 13, AppTheme::colors().muted, 1.2); });
  replyText_->setMaxLines(1);
  texts->addWidget(replyName_);
  texts->addWidget(replyText_);
  rl->addLayout(texts, 1);
  auto* cancel = new PressFeedback(new LumoIcon(LumoGlyph::close, 18, AppTheme::colors().muted), PressKind::pill);
  cancel->setObjectName(QStringLiteral("chat-reply-cancel"));
  cancel->setToolTip(t.commonCancel());
  cancel->setOnTap([this] {
    if (hooks_.onCancelReply) hooks_.onCancelReply();
  });
  rl->addWidget(cancel, 0, Qt::AlignVCenter);
  reply_->hide();
  column->addWidget(reply_);

  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  auto* attach = new PressFeedback(new LumoIcon(LumoGlyph::plus, 24, AppTheme::colors().inkText), PressKind::pill);
  attach->setObjectName(QStringLiteral("chat-attach"));
  tipWith(attach, &AppLocalizations::chatAttachFile);
  attach->setFixedSize(40, 44);
  attach->setOnTap([this] {
    if (hooks_.onAttach) hooks_.onAttach();
  });
  row->addWidget(attach, 0, Qt::AlignBottom);
  field_ = new ComposerField;
  field_->onSubmit = [this] {
    if (hooks_.onSend) hooks_.onSend();
  };
  // Aligned to the bottom like the buttons, so these stay beside the last line while the field
  // grows upwards.
  row->addWidget(new FieldFrame(field_), 1, Qt::AlignBottom);
  send_ = new PressFeedback(new SendDiscFace, PressKind::pill);
  send_->setObjectName(QStringLiteral("chat-send"));
  nameWith(send_, &AppLocalizations::assistantSend, true);
  send_->setOnTap([this] {
    if (hooks_.onSend) hooks_.onSend();
  });
  row->addWidget(send_, 0, Qt::AlignBottom);
  mic_ = new PressFeedback(new LumoIcon(LumoGlyph::mic, 22, AppTheme::colors().inkText), PressKind::pill);
  mic_->setObjectName(QStringLiteral("chat-mic"));
  tipWith(mic_, &AppLocalizations::chatRecordVoiceNote);
  mic_->setFixedSize(44, 44);
  mic_->setOnTap([this] {
    if (hooks_.onRecord) hooks_.onRecord();
  });
  row->addWidget(mic_, 0, Qt::AlignBottom);
  column->addLayout(row);
  connect(field_->document(), &QTextDocument::contentsChanged, this, [this] { refreshTrailing(); });
  // The connection reports only later changes, so the empty starting state has to be applied once
  // by hand.
  refreshTrailing();
}

QString ChatComposer::text() const { return field_->toPlainText(); }

// Replacing the text also fires contentsChanged, so the height and the trailing button follow. The
// cursor goes to the end, ready for typing on.
void ChatComposer::setText(const QString& text) {
  field_->setPlainText(text);
  field_->moveCursor(QTextCursor::End);
}

void ChatComposer::setReply(std::optional<std::pair<QString, QString>> authorAndPreview) {
  if (!authorAndPreview) {
    reply_->hide();
    return;
  }
  const AppLocalizations& t = uiTexts(this);
  replyName_->setText(t.chatReplyingTo(authorAndPreview->first));
  // The preview has one line, so line breaks and runs of spaces shrink to single spaces.
  replyText_->setText(authorAndPreview->second.simplified());
  reply_->show();
}

void ChatComposer::setRecordEnabled(bool enabled) {
  recordEnabled_ = enabled;
  refreshTrailing();
}

// The two conditions are exact opposites, so one of the two buttons is shown at any time. Text of
// nothing but spaces counts as empty and leaves the microphone; with recording disabled the send
// disc stays even beside an empty field.
void ChatComposer::refreshTrailing() {
  const bool hasText = !field_->toPlainText().trimmed().isEmpty();
  send_->setVisible(hasText || !recordEnabled_);
  mic_->setVisible(!hasText && recordEnabled_);
}

}  // namespace app
