/*
 * Draws the day's entries as painted rows and turns clicks, keys and held presses on them into
 * hook calls. The model keeps a signature beside each entry, so a new list with the same keys in
 * the same order repaints just the rows that differ. The delegate works out an entry's rectangles
 * in layoutOf, and sizing, painting and hit testing all go through it, so a button is clicked
 * where it is seen. Whether a flat is selected is a flag on its entry, apart from Qt's own
 * selection. The view adds dragging: a held press picks a flat up, and the drop is reported in
 * places among the flats.
 */
#include "app/features/day_list/ui/day_list_view.h"

#include "app/core/domain/day_list/logic/bulk_assign.h"
#include "app/core/widgets/day_list/widgets/reminder_tags.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/behaviour/drag_scroll.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/day_list_look.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/focus_ring.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace app {

namespace L = DayListLook;

namespace {

// The list's few text styles, made once each.
const TextStyle& cachedStyle(int weight, double size) {
  // Kept for the life of the program, so a style is built on the first request for its weight and
  // size and looked up after that.
  static QHash<QPair<int, int>, TextStyle> styles;
  // The size is keyed in tenths, which keeps a half size apart without hashing a double: 13
  // becomes 130 and 13.5 becomes 135. Sizes closer than a tenth would share a style.
  const QPair<int, int> key{weight, int(size * 10)};
  auto it = styles.find(key);
  if (it == styles.end()) it = styles.insert(key, AppType::style(weight, size));
  return *it;
}
const TextStyle& nameStyle() { return cachedStyle(650, 15); }
const TextStyle& pillStyle() { return cachedStyle(550, 13); }
const TextStyle& tagStyle() { return cachedStyle(550, 11); }
const TextStyle& lineStyle() { return cachedStyle(400, 12); }
const TextStyle& headingStyle() { return cachedStyle(650, 14); }

// Room for a text as painted: fractional widths rounded up, so a measured box never elides it.
int advance(const QFont& font, const QString& text) {
  // A text 41.2 wide gets 43: 42 from rounding up and one pixel of slack, because text() decides
  // on eliding with the whole-pixel QFontMetrics and not with the fractional widths measured here.
  return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 1;
}

QColor dotOf(DayStatus status) {
  // The cases stand without a default so that the compiler can point out a status added later; the
  // return after the switch covers a value outside the enum.
  switch (status) {
    case DayStatus::turnover: return L::dotAmber();
    case DayStatus::checkin:
    case DayStatus::staying: return L::dotGreen();
    case DayStatus::checkout:
    case DayStatus::service: return L::dotRed();
    case DayStatus::empty: return L::dotGrey();
  }
  return L::dotGrey();
}

QString statusLabel(const std::optional<DayStatus>& status, const AppLocalizations& t) {
  // With no status set, the answer is the prompt to set one. The accessible text of a flat uses
  // this too, so a screen reader hears the prompt in the status's place.
  return status ? OccupancyX::label(occupancyFor(status), t) : t.listSetStatus();
}

QString etaText(const std::optional<QTime>& eta, const AppLocalizations& t) {
  // Both the pill's width in layoutOf and its painting take their text from here; a different
  // format in either place would leave the time cut off or the pill too wide.
  return eta ? eta->toString(QStringLiteral("HH:mm")) : t.etaSet();
}

// layoutOf measures these texts and paintEntry draws them by the same index, so both must get the
// same texts in the same order for the same flags.
QStringList tagTexts(const DayFlags& f, const AppLocalizations& t) { return reminderTagTexts(f, t); }

// The check the card shows: the latest check of its cleanings (a pending one counts).
std::optional<FlatCheck> shownCheck(const DayListRow& r) { return r.latestCheck(); }

// A row is active when it has a time, a status or somebody on it.
bool isActive(const DayListRow& r) { return r.eta || r.status || r.hasAssignees(); }

// Places boxes of the given widths left to right, wrapping within `width`; answers the height.
int flow(const QList<int>& widths, int x0, int y0, int width, int height, int gap, QList<QRect>& out) {
  // Widths 50, 60 and 70 in a width of 120 with gap 6: the first stands at 0, the second at 56 and
  // ends at 116, the third would start at 122 and so moves to a second line. With a height of 20
  // the answer is 46, two lines and one gap.
  int x = x0;
  int y = y0;
  for (int w : widths) {
    // The x > x0 test keeps the first box of a line where it is even when it is wider than the
    // room; otherwise it would wrap onto line after line. Such a box is cut to the full width
    // below.
    if (x > x0 && x + w > x0 + width) {
      x = x0;
      y += height + gap;
    }
    out.append(QRect(x, y, std::min(w, width), height));
    x += w + gap;
  }
  // y stands at the top of the last line here, so one more height completes the block. No boxes
  // take no height at all.
  return widths.isEmpty() ? 0 : y - y0 + height;
}

void dashedStadium(QPainter& p, const QRectF& r) {
  // Half of the 1.3 pen width on each side, so the stroke lies inside the rectangle and is not cut
  // at its edge.
  const QRectF box = r.adjusted(0.65, 0.65, -0.65, -0.65);
  QPainterPath path;
  path.addRoundedRect(box, box.height() / 2, box.height() / 2);
  QPen pen(L::dash(), 1.3);
  // Qt counts a dash pattern in pen widths, so dividing by 1.3 gives dashes of 4 pixels and gaps
  // of 3. A change of the pen width has to be made in the divisors as well.
  pen.setDashPattern({4 / 1.3, 3 / 1.3});
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

void stadium(QPainter& p, const QRectF& r, const QColor& fill, const std::optional<QColor>& border = {}) {
  p.setPen(border ? QPen(*border, 1) : Qt::NoPen);
  p.setBrush(fill);
  // A one-pixel pen is centred on its path, so half a pixel inwards keeps the border inside the
  // rectangle. Without a border the fill takes the whole of it.
  const QRectF box = border ? r.adjusted(0.5, 0.5, -0.5, -0.5) : r;
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

void text(QPainter& p, const QRect& r, const TextStyle& s, const QString& t, const QColor& color,
          Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeft) {
  // The font is chosen for this very text, and the same font then measures for eliding and draws,
  // so the cut falls where the painted text really runs out of room.
  const QFont font = fontFor(s, t);
  p.setFont(font);
  p.setPen(color);
  const QString shown = QFontMetrics(font).elidedText(t, Qt::ElideRight, r.width());
  p.drawText(r, int(align), shown);
}

int chipWidth(const DayListAssignee& a, const QString& name) {
  // A long name is capped here, and paintEntry then elides it within the chip; without the cap a
  // single name could fill a whole line of the card.
  const int nameW = std::min(advance(pillStyle().font, name), L::kChipMaxName);
  // From the start edge: 3, the initials disc, 6, the name, 6, the 14-pixel work glyph, 4 and 14
  // more for a lock or tick once the work is started or finished, then 10. The chip painting in
  // paintEntry insets by these same numbers, so the two must change together.
  return 3 + L::kChipDisc + 6 + nameW + 6 + 14 + (a.finished || a.started ? 4 + 14 : 0) + 10;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entries and the model.

size_t DayListEntry::signature() const {
  // The signature decides whether a row counts as changed, whether its kept height still holds and
  // whether its picture can be used again. A new field that alters how an entry looks or how tall
  // it is has to be hashed here, or the row stays as it was. Equal signatures are taken as equal
  // entries.
  size_t h = qHashMulti(0, int(kind), key, selected, title, count, indent, pinGlyph, assignKey, gapBelow, canCheck,
                        canOpenCheck);
  if (kind == Kind::flat) {
    const Flat& f = row.flat;
    // An unset status or time is hashed as -1, which no real one gives: an arrival at 00:00 is 0
    // milliseconds since the start of the day and so still differs from no arrival time.
    h = qHashMulti(h, f.name(), f.address().value_or(QString()), row.status ? int(*row.status) : -1,
                   row.eta ? row.eta->msecsSinceStartOfDay() : -1, row.flags.deepCleaning, row.flags.maintenance,
                   row.flags.earlyCheckin, row.flags.lateCheckout);
    for (const DayListAssignee& a : row.assignees)
      h = qHashMulti(h, a.personId, int(a.kind), a.recordId, a.started, a.finished, a.check.has_value(),
                     a.check ? a.check->checkedAt.toDateTime().toMSecsSinceEpoch() : 0,
                     a.check ? int(a.check->verdict) : -1, a.check && a.check->fixedAt);
    for (const TotalLine& l : linen) h = qHashMulti(h, l.label, l.count);
  }
  // Hashed for every kind; a flat without buildings simply adds nothing in this loop.
  for (const BuildingEntry& b : buildings) h = qHashMulti(h, int(b.kind), b.label, b.personId, int(b.progress), b.recordId);
  return h;
}

DayListModel::DayListModel(QObject* parent) : QAbstractListModel(parent) {}

// A valid parent is itself a row, and in a flat list rows have no children.
int DayListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(entries_.size()); }

Qt::ItemFlags DayListModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant DayListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= entries_.size()) return {};
  const DayListEntry& e = entries_[index.row()];
  const AppLocalizations& t = uiTexts();
  switch (role) {
    case Qt::DisplayRole:
      return e.kind == DayListEntry::Kind::flat ? e.row.flat.name() : e.title;
    case Qt::AccessibleTextRole: {
      if (e.kind == DayListEntry::Kind::heading) return e.title + QStringLiteral(", ") + t.notifRoundFlats(e.count);
      if (e.kind == DayListEntry::Kind::building) return e.title;
      // A flat is read out as name, status, arrival time if set, then its reminders, joined by
      // commas, since none of the painted parts is a widget of its own that a screen reader could
      // find.
      QStringList parts{e.row.flat.name(), statusLabel(e.row.status, t)};
      if (e.row.eta) parts << e.row.eta->toString(QStringLiteral("HH:mm"));
      parts << tagTexts(e.row.flags, t);
      return parts.join(QStringLiteral(", "));
    }
    // Gives the entry's stable key, which stays with it while its row number may change.
    case Qt::UserRole: return e.key;
    default: return {};
  }
}

// Takes over the whole list and picks the gentler of two ways. If the keys match one for one, just
// the rows with a new signature are replaced and announced; any added, removed or moved key resets
// the model. With 40 entries and one changed status, one dataChanged goes out and lastChanged_ is
// 1.
void DayListModel::setEntries(QList<DayListEntry> entries) {
  // Worked out before the comparison because both ways need them: the reset stores them all and
  // the update compares them row by row.
  QList<size_t> signatures;
  signatures.reserve(entries.size());
  for (const DayListEntry& e : entries) signatures.append(e.signature());
  bool sameKeys = entries.size() == entries_.size();
  // Compared by position, so the same keys in another order also count as different and lead to a
  // reset.
  for (int i = 0; sameKeys && i < entries.size(); ++i) sameKeys = entries[i].key == entries_[i].key;
  if (!sameKeys) {
    beginResetModel();
    entries_ = std::move(entries);
    signatures_ = std::move(signatures);
    // Row numbers by key. They hold until keys or order change, which is why this is rebuilt on a
    // reset and left alone by the row-by-row updates.
    byKey_.clear();
    for (int i = 0; i < entries_.size(); ++i) byKey_.insert(entries_[i].key, i);
    endResetModel();
    // Minus one marks a reset, as against zero, which means that the new list was compared and no
    // row differed.
    lastChanged_ = -1;
    return;
  }
  lastChanged_ = 0;
  for (int i = 0; i < entries.size(); ++i) {
    if (signatures[i] == signatures_[i]) continue;
    entries_[i] = std::as_const(entries)[i];  // no detach of the caller's shared list
    signatures_[i] = signatures[i];
    ++lastChanged_;
    emit dataChanged(index(i), index(i));
  }
}

// The cheap way when the caller already knows which rows may differ: signatures are computed for
// those alone. `entries` is still the full list, indexed by the same row numbers as the model.
void DayListModel::updateEntries(const QList<DayListEntry>& entries, const QList<int>& rows) {
  lastChanged_ = 0;
  for (int i : rows) {
    // A row outside either list, or one whose key no longer matches, is passed over, so this can
    // neither add nor move an entry; setEntries does that.
    if (i < 0 || i >= entries_.size() || i >= entries.size() || entries[i].key != entries_[i].key) continue;
    const size_t signature = entries[i].signature();
    if (signature == signatures_[i]) continue;
    entries_[i] = entries[i];
    signatures_[i] = signature;
    ++lastChanged_;
    emit dataChanged(index(i), index(i));
  }
}

void DayListModel::repaintAll() {
  // For changes that lie outside the entries: the view is told that every row changed while
  // entries, signatures and lastChanged_ stay as they are. An empty model has no first or last
  // index to name, hence the check.
  if (!entries_.isEmpty()) emit dataChanged(index(0), index(int(entries_.size()) - 1));
}

// ---------------------------------------------------------------------------------------------
// Layout of one entry, in the entry's own box from its top left corner, left to right.

struct DayListDelegate::Layout {
  // Height of the whole row, including the gap under the card. The rectangles below stay null when
  // the entry has no such part, which is how painting and hit testing tell that there is nothing
  // to draw or press.
  int height = 0;
  QRect card;
  QRect disc;
  QRect name;
  QRect eta;
  QRect status;
  QList<QRect> tags;
  QList<QRect> linen;
  QList<QRect> chips;
  QRect assign;
  QRect stamp;
  // Used by headings and building cards, as is the title; a flat leaves both null.
  QRect glyph;
  QRect title;
  QRect countText;
  QRect headingAssign;
  // One rectangle for each person's line on a building card, with `removes` running parallel to
  // it: index i in both belongs to buildings[i].
  QList<QRect> lines;
  QList<QRect> removes;
};

DayListDelegate::DayListDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

void DayListDelegate::setState(bool busy, bool selecting) {
  busy_ = busy;
  selecting_ = selecting;
  // Selecting adds a disc that takes room from the name and may push the pills to another line, so
  // the kept heights go. The pictures in pulled_ can stay, because both flags are part of their
  // key.
  sizes_.clear();
}

// Asks the viewport and not the entry's box, so sizing, painting and hit testing choose the same
// form at any moment.
bool DayListDelegate::wide() const { return view_->viewport()->width() >= L::kWideFrom; }

QString DayListDelegate::nameOf(const QString& personId) const {
  const Profile* p = profiles_.find(personId);
  // A person whose profile is not found still gets a name to show, so the chip keeps a sensible
  // width and initials.
  return p ? personName(p) : uiTexts(view_).commonSomeone();
}

QRect DayListDelegate::mirrored(const QRect& r, const QRect& box) const {
  if (view_->layoutDirection() != Qt::RightToLeft) return r;
  // Swaps the distances to the two sides. In a box from 0 to 399, a rectangle from 12 to 47 moves
  // to 352 to 387, again 12 pixels from its edge. Top, width and height stay.
  return QRect(box.left() + box.right() - r.right(), r.top(), r.width(), r.height());
}

// The one place where positions are decided. It measures texts with the current language, names
// and selection mode and keeps nothing, so callers get the geometry that is true now. Positions
// are from left to right; callers shift them into the row's box and mirror them.
DayListDelegate::Layout DayListDelegate::layoutOf(const DayListEntry& e, int width) const {
  const AppLocalizations& t = uiTexts(view_);
  Layout out;
  const int pad = L::kCardPad;
  const int x0 = L::kSide + pad;
  // The floor of 40 keeps the widths below positive while the view is very narrow, for instance
  // before it has been given its real size.
  const int iw = std::max(40, width - 2 * L::kSide - 2 * pad);

  if (e.kind == DayListEntry::Kind::heading) {
    const int start = L::kSide + (e.indent ? L::kHeadingIndent : 4);
    const int top = 8;
    const int h = L::kHeadingMin;
    // The heading is filled from its end: first the assign pill if there is one, then the count,
    // and the title gets what is left between the glyph and the count.
    int right = width - L::kSide;
    if (!e.assignKey.isEmpty()) {
      const int pw = 12 + 14 + 6 + advance(pillStyle().font, t.commonAssign()) + 14;
      out.headingAssign = QRect(right - pw, top, pw, L::kAssignPill);
      right = out.headingAssign.left() - L::kGap;
    }
    const int cw = advance(pillStyle().font, t.notifRoundFlats(e.count));
    out.countText = QRect(right - cw, top, cw, h);
    out.glyph = QRect(start, top + (h - 16) / 2, 16, 16);
    // Never below zero, so a narrow heading loses its title and keeps the count and the pill.
    out.title = QRect(start + 16 + L::kGap, top, std::max(0, out.countText.left() - 8 - (start + 24)), h);
    out.card = QRect(L::kSide, 0, width - 2 * L::kSide, top + h + 6);
    out.height = out.card.height() + e.gapBelow;
    return out;
  }

  if (e.kind == DayListEntry::Kind::building) {
    int y = pad;
    out.title = QRect(x0 + 24, y, iw - 24, 24);
    out.glyph = QRect(x0, y + 4, 16, 16);
    y += 24 + L::kGap;
    for (int i = 0; i < e.buildings.size(); ++i) {
      const QRect remove(x0 + iw - 36, y, 36, L::kChipHeight);
      const QRect progress(remove.left() - L::kGap - 104, y, 104, L::kChipHeight);
      out.lines.append(QRect(x0, y, std::max(40, progress.left() - L::kGap - x0), L::kChipHeight));
      out.removes.append(remove);
      out.countText = progress;  // the last line's; each line derives its own from the line
      y += L::kChipHeight + 6;
    }
    // The loop leaves y one 6-pixel gap past the last line; it is taken back before the bottom
    // padding goes on.
    out.card = QRect(L::kSide, 0, width - 2 * L::kSide, y - 6 + pad);
    out.height = out.card.height() + e.gapBelow;
    return out;
  }

  const DayListRow& r = e.row;
  const QFont& pf = pillStyle().font;
  // 10 before the clock glyph, 14 for it, 6 between, the text, and 12 after. Painting starts the
  // text at 30, the sum of the first three, so a change to one of them must be made there too.
  const int etaW = 10 + 14 + 6 + advance(pf, etaText(r.eta, t)) + 12;
  const int statusW = r.status ? 12 + L::kDot + 6 + advance(pf, statusLabel(r.status, t)) + 14
                               : 14 + advance(pf, t.listSetStatus()) + 14;
  QList<int> tagWidths;
  for (const QString& tag : tagTexts(r.flags, t)) tagWidths << 16 + advance(tagStyle().font, tag);
  QList<int> chipWidths;
  for (const DayListAssignee& a : r.assignees) chipWidths << chipWidth(a, nameOf(a.personId));
  const int assignW = 12 + 14 + 6 + advance(pf, t.commonAssign()) + 14;
  const std::optional<FlatCheck> check = shownCheck(r);
  int stampW = 0;
  // A check that exists shows its stamp, capped in width; with none, the button to check takes the
  // place, provided the entry allows it. A width of 0 means neither, and the code below tests for
  // that.
  if (check) stampW = std::min(L::kStampMaxWidth, L::kStampDisc + 6 + advance(lineStyle().font, checkStampText(*check, profiles_, zone_, t)) + 4);
  else if (e.canCheck) stampW = 12 + 14 + 6 + advance(pf, t.boardCheckAction()) + 14;
  // The order matters: chips, then the stamp in the wide form, then the assign button. They are
  // taken off the end again in reverse, and since the assign button is always added, that first
  // takeLast has something to take.
  QList<int> lineWidths = chipWidths;
  if (stampW && wide()) lineWidths << stampW;
  lineWidths << assignW;

  int y = pad;
  int x = x0;
  if (selecting_) {
    out.disc = QRect(x, y + (L::kLineMin - L::kSelectDisc) / 2, L::kSelectDisc, L::kSelectDisc);
    x += L::kSelectDisc + L::kGap;
  }
  if (wide()) {
    const int lineH = L::kChipHeight;
    out.name = QRect(x, y, L::kNameColumn, lineH);
    x += L::kNameColumn + L::kGap;
    out.eta = QRect(x, y + (lineH - L::kEtaHeight) / 2, etaW, L::kEtaHeight);
    out.status = QRect(out.eta.right() + 1 + L::kSmallGap, y + (lineH - L::kStatusHeight) / 2, statusW, L::kStatusHeight);
    x = out.status.right() + 1 + 12;
    int tagsH = 0;
    if (!tagWidths.isEmpty()) {
      // Holds about 200 pixels back for the people after the tags, while giving the tags at least
      // 60 and at most kTagsMaxWide.
      const int tw = std::min(L::kTagsMaxWide, std::max(60, x0 + iw - x - 200));
      tagsH = flow(tagWidths, x, y + (lineH - L::kTagHeight) / 2, tw, L::kTagHeight, L::kSmallGap, out.tags);
      // The tags may have wrapped, so their widest line, not the last one, decides where the
      // people may begin.
      int used = 0;
      for (const QRect& tr : out.tags) used = std::max(used, tr.right() + 1 - x);
      x += used + 12;
    }
    // People and the assign button stand at the end.
    const int blockW = std::max(60, x0 + iw - x);
    // The sum counts a gap after every box, one too many, which the subtraction after the loop
    // removes.
    int total = 0;
    for (int w : lineWidths) total += w + L::kSmallGap;
    total -= L::kSmallGap;
    // If everything fits on one line it is pushed to the end of the card, so the assign buttons
    // line up from row to row. If not, it starts right after the tags and wraps.
    const int start = total <= blockW ? x0 + iw - total : x;
    QList<QRect> placed;
    // When it fits, the exact total is the width to flow in: the last box ends right on the limit,
    // and flow wraps only past it. With widths 80 and 100 and a gap of 6 that is 186, all on one
    // line.
    const int chipsH = flow(lineWidths, start, y, total <= blockW ? total : blockW, L::kChipHeight, L::kSmallGap, placed);
    out.assign = placed.takeLast();
    if (stampW) out.stamp = placed.takeLast();
    out.chips = placed;
    // The row is as tall as its tallest part, since tags and people stand side by side and may
    // each have wrapped.
    y += std::max({lineH, tagsH, chipsH});
  } else {
    const int group = etaW + L::kSmallGap + statusW;
    const int avail = x0 + iw - x;
    const int nameW = advance(nameStyle().font, r.flat.name());
    int gx = 0;
    int gy = 0;
    // On a phone the name shares its line with the time and status only if the full name fits
    // beside them. Otherwise the pair goes to a line of its own, starting at the card's padding,
    // and the name gets all the room of the first.
    if (nameW + L::kGap + group <= avail) {
      out.name = QRect(x, y, avail - group - L::kGap, L::kLineMin);
      gx = x0 + iw - group;
      gy = y;
      y += L::kLineMin;
    } else {
      out.name = QRect(x, y, avail, L::kLineMin);
      y += L::kLineMin + 4;
      gx = x0;
      gy = y;
      y += L::kLineMin;
    }
    out.eta = QRect(gx, gy + (L::kLineMin - L::kEtaHeight) / 2, std::min(etaW, iw), L::kEtaHeight);
    out.status = QRect(out.eta.right() + 1 + L::kSmallGap, gy, statusW, L::kStatusHeight);
    if (!tagWidths.isEmpty()) y += L::kSmallGap + flow(tagWidths, x0, y + L::kSmallGap, iw, L::kTagHeight, L::kSmallGap, out.tags);
  }
  if (!e.linen.isEmpty()) {
    y += L::kSmallGap;
    for (int i = 0; i < e.linen.size(); ++i) out.linen.append(QRect(x0 + 10, y + i * L::kLinenLine, iw - 10, L::kLinenLine));
    y += int(e.linen.size()) * L::kLinenLine;
  }
  // In the card form the people come below the linen, over the full width, and the stamp has a
  // line to itself after them; that is why it was left out of lineWidths.
  if (!wide()) {
    y += L::kGap;
    QList<QRect> placed;
    y += flow(lineWidths, x0, y, iw, L::kChipHeight, L::kSmallGap, placed);
    out.assign = placed.takeLast();
    out.chips = placed;
    if (stampW) {
      y += L::kSmallGap;
      out.stamp = QRect(x0, y, std::min(stampW, iw), L::kChipHeight);
      y += L::kChipHeight;
    }
  }
  out.card = QRect(L::kSide, 0, width - 2 * L::kSide, y + pad);
  // The gap belongs to the row but not to the card, so a click in it lies on the entry and still
  // hits no part.
  out.height = out.card.height() + e.gapBelow;
  return out;
}

QSize DayListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = static_cast<const DayListModel*>(index.model());
  const DayListEntry& e = model->entry(index.row());
  const int width = view_->viewport()->width();
  // The signature alone is not enough: the same flat has another height at another width and with
  // the selection disc.
  const size_t sig = qHashMulti(e.signature(), width, selecting_);
  const auto hit = sizes_.constFind(e.key);
  if (hit != sizes_.constEnd() && hit->first == sig) return hit->second;
  const QSize size(width, layoutOf(e, width).height);
  // One size for each key, so a changed entry or a new width overwrites the old value and the
  // store does not grow with every resize.
  sizes_.insert(e.key, {sig, size});
  Q_UNUSED(option);
  return size;
}

void DayListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Pulled past an end, the rows only move with the viewport: each is put down as the picture it
  // painted at the pull's first frame, or again once what it shows changes. At rest they are
  // painted straight, and the pictures go.
  if (!DragScroll::pulled(view_)) {
    // Freed as soon as the list is at rest, as each picture holds a full row of pixels.
    if (!pulled_.isEmpty()) pulled_.clear();
    return paintEntry(p, option, index);
  }
  const auto* model = static_cast<const DayListModel*>(index.model());
  const DayListEntry& e = model->entry(index.row());
  const double dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  // Room around the entry's box for what it draws past it (the focus ring about a card).
  constexpr int kBleed = 8;
  // Painting and placing both use this enlarged area. A row of 384 by 84 gives 400 by 100, and at
  // a pixel ratio of 2 an image of 800 by 200.
  const QRect area = option.rect.adjusted(-kBleed, -kBleed, kBleed, kBleed);
  // Holds what can change the picture besides the entry itself: hover and focus, size, pixel
  // ratio, modes, direction, profiles, time zone and language. The position is left out on
  // purpose, since it changes with every step of the pull and would force a new picture each time.
  const size_t key = qHashMulti(e.signature(), int(option.state), area.width(), area.height(), dpr, busy_,
                                selecting_, FocusRing::showsOn(view_), int(view_->layoutDirection()), profilesSerial_,
                                zone_, quintptr(&uiTexts(view_)));
  auto kept = pulled_.find(e.key);
  if (kept == pulled_.end() || kept->key != key) {
    QImage image((QSizeF(area.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
      // Painted where the entry stands in the viewport, so it draws exactly what it would there.
      QPainter pp(&image);
      pp.setRenderHints(p->renderHints());
      pp.setLayoutDirection(p->layoutDirection());
      pp.setFont(p->font());
      pp.setPen(p->pen());
      pp.translate(-area.topLeft());
      paintEntry(&pp, option, index);
    }
    kept = pulled_.insert(e.key, {key, std::move(image)});
  }
  p->drawImage(QPointF(area.topLeft()), kept->image);
}

// Draws one entry into option.rect with the layout for that box. The three kinds share the start;
// a heading returns before the card is drawn, a building card after its lines, and a flat runs to
// the end. Each way out restores the painter.
void DayListDelegate::paintEntry(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = static_cast<const DayListModel*>(index.model());
  const DayListEntry& e = model->entry(index.row());
  const AppLocalizations& t = uiTexts(view_);
  const AppColorRoles& c = AppTheme::colors();
  const QRect box = option.rect;
  const Layout lay = layoutOf(e, box.width());
  // First into the row's box, then mirrored within it. The other way round would mirror about the
  // wrong box.
  const auto at = [&](const QRect& r) { return mirrored(r.translated(box.topLeft()), box); };
  const bool rtl = view_->layoutDirection() == Qt::RightToLeft;
  // The side has already been chosen for the direction here. AlignAbsolute stops Qt from swapping
  // left and right a second time in a right-to-left layout.
  const Qt::Alignment start = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
  const Qt::Alignment end = Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const bool focused = (option.state & QStyle::State_HasFocus) && FocusRing::showsOn(view_);
  const bool hovered = option.state & QStyle::State_MouseOver;

  if (e.kind == DayListEntry::Kind::heading) {
    LumoIcon::paint(*p, at(lay.glyph), e.pinGlyph ? LumoGlyph::pin : LumoGlyph::buildingOffice, c.accent, 16);
    text(*p, at(lay.title), headingStyle(), e.title, c.inkText, start);
    text(*p, at(lay.countText), pillStyle(), t.notifRoundFlats(e.count), c.muted, end);
    if (!lay.headingAssign.isNull()) {
      const QRect pill = at(lay.headingAssign);
      stadium(*p, pill, busy_ ? c.disabledFill : c.ink);
      const QRect g(rtl ? pill.right() - 12 - 14 : pill.left() + 12, pill.center().y() - 7, 14, 14);
      LumoIcon::paint(*p, g, LumoGlyph::personPlus, c.onInk, 14);
      text(*p, rtl ? pill.adjusted(14, 0, -32, 0) : pill.adjusted(32, 0, -14, 0), pillStyle(), t.commonAssign(),
           busy_ ? c.disabledText : c.onInk, start);
    }
    if (focused) FocusRing::paint(*p, view_, at(lay.card), 12);
    p->restore();
    return;
  }

  const DayListRow& r = e.row;
  const bool idle = e.kind == DayListEntry::Kind::flat && !isActive(r);
  // Dims the whole card of a flat with no time, status or people; it lasts until the opacity is
  // set back before the focus ring.
  if (idle) p->setOpacity(L::kIdleOpacity);
  const QRectF card = QRectF(at(lay.card)).adjusted(0.5, 0.5, -0.5, -0.5);
  // The shadow is the same shape drawn 1.5 pixels lower and has to come first, so the card covers
  // all of it but the lower edge.
  p->setPen(Qt::NoPen);
  p->setBrush(AppTheme::alpha(c.shadeBrown, 0.06));
  p->drawRoundedRect(card.translated(0, 1.5), L::kCardRadius, L::kCardRadius);
  p->setPen(QPen(c.hairline, 1));
  p->setBrush(e.selected ? L::selectedCard() : c.surface);
  p->drawRoundedRect(card, L::kCardRadius, L::kCardRadius);
  // Laid over the finished card, so the hover shows on a selected card as well as on a plain one.
  if (hovered) {
    p->setPen(Qt::NoPen);
    p->setBrush(AppTheme::hoverTint());
    p->drawRoundedRect(card, L::kCardRadius, L::kCardRadius);
  }

  if (e.kind == DayListEntry::Kind::building) {
    LumoIcon::paint(*p, at(lay.glyph), LumoGlyph::buildingOffice, c.inkText, 16);
    text(*p, at(lay.title), headingStyle(), e.title, c.inkText, start);
    for (int i = 0; i < e.buildings.size(); ++i) {
      const BuildingEntry& b = e.buildings[i];
      const bool clean = b.kind == AssigneeKind::cleaning;
      const QRect line = at(lay.lines[i]);
      p->setPen(Qt::NoPen);
      p->setBrush(clean ? L::cleanTint() : L::jobTint());
      p->drawRoundedRect(line, 10, 10);
      const QRect g(rtl ? line.right() - 10 - 16 : line.left() + 10, line.center().y() - 8, 16, 16);
      LumoIcon::paint(*p, g, clean ? LumoGlyph::broom : LumoGlyph::maintenance, clean ? L::cleanGlyph() : L::jobGlyph(), 16);
      const Profile* who = profiles_.find(b.personId);
      const QString name = personName(who, clean ? t.roleHousekeeper() : t.roleHandyman());
      text(*p, rtl ? line.adjusted(10, 0, -34, 0) : line.adjusted(34, 0, -10, 0), pillStyle(), name, c.inkText, start);
      // The layout's countText holds the last line's place only, so each line's is derived again,
      // from its own remove button, with the same 104 width as in layoutOf. The unmirrored
      // rectangles go in, and at() flips the result once.
      const QRect progress = at(QRect(lay.removes[i].left() - L::kGap - 104, lay.lines[i].top(), 104, L::kChipHeight));
      text(*p, progress, pillStyle(), ProgressX::label(b.progress, t), c.muted, Qt::AlignCenter);
      LumoIcon::paint(*p, at(lay.removes[i]), LumoGlyph::close, busy_ ? c.disabledText : c.muted, 16);
    }
    if (focused) FocusRing::paint(*p, view_, card, L::kCardRadius);
    p->restore();
    return;
  }

  // The flat.
  if (!lay.disc.isNull()) {
    const QRectF d = QRectF(at(lay.disc)).adjusted(1, 1, -1, -1);
    if (e.selected) {
      p->setPen(Qt::NoPen);
      p->setBrush(L::accent());
      p->drawEllipse(d);
      LumoIcon::paint(*p, d.toRect(), LumoGlyph::tickBold, c.onInk, 14);
    } else {
      p->setPen(QPen(c.faint, 1.5));
      p->setBrush(Qt::NoBrush);
      p->drawEllipse(d);
    }
  }
  const TextStyle name = nameStyle();
  // An idle name is also set a little lighter. The room was measured for the heavier weight, so it
  // fits either way.
  text(*p, at(lay.name), idle ? name.withWeight(600) : name, r.flat.name(), idle ? L::idleName() : L::activeName(), start);

  const QRect eta = at(lay.eta);
  if (r.eta) stadium(*p, eta, L::chipTint());
  else dashedStadium(*p, eta);
  const QRect eg(rtl ? eta.right() - 10 - 14 : eta.left() + 10, eta.center().y() - 7, 14, 14);
  LumoIcon::paint(*p, eg, r.eta ? LumoGlyph::clockPlain : LumoGlyph::clockPlus, r.eta ? L::accent() : c.muted, 14);
  text(*p, rtl ? eta.adjusted(10, 0, -30, 0) : eta.adjusted(30, 0, -10, 0), pillStyle(), etaText(r.eta, t),
       r.eta ? c.inkText : c.muted, start);

  const QRect status = at(lay.status);
  if (r.status) {
    stadium(*p, status, busy_ ? c.disabledFill : c.ink);
    const QRectF dot(rtl ? status.right() - 12 - L::kDot : status.left() + 12, status.center().y() - L::kDot / 2.0,
                     L::kDot, L::kDot);
    p->setPen(Qt::NoPen);
    p->setBrush(dotOf(*r.status));
    p->drawEllipse(dot);
    text(*p, rtl ? status.adjusted(12, 0, -25, 0) : status.adjusted(25, 0, -12, 0), pillStyle(), statusLabel(r.status, t),
         busy_ ? c.disabledText : c.cream, start);
  } else {
    dashedStadium(*p, status);
    text(*p, status.adjusted(12, 0, -12, 0), pillStyle(), t.listSetStatus(), c.muted, Qt::AlignCenter);
  }

  const QStringList tags = tagTexts(r.flags, t);
  // Bounded by both lists, so neither is read past its end if they should differ in length.
  for (int i = 0; i < lay.tags.size() && i < tags.size(); ++i) {
    const QRect tag = at(lay.tags[i]);
    stadium(*p, tag, L::tagTint());
    text(*p, tag, tagStyle(), tags[i], L::tagText(), Qt::AlignCenter);
  }

  if (!lay.linen.isEmpty()) {
    const QRect first = at(lay.linen.first());
    const QRect last = at(lay.linen.last());
    // The texts are indented by 10 and the rule stands 6 before them, on the side where the lines
    // start.
    const int ruleX = rtl ? first.right() + 6 : first.left() - 6;
    p->setPen(QPen(c.hairline, 1));
    p->drawLine(ruleX, first.top() + 2, ruleX, last.bottom() - 2);
    for (int i = 0; i < lay.linen.size(); ++i) {
      const QRect line = at(lay.linen[i]);
      const TotalLine& l = e.linen[i];
      const QString count = QStringLiteral("× %1").arg(l.count);
      const int cw = advance(lineStyle().font, count);
      // The label gives way to the count: on a line of 200 with a count 24 wide it gets at most
      // 168. The count follows 6 after the label, so it ends at 198, inside the line.
      const int lw = std::min(advance(lineStyle().font, l.label), line.width() - cw - 8);
      const QRect label = rtl ? QRect(line.right() - lw, line.top(), lw, line.height()) : QRect(line.left(), line.top(), lw, line.height());
      text(*p, label, lineStyle(), l.label, c.muted, start);
      const QRect countBox = rtl ? QRect(label.left() - 6 - cw, line.top(), cw, line.height())
                                 : QRect(label.right() + 1 + 6, line.top(), cw, line.height());
      text(*p, countBox, lineStyle().withWeight(600), count, c.inkText, start);
    }
  }

  for (int i = 0; i < lay.chips.size() && i < r.assignees.size(); ++i) {
    const DayListAssignee& a = r.assignees[i];
    const QRect chip = at(lay.chips[i]);
    stadium(*p, chip, L::chipTint(), AppTheme::alpha(L::accent(), 0.25));
    const QRectF disc(rtl ? chip.right() - 3 - L::kChipDisc : chip.left() + 3, chip.top() + 3, L::kChipDisc, L::kChipDisc);
    p->setPen(Qt::NoPen);
    p->setBrush(c.ink);
    p->drawEllipse(disc);
    const QString who = nameOf(a.personId);
    text(*p, disc.toRect(), tagStyle(), InitialsAvatar::initialsOf(who), c.gold, Qt::AlignCenter);
    // Matches the end part of chipWidth. Started or finished work gives 32, so the name stops 48
    // before the chip's end; otherwise it is 14 and 30.
    int glyphs = 14 + (a.finished || a.started ? 4 + 14 : 0);
    const QRect nameBox = rtl ? chip.adjusted(10 + glyphs + 6, 0, -(3 + L::kChipDisc + 6), 0)
                              : chip.adjusted(3 + L::kChipDisc + 6, 0, -(10 + glyphs + 6), 0);
    text(*p, nameBox, pillStyle(), who, c.inkText, start);
    int gx = rtl ? nameBox.left() - 6 - 14 : nameBox.right() + 1 + 6;
    LumoIcon::paint(*p, QRect(gx, chip.center().y() - 7, 14, 14),
                    a.kind == AssigneeKind::cleaning ? LumoGlyph::bucketDeep : LumoGlyph::wrenchSoft, L::accent(), 14);
    // One 14-pixel glyph and the gap of 4, towards the chip's end in either direction.
    gx += rtl ? -18 : 18;
    // Finished is asked first, so work that is both started and finished shows the tick and not
    // the lock.
    if (a.finished) LumoIcon::paint(*p, QRect(gx, chip.center().y() - 7, 14, 14), LumoGlyph::tickBold, L::accent(), 14);
    else if (a.started) LumoIcon::paint(*p, QRect(gx, chip.center().y() - 7, 14, 14), LumoGlyph::lock, L::startedLock(), 14);
  }

  const QRect assign = at(lay.assign);
  stadium(*p, assign, c.surface, busy_ ? c.hairline : L::accent());
  const QRect ag(rtl ? assign.right() - 12 - 14 : assign.left() + 12, assign.center().y() - 7, 14, 14);
  LumoIcon::paint(*p, ag, LumoGlyph::plus, busy_ ? c.disabledText : L::accent(), 14);
  text(*p, rtl ? assign.adjusted(14, 0, -32, 0) : assign.adjusted(32, 0, -14, 0), pillStyle(), t.commonAssign(),
       busy_ ? c.disabledText : c.inkText, start);

  if (!lay.stamp.isNull()) {
    const QRect stamp = at(lay.stamp);
    if (const std::optional<FlatCheck> check = shownCheck(r)) {
      // A check with open remarks gets another disc, a heavier text and the remark colour, so it
      // stands out from one that has been dealt with.
      const bool open = hasOpenRemarks(*check);
      const QRectF disc(rtl ? stamp.right() - L::kStampDisc : stamp.left(), stamp.center().y() - L::kStampDisc / 2.0,
                        L::kStampDisc, L::kStampDisc);
      paintStampDisc(*p, disc, open);
      const QRect words = rtl ? stamp.adjusted(0, 0, -(L::kStampDisc + 6), 0) : stamp.adjusted(L::kStampDisc + 6, 0, 0, 0);
      text(*p, words, open ? lineStyle().withWeight(500) : lineStyle(), checkStampText(*check, profiles_, zone_, t),
           open ? L::remarkRed() : c.muted, start);
    } else {
      stadium(*p, stamp, busy_ ? c.disabledFill : c.ink);
      const QRect g(rtl ? stamp.right() - 12 - 14 : stamp.left() + 12, stamp.center().y() - 7, 14, 14);
      LumoIcon::paint(*p, g, LumoGlyph::tickAll, busy_ ? c.disabledText : c.onInk, 14);
      text(*p, rtl ? stamp.adjusted(14, 0, -32, 0) : stamp.adjusted(32, 0, -14, 0), pillStyle(), t.boardCheckAction(),
           busy_ ? c.disabledText : c.onInk, start);
    }
  }

  // Back to full strength first, so the keyboard focus is as clear on a dimmed flat as on any
  // other.
  p->setOpacity(1);
  if (focused) FocusRing::paint(*p, view_, card, L::kCardRadius);
  p->restore();
}

// Repeats the layout for the row as it stands in the viewport and names the part under the point,
// along with its index for chips and building lines. The buttons are asked before the card,
// because the card contains them and would otherwise take every click.
DayListDelegate::Hit DayListDelegate::hitAt(const QModelIndex& index, const QPoint& pos) const {
  const auto* model = static_cast<const DayListModel*>(index.model());
  const DayListEntry& e = model->entry(index.row());
  const QRect box = view_->visualRect(index);
  const Layout lay = layoutOf(e, box.width());
  const auto in = [&](const QRect& r) { return !r.isNull() && mirrored(r.translated(box.topLeft()), box).contains(pos); };
  if (e.kind == DayListEntry::Kind::heading) return {in(lay.headingAssign) ? Part::headingAssign : Part::none, -1};
  if (e.kind == DayListEntry::Kind::building) {
    for (int i = 0; i < lay.removes.size(); ++i)
      if (in(lay.removes[i])) return {Part::buildingRemove, i};
    for (int i = 0; i < lay.lines.size(); ++i)
      if (in(lay.lines[i])) return {Part::buildingEntry, i};
    return {in(lay.card) ? Part::card : Part::none, -1};
  }
  if (in(lay.status)) return {Part::status, -1};
  if (in(lay.eta)) return {Part::eta, -1};
  if (in(lay.assign)) return {Part::assign, -1};
  if (in(lay.stamp)) return {Part::check, -1};
  for (int i = 0; i < lay.chips.size(); ++i)
    if (in(lay.chips[i])) return {Part::chip, i};
  return {in(lay.card) ? Part::card : Part::none, -1};
}

// The reverse of hitAt: where a part stands in the viewport now. A part that the entry lacks, or
// an index past the last chip or line, gives a null rectangle, so the caller can tell that there
// is nothing to point at.
QRect DayListDelegate::partRect(const QModelIndex& index, Part part, int n) const {
  const auto* model = static_cast<const DayListModel*>(index.model());
  const DayListEntry& e = model->entry(index.row());
  const QRect box = view_->visualRect(index);
  const Layout lay = layoutOf(e, box.width());
  QRect r;
  switch (part) {
    case Part::card: r = lay.card; break;
    case Part::status: r = lay.status; break;
    case Part::eta: r = lay.eta; break;
    case Part::assign: r = lay.assign; break;
    case Part::check: r = lay.stamp; break;
    case Part::chip: r = n < lay.chips.size() ? lay.chips[n] : QRect(); break;
    case Part::headingAssign: r = lay.headingAssign; break;
    case Part::buildingRemove: r = n < lay.removes.size() ? lay.removes[n] : QRect(); break;
    case Part::buildingEntry: r = n < lay.lines.size() ? lay.lines[n] : QRect(); break;
    case Part::none: break;
  }
  return r.isNull() ? QRect() : mirrored(r.translated(box.topLeft()), box);
}

bool DayListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
  Q_UNUSED(option);
  const auto* m = static_cast<const DayListModel*>(model);
  if (!index.isValid()) return false;
  // A copy, since the hooks called below may lead to a new list, which would replace the entry
  // while it is still being used.
  const DayListEntry e = m->entry(index.row());
  const bool release = event->type() == QEvent::MouseButtonRelease &&
                       static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
  // Acts on the release of the left button alone. Answering false leaves presses and moves to the
  // view, which needs them for scrolling and dragging.
  if (!release) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const Hit hit = hitAt(index, mouse->position().toPoint());
  // While selecting, a click anywhere on a flat toggles it; with Shift it takes the whole run.
  if (selecting_ && e.kind == DayListEntry::Kind::flat && hit.part != Part::none) {
    if ((mouse->modifiers() & Qt::ShiftModifier) && hooks_.onSelectRange) hooks_.onSelectRange(e.row);
    else if (hooks_.onToggleSelect) hooks_.onToggleSelect(e.row);
    return true;
  }
  switch (hit.part) {
    case Part::check:
      // A button that is pressed while a change is being written does nothing, but the click still
      // counts as handled and does not fall through to the card.
      if (!busy_ && (e.canCheck || e.canOpenCheck) && hooks_.onCheck) hooks_.onCheck(e.row);
      return true;
    case Part::status:
      if (!busy_ && hooks_.onStatus) hooks_.onStatus(e.row);
      return true;
    case Part::eta:
      if (!busy_ && hooks_.onEta) hooks_.onEta(e.row);
      return true;
    case Part::assign:
      if (!busy_ && hooks_.onAssign) hooks_.onAssign(e.row);
      return true;
    case Part::chip: {
      const DayListAssignee a = e.row.assignees.value(hit.index);
      // Only cleaning has a round to open. This is not held back by busy, unlike the parts that
      // change something.
      if (a.kind == AssigneeKind::cleaning && hooks_.onOpenRound) hooks_.onOpenRound(a);
      return true;
    }
    case Part::headingAssign:
      if (!busy_ && hooks_.onAssignMany) hooks_.onAssignMany(e.groupRows, e.title);
      return true;
    case Part::buildingRemove:
      if (!busy_ && hooks_.onRemoveBuilding) hooks_.onRemoveBuilding(e.buildings.value(hit.index), e.title);
      return true;
    case Part::card:
      if (selecting_ && e.kind == DayListEntry::Kind::flat && hooks_.onToggleSelect) hooks_.onToggleSelect(e.row);
      return true;
    default: return false;
  }
}

