/*
 * Builds the widgets of the time clock's day view: the summary card with its share bar, section
 * labels, grouped person rows and the small buttons. Running times hang on one mechanism: a
 * ClockTicker stored as a direct child of some container holds the current moment, and text views
 * further down find it by walking up their parents, redrawing when it moves. They look for it each
 * time they are shown, so the ticker has to be in place above them by then. The other pieces take
 * finished values and callbacks in their constructors. In the summary card and the person rows, an
 * empty callback leaves out the press surface altogether.
 */
#include "app/features/timeclock/ui/clock_day_pieces.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/dark_glass_card.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

// Looked up anew on each call and not kept, so the style functions below read the colours in force
// whenever they run.
const AppColorRoles& pieceColors() { return AppTheme::colors(); }

pobi::Instant tickerNow() { return pobi::Instant::now(); }

// Connects `refresh` to the ticker above `view`, once it is in its place.
QMetaObject::Connection followTicker(QWidget* view, QMetaObject::Connection old, std::function<void()> refresh) {
  // A view can be shown many times; dropping the previous link first keeps it at one connection
  // instead of one more per show. On the first show the link is empty and this does nothing.
  QObject::disconnect(old);
  ClockTicker* ticker = ClockTicker::above(view);
  // Runs before the connection is made, so the text is right at once and not only from the next
  // tick, and also when there is no ticker. It must precede the connect call, which moves
  // `refresh` away.
  refresh();
  // With `view` as the context object the connection ends when the view is destroyed, so the
  // captured pointer cannot be called afterwards. Without a ticker the empty connection returned
  // can still be passed back in as `old`.
  return ticker ? QObject::connect(ticker, &ClockTicker::moved, view, std::move(refresh)) : QMetaObject::Connection{};
}

QWidget* pieceBare(QWidget* w = nullptr) {
  if (!w) w = new QWidget;
  w->setAttribute(Qt::WA_TranslucentBackground);
  return w;
}

// A layout flush with its view's edges.
template <typename Box>
Box* flushBox(QWidget* w, int spacing) {
  // Constructing the box with `w` installs it as the layout of `w`, which then owns it; a widget
  // that already has a layout must not be passed.
  auto* l = new Box(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  return l;
}

// The faint rule of the dark summary card, one point across.
QWidget* creamRule(bool vertical) {
  auto* rule = new QWidget;
  // Only the thickness is fixed; the length comes from the layout the rule is put in.
  if (vertical) rule->setFixedWidth(1);
  else rule->setFixedHeight(1);
  // A plain QWidget child paints no background of its own, so without this the palette colour set
  // below would not appear.
  rule->setAutoFillBackground(true);
  QPalette pal = rule->palette();
  pal.setColor(QPalette::Window, AppTheme::alpha(pieceColors().cream, 0.16));
  rule->setPalette(pal);
  return rule;
}

}  // namespace

// Cuts to whole minutes, so 7 h 5 min 59 s gives "7:05". Hours are neither padded nor wrapped at a
// day (25 hours reads "25:00"), and a negative span, as when the ticker's time lies before the
// start, shows "0:00".
QString elapsedClockText(std::chrono::microseconds elapsed) {
  const qint64 minutes = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::minutes>(elapsed).count());
  return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Negative totals count as zero; 425 minutes are passed on as 7 hours and 5 minutes, and the
// translation decides the wording.
QString workedTotalText(const AppLocalizations& texts, qint64 minutes) {
  minutes = std::max<qint64>(0, minutes);
  return texts.durationShort(int(minutes / 60), int(minutes % 60));
}

// Breaks a long total before its minutes. For 425 minutes the yardstick "7h 5m" has 5 characters,
// so wording of up to 7 stays on one line; "7 Std. 5 Min." has 13 and becomes "7 Std." above "5
// Min.".
QString workedTotalLines(const AppLocalizations& texts, qint64 minutes) {
  minutes = std::max<qint64>(0, minutes);
  const QString whole = workedTotalText(texts, minutes);
  const QString tail = texts.durationShortMinutes(int(minutes % 60));
  // Short words ("7h 5m") keep one line; "7 Std. 5 Min." would take the name's room in a row.
  const qsizetype letters = QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60).size();
  // The break is found by matching the minutes wording at the end, so a translation that ends
  // otherwise stays whole. When the total is nothing but the minutes it stays whole too, since a
  // break would leave an empty first line.
  if (whole.size() <= letters + 2 || !whole.endsWith(tail) || whole.size() == tail.size()) return whole;
  return whole.left(whole.size() - tail.size()).trimmed() + QLatin1Char('\n') + tail;
}

