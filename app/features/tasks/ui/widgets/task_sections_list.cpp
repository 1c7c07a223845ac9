/*
 * Lays out task sections as a scrolling column of titles, cards and fold buttons, and swaps in
 * selection controls while a selection is present. TaskSectionsList keeps its inputs and three
 * fold flags; a change to either ends in rebuild(), which discards the rows and makes them again
 * from that state. The rows and the lists handed to the select callbacks come from the same card
 * filters, so what gets selected matches what is drawn. place() then positions the page, the band
 * and the panel by hand, as the list has no layout of its own.
 */
#include "app/features/tasks/ui/widgets/task_sections_list.h"

#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/widgets/tasks/widgets/task_card.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/task_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/chip_strip.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/tab_state_page.h"
#include "app/core/ui/text/accessibility.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace L = TaskLook;

namespace {

// The names end up in object names such as "task-fold-noDue" and "task-block-done", so changing
// one here renames those widgets. The return after the switch covers a value outside the enum.
QString kindName(TaskSectionKind kind) {
  switch (kind) {
    case TaskSectionKind::overdue: return QStringLiteral("overdue");
    case TaskSectionKind::today: return QStringLiteral("today");
    case TaskSectionKind::day: return QStringLiteral("day");
    case TaskSectionKind::noDue: return QStringLiteral("noDue");
    case TaskSectionKind::done: return QStringLiteral("done");
    case TaskSectionKind::priority: return QStringLiteral("priority");
  }
  return QStringLiteral("day");
}

// A pressable line of text with an optional glyph before or after it.
class TextButton : public QWidget {
 public:
  TextButton(QString label, std::optional<LumoGlyph> lead, std::optional<LumoGlyph> trail, QColor ink, bool strong)
      : label_(std::move(label)), lead_(lead), trail_(trail), ink_(ink), strong_(strong) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }
  [[nodiscard]] QSize sizeHint() const override {
    // Adds 20 per glyph (16 drawn, 4 of gap) and 8 of padding at both ends. A label 50 wide with
    // both glyphs asks for 50 + 40 + 16 = 106. paintEvent() walks the same distances, so change
    // the two together.
    const double glyphs = (lead_ ? 20 : 0) + (trail_ ? 20 : 0);
    return QSize(int(std::ceil(textWidth(style(), label_) + glyphs + 16)), 34);
  }
  // Together with the Maximum size policy this pins the width to the hint, so a layout gets no
  // allowance to squeeze the single-line label.
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Qt::LayoutDirection dir = layoutDirection();
    const bool rtl = dir == Qt::RightToLeft;
    double x = 8;
    // Turns a distance from the start edge into a left coordinate. At width 106, a 16-wide glyph
    // that starts at 8 lies at x 8 left to right and at 106 - 8 - 16 = 82 right to left.
    auto at = [&](double from, double w) { return rtl ? width() - from - w : from; };
    const double cy = height() / 2.0;
    if (lead_) {
      LumoIcon::paint(p, QRectF(at(x, 16), cy - 8, 16, 16), *lead_, ink_, 16, {}, dir);
      x += 20;
    }
    const double tw = std::ceil(textWidth(style(), label_)) + 1;
    drawText(p, QRectF(at(x, tw), 0, tw, height()), style(), label_,
             {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false, .direction = dir});
    x += tw + 4;
    if (trail_) LumoIcon::paint(p, QRectF(at(x, 16), cy - 8, 16, 16), *trail_, ink_, 16, {}, dir);
  }

 private:
  TextStyle style() const { return AppType::style(strong_ ? 600 : 500, 14, ink_); }
  QString label_;
  std::optional<LumoGlyph> lead_;
  std::optional<LumoGlyph> trail_;
  QColor ink_;
  bool strong_;
};

QWidget* textButton(const QString& key, const QString& label, std::function<void()> onTap,
                    std::optional<LumoGlyph> lead = {}, std::optional<LumoGlyph> trail = {}) {
  auto* face = new TextButton(label, lead, trail, AppTheme::colors().deepBrass, true);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setObjectName(key);
  // The label is painted rather than held by a text widget, so screen readers get it from here.
  press->setAccessibleName(label);
  setAccessibleRole(press, QAccessible::Button);
  press->setOnTap(std::move(onTap));
  press->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return press;
}

}  // namespace