// For the context menu. A person and a building line open a menu of their own; a set arrival time
// is cleared at once, and that one waits while busy because it changes the day.
void DayListDelegate::openMenu(const QModelIndex& index, const QPoint& pos) {
  if (!index.isValid()) return;
  const DayListEntry e = static_cast<const DayListModel*>(index.model())->entry(index.row());
  const Hit hit = hitAt(index, pos);
  if (hit.part == Part::chip && hooks_.onAssigneeMenu) hooks_.onAssigneeMenu(e.row.assignees.value(hit.index));
  // A held press on a set arrival time clears it.
  if (hit.part == Part::eta && e.row.eta && !busy_ && hooks_.onClearEta) hooks_.onClearEta(e.row);
  if (hit.part == Part::buildingEntry && hooks_.onBuildingEntryMenu) hooks_.onBuildingEntryMenu(e.buildings.value(hit.index));
}

// What Enter or Space does on the current entry, where there is no point to hit-test: it toggles a
// flat while selecting, or opens its status otherwise, and on a heading it assigns the group.
// `range` is Shift and counts only while selecting.
void DayListDelegate::activate(const QModelIndex& index, bool range) {
  if (!index.isValid()) return;
  const auto* m = static_cast<const DayListModel*>(index.model());
  const DayListEntry& e = m->entry(index.row());
  if (e.kind == DayListEntry::Kind::flat) {
    if (selecting_ && range && hooks_.onSelectRange) hooks_.onSelectRange(e.row);
    else if (selecting_ && hooks_.onToggleSelect) hooks_.onToggleSelect(e.row);
    else if (!busy_ && hooks_.onStatus) hooks_.onStatus(e.row);
  } else if (e.kind == DayListEntry::Kind::heading && !e.assignKey.isEmpty() && !busy_ && hooks_.onAssignMany) {
    hooks_.onAssignMany(e.groupRows, e.title);
  }
}

