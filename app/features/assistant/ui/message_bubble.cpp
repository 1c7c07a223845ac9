/*
 * Draws one turn of the conversation, the chips naming the sources of an answer, and suggestions
 * for what to ask next. MessageBubble holds a Content and shows it either as a painted question
 * bubble or as a titled answer with text or report card, status line and sources. setContent()
 * passes growing text straight to the existing view while an answer streams, and otherwise calls
 * rebuild(). AssistantWrapRow and QuestionBubble work out their height from their width and pin it
 * as their minimum height on each resize, because a change of width changes the number of lines.
 */
#include "app/features/assistant/ui/message_bubble.h"

#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/assistant/ui/answer_text.h"
#include "app/features/assistant/ui/report_summary.h"
#include "app/l10n/app_localizations.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

namespace {

const QColor kBubbleGold(226, 190, 122);
const QColor kBubbleGrey(138, 133, 124);

// Holds a pointer to the label method, not the text, so one static table serves whichever
// localisation sourceLabel() is given.
struct SourceRow {
  QString (AppLocalizations::*label)() const;
  LumoGlyph glyph;
};

// Maps a source key to its chip. Several keys share a label on purpose of the display:
// sourceChips() merges equal labels into one chip. The table is built on the first call and lives
// until exit, so the returned reference and iterators into it stay valid.
const QHash<QString, SourceRow>& sourceTable() {
  using L = AppLocalizations;
  using G = LumoGlyph;
  static const QHash<QString, SourceRow> table{
      {"ai_clocked_in_now", {&L::assistantSourceClock, G::clockPlain}},
      {"ai_late_arrivals", {&L::assistantSourceLate, G::clockPlain}},
      {"ai_today_board", {&L::assistantSourceBoard, G::route}},
      {"ai_unfinished_flats", {&L::assistantSourceBoard, G::route}},
      {"ai_flat_detail", {&L::assistantSourceBoard, G::route}},
      {"ai_day_report", {&L::assistantSourceBoard, G::route}},
      {"ai_round_pattern", {&L::assistantSourceBoard, G::route}},
      {"propose_flat_order", {&L::assistantSourceBoard, G::route}},
      {"propose_assign_flats", {&L::assistantSourceBoard, G::route}},
      {"propose_assign_week", {&L::assistantSourceBoard, G::route}},
      {"propose_add_flat_to_round", {&L::assistantSourceBoard, G::route}},
      {"propose_reassign_round", {&L::assistantSourceBoard, G::route}},
      {"propose_create_job", {&L::assistantSourceBoard, G::route}},
      {"propose_create_jobs", {&L::assistantSourceBoard, G::route}},
      {"ai_person_week", {&L::assistantSourceWeek, G::calendarRange}},
      {"ai_week_pattern", {&L::assistantSourcePlan, G::calendarRange}},
      {"ai_schedule", {&L::assistantSourcePlan, G::calendarRange}},
      {"propose_plan_week", {&L::assistantSourcePlan, G::calendarRange}},
      {"propose_publish_week", {&L::assistantSourcePlan, G::calendarRange}},
      {"ai_time_off", {&L::assistantSourceTimeOff, G::calendarRange}},
      {"ai_repeated_flat_problems", {&L::assistantSourceProblems, G::warnTriangle}},
      {"ai_org_overview", {&L::assistantSourceProblems, G::warnTriangle}},
      {"ai_open_tasks", {&L::assistantSourceTasks, G::listTicks}},
      {"ai_tasks", {&L::assistantSourceTasks, G::listTicks}},
      {"ai_task_detail", {&L::assistantSourceTasks, G::listTicks}},
      {"ai_flats", {&L::assistantSourceFlats, G::houseOutline}},
      {"ai_stock", {&L::assistantSourceStock, G::stockBox}},
      {"ai_stock_changes", {&L::assistantSourceStock, G::stockBox}},
      {"ai_stock_use", {&L::assistantSourceStock, G::stockBox}},
      {"ai_linen", {&L::assistantSourceLinen, G::bed}},
      {"ai_linen_shortage", {&L::assistantSourceLinen, G::bed}},
      {"ai_linen_plan", {&L::assistantSourceLinen, G::bed}},
      {"ai_order_requests", {&L::assistantSourceOrders, G::cart}},
      {"ai_map_now", {&L::assistantSourceMap, G::mapFold}},
      {"ai_map_at", {&L::assistantSourceMap, G::mapFold}},
      {"ai_map_route", {&L::assistantSourceMap, G::mapFold}},
      {"ai_pay", {&L::assistantSourcePay, G::banknote}},
      {"ai_time_requests", {&L::assistantSourceTimeRequests, G::timeRequest}},
      {"ai_job_detail", {&L::assistantSourceJobs, G::wrenchSoft}},
      {"ai_jobs", {&L::assistantSourceJobs, G::wrenchSoft}},
      {"ai_announcements", {&L::assistantSourceAnnouncements, G::megaphone}},
      {"ai_org_settings", {&L::assistantSourceSettings, G::star4}},
      {"ai_people", {&L::assistantSourcePeople, G::star4}},
      {"ai_guide_search", {&L::assistantSourceGuide, G::star4}},
      {"ai_cleaning_times", {&L::assistantSourceTimes, G::star4}},
      {"ai_person_profile", {&L::assistantSourceTimes, G::star4}},
      {"ai_ratings", {&L::assistantSourceRatings, G::star4}},
      {"ai_best_for_flat", {&L::assistantSourceRatings, G::star4}},
      {"ai_cost", {&L::assistantSourceCost, G::star4}},
      {"ai_memory", {&L::assistantSourceMemory, G::star4}},
      {"assistant_remember", {&L::assistantSourceMemory, G::star4}},
      {"ai_recent_actions", {&L::assistantSourceActions, G::star4}},
  };
  return table;
}

// Raises only the first character and leaves the rest alone, so "time off" becomes "Time off".
QString capitalised(const QString& s) { return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1); }