// Header -------------------------------------------------------------------------------------------

QString TaskSectionHeader::labelOf(const AppLocalizations& t, const TaskListSection& s) {
  switch (s.kind) {
    case TaskSectionKind::overdue: return t.taskSectionOverdue();
    case TaskSectionKind::today: return t.commonToday();
    case TaskSectionKind::noDue: return t.taskSortNoDue();
    case TaskSectionKind::done: return t.taskSectionDone();
    case TaskSectionKind::day:
    case TaskSectionKind::priority:
      // Done is checked before the date or priority is looked at. A section with a day then reads
      // like "Wed 5 Mar" in English; without a day it takes its priority's label, and without
      // either the no-due title.
      if (s.done) return t.taskSectionDone();
      if (!s.day) return s.priority ? label(*s.priority, t) : t.taskSortNoDue();
      return formatWallPattern(WallTime(*s.day), QStringLiteral("EEE d MMM"), t.localeName());
  }
  return t.taskSortNoDue();
}

// The count is the whole section's, cards behind a fold included: a done section of 5 that shows 2
// still reads 5.
TaskSectionHeader::TaskSectionHeader(const TaskListSection& section, QWidget* trailing, QWidget* parent)
    : QWidget(parent), count_(int(section.tasks.size())), trailing_(trailing) {
  const AppLocalizations& t = AppLocalizations::of(this);
  // A day title needs both the kind and an actual date. It keeps its mixed case and has its own
  // letter spacing, while other titles are capitalised by the rules of the app's language.
  dayTitle_ = section.kind == TaskSectionKind::day && section.day;
  alert_ = section.kind == TaskSectionKind::overdue;
  const QString title = labelOf(t, section);
  shown_ = dayTitle_ ? title : QLocale(t.localeName()).toUpper(title);
  setMinimumHeight(int(L::kHeaderHeight));
  setAccessibleName(shown_ + QLatin1Char(' ') + QString::number(count_));
  auto* row = new QHBoxLayout(this);
  const TextStyle s = AppType::style(600, L::kHeaderText, std::nullopt, std::nullopt,
                                     dayTitle_ ? L::kHeaderDaySpacing : L::kHeaderSpacing);
  // Measured with the size, weight and spacing that paintEvent() uses for the title, so the
  // reserved room keeps the trailing part off the painted text. Colour is left out because it does
  // not affect width. Layout margins mean left and right, not start and end, hence the swap below.
  const int titleRoom = int(std::ceil(textWidth(s, shown_) + L::kHeaderCountGap +
                                      textWidth(s, QString::number(count_)) + 12));
  // The title is painted at the start edge; the trailing part takes the rest of the line.
  if (layoutDirection() == Qt::RightToLeft)
    row->setContentsMargins(L::kCardSide, 0, L::kCardSide + titleRoom, 0);
  else
    row->setContentsMargins(L::kCardSide + titleRoom, 0, L::kCardSide, 0);
  row->addStretch(1);
  if (trailing_) row->addWidget(trailing_, 0, Qt::AlignVCenter);
}

void TaskSectionHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  const Qt::LayoutDirection dir = layoutDirection();
  const bool rtl = dir == Qt::RightToLeft;
  const TextStyle s = AppType::style(600, L::kHeaderText, alert_ ? c.danger : c.muted, std::nullopt,
                                     dayTitle_ ? L::kHeaderDaySpacing : L::kHeaderSpacing);
  const double tw = std::ceil(textWidth(s, shown_)) + 1;
  auto at = [&](double from, double w) { return rtl ? width() - from - w : from; };
  drawText(p, QRectF(at(L::kCardSide, tw), 0, tw, height()), s, shown_,
           {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false, .direction = dir});
  const TextStyle n = AppType::style(600, L::kHeaderText, c.faint);
  const QString count = QString::number(count_);
  const double nw = std::ceil(textWidth(n, count)) + 1;
  // The count is placed after the title's measured width, so it moves along with a longer title.
  drawText(p, QRectF(at(L::kCardSide + tw + L::kHeaderCountGap, nw), 0, nw, height()), n, count,
           {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false, .direction = dir});
}

// Filter chips -------------------------------------------------------------------------------------

