/*
 * Shows what the housekeeping outbox still holds or could not save: a counted notice, a small
 * mark, a card of unsaved records and a tile for a waiting photo or video. The notice, the card
 * and the tile each have a WatchScope whose callback is render(), and their constructors call
 * rebuildNow() so that the first state takes the same path as later ones. render() compares the
 * outbox state with what is shown and returns early when nothing differs. User actions go to the
 * outbox notifier, and the widgets change when the new state comes back through render().
 */
#include "app/core/widgets/housekeeping/widgets/waiting_pieces.h"

#include "app/core/media/outbox_files.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

constexpr double kNoticeRadius = 12;
constexpr double kNoticePad = 12;
constexpr double kNoticeGlyph = 18;
constexpr double kNoticeGap = 10;
// Empty space under the tinted box but inside the widget's own height. heightForWidth() adds it
// and paintEvent() takes it off again, so both must keep using it.
constexpr double kNoticeBelow = 12;

TextStyle noticeStyle() { return AppType::style(400, 14, AppTheme::colors().inkText); }

// The close disc in the top end corner of a waiting photo.
class DismissDisc : public QAbstractButton {
 public:
  explicit DismissDisc(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(22, 22);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(rect()));
    LumoIcon::paint(p, QRectF(rect()), LumoGlyph::close, QColor(0x1f, 0x1b, 0x16), 14);
    paintFocusRing(p, this, QRectF(rect()), height() / 2.0);
  }
  // Return and Enter click here; other keys, Space among them, are left to the base class.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(e);
  }
};

// The id and the callback are taken by value, so the coroutine keeps its own copies across the
// wait. The tile may be destroyed meanwhile, and the callback works on it, so the QPointer is
// tested before done() is called. Without an image nothing is called and the tile keeps its plain
// sand background.
QCoro::Task<void> loadWaitingPicture(QPointer<WaitingProofTile> tile, QString id, bool video, int width,
                                     std::function<void(QImage)> done) {
  const std::optional<QImage> image = co_await OutboxFiles::pictureImage(id, video, width);
  if (tile && image) done(*image);
}

QCoro::Task<void> letGoFlow(QPointer<WaitingProofTile> tile, pobi::ProviderContainer* providers, QString id) {
  const AppLocalizations& t = AppLocalizations::of(tile);
  SheetConfirmAsk ask{.title = t.attachRemoveTakenTitle(),
                      .message = t.attachRemoveTakenBody(),
                      .confirmLabel = t.commonRemove(),
                      .cancelLabel = t.attachKeepIt(),
                      .danger = true};
  const bool confirmed = co_await showSheetConfirm(tile, ask);
  // Everything is checked again after the wait: while the sheet was open the tile may have gone or
  // its upload may have begun. The pointer test has to stand before sending(), which reads the
  // tile.
  if (!confirmed || !tile || tile->sending()) co_return;
  providers->notifier(hkOutboxProvider).letGoPhoto(id);
}

}  // namespace

// WaitingNotice -----------------------------------------------------------------------------------

WaitingNotice::WaitingNotice(pobi::ProviderContainer& providers, std::optional<QString> assignmentFlatId,
                             QWidget* parent)
    : QWidget(parent), flat_(std::move(assignmentFlatId)) {
  setObjectName(QStringLiteral("hk-waiting-notice"));
  setAccessibleRole(this, QAccessible::StaticText);
  QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  watch_ = new pobi::WatchScope(this, providers, [this] { render(); });
  watch_->rebuildNow();
}

// Counts the entries for this flat, or all of them when no flat was given. With three waiting
// entries, two of them for this flat, a notice for the flat shows 2 and one without a flat shows
// 3.
void WaitingNotice::render() {
  const HkOutboxState state = watch_->watch(hkOutboxProvider);
  int n = 0;
  for (const HkWaiting& entry : state.waiting)
    if (!flat_ || entry.flat == *flat_) ++n;
  // Set before the early return, so that the widget is hidden or shown correctly even when the
  // count has not changed.
  setVisible(n > 0);
  if (n == count_) return;
  count_ = n;
  setAccessibleName(text());
  // A new count changes the sentence and perhaps its number of lines, so the layout has to ask
  // heightForWidth() again.
  updateGeometry();
  update();
}