// ---- ticker

ClockTicker::ClockTicker(QWidget* owner) : QObject(owner), now_(tickerNow()) {
  // Being a direct child of `owner` is what lets above() find the ticker, and it ties its lifetime
  // to that widget. It starts at the current time, so it can be read before the first setNow().
  setObjectName(QStringLiteral("clock-ticker"));
}

// The time is stored before the signal goes out because the listeners take no argument from it:
// they read the ticker again through of().
void ClockTicker::setNow(const pobi::Instant& now) {
  now_ = now;
  emit moved();
}

// Starts with the view itself and then climbs, looking only at each widget's direct children. The
// nearest ticker therefore wins, and one buried in a neighbouring branch is not picked up. Returns
// null when there is none up to the top, or when `view` is null.
ClockTicker* ClockTicker::above(const QWidget* view) {
  for (const QWidget* w = view; w; w = w->parentWidget())
    if (auto* t = w->findChild<ClockTicker*>(QString(), Qt::FindDirectChildrenOnly)) return t;
  return nullptr;
}

// Falls back to the real time when no ticker is above, as happens while a view is still being
// built without a parent.
pobi::Instant ClockTicker::of(const QWidget* view) {
  const ClockTicker* t = above(view);
  return t ? t->now() : tickerNow();
}

ClockElapsedText::ClockElapsedText(Elapsed elapsed, std::function<TextStyle()> style, QWidget* parent)
    : QWidget(parent), elapsed_(std::move(elapsed)) {
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  label_ = new StyledText(QString(), std::move(style));
  label_->setNoWrap(true);
  label_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  l->addWidget(label_);
  // Gives the label a text, and so a size, before the first show. A view without a parent yet uses
  // the real time here; showEvent() reads the ticker later.
  refresh();
}

QString ClockElapsedText::text() const { return label_->text(); }

void ClockElapsedText::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Linked here and not in the constructor, because only a view placed in its final parent chain
  // can find the ticker. Each later show looks again, so a view moved under another ticker follows
  // that one.
  link_ = followTicker(this, link_, [this] { refresh(); });
}

void ClockElapsedText::refresh() { label_->setText(elapsedClockText(elapsed_(ClockTicker::of(this)))); }

// Works like ClockElapsedText, but the caller's function turns the moment into the whole text,
// where the other takes a duration and formats it as hours and minutes.
ClockTickingText::ClockTickingText(std::function<QString(const pobi::Instant&)> text, std::function<TextStyle()> style,
                                   QWidget* parent)
    : QWidget(parent), text_(std::move(text)) {
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  label_ = new StyledText(QString(), std::move(style));
  label_->setNoWrap(true);
  label_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  l->addWidget(label_);
  refresh();
}

void ClockTickingText::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  link_ = followTicker(this, link_, [this] { refresh(); });
}

void ClockTickingText::refresh() { label_->setText(text_(ClockTicker::of(this))); }

// ---- summary

namespace {

// Builds one figure with its label. The widget returned is the plain box, the press surface around
// it, or a holder with a rule in front, so callers should find the stat by `key` and not rely on
// the type or name of the result.
QWidget* summaryStat(int count, const QString& label, const QString& key, bool redWhenAny,
                     const std::function<void()>& reveal, bool leadingRule) {
  auto* box = pieceBare();
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(leadingRule ? 12 : 0, 0, 0, 0);
  v->setSpacing(2);
  // Zero stays cream even for the kinds that warn: no missed clock-ins is not an alarm.
  const bool red = redWhenAny && count > 0;
  auto* n = new StyledText(QString::number(count), [red] {
    return AppType::style(600, 20, red ? pieceColors().danger : pieceColors().cream, 1.0);
  });
  n->setObjectName(key + QStringLiteral("-count"));
  v->addWidget(n);
  auto* t = new StyledText(label, [] { return AppType::style(400, 12, AppTheme::alpha(pieceColors().cream, 0.7), 1.2); });
  t->setMaxLines(2);
  v->addWidget(t);
  v->addStretch(1);
  QWidget* out = box;
  // A zero count has no section to scroll to, so it gets no press surface even when a callback was
  // given.
  if (count >= 1 && reveal) {
    auto* press = new PressFeedback(box, PressKind::row);
    press->setOnTap(reveal);
    press->setAccessibleName(QStringLiteral("%1 %2").arg(count).arg(label));
    out = press;
  }
  // Set after the wrapping, so the name lands on the part that takes the tap. With a leading rule
  // it sits one level inside the holder returned below.
  out->setObjectName(key);
  if (leadingRule) {
    // A thin rule at the leading edge, drawn by a holder so it spans the stat's height.
    auto* holder = pieceBare();
    auto* h = flushBox<QHBoxLayout>(holder, 0);
    h->addWidget(creamRule(true));
    h->addWidget(out, 1);
    return holder;
  }
  return out;
}

}  // namespace

