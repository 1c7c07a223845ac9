/*
 * Builds the emoji sheet: a search field over a scrolling grid, with an empty state that takes the
 * grid's place when there is nothing to show. A changed query or language leads to refresh, which
 * picks either search hits or the labelled sections and passes them to EmojiGrid::setSections. The
 * grid turns sections into a flat list of cells that painting and hit testing share. A tap travels
 * back through onPick to EmojiSheet::pick, which closes the sheet with the emoji as its result,
 * and showEmojiSheet hands that result to its awaiting caller.
 */
#include "app/features/chat/ui/conversation/emoji_sheet.h"

#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/features/chat/logic/emoji_catalog.h"
#include "app/features/chat/logic/emoji_rules.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace app {

namespace emoji_look {

// The highlight marks the emoji passed in as current; the pressed colour replaces it while a cell
// is held down.
const QColor kEmojiHighlight(238, 226, 204);
const QColor kEmojiPressed(226, 211, 184);

QFont sheetEmojiFont() {
  QFont f;
  f.setFamilies(emojiFamilies());
  f.setPixelSize(28);  // never follows the system text size
  return f;
}

TextStyle emojiEyebrowStyle() {
  TextStyle s = AppType::style(600, 12, AppTheme::colors().faint, 1.2);
  s.font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
  return s;
}

QString emojiGroupLabel(const AppLocalizations& t, EmojiGroup group) {
  switch (group) {
    case EmojiGroup::smileys: return t.chatEmojiGroupSmileys();
    case EmojiGroup::people: return t.chatEmojiGroupPeople();
    case EmojiGroup::animals: return t.chatEmojiGroupAnimals();
    case EmojiGroup::food: return t.chatEmojiGroupFood();
    case EmojiGroup::travel: return t.chatEmojiGroupTravel();
    case EmojiGroup::activities: return t.chatEmojiGroupActivities();
    case EmojiGroup::objects: return t.chatEmojiGroupObjects();
    case EmojiGroup::symbols: return t.chatEmojiGroupSymbols();
    case EmojiGroup::flags: return t.chatEmojiGroupFlags();
  }
  return {};
}

QString emojiGroupId(EmojiGroup group) {
  switch (group) {
    case EmojiGroup::smileys: return QStringLiteral("smileys");
    case EmojiGroup::people: return QStringLiteral("people");
    case EmojiGroup::animals: return QStringLiteral("animals");
    case EmojiGroup::food: return QStringLiteral("food");
    case EmojiGroup::travel: return QStringLiteral("travel");
    case EmojiGroup::activities: return QStringLiteral("activities");
    case EmojiGroup::objects: return QStringLiteral("objects");
    case EmojiGroup::symbols: return QStringLiteral("symbols");
    case EmojiGroup::flags: return QStringLiteral("flags");
  }
  return {};
}

}  // namespace emoji_look
using namespace emoji_look;

// One emoji may stand in several sections, for instance among the recent ones and in its group;
// nothing here removes such repeats.
QList<EmojiSection> emojiSheetSections(const AppLocalizations& t, const QStringList& recent) {
  QList<EmojiSection> out;
  out.append({QStringLiteral("default"), t.chatEmojiDefault(), quickReactions()});
  EmojiSection recents{QStringLiteral("recent"), t.chatEmojiRecent(), {}};
  for (const QString& e : recent)
    if (isReactionEmojiAllowed(e)) recents.emojis.append(e);
  out.append(recents);
  // This list, not the catalogue, sets the order of the groups. Within a group the emojis keep
  // their catalogue order.
  for (EmojiGroup g : {EmojiGroup::smileys, EmojiGroup::people, EmojiGroup::animals, EmojiGroup::food, EmojiGroup::travel,
                       EmojiGroup::activities, EmojiGroup::objects, EmojiGroup::symbols, EmojiGroup::flags}) {
    EmojiSection s{emojiGroupId(g), emojiGroupLabel(t, g), {}};
    for (const EmojiEntry& entry : emojiCatalog())
      if (entry.group == g) s.emojis.append(entry.emoji);
    out.append(s);
  }
  // Dropped at the end, so that a member without recent emojis, or a group without entries, leaves
  // no label standing over nothing.
  out.removeIf([](const EmojiSection& s) { return s.emojis.isEmpty(); });
  return out;
}

