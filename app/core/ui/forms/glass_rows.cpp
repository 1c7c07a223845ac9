/*
 * Builds the rows and text fields that panels and sheets are filled with: a switch row, a tappable
 * row with value and error, a link row, an error line and two boxed text fields. The rows wrap
 * their content in a PressFeedback, which takes the tap, so parts such as the toggle only display
 * state. Both boxed fields construct an EntryBox and hand it to GlassEntry::buildEntry, which puts
 * a one-line or growing entry inside and wires up length cap, change reports, submit and focus.
 * The box paints frame, halo and hint behind a transparent entry, so it must be repainted whenever
 * text or focus changes. Most text styles are callbacks read again later, so colours and dimming
 * follow the current state.
 */
#include "app/core/ui/forms/glass_rows.h"

#include "app/core/ui/fields/chars_left.h"
#include "app/core/ui/fields/keyboard_dismiss.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/foot_clear.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/fields/text_controller.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/sheet_drag.h"
#include "app/core/ui/sheets/sheet_look.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/layout_alignment.h"
#include "app/core/ui/text/styled_text.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace app {

// ---- toggle

GlassToggle::GlassToggle(bool value, QWidget* parent) : QWidget(parent), value_(value), t_(new MotionValue(value ? 1 : 0, this)) {
  setObjectName(QStringLiteral("glass-toggle"));
  setFixedSize(52, 32);
  // The row around the toggle receives the tap; the toggle itself never handles the mouse and
  // moves only through setValue.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  RecentTap::ensureListening();
  connect(t_, &MotionValue::changed, this, qOverload<>(&QWidget::update));
}

// value_ is the target and t_ the eased way there. The early return matters after a tap: the row
// has already moved the toggle, so when the owner answers with the same value there is no second
// tick and the animation is not restarted.
void GlassToggle::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  // Only a change the member just tapped ticks; loaded data changes silently.
  if (RecentTap::justNow()) AppHaptics::tick();
  t_->animateTo(value ? 1 : 0, PobiMotion::of(this).quick, Curves::easeOutCubic());
}

// The animated position, from 0 for off to 1 for on, so it lies between the two while the knob is
// moving.
double GlassToggle::position() const { return t_->value(); }

void GlassToggle::setDim(double opacity) {
  dim_ = opacity;
  update();
}

void GlassToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(dim_);
  const auto& c = AppTheme::colors();
  // The single value t drives both the colours and the knob, so they stay in step: at t = 0.5 fill
  // and border are halfway between their off colours and the accent.
  const double t = t_->value();
  auto mix = [t](QColor off, QColor on) {
    return QColor::fromRgbF(float(off.redF() + (on.redF() - off.redF()) * t), float(off.greenF() + (on.greenF() - off.greenF()) * t),
                            float(off.blueF() + (on.blueF() - off.blueF()) * t),
                            float(off.alphaF() + (on.alphaF() - off.alphaF()) * t));
  };
  const QColor offFill = QColor(233, 228, 216);
  const QColor offBorder = QColor(220, 213, 198);
  const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, track, track.height() / 2, mix(offFill, c.accent));
  strokeRounded(p, track, track.height() / 2, mix(offBorder, c.accent), 1);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The knob is 26 wide and rests 2.5 from the edge. In a width of 52 it goes from x = 2.5 to x =
  // 52 - 2.5 - 26 = 23.5, and the two ends swap places in a right-to-left layout.
  const double startX = rtl ? width() - 2.5 - 26 : 2.5;
  const double endX = rtl ? 2.5 : width() - 2.5 - 26;
  auto knob = [&](double x, double opacity) {
    if (opacity <= 0) return;
    p.save();
    // QPainter::setOpacity replaces the current opacity and does not multiply it, so the dimming
    // has to be included again here. The save and restore around it keep one knob's opacity from
    // reaching the next.
    p.setOpacity(dim_ * opacity);
    const QRectF k(x, 3, 26, 26);
    paintShadows(p, k, 13, softShadow(this, {{AppTheme::alpha(c.ink, 0.16), QPointF(0, 2), 5, 0}}), true);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(k);
    p.restore();
  };
  // With reduced motion nothing slides: two knobs cross-fade at the ends. At t = 0.25 the starting
  // knob is drawn at 0.75 and the other at 0.25; at rest one of them has opacity 0 and is skipped.
  if (PobiMotion::of(this).reduced) {
    knob(startX, 1 - t);
    knob(endX, t);
  } else {
    knob(startX + (endX - startX) * t, 1);
  }
}

// ---- switch row

