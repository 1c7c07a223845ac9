/*
 * Draws the housekeeping checklist and its surroundings: lines with a done and an issue disc, the
 * card and section label around them, the note composer, the locked foot, the finish tray and the
 * lead card with times and signatures. State flows in through setState(), setFacts(), setTexts()
 * and the like, and taps flow out through callbacks the owner supplies, so a disc changes its look
 * after the owner has sent a new state back. ChecklistLine and ChecklistLeadCard drop and remake
 * their child widgets when rebuilt, and pointers to the old children must not be kept across that.
 * ChecklistTrayStack keeps the tray at the foot of the page by watching events of the page, the
 * tray and the column. Names for signatures come from a hash that the widgets borrow and read at
 * each build, so it has to outlive them.
 */
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"

#include "app/core/domain/housekeeping/logic/elapsed_label.h"
#include "app/core/widgets/housekeeping/widgets/status_chips.h"
#include "app/core/widgets/housekeeping/widgets/waiting_pieces.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/flat_work_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/signature_line.h"
#include "app/l10n/app_localizations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <optional>

namespace app {

namespace L = FlatWorkLook;

namespace {

// An absent instant stays absent, so a signature can be built without a time instead of with an
// invented one.
std::optional<QDateTime> dateTimeOf(const std::optional<pobi::Instant>& at) {
  if (!at) return std::nullopt;
  return at->toDateTime();
}

// The outlined add-photo pill and the round send button share this small button.
class RoundButton : public QAbstractButton {
 public:
  RoundButton(LumoGlyph glyph, QString label, double height, QWidget* parent = nullptr)
      : QAbstractButton(parent), glyph_(glyph), label_(std::move(label)), height_(height) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label_);
  }
  // Setting a tip does more than add a tooltip: sizeHint() and paintEvent() both read a non-empty
  // tip as "icon only", so a button that had a label turns into a square with just its glyph. The
  // tip also replaces the label as the accessible name.
  void setTip(const QString& tip) {
    setToolTip(tip);
    setAccessibleName(tip);
  }
  // The labelled width is the text plus height_ + 12: the glyph takes height_ - 4 at the start and
  // 12 points stay free at the end, which leaves the text about 3 points of slack. Change these
  // numbers together with the rectangles in paintEvent(), or the label gets cut.
  QSize sizeHint() const override {
    if (label_.isEmpty() || !toolTip().isEmpty()) return {int(height_), int(height_)};
    return {int(std::ceil(textWidth(AppType::style(600, 14), label_) + height_ + 12)), int(height_)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a point in on each side keeps the one-point stroke wholly inside the widget; centred on
    // the widget's edge, its outer half would be clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2;
    fillRounded(p, r, radius, AppTheme::colors().surface);
    strokeRounded(p, r, radius, AppTheme::colors().hairline, 1);
    // Set after the fill and the outline, so a disabled button keeps a solid body and only what is
    // drawn from here on fades.
    if (!isEnabled()) p.setOpacity(0.5);
    const bool iconOnly = label_.isEmpty() || !toolTip().isEmpty();
    if (iconOnly) {
      LumoIcon::paint(p, r, glyph_, L::noteAmber(), 18);
    } else {
      const bool rtl = layoutDirection() == Qt::RightToLeft;
      const QRectF glyphBox = rtl ? QRectF(r.right() - height_ + 4, r.top(), height_ - 8, r.height())
                                  : QRectF(r.left() + 4, r.top(), height_ - 8, r.height());
      LumoIcon::paint(p, glyphBox, glyph_, L::noteAmber(), 15);
      const QRectF text = rtl ? r.adjusted(12, 0, -height_ + 4, 0) : r.adjusted(height_ - 4, 0, -12, 0);
      drawText(p, text, AppType::style(600, 14, AppTheme::colors().inkText), label_,
               {.align = Qt::AlignLeading | Qt::AlignVCenter, .wrap = false});
    }
    paintFocusRing(p, this, r, radius);
  }
  // Return and Enter click the button as well; the other keys, Space among them, go to the base
  // class.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(e);
  }

 private:
  LumoGlyph glyph_;
  QString label_;
  double height_;
};

}  // namespace

// Wall time in the given zone as 24-hour text, such as 09:05. When orgLocal() throws for the zone,
// the device's own local time is shown instead, so a caller gets a time in either case but can't
// tell which of the two it is.
QString clockText(const pobi::Instant& at, const QString& zone) {
  try {
    return orgLocal(at, zone).time().toString(QStringLiteral("HH:mm"));
  } catch (...) {
    return at.toDateTime().toLocalTime().time().toString(QStringLiteral("HH:mm"));
  }
}

// The done and issue answers are asked of the item once here and kept as plain flags, so a line
// can compare two snapshots with == in setState() and skip work when nothing changed.
ChecklistLineItem ChecklistLineItem::of(const AssignmentChecklistItem& item) {
  return {.id = item.id,
          .label = item.label,
          .isDone = item.isDone(),
          .isIssue = item.isIssue(),
          .tickedAt = item.tickedAt,
          .tickedBy = item.tickedBy,
          .issueNote = item.issueNote,
          .issueAt = item.issueAt,
          .issueBy = item.issueBy};
}

// ---- discs

LineDisc::LineDisc(Kind kind, double size, QWidget* parent) : QAbstractButton(parent), kind_(kind), size_(size) {
  setFixedSize(int(size), int(size));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Not checkable, so a click leaves the disc as it was and merely emits clicked(). Whether it is
  // on comes from setLook() alone; a checkable button would flip its own checked state ahead of
  // the owner's answer.
  setCheckable(false);
}

// on is this disc's own state, while the other two describe the whole line, because an off disc is
// drawn differently once the line has an answer. An unchanged look returns early and costs neither
// a repaint nor an accessibility update.
void LineDisc::setLook(bool on, bool lineIsIssue, bool lineIsDone) {
  if (on_ == on && issueLine_ == lineIsIssue && doneLine_ == lineIsDone) return;
  on_ = on;
  issueLine_ = lineIsIssue;
  doneLine_ = lineIsDone;
  setAccessibleChecked(this, on);
  update();
}

// An on disc is a filled circle, an off disc an outline. On a flagged line the off disc is first
// filled with the card surface, since the line paints a tinted ground that would show through the
// ring. The outline takes its pending colour while the line is neither done nor flagged.
void LineDisc::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  const LumoGlyph glyph = kind_ == Kind::done ? LumoGlyph::tickBold : LumoGlyph::close;
  QColor glyphColor = L::discOffGlyph();
  if (on_) {
    p.setPen(Qt::NoPen);
    p.setBrush(kind_ == Kind::done ? L::discInk() : L::discRed());
    p.drawEllipse(r);
    glyphColor = L::discOnGlyph();
  } else {
    if (issueLine_) {
      p.setPen(Qt::NoPen);
      p.setBrush(AppTheme::colors().surface);
      p.drawEllipse(r);
    }
    p.setPen(QPen(issueLine_ || doneLine_ ? L::discBorder() : L::discBorderPending(), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r);
  }
  LumoIcon::paint(p, r, glyph, glyphColor, L::kDiscGlyph, L::kDiscStroke);
  paintFocusRing(p, this, r, r.height() / 2);
}

void LineDisc::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

// ---- line

ChecklistLine::ChecklistLine(State state, Actions actions, const QHash<QString, Profile>* names, QWidget* parent)
    : QWidget(parent), s_(std::move(state)), a_(std::move(actions)), names_(names) {
  // The id is read from s_ because the state parameter has been moved from by now. names_ may be
  // null, in which case signatures are built without a name.
  setObjectName(QStringLiteral("checklist-line-") + s_.item.id);
  build();
}

// Builds the key by which setState() chooses between a rebuild and a plain refresh. Flags become
// digits, followed by the read-only note and the signers. A flagged, unlocked line with the note
// "Leak", a flag time, a manager's view and no other rights gives 1000001|Leak| and then the
// signer's id. The note counts only while it is shown as text: with an open field it stays out, so
// a saved note coming back does not rebuild the line under the typing.
QString ChecklistLine::shapeOf(const State& s) const {
  const bool signature = (s.item.isDone && s.item.tickedAt && !s.workerView) ||
                         (s.item.isIssue && s.item.issueAt && !s.workerView);
  return QStringLiteral("%1%2%3%4%5%6%7|%8|%9")
      .arg(s.item.isIssue)
      .arg(s.waiting)
      .arg(s.locked)
      .arg(s.canResolve)
      .arg(s.canAddPhoto)
      .arg(s.editableNote)
      .arg(signature)
      .arg(s.item.isIssue && !(s.editableNote && !s.locked) ? s.item.issueNote.value_or(QString()) : QString())
      .arg(signature ? s.item.tickedBy.value_or(QString()) + s.item.issueBy.value_or(QString()) : QString());
}

