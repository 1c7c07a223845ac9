#include "app/core/ui/buttons/glass_sheet_button.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/sheet_look.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// Pieces of a row drawn in one line, centred in a box and scaled down as a whole when too wide.
struct RowPiece {
  enum Kind { glyph, text, space } kind = space;
  double width = 0;
  LumoGlyph g = LumoGlyph::tick;
  double size = 0;
  std::optional<double> stroke;
  QColor colour;
  QString label;

  static RowPiece gap(double w) { return {space, w, LumoGlyph::tick, 0, {}, {}, {}}; }
  static RowPiece icon(LumoGlyph g, double size, QColor c, std::optional<double> stroke = {}) {
    return {glyph, size, g, size, stroke, c, {}};
  }
  static RowPiece words(const TextStyle& style, const QString& t) {
    return {text, textWidth(style, t), LumoGlyph::tick, 0, {}, style.color, t};
  }
};

double rowWidth(const std::vector<RowPiece>& row) {
  double total = 0;
  for (const RowPiece& r : row) total += r.width;
  return total;
}

// How far a row is drawn down to fit `room`: never below the type scale's smallest size, so a label
// that needs more room asks its layout for it (the button's size hints) instead of going small.
double rowScale(double room, double total, const TextStyle& style) {
  if (total <= 0) return 1;
  return std::max(std::min(1.0, room / total), AppType::kSmallestSize / style.size);
}

void paintRow(QPainter& p, const QRectF& box, const std::vector<RowPiece>& row, const TextStyle& style,
              Qt::LayoutDirection dir) {
  double total = rowWidth(row);
  if (total <= 0) return;
  const double scale = rowScale(box.width(), total, style);
  // Still too wide at the floor: the words give up what is missing and end in an ellipsis.
  const double over = std::max(0.0, total - box.width() / scale);
  total -= over;
  p.save();
  p.translate(box.center());
  p.scale(scale, scale);
  double x = -total / 2;
  const double lh = style.lineHeight();
  for (const RowPiece& r : row) {
    const double width = r.kind == RowPiece::text ? std::max(0.0, r.width - over) : r.width;
    // Right to left, the row runs from the right edge.
    const double left = dir == Qt::RightToLeft ? -x - width : x;
    if (r.kind == RowPiece::glyph) {
      LumoIcon::paint(p, QRectF(left, -r.size / 2, width, r.size), r.g, r.colour, r.size, r.stroke, dir);
    } else if (r.kind == RowPiece::text) {
      const TextLayoutOptions o = SheetLook::oneLine();
      drawText(p, QRectF(left, -lh / 2, width + (over > 0 ? 0 : 1), lh), style, r.label, o);
    }
    x += width;
  }
  p.restore();
}

TextStyle labelStyle(const QColor& fg) { return AppType::style(600, 16, fg); }

// The idle label: the glyph before or after the words.
std::vector<RowPiece> labelRow(const GlassSheetButton::Options& o, QColor fg, QColor glyphColour) {
  const TextStyle style = labelStyle(fg);
  std::vector<RowPiece> row;
  if (o.glyph && !o.glyphAfter) {
    row.push_back(RowPiece::icon(*o.glyph, 17, glyphColour));
    row.push_back(RowPiece::gap(8));
  }
  row.push_back(RowPiece::words(style, o.label));
  if (o.glyph && o.glyphAfter) {
    row.push_back(RowPiece::gap(10));
    row.push_back(RowPiece::icon(*o.glyph, 18, glyphColour, 2.0));
  }
  return row;
}

// Room the pill keeps beside its label: its 1-point edge and 14 of inset at each side.
constexpr double kSide = 14;
constexpr double kRim = 1;

}  // namespace

// The pill: fill, border, shadow and (when idle) the label with its glyph.
class GlassSheetButton::Pill : public QWidget {
 public:
  explicit Pill(GlassSheetButton* owner) : QWidget(owner), owner_(owner) {
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  [[nodiscard]] QSize sizeHint() const override { return {160, kHeight}; }

 protected:
  void resizeEvent(QResizeEvent*) override { owner_->placeEngaged(); }
  // The busy words grow as a wait goes on ("Still saving…"): placed by hand, they are placed again.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) owner_->placeEngaged();
    return QWidget::event(e);
  }
  void paintEvent(QPaintEvent*) override {
    const Options& o = owner_->o_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (owner_->dimmed()) p.setOpacity(0.4);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = r.height() / 2;
    const auto& c = AppTheme::colors();
    // The shadow is the underlay's: drawn here it would be cut square at the pill's edges.
    fillRounded(p, r, radius, owner_->fill());
    if (!o.primary && o.danger)
      strokeRounded(p, r.adjusted(0.7, 0.7, -0.7, -0.7), radius, AppTheme::alpha(c.danger, 0.35), 1.4);
    else if (!o.primary)
      strokeRounded(p, r.adjusted(0.5, 0.5, -0.5, -0.5), radius, SheetLook::white(1), 1);
    if (owner_->engaged()) return;  // the done row or the spinner stands in the middle
    const QColor fg = owner_->foreground();
    const QColor glyphColour = (owner_->mutedPrimary() || o.danger) ? fg : c.gold;
    paintRow(p, r.adjusted(kSide, 0, -kSide, 0), labelRow(o, fg, glyphColour), labelStyle(fg), layoutDirection());
  }