// Stacks the running count, the share bar and three stats inside a dark card. The counts are read
// once here, so new figures need a new card.
ClockSummaryCard::ClockSummaryCard(ClockSummaryCounts counts, Actions actions, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("clock-summary-box"));
  const AppLocalizations& t = uiTexts(this);
  auto* body = pieceBare();
  auto* v = flushBox<QVBoxLayout>(body, 12);

  auto* top = pieceBare();
  auto* row = flushBox<QHBoxLayout>(top, 8);
  auto* count = new StyledText(QString::number(counts.running),
                               [] { return AppType::style(600, 34, pieceColors().cream, 1.0, -0.6); });
  count->setObjectName(QStringLiteral("clock-summary-count"));
  row->addWidget(count, 0, Qt::AlignBottom);
  auto* on = new StyledText(t.clockOnTheClock(), [] { return AppType::style(500, 15, AppTheme::alpha(pieceColors().cream, 0.85)); });
  on->setNoWrap(true);
  row->addWidget(on, 1, Qt::AlignBottom);
  // Without a map callback the link is not built, and the label beside the count takes the whole
  // remaining width through its stretch of 1.
  if (actions.map) {
    auto* link = pieceBare();
    auto* lr = new QHBoxLayout(link);
    lr->setContentsMargins(6, 4, 2, 4);
    lr->setSpacing(4);
    lr->addWidget(new StyledText(t.moreMap(), [] { return AppType::style(600, 14, pieceColors().gold); }));
    lr->addWidget(new LumoIcon(LumoGlyph::chevronNext, 16, pieceColors().gold));
    auto* press = new PressFeedback(link, PressKind::pill);
    press->setObjectName(QStringLiteral("clock-map"));
    press->setAccessibleName(t.moreMap());
    press->setOnTap(actions.map);
    row->addWidget(press, 0, Qt::AlignBottom);
  }
  v->addWidget(top);
  v->addWidget(new ClockShareBar(counts.running, counts.finished));

  v->addWidget(creamRule(false));

  auto* stats = pieceBare();
  auto* sr = flushBox<QHBoxLayout>(stats, 12);
  // Equal stretch gives the three stats the same width. The first has no leading rule, so rules
  // stand only between them, and its count is never red, as finished shifts are no warning.
  sr->addWidget(summaryStat(counts.finished, t.clockSectionFinished(), QStringLiteral("clock-stat-finished"), false,
                            actions.revealFinished, false), 1);
  sr->addWidget(summaryStat(counts.missed, t.clockSectionMissed(), QStringLiteral("clock-stat-missed"), true,
                            actions.revealMissed, true), 1);
  sr->addWidget(summaryStat(counts.longShifts, t.clockLongShift(), QStringLiteral("clock-stat-long"), true,
                            actions.revealLong, true), 1);
  v->addWidget(stats);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new DarkGlassCard(body, QMargins(20, 18, 20, 18), QStringLiteral("clock-summary")));
}

// Each segment is a bare child widget that draws nothing: it carries a position, a name and its
// colour in the "fill" property, while the bar does the painting. A segment exists only for a
// count above zero, so a null pointer means that share is empty. Negative counts are taken as
// zero.
ClockShareBar::ClockShareBar(int running, int finished, QWidget* parent)
    : QWidget(parent), running_(std::max(0, running)), finished_(std::max(0, finished)) {
  setObjectName(QStringLiteral("clock-share-bar"));
  setFixedHeight(7);
  const auto segment = [this](const char* key, QColor colour) {
    auto* s = new QWidget(this);
    s->setObjectName(QString::fromLatin1(key));
    s->setAttribute(Qt::WA_TransparentForMouseEvents);
    s->setProperty("fill", colour);
    return s;
  };
  if (running_ > 0) on_ = segment("clock-seg-on", pieceColors().amber);
  if (finished_ > 0) done_ = segment("clock-seg-done", pieceColors().deepBrass);
}