// A painted rounded shape behind its layout.
class Shape : public QWidget {
 public:
  using Painter = std::function<void(QPainter&, const QRectF&)>;
  // The painter must be callable, since paintEvent() runs it without a test. It runs at every
  // repaint, so theme colours read inside it are current, while anything it captures stays as it
  // was.
  explicit Shape(Painter paint, QWidget* parent = nullptr) : QWidget(parent), paint_(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint_(p, QRectF(rect()));
  }

 private:
  Painter paint_;
};

// Fill and border share one path, inset by half a pixel so that the one-pixel stroke stays inside
// the widget.
void roundedFill(QPainter& p, const QRectF& r, double radius, const QColor& fill, const QColor& border) {
  QPainterPath path;
  path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p.fillPath(path, fill);
  p.setPen(QPen(border, 1));
  p.drawPath(path);
}

// The radius of 13 is half the fixed height of 26, which gives fully round ends; the two numbers
// belong together.
QWidget* sourceChip(const QString& label, LumoGlyph glyph) {
  auto* chip = new Shape([](QPainter& p, const QRectF& r) {
    roundedFill(p, r, 13, AppTheme::colors().surface, AppTheme::colors().hairline);
  });
  chip->setObjectName(QStringLiteral("assistant-source"));
  chip->setFixedHeight(26);
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(5);
  row->addWidget(new LumoIcon(glyph, 12, kBubbleGrey));
  auto* text = new StyledText(capitalised(label), [] { return AppType::style(400, 12, kBubbleGrey, 1.2); });
  text->setShrinkToFit(true);
  row->addWidget(text);
  return chip;
}

QWidget* caption(const QString& text) {
  auto* c = new StyledText(text.toUpper(), [] { return AppType::style(600, 11, kBubbleGrey, 1.3, 1.1); });
  c->setNoWrap(true);
  return c;
}

