/*
 * Builds the parts of a task's detail page: wrapping rows, chips, section headings, list cards,
 * the timeline, the update composer and the action bar. Most are free functions that assemble a
 * small widget from shared helpers and hand it back without a parent, so the caller has to place
 * it in a layout or own it. Nothing here changes a task: taps and posts go to callbacks given by
 * the caller, and the content is fixed once built. Showing a new state means building the piece
 * again, except for the composer, whose text and busy state can be set.
 */
#include "app/core/widgets/tasks/widgets/task_detail_pieces.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/task_detail_look.h"
#include "app/core/theme/task_look.h"
#include "app/core/ui/behaviour/balanced_rows.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace app {

namespace D = TaskDetailLook;
namespace L = TaskLook;

namespace {

QWidget* glyphView(LumoGlyph glyph, QColor color, double size = 18) {
  // Made without a parent; the layout it is added to takes it over.
  auto* icon = new LumoIcon(glyph, size, color);
  icon->setFixedSize(int(size), int(size));
  return icon;
}

// A maxLines of 0 sets no limit and leaves the text's own default in place.
StyledText* styled(const QString& s, StyledText::StyleFn style, int maxLines = 0) {
  auto* t = new StyledText(s, std::move(style));
  if (maxLines) t->setMaxLines(maxLines);
  return t;
}

TextStyle greyStyle(double size = D::kSmallText) { return AppType::style(400, size, AppTheme::colors().muted); }
TextStyle body() { return AppType::style(500, D::kRowText, AppTheme::colors().ink); }

void dim(QWidget* w, double opacity) {
  // Qt keeps one graphics effect per widget and deletes the old one, so this replaces any effect w
  // already had.
  auto* effect = new QGraphicsOpacityEffect(w);
  effect->setOpacity(opacity);
  w->setGraphicsEffect(effect);
}

// A white rounded box with a hairline border; used by cards, the timeline and the comments.
void paintWhiteCard(QWidget* w, QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  QPainterPath box;
  // Moved in by half a pixel so the one pixel border lies wholly inside the widget and falls on
  // whole pixels.
  box.addRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), D::kCardRadius, D::kCardRadius);
  p.fillPath(box, c.surface);
  p.setPen(QPen(c.hairline, 1));
  p.drawPath(box);
}

class CardBox : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintWhiteCard(this, p);
  }
};

class CardRule : public QWidget {
 public:
  CardRule() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), AppTheme::colors().hairline);
  }
};

}  // namespace

// setParent hides a widget, and place skips hidden ones, so without show the child would take no
// room and never appear.
void WrapRow::add(QWidget* child) {
  child->setParent(this);
  child->show();
  items_ << child;
  updateGeometry();
}

// One walk for two uses: with apply false it only measures, with apply true it also moves the
// children. Sharing the code keeps the reported height equal to the space the rows really take.
int WrapRow::place(int width, bool apply) const {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  QList<QWidget*> shown;
  QList<QSize> sizes;
  QList<int> widths;
  for (QWidget* w : items_) {
    // isHidden, not isVisible: before the row is on screen its children are not visible yet, and
    // the measured height would come out as zero.
    if (w->isHidden()) continue;
    shown << w;
    // A child wider than the row is cut to the row's width; the 10,000 leaves its height
    // practically free.
    sizes << w->sizeHint().boundedTo(QSize(width, 10'000));
    widths << sizes.last().width();
  }
  // Wrapped rows even out, so a last item does not stand alone on a row of its own.
  const QList<int> rows = balancedRows(widths, width, gap_);
  int x = 0, y = 0, line = 0;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const QSize s = sizes[i];
    // rows holds a row number for each shown item, and a change of number starts a new line. For
    // 0, 0, 1 the third item returns to x = 0, below the taller of the first two plus the gap.
    if (i > 0 && rows[i] != rows[i - 1]) x = 0, y += line + gap_, line = 0;
    // Right to left, x is measured from the right edge: an 80 wide item at x = 0 in a row of 300
    // starts at 220.
    if (apply) shown[i]->setGeometry(rtl ? width - x - s.width() : x, y, s.width(), s.height());
    x += s.width() + gap_;
    line = std::max(line, s.height());
  }
  // Adds the last line without a gap under it; with nothing to show both parts are 0.
  return y + line;
}

int WrapRow::heightForWidth(int width) const { return place(width, false); }

// Asks for a single line up to 360 wide, then gives the height at that width. The lower bound of 1
// keeps an empty row from measuring at width zero.
QSize WrapRow::sizeHint() const {
  int w = 0;
  for (QWidget* c : items_) w += c->sizeHint().width() + gap_;
  return QSize(std::min(w, 360), heightForWidth(std::min(std::max(w, 1), 360)));
}

// Children are moved only here, after the row has its final width.
void WrapRow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  place(width(), true);
}