GlassSwitchRow::GlassSwitchRow(Options options, QWidget* parent)
    : QWidget(parent), o_(std::move(options)), fade_(new MotionValue(1, this)) {
  // The style callbacks below read opacity(), and so fade_, which is why fade_ is created in the
  // initialiser list before any text exists.
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(14);
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  title_ = new StyledText(o_.title, [this] {
    return AppType::style(600, 15, AppTheme::alpha(AppTheme::colors().inkText, opacity()));
  });
  line_ = new StyledText(o_.line, [this] {
    return AppType::style(400, 13, AppTheme::alpha(AppTheme::colors().muted, opacity()), 1.4);
  });
  // The text block stands centred against the toggle; an empty line takes no room under the title.
  column->addStretch(1);
  column->addWidget(title_);
  column->addWidget(line_);
  column->addStretch(1);
  row->addLayout(column, 1);
  toggle_ = new GlassToggle(o_.value);
  row->addWidget(toggle_, 0, Qt::AlignVCenter);
  press_ = new PressFeedback(body, PressKind::row);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press_);
  // One fade dims the whole row. The toggle is told its opacity, while the two texts only need a
  // repaint because their style callbacks ask for the current opacity.
  connect(fade_, &MotionValue::changed, this, [this](double v) {
    toggle_->setDim(v);
    title_->update();
    line_->update();
  });
  // A row without onChanged counts as disabled and stands at 0.45. The first state is set without
  // animation, and the toggle gets its dimming directly, so the row starts out in its final look.
  fade_->set(o_.onChanged ? 1.0 : 0.45);
  toggle_->setDim(fade_->value());
  refresh();
}

double GlassSwitchRow::opacity() const { return fade_->value(); }

// The old enabled state has to be read before o_ is replaced, since having an onChanged is what
// makes the row enabled. The fade runs only when that changes; a new title or value alone leaves
// it be.
void GlassSwitchRow::setOptions(Options options) {
  const bool wasEnabled = bool(o_.onChanged);
  o_ = std::move(options);
  title_->setText(o_.title);
  line_->setText(o_.line);
  toggle_->setValue(o_.value);
  if (wasEnabled != bool(o_.onChanged))
    fade_->animateTo(o_.onChanged ? 1.0 : 0.45, PobiMotion::of(this).quick, Curves::easeOutCubic());
  refresh();
}

// Brings everything that is not animated in line with o_; it runs from the constructor and after
// each setOptions. An empty tapKey leaves the press area's earlier object name in place.
void GlassSwitchRow::refresh() {
  line_->setVisible(!o_.line.isEmpty());
  if (!o_.tapKey.isEmpty()) press_->setObjectName(o_.tapKey);
  if (o_.onChanged) {
    QPointer<GlassSwitchRow> self(this);
    // The handler reads o_ at the time of the tap, not a captured value. With value false, a tap
    // stores true, moves the toggle and calls changed(true); an owner that refuses calls
    // setOptions with false and the toggle slides back.
    press_->setOnTap([self] {
      if (!self || !self->o_.onChanged) return;
      // The switch shows what it asked for at once: an owner that only keeps the value still sees
      // it move, and the next tap asks for the other value. An owner that refuses the change puts
      // its own value back.
      const bool next = !self->o_.value;
      self->o_.value = next;
      self->toggle_->setValue(next);
      setAccessibleChecked(self->press_, next);
      // A copy: the owner may rebuild this row, or delete it, while it answers.
      const std::function<void(bool)> changed = self->o_.onChanged;
      // This call must stay last: the row may be gone when it returns, so nothing after it may
      // touch a member.
      changed(next);
    });
  } else {
    press_->setOnTap({});
  }
  press_->setEnabled(bool(o_.onChanged));
  setAccessibleRole(press_, QAccessible::CheckBox);
  press_->setAccessibleName(o_.title);
  setAccessibleChecked(press_, o_.value);
}

// ---- door row

QString toString(GlassDoorTrailing trailing) {
  return trailing == GlassDoorTrailing::plus ? QStringLiteral("GlassDoorTrailing.plus")
                                             : QStringLiteral("GlassDoorTrailing.chevron");
}

namespace {

// The rounded 40 by 40 tile with the glyph at the start of a door row. The error look is fixed
// when it is made.
class DoorWell : public QWidget {
 public:
  DoorWell(LumoGlyph glyph, bool error) : glyph_(glyph), error_(error) { setFixedSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = AppTheme::colors();
    const QColor fill = error_ ? QColor(247, 228, 226) : QColor(245, 240, 230);
    fillRounded(p, rect(), 12, fill);
    LumoIcon::paint(p, rect(), glyph_, error_ ? c.danger : c.accent, 19, {}, layoutDirection());
  }