// shape_ belongs to the widgets now on screen, so the comparison is made against it before s_ is
// replaced. A new label on its own goes through refresh(), which keeps the widgets and with them
// focus and typed text.
void ChecklistLine::setState(const State& state) {
  const bool same = state.item == s_.item && state.waiting == s_.waiting && state.locked == s_.locked &&
                    state.workerView == s_.workerView && state.canResolve == s_.canResolve &&
                    state.canAddPhoto == s_.canAddPhoto && state.editableNote == s_.editableNote;
  if (same) return;
  const bool rebuild = shapeOf(state) != shape_;
  s_ = state;
  if (rebuild) build();
  else refresh();
}

// Takes ownership: the previous photo widget is deleted at once, and its pointer is dead to the
// caller afterwards. Handing in the same widget again does nothing; null removes the photos and
// hides the slot, so that it takes no room in the column.
void ChecklistLine::setPhotos(QWidget* photos) {
  if (photos_ == photos) return;
  delete photos_;
  photos_ = photos;
  if (photos_ && photoSlot_) {
    photoSlot_->layout()->addWidget(photos_);
    photoSlot_->show();
  } else if (photoSlot_) {
    photoSlot_->setVisible(false);
  }
}

// Brings the existing widgets up to date without making new ones. It needs the discs, so build()
// has to have created them first. A disc is enabled when the line is unlocked and its callback
// exists; a line without onToggle thus shows a done disc that can't be pressed.
void ChecklistLine::refresh() {
  if (label_) label_->setText(s_.item.label);
  done_->setLook(s_.item.isDone, s_.item.isIssue, s_.item.isDone);
  issue_->setLook(s_.item.isIssue, s_.item.isIssue, s_.item.isDone);
  done_->setEnabled(!s_.locked && bool(a_.onToggle));
  issue_->setEnabled(!s_.locked && bool(a_.onIssue));
}

