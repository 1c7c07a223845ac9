/*
 * Provides the building blocks of glass sheets: a header with a close disc, section captions,
 * translucent panels and rules, a search field, and a full-height sheet with a scrolling list and
 * an optional foot. The full sheet takes its height from the navigator or window around it and
 * follows that area through an event filter. It places header, list and foot band by hand in
 * layOut(). The band reports its size back through measured(), which sets how much room the list
 * keeps free below its last row. The smaller pieces mostly take their look from SheetLook and the
 * theme when painted.
 */
#include "app/core/ui/forms/glass_pickers.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/motion/glass_scroll_fade.h"
#include "app/core/ui/paint/glass_surface.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/sheets/sheet_look.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/layout_alignment.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// The square well that holds a header's glyph.
class GlyphWell : public QWidget {
 public:
  explicit GlyphWell(LumoGlyph glyph) : glyph_(glyph) {
    setObjectName(QStringLiteral("glass-header-well"));
    setFixedSize(40, 40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, rect(), 12, AppTheme::colors().warmWell);
    LumoIcon::paint(p, rect(), glyph_, AppTheme::colors().accent, 19, {}, layoutDirection());
  }

 private:
  LumoGlyph glyph_;
};

// A title that wraps leaves no word alone on its last line.
StyledText* balancedTitle(const QString& title, StyledText::StyleFn style) {
  StyledText* text = SheetLook::keyedText(title, std::move(style), QStringLiteral("glass-header-title"));
  text->setBalanced(true);
  return text;
}

}  // namespace

// ---- header

GlassSheetHeader::GlassSheetHeader(Options o, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("glass-sheet-header"));
  std::function<void()> onClose = o.onClose;
  // Without a handler the disc closes the sheet that holds this header. Capturing `this` works
  // because the disc is put into the header's own layout and is destroyed with it.
  if (!onClose) onClose = [this] { popSheet(this); };
  close_ = new GlassCloseDisc(std::move(onClose), o.closeKey);

  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  outer->addLayout(row);
  // Two forms share this constructor. With a glyph, the well, title and disc are centred on one
  // line and the subtitle lies below; this branch returns early and does not use the eyebrow.
  // Without one, eyebrow, title and subtitle form a column beside the disc.
  if (o.glyph) {
    outer->setContentsMargins(4, 0, 4, 0);
    row->addWidget(new GlyphWell(*o.glyph), 0, Qt::AlignVCenter);
    row->addWidget(balancedTitle(o.title, [] { return AppType::style(600, 20, {}, 1.2, -0.4); }), 1, Qt::AlignVCenter);
    row->addWidget(close_, 0, Qt::AlignVCenter);
    if (o.subtitle) {
      auto* sub = new QHBoxLayout;
      // The 52 is the well's 40 plus the row's spacing of 12. Set as a start margin, so it has to
      // change along with either of them.
      setStartEndMargins(this, sub, QMargins(52, 4, 0, 0));  // under the title, past the well and its gap
      subtitle_ = SheetLook::keyedText(*o.subtitle, [] { return AppType::style(400, 13.5, AppTheme::colors().muted); },
                                       QStringLiteral("glass-header-subtitle"));
      sub->addWidget(subtitle_);
      outer->addLayout(sub);
    }
    return;
  }
  outer->setContentsMargins(6, 0, 6, 0);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  if (o.eyebrow) {
    column->addWidget(SheetLook::keyedText(o.eyebrow->toUpper(), [] { return AppType::style(600, 12, AppTheme::colors().accent, {}, 1.68); },
                           QStringLiteral("glass-header-eyebrow")));
    column->addSpacing(5);
  }
  column->addWidget(balancedTitle(o.title, [] { return AppType::style(600, 24, {}, 1.2, -0.48); }));
  if (o.subtitle) {
    column->addSpacing(3);
    subtitle_ = SheetLook::keyedText(*o.subtitle, [] { return AppType::style(500, 15, AppTheme::colors().muted); },
                                     QStringLiteral("glass-header-subtitle"));
    column->addWidget(subtitle_);
  }
  row->addLayout(column, 1);
  // Held at the top, so the disc stays in its corner when the title wraps or a subtitle makes the
  // column taller.
  row->addWidget(close_, 0, Qt::AlignTop);
}