 private:
  LumoGlyph glyph_;
  bool error_;
};

// A title followed by an accent asterisk when required; one line, cut before the mark if too long.
class MarkedTitle : public QWidget {
 public:
  MarkedTitle(QString text, bool required, std::function<TextStyle()> style)
      : text_(std::move(text)), required_(required), style_(std::move(style)) {
    // Ignored lets the layout make the title narrower than its text, which the painting then
    // elides. The size hint still gives the full width, and DoorMiddle needs that to share out the
    // room.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(style_().lineHeight())));
    // The accessible name is the text alone, without the asterisk.
    setAccessibleName(text_);
  }
  [[nodiscard]] QSize sizeHint() const override {
    return {int(std::ceil(textWidth(style_(), shown()))), int(std::ceil(style_().lineHeight()))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TextLayoutOptions o = SheetLook::oneLine();
    const TextStyle s = style_();
    const QString mark = QStringLiteral("\u00a0*");
    // The mark's width is set aside before the title is cut, so the asterisk stays visible. In a
    // width of 100 with a mark of 10, the title is elided to fit 90 and the mark follows directly
    // after it, or stands to its left in a right-to-left layout.
    const double markW = required_ ? textWidth(s, mark) : 0;
    QFontMetricsF fm(s.font);
    const QString title = fm.elidedText(text_, Qt::ElideRight, std::max(0.0, width() - markW));
    const double tw = textWidth(s, title);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    drawText(p, QRectF(rtl ? width() - tw : 0, 0, tw + 1, height()), s, title, o);
    if (required_) {
      const TextStyle m = s.withColor(AppTheme::colors().accent);
      drawText(p, QRectF(rtl ? width() - tw - markW : tw, 0, markW + 1, height()), m, mark, o);
    }
  }

 private:
  [[nodiscard]] QString shown() const { return required_ ? text_ + QStringLiteral("\u00a0*") : text_; }
  QString text_;
  bool required_;
  std::function<TextStyle()> style_;
};

// The title column and the value beside it. The value keeps its size: it takes the room it needs
// and the title the rest; when both do not fit, the value keeps enough of the row to wrap onto a
// second line while the title is cut.
class DoorMiddle : public QWidget {
 public:
  // Takes both widgets as children and places them by hand in resizeEvent, as this widget has no
  // layout of its own. `title` is the line inside `titles` whose width counts in the split;
  // `value` may be null.
  DoorMiddle(QWidget* titles, QWidget* title, StyledText* value) : titles_(titles), title_(title), value_(value) {
    titles_->setParent(this);
    if (value_) value_->setParent(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // The height must come from the same split that resizeEvent uses; otherwise a value that wraps
  // onto a second line would be given room for only one.
  [[nodiscard]] int heightForWidth(int w) const override {
    const auto [tw, vw] = split(w);
    int h = titlesHeight(tw);
    if (value_) h = std::max(h, value_->heightForWidth(vw));
    return h;
  }
  [[nodiscard]] QSize sizeHint() const override {
    // The width asks for the title line and not for the whole title column, so a long line under
    // the title does not widen the row. At this width the split gives the value all it needs and
    // the title keeps its full width.
    const int w = title_->sizeHint().width() + (value_ ? kGap + value_->sizeHint().width() : 0);
    return {w, heightForWidth(w)};
  }
  // A minimum width of 0 lets the row shrink below its texts; the split then decides which of them
  // gives way.
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, titles_->minimumSizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const auto [tw, vw] = split(width());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    auto place = [&](QWidget* w, int x, int wide, int high) {
      // Each part is centred on its own height. Positions are worked out from left to right and
      // mirrored at the end: in a width of 308, a value 150 wide stands at x = 158, or at x = 0 in
      // a right-to-left layout.
      const int top = (height() - high) / 2;
      w->setGeometry(rtl ? width() - x - wide : x, top, wide, high);
    };
    place(titles_, 0, tw, std::min(height(), titlesHeight(tw)));
    if (value_) place(value_, width() - vw, vw, std::min(height(), value_->heightForWidth(vw)));
  }

 private:
  static constexpr int kGap = 8;
  [[nodiscard]] int titlesHeight(int w) const {
    QLayout* l = titles_->layout();
    return l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
  }
  // The widths of the title column and of the value.
  [[nodiscard]] std::pair<int, int> split(int w) const {
    if (!value_) return {w, 0};
    const int room = std::max(0, w - kGap);
    const int needed = value_->sizeHint().width();
    const int titleNeeds = title_->sizeHint().width();
    // Enough for the value to take two lines, within two fifths to three fifths of the room.
    const int share = std::max(room * 2 / 5, std::min(room * 3 / 5, needed / 2 + 24));
    // Take w = 308, so room = 300, and a value needing 200; share is then 124. A title needing 150
    // leaves 150 for the value, which wraps. A title needing 250 would leave only 50, so the value
    // gets its share of 124 and the title is cut to 176. A value needing 60 never takes more than
    // 60.
    const int vw = std::min({needed, room, std::max(room - titleNeeds, share)});
    return {room - vw, vw};
  }
  QWidget* titles_;
  QWidget* title_;
  StyledText* value_;
};

}  // namespace

// The row is built once from its options and has no update path here. An error turns the tile and
// the title to the error colours, hides the line under the title and adds the message below the
// row.
GlassDoorRow::GlassDoorRow(Options o, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("glass-door-row"));
  const bool inError = o.error.has_value();
  auto* body = new QWidget;
  auto* outer = new QVBoxLayout(body);
  outer->setContentsMargins(12, 10, 12, 10);
  outer->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  outer->addLayout(row);
  row->addWidget(new DoorWell(o.glyph, inError), 0, Qt::AlignVCenter);
  row->addSpacing(13);
  auto* titles = new QWidget;
  auto* column = new QVBoxLayout(titles);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* title = new MarkedTitle(o.title, o.required, [inError] {
    return AppType::style(600, 16, inError ? AppTheme::colors().danger : AppTheme::colors().inkText);
  });
  column->addWidget(title);
  if (!inError && o.line) {
    column->addSpacing(2);
    auto* line = new StyledText(*o.line, [] { return AppType::style(400, 13, AppTheme::colors().muted); });
    line->setMaxLines(2);
    column->addWidget(line);
  }
  StyledText* value = nullptr;
  if (o.value) {
    const bool set = o.valueSet;
    value = new StyledText(*o.value, [set] {
      // A value that is not set, such as a prompt to choose, is drawn fainter than a real one.
      return AppType::style(400, 15, set ? AppTheme::colors().inkText : AppTheme::colors().faint);
    });
    value->setObjectName(QStringLiteral("glass-door-value"));
    value->setMaxLines(2);
    value->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  }
  row->addWidget(new DoorMiddle(titles, title, value), 1);
  if (o.accessory) {
    row->addSpacing(8);
    row->addWidget(o.accessory, 0, Qt::AlignVCenter);
  }
  row->addSpacing(8);
  if (o.trailing == GlassDoorTrailing::plus) {
    row->addWidget(new LumoIcon(LumoGlyph::plus, 18, AppTheme::colors().accent), 0, Qt::AlignVCenter);
  } else {
    auto* chevron = new LumoIcon(LumoGlyph::chevronNext, 15, QColor(189, 184, 172));
    row->addWidget(chevron, 0, Qt::AlignVCenter);
  }
  if (o.error) {
    auto* err = new QHBoxLayout;
    // The message starts under the title: 49 here plus the 4 that FieldErrorLine adds itself make
    // 53, the 40 of the tile and the 13 after it. Changing the tile, the gap or that inner margin
    // means changing this number too.
    setStartEndMargins(body, err, QMargins(49, 0, 0, 0));
    err->addWidget(new FieldErrorLine(*o.error, o.errorKey, 6));
    outer->addLayout(err);
  }
  body->setMinimumHeight(60);
  press_ = new PressFeedback(body, PressKind::row);
  if (!o.tapKey.isEmpty()) press_->setObjectName(o.tapKey);
  // A missing onTap becomes a function that does nothing, so the press area is always given
  // something it can call.
  press_->setOnTap(o.onTap ? o.onTap : [] {});
  // The value is joined to the spoken name, as in "Title, Value", because the press area stands
  // for the whole row.
  press_->setAccessibleName(o.value ? o.title + QStringLiteral(", ") + *o.value : o.title);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press_);
}