// Remakes the whole line from s_. What must survive is taken aside first (the photo widget, the
// typed note, which control had the focus), then the old children and layout go, the new ones are
// made, and the kept things are put back. The constructor, setState() and a language change all
// come through here.
void ChecklistLine::build() {
  ++builds_;
  shape_ = shapeOf(s_);
  const AppLocalizations& t = uiTexts(this);
  QWidget* keptPhotos = photos_;
  // Taken out of the line before the children are swept below; as a child it would be scheduled
  // for deletion with the rest.
  if (keptPhotos) keptPhotos->setParent(nullptr);
  // The focus stays on the line: a control going with the old build would hand it on down the page,
  // and the scrolled page would follow it away from this line.
  QWidget* focused = QApplication::focusWidget();
  const bool hadFocus = focused && isAncestorOf(focused);
  const bool onDone = hadFocus && focused == done_;
  const bool onIssue = hadFocus && focused == issue_;
  // A note being written goes over to the new field, with the focus: a rebuild under her typing
  // loses neither.
  const bool onNote = hadFocus && note_ && (focused == note_->entry() || note_->entry()->isAncestorOf(focused));
  // Optional so that an emptied field is told apart from no field. If the saved note is "Leak" and
  // she has erased it, typed holds an empty string and the new field opens empty; with a plain
  // string the saved text could not be ruled out and would come back.
  const std::optional<QString> typed = note_ ? std::optional<QString>(note_->text()) : std::nullopt;
  if (hadFocus) setFocus(Qt::OtherFocusReason);
  // The old note field goes quietly: its focus leaving now is not the member leaving it.
  if (note_) note_->entry()->removeEventFilter(this);
  note_ = nullptr;
  noteCaption_ = nullptr;
  // deleteLater() and not delete, because a rebuild can start inside a click on one of these very
  // widgets: the disc calls the owner, the owner calls setState(), and that lands here. The widget
  // must live until its signal has returned. It is hidden now so that it doesn't linger on screen
  // until then.
  for (QObject* child : children()) {
    if (auto* w = qobject_cast<QWidget*>(child)) w->deleteLater(), w->hide();
  }
  // A widget holds one layout at a time, so the old one has to go before the new one can be
  // installed on this line. Deleting a layout leaves the widgets it arranged alone.
  delete layout();
  const ChecklistLineItem& item = s_.item;
  const double disc = s_.workerView ? L::kDiscWorker : L::kDiscViewer;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(item.isIssue ? 16 : 14, 10, 14, 10);
  outer->setSpacing(6);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  column_ = new QVBoxLayout;
  column_->setSpacing(6);
  label_ = new StyledText(item.label, [issue = item.isIssue] {
    return AppType::style(issue ? 600 : 400, 15, AppTheme::colors().inkText);
  });
  label_->setObjectName(QStringLiteral("line-label-") + item.id);
  column_->addWidget(label_);
  if (s_.waiting) {
    auto* mark = new WaitingMark;
    mark->setObjectName(QStringLiteral("item-waiting-") + item.id);
    column_->addWidget(mark, 0, Qt::AlignLeading);
  }
  // Made on each build even without photos and hidden until setPhotos() fills it, so photos that
  // arrive later need no rebuild.
  photoSlot_ = new QWidget;
  auto* slotLayout = new QVBoxLayout(photoSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  column_->addWidget(photoSlot_);
  photoSlot_->setVisible(false);
  // Permission, an unlocked line and a callback are all required. The pill then goes below the
  // label on an ordinary line, or into the foot of a flagged one, but not in both places.
  const bool addPhoto = s_.canAddPhoto && !s_.locked && bool(a_.onAddPhoto);
  auto makeAdd = [&](const QString& key) {
    auto* pill = new RoundButton(LumoGlyph::photos, t.checklistAddPhoto(), L::kAddPill);
    pill->setObjectName(key);
    // The callback is looked up in a_ at the moment of the click, through the line, which is also
    // the connection's context: the link ends with the line.
    connect(pill, &QAbstractButton::clicked, this, [this] {
      if (a_.onAddPhoto) a_.onAddPhoto();
    });
    return pill;
  };
  if (addPhoto && !item.isIssue) column_->addWidget(makeAdd(QStringLiteral("item-photo-add-") + item.id), 0, Qt::AlignLeading);
  auto signature = [&](const QString& verb, const std::optional<QString>& by, const std::optional<pobi::Instant>& at) {
    column_->addWidget(new SignatureLine({.verb = verb,
                                          .name = names_ ? signerName(*names_, by) : std::nullopt,
                                          .at = dateTimeOf(at)}));
  };
  // Worker views get no signatures; the same condition in shapeOf() makes the line rebuild when
  // one appears or goes.
  if (item.isDone && item.tickedAt && !s_.workerView) signature(t.signatureTicked(), item.tickedBy, item.tickedAt);
  row->addLayout(column_, 1);

  done_ = new LineDisc(LineDisc::Kind::done, disc);
  done_->setObjectName(QStringLiteral("done-") + item.id);
  done_->setToolTip(t.checklistMarkDone());
  // The item's label is part of the accessible name, as every line has the same pair of discs and
  // a screen reader would otherwise read them all alike.
  done_->setAccessibleName(t.checklistMarkDone() + QStringLiteral(": ") + item.label);
  issue_ = new LineDisc(LineDisc::Kind::issue, disc);
  issue_->setObjectName(QStringLiteral("issue-") + item.id);
  issue_->setToolTip(t.checklistMarkIssue());
  issue_->setAccessibleName(t.checklistMarkIssue() + QStringLiteral(": ") + item.label);
  // Asks for the opposite of the state held now: a done line sends false, an open one true. s_ is
  // left alone here, so the disc turns when the owner calls setState() with the changed item. The
  // lock is tested again at the click, besides the disabling done in refresh().
  connect(done_, &QAbstractButton::clicked, this, [this] {
    if (!s_.locked && a_.onToggle) a_.onToggle(!s_.item.isDone);
  });
  connect(issue_, &QAbstractButton::clicked, this, [this] {
    if (!s_.locked && a_.onIssue) a_.onIssue();
  });
  row->addWidget(done_, 0, Qt::AlignTop);
  row->addWidget(issue_, 0, Qt::AlignTop);
  outer->addLayout(row);

  if (item.isIssue) {
    auto* caption = new StyledText(t.checklistWhatsWrong().toUpper(), [] {
      TextStyle s = AppType::style(600, 12, L::discRed());
      s.letterSpacing = 1.2;
      return s;
    });
    outer->addWidget(caption);
    if (s_.editableNote && !s_.locked) {
      // A typed text from the old build wins over the saved note as the start value, and the saved
      // note over an empty field. Submitting sends the text through onNote.
      note_ = new GlassPlainField({.hint = &AppLocalizations::checklistWhatsWrong,
                                   .fieldKey = QStringLiteral("issue-note-") + item.id,
                                   .maxLines = 4,
                                   .onSubmitted = [this](const QString& text) {
                                     if (a_.onNote) a_.onNote(text);
                                   },
                                   .initial = typed.value_or(item.issueNote.value_or(QString()))});
      // Leaving the field sends the note too; the screen decides whether anything changed.
      note_->entry()->installEventFilter(this);
      outer->addWidget(note_);
      // The caption names the field: a click on it writes there.
      caption->setObjectName(QStringLiteral("issue-note-caption-") + item.id);
      // The caption has to receive mouse presses itself, or the event filter installed on it would
      // have nothing to react to.
      caption->setAttribute(Qt::WA_TransparentForMouseEvents, false);
      caption->setCursor(Qt::IBeamCursor);
      // A press on the caption would hand the focus to the line first: the field would count as
      // left (its note sent, "All done?" asked over it). Standing in for the field, it keeps it.
      caption->setFocusPolicy(Qt::ClickFocus);
      caption->setFocusProxy(note_->entry());
      caption->installEventFilter(this);
      noteCaption_ = caption;
      if (onNote) {
        // The guarded pointer matters because the call runs later: another rebuild in between may
        // have removed this field, and then the call does nothing.
        QPointer<GlassPlainField> field(note_);
        // Queued until control is back in the event loop, when the new field has had its chance to
        // be shown; the visibility test skips a field that is still hidden.
        QMetaObject::invokeMethod(this, [field] {
          if (field && field->isVisible()) field->entry()->setFocus(Qt::OtherFocusReason);
        }, Qt::QueuedConnection);
      }
    } else {
      note_ = nullptr;
      // A note of nothing but spaces counts as empty and shows the dash, so a flagged line without
      // a text still has something under its caption.
      const QString note = item.issueNote.value_or(QString()).trimmed();
      auto* text = new StyledText(note.isEmpty() ? QStringLiteral("\u2014") : note,
                                  [] { return AppType::style(400, 15, AppTheme::colors().inkText); });
      text->setObjectName(QStringLiteral("issue-note-text-") + item.id);
      outer->addWidget(text);
    }
    if (item.issueAt && !s_.workerView) {
      outer->addWidget(new SignatureLine({.verb = t.checklistFlagged(),
                                          .name = names_ ? signerName(*names_, item.issueBy) : std::nullopt,
                                          .at = dateTimeOf(item.issueAt)}));
    }
    // The line about notified managers comes with the add-photo pill. Without the pill a stretch
    // takes its place, which keeps the resolve button at the end of the row in both cases.
    if (addPhoto || s_.canResolve) {
      auto* foot = new QHBoxLayout;
      foot->setSpacing(8);
      if (addPhoto) {
        foot->addWidget(makeAdd(QStringLiteral("issue-photo-") + item.id));
        auto* told = new StyledText(t.checklistManagersNotified(),
                                    [] { return AppType::style(400, 13, AppTheme::colors().muted); });
        foot->addWidget(told, 1);
      } else {
        foot->addStretch(1);
      }
      if (s_.canResolve) {
        auto* resolve = new CardTextButton(t.hkIssueMarkFixed());
        resolve->setObjectName(QStringLiteral("resolve-") + item.id);
        connect(resolve, &QAbstractButton::clicked, this, [this] {
          if (a_.onResolve) a_.onResolve();
        });
        foot->addWidget(resolve);
      }
      outer->addLayout(foot);
    }
  }
  if (keptPhotos) {
    // Cleared first because setPhotos() returns at once when given the widget it already holds,
    // and the photos would be left without a parent or a place in the new slot.
    photos_ = nullptr;
    setPhotos(keptPhotos);
  }
  // The new discs don't know their state yet: look and enabled flag are set here, by the same code
  // that serves a light update.
  refresh();
  // The new disc takes the focus back once the layout has shown it.
  if (onDone || onIssue) {
    QPointer<QWidget> again = onDone ? static_cast<QWidget*>(done_) : static_cast<QWidget*>(issue_);
    QPointer<ChecklistLine> self = this;
    // Between the rebuild and this call the line itself holds the focus. If it no longer does, the
    // member has moved on to another control and the focus is left there. Both pointers are
    // guarded, since line and disc may be gone by then.
    QMetaObject::invokeMethod(this, [self, again] {
      if (self && again && again->isVisible() && self->hasFocus()) again->setFocus(Qt::OtherFocusReason);
    }, Qt::QueuedConnection);
  }
  // The tinted ground and the stripe are painted by the line and not by a child, so a changed
  // issue state needs a repaint of its own.
  update();
}

// Serves two watched widgets. A press on the caption moves the focus into the note field and is
// swallowed. A FocusOut of the field sends its text and is then passed on, so the field still
// handles it. Qt also reports FocusOut when the window loses activation, so onNote can come
// without the member having gone to another control, and more than once with the same text.
bool ChecklistLine::eventFilter(QObject* watched, QEvent* e) {
  if (note_ && watched == noteCaption_ && e->type() == QEvent::MouseButtonPress) {
    note_->entry()->setFocus(Qt::MouseFocusReason);
    return true;
  }
  if (note_ && watched == note_->entry() && e->type() == QEvent::FocusOut && a_.onNote) a_.onNote(note_->text());
  return QWidget::eventFilter(watched, e);
}

void ChecklistLine::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Its captions and signatures were written in the language of the build: a new one builds again,
  // keeping a note being typed.
  if (e->type() == QEvent::LanguageChange) build();
}

// Ordinary lines paint nothing and show the card beneath. A flagged one fills its ground and adds
// a stripe at the leading edge: the left one, or the right one in a right-to-left layout.
void ChecklistLine::paintEvent(QPaintEvent*) {
  if (!s_.item.isIssue) return;
  QPainter p(this);
  p.fillRect(rect(), L::issueGround());
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  p.fillRect(rtl ? QRectF(width() - L::kIssueStripe, 0, L::kIssueStripe, height()) : QRectF(0, 0, L::kIssueStripe, height()),
             L::discRed());
}

// ---- card

ChecklistCard::ChecklistCard(QWidget* parent, bool padded) : QWidget(parent), padded_(padded) {
  column_ = new QVBoxLayout(this);
  // A padded card insets its content. A list card leaves one point on each side, so its rows run
  // the full width without covering the card's outline.
  column_->setContentsMargins(padded ? QMargins(16, 14, 16, 14) : QMargins(1, 1, 1, 1));
  column_->setSpacing(padded ? 10 : 0);
}

// The card takes the row over as a child. In a list card a hairline goes in before each row except
// the first, so three rows make five entries in column_; don't use its count as a number of rows.
// Padded cards separate rows by spacing alone.
void ChecklistCard::addRow(QWidget* row) {
  if (!padded_ && column_->count() > 0) {
    auto* rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette pal = rule->palette();
    pal.setColor(QPalette::Window, AppTheme::colors().hairline);
    rule->setPalette(pal);
    column_->addWidget(rule);
  }
  column_->addWidget(row);
}

void ChecklistCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, r, L::kCardRadius, AppTheme::colors().surface);
  strokeRounded(p, r, L::kCardRadius, AppTheme::colors().hairline, 1);
}

// ---- section label