QString WaitingNotice::text() const {
  if (count_ == 0) return {};
  const AppLocalizations& t = AppLocalizations::of(this);
  return t.hkWaitingLead(count_) + QLatin1Char(' ') + t.hkWaitingRest();
}

// The text gets what the paddings, the glyph and the gap leave: at a width of 300 that is 300 - 24
// - 18 - 10 = 248. If the text wraps to a height of 40, the result is 40 + 24 + 12 = 76. A text
// lower than the glyph still gets the glyph's 18, and the floor of 1 keeps the measuring width
// positive in a very narrow widget.
int WaitingNotice::heightForWidth(int w) const {
  if (count_ == 0) return 0;
  const double textWidth = std::max(1.0, w - 2 * kNoticePad - kNoticeGlyph - kNoticeGap);
  const double textHeight = measureText(noticeStyle(), text(), textWidth).height();
  return int(std::ceil(std::max(kNoticeGlyph, textHeight) + 2 * kNoticePad + kNoticeBelow));
}

// The accessible name is a stored string and must be made again in the new language, while the
// painted words are fetched at each paint. The new words may also wrap differently, hence the new
// geometry.
void WaitingNotice::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::LayoutDirectionChange) {
    setAccessibleName(text());
    updateGeometry();
  }
  QWidget::changeEvent(e);
}