// ---------------------------------------------------------------------------------------------

DayListView::DayListView(QWidget* parent) : QListView(parent), hold_(new QTimer(this)) {
  setObjectName(QStringLiteral("list-body"));
  // One shot for each press: it fires once if the press is held long enough, and the mouse
  // handlers stop it on movement or release.
  hold_->setSingleShot(true);
  hold_->setInterval(kHoldMs);
  connect(hold_, &QTimer::timeout, this, &DayListView::pickUp);
  model_ = new DayListModel(this);
  delegate_ = new DayListDelegate(this);
  setModel(model_);
  setItemDelegate(delegate_);
  setFrameShape(QFrame::NoFrame);
  // Entries are tall and differ in height, so scrolling by whole items would jump.
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Selected flats are marked on the entries, so Qt's selection is switched off; otherwise a click
  // would keep a second one beside it.
  setSelectionMode(QAbstractItemView::NoSelection);
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setResizeMode(QListView::Adjust);
  // Rows are laid out 200 at a time with the event loop running in between, so a long list does
  // not block the window.
  setLayoutMode(QListView::Batched);
  setBatchSize(200);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  setAccessibleName(uiTexts(this).tileList());
  verticalScrollBar()->setSingleStep(24);
}

// Turning it off in the middle of a drag abandons the drag without a call to onReorder. A hold
// timer still running does no harm, because pickUp asks reorder_ again.
void DayListView::setReorder(bool enabled, std::function<void(int, int)> onReorder) {
  reorder_ = enabled;
  onReorder_ = std::move(onReorder);
  if (!enabled && dragging_) {
    dragging_ = false;
    viewport()->unsetCursor();
    viewport()->update();
  }
}