namespace {
// Distances in points used by place(): the side margin, the room above and below the label, the
// gap between label and trailing text on one row, and the gap when the trailing text stands under
// the label.
constexpr int kSectionSide = 4, kSectionAbove = 24, kSectionBelow = 10, kSectionGap = 8, kSectionUnderGap = 2;
}  // namespace

ChecklistSectionLabel::ChecklistSectionLabel(const QString& label, std::optional<QString> trailing, QWidget* parent)
    : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag a parent layout would not ask heightForWidth(), and a label whose trailing
  // text wraps would get too little height.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  label_ = new StyledText(QString(), [] {
    TextStyle s = AppType::style(400, 12, L::sectionGrey());
    s.letterSpacing = 1.68;
    return s;
  }, this);
  trailing_ = new StyledText(QString(), [] { return AppType::style(400, 13, L::trailingGrey()); }, this);
  trailing_->setObjectName(QStringLiteral("section-label-trailing"));
  trailing_->setAlignment(Qt::AlignTrailing | Qt::AlignBottom);
  // Last, because setTexts() measures and places both texts and therefore needs the two children
  // to exist with their styles and alignment.
  setTexts(label, std::move(trailing));
}

// An absent and an empty trailing text are treated alike: the widget is hidden, which place()
// reads to give the label the whole width. Hiding must therefore come before the placement at the
// end.
void ChecklistSectionLabel::setTexts(const QString& label, std::optional<QString> trailing) {
  label_->setText(label.toUpper());
  trailing_->setText(trailing.value_or(QString()));
  trailing_->setHidden(!trailing.has_value() || trailing->isEmpty());
  updateGeometry();
  // Placed by hand, since a new text that leaves the widget's size as it was brings no resize
  // event. The handler doesn't use its argument, which is why null will do; keep it so.
  resizeEvent(nullptr);
}

// Works out both rectangles and the total height for a width without touching the children, so
// heightForWidth() and resizeEvent() can't disagree. At width 328 there are 320 points between the
// sides. A label of 100 with the gap leaves 212: a trailing text of 300 whose widest word is 80
// wraps inside those 212 on the same row. With a word of 230 it no longer fits (108 + 230 is over
// 320) and goes under the label.
ChecklistSectionLabel::Placement ChecklistSectionLabel::place(int width) const {
  Placement out;
  const int w = std::max(0, width - 2 * kSectionSide);
  const int labelWidth = label_->sizeHint().width();
  const int labelHeight = label_->heightForWidth(std::max(1, w));
  // isHidden() tells whether the text itself was hidden. isVisible() would also be false before
  // the page is first shown, and the first measurement would leave the trailing text out.
  if (trailing_->isHidden()) {
    out.label = QRect(kSectionSide, kSectionAbove, w, labelHeight);
    out.height = kSectionAbove + labelHeight + kSectionBelow;
    return out;
  }
  const TextStyle style = trailing_->style();
  const int trailingWidth = trailing_->sizeHint().width();
  double widestWord = 0;
  // The trailing text can break between words but not inside one, so the widest word is the least
  // width it can live with. One point is added to each word as slack.
  for (const QString& word : trailing_->text().split(QLatin1Char(' ')))
    widestWord = std::max(widestWord, textWidth(style, word) + 1);
  const int lead = labelWidth + kSectionGap;
  int rowHeight = 0;
  if (lead + trailingWidth <= w || lead + int(std::ceil(widestWord)) <= w) {
    // At most what the label leaves over, so the label keeps at least its own natural width and
    // does not wrap in a shared row.
    const int tw = std::min(trailingWidth, w - lead);
    const int th = trailing_->heightForWidth(std::max(1, tw));
    rowHeight = std::max(labelHeight, th);
    // Both stand on the row's foot, the label taking the free width.
    out.label = QRect(kSectionSide, kSectionAbove + rowHeight - labelHeight, w - tw - kSectionGap, labelHeight);
    out.trailing = QRect(kSectionSide + w - tw, kSectionAbove + rowHeight - th, tw, th);
  } else {
    out.under = true;
    const int th = trailing_->heightForWidth(std::max(1, w));
    out.label = QRect(kSectionSide, kSectionAbove, w, labelHeight);
    out.trailing = QRect(kSectionSide, kSectionAbove + labelHeight + kSectionUnderGap, w, th);
    rowHeight = labelHeight + kSectionUnderGap + th;
  }
  out.height = kSectionAbove + rowHeight + kSectionBelow;
  return out;
}

int ChecklistSectionLabel::heightForWidth(int w) const { return place(w).height; }

// Measures at the present width but no narrower than 200, and answers the height that belongs to
// that same width, so the pair is consistent.
QSize ChecklistSectionLabel::sizeHint() const {
  const int w = std::max(200, width());
  return {w, heightForWidth(w)};
}

void ChecklistSectionLabel::resizeEvent(QResizeEvent*) {
  const Placement p = place(width());
  const auto mirrored = [this](QRect r) {
    // place() computes left-to-right positions and this flips them. QRect::right() is the last
    // point inside the rectangle, hence the extra 1: at width 328 a rectangle from 112 with width
    // 212 has its right at 323 and moves to 328 - 323 - 1 = 4.
    if (layoutDirection() == Qt::RightToLeft) r.moveLeft(width() - r.right() - 1);
    return r;
  };
  label_->setGeometry(mirrored(p.label));
  trailing_->setGeometry(mirrored(p.trailing));
  // The name follows the chosen placement, so looking the text up by a fixed name finds it in one
  // of the two placements only.
  trailing_->setObjectName(p.under ? QStringLiteral("section-label-trailing-under") : QStringLiteral("section-label-trailing"));
}

QString ChecklistSectionLabel::trailing() const { return trailing_->isHidden() ? QString() : trailing_->text(); }

void ChecklistSectionLabel::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Neither change has to alter the widget's size, so no resize event can be relied on to place
  // the texts anew.
  if (e->type() == QEvent::LayoutDirectionChange || e->type() == QEvent::FontChange) resizeEvent(nullptr);
}

// ---- composer

ChecklistComposer::ChecklistComposer(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  const AppLocalizations& t = uiTexts(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  field_ = new GlassPlainField({.hint = o_.hint,
                                .fieldKey = o_.fieldKey,
                                .maxLines = 3,
                                .onSubmitted = [this](const QString&) {
                                  // The submitted text is not passed on: onSend takes no argument,
                                  // and the owner reads text() when it is called. The field isn't
                                  // emptied here either; that takes a setText() from outside. The
                                  // busy test is needed because submitting from the field doesn't
                                  // go through the disabled button.
                                  if (!busy_ && o_.onSend) o_.onSend();
                                },
                                .initial = o_.initial});
  row->addWidget(field_, 1);
  auto* send = new RoundButton(LumoGlyph::sendPlane, QString(), L::kComposerSend);
  // With no label to fall back on, the tip supplies the button's accessible name as well as its
  // tooltip.
  send->setTip(t.flatNoteSend());
  send->setObjectName(o_.sendKey);
  send_ = send;
  connect(send_, &QAbstractButton::clicked, this, [this] {
    if (!busy_ && o_.onSend) o_.onSend();
  });
  row->addWidget(send_, 0, Qt::AlignVCenter);
  col->addLayout(row);
  auto* caption = new StyledText(o_.caption, [] { return AppType::style(400, 13, AppTheme::colors().muted); });
  col->addWidget(caption);
}

QString ChecklistComposer::text() const { return field_->text(); }
void ChecklistComposer::setText(const QString& text) { field_->setText(text); }
// Stops a second send from both ways in: the flag blocks submitting from the field, and the button
// is disabled. The field stays open for typing meanwhile.
void ChecklistComposer::setBusy(bool busy) {
  busy_ = busy;
  send_->setEnabled(!busy);
}

// ---- locked foot

ChecklistLockedFoot::ChecklistLockedFoot(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("checklist-locked"));
  setAccessibleName(uiTexts(this).checklistLocked());
  setFixedHeight(int(L::kLockedFoot));
}

QSize ChecklistLockedFoot::sizeHint() const { return {320, int(L::kLockedFoot)}; }