// ---- link row

GlassLinkRow::GlassLinkRow(LumoGlyph glyph, const QString& label, std::function<void()> onTap, const QString& key,
                           QWidget* parent)
    : QWidget(parent) {
  if (!key.isEmpty()) setObjectName(key);
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(14, 0, 14, 0);
  row->setSpacing(9);
  row->addWidget(new LumoIcon(glyph, 17, AppTheme::colors().accent), 0, Qt::AlignVCenter);
  row->addWidget(new StyledText(label, [] { return AppType::style(600, 15, AppTheme::colors().deepBrass); }), 1,
                 Qt::AlignVCenter);
  // There is no vertical padding; this minimum height gives the row its size and the contents are
  // centred in it.
  body->setMinimumHeight(48);
  press_ = new PressFeedback(body, PressKind::row);
  press_->setBorderRadius(14);
  press_->setOnTap(std::move(onTap));
  press_->setAccessibleName(label);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press_);
}

// ---- error line

FieldErrorLine::FieldErrorLine(const QString& text, const QString& textKey, double top, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("field-error-line"));
  auto* row = new QHBoxLayout(this);
  setStartEndMargins(this, row, QMargins(4, int(std::lround(top)), 0, 0));
  row->setSpacing(6);
  auto* glyph = new LumoIcon(LumoGlyph::alertCircle, 15, AppTheme::colors().danger);
  // 2 lower than the text's top: the glyph is centred in a box 4 taller than itself.
  glyph->setFixedSize(15, 19);
  row->addWidget(glyph, 0, Qt::AlignTop);
  text_ = new StyledText(text, [] { return AppType::style(500, 13.5, AppTheme::colors().danger); });
  if (!textKey.isEmpty()) text_->setObjectName(textKey);
  text_->setAccessibleName(text);
  setLiveRegion(text_);
  row->addWidget(text_, 1, Qt::AlignTop);
  // The announcement waits for the event loop, by which time the caller has normally put the line
  // into its layout. With text_ as the context, the call is dropped if the line is deleted first.
  QTimer::singleShot(0, text_, [t = text_] { announce(t); });
}

// Unchanged text returns early, so an owner that sets the same error again after each check does
// not have it read out again.
void FieldErrorLine::setText(const QString& text) {
  if (text == text_->text()) return;
  text_->setText(text);
  text_->setAccessibleName(text);
  announce(text_);
}

QString FieldErrorLine::text() const { return text_->text(); }

// ---- entries