// Counts the flats above a row, which turns a model row into a place among the flats. With the
// rows heading, A, B, heading, C, the flat C is at row 4 and has ordinal 2.
int DayListView::flatOrdinal(int modelRow) const {
  int n = 0;
  for (int i = 0; i < modelRow && i < model_->rowCount(); ++i)
    if (model_->entry(i).kind == DayListEntry::Kind::flat) ++n;
  return n;
}

// The flat that a drop at this point refers to. On a heading or a building card it is the next
// flat below; with none below, the answer is -1 and the drop changes nothing. A point on no entry
// counts as the first row if it is above the viewport and as the last one otherwise.
int DayListView::dropRow(QPoint pos) const {
  const QModelIndex at = indexAt(pos);
  int row = at.isValid() ? at.row() : (pos.y() < 0 ? 0 : model_->rowCount() - 1);
  while (row >= 0 && row < model_->rowCount() && model_->entry(row).kind != DayListEntry::Kind::flat) ++row;
  return row < model_->rowCount() ? row : -1;
}

void DayListView::pickUp() {
  // The list may have changed between the press and the timer, so the pressed row is checked again
  // before it is used.
  if (!reorder_ || pressRow_ < 0 || pressRow_ >= model_->rowCount()) return;
  if (model_->entry(pressRow_).kind != DayListEntry::Kind::flat) return;
  // The held flat follows the pointer now; the list does not scroll under it.
  DragScroll::takePress();
  dragging_ = true;
  // Starting on the flat itself means that a release without any movement gives equal places and
  // moves nothing.
  dropAt_ = pressRow_;
  viewport()->setCursor(Qt::ClosedHandCursor);
  viewport()->update();
}