// --- Grid ---

EmojiGrid::EmojiGrid(std::optional<QString> current, QWidget* parent) : QWidget(parent), current_(std::move(current)) {
  setObjectName(QStringLiteral("chat-emoji-grid"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void EmojiGrid::setSections(const QList<EmojiSection>& sections, bool labels) {
  sections_ = sections;
  labels_ = labels;
  // pressed_ is an index into cells_, which layOut is about to rebuild from other sections; a kept
  // index could name a different emoji or run past the end. A mere resize keeps the count and
  // order of the cells, so there the index stays valid.
  pressed_ = -1;
  layOut();
  updateGeometry();
  update();
}

// 14 above the text and 6 below it. paintEvent takes the same 20 off again to find the text box,
// so the numbers must change together.
int EmojiGrid::labelHeight() const { return 14 + QFontMetrics(emojiEyebrowStyle().font).height() + 6; }

// The width plays no part, since the column count and the row height are fixed. The sum must match
// the height that layOut arrives at.
int EmojiGrid::heightForWidth(int) const {
  int h = 0;
  for (const EmojiSection& s : sections_) {
    if (labels_) h += labelHeight();
    // Rounds up to whole rows: 8 emojis give (8 + 6) / 7 = 2 rows, so 88 pixels, while 7 give one
    // row.
    h += int((s.emojis.size() + kColumns - 1) / kColumns) * kRowHeight;
  }
  return h;
}

// Rebuilds cells, label rows and label ids from sections_ for the present width and direction,
// running y down the sections. It must run again whenever one of these changes, as cellAt and
// paintEvent read only its results.
void EmojiGrid::layOut() {
  cells_.clear();
  labelRows_.clear();
  labelIds_.clear();
  // Kept fractional so that the rounding error does not add up across the row. The lower bound
  // leaves a column at least one pixel wide before the widget has a real width.
  const double cell = double(std::max(width(), kColumns)) / kColumns;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  int y = 0;
  for (const EmojiSection& s : sections_) {
    if (labels_) {
      labelRows_.append({s.id, s.label, y, labelHeight()});
      labelIds_.append(s.id);
      y += labelHeight();
    }
    const qsizetype rows = (s.emojis.size() + kColumns - 1) / kColumns;
    for (qsizetype i = 0; i < rows * kColumns; ++i) {
      const int column = int(i % kColumns);
      // Both edges are rounded from the same formula, so neighbours meet without gap or overlap:
      // at width 360 a column is 51.43 wide, and the first three boxes span 0 to 51, 51 to 103 and
      // 103 to 154.
      const int x0 = int(std::round(column * cell));
      const int x1 = int(std::round((column + 1) * cell));
      QRect box(x0, y + int(i / kColumns) * kRowHeight, x1 - x0, kRowHeight);
      // Mirrors the box within the widget. QRect::right() is the last pixel inside, hence the
      // extra 1: at width 360 the first box, 0 to 50, moves to 309 to 359.
      if (rtl) box.moveLeft(width() - box.right() - 1);
      // The last row is filled up with empty cells, which are neither painted nor hit.
      const QString emoji = i < s.emojis.size() ? s.emojis[i] : QString();
      // Without a current emoji nothing is highlighted; with one, it is marked in each section
      // that holds it.
      cells_.append({emoji, box, !emoji.isEmpty() && current_ && *current_ == emoji});
    }
    y += int(rows) * kRowHeight;
  }
  height_ = y;
  // Setting the height resizes the widget, and resizeEvent calls layOut again. The comparison ends
  // that loop, because the second pass finds the height already set.
  if (minimumHeight() != y) setFixedHeight(y);
}

void EmojiGrid::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layOut();
}

void EmojiGrid::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LayoutDirectionChange) layOut();
}

