/*
 * Turns one task into a painted card for a list. wordsOf reduces the task, the clock and the
 * member names to plain words and chip looks; CardFace measures and paints these, and TaskCard
 * wraps the face in press feedback and a shadow. One layout function serves both the height
 * calculation and the painting, so a change to spacing there moves both together. The inputs are
 * fixed at construction, so a change in the task or in the time needs a new card. Positions are
 * worked out from the leading edge and mirrored only while painting.
 */
#include "app/core/widgets/tasks/widgets/task_card.h"

#include "app/core/domain/tasks/logic/task_filters.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/task_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/util/bidi_isolate.h"
#include "app/l10n/app_localizations.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace L = TaskLook;

QString taskStatusLabel(const AppLocalizations& l10n, TaskStatus status) {
  switch (status) {
    case TaskStatus::open: return l10n.taskStatusOpen();
    case TaskStatus::inProgress: return l10n.taskStatusInProgress();
    case TaskStatus::awaitingApproval: return l10n.taskStatusAwaiting();
    case TaskStatus::followUp: return l10n.taskStatusFollowUp();
    case TaskStatus::done: return l10n.taskStatusDone();
  }
  // Reached only by a value outside the five cases; it then reads as open.
  return l10n.taskStatusOpen();
}

// The fields are filled by position: label, text colour, ground, then dot. The glyph stays empty
// here, and taskStatusChip adds one for finished tasks.
TaskChip::Look taskStatusChipLook(const AppLocalizations& l10n, TaskStatus status) {
  const AppColorRoles& c = AppTheme::colors();
  const QString label = taskStatusLabel(l10n, status);
  switch (status) {
    case TaskStatus::open: return {label, c.darkGrey, c.sand, c.faint};
    case TaskStatus::inProgress: return {label, c.deepBrass, c.warmWell, c.accent};
    case TaskStatus::awaitingApproval: return {label, c.ink, c.lightCream, c.amber};
    // Follow-up borrows the colours of late tasks, so the two read as equally urgent.
    case TaskStatus::followUp: return {label, L::late(), L::lateWell(), L::late()};
    case TaskStatus::done: return {label, c.confirmGreen, c.confirmWell, c.confirmGreen};
  }
  return {label, c.darkGrey, c.sand};
}

// Chip ---------------------------------------------------------------------------------------------

namespace {

// Shared by widthOf and paintChip; measuring with another weight or size than the painted one
// would clip labels or leave a gap.
TextStyle chipText(const QColor& color) { return AppType::style(600, L::kChipText, color); }

}  // namespace