void DayListView::mousePressEvent(QMouseEvent* e) {
  // Cleared on every press, so a row left from an earlier press cannot be picked up by this one.
  pressRow_ = -1;
  if (reorder_ && e->button() == Qt::LeftButton) {
    const QModelIndex at = indexAt(e->position().toPoint());
    if (at.isValid() && model_->entry(at.row()).kind == DayListEntry::Kind::flat) {
      pressRow_ = at.row();
      pressPos_ = e->position().toPoint();
      hold_->start();
    }
  }
  // The base class gets the press in any case, since it may still turn out to be an ordinary
  // click.
  QListView::mousePressEvent(e);
}

void DayListView::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) {
    const int row = dropRow(e->position().toPoint());
    // Repaints only when the target row changes, not on every pixel of movement.
    if (row != dropAt_) {
      dropAt_ = row;
      viewport()->update();
    }
    // The base class does not see moves during a drag, so it starts no gesture of its own.
    return;
  }
  // More than 8 pixels across and down together end the hold: 5 right and 4 down make 9. Smaller
  // shaking of a finger or hand is allowed.
  if (hold_->isActive() && (e->position().toPoint() - pressPos_).manhattanLength() > 8) hold_->stop();
  QListView::mouseMoveEvent(e);
}

void DayListView::mouseReleaseEvent(QMouseEvent* e) {
  // Before anything else, so that a quick click is not followed by a pick-up after the button is
  // already up.
  hold_->stop();
  if (!dragging_) return QListView::mouseReleaseEvent(e);
  dragging_ = false;
  viewport()->unsetCursor();
  viewport()->update();
  // The drop ends the gesture: it is not also a tap on the flat.
  const int from = flatOrdinal(pressRow_);
  // No target falls back to the flat's own place, which the comparison below treats as no move.
  // Both ordinals are read before pressRow_ is cleared.
  const int to = dropAt_ < 0 ? from : flatOrdinal(dropAt_);
  pressRow_ = -1;
  if (from != to && onReorder_) onReorder_(from, to);
}