void ChecklistLockedFoot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect());
  fillRounded(p, r, r.height() / 2, AppTheme::colors().sand);
  const QString text = uiTexts(this).checklistLocked();
  const TextStyle style = AppType::style(600, 14, AppTheme::colors().muted);
  // 26 points go before the text: 18 for the lock and 8 of gap. In a foot 320 wide, a text of 114
  // makes a group of 140 that starts at 90, with the text at 116. A right-to-left layout puts the
  // lock at the right end and trims the same 26 from that side.
  const double w = textWidth(style, text) + 26;
  const QRectF inner((r.width() - w) / 2, 0, w, r.height());
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  LumoIcon::paint(p, QRectF(rtl ? inner.right() - 18 : inner.left(), 0, 18, r.height()), LumoGlyph::lock,
                  AppTheme::colors().muted, 16);
  drawText(p, rtl ? inner.adjusted(0, 0, -26, 0) : inner.adjusted(26, 0, 0, 0), style, text, {.align = Qt::AlignVCenter});
}

// ---- finish tray

ChecklistFinishTray::ChecklistFinishTray(QString buttonKey, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent), onPressed_(std::move(onPressed)) {
  auto* col = new QVBoxLayout(this);
  // The top margin includes the fade strip, so the line and the button start below it on the solid
  // ground that paintEvent() draws.
  col->setContentsMargins(16, int(L::kTrayFade) + 4, 16, 12);
  col->setSpacing(8);
  line_ = new StyledText(QString(), [] { return AppType::style(400, 13, AppTheme::colors().muted); });
  line_->setObjectName(QStringLiteral("checklist-not-answered"));
  line_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  col->addWidget(line_);
  // Starts without a tap action; setState() hands over onPressed_ once the tray is enabled.
  button_ = new InkPillButton({.glyph = LumoGlyph::lock,
                               .label = uiTexts(this).markCleaned(),
                               .onTap = {},
                               .height = L::kFinishButton,
                               .busyVerb = BusyVerb::save});
  button_->setObjectName(buttonKey);
  col->addWidget(button_);
}

void ChecklistFinishTray::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LanguageChange) button_->setLabel(uiTexts(this).markCleaned());
}

// The count of unanswered lines goes before the hint: with 2 open lines and a hint, the count is
// shown. At 0 the hint has its turn, and with neither the line is hidden, so it takes no room
// above the button. Tap action and busy state are passed to the button only when they differ from
// the last call.
void ChecklistFinishTray::setState(int notAnswered, std::optional<QString> hint, bool enabled, bool busy) {
  const AppLocalizations& t = uiTexts(this);
  QString line;
  if (notAnswered >= 1) line = t.checklistNotAnswered(notAnswered);
  else if (hint) line = *hint;
  line_->setText(line);
  line_->setVisible(!line.isEmpty());
  if (enabled != enabled_) {
    enabled_ = enabled;
    // An empty function takes the action away; onPressed_ itself is kept, so the tray can be
    // enabled again later.
    button_->setOnTap(enabled ? onPressed_ : std::function<void()>());
  }
  if (busy != busy_) {
    busy_ = busy;
    button_->setBusy(busy);
  }
}

// isVisible() also needs every parent to be shown, so this is empty while the tray is off screen,
// even if a text has been set.
QString ChecklistFinishTray::line() const { return line_->isVisible() ? line_->text() : QString(); }

void ChecklistFinishTray::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient fade(0, 0, 0, L::kTrayFade);
  QColor clear = L::pageGround();
  // The page's own colour at alpha 0, so content behind the tray fades into the page ground over
  // the strip. Below the strip the ground is solid and hides what lies behind.
  clear.setAlpha(0);
  fade.setColorAt(0, clear);
  fade.setColorAt(1, L::pageGround());
  p.fillRect(QRectF(0, 0, width(), L::kTrayFade), fade);
  p.fillRect(QRectF(0, L::kTrayFade, width(), height() - L::kTrayFade), L::pageGround());
}

// ---- tray stack

ChecklistTrayStack::ChecklistTrayStack(QWidget* page, QWidget* tray, QWidget* column, QWidget* endRoom)
    : QObject(page), page_(page), tray_(tray), column_(column), endRoom_(endRoom) {
  // page, tray and column must not be null here, while endRoom may be. The object is a child of
  // the page and goes with it. Nothing is placed yet: the first watched event, or a direct
  // place(), does that.
  page->installEventFilter(this);
  tray->installEventFilter(this);
  column->installEventFilter(this);
}

// Spans the tray over the page's full width at its foot, so its ground reaches both edges, and
// lines its content up with the column through the layout margins. With a page of 1000, a column
// of 600 at 200 and inner margins of 16, both side margins become 216. placing_ stops recursion:
// the changes made below send resize events that come back through eventFilter().
void ChecklistTrayStack::place() {
  if (!page_ || !tray_ || placing_) return;
  placing_ = true;
  // The column as laid out now, in the page; before its first layout the page's whole width.
  int left = 0, right = 0;
  if (column_ && column_->width() > 0) {
    left = column_->mapTo(page_, QPoint(0, 0)).x();
    right = page_->width() - left - column_->width();
  }
  if (column_ && column_->layout()) {
    const QMargins inner = column_->layout()->contentsMargins();
    left += inner.left();
    right += inner.right();
  }
  if (QLayout* l = tray_->layout()) {
    const QMargins m = l->contentsMargins();
    // Only the sides are taken from the column; top and bottom stay as the tray set them, the top
    // one holding its fade strip.
    if (m.left() != left || m.right() != right) l->setContentsMargins(left, m.top(), right, m.bottom());
    // Runs the pending layout now, so that the height asked for just below reflects the new
    // margins.
    l->activate();
  }
  const int w = page_->width();
  // The larger of the two answers, as a text that wraps at this width needs more height than the
  // plain size hint says.
  const int h = std::max(tray_->sizeHint().height(), tray_->hasHeightForWidth() ? tray_->heightForWidth(w) : 0);
  tray_->setGeometry(0, page_->height() - h, w, h);
  tray_->raise();
  // The spacer at the page's end grows with the tray, so the last content has room to clear it: a
  // tray 120 high gives 136, a hidden one leaves 16.
  if (endRoom_) endRoom_->setFixedHeight(tray_->isHidden() ? 16 : h + 16);
  placing_ = false;
}

// Only watches: each event goes on to its receiver.
bool ChecklistTrayStack::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutDirectionChange:
      // The tray's own resize and move are left out because place() causes them.
      if (watched != tray_) place();
      break;
    case QEvent::LayoutRequest:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
      // A tray whose content changed asks for its new height once its layout has run.
      if (watched == tray_) QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection);
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, e);
}

// ---- lead card

namespace {

// The status chip, the building label and the pills on one line when they fit, else wrapped with the
// zone note under them. The zone note takes the rest of a single line, shrunk to fit.
class LeadChips : public QWidget {
 public:
  // Pieces are laid out in the order given, and LeadChips becomes the parent of each view.
  struct Piece {
    QWidget* view;
    bool shrinks = false;  // the building label gives way first
  };
  LeadChips(std::vector<Piece> pieces, StyledText* zone, bool neverWraps, QWidget* parent = nullptr)
      : QWidget(parent), pieces_(std::move(pieces)), zone_(zone), neverWraps_(neverWraps) {
    for (const Piece& p : pieces_) p.view->setParent(this);
    if (zone_) zone_->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  [[nodiscard]] bool wrapped() const { return wrapped_; }
  // Before it has a width it answers the height for the width it would like; afterwards the height
  // for the width it has.
  [[nodiscard]] QSize sizeHint() const override { return {needed(), heightFor(width() > 0 ? width() : needed())}; }
  // A minimum width of 0 lets the card grow narrower than the chips on one line, which is when
  // they wrap or the label shrinks.
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, heightFor(width())}; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override { return heightFor(w); }

 protected:
  void resizeEvent(QResizeEvent*) override { arrange(); }