TaskFilterChips::TaskFilterChips(QList<TaskFilterItem> items, QWidget* togglePill, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tasks-filters"));
  auto* strip = new QWidget;
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(L::kCardSide, 4, L::kCardSide, 4);
  row->setSpacing(int(L::kFilterGap));
  if (togglePill) row->addWidget(togglePill);
  QWidget* selected = nullptr;
  for (TaskFilterItem& item : items) {
    auto* pill = new FilterPill(FilterPill::Options{.fit = true,
                                                    .label = item.label,
                                                    .selected = item.selected,
                                                    .onTap = std::move(item.onTap),
                                                    .count = item.count});
    pill->setObjectName(item.key);
    // If several items are marked selected the last one wins; with none, the strip is given a null
    // choice.
    if (item.selected) selected = pill;
    row->addWidget(pill);
  }
  row->addStretch(1);
  strip_ = new ChipStrip(strip, int(L::kCardSide));
  strip_->area()->setObjectName(QStringLiteral("tasks-filters-scroll"));
  strip_->setChosen(selected);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(strip_);
}

// List ---------------------------------------------------------------------------------------------

TaskSectionsList::TaskSectionsList(QWidget* header, Inputs inputs, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)), header_(header) {
  setObjectName(QStringLiteral("task-sections-list"));
  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("task-sections-rows"));
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // body_ and its layout must exist before this line, and page_ before rebuild(), which fills that
  // layout and ends by positioning the page. The page is made once; later rebuilds replace what is
  // inside body_ and leave the page and header alone.
  page_ = new TabStatePage(header_, body_, in_.refresh, in_.topInset, 0, this);
  rebuild();
}

// Rebuilds without comparing old and new inputs. The fold flags are members outside Inputs, which
// is why replacing in_ does not reset them.
void TaskSectionsList::setInputs(Inputs inputs) {
  in_ = std::move(inputs);
  rebuild();
}

// Outside the urgency layout no section is a block, so its tasks are all drawn whatever the fold
// flags say.
bool TaskSectionsList::isBlock(const TaskListSection& s) const {
  return in_.urgencyLayout && (s.kind == TaskSectionKind::noDue || s.kind == TaskSectionKind::done);
}

// No-due tasks are all or nothing. For done tasks hiding wins over revealing: 5 done give 2 cards
// until allDone_ is set, then 5, but none while doneHidden_ is true. The limit of two is repeated
// in fold(), and the two must agree, or the button would appear with nothing to reveal or be
// missing when cards are held back.
QList<Task> TaskSectionsList::blockCards(const TaskListSection& s) const {
  if (s.kind == TaskSectionKind::noDue) return unscheduled_ ? s.tasks : QList<Task>{};
  if (doneHidden_) return {};
  if (!allDone_ && s.tasks.size() > 2) return s.tasks.mid(0, 2);
  return s.tasks;
}

QList<Task> TaskSectionsList::sectionCards(const TaskListSection& s) const {
  return isBlock(s) ? blockCards(s) : s.tasks;
}

// Reads the sections and flags, not the widgets, so cards scrolled out of view count while cards
// behind a fold do not. The band's total and its select-all both use this list.
QList<Task> TaskSectionsList::visibleCards() const {
  QList<Task> out;
  for (const TaskListSection& s : in_.sections) out << sectionCards(s);
  return out;
}

QWidget* TaskSectionsList::cardRow(const Task& task) {
  // Tests whether a selection exists, not whether it holds anything: an empty set still means
  // selection mode, with the cards shown as unselected.
  const bool selecting = bool(in_.selection);
  TaskCard::Inputs ci{.task = task,
                      .now = in_.now,
                      .members = in_.members,
                      .myId = in_.myId,
                      .zone = in_.zone,
                      .onTap = {},
                      .selection = !selecting ? TaskCardSelection::none
                                   : in_.selection->contains(task.id) ? TaskCardSelection::selected
                                                                      : TaskCardSelection::unselected};
  // In selection mode the card gets no tap of its own, and the wrapper below toggles the task
  // instead. The lambda holds copies of the callback and the task, so it does not depend on in_
  // staying unchanged.
  if (!selecting && in_.open) {
    auto open = in_.open;
    ci.onTap = [open, task] { open(task); };
  }
  auto* card = new TaskCard(std::move(ci));
  auto toggle = in_.toggleOne;
  const QString id = task.id;
  auto* selectable = new SelectableTaskCard(selecting, [toggle, id] {
    if (toggle) toggle(id);
  }, card);
  auto* mark = new SelectedRowMark(task.id, selectable, true, L::kCardRadius);
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("task-card-") + task.id);
  auto* box = new QVBoxLayout(row);
  box->setContentsMargins(L::kCardSide, 0, L::kCardSide, L::kCardBelow);
  box->addWidget(mark);
  return row;
}