void WaitingNotice::paintEvent(QPaintEvent*) {
  if (count_ == 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  const QRectF box(0, 0, width(), height() - kNoticeBelow);
  fillRounded(p, box, kNoticeRadius, AppTheme::alpha(c.amber, 0.12));
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Right to left swaps the sides: in a box 300 wide the glyph starts at 300 - 12 - 18 = 270 and
  // the text at 12, instead of 12 and 40.
  const QRectF glyph(rtl ? box.width() - kNoticePad - kNoticeGlyph : kNoticePad, kNoticePad, kNoticeGlyph, kNoticeGlyph);
  LumoIcon::paint(p, glyph, LumoGlyph::clockRing, c.amber, kNoticeGlyph);
  const double textX = rtl ? kNoticePad : kNoticePad + kNoticeGlyph + kNoticeGap;
  // This width must stay equal to the one measured in heightForWidth(), or the text would wrap to
  // more lines than the height allows for.
  const QRectF textBox(textX, kNoticePad, box.width() - 2 * kNoticePad - kNoticeGlyph - kNoticeGap,
                       box.height() - 2 * kNoticePad);
  const AppLocalizations& t = AppLocalizations::of(this);
  drawLeadParagraph(p, textBox, noticeStyle(), 700, t.hkWaitingLead(count_), t.hkWaitingRest(), layoutDirection());
}

// WaitingMark -------------------------------------------------------------------------------------

WaitingMark::WaitingMark(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("hk-waiting-mark"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  const QColor grey = AppTheme::colors().muted;
  row->addWidget(new LumoIcon(LumoGlyph::clockRing, 12, grey));
  auto* label = new StyledText(AppLocalizations::of(parent ? parent : this).hkWaitingMark(),
                               [] { return AppType::style(400, 12, AppTheme::colors().muted); });
  label->setNoWrap(true);
  row->addWidget(label);
  // Maximum makes the size hint the upper limit, so a wider row does not stretch the mark.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// NotSavedCard ------------------------------------------------------------------------------------

NotSavedCard::NotSavedCard(pobi::ProviderContainer& providers, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, providers, [this] { render(); });
  // The column layout has to exist by now, because render() adds the card to it through layout().
  watch_->rebuildNow();
}

QString NotSavedCard::what(const HkNotSaved& record, const AppLocalizations& t) {
  switch (record.kind) {
    case HkKind::item: return t.hkNotSavedItem(record.place, record.label.value_or(QString()));
    case HkKind::progress:
      // Only the exact word "finished" gives the finish text; every other progress value reads as
      // a start that was not saved.
      return record.progress == QLatin1String("finished") ? t.hkNotSavedFinish(record.place)
                                                          : t.hkNotSavedStart(record.place);
    // Photos leave the switch and share the last return with any value outside the named kinds.
    case HkKind::photo: break;
  }
  return t.hkNotSavedPhoto(record.place);
}

// Gives the reason as a translated sentence. HkWhy::said has no sentence of its own and ends at
// the general server text.
QString NotSavedCard::why(HkWhy why, const AppLocalizations& t) {
  switch (why) {
    case HkWhy::finished: return t.hkWhyFinished();
    case HkWhy::gone: return t.hkWhyGone();
    case HkWhy::tooOld: return t.hkWhyTooOld();
    case HkWhy::fileLost: return t.hkWhyFileLostComputer();
    case HkWhy::noShift: return t.hkWhyNoShift();
    case HkWhy::oneAtATime: return t.hkWhyOneAtATime();
    case HkWhy::checklist: return t.hkWhyChecklist();
    case HkWhy::said: break;
  }
  // The server's own words stay out of sight.
  return t.failServer();
}

void NotSavedCard::render() {
  const HkOutboxState state = watch_->watch(hkOutboxProvider);
  // An unchanged list keeps the card as it is. While the list is empty there is no card, so the
  // function goes on and hides the widget, which is what the first run needs.
  if (card_ && state.notSaved == shown_) return;
  shown_ = state.notSaved;
  delete card_;
  card_ = nullptr;
  setVisible(!shown_.isEmpty());
  if (shown_.isEmpty()) return;

  const AppLocalizations& t = AppLocalizations::of(this);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* title = new StyledText(t.hkNotSavedTitle(int(shown_.size())),
                               [] { return AppType::style(700, 16, AppTheme::colors().danger); });
  title->setObjectName(QStringLiteral("hk-not-saved-title"));
  column->addWidget(title);
  for (const HkNotSaved& record : shown_) {
    column->addSpacing(8);
    column->addWidget(new NoticeRow(what(record, t), why(record.why, t)));
  }
  column->addSpacing(8);
  auto* ok = new CardTextButton(t.commonAcknowledge());
  ok->setObjectName(QStringLiteral("hk-not-saved-ok"));
  pobi::ProviderContainer* providers = &watch_->container();
  // The button only clears the list in the outbox. The card itself goes when render() runs with
  // the emptied list.
  connect(ok, &QAbstractButton::clicked, this, [providers] { providers->notifier(hkOutboxProvider).clearNotSaved(); });
  auto* foot = new QHBoxLayout;
  foot->addStretch(1);
  foot->addWidget(ok);
  column->addLayout(foot);
  card_ = new SectionCard(content);
  card_->setObjectName(QStringLiteral("hk-not-saved"));
  layout()->addWidget(card_);
}

// CardTextButton ----------------------------------------------------------------------------------

CardTextButton::CardTextButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setAccessibleName(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize CardTextButton::sizeHint() const {
  // The colour plays no part in measuring, so it is left empty. The width is rounded up before the
  // 24 for both sides is added: a text 60.2 wide gives 61 + 24 = 85.
  return {int(std::ceil(textWidth(AppType::style(600, 15, {}), text()))) + 24, 40};
}

void CardTextButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  // Pressed wins over hovered: a button held down gets the accent tint, one merely under the
  // pointer the hover tint.
  if (hover_ || isDown()) fillRounded(p, QRectF(rect()), 10, isDown() ? AppTheme::alpha(c.accent, 0.1) : AppTheme::hoverTint());
  drawText(p, QRectF(rect()), AppType::style(600, 15, c.deepBrass), text(),
           {.align = Qt::AlignCenter, .wrap = false, .direction = layoutDirection()});
  paintFocusRing(p, this, QRectF(rect()), 10);
}

void CardTextButton::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

void CardTextButton::enterEvent(QEnterEvent* e) {
  // paintEvent() reads this flag, so every change of it is followed by update().
  hover_ = true;
  update();
  QAbstractButton::enterEvent(e);
}

void CardTextButton::leaveEvent(QEvent* e) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(e);
}

// WaitingProofTile --------------------------------------------------------------------------------

WaitingProofTile::WaitingProofTile(pobi::ProviderContainer& providers, HkWaiting entry, double size, QWidget* parent)
    : QWidget(parent), providers_(&providers), entry_(std::move(entry)), size_(size) {
  setObjectName(QStringLiteral("waiting-proof-") + entry_.id);
  setFixedSize(int(std::round(size)), int(std::round(size)));
  setAccessibleRole(this, QAccessible::Graphic);
  ring_ = new BusySpinner(22, Qt::white, QColor(255, 255, 255, 70), this);
  ring_->setObjectName(QStringLiteral("waiting-proof-ring-") + entry_.id);
  ring_->hide();
  dismiss_ = new DismissDisc(this);
  dismiss_->setObjectName(QStringLiteral("waiting-proof-dismiss-") + entry_.id);
  connect(dismiss_, &QAbstractButton::clicked, this, [this] { letGo(); });
  // Both children exist from here on, as place() and render() need.
  place();
  watch_ = new pobi::WatchScope(this, providers, [this] { render(); });
  watch_->rebuildNow();
  // Read once: the tile goes when its entry does.
  loadWaitingPicture(this, entry_.id, entry_.video, int(std::round(size * 2)), [this](QImage image) {
    // Runs only while the tile still exists, since loadWaitingPicture() tests its pointer first.
    // The picture is asked for at twice the tile's side, so a tile of 80 asks for 160.
    image_ = std::move(image);
    update();
  });
}

void WaitingProofTile::render() {
  const bool now = watch_->watch(hkOutboxProvider).sending.contains(entry_.id);
  const AppLocalizations& t = AppLocalizations::of(this);
  // The names are set before the early return, so each run refreshes them even when the sending
  // state is the same.
  setAccessibleName(now ? t.uploadWaiting() : t.hkWaitingMark());
  dismiss_->setAccessibleName(t.commonRemove());
  // isVisible() is also false while the tile itself is not on screen, so a sending tile that is
  // hidden passes this test and goes through the setters again.
  if (now == sending_ && ring_->isVisible() == now) return;
  sending_ = now;
  ring_->setVisible(now);
  dismiss_->setVisible(!now);
  update();
}

void WaitingProofTile::letGo() {
  // Once the upload runs the photo can no longer be let go. letGoFlow() asks the same again after
  // its sheet closes.
  if (sending_) return;
  // The returned task is dropped: a QCoro task starts at once and runs on without being awaited.
  letGoFlow(this, providers_, entry_.id);
}

void WaitingProofTile::resizeEvent(QResizeEvent*) { place(); }

void WaitingProofTile::place() {
  ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The disc sits 5 from the top and from the end edge: with a disc of 22 in a tile of 80 it
  // starts at 80 - 22 - 5 = 53, or at 5 when the direction is right to left.
  dismiss_->move(rtl ? 5 : width() - dismiss_->width() - 5, 5);
}

void WaitingProofTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const AppColorRoles& c = AppTheme::colors();
  const QRectF r(rect());
  QPainterPath clip;
  clip.addRoundedRect(r, 10, 10);
  // Keeps the background, picture, veil and strip inside the rounded corners, and cuts off
  // whatever part of the picture hangs over the square.
  p.setClipPath(clip);
  p.fillRect(r, c.sand);
  if (!image_.isNull()) {
    // Cover the square, cut at the centre.
    const QSizeF shown = QSizeF(image_.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
    // A picture of 160 by 120 in a tile of 80 is scaled to about 106.7 by 80 and drawn from x = 40
    // - 53.3 = -13.3, so the same amount is lost on both sides.
    p.drawImage(QRectF(r.center().x() - shown.width() / 2, r.center().y() - shown.height() / 2, shown.width(),
                       shown.height()),
                image_);
  }
  if (entry_.video) LumoIcon::paint(p, r, LumoGlyph::playTriangle, Qt::white, 24);
  if (sending_) {
    // The veil darkens the picture under the white ring, which is a child widget and so is painted
    // after this.
    p.fillRect(r, QColor(0, 0, 0, 90));
  } else {
    const double strip = 20;
    const QRectF bottom(0, r.height() - strip, r.width(), strip);
    p.fillRect(bottom, QColor(0, 0, 0, 140));
    TextStyle small = AppType::style(500, 11, Qt::white);
    const QString words = AppLocalizations::of(this).hkWaitingMark();
    const double room = bottom.width() - 8;
    const double wide = textWidth(small, words);
    // Longer translations are shrunk rather than cut. In a tile of 80 the room is 72, so words 90
    // wide get their point size multiplied by 72 / 90 = 0.8.
    if (wide > room) small.font.setPointSizeF(small.font.pointSizeF() * room / wide);
    drawText(p, bottom.adjusted(4, 0, -4, 0), small, words,
             {.align = Qt::AlignCenter, .wrap = false, .direction = layoutDirection()});
  }
  p.setClipping(false);
  // Drawn after the clip is lifted, so the clip's edge does not cut into the line. The inset of
  // half a unit keeps a line of width 1 wholly inside the widget.
  strokeRounded(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 10, c.hairline, 1);
}

}  // namespace app