 private:
  // The width for one line. Three pieces of 80, 120 and 60 need 260 plus two gaps of 8, so 276,
  // and 284 with a zone note. For the note just its gap is counted, because it shrinks into
  // whatever is left and should not force a wrap.
  [[nodiscard]] int needed() const {
    int sum = 0;
    for (const Piece& p : pieces_) sum += p.view->sizeHint().width();
    sum += 8 * int(pieces_.size() - 1);
    return sum + (zone_ ? 8 : 0);
  }
  [[nodiscard]] bool wraps(int w) const { return !neverWraps_ && (w <= 0 || needed() > w); }
  // Greedy runs: 8 points between pieces, a piece wider than the line is cut to it.
  [[nodiscard]] std::vector<std::vector<QRect>> runs(int w) const {
    std::vector<std::vector<QRect>> out(1);
    int x = 0, y = 0, rowHigh = 0;
    for (const Piece& p : pieces_) {
      const QSize hint = p.view->sizeHint();
      const int wide = std::min(hint.width(), std::max(1, w));
      // x > 0 keeps a piece that opens a line on it even when it is too wide. With pieces of 80,
      // 120 and 60 in a width of 200, the first ends with x at 88, the second would reach 208 and
      // starts a new line, and the third fits behind it at 128.
      if (x > 0 && x + wide > w) {
        y += rowHigh + 6;
        x = 0, rowHigh = 0;
        out.emplace_back();
      }
      out.back().push_back(QRect(x, y, wide, hint.height()));
      x += wide + 8;
      rowHigh = std::max(rowHigh, hint.height());
    }
    return out;
  }
  [[nodiscard]] int lineHigh() const {
    int h = 0;
    for (const Piece& p : pieces_) h = std::max(h, p.view->sizeHint().height());
    return h;
  }
  // Has to use the same runs, gaps and zone height as arrange(). If the two drift apart, the row
  // gets a height that cuts the zone note off or leaves a hole under it. QRect::bottom() is the
  // last point inside, hence the + 1.
  [[nodiscard]] int heightFor(int w) const {
    const int zoneHigh = zone_ ? zone_->sizeHint().height() : 0;
    if (!wraps(w)) return std::max(lineHigh(), zoneHigh);
    int bottom = 0;
    for (const auto& run : runs(w))
      for (const QRect& r : run) bottom = std::max(bottom, r.bottom() + 1);
    return bottom + (zone_ ? 6 + zoneHigh : 0);
  }
  void arrange() {
    const int w = width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const auto place = [&](QWidget* v, QRect r) { v->setGeometry(rtl ? QRect(w - r.right() - 1, r.y(), r.width(), r.height()) : r); };
    wrapped_ = wraps(w);
    const int high = lineHigh();
    if (!wrapped_) {
      // One line: the pieces, the building label giving way when the line is short, the zone note last.
      int fixed = 0;
      for (const Piece& p : pieces_) fixed += p.shrinks ? 0 : p.view->sizeHint().width();
      int x = 0;
      for (size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& p = pieces_[i];
        int wide = p.view->sizeHint().width();
        // What is left after the fixed pieces, one gap per piece and 40 points held back for the
        // zone note, but no more than the label wants and no less than 0. In 300 points with a
        // status chip of 90 and a label wanting 240: 300 - 90 - 16 - 40 = 154. The note then
        // starts at 260 and gets its 40.
        if (p.shrinks) wide = std::clamp(w - fixed - 8 * int(pieces_.size()) - (zone_ ? 40 : 0), 0, wide);
        place(p.view, QRect(x, (high - p.view->sizeHint().height()) / 2, wide, p.view->sizeHint().height()));
        x += wide + 8;
      }
      if (zone_) place(zone_, QRect(x, (high - zone_->sizeHint().height()) / 2, std::max(0, w - x), zone_->sizeHint().height()));
      return;
    }
    const auto laid = runs(w);
    size_t i = 0;
    int bottom = 0;
    for (const auto& run : laid)
      for (const QRect& r : run) {
        // runs() emits one rectangle per piece in the order of pieces_, so a running index pairs
        // them up again.
        place(pieces_[i++].view, r);
        bottom = std::max(bottom, r.bottom() + 1);
      }
    if (zone_) place(zone_, QRect(0, bottom + 6, w, zone_->sizeHint().height()));
  }

  std::vector<Piece> pieces_;
  StyledText* zone_;
  bool neverWraps_;
  bool wrapped_ = false;
};

// A "who" row: an amber glyph, what happened and, at the end, when.
QWidget* whoRow(const QString& key, LumoGlyph glyph, const QString& title, const QString& when) {
  auto* row = new QWidget;
  row->setObjectName(key);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 8, 0, 8);
  l->setSpacing(10);
  l->addWidget(new LumoIcon(glyph, 16, L::noteAmber()), 0, Qt::AlignVCenter);
  l->addWidget(new StyledText(title, [] { return AppType::style(400, 14, AppTheme::colors().inkText); }), 1, Qt::AlignVCenter);
  auto* at = new StyledText(when, [] {
    TextStyle s = AppType::style(400, 13, AppTheme::colors().muted);
    s.tabularFigures = true;
    return s;
  });
  // The time stays on one line at its own width, and the title, which carries the stretch, gets
  // what remains.
  at->setNoWrap(true);
  at->setAlignment(Qt::AlignTrailing);
  l->addWidget(at, 0, Qt::AlignVCenter);
  row->setAccessibleName(title + QLatin1Char(' ') + when);
  return row;
}

// No instant gives an empty text. The day and month follow the app's language; if the zone can't
// be used, the device's local time stands in, as in clockText().
QString stampText(const std::optional<pobi::Instant>& at, const QString& zone, const AppLocalizations& t) {
  if (!at) return {};
  try {
    return formatWallPattern(WallTime(orgLocal(*at, zone)), QStringLiteral("d MMM, HH:mm"), t.localeName());
  } catch (...) {
    return at->toDateTime().toLocalTime().toString(QStringLiteral("d MMM, HH:mm"));
  }
}

}  // namespace

// Collects the reasons a flat needs attention, in a fixed order: issues, lines left unticked, a
// worker's note. With 1 issue and 7 of 10 ticked it joins the issue count and the text for 3
// unticked lines. An empty checklist adds nothing, nor does a note of spaces. It returns nothing
// when no attention is needed, or when it is but none of these three applies.
std::optional<QString> flatWhy(const AssignmentFlat& flat, const AppLocalizations& t) {
  if (!flat.needsAttention()) return std::nullopt;
  QStringList parts;
  if (flat.checklistIssues > 0) parts << t.notifFlatIssueCount(flat.checklistIssues);
  if (flat.checklistTotal != 0 && flat.checklistTicked < flat.checklistTotal)
    parts << t.checklistUnticked(flat.checklistTotal - flat.checklistTicked);
  if (flat.workerNote && !flat.workerNote->trimmed().isEmpty()) parts << t.checklistNoteLeft();
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral(" · "));
}

LeadFacts LeadFacts::flat(const AssignmentFlat& af, const AppLocalizations& t) {
  // A building option without a flat id means work on a shared part of the building. Such work has
  // no occupancy, so that label is left out below.
  const bool inBuilding = af.buildingOptionId.has_value() && !af.flatId;
  // Fills in what the assignment itself knows. Other facts the card can show, such as address,
  // usual minutes, pauses and the answered counts, keep their defaults. A pause time counts as
  // paused only while the work is in progress.
  return {.progress = af.progress,
          .paused = af.progress == Progress::inProgress && af.pausedAt.has_value(),
          .startedAt = af.startedAt,
          .finishedAt = af.finishedAt,
          .pausedSeconds = af.pausedSeconds,
          .pausedAt = af.pausedAt,
          .occupancyLabel = inBuilding ? std::nullopt : std::optional<QString>(OccupancyX::label(af.occupancy, t)),
          .inBuilding = inBuilding,
          .assignedBy = af.createdBy,
          .assignedAt = af.createdAt,
          .startedBy = af.startedBy,
          .finishedBy = af.finishedBy,
          .why = flatWhy(af, t),
          .needsAttention = af.needsAttention()};
}