// Replaces the text of a subtitle given at construction. A header built without one has no label
// to fill, and the call does nothing.
void GlassSheetHeader::setSubtitle(const QString& subtitle) {
  if (subtitle_) subtitle_->setText(subtitle);
}

// ---- caption, panel, rule

GlassSectionLabel::GlassSectionLabel(const QString& t, QWidget* parent) : QWidget(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(6, 4, 6, 0);
  l->addWidget(SheetLook::keyedText(t.toUpper(), [] { return AppType::style(600, 12, AppTheme::colors().faint, {}, 1.68); }));
}

// A null child is accepted and leaves an empty panel; otherwise the layout makes the panel the
// child's parent.
GlassPanel::GlassPanel(QWidget* child, QMargins padding, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("glass-panel"));
  castShadow(this);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(padding);
  l->setSpacing(0);
  if (child) l->addWidget(child);
}

void GlassPanel::castShadow(QWidget* box) {
  ShadowUnderlay::castSoft(box, kRadius, {{SheetLook::shade(0.08), QPointF(0, 4), 14, 0}});
}

// Works on any painter and box, so a view can draw a panel without creating the widget. Save and
// restore keep the pen, brush and hints changed here from leaking into the caller's drawing.
void GlassPanel::paintDecoration(QPainter& p, const QRectF& box, const QWidget*) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The divisor must stay a double: 173 / 255.0 is about 0.68, while 173 / 255 in integers would
  // be 0.
  fillRounded(p, box, kRadius, SheetLook::fill(173 / 255.0));
  strokeRounded(p, box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, SheetLook::white(242 / 255.0), 1);
  p.restore();
}

void GlassPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintDecoration(p, rect(), this);
}

GlassRule::GlassRule(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("glass-rule"));
  setFixedHeight(1);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlassRule::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset by 14 on each side: a panel 300 wide gets a line from 14 to 286. Below a width of 28 the
  // length stops at 0 instead of turning negative.
  p.fillRect(QRectF(14, 0, std::max(0, width() - 28), 1), SheetLook::shade(0.08));
}

// ---- search field

namespace {

class ClearGlyph : public QWidget {
 public:
  ClearGlyph() {
    setFixedSize(26, 32);  // 10 at the start, the 16 glyph, 8 above and below
    // Lets the press wrapped around the glyph receive the tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    LumoIcon::paint(p, QRectF(rtl ? 0 : 10, 8, 16, 16), LumoGlyph::close, AppTheme::colors().muted, 16, {},
                    layoutDirection());
  }
};

}  // namespace

