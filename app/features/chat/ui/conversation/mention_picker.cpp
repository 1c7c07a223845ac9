/*
 * Offers people to mention while an "@" word is being typed, and writes the chosen one into the
 * field. MentionOverlay watches the field's text, caret and selection; refresh asks
 * activeMentionQuery for the word at the caret and replaces the MentionPicker card when that word
 * changes. A tap on a row comes back to insert, which reads the field again and rewrites its text.
 * An event filter on the anchor and the parent keeps the card standing just above the anchor.
 */
#include "app/features/chat/ui/conversation/mention_picker.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/util/bidi_isolate.h"
#include "app/features/chat/logic/mentions.h"
#include "app/l10n/app_localizations.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace app {

namespace mention_look {
constexpr int kPickerSide = 8;   // room for the card's shadow at its sides and top
constexpr int kPickerBelow = 4;  // the card stands this far above the dock
constexpr double kPickerRadius = 14;

// A circular well with the people glyph, in the place of the everyone entry's avatar.
class EveryoneWell : public QWidget {
 public:
  EveryoneWell() { setFixedSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().warmWell);
    p.drawEllipse(rect());
    LumoIcon::paint(p, rect(), LumoGlyph::peopleGroup, AppTheme::colors().deepBrass, 20);
  }
};

// The one-point rule before a member row, indented past the avatars.
class IndentedRule : public QWidget {
 public:
  IndentedRule() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The 56 pixels stay free on the avatars' side: at width 300 the rule runs from 56 to 300, or
    // from 0 to 244 in right to left.
    p.fillRect(rtl ? QRect(0, 0, width() - 56, 1) : QRect(56, 0, width() - 56, 1), AppTheme::colors().hairline);
  }
};
}  // namespace mention_look
using namespace mention_look;

// The query has to be in lower case, since only the label is lowered here. It may be the start of
// "all" or stand anywhere in the label, so "al" matches the former and "ll" does not. An empty
// query matches, which offers the entry right after a bare "@".
bool mentionOffersEveryone(const QString& query, const QString& everyoneLabel) {
  return QStringLiteral("all").startsWith(query) || everyoneLabel.toLower().contains(query);
}

MentionPicker::MentionPicker(Options o, QWidget* parent) : QWidget(parent), maxListHeight_(o.maxListHeight) {
  setObjectName(QStringLiteral("chat-mention-picker"));
  const AppLocalizations& t = uiTexts(this);
  column_ = new QWidget;
  auto* v = new QVBoxLayout(column_);
  v->setContentsMargins(0, 4, 0, 4);
  v->setSpacing(0);
  if (o.showEveryone && mentionOffersEveryone(o.query, t.chatMentionEveryone())) {
    // "@all" keeps its own order inside a right-to-left line.
    const QString hint = joinIsolated(t.localeName(), t.chatMentionEveryoneHint().split(QStringLiteral(" \u00b7 ")));
    v->addWidget(new FrameRow({.title = t.chatMentionEveryone(), .line = hint,
                               .leading = new EveryoneWell, .onTap = o.onEveryone, .key = QStringLiteral("mention-everyone")}));
    ++rows_;
  }
  for (const Profile& member : mentionCandidates(o.query, o.members)) {
    // Only between rows: the first row gets no rule, whether it is the everyone entry or a member.
    if (rows_ > 0) v->addWidget(new IndentedRule);
    const QString username = member.username().value_or(QString());
    // The row outlives the options and the loop variable, so its tap handler holds copies of both
    // the callback and the member.
    auto onPick = o.onPick;
    v->addWidget(new FrameRow({.title = member.name().value_or(t.commonSomeone()),
                               .line = username.isEmpty() ? std::nullopt : std::optional<QString>(QLatin1Char('@') + username),
                               .leading = new PersonAvatar({.profile = member, .radius = 20}),
                               .onTap = [onPick, member] { if (onPick) onPick(member); },
                               .key = QStringLiteral("mention-") + member.id()}));
    ++rows_;
  }
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  scroll_->setWidget(column_);
  column_->setAutoFillBackground(false);  // the scroll area turns it on; the card is painted below
  // Picking keeps the focus, and the keyboard, in the text field.
  setFocusPolicy(Qt::NoFocus);
  // This reaches only children that exist already, so it must stay after the rows and the scroll
  // area are made.
  for (QWidget* w : findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
}

// The height of the rows, up to the given limit; beyond it the list scrolls. The border is not
// included, and place() adds it.
int MentionPicker::cardHeight() const {
  return std::min(maxListHeight_, column_->layout()->sizeHint().height());
}

void MentionPicker::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // One pixel in on each side, so the list does not cover the border painted in paintEvent.
  scroll_->setGeometry(rect().adjusted(1, 1, -1, -1));
}

void MentionPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  fillRounded(p, box, kPickerRadius, Qt::white);
  strokeRounded(p, box.adjusted(0.5, 0.5, -0.5, -0.5), kPickerRadius - 0.5, AppTheme::colors().hairline, 1);
}

// --- Overlay ---

MentionOverlay::MentionOverlay(QWidget* field, QWidget* anchor, QWidget* parent)
    : QWidget(parent), field_(field), anchor_(anchor) {
  setObjectName(QStringLiteral("chat-mention-overlay"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
  // Both are watched because the card's place depends on where the anchor lies inside the parent,
  // and either one can change that.
  anchor->installEventFilter(this);
  parent->installEventFilter(this);
}

MentionOverlay::MentionOverlay(QPlainTextEdit* field, QWidget* anchor, QWidget* parent)
    : MentionOverlay(static_cast<QWidget*>(field), anchor, parent) {
  // One keystroke can set off more than one of these signals. That is cheap, because refresh
  // returns early while the query stays the same.
  connect(field, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
  connect(field, &QPlainTextEdit::cursorPositionChanged, this, [this] { refresh(); });
  connect(field, &QPlainTextEdit::selectionChanged, this, [this] { refresh(); });
}

MentionOverlay::MentionOverlay(QLineEdit* field, QWidget* anchor, QWidget* parent)
    : MentionOverlay(static_cast<QWidget*>(field), anchor, parent) {
  connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });
  connect(field, &QLineEdit::cursorPositionChanged, this, [this] { refresh(); });
  connect(field, &QLineEdit::selectionChanged, this, [this] { refresh(); });
}

void MentionOverlay::setMembers(QList<Profile> members, bool showEveryone) {
  QStringList before;
  for (const Profile& p : members_) before << p.id() + p.username().value_or(QString()) + p.fullName().value_or(QString());
  QStringList after;
  for (const Profile& p : members) after << p.id() + p.username().value_or(QString()) + p.fullName().value_or(QString());
  // A list with the same ids, usernames and full names in the same order leaves the open card
  // alone, so repeated updates do not rebuild it under the reader's hand.
  if (before == after && showEveryone == showEveryone_) return;
  members_ = std::move(members);
  showEveryone_ = showEveryone;
  // Forgetting the key makes refresh rebuild an open card with the new members although the query
  // has not changed.
  shownFor_.clear();
  refresh();
}

namespace {
MentionFieldValue valueOf(const QWidget* field) {
  if (const auto* line = qobject_cast<const QLineEdit*>(field)) {
    const int caret = line->cursorPosition();
    // A selection runs from the end away from the caret.
    int base = caret;
    // With characters 2 to 5 selected and the caret at 2, the base is 5 and the extent 2; with the
    // caret at 5 it is the other way round. Without a selection both equal the caret.
    if (line->hasSelectedText()) base = line->selectionStart() == caret ? line->selectionEnd() : line->selectionStart();
    return {.text = line->text(), .selectionBase = base, .selectionExtent = caret};
  }
  // Whatever is not a QLineEdit is taken to be a QPlainTextEdit, in line with the two typed
  // constructors; another kind of field would need its own branch here.
  const QTextCursor c = static_cast<const QPlainTextEdit*>(field)->textCursor();
  return {.text = static_cast<const QPlainTextEdit*>(field)->toPlainText(), .selectionBase = c.anchor(),
          .selectionExtent = c.position()};
}
}  // namespace

void MentionOverlay::refresh() {
  if (!field_) return;
  const std::optional<MentionQuery> token = activeMentionQuery(valueOf(field_));
  // The "@" in front tells a bare "@", whose query is empty, from having no query at all, whose
  // key is the empty string.
  const QString key = token ? QStringLiteral("@") + token->query : QString();
  if (key == shownFor_) return;
  shownFor_ = key;
  if (picker_) {
    picker_->hide();
    // Deleted later because refresh can run inside a tap on one of this card's own rows: the tap
    // calls insert, the text changes, and the signal leads here while the row's handler is still
    // running.
    picker_->deleteLater();
    picker_ = nullptr;
  }
  if (!token) {
    hide();
    return;
  }
  QPointer<MentionOverlay> self(this);
  auto* picker = new MentionPicker({.query = token->query, .members = members_, .showEveryone = showEveryone_,
                                    .onEveryone = [self] { if (self) self->insert(QStringLiteral("all")); },
                                    .onPick = [self](const Profile& member) {
                                      if (!self) return;
                                      // A member for whom no token can be made inserts nothing.
                                      if (const auto token = mentionTokenFor(member)) self->insert(*token);
                                    },
                                    .maxListHeight = maxListHeight_},
                                   this);
  if (picker->offersNothing()) {
    // This card was never shown and no handler of it can be running, so it can go at once.
    // shownFor_ keeps the query, so the same one is not tried again on each signal.
    delete picker;
    hide();
    return;
  }
  // place() works on picker_, so it is set first; placing before showing keeps the card from
  // appearing at a wrong spot.
  picker_ = picker;
  place();
  picker_->show();
  show();
  raise();
}

void MentionOverlay::insert(const QString& token) {
  if (!field_) return;
  // Read afresh, since the text or the caret may have moved since the card was built. If the caret
  // is no longer in a mention, the tap changes nothing.
  const MentionFieldValue value = valueOf(field_);
  const std::optional<MentionQuery> query = activeMentionQuery(value);
  if (!query) return;
  const MentionFieldValue next = insertMention(value, *query, token);
  if (auto* line = qobject_cast<QLineEdit*>(field_.data())) {
    // Through the field's own editing, so that one undo takes the mention back.
    line->selectAll();
    line->insert(next.text);
    line->setCursorPosition(int(next.selectionExtent));
  } else {
    auto* plain = static_cast<QPlainTextEdit*>(field_.data());
    QTextCursor c = plain->textCursor();
    // The edit block joins the removal and the insertion into one undo step.
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.insertText(next.text);
    c.endEditBlock();
    // Inserting leaves the cursor at the end of the whole text; this puts it where insertMention
    // wants it. The cursor is a copy, so the field follows only once it is set back.
    c.setPosition(int(next.selectionExtent));
    plain->setTextCursor(c);
  }
  field_->setFocus();
}

void MentionOverlay::place() {
  if (!picker_ || !anchor_ || !parentWidget()) return;
  const QRect dock(anchor_->mapTo(parentWidget(), QPoint(0, 0)), anchor_->size());
  const int h = picker_->cardHeight() + 2;
  // With a card height of 200, h is 202 for the one-pixel border on both sides. An anchor whose
  // top is at 600 then puts the overlay at 386 with a height of 210, so the card spans 394 to 596
  // and ends 4 above the anchor.
  setGeometry(dock.left(), dock.top() - kPickerBelow - h - kPickerSide, dock.width(), h + kPickerSide);
  picker_->setGeometry(kPickerSide, kPickerSide, width() - 2 * kPickerSide, h);
}

// The shadow is painted here and not by the card, whose own painting is clipped to its rectangle;
// the overlay's margins give it room.
void MentionOverlay::paintEvent(QPaintEvent*) {
  if (!picker_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintShadows(p, QRectF(picker_->geometry()), kPickerRadius,
               softShadow(this, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.10), {0, 2}, 8, 0}}), true);
}

bool MentionOverlay::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutRequest:
      // A filter runs before the watched widget handles the event, so on a parent's resize the
      // anchor may not have moved yet; the anchor's own Move then places the card again.
      if (isVisible()) place();
      break;
    case QEvent::Hide:
      if (watched == anchor_) hide();
      break;
    case QEvent::Show:
      if (watched == anchor_) {
        // Real keys are empty or start with "@", so this one matches none and refresh cannot
        // return early. Otherwise an unchanged query would leave the overlay hidden after the
        // anchor comes back.
        shownFor_ = QStringLiteral("\x1f");  // shown again: look at the field afresh
        refresh();
      }
      break;
    default: break;
  }
  // The event is passed on, so watching does not keep it from the anchor or the parent.
  return QWidget::eventFilter(watched, e);
}

}  // namespace app