int EmojiGrid::cellAt(const QPoint& pos) const {
  for (int i = 0; i < cells_.size(); ++i)
    if (!cells_[i].emoji.isEmpty() && cells_[i].rect.contains(pos)) return i;
  return -1;
}

void EmojiGrid::mousePressEvent(QMouseEvent* e) {
  // A press with another button, or on a filler or label, clears the index, so the release that
  // follows picks nothing.
  pressed_ = e->button() == Qt::LeftButton ? cellAt(e->position().toPoint()) : -1;
  if (pressed_ >= 0) update(cells_[pressed_].rect);
}

void EmojiGrid::mouseReleaseEvent(QMouseEvent* e) {
  // Taken and cleared before onPick runs, so the cell is no longer pressed whatever the callback
  // does.
  const int was = pressed_;
  pressed_ = -1;
  if (was < 0) return;
  update(cells_[was].rect);
  // Only a release over the cell that was pressed counts; dragging to another one cancels the
  // pick.
  if (cellAt(e->position().toPoint()) == was && onPick) onPick(cells_[was].emoji);
}

void EmojiGrid::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect exposed = e->rect();
  const TextStyle eyebrow = emojiEyebrowStyle();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (const Label& l : labelRows_) {
    const QRect box(4, l.top + 14, width() - 8, l.height - 20);
    if (!box.intersects(exposed)) continue;
    const QString label = l.text.toUpper();
    p.setFont(fontFor(eyebrow, label));
    p.setPen(eyebrow.color);
    // The side is already chosen by direction here. AlignAbsolute keeps Qt from swapping it a
    // second time in a right-to-left widget.
    p.drawText(box, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter, label);
  }
  p.setFont(sheetEmojiFont());
  p.setPen(AppTheme::colors().inkText);
  for (int i = 0; i < cells_.size(); ++i) {
    const Cell& c = cells_[i];
    if (c.emoji.isEmpty() || !c.rect.intersects(exposed)) continue;
    // A 44-pixel circle around the cell's middle. QRect::center() rounds down, which the 21.5
    // makes up for across an odd width: in a cell from 0 to 50 the centre is 25 and the circle
    // runs from 3.5 to 47.5.
    const QRectF circle(c.rect.center().x() - 21.5, c.rect.center().y() - 21.5, 44, 44);
    if (i == pressed_ || c.highlighted) {
      p.setPen(Qt::NoPen);
      p.setBrush(i == pressed_ ? kEmojiPressed : kEmojiHighlight);
      p.drawEllipse(circle);
      // The circle is drawn without a pen, but the text below needs one, for this cell and for
      // those after it.
      p.setPen(AppTheme::colors().inkText);
    }
    p.drawText(circle, Qt::AlignCenter, c.emoji);
  }
}

// --- Sheet ---