// Splits the width by share, less a gap of 2 when both segments exist. At width 202 with 3 running
// and 1 finished the room is 200: the running part covers 0 to 150, and the finished part starts
// at 152 and is 50 wide. A lone segment fills the bar.
void ClockShareBar::resizeEvent(QResizeEvent*) {
  const int total = running_ + finished_;
  if (total == 0) return;
  const int gap = on_ && done_ ? 2 : 0;
  const int room = width() - gap;
  const int onWidth = on_ ? (done_ ? int(std::lround(double(room) * running_ / total)) : room) : 0;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const auto place = [&](QWidget* s, int x, int w) {
    // Positions are worked out from the leading edge and mirrored here. In the same example under
    // right-to-left, the running part lands at 52 and the finished one at 0.
    if (s) s->setGeometry(rtl ? width() - x - w : x, 0, w, height());
  };
  place(on_, 0, onWidth);
  // Takes what is left instead of rounding its own share, so both parts and the gap add up to
  // exactly the bar's width.
  place(done_, on_ ? onWidth + gap : 0, on_ ? room - onWidth : room);
  update();
}

void ClockShareBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double r = height() / 2.0;
  // With nobody running or finished a faint full-width track is drawn, so the bar keeps its place
  // in the card.
  if (!on_ && !done_) {
    fillRounded(p, rect(), r, AppTheme::alpha(pieceColors().cream, 0.14));
    return;
  }
  for (QWidget* s : {on_, done_})
    if (s) fillRounded(p, QRectF(s->geometry()), r, s->property("fill").value<QColor>());
}

// ---- sections

ClockSectionLabel::ClockSectionLabel(const QString& title, const QString& count, bool live, QWidget* parent)
    : QWidget(parent) {
  // The live form adds an amber dot and a darker, wider-spaced title; otherwise the theme's common
  // section style is used.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(8);
  if (live) {
    auto* dot = new QWidget;
    dot->setObjectName(QStringLiteral("clock-live-dot"));
    dot->setFixedSize(12, 12);
    paintBehind(dot, [](QPainter& p, QWidget& w) {
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(AppTheme::alpha(pieceColors().amber, 0.25));
      p.drawEllipse(QRectF(w.rect()));
      p.setBrush(pieceColors().amber);
      // Inset by 3 on each side, so a solid dot 6 across sits in the 12-wide halo.
      p.drawEllipse(QRectF(w.rect()).adjusted(3, 3, -3, -3));
    });
    row->addWidget(dot, 0, Qt::AlignVCenter);
  }
  auto* label = new StyledText(title.toUpper(), [live] {
    TextStyle s = AppType::sectionLabel();
    if (live) s = AppType::style(600, 12, pieceColors().inkText, 1.2, 1.7);
    return s;
  });
  label->setNoWrap(true);
  row->addWidget(label, 0, Qt::AlignVCenter);
  auto* n = new StyledText(count, [] { return AppType::style(600, 12, pieceColors().faint, 1.2); });
  n->setObjectName(QStringLiteral("clock-section-count"));
  row->addWidget(n, 0, Qt::AlignVCenter);
  row->addStretch(1);
}