void DayListView::paintEvent(QPaintEvent* e) {
  QListView::paintEvent(e);
  // Painted after the rows, so the line and the tint lie on top of them.
  if (!dragging_ || dropAt_ < 0) return;
  // Where the flat will land: a line above the flat it is dropped on (below it when moving down).
  QPainter p(viewport());
  p.setRenderHint(QPainter::Antialiasing);
  const QRect target = visualRect(model_->index(dropAt_));
  // Follows what the places mean: dragging the first flat onto the third puts it after that one,
  // so the line stands below; dragging upwards puts it before, so the line stands above.
  const int y = dropAt_ > pressRow_ ? target.bottom() - 2 : target.top() + 1;
  p.setPen(QPen(L::accent(), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(L::kSide + 8, y, viewport()->width() - L::kSide - 8, y);
  const QRect lifted = visualRect(model_->index(pressRow_));
  // The held flat stays in its row during the drag and is only tinted, to show which one is
  // moving.
  p.fillRect(lifted.adjusted(L::kSide, 0, -L::kSide, 0), AppTheme::alpha(L::accent(), 0.08));
}

void DayListView::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && currentIndex().isValid()) {
    // Without a current entry these keys go on to the base class, as do all other keys, which
    // keeps the arrow keys moving through the list.
    delegate_->activate(currentIndex(), e->modifiers() & Qt::ShiftModifier);
    return;
  }
  QListView::keyPressEvent(e);
}

void DayListView::contextMenuEvent(QContextMenuEvent* e) {
  // A held press on a person's work, or the context menu, opens that work's menu.
  const QPoint pos = viewport()->mapFrom(this, e->pos());
  delegate_->openMenu(indexAt(pos), pos);
}

void DayListView::resizeEvent(QResizeEvent* e) {
  QListView::resizeEvent(e);
  // Entry heights follow the width (cards or wide rows).
  scheduleDelayedItemsLayout();
}

}  // namespace app