namespace {

// How an EntryBox looks. The colours are functions and are called at each paint, so a box needs
// only a repaint to pick up a changed colour.
struct BoxLook {
  int minHeight = 54;
  int sidePad = 16;
  int vPad = 0;  // multi-line only
  double radius = 16;
  std::function<QColor()> fill;
  std::function<QColor()> border;
  double borderWidth = 1;
  bool halo = false;
  // The accent border and halo only while the entry has the focus; `border` otherwise, no halo.
  std::optional<std::function<QColor()>> focusBorder{};
};

// The painted box around an entry, with its hint (and required mark) while the entry is empty.
class EntryBox : public QWidget {
 public:
  EntryBox(BoxLook look, bool required, bool multi) : look_(std::move(look)), required_(required), multi_(multi) {}
  // `empty` tells whether the hint should be drawn. The box does not watch the entry itself, so
  // whoever changes the text must also repaint the box, as buildEntry arranges.
  void setEntry(QWidget* entry, std::function<bool()> empty) {
    entry_ = entry;
    empty_ = std::move(empty);
    KeyboardDismiss::focusOnTap(this, entry);  // its padding and hint are the field's too
  }
  // Only repaints. The heights and paddings in the look are applied by the field that builds the
  // box, so a new look with other sizes does not resize anything.
  void setLook(BoxLook look) {
    look_ = std::move(look);
    update();
  }
  void setHint(const QString& hint) {
    hint_ = hint;
    update();
  }
  // The margin kept free for the halo. It depends on the look and not on the focus, so the box
  // does not change size when the halo appears.
  [[nodiscard]] int halo() const { return look_.halo ? 4 : 0; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int m = halo();
    const QRectF r = QRectF(rect()).adjusted(m + 0.5, m + 0.5, -m - 0.5, -m - 0.5);
    // The window's focus widget, whether or not the window is active: a sheet's field keeps its look
    // while another window is in front.
    const bool focused = entry_ && entry_->window()->focusWidget() == entry_;
    // A look without focusBorder shows its halo at all times; one with focusBorder shows it only
    // while its entry has the focus.
    const bool ringed = !look_.focusBorder || focused;
    if (look_.halo && ringed) {
      const Shadows halo = softShadow(this, {{AppTheme::alpha(AppTheme::colors().accent, 0.12), QPointF(), 0, 4}});
      for (const BoxShadow& s : halo) fillRounded(p, r.adjusted(-s.spread, -s.spread, s.spread, s.spread), look_.radius + s.spread, s.color);
    }
    fillRounded(p, r, look_.radius, look_.fill());
    // Moves the stroke inward as it gets thicker, so its outer edge stays on the box's edge. A
    // width of 1 needs no shift; a width of 1.6 moves it in by 0.3, which puts its centre 0.8
    // inside, half its width.
    strokeRounded(p, r.adjusted(look_.borderWidth / 2 - 0.5, look_.borderWidth / 2 - 0.5, 0.5 - look_.borderWidth / 2,
                                0.5 - look_.borderWidth / 2),
                  look_.radius, look_.focusBorder && focused ? (*look_.focusBorder)() : look_.border(), look_.borderWidth);
    // Nothing more is drawn once there is text. A required field without a hint still goes on, and
    // shows only its asterisk.
    if (!entry_ || !empty_ || !empty_() || (hint_.isEmpty() && !required_)) return;
    const TextStyle s = AppType::style(400, 16, AppTheme::colors().faint);
    const TextLayoutOptions o = SheetLook::oneLine();
    const QRect eg = entry_->geometry();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double inset = multi_ ? 0 : 2;  // where a line edit starts its text
    const double lh = s.lineHeight();
    // A growing entry has its hint on the first line, where typing starts; a one-line entry has it
    // centred on the entry's height.
    const double top = multi_ ? eg.top() : eg.center().y() - lh / 2;
    const double hw = textWidth(s, hint_);
    const double x = rtl ? eg.right() - inset - hw : eg.left() + inset;
    drawText(p, QRectF(x, top, hw + 1, lh), s, hint_, o);
    if (required_) {
      const QString mark = QStringLiteral("\u00a0*");
      const double mw = textWidth(s, mark);
      drawText(p, QRectF(rtl ? x - mw : x + hw, top, mw + 1, lh), s.withColor(AppTheme::colors().accent), mark, o);
    }
  }

 private:
  BoxLook look_;
  QString hint_;
  bool required_;
  bool multi_;
  QWidget* entry_ = nullptr;
  std::function<bool()> empty_;
};

// The transparent base is needed for more than looks: the box paints its fill and hint behind the
// entry, and an opaque entry would cover both.
void styleEntry(QWidget* entry, const QString& key) {
  entry->setObjectName(key);
  entry->setFont(fieldFont(AppType::style(400, 16)));
  QPalette pal = entry->palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, AppTheme::colors().inkText);
  pal.setColor(QPalette::Highlight, AppTheme::alpha(AppTheme::colors().accent, 0.3));
  pal.setColor(QPalette::HighlightedText, AppTheme::colors().inkText);
  entry->setPalette(pal);
  entry->setAutoFillBackground(false);
}

QLineEdit* makeLine(const QString& key, const QString& initial) {
  auto* e = new QLineEdit(initial);
  e->setFrame(false);
  styleEntry(e, key);
  return e;
}