QWidget* TaskSectionsList::controls() {
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("task-controls"));
  auto* box = new QHBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(4);
  // Reached while selecting only when section headers are off, since rebuild() gives the headers a
  // different trailing part then. The empty row keeps a small gap above the first card.
  if (in_.selection) {
    row->setFixedHeight(8);
    return row;
  }
  box->addStretch(1);
  box->addWidget(textButton(QStringLiteral("task-sort"), in_.sortLabel, in_.pickSort, LumoGlyph::sort));
  if (in_.offerSelect) box->addWidget(textButton(QStringLiteral("task-select"), t.commonSelect(), in_.selectMode));
  return row;
}

QWidget* TaskSectionsList::doneToggle() {
  const AppLocalizations& t = AppLocalizations::of(this);
  return textButton(QStringLiteral("task-done-toggle"), doneHidden_ ? t.tasksDoneShow() : t.tasksDoneHide(),
                    [this] {
                      doneHidden_ = !doneHidden_;
                      // rebuild() throws away the very button being tapped, so it is queued to run
                      // after the tap has returned. With the list as context object, Qt drops the
                      // call if the list is destroyed first.
                      QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
                    },
                    std::nullopt, doneHidden_ ? LumoGlyph::chevronDown : LumoGlyph::chevronUp);
}

// Returns null when there is nothing left to reveal. Both reveals go one way: the flags are set to
// true here and not set back, so the button stays away for the rest of the list's life. The number
// passed to the label is the section's full count: with 5 done and 2 shown it is 5, not 3.
QWidget* TaskSectionsList::fold(const TaskListSection& s) {
  const AppLocalizations& t = AppLocalizations::of(this);
  const int n = int(s.tasks.size());
  const QString key = QStringLiteral("task-fold-") + kindName(s.kind);
  if (s.kind == TaskSectionKind::noDue) {
    if (unscheduled_) return nullptr;
    auto* w = textButton(key, t.tasksUnscheduled(n), [this] {
      unscheduled_ = true;
      QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    }, LumoGlyph::dayList, LumoGlyph::chevronDown);
    return w;
  }
  if (doneHidden_ || allDone_ || n <= 2) return nullptr;
  return textButton(key, t.tasksShowAllDone(n), [this] {
    allDone_ = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
  });
}