ChecklistLeadCard::ChecklistLeadCard(LeadFacts facts, const QHash<QString, Profile>* names, QString zone, QWidget* parent)
    : QWidget(parent), facts_(std::move(facts)), names_(names), zone_(std::move(zone)) {
  setObjectName(QStringLiteral("checklist-lead"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 14, 16, 14);
  column_->setSpacing(10);
  tick_ = new QTimer(this);
  tick_->setInterval(L::kLeadTickMs);
  // A tick rewrites the clock text alone and leaves the other widgets in place. running_ is null
  // whenever the card has no running clock.
  connect(tick_, &QTimer::timeout, this, [this] {
    if (running_) running_->setText(runningText());
  });
  build();
}

// Each call rebuilds the card, with no check for equal facts, so widgets found inside it earlier
// are gone afterwards.
void ChecklistLeadCard::setFacts(LeadFacts facts) {
  facts_ = std::move(facts);
  build();
}

// Time worked, from the start to the finish, to the open pause or to now, in that order of
// preference, less pausedSeconds. Started 09:00, paused 10:30, with 600 seconds of earlier pauses:
// 5400 - 600 = 4800. The end stands still during an open pause, so that pause must not be in
// pausedSeconds too, or it would be taken off twice. No start gives 0, and a negative result is
// raised to 0.
qint64 ChecklistLeadCard::runningSeconds(const LeadFacts& f, const pobi::Instant& now) {
  if (!f.startedAt) return 0;
  pobi::Instant end = now;
  if (f.progress == Progress::finished && f.finishedAt) end = *f.finishedAt;
  else if (f.pausedAt) end = *f.pausedAt;
  const qint64 seconds = (end.epochMicros() - f.startedAt->epochMicros()) / 1'000'000 - f.pausedSeconds;
  return std::max<qint64>(0, seconds);
}

// Hours without padding and minutes with two digits: 4800 seconds read 1:20 and 300 read 0:05.
// Hours run on past 24.
QString ChecklistLeadCard::runningText() const {
  const qint64 s = runningSeconds(facts_, pobi::Instant::now());
  return QStringLiteral("%1:%2").arg(s / 3600).arg((s / 60) % 60, 2, 10, QLatin1Char('0'));
}

// Decides between no time line, a quiet comparison with the usual time, and a warning band. now is
// a parameter and no member is read, so the same facts and moment give the same answer.
LeadTimeLine ChecklistLeadCard::timeLineOf(const LeadFacts& f, const AppLocalizations& t, const pobi::Instant& now) {
  using std::chrono::seconds;
  const std::optional<qint64> elapsed = f.startedAt ? std::optional(runningSeconds(f, now)) : std::nullopt;
  const auto label = [&](qint64 s) { return elapsedLabel(t, seconds(s)); };
  // Compared in whole minutes: with 45 usual minutes, 45:59 is not over and 46:00 is. Without a
  // start or a usual time nothing counts as over.
  const bool over = elapsed && f.usualMinutes && *elapsed / 60 > *f.usualMinutes;
  // The band is kept for finished work that ran over or needs attention. Everything else gets the
  // comparison if both times are known and the work isn't in progress; running work shows its
  // clock instead.
  if (f.progress != Progress::finished || (!over && !f.needsAttention)) {
    if (elapsed && f.usualMinutes && f.progress != Progress::inProgress)
      return {LeadTimeLine::Kind::line, t.reportOverTimeLine(label(qint64(*f.usualMinutes) * 60), label(*elapsed)), {}};
    return {};
  }
  if (!f.isFlatWork) return {LeadTimeLine::Kind::band, t.badgeNeedsAttention(), f.attentionNote};
  if (over) {
    std::optional<QString> sub;
    if (f.needsAttention) {
      // The attention note is preferred as the second line. Without one, a pause total of a minute
      // or more is named, and below that the general wording is used.
      if (f.attentionNote) sub = f.attentionNote;
      else sub = f.pausedSeconds < 60 ? t.badgeNeedsAttention() : t.checklistAttentionPaused(label(f.pausedSeconds));
    }
    return {LeadTimeLine::Kind::band, t.checklistTookUsual(label(*elapsed), label(qint64(*f.usualMinutes) * 60)), sub};
  }
  // Reached by finished flat work that needs attention but did not run over. The computed reason
  // goes before the stored note, then the time taken; with none of them the band has its title
  // alone.
  QStringList parts;
  if (f.why) parts << *f.why;
  else if (f.attentionNote) parts << *f.attentionNote;
  if (elapsed) parts << t.checklistTook(label(*elapsed));
  return {LeadTimeLine::Kind::band, t.badgeNeedsAttention(),
          parts.isEmpty() ? std::nullopt : std::optional<QString>(parts.join(QStringLiteral(" · ")))};
}

// Whole minutes, rounded down: 125 minutes are passed on as 2 hours and 5 minutes. A pause that
// hasn't ended counts as 0, and so does one whose end lies before its start.
QString ChecklistLeadCard::pauseLength(const WorkPause& pause, const AppLocalizations& t) {
  const qint64 minutes =
      pause.resumedAt ? std::max<qint64>(0, (pause.resumedAt->epochMicros() - pause.pausedAt.epochMicros()) / 60'000'000) : 0;
  return t.checklistPausedRow(minutes >= 60 ? t.boardElapsedHours(int(minutes / 60), int(minutes % 60))
                                            : t.boardElapsedMinutes(int(minutes)));
}

// The status chip is there in every case, so LeadChips gets at least one piece; its gap sum counts
// on that.
QWidget* ChecklistLeadCard::chipsRow(const AppLocalizations& t) {
  std::vector<LeadChips::Piece> pieces;
  auto* status = new ProgressChip(facts_.progress, facts_.paused);
  status->setObjectName(QStringLiteral("checklist-status"));
  pieces.push_back({status});
  if (facts_.inBuilding) {
    auto* building = new QWidget;
    auto* bl = new QHBoxLayout(building);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(4);
    auto* glyph = new LumoIcon(LumoGlyph::buildingShared, 16, AppTheme::colors().muted);
    glyph->setObjectName(QStringLiteral("checklist-building-glyph"));
    bl->addWidget(glyph, 0, Qt::AlignVCenter);
    auto* words = new StyledText(t.checklistBuildingShared(), [] { return AppType::style(400, 13, AppTheme::colors().muted); });
    words->setShrinkToFit(true);
    bl->addWidget(words, 1, Qt::AlignVCenter);
    pieces.push_back({building, true});
  }
  bool pills = false;
  const auto pill = [&](const QString& text, const QString& key) {
    auto* p = new AppPill(text, AppTheme::colors().muted);
    p->setObjectName(key);
    pieces.push_back({p});
    pills = true;
  };
  if (facts_.occupancyLabel && !facts_.inBuilding) pill(*facts_.occupancyLabel, QStringLiteral("checklist-occupancy"));
  if (facts_.entryLabel) pill(*facts_.entryLabel, QStringLiteral("checklist-entry"));
  StyledText* zone = nullptr;
  // No zone note while work is in progress or when no zone is given.
  if (facts_.progress != Progress::inProgress && !zone_.isEmpty()) {
    zone = new StyledText(t.clockAllTimes(shortZoneName(zone_)), [] { return AppType::style(400, 12, AppTheme::colors().muted); });
    zone->setObjectName(QStringLiteral("checklist-zone"));
    zone->setShrinkToFit(true);
    zone->setAlignment(Qt::AlignTrailing);
  }
  // A shared-building row without pills stays on one line and shrinks its label. As soon as there
  // is a pill, the row may wrap.
  auto* row = new LeadChips(std::move(pieces), zone, facts_.inBuilding && !pills);
  row->setObjectName(QStringLiteral("checklist-chips"));
  return row;
}

// Rows follow the course of the work: assigned, raised, started, pauses, finished. A person who
// can't be named appears as "someone". With no row at all the result is null, and build() then
// adds no empty section.
QWidget* ChecklistLeadCard::whoRows(const AppLocalizations& t) {
  const auto nameOf = [&](const std::optional<QString>& id) {
    const std::optional<QString> name = names_ ? signerName(*names_, id) : std::nullopt;
    return name.value_or(t.homeSomeone());
  };
  std::vector<QWidget*> rows;
  // Either fact is enough: with a person but no time the row has an empty stamp, and with a time
  // but no person the general name.
  if (facts_.assignedAt || facts_.assignedBy)
    rows.push_back(whoRow(QStringLiteral("checklist-who-assigned"), LumoGlyph::assignedBy,
                          t.checklistAssignedBy(nameOf(facts_.assignedBy)), stampText(facts_.assignedAt, zone_, t)));
  if (facts_.raisedBy)
    rows.push_back(whoRow(QStringLiteral("checklist-who-raised"), LumoGlyph::noteBubble,
                          t.checklistRaisedBy(nameOf(facts_.raisedBy)), stampText(facts_.raisedAt, zone_, t)));
  if (facts_.startedAt)
    rows.push_back(whoRow(QStringLiteral("checklist-who-started"), LumoGlyph::play,
                          t.checklistStartedBy(nameOf(facts_.startedBy)), stampText(facts_.startedAt, zone_, t)));
  for (const WorkPause& pause : facts_.pauses) {
    // A pause still open has no end to print in the "from → to" text, so it gets its row once work
    // has resumed.
    if (!pause.resumedAt) continue;
    rows.push_back(whoRow(QStringLiteral("checklist-who-pause-") + pause.id, LumoGlyph::pauseBars, pauseLength(pause, t),
                          clockText(pause.pausedAt, zone_) + QStringLiteral(" → ") + clockText(*pause.resumedAt, zone_)));
  }
  if (facts_.finishedAt)
    rows.push_back(whoRow(QStringLiteral("checklist-who-finished"), LumoGlyph::tickSoft,
                          t.checklistFinishedBy(nameOf(facts_.finishedBy)), stampText(facts_.finishedAt, zone_, t)));
  if (rows.empty()) return nullptr;
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("checklist-who"));
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 4, 0, 0);
  l->setSpacing(0);
  for (QWidget* row : rows) l->addWidget(row);
  // A thin rule above the section and a hairline between rows.
  paintBehind(box, [rows](QPainter& p, QWidget& self) {
    p.fillRect(QRectF(0, 0, self.width(), 1), AppTheme::colors().hairline);
    for (size_t i = 1; i < rows.size(); ++i) p.fillRect(QRectF(0, rows[i]->y(), self.width(), 1), AppTheme::colors().hairline);
  });
  return box;
}