// Adding the rows to the layout makes the card their parent, so it destroys them with itself. They
// should be ready-made widgets that no other layout still holds.
ClockGroupCard::ClockGroupCard(const QList<QWidget*>& rows, bool muted, QWidget* parent)
    : QWidget(parent), muted_(muted) {
  auto* v = new QVBoxLayout(this);
  // The 1 at top and bottom keeps the rows off the outline that the card paints beneath its
  // children.
  v->setContentsMargins(0, 1, 0, 1);
  v->setSpacing(0);
  for (int i = 0; i < rows.size(); ++i) {
    // Rules go between rows only: three rows get two.
    if (i > 0) {
      auto* rule = new QWidget;
      rule->setObjectName(QStringLiteral("clock-row-rule"));
      rule->setFixedHeight(1);
      paintBehind(rule, [](QPainter& p, QWidget& w) {
        // Leaves 64 blank on the leading side, which is the right one under right-to-left, and
        // runs to the card's other edge.
        p.fillRect(w.rect().adjusted(w.layoutDirection() == Qt::RightToLeft ? 0 : 64, 0,
                                     w.layoutDirection() == Qt::RightToLeft ? -64 : 0, 0),
                   pieceColors().hairline);
      });
      v->addWidget(rule);
    }
    v->addWidget(rows[i]);
  }
  // A muted card lies flat: no shadow here, and a paler fill and fainter outline in paintEvent().
  // The shadow's radius of 14 has to match the one painted there.
  if (!muted)
    ShadowUnderlay::castSoft(this, 14, {{AppTheme::alpha(pieceColors().shadeBrown, 0.06), {0, 3}, 12, 0}});
}

void ClockGroupCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Moving in by half a point keeps the full width of the 1-wide outline inside the widget; on the
  // plain edge its outer half would be clipped.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, r, 14, muted_ ? pieceColors().lightCream : pieceColors().surface);
  strokeRounded(p, r, 14, muted_ ? AppTheme::alpha(pieceColors().hairline, 0.6) : pieceColors().hairline, 1);
}

// ---- person row

ClockPersonRow::ClockPersonRow(Options o, QWidget* parent)
    : QWidget(parent), accent_(o.accent), pressable_(bool(o.onTap) || bool(o.onLongPress)) {
  // `pressable_` was worked out in the initialiser list, while both callbacks were still in `o`;
  // they are moved out further down and should not be tested after that.
  setObjectName(o.id);
  const bool live = o.tone == ClockRowTone::live;
  auto* content = pieceBare();
  auto* row = new QHBoxLayout(content);
  const int pad = live ? 13 : 12;
  row->setContentsMargins(14 + (o.accent ? 3 : 0), pad, 14, pad);
  row->setSpacing(12);
  row->addWidget(new PersonAvatar({.fill = live ? std::nullopt : std::optional(pieceColors().sand),
                                   .profile = o.profile,
                                   .name = o.name,
                                   .radius = 18}),
                 0, Qt::AlignVCenter);

  auto* middle = pieceBare();
  auto* mv = flushBox<QVBoxLayout>(middle, 2);
  auto* nameRow = pieceBare();
  auto* nr = flushBox<QHBoxLayout>(nameRow, 6);
  auto* name = new StyledText(o.name, [live] {
    return AppType::style(live ? 600 : 500, 15, live ? pieceColors().inkText : pieceColors().darkGrey, 1.3);
  });
  name->setNoWrap(true);
  nr->addWidget(name, 0);
  if (o.badge) {
    auto* badge = new StyledText(*o.badge, [] { return AppType::style(600, 11, pieceColors().deepBrass, 1.2); });
    badge->setObjectName(QStringLiteral("clock-badge"));
    badge->setNoWrap(true);
    badge->setContentsMargins(7, 2, 7, 2);
    paintBehind(badge, [](QPainter& p, QWidget& w) {
      p.setRenderHint(QPainter::Antialiasing);
      fillRounded(p, QRectF(w.rect()), w.height() / 2.0, AppTheme::alpha(pieceColors().amber, 0.18));
    });
    nr->addWidget(badge, 0, Qt::AlignVCenter);
  }
  nr->addStretch(1);
  mv->addWidget(nameRow);
  // Copied into locals so the style function holds just these values and not the whole options
  // object, which is gone once the constructor returns.
  const std::optional<QColor> lineColour = o.firstLineColor;
  const int weight = o.firstLineWeight;
  auto* first = new StyledText(o.firstLine, [lineColour, weight, live] {
    return AppType::style(weight, 13, lineColour.value_or(live ? pieceColors().muted : pieceColors().faint), 1.35);
  });
  first->setObjectName(QStringLiteral("clock-row-line"));
  // Beside a trailing view a phone row is narrow: the line may take a second one.
  if (o.trailing) {
    first->setMaxLines(2);
  } else {
    first->setNoWrap(true);
  }
  mv->addWidget(first);
  if (o.secondLine) {
    auto* second = new StyledText(*o.secondLine, [] { return AppType::style(400, 12, pieceColors().faint, 1.35); });
    second->setObjectName(QStringLiteral("clock-row-second"));
    second->setMaxLines(2);
    mv->addWidget(second);
  }
  row->addWidget(middle, 1, Qt::AlignVCenter);
  // The trailing widget becomes a child of the row through the layout. It has no stretch, so it
  // keeps its own width and the middle column gives way.
  if (o.trailing) row->addWidget(o.trailing, 0, Qt::AlignVCenter);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  if (pressable_) {
    auto* press = new PressFeedback(content, PressKind::row);
    // Each gesture is set only when the caller supplied it, so a row may answer to a tap, a long
    // press or both.
    if (o.onTap) press->setOnTap(std::move(o.onTap));
    if (o.onLongPress) press->setOnLongPress(std::move(o.onLongPress));
    press->setAccessibleName(o.name + QStringLiteral(", ") + o.firstLine);
    l->addWidget(press);
  } else {
    l->addWidget(content);
  }
  if (o.accent) {
    // Parented to the row but left out of its layout, so it takes up no room.
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("clock-accent-") + o.id);
    strip->setAttribute(Qt::WA_TransparentForMouseEvents);
    strip->hide();  // painted by the row; the view marks it for tests and readers
  }
}