// The member's question: a dark bubble on the end side, at least 50 from the start side, its text
// plain (never formatted).
class QuestionBubble : public QWidget {
 public:
  explicit QuestionBubble(QString text) : text_(std::move(text)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  // Height depends on width here, because a narrower bubble wraps its text into more lines.
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // Uses the same textSize() as paintEvent(), so the space reserved fits the lines drawn. A text
  // 43.4 high gives 44 + 11 + 12 + 3 = 70, where the last 3 is room for the shadow.
  [[nodiscard]] int heightForWidth(int width) const override {
    return int(std::ceil(textSize(width).height())) + kPadTop + kPadBottom + kShadow;
  }
  [[nodiscard]] QSize sizeHint() const override { return {360, heightForWidth(360)}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {120, heightForWidth(std::max(width(), 120))}; }

 protected:
  // Pins the height for the new width, so the layout can't squeeze the bubble and cut off its last
  // lines.
  void resizeEvent(QResizeEvent*) override { setMinimumHeight(heightForWidth(width())); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF text = textSize(width());
    const double w = std::ceil(text.width()) + 2 * kPadSide;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The bubble is only as wide as its text plus padding and sits against the end side: the right
    // edge normally, the left one in right-to-left layouts. Its height leaves out the strip kept
    // for the shadow.
    const QRectF b(rtl ? 0 : width() - w, 0, w, height() - kShadow);
    const double big = 20, small = 6;
    QPainterPath path;
    // Every corner round but the bottom one on the end side.
    const double br = rtl ? big : small, bl = rtl ? small : big;
    // Runs clockwise from the top left; each quadTo() takes the square corner as its control
    // point, which rounds it off.
    path.moveTo(b.left() + big, b.top());
    path.lineTo(b.right() - big, b.top());
    path.quadTo(b.right(), b.top(), b.right(), b.top() + big);
    path.lineTo(b.right(), b.bottom() - br);
    path.quadTo(b.right(), b.bottom(), b.right() - br, b.bottom());
    path.lineTo(b.left() + bl, b.bottom());
    path.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - bl);
    path.lineTo(b.left(), b.top() + big);
    path.quadTo(b.left(), b.top(), b.left() + big, b.top());
    // The shadow is the same outline moved down by 3, equal to kShadow; a larger shift would be
    // clipped by the widget's edge. It has to be drawn before the fill that covers it.
    p.fillPath(path.translated(0, 3), QColor(40, 30, 15, 28));
    QLinearGradient fill(b.topLeft(), b.bottomRight());
    fill.setColorAt(0, QColor(52, 46, 38));
    fill.setColorAt(1, QColor(28, 25, 21));
    p.fillPath(path, fill);
    // The box is slightly larger than the measured text, one wider and two taller, which leaves
    // room for rounding.
    drawText(p, QRectF(b.left() + kPadSide, b.top() + kPadTop, text.width() + 1, text.height() + 2), style(), text_);
  }

 private:
  static constexpr int kPadSide = 16, kPadTop = 11, kPadBottom = 12, kShadow = 3;
  static TextStyle style() { return AppType::style(400, 15.5, AppTheme::colors().cream, 1.4); }
  // Takes the 50 kept free and both side paddings off the width: 360 leaves 360 - 50 - 32 = 278
  // for text. The floor of 40 keeps the room positive in a very narrow widget, where 100 would
  // leave only 18.
  [[nodiscard]] QSizeF textSize(int width) const {
    const double room = std::max(40.0, double(width) - 50 - 2 * kPadSide);
    const QSizeF size = measureText(style(), text_, room);
    return {std::min(room, size.width()), size.height()};
  }
  QString text_;
};

}  // namespace

// ---- AssistantWrapRow