TaskChip* taskStatusChip(const AppLocalizations& t, TaskStatus status) {
  TaskChip::Look look = taskStatusChipLook(t, status);
  // A finished task swaps its dot for a tick. widthOf reads the same look, so the chip's size
  // follows.
  if (status == TaskStatus::done) look.dot.reset(), look.glyph = int(LumoGlyph::subtaskTick);
  auto* chip = new TaskChip(look);
  chip->setObjectName(QStringLiteral("task-status-chip"));
  return chip;
}

TaskChip* taskPriorityChip(const AppLocalizations& t, TaskPriority priority) {
  const AppColorRoles& c = AppTheme::colors();
  // Starts from the medium look and replaces it for high and low. Unlike the card in the lists,
  // medium priority gets a chip here.
  TaskChip::Look look{label(priority, t), c.deepBrass, c.warmWell};
  if (priority == TaskPriority::high) look = {label(priority, t), L::late(), L::lateWell()};
  if (priority == TaskPriority::low) look = {label(priority, t), c.muted, L::greyWell()};
  auto* chip = new TaskChip(look);
  chip->setObjectName(QStringLiteral("task-priority-chip"));
  return chip;
}

QWidget* taskCategoryPill(const AppLocalizations& t, TaskCategory category) {
  // Anything other than cleaning and maintenance gets the sliders glyph, including a category
  // added later.
  const LumoGlyph glyph = category == TaskCategory::cleaning      ? LumoGlyph::bucket
                          : category == TaskCategory::maintenance ? LumoGlyph::maintenance
                                                                  : LumoGlyph::sliders;
  const QColor ink = AppTheme::colors().deepBrass;
  auto* pill = new QWidget;
  // The name uses the wire value, not the translated label, so it is the same in every language.
  pill->setObjectName(QStringLiteral("task-category-pill-") + toWire(category));
  auto* row = new QHBoxLayout(pill);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(glyphView(glyph, ink, 14));
  row->addWidget(styled(label(category, t), [ink] { return AppType::style(600, 12, ink); }, 1));
  pill->setAccessibleName(label(category, t));
  return pill;
}

DetailSectionLabel::DetailSectionLabel(const QString& title, std::optional<QString> count, QWidget* trailing,
                                       QWidget* parent)
    : QWidget(parent) {
  // Upper-casing follows the app's language, since the rules differ: Turkish turns i into a dotted
  // capital.
  shown_ = QLocale(AppLocalizations::of(this).localeName()).toUpper(title);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(trailing ? 6 : 8);
  auto* head = styled(shown_, [] {
    return AppType::style(600, D::kLabelText, AppTheme::colors().muted, std::nullopt, D::kLabelSpacing);
  }, 1);
  // Keeps the heading as narrow as its text, so the count stands right beside it and the stretch
  // pushes the trailing widget to the far edge.
  head->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  row->addWidget(head);
  if (count) {
    auto* n = styled(*count, [] { return AppType::style(400, D::kLabelText, AppTheme::colors().faint); }, 1);
    n->setObjectName(QStringLiteral("section-count"));
    row->addWidget(n);
  }
  row->addStretch(1);
  if (trailing) row->addWidget(trailing);
  // Assistive tools get the title in its original case, because some spell out words set in
  // capitals.
  setAccessibleName(count ? title + QLatin1Char(' ') + *count : title);
}