// The Maximum policy lets a layout shrink the chip but not stretch it past its label.
TaskChip::TaskChip(Look look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {
  setAccessibleName(look_.label);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// Has to add up the same parts as paintChip: padding on both sides, the glyph or dot with its gap
// (4 or 5), and the label rounded up. A glyph wins when both are set, as it does in painting.
double TaskChip::widthOf(const Look& look) {
  const double lead = (look.glyph || look.dot) ? (look.glyph ? L::kChipText + 4 : L::kChipDot + 5) : 0;
  return L::kChipPadding * 2 + lead + std::ceil(textWidth(chipText(look.text), look.label));
}

QSize TaskChip::sizeHint() const { return QSize(int(std::ceil(widthOf(look_))), int(L::kChipHeight)); }

// Static, so CardFace can draw chips straight into its own surface without a child widget for
// each. The direction is passed in because there may be no widget to ask.
void TaskChip::paintChip(QPainter& p, const QRectF& box, const Look& look, Qt::LayoutDirection direction) {
  const bool rtl = direction == Qt::RightToLeft;
  fillRounded(p, box, L::kChipRadius, look.ground);
  double x = L::kChipPadding;
  // Maps a distance from the leading edge to a left coordinate. In a box from 0 to 100, a 20 wide
  // item at distance 10 starts at 10 left to right, and at 100 - 10 - 20 = 70 right to left.
  auto at = [&](double from, double w) { return rtl ? box.right() - from - w : box.left() + from; };
  const double cy = box.center().y();
  if (look.glyph) {
    LumoIcon::paint(p, QRectF(at(x, L::kChipText), cy - L::kChipText / 2, L::kChipText, L::kChipText),
                    LumoGlyph(*look.glyph), look.text, L::kChipText, {}, direction);
    x += L::kChipText + 4;
  } else if (look.dot) {
    p.setPen(Qt::NoPen);
    p.setBrush(*look.dot);
    p.drawEllipse(QRectF(at(x, L::kChipDot), cy - L::kChipDot / 2, L::kChipDot, L::kChipDot));
    x += L::kChipDot + 5;
  }
  // A box narrower than its padding and glyph would give a negative width, so the label's room
  // stops at zero.
  const double w = std::max(0.0, box.width() - x - L::kChipPadding);
  drawText(p, QRectF(at(x, w), box.top(), w, box.height()), chipText(look.text), look.label,
           {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false, .direction = direction});
}

void TaskChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintChip(p, QRectF(rect()), look_, layoutDirection());
}

// Card ---------------------------------------------------------------------------------------------

namespace {

// Days are compared in the viewer's zone, since the same instant can fall on different dates in
// two zones.
QDate dayIn(const pobi::Instant& at, const QString& zone) { return orgLocal(at, zone).date(); }

// Everything the card says, already localized. An empty string or an unset priority means that
// part is left out of the layout.
struct CardWords {
  QString title;
  TaskChip::Look status;
  std::optional<TaskChip::Look> priority;
  QString time;
  bool timeChip = false;
  bool timeLate = false;
  QString left;
  QString right;
  QStringList avatars;  // names, "?" where unknown
};

// The single source of the card's texts: the constructor passes the result to the face, and the
// text getters of TaskCard call it again, so what they report matches what is painted.
CardWords wordsOf(const TaskCard::Inputs& in, const AppLocalizations& t) {
  const AppColorRoles& c = AppTheme::colors();
  const Task& task = in.task;
  CardWords w;
  w.title = task.title;
  w.status = taskStatusChipLook(t, task.status);
  // Medium priority sets nothing, which leaves the card without a priority chip.
  if (task.priority == TaskPriority::high) w.priority = TaskChip::Look{label(task.priority, t), L::late(), L::lateWell()};
  if (task.priority == TaskPriority::low) w.priority = TaskChip::Look{label(task.priority, t), c.muted, L::greyWell()};

  const QString locale = t.localeName();
  const bool done = task.status == TaskStatus::done;
  if (done) {
    // Completion time comes first, approval time stands in for it, and with neither the time line
    // stays empty.
    const auto when = task.completedAt ? task.completedAt : task.approvedAt;
    if (when) {
      w.time = formatViewerInstant(*when, locale, in.zone);
      w.timeChip = true;
    }
  } else if (isOverdue(task, in.now)) {
    // Calendar days, not spans of 24 hours: due Monday 23:00 and seen Tuesday 01:00 counts as one
    // day late. On the due date itself the difference is 0, and the due time is shown instead.
    // Reading dueAt here relies on isOverdue being true only for tasks that have one.
    const qint64 days = dayIn(*task.dueAt, in.zone).daysTo(dayIn(in.now, in.zone));
    w.time = days > 0 ? t.taskDaysLate(days) : t.taskOverdueAt(isolatedRun(locale, formatViewerInstant(*task.dueAt, locale, in.zone)));
    w.timeLate = true;
  } else if (task.status == TaskStatus::awaitingApproval && task.finishedAt) {
    // Checked after lateness, so an overdue task awaiting approval shows how late it is rather
    // than when it was finished.
    w.time = t.taskFinishedAt(isolatedRun(locale, formatViewerInstant(*task.finishedAt, locale, in.zone)));
  } else if (task.dueAt) {
    // A task due today needs only its hour and minute; other days go through the fuller viewer
    // format.
    const bool today = dayIn(*task.dueAt, in.zone) == dayIn(in.now, in.zone);
    w.time = t.taskDueShort(today ? formatWallPattern(orgLocal(*task.dueAt, in.zone), QStringLiteral("HH:mm"), locale)
                                  : isolatedRun(locale, formatViewerInstant(*task.dueAt, locale, in.zone)));
  }

  // An assignee who is not among the members, or has no name, still takes a place as "?", so the
  // list keeps its length and order.
  QStringList names;
  for (const QString& id : task.assigneeIds()) {
    const Profile* p = in.members.find(id);
    const std::optional<QString> name = p ? p->name() : std::nullopt;
    names << (name ? *name : QStringLiteral("?"));
  }
  // At most three discs are drawn, while the text beside them lists every name.
  w.avatars = names.mid(0, 3);
  // Only the first place that has a label is shown; places without one are passed over.
  std::optional<QString> place;
  for (const TaskPlace& tp : task.places)
    if (tp.label) {
      place = tp.label;
      break;
    }
  QStringList left;
  if (!names.isEmpty()) left << names.join(QStringLiteral(", "));
  if (place) left << *place;
  w.left = joinIsolated(locale, left);

  // The right side depends on the state: a finished task names its approver if there is one, an
  // unfinished one shows subtask progress if it has subtasks. Otherwise it stays empty.
  if (done && task.approvedBy) {
    w.right = in.myId && *in.myId == *task.approvedBy ? t.taskApprovedByYou()
                                                       : t.taskApprovedBy(personName(in.members.find(*task.approvedBy)));
  } else if (!done && task.hasSubtasks()) {
    w.right = t.taskSubtasksProgress(task.subtasksDone(), int(task.subtasks.size()));
  }
  return w;
}

// The painted face of the card: its frame, tick mark, texts, chips and footer.
class CardFace : public QWidget {
 public:
  // Keeps its own copy of the inputs, so painting does not reach back into the TaskCard.
  CardFace(const TaskCard::Inputs& in, CardWords words, bool late)
      : in_(in), w_(std::move(words)), late_(late) {
    // Without the height-for-width flag, layouts would keep the hinted height and a title that
    // wraps on a narrow card would be cut off.
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setObjectName(QStringLiteral("task-card-frame"));
  }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override { return int(std::ceil(layout(width).height)); }
  // 360 is only the width assumed for the hint; the real height follows from heightForWidth.
  [[nodiscard]] QSize sizeHint() const override { return QSize(360, heightForWidth(360)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const Qt::LayoutDirection dir = layoutDirection();
    const QRectF whole = QRectF(rect());
    const bool done = in_.task.status == TaskStatus::done;
    const bool selected = in_.selection == TaskCardSelection::selected;

    // Behind: the ground and the late edge.
    fillRounded(p, whole, L::kCardRadius, done ? L::doneGround() : c.surface);
    if (late_) {
      // The late edge is a plain rectangle, so it is clipped to the card's shape to keep it from
      // sticking out at the rounded corners.
      QPainterPath clip;
      clip.addRoundedRect(whole, L::kCardRadius, L::kCardRadius);
      p.save();
      p.setClipPath(clip);
      p.fillRect(QRectF(rtl ? whole.right() - L::kLateEdge : whole.left(), 0, L::kLateEdge, whole.height()), L::late());
      p.restore();
    }

    // The same calculation that answered heightForWidth, run again for the current width.
    const Geometry g = layout(width());
    auto at = [&](double x, double w) { return rtl ? width() - x - w : x; };
    if (in_.selection != TaskCardSelection::none) {
      // Sits in the strip that layout reserved in front of the content: the circle plus a gap of
      // 10.
      const QRectF box(at(g.contentX - L::kCheck - 10, L::kCheck), L::kCardPadding, L::kCheck, L::kCheck);
      if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.ink);
        p.drawEllipse(box);
        LumoIcon::paint(p, box.adjusted(4, 4, -4, -4), LumoGlyph::subtaskTick, c.onInk, 14, {}, dir);
      } else {
        p.setPen(QPen(c.strongHairline, 1.2));
        p.setBrush(c.surface);
        p.drawEllipse(box.adjusted(0.6, 0.6, -0.6, -0.6));
      }
    }

    // Title and chevron.
    const TextStyle title = titleStyle();
    drawText(p, QRectF(at(g.contentX, g.titleW), L::kCardPadding, g.titleW, g.titleH), title, w_.title,
             {.direction = dir});
    if (in_.onTap)
      LumoIcon::paint(p, QRectF(at(width() - L::kCardPadding - 16, 16), L::kCardPadding + 2, 16, 16),
                      LumoGlyph::chevron, c.faint, 16, {}, dir);

    // Chips and the time line.
    for (const Placed& item : g.chips) {
      const QRectF box(at(item.x, item.w), item.y, item.w, L::kChipHeight);
      // An item without a look is the time line as plain text.
      if (item.look) {
        TaskChip::paintChip(p, box, *item.look, dir);
      } else {
        drawText(p, box, timeStyle(), w_.time,
                 {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false, .direction = dir});
      }
    }

    // Divider and footer.
    const double divY = g.dividerY;
    p.fillRect(QRectF(g.contentX, divY, width() - g.contentX - L::kCardPadding, 1), c.hairline);
    const double fy = divY + L::kRowGap;
    double x = g.contentX;
    for (int i = 0; i < w_.avatars.size(); ++i) {
      const double d = L::kAvatarRadius * 2;
      const QString& name = w_.avatars[i];
      InitialsAvatar::paintDisc(p, QRectF(at(x, d), fy, d, d),
                                name == QStringLiteral("?") ? std::nullopt : std::optional<QString>(name), {}, {});
      // Steps by less than a full disc, which makes the next avatar cover part of this one.
      x += d - L::kAvatarOverlap;
    }
    x = footTextX(g.contentX);
    const TextStyle foot = footStyle();
    const TextStyle footStrong = footStrongStyle();
    double end = width() - L::kCardPadding;
    if (!w_.right.isEmpty()) {
      // Under the names when both do not fit on one row, at the trailing edge.
      const double ry = g.footRightUnder ? fy + L::kAvatarRadius * 2 + L::kChipGap : fy;
      const double rx = g.footRightUnder ? g.contentX : x;
      // On a shared row the right text takes at most 60% of the room after the avatars: with 200
      // free and 150 wanted it gets 120, leaving 70 for the names after the gap of 10. On its own
      // row it may fill the width.
      const double rw = std::min(std::ceil(textWidth(footStrong, w_.right)) + 1, (end - rx) * (g.footRightUnder ? 1.0 : 0.6));
      drawText(p, QRectF(at(end - rw, rw), ry, rw, L::kAvatarRadius * 2), footStrong, w_.right,
               {.align = Qt::AlignTrailing | Qt::AlignVCenter, .maxLines = 1, .wrap = false, .direction = dir});
      if (!g.footRightUnder) end -= rw + 10;
    }
    if (!w_.left.isEmpty())
      drawText(p, QRectF(at(x, std::max(0.0, end - x)), fy, std::max(0.0, end - x), L::kAvatarRadius * 2), foot,
               w_.left, {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false, .direction = dir});

    // In front: the border.
    const double bw = selected ? L::kSelectedBorder : L::kBorder;
    strokeRounded(p, whole.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), L::kCardRadius, selected ? c.accent : c.hairline,
                  bw);
  }

 private:
  // x counts from the leading edge in both directions; paintEvent does the mirroring.
  struct Placed {
    double x = 0;
    double y = 0;
    double w = 0;
    std::optional<TaskChip::Look> look;  // none: the time line as text
  };
  // The result of one layout pass at a given width, recomputed when needed rather than cached.
  struct Geometry {
    double contentX = 0;
    double titleW = 0;
    double titleH = 0;
    QList<Placed> chips;
    double dividerY = 0;
    bool footRightUnder = false;
    double height = 0;
  };

  TextStyle footStyle() const { return AppType::style(400, L::kFooterText, AppTheme::colors().muted); }
  TextStyle footStrongStyle() const { return AppType::style(600, L::kFooterText, AppTheme::colors().darkGrey); }
  // Where the footer's names start: after the overlapping avatars.
  double footTextX(double contentX) const {
    if (w_.avatars.isEmpty()) return contentX;
    // Each disc advances by its width less the overlap, and adding one overlap back gives the far
    // edge of the last. Two discs of 24 with an overlap of 6 would end at 2 * 18 + 6 = 42, and the
    // text starts 8 after that.
    return contentX + w_.avatars.size() * (L::kAvatarRadius * 2 - L::kAvatarOverlap) + L::kAvatarOverlap + 8;
  }

  TextStyle titleStyle() const {
    const AppColorRoles& c = AppTheme::colors();
    return in_.task.status == TaskStatus::done ? AppType::style(500, L::kTitleSize, c.muted)
                                               : AppType::style(650, L::kTitleSize, c.inkText);
  }
  TextStyle timeStyle() const {
    const AppColorRoles& c = AppTheme::colors();
    return AppType::style(w_.timeLate ? 600 : 500, L::kChipText, w_.timeLate ? L::late() : c.muted);
  }

  // Depends only on the width and on what the constructor stored, so measuring and painting at one
  // width agree.
  Geometry layout(int width) const {
    Geometry g;
    g.contentX = L::kCardPadding + (late_ ? L::kLateInset : 0) +
                 (in_.selection != TaskCardSelection::none ? L::kCheck + 10 : 0);
    // The 24 covers the 16 wide chevron and a gap of 8. It narrows only the title; the chip rows
    // below use the full content width.
    const double right = width - L::kCardPadding - (in_.onTap ? 24 : 0);
    // The floor of 40 keeps text measuring from getting a zero or negative width on a very narrow
    // card.
    g.titleW = std::max(40.0, right - g.contentX);
    g.titleH = measureText(titleStyle(), w_.title, g.titleW).height();
    double y = L::kCardPadding + g.titleH + L::kRowGap;
    const double avail = width - L::kCardPadding - g.contentX;
    QList<Placed> items;
    items << Placed{0, 0, TaskChip::widthOf(w_.status), w_.status};
    if (w_.priority) items << Placed{0, 0, TaskChip::widthOf(*w_.priority), w_.priority};
    if (!w_.time.isEmpty()) {
      if (w_.timeChip) {
        // A finished task shows its time as a grey chip with a tick, so it is measured like the
        // other chips.
        const TaskChip::Look look{w_.time, AppTheme::colors().muted, L::greyWell(), std::nullopt,
                                  int(LumoGlyph::subtaskTick)};
        items << Placed{0, 0, TaskChip::widthOf(look), look};
      } else {
        items << Placed{0, 0, std::ceil(textWidth(timeStyle(), w_.time)) + 2, std::nullopt};
      }
    }
    double x = 0;
    for (Placed& item : items) {
      // An item wider than the whole row is cut to the row, as wrapping could not help it.
      item.w = std::min(item.w, avail);
      // The test for x > 0 keeps an item that fills the row from leaving an empty row above it.
      // With 200 available, a gap of 6 and widths 90, 80 and 60, the first two end at 176 and the
      // third would reach 242, so it wraps.
      if (x > 0 && x + item.w > avail) {
        x = 0;
        y += L::kChipHeight + L::kChipGap;
      }
      item.x = g.contentX + x;
      item.y = y;
      x += item.w + L::kChipGap;
    }
    g.chips = items;
    y += L::kChipHeight + L::kRowGap + 2;
    g.dividerY = y;
    const double end = width - L::kCardPadding;
    // Repeats the sizes paintEvent uses, including the gap of 10 and the extra 1 on the right
    // text. The 0.01 stops a rounding remainder from forcing a second row when the texts fit
    // exactly.
    g.footRightUnder = !w_.left.isEmpty() && !w_.right.isEmpty() &&
                       footTextX(g.contentX) + std::ceil(textWidth(footStyle(), w_.left)) + 10 +
                               std::ceil(textWidth(footStrongStyle(), w_.right)) + 1 > end + 0.01;
    // Adds what lies below the chips: the divider, one footer row, a second one when the right
    // text moved down, and the bottom padding.
    g.height = y + 1 + L::kRowGap + L::kAvatarRadius * 2 + (g.footRightUnder ? L::kChipGap + L::kAvatarRadius * 2 : 0) +
               L::kCardPadding;
    return g;
  }

  TaskCard::Inputs in_;
  CardWords w_;
  bool late_;
};

}  // namespace