GlassSearchField::GlassSearchField(Options o, QWidget* parent) : QWidget(parent), o_(std::move(o)) {
  setObjectName(QStringLiteral("glass-search-field"));
  // The same pair of heights stands in sizeHint(), and the radii in paintEvent go with them: 25 is
  // half of 50 and makes a pill, while 14 leaves the sheet's field a rounded box.
  const int h = o_.onPage ? 50 : 46;
  setFixedHeight(h);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(o_.onPage ? 18 : 14, 0, o_.onPage ? 18 : 14, 0);
  row->setSpacing(0);
  row->addWidget(new LumoIcon(LumoGlyph::search, 17, AppTheme::colors().muted));
  row->addSpacing(10);
  entry_ = new QLineEdit;
  entry_->setObjectName(o_.fieldKey.isEmpty() ? QStringLiteral("glass-search-entry") : o_.fieldKey);
  entry_->setFrame(false);
  entry_->setTextMargins(0, 0, 0, 0);
  // The field draws its own focus ring in paintEvent, so the one macOS adds around the inner entry
  // is turned off.
  entry_->setAttribute(Qt::WA_MacShowFocusRect, false);
  entry_->setFont(fieldFont(AppType::style(400, 15)));
  QPalette pal = entry_->palette();
  // The entry paints no background of its own; the rounded fill from paintEvent shows through.
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, AppTheme::colors().inkText);
  pal.setColor(QPalette::PlaceholderText, AppTheme::colors().faint);
  entry_->setPalette(pal);
  alignByLayout(entry_);
  row->addWidget(entry_, 1);
  KeyboardDismiss::focusOnTap(this, entry_);
  auto* glyph = new ClearGlyph;
  auto* press = new PressFeedback(glyph, PressKind::pill);
  press->setObjectName(QStringLiteral("search-clear"));
  press->setOnTap([this] {
    entry_->clear();
    // QLineEdit::clear() emits textChanged but not textEdited, so the listener below stays silent
    // and the empty text has to be reported by hand.
    if (o_.onChanged) o_.onChanged(QString());
  });
  row->addWidget(press);
  // Must be set before refreshClear() and sayWords() run below, as both use it.
  clear_ = press;
  // Only what the member types is reported; the clear control reports its own change once.
  connect(entry_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (o_.onChanged) o_.onChanged(t);
  });
  // textChanged also covers setText() and clear(), so the clear control follows the text however
  // it was changed.
  connect(entry_, &QLineEdit::textChanged, this, [this] { refreshClear(); });
  refreshClear();
  sayWords();
}

// The hint is a function of the texts, so it can be asked again in the new language. Without one
// the placeholder and the entry's accessible name are empty. Called at construction and on each
// language change.
void GlassSearchField::sayWords() {
  const AppLocalizations& t = uiTexts(this);
  const QString hint = o_.hint ? o_.hint(t) : QString();
  entry_->setPlaceholderText(hint);
  entry_->setAccessibleName(hint);
  clear_->setAccessibleName(t.commonClear());
}

void GlassSearchField::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LanguageChange) sayWords();
}

QString GlassSearchField::text() const { return entry_->text(); }

// Does not call onChanged, because QLineEdit::setText emits no textEdited. A caller that sets the
// text must act on it itself.
void GlassSearchField::setText(const QString& t) { entry_->setText(t); }

// isHidden() reflects what refreshClear() set, whereas isVisible() would also be false while the
// field itself is not on screen.
bool GlassSearchField::clearShown() const { return !clear_->isHidden(); }

void GlassSearchField::refreshClear() { clear_->setVisible(!entry_->text().isEmpty()); }

QSize GlassSearchField::sizeHint() const { return {240, o_.onPage ? 50 : 46}; }

void GlassSearchField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = o_.onPage ? 25 : 14;
  fillRounded(p, r, radius, o_.onPage ? SheetLook::fill(1) : SheetLook::fill(199 / 255.0));
  strokeRounded(p, r, radius, o_.onPage ? AppTheme::colors().hairline : SheetLook::white(0.95), 1);
  // Drawn last so that the ring lies over the fill and the border.
  paintFocusRing(p, this, r, radius, entry_);
}

void GlassSearchField::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (focusedOnce_) return;
  // Set before deciding, so only the first showing can take the focus; a field that is hidden and
  // shown again does not pull it away from elsewhere.
  focusedOnce_ = true;
  // In a sheet on a desktop card the member types at once; in a phone sheet only after a tap.
  const bool take = o_.autofocus || (!o_.onPage && pobi::Desktop::of(this));
  if (!take) return;
  // The focus is set from the event loop, once the current show event has been dealt with. By then
  // the entry may have been deleted or hidden, so the guarded pointer and its visibility are both
  // checked.
  QPointer<QLineEdit> entry(entry_);
  QTimer::singleShot(0, this, [entry] {
    if (entry && entry->isVisible()) entry->setFocus(Qt::OtherFocusReason);
  });
}

// ---- full sheet