// A multi-line entry that grows with its text from `minLines` up to `maxLines`, then scrolls.
class GrowingText : public QPlainTextEdit {
 public:
  GrowingText(int minLines, int maxLines) : minLines_(minLines), maxLines_(maxLines) {
    setFrameShape(QFrame::NoFrame);
    // Without the document's own margin the text starts at the entry's top left corner, which is
    // where EntryBox draws the hint of a multi-line field.
    document()->setDocumentMargin(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
      const int h = heightFor();
      // The height is set only when it differs, so typing within a line causes no new layout.
      if (h != height()) {
        setFixedHeight(h);
        updateGeometry();
      }
    });
  }
  // QPlainTextEdit's document layout gives its height in lines, not in pixels, and counts wrapped
  // lines too. An empty document counts as one line.
  [[nodiscard]] int lineCount() const { return std::max(1, int(document()->documentLayout()->documentSize().height())); }
  [[nodiscard]] int heightFor() const {
    // With limits of 1 and 6 lines, a text of 9 lines gets the height of 6 and scrolls. At a line
    // spacing of 19.2, 3 lines give 57.6, rounded up to 58, plus 2, so 60.
    const int lines = std::clamp(lineCount(), minLines_, maxLines_);
    return int(std::ceil(lines * QFontMetricsF(font()).lineSpacing())) + 2;
  }
  [[nodiscard]] QSize sizeHint() const override { return {200, heightFor()}; }

 protected:
  void showEvent(QShowEvent* e) override {
    QPlainTextEdit::showEvent(e);
    // Measured again when shown, as the font and the width that decide the wrapping may have
    // changed since the entry was made.
    setFixedHeight(heightFor());
  }

 private:
  int minLines_;
  int maxLines_;
};

QPlainTextEdit* makeMulti(const QString& key, const QString& initial, int minLines, int maxLines) {
  auto* e = new GrowingText(minLines, maxLines);
  // The font has to be set before the height is taken, because heightFor measures with it.
  styleEntry(e, key);
  e->setPlainText(initial);
  e->setFixedHeight(e->heightFor());
  return e;
}

StyledText* affix(const QString& text, int weight, QColor colour) {
  auto* s = new StyledText(text, [weight, colour] { return AppType::style(weight, 16, colour); });
  s->setNoWrap(true);
  return s;
}

// Keeps a field clear of the reserved foot (buttons) when it takes the focus inside a scroll view.
void revealInScroll(QWidget* field) { revealClearOfFoot(field); }

// Caps a plain text entry at `max` characters as a person counts them, as the live counters do, so an
// emoji is one and is never cut in half.
void capLength(QPlainTextEdit* e, int max) {
  // The size in UTF-16 units is a cheap first test, since a text never has more user characters
  // than units. With max 5, four letters and an emoji of two units make 6 units but 5 characters,
  // so the text stays. Setting the cut text raises textChanged again, and that second pass ends
  // here because the text now fits.
  QObject::connect(e, &QPlainTextEdit::textChanged, e, [e, max] {
    const QString t = e->toPlainText();
    if (t.size() <= max || userCharacterCount(t) <= max) return;
    const QString kept = firstUserCharacters(t, max);
    QTextCursor c = e->textCursor();
    const int pos = std::min<int>(c.position(), int(kept.size()));
    e->setPlainText(kept);
    c = e->textCursor();
    c.setPosition(pos);
    e->setTextCursor(c);
  });
}

void capLength(QLineEdit* e, int max) {
  QObject::connect(e, &QLineEdit::textChanged, e, [e, max](const QString& t) {
    if (t.size() <= max || userCharacterCount(t) <= max) return;
    const QString kept = firstUserCharacters(t, max);
    // setText puts the cursor at the end, so its earlier place is restored, or the end of the kept
    // text if it stood beyond that.
    const int pos = std::min<int>(e->cursorPosition(), int(kept.size()));
    e->setText(kept);
    e->setCursorPosition(pos);
  });
}

}  // namespace

// ---- entries in boxes