// Lateness is judged once against the given time, and decides the object name as well as the
// painted edge.
TaskCard::TaskCard(Inputs inputs, QWidget* parent) : QWidget(parent), in_(std::move(inputs)) {
  const AppLocalizations& t = AppLocalizations::of(this);
  const bool isLate = late();
  setObjectName(isLate ? QStringLiteral("task-card-late-edge") : QStringLiteral("task-card"));
  auto* face = new CardFace(in_, wordsOf(in_, t), isLate);
  press_ = new PressFeedback(face, PressKind::row);
  press_->setBorderRadius(TaskLook::kCardRadius);
  if (in_.onTap) press_->setOnTap(in_.onTap);
  // A card without a tap handler, as in selection mode, must not respond to presses itself.
  press_->setEnabled(bool(in_.onTap));
  press_->setAccessibleName(in_.task.title);
  setAccessibleRole(press_, QAccessible::Button);
  if (in_.selection != TaskCardSelection::none) {
    // Paints nothing, as CardFace draws the tick; it carries the selection state in its object
    // name. It ignores the mouse so that it does not block the press area.
    auto* check = new QWidget(face);
    check->setObjectName(in_.selection == TaskCardSelection::selected ? QStringLiteral("task-card-check-on")
                                                                       : QStringLiteral("task-card-check-off"));
    check->setAttribute(Qt::WA_TransparentForMouseEvents);
    check->setFixedSize(int(TaskLook::kCheck), int(TaskLook::kCheck));
  }
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(press_);
  // Finished cards lie flat; the others cast a shadow, which is deeper and wider while selected.
  if (in_.task.status != TaskStatus::done) {
    const AppColorRoles& c = AppTheme::colors();
    const bool selected = in_.selection == TaskCardSelection::selected;
    shadow_ = ShadowUnderlay::castSoft(
        press_, TaskLook::kCardRadius,
        {{AppTheme::alpha(c.shadeBrown, selected ? 0.12 : 0.06), {0, selected ? 5.0 : 3.0}, selected ? 18.0 : 12.0, 0}});
  }
}

TaskCard::~TaskCard() = default;

bool TaskCard::late() const { return isOverdue(in_.task, in_.now); }

// These getters rebuild all the words on each call, so keep the result instead of calling them in
// a loop.
QString TaskCard::timeLine() const { return wordsOf(in_, AppLocalizations::of(this)).time; }
bool TaskCard::timeLineIsChip() const { return wordsOf(in_, AppLocalizations::of(this)).timeChip; }
QString TaskCard::leftText() const { return wordsOf(in_, AppLocalizations::of(this)).left; }
QString TaskCard::rightText() const { return wordsOf(in_, AppLocalizations::of(this)).right; }
QStringList TaskCard::avatarNames() const { return wordsOf(in_, AppLocalizations::of(this)).avatars; }

}  // namespace app