// The key becomes the object name and the tooltip may say more than the label, which serves as the
// accessible name.
QWidget* detailAddLink(const QString& label, std::function<void()> onTap, const QString& tooltip, const QString& key) {
  auto* face = new QWidget;
  auto* row = new QHBoxLayout(face);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(4);
  row->addWidget(glyphView(LumoGlyph::plus, AppTheme::colors().deepBrass, 16));
  row->addWidget(styled(label, [] { return AppType::style(600, 14, AppTheme::colors().deepBrass); }, 1));
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setObjectName(key);
  press->setToolTip(tooltip);
  press->setAccessibleName(label);
  setAccessibleRole(press, QAccessible::Button);
  press->setOnTap(std::move(onTap));
  // The press area stays as wide as its content, so empty space beside the link does not react.
  press->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return press;
}

// Takes over the rows and the footer through its layouts. Rules stand only between parts: three
// rows and a footer give 2 + 1 = 3, and a footer alone gives none. rules_ keeps the count.
DetailListCard::DetailListCard(QList<QWidget*> rows, QWidget* footer, QWidget* parent) : QWidget(parent) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  bool first = true;
  for (QWidget* r : rows) {
    if (!first) col->addWidget(new CardRule), ++rules_;
    first = false;
    // The padding sits on a holder around each row, so the rules between them can run the full
    // width of the card.
    auto* holder = new QWidget;
    auto* h = new QVBoxLayout(holder);
    h->setContentsMargins(D::kCardPadding, 10, D::kCardPadding, 10);
    h->addWidget(r);
    col->addWidget(holder);
  }
  if (footer) {
    // Without rows there is nothing to separate the footer from.
    if (!rows.isEmpty()) col->addWidget(new CardRule), ++rules_;
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("card-footer"));
    auto* h = new QVBoxLayout(holder);
    h->setContentsMargins(D::kCardPadding, 10, D::kCardPadding, 10);
    h->addWidget(footer);
    col->addWidget(holder);
  }
}

void DetailListCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintWhiteCard(this, p);
}

QWidget* detailPersonRow(const QString& name, QWidget* trailing, QWidget* ratingLine) {
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  auto* avatar = new InitialsAvatar(name, D::kPersonAvatar);
  // The constant is a radius, so the widget's side is twice that.
  avatar->setFixedSize(int(D::kPersonAvatar * 2), int(D::kPersonAvatar * 2));
  row->addWidget(avatar);
  auto* who = styled(name, body, 1);
  // The name takes the spare width, which keeps the trailing widget at the far edge for short
  // names too.
  who->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(who, 1);
  if (trailing) row->addWidget(trailing);
  col->addLayout(row);
  if (ratingLine) {
    auto* indent = new QHBoxLayout;
    // The indent is the avatar's width plus the row spacing of 10, which lines the rating up with
    // the name above.
    indent->setContentsMargins(int(D::kPersonAvatar * 2) + 10, 0, 0, 0);
    indent->addWidget(ratingLine);
    col->addLayout(indent);
  }
  w->setAccessibleName(name);
  return w;
}

QWidget* detailStampCheck(const QString& time) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(styled(time, [] { return greyStyle(); }, 1));
  row->addWidget(glyphView(LumoGlyph::tick, AppTheme::colors().confirmGreen, 16));
  w->setObjectName(QStringLiteral("assignee-marked"));
  return w;
}

QWidget* detailQuietPill(const QString& s) {
  auto* pill = new AppPill(s, AppTheme::colors().muted, AppTheme::colors().sand, {}, true);
  pill->setObjectName(QStringLiteral("assignee-not-yet"));
  return pill;
}