EmojiSheet::EmojiSheet(std::optional<QString> current, QStringList recent, QWidget* parent)
    : QWidget(parent), recent_(std::move(recent)) {
  setObjectName(QStringLiteral("chat-emoji-sheet"));
  const AppLocalizations& t = uiTexts(this);
  // The callbacks below are stored in child widgets; the guarded pointer turns a call that comes
  // after the sheet is gone into nothing.
  QPointer<EmojiSheet> self(this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(new GlassSheetHeader({.title = t.chatEmojiTitle(), .closeKey = QStringLiteral("chat-emoji-close")}));
  v->addSpacing(8);
  search_ = new GlassSearchField({.hint = &AppLocalizations::chatEmojiSearchHint,
                                  .onChanged = [self](const QString& text) { if (self) self->setQuery(text); },
                                  .fieldKey = QStringLiteral("chat-emoji-search")});
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(16, 0, 16, 0);
  searchRow->addWidget(search_);
  v->addLayout(searchRow);
  v->addSpacing(8);

  auto* body = new QWidget;
  auto* stack = new QStackedLayout(body);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("chat-emoji-list"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  auto* iv = new QVBoxLayout(inner);
  iv->setContentsMargins(16, 4, 16, 4);
  grid_ = new EmojiGrid(std::move(current));
  grid_->onPick = [self](const QString& emoji) { if (self) self->pick(emoji); };
  iv->addWidget(grid_);
  iv->addStretch(1);
  scroll->setWidget(inner);
  inner->setAutoFillBackground(false);  // the scroll area turns it on; the glass shows through
  list_ = scroll;
  empty_ = new AppEmptyState(t.chatEmojiNone(), std::nullopt, LumoGlyph::downloadTray);
  empty_->setObjectName(QStringLiteral("chat-emoji-none"));
  // Adding the pages to the stack makes body their parent. showsEmpty and refresh rely on this, as
  // they reach the stack through the parent of list_; another widget put in between would break
  // their casts.
  stack->addWidget(list_);
  stack->addWidget(empty_);
  v->addWidget(body, 1);
  // Comes last because refresh uses grid_, list_ and empty_, which must all exist by now.
  refresh();
}

bool EmojiSheet::showsEmpty() const {
  auto* stack = static_cast<QStackedLayout*>(list_->parentWidget()->layout());
  return stack->currentWidget() == empty_;
}

void EmojiSheet::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  refresh();
}

void EmojiSheet::refresh() {
  const AppLocalizations& t = uiTexts(this);
  auto* stack = static_cast<QStackedLayout*>(list_->parentWidget()->layout());
  if (!query_.isEmpty()) {
    // Any text counts as a search, even spaces, which find nothing.
    EmojiSection hits{QStringLiteral("hits"), {}, {}};
    for (const EmojiEntry& entry : searchEmojis(query_)) hits.emojis.append(entry.emoji);
    // Hits are shown as one section without a label. With no hits the grid gets no sections at
    // all, so no cells of an earlier search remain behind the empty state.
    grid_->setSections(hits.emojis.isEmpty() ? QList<EmojiSection>{} : QList<EmojiSection>{hits}, false);
    stack->setCurrentWidget(hits.emojis.isEmpty() ? empty_ : list_);
    return;
  }
  // The sections are kept per locale, so clearing a search does not walk the catalogue again for
  // each group. recent_ is fixed when the sheet is made, which leaves the language as the one
  // thing that can outdate them.
  if (sectionsFor_ != t.localeName()) {
    sections_ = emojiSheetSections(t, recent_);
    sectionsFor_ = t.localeName();
  }
  grid_->setSections(sections_, true);
  stack->setCurrentWidget(sections_.isEmpty() ? empty_ : list_);
}

void EmojiSheet::pick(const QString& emoji) {
  if (picked_) return;
  // Set before the sheet is popped, so a second tap while it is closing cannot pop again.
  picked_ = true;
  AppHaptics::commit();
  // The value travels as a QString inside the QVariant, the type showEmojiSheet asks its sheet
  // for.
  popSheet(this, QVariant::fromValue(emoji));
}

// Takes the height to fill from the surrounding navigator, less 64 inside a desktop card: a
// navigator 900 high gives 836 there. Without a navigator 844 is used. GlassFullSheet then derives
// the sheet's own height from that area.
void EmojiSheet::fitToArea() {
  int area = 844;
  if (auto* nav = pobi::Navigator::maybeOf(this)) area = pobi::Desktop::insideCard(this) ? nav->height() - 64 : nav->height();
  const int h = GlassFullSheet::heightFor(area);
  if (minimumHeight() != h) setFixedHeight(h);
}

void EmojiSheet::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Left until the sheet is shown, because showEmojiSheet creates it without a parent, and before
  // it is placed there is no navigator around it to measure.
  fitToArea();
}

void EmojiSheet::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The new locale name no longer matches sectionsFor_, so the labels are built anew; during a
  // search the query is run again instead.
  if (e->type() == QEvent::LanguageChange) refresh();
}

// The arguments are taken by value because a coroutine outlives the call that started it, and
// references could dangle across the wait.
QCoro::Task<std::optional<QString>> showEmojiSheet(QWidget* context, std::optional<QString> current, QStringList recent) {
  auto opening = showLiquidGlassSheet<QString>(context, new EmojiSheet(std::move(current), std::move(recent)));
  co_return co_await std::move(opening);
}

}  // namespace app