void GlassEntry::buildEntry(QWidget* boxWidget, QHBoxLayout* row, EntrySpec spec) {
  auto* box = static_cast<EntryBox*>(boxWidget);
  box_ = box;
  autofocus_ = spec.autofocus;
  const bool multi = spec.maxLines > 1;
  // Reads text() and not the signal's argument. After a cut the outer signal still carries the
  // overlong text, but text() already returns the shortened one, so onChanged is given only the
  // latter.
  auto changed = [this, box, onChanged = spec.onChanged] {
    box->update();
    if (onChanged) onChanged(text());
    emit edited();
  };
  if (multi) {
    multi_ = makeMulti(spec.key, spec.initial, spec.minLines, spec.maxLines);
    if (spec.onSubmitted) {
      submitMulti_ = spec.onSubmitted;
      multi_->installEventFilter(this);
    }
    // The cap is connected before `changed`, and Qt calls slots in the order of connection, so the
    // text is cut before it is reported. Swapping the two would let the owner see text over the
    // limit.
    if (spec.maxLength) capLength(multi_, *spec.maxLength);
    connect(multi_, &QPlainTextEdit::textChanged, this, changed);
    // edited is also emitted when only the cursor moves, so a listener must not take it to mean
    // that the text is different.
    connect(multi_, &QPlainTextEdit::cursorPositionChanged, this, &GlassEntry::edited);
    alignByLayout(multi_);
    row->addWidget(multi_, 1, Qt::AlignTop);
    box->setEntry(multi_, [this] { return multi_->document()->isEmpty(); });
  } else {
    line_ = makeLine(spec.key, spec.initial);
    if (spec.maxLength) capLength(line_, *spec.maxLength);
    connect(line_, &QLineEdit::textChanged, this, changed);
    connect(line_, &QLineEdit::cursorPositionChanged, this, &GlassEntry::edited);
    connect(line_, &QLineEdit::returnPressed, this, [this, submit = spec.onSubmitted] {
      if (submit) submit(line_->text());
    });
    alignByLayout(line_);
    row->addWidget(line_, 1, Qt::AlignVCenter);
    box->setEntry(line_, [this] { return line_->text().isEmpty(); });
  }
  hint_ = std::move(spec.hint);
  sayHint();
  // For a multi-line entry with onSubmitted this repeats the installation above. Qt holds a filter
  // object only once for each watched object, so events still arrive a single time.
  entry()->installEventFilter(this);
}

// hint_ is a function of the current texts and is called again on a language change. The same
// words serve as the painted hint and as the entry's accessible name.
void GlassEntry::sayHint() {
  const QString hint = hint_ ? hint_(uiTexts(this)) : QString();
  static_cast<EntryBox*>(box_)->setHint(hint);
  entry()->setAccessibleName(hint);
}

void GlassEntry::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Change events can arrive before buildEntry has run; without the test for box_, sayHint would
  // use an entry that does not exist yet.
  if (e->type() == QEvent::LanguageChange && box_) sayHint();
}

// buildEntry creates either multi_ or line_, not both, and a set multi_ decides which one is meant
// here and in text and setText.
QWidget* GlassEntry::entry() const { return multi_ ? static_cast<QWidget*>(multi_) : line_; }

QString GlassEntry::text() const { return multi_ ? multi_->toPlainText() : line_->text(); }

// Goes through the entry's textChanged like typing does, so a new text is capped and then reported
// through onChanged and edited.
void GlassEntry::setText(const QString& text) {
  if (multi_)
    multi_->setPlainText(text);
  else
    line_->setText(text);
}

bool GlassEntry::eventFilter(QObject* watched, QEvent* e) {
  if (watched == multi_ && submitMulti_ && e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    // Enter submits and is consumed, so no line break is added; Shift with Enter passes through
    // and breaks the line. Without onSubmitted, submitMulti_ is empty and Enter keeps its normal
    // effect.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
      submitMulti_(multi_->toPlainText());
      return true;
    }
  }
  if (watched == entry() && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
    // Revealing waits until the focus change has been handled. The event itself is not consumed,
    // and the box is repainted on gaining and on losing the focus because its ring depends on it.
    if (e->type() == QEvent::FocusIn) QTimer::singleShot(0, this, [this] { revealInScroll(this); });
    if (box_) box_->update();
  }
  return QWidget::eventFilter(watched, e);
}

void GlassEntry::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Autofocus works on the first show only, so a field that is hidden and shown again does not
  // take the focus from another one.
  if (!autofocus_ || focusedOnce_) return;
  focusedOnce_ = true;
  QPointer<QWidget> target(entry());
  QTimer::singleShot(0, this, [target] {
    // The focus is set one turn of the event loop later, when the entry may have been deleted or
    // hidden again, so both are checked.
    if (target && target->isVisible()) target->setFocus(Qt::OtherFocusReason);
  });
}

namespace {

// Used both when a plain field is built and when its error changes. An error changes only the
// border, its colour and a width of 1.6 in place of 1, so the sizes stay the same for a given
// `multi`.
BoxLook plainLook(bool multi, bool hasError) {
  BoxLook look;
  look.minHeight = multi ? 100 : 54;
  look.vPad = multi ? 14 : 0;
  look.fill = [] { return SheetLook::fill(0.9); };
  look.border = [hasError] {
    return hasError ? AppTheme::colors().danger : QColor(226, 221, 209);
  };
  look.borderWidth = hasError ? 1.6 : 1;
  return look;
}

}  // namespace

// ---- plain field