QWidget* detailPlaceRow(LumoGlyph glyph, const QString& label, const std::optional<QString>& address,
                        const std::optional<QString>& note) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  // Aligned to the top so the glyph stays beside the first line when the label wraps or an address
  // follows.
  row->addWidget(glyphView(glyph, AppTheme::colors().deepBrass), 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  col->addWidget(styled(label, body, 2));
  // An address of nothing but spaces counts as missing and adds no empty line.
  if (address && !address->trimmed().isEmpty()) {
    auto* a = styled(address->trimmed(), [] { return greyStyle(); }, 2);
    a->setObjectName(QStringLiteral("place-address"));
    col->addWidget(a);
  }
  row->addLayout(col, 1);
  if (note) {
    auto* n = styled(*note, [] { return greyStyle(); }, 1);
    n->setObjectName(QStringLiteral("place-note"));
    row->addWidget(n, 0, Qt::AlignTop);
  }
  return w;
}

QWidget* detailPermissionFooter(bool allowed, const QString& s) {
  auto* w = new QWidget;
  // The object name tells the two outcomes apart without reading the translated text.
  w->setObjectName(allowed ? QStringLiteral("task-entry-allowed") : QStringLiteral("task-entry-refused"));
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(glyphView(allowed ? LumoGlyph::lockOpen : LumoGlyph::lockClosed, AppTheme::colors().deepBrass), 0,
                 Qt::AlignTop);
  // No line limit here, unlike the other rows, so a long explanation wraps in full.
  row->addWidget(styled(s, [] { return AppType::style(500, D::kSmallText, AppTheme::colors().darkGrey); }), 1);
  return w;
}

QWidget* detailKeyValueRow(LumoGlyph glyph, const QString& key, const QString& value) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(glyphView(glyph, AppTheme::colors().deepBrass));
  row->addWidget(styled(key, [] { return greyStyle(D::kRowText); }, 1));
  auto* v = styled(value, body, 2);
  // Pushes the value to the trailing edge, where values of rows stacked in a card line up.
  v->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  row->addWidget(v, 1);
  // Joins both halves, so a screen reader announces the value together with what it belongs to.
  w->setAccessibleName(key + QStringLiteral(": ") + value);
  return w;
}

namespace {

// Only a picture of the state; it takes no input, and the row around it handles taps.
class CheckBoxMark : public QWidget {
 public:
  explicit CheckBoxMark(bool done) : done_(done) { setFixedSize(int(D::kCheckBox), int(D::kCheckBox)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    QPainterPath box;
    // 0.75 is half of the 1.5 wide outline, which keeps the stroke from being cut off at the
    // widget's edge.
    box.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), D::kCheckRadius, D::kCheckRadius);
    if (done_) {
      p.fillPath(box, c.ink);
      LumoIcon::paint(p, QRectF(rect()).adjusted(4, 4, -4, -4), LumoGlyph::subtaskTick, c.cream, 14, {}, layoutDirection());
    } else {
      p.fillPath(box, c.surface);
      p.setPen(QPen(c.faint, 1.5));
      p.drawPath(box);
    }
  }

 private:
  bool done_;
};

}  // namespace