AssistantWrapRow::AssistantWrapRow(int spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {
  // Layouts ask a widget's height for its width only when its size policy says so.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// setParent() hides a widget, so show() is needed to bring it back. The position comes later from
// place(), and updateGeometry() tells the surrounding layout that the hint has changed.
void AssistantWrapRow::add(QWidget* child) {
  child->setParent(this);
  children_ << child;
  child->show();
  updateGeometry();
}

// Fills lines greedily and returns the total height; with apply false it only measures and moves
// nothing. At width 200 and spacing 6, children 90, 80 and 70 wide and 26 high go like this: the
// second ends at 176 and fits, the third would end at 252 and starts a new line at y = 32, and the
// result is 58.
int AssistantWrapRow::place(int width, bool apply) const {
  int y = 0, x = 0, lineHeight = 0;
  QList<QWidget*> line;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Closes a line once its full height is known and centres each child in it, so a caption 16 high
  // in a line of 26 moves down by 5. It reads the geometry set in the loop below, so that has to
  // be applied first.
  auto finish = [&] {
    for (QWidget* w : line) {
      const QSize s = w->geometry().size();
      QRect r = w->geometry();
      r.moveTop(y + (lineHeight - s.height()) / 2);
      if (apply) w->setGeometry(r);
    }
    y += lineHeight;
    line.clear();
  };
  for (QWidget* w : children_) {
    QSize s = w->sizeHint();
    // A child wider than the row is cut to the row's width, and only then asked for its height,
    // since wrapped text grows taller when narrowed.
    s.setWidth(std::min(s.width(), width));
    if (w->hasHeightForWidth()) s.setHeight(w->heightForWidth(s.width()));
    // A fixed height lives in the minimum and maximum, not in the size hint; without the clamp a
    // source chip would miss its 26.
    s.setHeight(std::clamp(s.height(), w->minimumHeight(), w->maximumHeight()));
    // The first child of a line is placed even if it fills the row, so there are no empty lines.
    if (!line.isEmpty() && x + s.width() > width) {
      finish();
      y += spacing_;
      x = 0;
      lineHeight = 0;
    }
    // Right-to-left mirrors the same run: at width 200 a first child 90 wide starts at 110, and a
    // second one 80 wide at 24.
    const int left = rtl ? width - x - s.width() : x;
    if (apply) w->setGeometry(QRect(QPoint(left, y), s));
    line << w;
    x += s.width() + spacing_;
    lineHeight = std::max(lineHeight, s.height());
  }
  if (!line.isEmpty()) finish();
  return y;
}

int AssistantWrapRow::heightForWidth(int width) const { return place(width, false); }

// The width is that of all children on one line: 90, 80 and 70 with spacing 6 give 252, the
// trailing gap taken off. An empty row would come to -6 and is held at 0. Before the first layout
// the height is worked out for a width of 360.
QSize AssistantWrapRow::sizeHint() const {
  int w = 0;
  for (QWidget* c : children_) w += c->sizeHint().width() + spacing_;
  return {std::max(0, w - spacing_), heightForWidth(width() > 0 ? width() : 360)};
}

// Moves the children for the new width, then pins the height that width needs, so lines added by
// wrapping aren't cut off.
void AssistantWrapRow::resizeEvent(QResizeEvent*) {
  (void)place(width(), true);
  const int h = heightForWidth(width());
  if (minimumHeight() != h) setMinimumHeight(h);
}

// ---- status line

AssistantStatusLine::AssistantStatusLine(const QString& text, QWidget* parent) : QWidget(parent) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  text_ = new StyledText(text, [] { return AppType::style(400, 15.5, kBubbleGrey, 1.5); });
  text_->setObjectName(QStringLiteral("assistant-status"));
  col->addWidget(text_);
  fade_ = new QGraphicsOpacityEffect(this);
  fade_->setOpacity(1.0);
  text_->setGraphicsEffect(fade_);
  if (PobiMotion::of(this).reduced) return;
  pulse_ = new QVariantAnimation(this);
  pulse_->setStartValue(1.0);
  // Start and end are both 1.0, so the loop closes without a jump: the text is faintest, at 0.45,
  // after 900 of the 1800 milliseconds.
  pulse_->setKeyValueAt(0.5, 0.45);
  pulse_->setEndValue(1.0);
  pulse_->setDuration(1800);
  pulse_->setEasingCurve(QEasingCurve::InOutQuad);
  // A count of -1 repeats until the animation is stopped or deleted with its parent, this widget.
  pulse_->setLoopCount(-1);
  connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { fade_->setOpacity(v.toDouble()); });
  pulse_->start();
}