// The band the foot stands on: the glass the sheet stands on, solid to a hairline at its top, so a
// row scrolled beneath the foot is cut cleanly there, never shown paled around the button.
class GlassFullSheet::FootBand : public QWidget {
 public:
  FootBand(QWidget* foot, GlassFullSheet* owner) : QWidget(owner), owner_(owner) {
    setObjectName(QStringLiteral("glass-full-sheet-foot"));
    ToastHost::standAbove(this);  // a toast over the sheet leaves its button to be pressed
    auto* l = new QVBoxLayout(this);
    // The `app::` is needed: inside this class a bare FootBand means the class itself, not the one
    // that holds kAbove.
    l->setContentsMargins(0, app::FootBand::kAbove, 0, 0);
    l->addWidget(foot);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor paper = AppTheme::colors().glassCream;
    // The nearest glass surface above the band decides the colour, and it is looked up at each
    // paint so that a changed colour is matched. Outside any glass the theme's cream stands in.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* glass = qobject_cast<GlassSurface*>(w)) {
        paper = glass->shownColor();
        break;
      }
    p.fillRect(rect(), paper);
    p.fillRect(QRect(0, 0, width(), 1), AppTheme::colors().hairline);
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // The sheet learns the foot's real height here, which can differ from what it assumed before
    // the band was laid out.
    owner_->measured(size());
  }

 private:
  GlassFullSheet* owner_;
};

// Takes 69 off the area (8 + 8 + 31 + 22) and never goes below 240: an area of 844 gives 775, and
// one of 300 gives 240 instead of 231.
int GlassFullSheet::heightFor(double areaHeight) {
  // top inset 0, 8 above and below the card, 31 of handle room, and the 22 of bottom margin.
  const double gap = 22;
  return int(std::max(240.0, areaHeight - 0 - 8 - 8 - 0 - 31 - gap));
}

GlassFullSheet::GlassFullSheet(Options o, QWidget* parent) : QWidget(parent), header_(o.header) {
  setObjectName(QStringLiteral("glass-full-sheet"));
  // The header joins no layout. It becomes a direct child here and layOut() gives it its geometry.
  if (header_) header_->setParent(this);
  list_ = new QScrollArea;
  list_->setObjectName(o.listKey.isEmpty() ? QStringLiteral("glass-full-sheet-list") : o.listKey);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWidgetResizable(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setAutoFillBackground(false);
  list_->viewport()->setAutoFillBackground(false);
  column_ = new QWidget;
  column_->setAutoFillBackground(false);
  columnLayout_ = new QVBoxLayout(column_);
  columnLayout_->setSpacing(12);
  columnLayout_->setContentsMargins(0, 0, 0, 0);
  for (QWidget* child : o.children) columnLayout_->addWidget(child);
  // Takes up the spare height when the rows are few, so they gather at the top instead of
  // spreading out.
  columnLayout_->addStretch(1);
  list_->setWidget(column_);
  column_->setAutoFillBackground(false);  // setWidget turns it on
  // A tap on a gap between rows (that no row takes) puts the focus down.
  column_->installEventFilter(this);
  list_->viewport()->installEventFilter(this);
  fade_ = new GlassScrollFade(list_, list_, true, o.foot == nullptr, this);
  // Finds the colour by the same walk as the foot band, so the two match where they meet. Being a
  // function, it can give the present colour whenever it is asked.
  fade_->setBackdrop([this] {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* glass = qobject_cast<GlassSurface*>(w)) return glass->shownColor();
    return AppTheme::colors().glassCream;
  });
  if (o.foot) {
    band_ = new FootBand(o.foot, this);
    // A first value; measured() replaces it once the band has a size.
    FootReserve::set(column_, footHeight_);
  } else {
    FootReserve::set(column_, 0);
  }
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Only a first guess, as the sheet may not stand in its final place yet; showEvent measures
  // again.
  fitToArea();
}

// Looks for a navigator first, then falls back to the window. A sheet that is its own window
// cannot measure itself, since its height is what is being worked out, so it gets 844. Inside a
// desktop card 64 comes off: a navigator 900 high counts as 836, which makes the sheet 767 high.
int GlassFullSheet::areaHeight() const {
  // In a desktop card the content sees the card's largest size as its window.
  if (auto* nav = pobi::Navigator::maybeOf(this)) {
    if (pobi::Desktop::insideCard(this)) return nav->height() - 64;
    return nav->height();
  }
  return window() != this ? window()->height() : 844;
}