GlassPlainField::GlassPlainField(Options o, QWidget* parent) : GlassEntry(parent), o_(std::move(o)) {
  setObjectName(QStringLiteral("glass-plain-field"));
  // One line without maxLines gives 1, a one-line entry. Three lines give 6, and eight give 8,
  // because the outer max keeps the upper limit from falling below the starting lines. One line
  // with maxLines 5 gives an entry that starts small and grows.
  const int maxLines = std::max(o_.lines, o_.maxLines.value_or(o_.lines > 1 ? 6 : 1));
  const bool multi = maxLines > 1;
  // A field that starts on one line keeps the one-line box and grows from there.
  const BoxLook look = plainLook(multi && o_.lines > 1, o_.error.has_value());
  auto* box = new EntryBox(look, o_.required, multi);
  box->setMinimumHeight(look.minHeight);
  auto* row = new QHBoxLayout(box);
  // A growing field that starts on one line sits at the top of its row, so it needs padding: 15
  // above and below leave 24 of the box's 54 for the first line.
  const int vPad = multi && o_.lines == 1 ? 15 : look.vPad;
  row->setContentsMargins(16, vPad, 16, vPad);
  row->setSpacing(8);
  const Qt::Alignment affixAlign = multi ? Qt::AlignTop : Qt::AlignVCenter;
  if (o_.prefix) row->addWidget(affix(*o_.prefix, 500, AppTheme::colors().muted), 0, affixAlign);
  buildEntry(box, row,
             {.key = o_.fieldKey.isEmpty() ? QStringLiteral("glass-plain-entry") : o_.fieldKey,
              .initial = o_.initial, .hint = o_.hint, .minLines = o_.lines, .maxLines = maxLines,
              .maxLength = o_.maxLength, .autofocus = o_.autofocus,
              // Enter breaks lines in a tall box; only a field that grows from one line submits on it.
              .onSubmitted = multi && !o_.maxLines ? std::function<void(const QString&)>() : o_.onSubmitted,
              .onChanged = o_.onChanged});
  // Only a one-line entry can hide its text; for a growing field line_ is null and obscure has no
  // effect.
  if (line_ && o_.obscure) {
    line_->setEchoMode(QLineEdit::Password);
    usePasswordDots(line_);
    line_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  }
  if (o_.suffix) row->addWidget(affix(*o_.suffix, 500, AppTheme::colors().muted), 0, affixAlign);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(box);
  if (o_.error) {
    errorLine_ = new FieldErrorLine(*o_.error, o_.errorKey, 7);
    column->addWidget(errorLine_);
  }
}

// `had` must be read before the error is replaced. An error after an error keeps its line and
// changes the words, a first error adds a line below the box, and clearing it removes the line.
void GlassPlainField::setError(std::optional<QString> error) {
  const bool had = o_.error.has_value();
  o_.error = std::move(error);
  const bool hasError = o_.error.has_value();
  // The multi argument must match the one used in the constructor, where a growing field that
  // starts on one line counts as a one-line box.
  static_cast<EntryBox*>(box_)->setLook(plainLook(multiLine() && o_.lines > 1, hasError));
  if (hasError && had) {
    errorLine_->setText(*o_.error);
  } else if (hasError) {
    errorLine_ = new FieldErrorLine(*o_.error, o_.errorKey, 7);
    layout()->addWidget(errorLine_);
  } else if (errorLine_) {
    errorLine_->deleteLater();
    // The old line lives on until the event loop deletes it; clearing the pointer now lets a later
    // error make a new line instead of writing into the old one.
    errorLine_ = nullptr;
  }
}

// ---- text box

GlassTextBox::GlassTextBox(Options o, QWidget* parent) : GlassEntry(parent), o_(std::move(o)) {
  setObjectName(QStringLiteral("glass-text-box"));
  const bool multi = o_.lines > 1;
  BoxLook look;
  look.minHeight = 56 + 8;  // the box and its 4-point halo on each side
  look.vPad = multi ? 14 : 0;
  look.fill = [] { return SheetLook::fill(0.85); };
  // Beside another box (the status sheet's emoji and text) only the one being typed in is ringed.
  look.border = [] { return QColor(226, 221, 209); };
  look.focusBorder = [] { return AppTheme::colors().accent; };
  look.borderWidth = 1.5;
  // The halo takes 4 on each side whether it is showing or not, so 4 is added to each margin
  // below. Of the 64 in height, 56 remain for the box itself.
  look.halo = true;
  auto* box = new EntryBox(look, false, multi);
  box->setMinimumHeight(look.minHeight);
  if (!multi) box->setFixedHeight(look.minHeight);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(16 + 4, look.vPad + 4, 16 + 4, look.vPad + 4);
  row->setSpacing(8);
  const Qt::Alignment affixAlign = multi ? Qt::AlignTop : Qt::AlignVCenter;
  if (o_.prefix) row->addWidget(affix(*o_.prefix, 600, AppTheme::colors().accent), 0, affixAlign);
  buildEntry(box, row,
             {.key = o_.fieldKey.isEmpty() ? QStringLiteral("glass-text-entry") : o_.fieldKey,
              .initial = o_.initial, .hint = o_.hint, .minLines = o_.lines, .maxLines = multi ? 8 : 1,
              .maxLength = o_.maxLength, .autofocus = o_.autofocus,
              .onSubmitted = multi ? std::function<void(const QString&)>() : o_.onSubmitted,
              .onChanged = {}});
  if (line_) {
    line_->setAlignment(o_.textAlign | Qt::AlignVCenter);
    // buildEntry has already aligned the entry by layout direction, but setAlignment has just
    // replaced that, so it has to be applied again.
    alignByLayout(line_);
  }
  if (o_.suffix) row->addWidget(affix(*o_.suffix, 500, AppTheme::colors().muted), 0, affixAlign);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(box);
}

}  // namespace app