void TaskSectionsList::rebuild() {
  auto* column = static_cast<QVBoxLayout*>(body_->layout());
  // takeAt() hands the item over, so it has to be deleted here; a stretch has no widget, hence the
  // check. Widgets go through deleteLater() so that one whose handler is still running outlives
  // this call.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (band_) band_->deleteLater();
  if (panel_) panel_->deleteLater();

  const AppLocalizations& t = AppLocalizations::of(this);
  const bool anyTask = std::any_of(in_.sections.begin(), in_.sections.end(),
                                   [](const TaskListSection& s) { return !s.tasks.isEmpty(); });
  // Sections without tasks count as nothing to show. This path returns before controls, footer,
  // band and panel are made, so the empty widget stands alone.
  if (!anyTask) {
    if (in_.empty) column->addWidget(in_.empty());
    column->addStretch(1);
    place();
    return;
  }

  // Tracks whether the sort and select controls still need a place. Without headers they get a row
  // of their own; with headers they ride on the first section that has tasks.
  bool first = true;
  if (!in_.sectionHeaders) {
    column->addWidget(controls());
    first = false;
  }
  for (const TaskListSection& s : in_.sections) {
    if (s.tasks.isEmpty()) continue;
    if (in_.sectionHeaders) {
      QWidget* trailing = nullptr;
      if (in_.selection) {
        // Offers the cards shown, not the whole section: with 5 done and 2 shown, the button is
        // labelled for 2 and passes on 2. A section folded away completely gets no button.
        const QList<Task> cards = sectionCards(s);
        if (!cards.isEmpty()) {
          auto more = in_.selectMore;
          trailing = textButton(QStringLiteral("task-select-section-") + kindName(s.kind),
                                t.taskSelectSection(int(cards.size())), [more, cards] {
                                  if (more) more(cards);
                                });
        }
      } else {
        // The toggle sits in the header rather than in the block, so it stays reachable when
        // hiding the done tasks leaves the block without cards.
        const bool withToggle = in_.urgencyLayout && s.kind == TaskSectionKind::done;
        if (first || withToggle) {
          trailing = new QWidget;
          auto* box = new QHBoxLayout(trailing);
          box->setContentsMargins(0, 0, 0, 0);
          box->setSpacing(4);
          if (first) box->addWidget(controls());
          if (withToggle) box->addWidget(doneToggle());
        }
      }
      auto* header = new TaskSectionHeader(s, trailing);
      if (s.kind == TaskSectionKind::done) header->setObjectName(QStringLiteral("task-section-done"));
      column->addWidget(header);
      first = false;
    }
    if (isBlock(s)) {
      auto* block = new QWidget;
      block->setObjectName(QStringLiteral("task-block-") + kindName(s.kind));
      auto* box = new QVBoxLayout(block);
      box->setContentsMargins(0, 0, 0, 0);
      box->setSpacing(0);
      for (const Task& task : blockCards(s)) box->addWidget(cardRow(task));
      // The done button has a stretch on both sides and ends up centred; the no-due button has one
      // after it and stays at the start edge.
      if (QWidget* f = fold(s)) {
        auto* holder = new QWidget;
        auto* hb = new QHBoxLayout(holder);
        hb->setContentsMargins(L::kCardSide, 0, L::kCardSide, L::kCardBelow);
        if (s.kind == TaskSectionKind::done) hb->addStretch(1);
        hb->addWidget(f);
        hb->addStretch(1);
        box->addWidget(holder);
      }
      column->addWidget(block);
    } else {
      for (const Task& task : s.tasks) column->addWidget(cardRow(task));
    }
  }
  if (in_.footer) column->addWidget(in_.footer());
  auto* gap = new QWidget;
  gap->setFixedHeight(in_.bottomGap);
  column->addWidget(gap);
  // Takes up spare height, so a short list stays packed at the top.
  column->addStretch(1);

  if (in_.selection) {
    const QList<Task> visible = visibleCards();
    auto selectAll = in_.selectAll;
    // A child of the list rather than of the scrolled body, so it does not scroll away. Its close
    // button runs selectMode, the same callback as the Select button, which therefore has to leave
    // the mode as well as enter it.
    band_ = new TaskSelectHeader(int(in_.selection->size()), int(visible.size()), in_.selectMode, [selectAll, visible] {
      if (selectAll) selectAll(visible);
    }, this);
    // A child added to a parent already on screen stays hidden until it is shown; setParent()
    // hides the panel in the same way.
    band_->show();
    if (in_.selectPanel) {
      panel_ = in_.selectPanel();
      if (panel_) {
        panel_->setParent(this);
        panel_->show();
      }
    }
  }
  place();
}

void TaskSectionsList::place() {
  // The page moves down only as far as its top inset falls short of the band. If the band were 56
  // high, an inset of 20 would put the band at 0 and the page at 36, with 36 less height; an inset
  // of 80 would put the band at 24 and leave the page at 0.
  const int bandTop = std::max(0, in_.topInset - L::kBandHeight);
  const int listTop = band_ ? bandTop + L::kBandHeight : 0;
  page_->setGeometry(0, band_ ? listTop - in_.topInset : 0, width(), height() - (band_ ? listTop - in_.topInset : 0));
  if (band_) {
    band_->setGeometry(0, bandTop, width(), L::kBandHeight);
    band_->raise();
  }
  if (panel_) {
    // The panel keeps its hinted height and floats above the bottom edge by the gap. The lower
    // bound of 0 keeps the width from going negative in a very narrow list.
    const int h = panel_->sizeHint().height();
    const int gap = TaskSelectPanel::bottomGapOf(this);
    panel_->setGeometry(L::kPanelSide, height() - gap - h, std::max(0, width() - 2 * L::kPanelSide), h);
    panel_->raise();
  }
}

void TaskSectionsList::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  place();
}

}  // namespace app