// A tap only calls onToggle; the mark and the title colour stay as built until the caller makes a
// new row with the new state.
DetailSubtaskRow::DetailSubtaskRow(const QString& title, bool done, std::optional<QString> caption,
                                   std::function<void()> onToggle, const QString& key, QWidget* parent)
    : QWidget(parent), done_(done) {
  setObjectName(key);
  auto* face = new QWidget;
  auto* row = new QHBoxLayout(face);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(12);
  row->addWidget(new CheckBoxMark(done), 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  col->addWidget(styled(title, [done] {
    return AppType::style(500, D::kRowText, done ? AppTheme::colors().muted : AppTheme::colors().ink);
  }));
  if (caption) col->addWidget(styled(*caption, [] { return greyStyle(); }, 2));
  row->addLayout(col, 1);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Without a handler the face goes in directly, so the row offers no tap and no checkbox role to
  // someone who cannot change it.
  if (onToggle) {
    press_ = new PressFeedback(face, PressKind::row);
    press_->setOnTap(std::move(onToggle));
    press_->setAccessibleName(title);
    setAccessibleRole(press_, QAccessible::CheckBox);
    outer->addWidget(press_);
  } else {
    outer->addWidget(face);
  }
  setAccessibleName(title);
}

// The entries become ordinary widgets in a layout, while the dots and lines beside them are
// painted from where those widgets ended up.
DetailTimeline::DetailTimeline(QList<DetailTimelineEntry> entries, QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)) {
  auto* col = new QVBoxLayout(this);
  // The left margin leaves room for the column of dots: card padding, one dot and a gap of 12.
  col->setContentsMargins(D::kCardPadding + int(D::kTimelineDot) + 12, 12, D::kCardPadding, 12);
  col->setSpacing(14);
  for (const DetailTimelineEntry& e : entries_) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(styled(e.title, [] { return AppType::style(600, D::kRowText, AppTheme::colors().ink); }));
    if (e.caption) v->addWidget(styled(*e.caption, [] { return greyStyle(); }));
    col->addWidget(w);
    // Kept in entry order for paintEvent, which reads each one's position.
    lines_ << w;
  }
}

void DetailTimeline::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintWhiteCard(this, p);
  const AppColorRoles& c = AppTheme::colors();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double x = rtl ? width() - D::kCardPadding - D::kTimelineDot / 2 : D::kCardPadding + D::kTimelineDot / 2;
  QList<double> ys;
  // Read at paint time, since wrapped text can move the rows whenever the width changes. The 9
  // puts the dot's centre near the middle of the title's first line.
  for (QWidget* w : lines_) ys << w->geometry().top() + 9;
  // One line fewer than there are entries; writing i + 1 < size also covers an empty list. For a
  // dot of 10 and rows at 12 and 60, the centres are 21 and 69 and the line runs from 28 to 62,
  // leaving 2 free at each dot.
  for (int i = 0; i + 1 < ys.size(); ++i) {
    p.setPen(QPen(c.hairline, 2));
    p.drawLine(QPointF(x, ys[i] + D::kTimelineDot / 2 + 2), QPointF(x, ys[i + 1] - D::kTimelineDot / 2 - 2));
  }
  for (int i = 0; i < ys.size(); ++i) {
    p.setPen(Qt::NoPen);
    // The first entry alone gets the strong colour, so the caller's order decides which one stands
    // out.
    p.setBrush(i == 0 ? c.deepBrass : c.sand);
    p.drawEllipse(QPointF(x, ys[i]), D::kTimelineDot / 2, D::kTimelineDot / 2);
  }
}