 private:
  GlassSheetButton* owner_;
};

namespace {

// The finished state: a tick and the done label.
class DoneRow : public QWidget {
 public:
  DoneRow(QString label, QColor fg, QColor tick, QWidget* parent)
      : QWidget(parent), label_(std::move(label)), fg_(fg), tick_(tick) {
    setObjectName(QStringLiteral("button-done"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TextStyle style = labelStyle(fg_);
    paintRow(p, rect(),
             {RowPiece::icon(LumoGlyph::tickBold, 20, tick_, 2.4), RowPiece::gap(10), RowPiece::words(style, label_)},
             style, layoutDirection());
  }

 private:
  QString label_;
  QColor fg_, tick_;
};

}  // namespace

GlassSheetButton::GlassSheetButton(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(7);
  pill_ = new Pill(this);
  press_ = new PressFeedback(pill_, PressKind::pill);
  press_->setBorderRadius(kHeight / 2.0);
  press_->setFixedHeight(kHeight);
  column->addWidget(press_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The pill's drop shadow lies under the button, larger than it, so it is not cut square at the
  // button's edges and the button keeps its size in its layout.
  QPointer<GlassSheetButton> self(this);
  shadow_ = ShadowUnderlay::cast(pill_, ShadowUnderlay::reachOf(pillShadows(o_)), [self](QPainter& p, const QRectF& box) {
    if (!self) return;
    const QRectF r = box.adjusted(1, 1, -1, -1);
    paintShadows(p, r, r.height() / 2, softShadow(self, pillShadows(self->options())), true);
  });
  rebuild();
}

GlassSheetButton::~GlassSheetButton() = default;

double GlassSheetButton::naturalWidth() const {
  return std::ceil(rowWidth(labelRow(o_, {}, {}))) + 2 * (kSide + kRim);
}

// At least wide enough for the label at its full size: a row of buttons (stretched ones are laid out
// from their minimum) gives each that room before it shares the rest. Only a row too narrow for all
// of them takes a label down, to the smallest type size and no further.
QSize GlassSheetButton::sizeHint() const {
  const QSize base = QWidget::sizeHint();
  return {std::max(base.width(), int(naturalWidth())), base.height()};
}

QSize GlassSheetButton::minimumSizeHint() const {
  const QSize base = QWidget::minimumSizeHint();
  return {std::max(base.width(), int(naturalWidth())), base.height()};
}

double GlassSheetButton::labelScale() const {
  return rowScale(pill_->width() - 2 * (kSide + kRim), rowWidth(labelRow(o_, {}, {})), labelStyle({}));
}

// Blur and offset of the pill's shadow: 20 and 8 under a main button, 10 and 3 under the rest.
Shadows GlassSheetButton::pillShadows(const Options& o) {
  const auto& c = AppTheme::colors();
  if (o.primary) return {{AppTheme::alpha(o.danger ? c.danger : c.ink, o.danger ? 0.22 : 0.18), QPointF(0, 8), 20, 0}};
  return {{AppTheme::alpha(c.shadeBrown, 0.10), QPointF(0, 3), 10, 0}};
}

void GlassSheetButton::setOptions(Options options) {
  const bool newBusyPhase = options.busy != o_.busy;
  if (!options.busy && slow_) slow_ = false;  // a later busy phase starts without the plea
  const bool relabelled = options.label != o_.label || options.glyph != o_.glyph;
  o_ = std::move(options);
  if (relabelled) updateGeometry();
  if (newBusyPhase && busyView_) {
    busyView_->deleteLater();
    busyView_ = nullptr;
  }
  rebuild();
}

QColor GlassSheetButton::fill() const {
  const auto& c = AppTheme::colors();
  if (mutedPrimary()) return c.disabledFill;
  if (o_.primary) return o_.danger ? c.danger : c.ink;
  if (o_.danger) return SheetLook::fill(1.0);
  return SheetLook::fill(0.7);
}

QColor GlassSheetButton::foreground() const {
  const auto& c = AppTheme::colors();
  if (mutedPrimary()) return c.disabledText;
  if (o_.primary) return c.cream;
  if (o_.danger) return c.danger;
  return c.darkGrey;
}

void GlassSheetButton::rebuild() {
  if (!o_.key.isEmpty()) setObjectName(o_.key);
  press_->setOnTap(actionEnabled() ? o_.onPressed : std::function<void()>{});
  setAccessibleRole(press_, QAccessible::Button);
  press_->setAccessibleName(o_.doneLabel.value_or(o_.label));
  QWidget* holder = pill_;

  delete doneRow_;
  doneRow_ = nullptr;
  if (o_.doneLabel) {
    doneRow_ = new DoneRow(*o_.doneLabel, foreground(), o_.primary ? AppTheme::colors().gold : AppTheme::colors().accent,
                           holder);
    doneRow_->show();
  } else if (o_.busy && !busyView_) {
    PatientBusyOptions b;
    b.verb = o_.busy;
    b.spinnerSize = 18;
    b.color = foreground();
    if (o_.primary && o_.danger) b.accent = foreground();
    b.showWords = true;
    b.maxTextWidth = 300;
    QPointer<GlassSheetButton> self(this);
    b.onSlow = [self] {
      if (!self) return;
      self->slow_ = true;
      self->rebuild();
    };
    busyView_ = new PatientBusy(b, holder);
    busyView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QColor fg = foreground();
    if (auto* words = busyView_->findChild<StyledText*>(QStringLiteral("patient-busy-words")))
      words->setStyle([fg] { return labelStyle(fg); });
    busyView_->show();
  }
  if (!o_.busy && busyView_) {
    busyView_->deleteLater();
    busyView_ = nullptr;
  }
  placeEngaged();

  // The line below: the plea to keep the app open, or the reason it is not available.
  delete below_;
  below_ = nullptr;
  if (o_.busy && slow_) {
    auto* plea = new StyledText(uiTexts(this).busyKeepOpen(),
                                [] { return AppType::style(400, 12.5, AppTheme::colors().muted, 1.45); });
    plea->setObjectName(QStringLiteral("busy-keep-open"));
    plea->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    below_ = plea;
  } else if (!engaged() && !o_.onPressed && o_.reason) {
    below_ = new ButtonReason(*o_.reason);
  }
  if (below_) static_cast<QVBoxLayout*>(layout())->addWidget(below_);
  pill_->update();
  if (shadow_) {
    shadow_->setRoom(ShadowUnderlay::reachOf(pillShadows(o_)));
    shadow_->setCasting(casting());
    shadow_->update();
  }
}

void GlassSheetButton::placeEngaged() {
  const int inner = std::max(0, pill_->width() - 28);
  if (doneRow_) doneRow_->setGeometry(14, 0, inner, kHeight);
  if (busyView_) {
    const QSize s = busyView_->sizeHint();
    const int w = std::min(s.width(), inner);
    busyView_->setGeometry((pill_->width() - w) / 2, (kHeight - s.height()) / 2, w, s.height());
  }
}

// ---- text button

namespace {

class TextPill : public QWidget {
 public:
  explicit TextPill(QString label) : label_(std::move(label)) { setFixedHeight(GlassSheetButton::kHeight); }
  [[nodiscard]] QSize sizeHint() const override {
    return {int(std::ceil(textWidth(style(), label_))) + 36, GlassSheetButton::kHeight};
  }
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TextLayoutOptions o = SheetLook::oneLine(Qt::AlignCenter);
    const TextStyle s = style();
    drawText(p, QRectF(18, (height() - s.lineHeight()) / 2, width() - 36, s.lineHeight()), s, label_, o);
  }

 private:
  [[nodiscard]] static TextStyle style() { return AppType::style(600, 16, AppTheme::colors().darkGrey); }
  QString label_;
};

}  // namespace

PressFeedback* sheetTextButton(const QString& label, std::function<void()> onTap, const QString& key) {
  auto* press = new PressFeedback(new TextPill(label), PressKind::pill);
  press->setObjectName(key);
  press->setBorderRadius(GlassSheetButton::kHeight / 2.0);
  press->setAccessibleName(label);
  setAccessibleRole(press, QAccessible::Button);
  press->setOnTap(std::move(onTap));
  return press;
}

// ---- reason line

ButtonReason::ButtonReason(const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("button-reason"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(7);
  auto* glyph = new LumoIcon(LumoGlyph::info, 15, AppTheme::colors().faint);
  // 1.5 below the text's top (on whole pixels): the glyph is centred in a box 4 taller.
  glyph->setFixedSize(15, 19);
  row->addWidget(glyph, 0, Qt::AlignTop);
  auto* words = new StyledText(text, [] { return AppType::style(400, 13, AppTheme::colors().muted); });
  words->setObjectName(QStringLiteral("button-reason-text"));
  row->addWidget(words, 1, Qt::AlignTop);
}

// ---- close disc

namespace {

class Disc : public QWidget {
 public:
  explicit Disc(QWidget* parent = nullptr) : QWidget(parent) {
    setFixedSize(40, 40);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ShadowUnderlay::castSoft(this, 20, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.14), QPointF(0, 3), 10, 0}},
                             QMarginsF(0.5, 0.5, 0.5, 0.5));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(SheetLook::white(1), 1));
    p.setBrush(SheetLook::fill(0.45));
    p.drawEllipse(r);
    LumoIcon::paint(p, QRectF(rect()), LumoGlyph::close, AppTheme::colors().darkGrey, 15, {}, layoutDirection());
  }
};

}  // namespace

GlassCloseDisc::GlassCloseDisc(std::function<void()> onTap, const QString& tapKey, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("glass-close-disc"));
  press_ = new PressFeedback(new Disc, PressKind::pill, this);
  press_->setBorderRadius(20);
  press_->setOnTap(std::move(onTap));
  if (!tapKey.isEmpty()) press_->setObjectName(tapKey);
  nameWith(press_, &AppLocalizations::commonClose, true);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press_);
  setFixedSize(40, 40);
}

}  // namespace app