// Changes only the words; the pulse carries on from where it is, which a new widget would restart.
void AssistantStatusLine::setText(const QString& text) { text_->setText(text); }

// ---- bubble

QString MessageBubble::sourceLabel(const AppLocalizations& t, const QString& key) {
  const auto it = sourceTable().constFind(key);
  return it == sourceTable().constEnd() ? key : (t.*(it->label))();
}

LumoGlyph MessageBubble::sourceGlyph(const QString& key) {
  const auto it = sourceTable().constFind(key);
  return it == sourceTable().constEnd() ? LumoGlyph::star4 : it->glyph;
}

// Merges sources by label, not by key, in order of first appearance; the first key supplies the
// glyph. "ai_flat_detail", "ai_day_report" and "ai_linen" give two chips, since the first two
// share the board label.
QList<std::pair<QString, LumoGlyph>> MessageBubble::sourceChips(const AppLocalizations& t, const QStringList& sources) {
  QList<std::pair<QString, LumoGlyph>> out;
  for (const QString& key : sources) {
    const QString label = sourceLabel(t, key);
    if (std::none_of(out.begin(), out.end(), [&](const auto& c) { return c.first == label; }))
      out.push_back({label, sourceGlyph(key)});
  }
  return out;
}

// The layout has to be installed before rebuild(), which fetches it with a cast and doesn't test
// for null.
MessageBubble::MessageBubble(Content content, QWidget* parent) : QWidget(parent), content_(std::move(content)) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  rebuild();
}

// Takes the short way only if both contents are streaming answers with text and agree on having a
// status. The first words, a status that comes or goes, and the end of streaming change which
// widgets are needed, so those go through rebuild().
void MessageBubble::setContent(Content content) {
  if (content == content_) return;
  // A streaming answer grows in place: only its text view takes the new text.
  if (!content.mine && content.streaming && content_.streaming && !content_.mine && !content.text.isEmpty() &&
      !content_.text.isEmpty() && content.status.has_value() == content_.status.has_value()) {
    if (auto* answer = findChild<AnswerText*>(QStringLiteral("assistant-answer"))) {
      answer->setText(content.text, true);
      if (auto* status = findChild<AssistantStatusLine*>(); status && content.status) status->setText(*content.status);
      // Changed sources don't show here, because chips appear only after streaming; storing the
      // whole content keeps them ready for the final rebuild.
      content_ = std::move(content);
      return;
    }
  }
  content_ = std::move(content);
  rebuild();
}