// Empties the column and fills it from facts_, top to bottom. It also starts or stops the clock
// timer, so a change of progress or pause takes effect through setFacts().
void ChecklistLeadCard::build() {
  const AppLocalizations& t = uiTexts(this);
  // Rows nest layouts two deep (the running time beside the answered count): every level goes, or
  // the old count stays on screen under the new one.
  const std::function<void(QLayout*)> clear = [&clear](QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
      if (QWidget* w = item->widget()) w->deleteLater(), w->hide();
      if (QLayout* inner = item->layout()) clear(inner);
      delete item;
    }
  };
  clear(column_);
  // The old clock label is on its way out, and work that isn't in progress makes no new one.
  // Cleared here, the timer has no stale label to write to.
  running_ = nullptr;
  column_->addWidget(chipsRow(t));
  if (facts_.address) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("checklist-address"));
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    l->addWidget(new LumoIcon(LumoGlyph::pin, 16, AppTheme::colors().muted), 0, Qt::AlignVCenter);
    auto* address = new StyledText(*facts_.address, [] { return AppType::style(400, 14, AppTheme::colors().softInk); });
    address->setNoWrap(true);
    l->addWidget(address, 1, Qt::AlignVCenter);
    // The map pill needs a callback; without one the address stands alone in its row.
    if (facts_.onOpenMap) {
      auto* open = new ActionPill(t.jobOpenMap(), facts_.onOpenMap, LumoGlyph::arrowUpRight, true);
      open->setObjectName(QStringLiteral("checklist-open-map"));
      l->addWidget(open, 0, Qt::AlignVCenter);
    }
    column_->addWidget(row);
  }
  if (facts_.progress == Progress::inProgress) {
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    running_ = new StyledText(runningText(), [] {
      TextStyle s = AppType::style(600, 44, AppTheme::colors().inkText);
      s.tabularFigures = true;
      return s;
    });
    running_->setObjectName(QStringLiteral("checklist-running"));
    left->addWidget(running_);
    const QString started = facts_.startedAt ? clockText(*facts_.startedAt, zone_) : QString();
    left->addWidget(new StyledText(t.checklistStartedAt(started), [] { return AppType::bodySmall(); }));
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    auto* answered = new StyledText(QStringLiteral("%1/%2").arg(facts_.answered).arg(facts_.total),
                                    [] { return AppType::style(600, 28, AppTheme::colors().inkText); });
    answered->setObjectName(QStringLiteral("checklist-answered"));
    answered->setAlignment(Qt::AlignTrailing);
    right->addWidget(answered);
    auto* word = new StyledText(t.checklistAnswered(), [] { return AppType::bodySmall(); });
    word->setAlignment(Qt::AlignTrailing);
    right->addWidget(word);
    row->addLayout(right);
    column_->addLayout(row);
    if (facts_.total > 0) {
      // The bar: done lines from the start, flagged ones after them, open ones last.
      class Segments : public QWidget {
       public:
        Segments(int total, int done, int issues) : total_(total), done_(done), issues_(issues) {
          setObjectName(QStringLiteral("checklist-segments"));
          setFixedHeight(int(L::kSegmentHeight));
        }

       protected:
        void paintEvent(QPaintEvent*) override {
          QPainter p(this);
          p.setRenderHint(QPainter::Antialiasing);
          // With more than 40 lines the gaps are dropped, as they would eat up the width of the
          // segments. Ten lines in 297 points have nine gaps of 3, which leaves 27 for each
          // segment.
          const double gap = total_ > 40 ? 0 : 3;
          const double w = (width() - gap * (total_ - 1)) / std::max(1, total_);
          const bool rtl = layoutDirection() == Qt::RightToLeft;
          for (int i = 0; i < total_; ++i) {
            const QColor c = i < done_ ? L::noteAmber() : i < done_ + issues_ ? L::discRed() : L::segmentEmpty();
            const double x = i * (w + gap);
            fillRounded(p, QRectF(rtl ? width() - x - w : x, 0, w, height()), height() / 2, c);
          }
        }

       private:
        int total_, done_, issues_;
      };
      // answered includes the flagged lines, so they are taken off to get the done ones: 7
      // answered with 2 issues out of 10 draws 5 done, 2 flagged and 3 open segments.
      column_->addWidget(new Segments(facts_.total, facts_.answered - facts_.issues, facts_.issues));
    }
  }
  // The minute tick only moves a running clock.
  if (facts_.progress == Progress::inProgress && !facts_.paused) tick_->start();
  else tick_->stop();

  // Worked out once per build; the timer doesn't touch it.
  const LeadTimeLine time = timeLineOf(facts_, t, pobi::Instant::now());
  if (time.kind == LeadTimeLine::Kind::line) {
    auto* line = new StyledText(time.title, [] { return AppType::style(400, 13, AppTheme::colors().muted); });
    line->setObjectName(QStringLiteral("flat-usual-time"));
    column_->addWidget(line);
  } else if (time.kind == LeadTimeLine::Kind::band) {
    auto* band = new QWidget;
    band->setObjectName(QStringLiteral("checklist-band"));
    auto* l = new QHBoxLayout(band);
    l->setContentsMargins(12, 10, 12, 10);
    l->setSpacing(10);
    l->addWidget(new LumoIcon(LumoGlyph::timer, 18, FlatWorkLook::dangerFore()), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* title = new StyledText(time.title, [] { return AppType::style(600, 14, FlatWorkLook::dangerFore()); });
    title->setObjectName(QStringLiteral("flat-usual-time"));
    words->addWidget(title);
    if (time.subtitle) {
      auto* sub = new StyledText(*time.subtitle, [] { return AppType::style(400, 13, AppTheme::colors().softInk); });
      sub->setObjectName(QStringLiteral("checklist-band-line"));
      words->addWidget(sub);
    }
    l->addLayout(words, 1);
    paintBehind(band, [](QPainter& p, QWidget& self) {
      p.setRenderHint(QPainter::Antialiasing);
      fillRounded(p, QRectF(self.rect()), 12, FlatWorkLook::dangerBack());
    });
    column_->addWidget(band);
  }
  if (QWidget* who = whoRows(t)) column_->addWidget(who);
  // A function and not a widget, because each build throws the old row away and needs a fresh one.
  // It must hand over a new widget each time, which the card then owns, or null for no row.
  if (facts_.ratingRow)
    if (QWidget* rating = facts_.ratingRow()) column_->addWidget(rating);
}

void ChecklistLeadCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, r, L::kCardRadius, AppTheme::colors().surface);
  strokeRounded(p, r, L::kCardRadius, AppTheme::colors().hairline, 1);
}

}  // namespace app