void ClockPersonRow::paintEvent(QPaintEvent*) {
  // The strip is 3 wide, runs the row's full height and follows the leading edge, so it changes
  // sides under right-to-left.
  if (!accent_) return;
  QPainter p(this);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  p.fillRect(QRect(rtl ? width() - 3 : 0, 0, 3, height()), pieceColors().danger);
}

// ---- square button

ClockSquareButton::ClockSquareButton(LumoGlyph glyph, const QString& label, std::function<void()> onTap, bool emphasis,
                                     QWidget* parent)
    : QWidget(parent) {
  auto* face = new QWidget;
  face->setFixedSize(42, 42);
  auto* fl = new QHBoxLayout(face);
  fl->setContentsMargins(0, 0, 0, 0);
  // Emphasis swaps the ink colour for the accent and sets a stroke of 2.2; otherwise the empty
  // optional leaves the stroke to the icon's default.
  fl->addWidget(new LumoIcon(glyph, 18, emphasis ? pieceColors().accent : pieceColors().inkText, emphasis ? 2.2 : std::optional<double>()),
                0, Qt::AlignCenter);
  paintBehind(face, [](QPainter& p, QWidget& w) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(w.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, r, 12, pieceColors().surface);
    strokeRounded(p, r, 12, pieceColors().hairline, 1);
  });
  // The radius of 12 recurs in the painted face, the shadow and the press surface; change all
  // three together or their corners will no longer line up.
  ShadowUnderlay::castSoft(face, 12, {{AppTheme::alpha(pieceColors().shadeBrown, 0.06), {0, 3}, 10, 0}});
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setBorderRadius(12);
  press->setOnTap(std::move(onTap));
  press->setAccessibleName(label);
  press->setToolTip(label);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press);
  setToolTip(label);
}



// Shows either a spinner or a pressable label, chosen once at construction, so a change of state
// needs a new link.
ClockNudgeLink::ClockNudgeLink(const QString& label, std::function<void()> onTap, bool busy, QWidget* parent)
    : QWidget(parent) {
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  setMinimumSize(44, 36);
  if (busy) {
    // The spinner takes the label form's minimum size, so the row keeps its height when a short
    // label gives way to it. Returning here leaves `onTap` unconnected, so a nudge cannot be sent
    // again from this link while one is on its way.
    setFixedSize(44, 36);
    l->addWidget(new BusySpinner(16, pieceColors().accent, AppTheme::alpha(pieceColors().accent, 0.2)), 0,
                 Qt::AlignCenter);
    return;
  }
  auto* face = new QWidget;
  face->setMinimumSize(44, 36);
  auto* fl = new QHBoxLayout(face);
  fl->setContentsMargins(8, 0, 8, 0);
  fl->addWidget(new StyledText(label, [] { return AppType::style(600, 14, pieceColors().accent, 1.2); }), 0,
                Qt::AlignCenter);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setBorderRadius(10);
  press->setOnTap(std::move(onTap));
  press->setAccessibleName(label);
  l->addWidget(press);
}

}  // namespace app