// Empties the column and builds it again from content_, so content_ has to be set before the call.
void MessageBubble::rebuild() {
  auto* col = static_cast<QVBoxLayout*>(layout());
  while (QLayoutItem* item = col->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    // The heading is a nested layout, and its widgets belong to the bubble rather than to that
    // layout, so deleting the layout alone would leave them on screen. One level is enough as long
    // as nothing is nested deeper.
    if (item->layout()) {
      while (QLayoutItem* inner = item->layout()->takeAt(0)) {
        if (inner->widget()) inner->widget()->deleteLater();
        delete inner;
      }
    }
    delete item;
  }
  const AppLocalizations& t = AppLocalizations::of(this);
  // A question is just its bubble: heading, status and sources apply to answers only.
  if (content_.mine) {
    col->setContentsMargins(0, 4, 0, 4);
    auto* bubble = new QuestionBubble(content_.text);
    bubble->setObjectName(QStringLiteral("assistant-question"));
    col->addWidget(bubble);
    return;
  }
  col->setContentsMargins(0, 12, 0, 4);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  auto* mark = new Shape([](QPainter& p, const QRectF& r) {
    QPainterPath path;
    path.addRoundedRect(r, 7, 7);
    p.fillPath(path, QColor(34, 30, 25));
    LumoIcon::paint(p, r, LumoGlyph::star4, kBubbleGold, 13);
  });
  mark->setFixedSize(22, 22);
  head->addWidget(mark);
  auto* title = new StyledText(t.assistantTitle(), [] { return AppType::style(600, 13, kBubbleGrey, 1.3); });
  title->setNoWrap(true);
  head->addWidget(title, 1);
  col->addLayout(head);
  col->addSpacing(10);
  const bool empty = content_.text.isEmpty();
  // Text is shown as soon as there is some, with any status below it. Without text, a running
  // answer shows only the status or the thinking line, while a finished one still gets its empty
  // answer view.
  if (!empty || !content_.streaming) {
    std::optional<ReportSummary> report;
    // Only a finished text is tried as a report, so a half-arrived one stays plain and may turn
    // into a card in the last rebuild.
    if (!content_.streaming) report = parseReport(content_.text);
    if (report) {
      col->addWidget(new ReportSummaryCard(*report));
    } else {
      auto* answer = new AnswerText(content_.text, content_.streaming);
      answer->setObjectName(QStringLiteral("assistant-answer"));
      col->addWidget(answer);
    }
    if (content_.streaming && content_.status) {
      col->addSpacing(6);
      col->addWidget(new AssistantStatusLine(*content_.status));
    }
  } else {
    col->addWidget(new AssistantStatusLine(content_.status.value_or(t.assistantThinking())));
  }
  const auto chips = sourceChips(t, content_.sources);
  // The sources wait until the answer is complete, so the row doesn't grow and move while text is
  // still coming in.
  if (!content_.streaming && !chips.isEmpty()) {
    col->addSpacing(10);
    auto* row = new AssistantWrapRow(6);
    row->setObjectName(QStringLiteral("assistant-sources"));
    row->add(caption(t.assistantFromLabel()));
    for (const auto& [label, glyph] : chips) row->add(sourceChip(label, glyph));
    col->addWidget(row);
  }
}

// Without a handler the base class ignores the event, which lets it travel on to the parent; with
// one it is accepted and stops here.
void MessageBubble::contextMenuEvent(QContextMenuEvent* e) {
  if (!onLongPress_) return QWidget::contextMenuEvent(e);
  e->accept();
  onLongPress_();
}

// ---- try next

TryNextChips::TryNextChips(const QStringList& suggestions, std::function<void(const QString&)> onPick, QWidget* parent)
    : QWidget(parent) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 12, 0, 0);
  col->setSpacing(8);
  // The top margin goes too, so an empty list leaves no gap under the answer.
  if (suggestions.isEmpty()) {
    col->setContentsMargins(0, 0, 0, 0);
    return;
  }
  col->addWidget(caption(AppLocalizations::of(this).assistantTryNext()));
  auto* row = new AssistantWrapRow(6);
  // At most three suggestions are shown: five give three, two give two. The index also ends up in
  // the object name, from 0 to 2.
  for (int i = 0; i < std::min<int>(3, int(suggestions.size())); ++i) {
    // The tap handler needs its own copies of the text and of onPick, because both parameters are
    // references or locals that end with the constructor. onPick must be callable, as the handler
    // doesn't test it.
    const QString text = suggestions[i];
    auto* pill = new Shape([](QPainter& p, const QRectF& r) {
      roundedFill(p, r, 17, AppTheme::colors().surface, AppTheme::colors().hairline);
    });
    auto* in = new QHBoxLayout(pill);
    in->setContentsMargins(12, 8, 14, 8);
    in->setSpacing(6);
    in->addWidget(new LumoIcon(LumoGlyph::arrowUpRight, 14, AppTheme::colors().accent), 0, Qt::AlignTop);
    auto* label = new StyledText(text, [] { return AppType::style(500, 13.5, AppTheme::colors().inkText, 1.3); });
    in->addWidget(label, 1);
    auto* press = new PressFeedback(pill, PressKind::pill);
    press->setBorderRadius(17);
    press->setObjectName(QStringLiteral("assistant-chip-%1").arg(i));
    press->setOnTap([onPick, text] { onPick(text); });
    press->setAccessibleName(text);
    row->add(press);
  }
  col->addWidget(row);
}

}  // namespace app