QWidget* detailUpdateCard(const QString& author, const QString& time, const QString& bodyText) {
  auto* card = new CardBox;
  card->setObjectName(QStringLiteral("task-update-card"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(D::kCardPadding, 12, D::kCardPadding, 12);
  row->setSpacing(10);
  auto* avatar = new InitialsAvatar(author, D::kUpdateAvatar);
  avatar->setFixedSize(int(D::kUpdateAvatar * 2), int(D::kUpdateAvatar * 2));
  row->addWidget(avatar, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(4);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(styled(author, [] { return AppType::style(600, D::kRowText, AppTheme::colors().ink); }, 1));
  head->addWidget(styled(time, [] { return greyStyle(); }, 1));
  head->addStretch(1);
  col->addLayout(head);
  // The text has no line limit, so the card grows with the length of the update.
  col->addWidget(styled(bodyText, [] { return AppType::bodyMedium(); }));
  row->addLayout(col, 1);
  return card;
}

namespace {

class SendDisc : public QWidget {
 public:
  SendDisc() { setFixedSize(int(D::kSendDisc), int(D::kSendDisc)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().ink);
    p.drawEllipse(QRectF(rect()));
    LumoIcon::paint(p, QRectF(rect()).adjusted(10, 10, -10, -10), LumoGlyph::sendArrow, AppTheme::colors().cream, 20, {},
                    layoutDirection());
  }
};

}  // namespace

// onPost gets no arguments: the caller reads text(), switches the busy state and clears the field
// when the post is through. An empty text is not held back here, so the caller has to check for
// it.
DetailComposer::DetailComposer(const QString& hint, const QString& tooltip, std::function<void()> onPost, QWidget* parent)
    : QWidget(parent), onPost_(std::move(onPost)) {
  setObjectName(QStringLiteral("task-update-composer"));
  auto* card = new CardBox;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(D::kCardPadding, 8, 8, 8);
  row->setSpacing(8);
  field_ = new QPlainTextEdit;
  field_->setObjectName(QStringLiteral("task-update-field"));
  field_->setPlaceholderText(hint);
  field_->setFrameShape(QFrame::NoFrame);
  // The text area paints its own background on the viewport; it has to go for the card's surface
  // to show through.
  field_->viewport()->setAutoFillBackground(false);
  field_->setStyleSheet(QStringLiteral("background: transparent;"));
  field_->setFont(fieldFont(AppType::style(400, 15)));
  field_->setAccessibleName(hint);
  // Tab moves on to the send button instead of typing a tab, so the keyboard can leave the field.
  field_->setTabChangesFocus(true);
  field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Measured from the field's font, so the font has to be set before this line.
  const int line = QFontMetrics(field_->font()).lineSpacing();
  // Room for two lines plus 12 for margins: a line spacing of 18 gives 48. Longer text scrolls
  // inside, without a visible bar.
  field_->setFixedHeight(line * 2 + 12);
  // Lets eventFilter see key presses before the text field handles them.
  field_->installEventFilter(this);
  row->addWidget(field_, 1);
  auto* disc = new SendDisc;
  auto* press = new PressFeedback(disc, PressKind::pill);
  press->setObjectName(QStringLiteral("task-update-send"));
  press->setToolTip(tooltip);
  press->setAccessibleName(tooltip);
  setAccessibleRole(press, QAccessible::Button);
  // The busy check keeps a second tap from posting the same text twice.
  press->setOnTap([this] {
    if (!busy_ && onPost_) onPost_();
  });
  send_ = press;
  spinner_ = new PatientBusy({.spinnerSize = 20, .showWords = false});
  // The same size as the send disc, so swapping the two does not shift the row.
  spinner_->setFixedSize(int(D::kSendDisc), int(D::kSendDisc));
  spinner_->hide();
  row->addWidget(send_, 0, Qt::AlignBottom);
  row->addWidget(spinner_, 0, Qt::AlignBottom);
}

QString DetailComposer::text() const { return field_->toPlainText(); }
void DetailComposer::setText(const QString& s) { field_->setPlainText(s); }

// Stops both ways of posting, the button and the Enter key, but leaves the field editable. The
// caller has to switch it off again, also after a failed post.
void DetailComposer::setBusy(bool busy) {
  busy_ = busy;
  send_->setVisible(!busy);
  spinner_->setVisible(busy);
}

bool DetailComposer::eventFilter(QObject* watched, QEvent* e) {
  if (watched == field_ && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Plain Enter posts, on the main keys or the keypad; Shift+Enter passes on to the field and
    // breaks the line.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ShiftModifier)) {
      if (!busy_ && onPost_) onPost_();
      // Consumed even while busy, otherwise an Enter pressed during a post would add a line break.
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

namespace {

// Only the face of a button: barButton or DetailActionBar wraps it in the press area that handles
// taps.
class BarButton : public QWidget {
 public:
  BarButton(DetailAction a, bool primary) : a_(std::move(a)), primary_(primary) {
    setSizePolicy(primary ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(D::kBarHeight);
  }
  [[nodiscard]] QSize sizeHint() const override {
    // The 64 covers what paintEvent takes around the label, 32 at the sides, 18 for the glyph and
    // 8 between them, with 6 to spare.
    return QSize(int(std::ceil(textWidth(style(), a_.label))) + 64, D::kBarHeight);
  }
  // Allows a button to shrink below its hint in a tight bar; paintEvent then limits the label to
  // the room left.
  [[nodiscard]] QSize minimumSizeHint() const override { return QSize(96, D::kBarHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    QPainterPath box;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    box.addRoundedRect(r, r.height() / 2, r.height() / 2);
    if (primary_) {
      p.fillPath(box, c.ink);
    } else {
      p.fillPath(box, c.surface);
      p.setPen(QPen(a_.danger ? c.dangerWell : c.hairline, a_.danger ? 1.5 : 1));
      p.drawPath(box);
    }
    const QColor ink = primary_ ? c.cream : a_.danger ? c.danger : c.ink;
    const TextStyle s = style(ink);
    const double g = 18;
    // Glyph and label are centred as one group. At width 200 the room is 142; a label of 100 takes
    // 101, the group 127, so it starts at 36.5 and the text at 62.5. Right to left the glyph moves
    // to 145.5 and the text to 36.5.
    const double room = width() - 32 - g - 8;
    const double tw = std::min(room, std::ceil(textWidth(s, a_.label)) + 1);
    const double x0 = (width() - (g + 8 + tw)) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double gx = rtl ? width() - x0 - g : x0;
    const double tx = rtl ? width() - x0 - g - 8 - tw : x0 + g + 8;
    LumoIcon::paint(p, QRectF(gx, (height() - g) / 2, g, g), a_.glyph, ink, g, {}, layoutDirection());
    drawText(p, QRectF(tx, 0, tw, height()), s, a_.label,
             {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false, .direction = layoutDirection()});
  }

 private:
  TextStyle style(std::optional<QColor> ink = {}) const { return AppType::style(600, 15, ink); }
  DetailAction a_;
  bool primary_;
};

// The primary flag decides two things at once: the filled look and whether the button stretches.
QWidget* barButton(const DetailAction& a, bool primary) {
  auto* face = new BarButton(a, primary);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setObjectName(a.key);
  press->setAccessibleName(a.label);
  setAccessibleRole(press, QAccessible::Button);
  press->setSizePolicy(primary ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
  // An action without a handler stays visible but dimmed and disabled, so the user still sees that
  // it exists.
  if (a.onTap) press->setOnTap(a.onTap);
  else dim(press, D::kDisabledOpacity), press->setEnabled(false);
  return press;
}

}  // namespace

DetailActionBar::DetailActionBar(std::optional<DetailAction> primary, std::optional<DetailAction> secondary,
                                 QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("task-actions"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(D::kBarGap);
  // The primary button takes the spare width; the secondary beside it keeps to its label.
  if (primary) row->addWidget(barButton(*primary, true), 1);
  if (secondary) {
    QWidget* b = barButton(*secondary, !primary);
    if (!primary) {
      // Alone it takes the whole width, in the secondary look.
      delete b;
      // Put together by hand because barButton ties stretching to the filled look, and here the
      // button has to stretch while staying outlined. Changes to names, roles or disabling in
      // barButton need repeating here.
      auto* face = new BarButton(*secondary, false);
      face->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      auto* press = new PressFeedback(face, PressKind::pill);
      press->setObjectName(secondary->key);
      press->setAccessibleName(secondary->label);
      setAccessibleRole(press, QAccessible::Button);
      press->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      if (secondary->onTap) press->setOnTap(secondary->onTap);
      else dim(press, D::kDisabledOpacity), press->setEnabled(false);
      b = press;
    }
    // Stretches only when it stands alone; with neither action given, the bar stays empty.
    row->addWidget(b, primary ? 0 : 1);
  }
}

}  // namespace app