void GlassFullSheet::fitToArea() {
  const int h = heightFor(areaHeight());
  // The minimum is checked as well because a height that happens to be right may not have been
  // fixed yet. When both agree nothing is set, which spares a needless layout.
  if (h != height() || minimumHeight() != h) setFixedHeight(h);
}

QSize GlassFullSheet::sizeHint() const { return {390, heightFor(areaHeight())}; }

void GlassFullSheet::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  fitToArea();
  // Follow the area's size as the window is resized.
  QWidget* area = pobi::Navigator::maybeOf(this);
  if (!area) area = window();
  // The sheet may be shown again under another area, so the filter moves from the old one to the
  // new. It is not installed on the sheet itself, whose size follows from the area and must not
  // drive it.
  if (area != watchedArea_) {
    if (watchedArea_) watchedArea_->removeEventFilter(this);
    watchedArea_ = area;
    if (area && area != this) area->installEventFilter(this);
  }
}

void GlassFullSheet::resizeEvent(QResizeEvent*) { layOut(); }

bool GlassFullSheet::event(QEvent* e) {
  // The header and the band stand outside any layout: when what they hold changes its size (a foot
  // button shown once its figures load, a subtitle that now takes two lines) they are placed again.
  if (e->type() == QEvent::LayoutRequest) layOut();
  return QWidget::event(e);
}

void GlassFullSheet::layOut() {
  const int w = width();
  // Widgets whose height does not depend on their width return -1 from heightForWidth; for them
  // the size hint is used. Otherwise a title that wraps at this width gets the height it needs.
  const int headerH = header_ ? header_->heightForWidth(w) > 0 ? header_->heightForWidth(w) : header_->sizeHint().height() : 0;
  if (header_) header_->setGeometry(0, 0, w, headerH);
  // For a header 64 high the list starts at 76, and in a sheet of 775 it gets 699.
  const int top = header_ ? headerH + 12 : 0;
  const int bodyH = std::max(0, height() - top);
  // The list is placed through its fade, and it reaches down behind the band instead of ending
  // above it.
  fade_->setGeometry(0, top, w, bodyH);
  const double gap = 22;
  // Room below the last row so that it can scroll clear of the foot: a foot 90 high leaves 102.
  // Without a foot it is 48 + 22 = 70.
  const int bottom = band_ ? int(std::ceil(footHeight_ + 12)) : int(48 + gap);
  columnLayout_->setContentsMargins(0, 0, 0, bottom);
  if (band_) {
    const int bandH = band_->sizeHint().height();
    // Resizing the band can bring a call to measured(), which calls this method again. That ends
    // because measured() returns early when the height is the one already stored.
    band_->setGeometry(0, height() - bandH, w, bandH);
    band_->raise();
  }
}

// Called by the band on each resize. The new height is stored before layOut() runs, so a nested
// report of the same size stops at the first line.
void GlassFullSheet::measured(QSize size) {
  if (std::abs(size.height() - footHeight_) < 0.5) return;  // sub-point jitter rebuilds nothing
  footHeight_ = size.height();
  FootReserve::set(column_, footHeight_);
  layOut();
}

bool GlassFullSheet::eventFilter(QObject* watched, QEvent* e) {
  if (watched == watchedArea_ && e->type() == QEvent::Resize) {
    fitToArea();
  } else if ((watched == column_ || watched == list_->viewport()) && e->type() == QEvent::MouseButtonPress) {
    QWidget* focused = QApplication::focusWidget();
    // Clears the focus only when it lies within this sheet; an entry elsewhere keeps it.
    if (focused && isAncestorOf(focused)) focused->clearFocus();
  }
  // The press is not consumed, so the list still receives it after the focus has gone.
  return QWidget::eventFilter(watched, e);
}

}  // namespace app
