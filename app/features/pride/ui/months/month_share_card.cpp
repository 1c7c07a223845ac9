/*
 * Builds the picture of a worker's month, shows it in a sheet and turns it into a PNG that goes to
 * the share step. showShareCardSheet() takes a finished card, wraps it in a ShareCardSheet and
 * waits until the sheet closes. A press on the sheet's button runs share(), which renders the card
 * with shareCardPng() and passes the bytes to the function read from prideShareProvider, by
 * default prideShareOnDesktop(). The card must have its final size before it gets there, because
 * both the frame and the picture take their measure from it. Exceptions thrown on the way end in
 * share(), which reports them and shows an error.
 */
#include "app/features/pride/ui/months/month_share_card.h"

#include "app/core/domain/pride/logic/pride_wording.h"
#include "app/core/widgets/ratings/star_row.h"
#include "app/core/media/share_out.h"
#include "app/core/platform/save_on_device.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/brand_marks.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/features/pride/ui/badge_mark.h"
#include "app/features/pride/ui/months/monthly_report_screen.h"
#include "app/features/pride/ui/pride_pieces.h"
#include "app/l10n/app_localizations.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// Two figures side by side in the panel: (270 - 40 - 36 - 14) / 2.
constexpr double kFigureWidth = 90;

// A big figure over its small label.
QWidget* big(const QString& value, const QString& label, bool star, const QString& key) {
  auto* w = new QWidget;
  w->setObjectName(key);
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  auto* top = new QHBoxLayout;
  top->setSpacing(4);
  auto* v = new StyledText(value, [] { return pride_pieces::figures(700, 26); });
  // A long value is scaled down to its column, so the two columns of the grid stay equal.
  v->setShrinkToFit(true);
  top->addWidget(v, 0, Qt::AlignVCenter);
  if (star) top->addWidget(new StarGlyph(1, 16, StarRow::ratingGold()), 0, Qt::AlignVCenter);
  top->addStretch(1);
  col->addLayout(top);
  // The same callable gives the font measured below and the style of the label, so the two cannot
  // drift apart.
  const auto style = [] { return AppType::style(500, 11, AppTheme::colors().muted); };
  auto* l = new StyledText(label, style);
  // Half the panel's width: a label whose longest word does not fit is scaled down onto one line.
  const QFontMetricsF fm(style().font);
  // Lines break only at spaces, so the widest single word decides. With words of 60 and 70 the
  // label wraps onto two lines, while one word of 95 is over the 90 available and the label
  // shrinks instead.
  double longest = 0;
  for (const QString& word : label.split(QLatin1Char(' '), Qt::SkipEmptyParts)) longest = std::max(longest, fm.horizontalAdvance(word));
  if (longest > kFigureWidth) l->setShrinkToFit(true);
  else l->setMaxLines(2);
  col->addWidget(l);
  return w;
}

}  // namespace

void ShareWhiteCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::colors().surface);
  p.drawRoundedRect(QRectF(rect()), 15, 15);
}

ShareInitials::ShareInitials(QString initials, int diameter, double fontSize, QWidget* parent)
    : QWidget(parent), initials_(std::move(initials)), fontSize_(fontSize) {
  setObjectName(QStringLiteral("share-initials"));
  setFixedSize(diameter, diameter);
}

void ShareInitials::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::colors().ink);
  p.drawEllipse(QRectF(rect()));
  const TextStyle st = AppType::style(700, fontSize_, AppTheme::colors().gold);
  p.setFont(fontFor(st, initials_));
  p.setPen(st.color);
  p.drawText(rect(), Qt::AlignCenter, initials_);
}

QWidget* shareWordmark() {
  auto* mark = new PobiWordmark(20);
  // The effect is a child of the mark and goes away with it.
  auto* effect = new QGraphicsOpacityEffect(mark);
  effect->setOpacity(0.9);
  mark->setGraphicsEffect(effect);
  return mark;
}

QCoro::Task<void> prideShareOnDesktop(QWidget* view, QByteArray bytes, QString name, QString mimeType) {
  // The save suspends this coroutine and the view can be destroyed meanwhile, so it is held weakly
  // and the message is dropped when it is gone. The other arguments are taken by value, which
  // keeps them alive across the wait.
  QPointer<QWidget> shown(view);
  // The desktop has no share sheet: the member finds the file where the desktop saves it.
  const std::optional<SavedFile> where = co_await saveOnDevice(bytes, mimeType, name);
  if (shown) saidWhereSaved(shown, where, [shown](const QString& m) { AppFeedback::success(shown, m); });
}

QByteArray shareCardPng(QWidget* card, double pixelRatio) {
  if (!card) throw std::runtime_error("no share card");
  // The card may be rendered before it was laid out on screen. Polishing it and activating its
  // layout gives the children their final places first, otherwise they could be painted where they
  // were created.
  card->ensurePolished();
  if (QLayout* l = card->layout()) l->activate();
  // The image has the card's size in device pixels: 270 x 480 at a ratio of 4 gives 1080 x 1920.
  // Setting the same ratio on the image lets the card paint in its own coordinates and fill it.
  QImage image(card->size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(pixelRatio);
  image.fill(Qt::transparent);
  // Only the card's own painting: no frame, clip or shadow around it.
  card->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A failed or empty encoding is thrown like a null card above, so a caller that gets bytes back
  // always has some to send.
  if (!image.save(&buffer, "PNG") || bytes.isEmpty()) throw std::runtime_error("no PNG bytes");
  return bytes;
}

ShareBadge::ShareBadge(const EarnedBadge& badge, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("share-badge"));
  const AppLocalizations& t = uiTexts(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(3);
  col->addWidget(new BadgeMark(badge.badge, 28, true), 0, Qt::AlignHCenter);
  auto* name = new StyledText(badgeName(t, badge.badge, true), [] { return AppType::style(600, 10); });
  name->setObjectName(QStringLiteral("share-badge-name"));
  name->setAlignment(Qt::AlignHCenter);
  name->setMaxLines(2);
  col->addWidget(name);
  auto* when = new StyledText(badgeWhen(t, badge), [] { return AppType::style(500, 9, AppTheme::colors().muted); });
  when->setObjectName(QStringLiteral("share-badge-when"));
  when->setAlignment(Qt::AlignHCenter);
  when->setMaxLines(1);
  col->addWidget(when);
  col->addStretch(1);
}

MonthShareCard::MonthShareCard(QString firstName, QString initials, PersonMonth month, QList<EarnedBadge> badges,
                               QWidget* parent)
    : QWidget(parent) {
  // The size is set first and never changes, since CardFrame cuts its rounded clip and
  // shareCardPng() sizes the image from it.
  setObjectName(QStringLiteral("pride-month-share-card"));
  setFixedSize(kShareCardWidth, kShareCardHeight);
  const AppLocalizations& t = uiTexts(this);
  auto* col = new QVBoxLayout(this);
  // The side margins here and in the panel, 20 and 18 on each side, are part of the sum behind
  // kFigureWidth, as is the grid's spacing of 14. Changing one of them means changing that
  // constant too.
  col->setContentsMargins(20, 28, 20, 22);
  col->setSpacing(0);
  auto* panel = new ShareWhiteCard;
  auto* pl = new QVBoxLayout(panel);
  pl->setContentsMargins(18, 20, 18, 20);
  pl->setSpacing(4);
  pl->addWidget(new ShareInitials(std::move(initials), 55, 20), 0, Qt::AlignHCenter);
  pl->addSpacing(8);
  auto* name = new StyledText(firstName, [] { return AppType::style(700, 20); });
  name->setAlignment(Qt::AlignHCenter);
  name->setNoWrap(true);
  pl->addWidget(name);
  auto* when = new StyledText(prideMonthYear(month.month, t.localeName()), [] { return AppType::bodySmall(); });
  when->setAlignment(Qt::AlignHCenter);
  pl->addWidget(when);
  pl->addSpacing(16);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(14);
  grid->setVerticalSpacing(14);
  // Without a percentage the figure is a dash and not 0%, which would read as a result. The
  // average's star is likewise drawn only when there is an average.
  const std::optional<int> within = month.withinPct();
  grid->addWidget(big(QString::number(month.days), t.prideDaysWorked(), false, QStringLiteral("share-days")), 0, 0);
  grid->addWidget(big(QString::number(month.flats), t.prideFlatsCleaned(), false, QStringLiteral("share-flats")), 0, 1);
  grid->addWidget(big(within ? QString::number(*within) + QLatin1Char('%') : QStringLiteral("\u2014"), t.prideWithinUsual(),
                      false, QStringLiteral("share-within")),
                  1, 0);
  grid->addWidget(big(averageOneDecimal(month.ratingAverage), t.prideAverageRating(), month.ratingAverage.has_value(),
                      QStringLiteral("share-average")),
                  1, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  pl->addLayout(grid);
  if (!badges.isEmpty()) {
    pl->addSpacing(24);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    // Equal stretch shares the panel's inner width of 194 among the badges: three get (194 - 2 *
    // 6) / 3, about 60 each, and a single one gets the full width, so it stands centred.
    for (const EarnedBadge& b : badges.mid(0, 3)) row->addWidget(new ShareBadge(b), 1);
    pl->addLayout(row);
  }
  col->addWidget(panel);
  col->addStretch(1);
  col->addWidget(shareWordmark(), 0, Qt::AlignHCenter);
}

void MonthShareCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kShareWarmGround);
}

namespace {

// A rounded frame with a soft shadow around the card; the card itself is what is rendered, so the
// clip and the shadow stay out of the picture.
class CardFrame : public QWidget {
 public:
  explicit CardFrame(QWidget* card) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* clip = new QWidget;
    auto* cl = new QVBoxLayout(clip);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(card);
    // The mask sits on this wrapper and not on the card, whose own mask would also cut the
    // rendered picture. It is computed once, from the size the card has now, so a later resize of
    // the card would not be followed.
    QPainterPath round;
    round.addRoundedRect(QRectF(0, 0, card->width(), card->height()), 14, 14);
    clip->setMask(QRegion(round.toFillPolygon().toPolygon()));
    l->addWidget(clip);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 8);
    shadow->setBlurRadius(24);
    shadow->setColor(AppTheme::alpha(AppTheme::colors().shadeBrown, 0.25));
    setGraphicsEffect(shadow);
  }
};

class ShareCardSheet : public QWidget {
 public:
  ShareCardSheet(pobi::ProviderContainer& container, QWidget* card, QString fileName, const QString& title)
      : container_(container), card_(card), fileName_(std::move(fileName)) {
    setObjectName(QStringLiteral("share-card-sheet"));
    const AppLocalizations& t = uiTexts(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    col->addWidget(new GlassSheetHeader({.title = title}));
    col->addWidget(new CardFrame(card), 0, Qt::AlignHCenter);
    button_ = new GlassSheetButton({.label = t.commonShare(), .glyph = LumoGlyph::shareUpTray, .key = QStringLiteral("share-card-send")});
    // The handler holds the sheet weakly because a press could still be delivered after the sheet
    // is gone.
    QPointer<ShareCardSheet> self(this);
    button_->setOptions({.label = t.commonShare(),
                         .onPressed = [self] { if (self) (void)self->share(); },
                         .glyph = LumoGlyph::shareUpTray,
                         .key = QStringLiteral("share-card-send")});
    col->addWidget(button_);
  }

  QCoro::Task<void> share() {
    // A second press while a share is running does nothing. busy_ is cleared on each way out
    // below.
    if (busy_) co_return;
    // The share step is looked up at the press and kept as a local copy, so it lives until the
    // awaited work is done.
    const PrideShare send = container_.read(prideShareProvider);
    QPointer<ShareCardSheet> self(this);
    QPointer<GlassSheetButton> button(button_);
    setBusy(true);
    const AppLocalizations& t = uiTexts(this);
    try {
      const QByteArray png = shareCardPng(card_);
      // A sheet that is closed or hidden by now sends nothing. This return skips the reset at the
      // end of the method, so the busy state is cleared here as well.
      if (!self || !button || !self->isVisible()) {
        if (self) self->setBusy(false);
        co_return;
      }
      AppHaptics::commit();
      auto sending = send(button, png, fileName_, QStringLiteral("image/png"));
      co_await std::move(sending);
    } catch (...) {
      // The button starts this coroutine and discards its task, so nobody else would see the
      // exception. It is reported in any case, but the message is shown only while the sheet is
      // still visible.
      CrashReporting::report(QStringLiteral("pride share"), std::current_exception());
      AppHaptics::failure();
      if (self && self->isVisible()) AppFeedback::error(self, t.prideShareFailed());
    }
    // After the wait the sheet may no longer exist, so members are reached only through `self`.
    if (self) self->setBusy(false);
  }

 private:
  void setBusy(bool busy) {
    busy_ = busy;
    const AppLocalizations& t = uiTexts(this);
    QPointer<ShareCardSheet> self(this);
    // The options are handed over as a whole: the press handler, glyph and key are repeated
    // because those left out would fall back to their defaults.
    button_->setOptions({.label = t.commonShare(),
                         .onPressed = [self] { if (self) (void)self->share(); },
                         .glyph = LumoGlyph::shareUpTray,
                         .busy = busy ? std::optional(BusyVerb::send) : std::nullopt,
                         .key = QStringLiteral("share-card-send")});
  }

  pobi::ProviderContainer& container_;
  // Weak, because the widget tree owns the card. A card destroyed early arrives in shareCardPng()
  // as null and ends in its exception.
  QPointer<QWidget> card_;
  QString fileName_;
  GlassSheetButton* button_ = nullptr;
  bool busy_ = false;
};

}  // namespace

QCoro::Task<void> showShareCardSheet(QWidget* context, pobi::ProviderContainer& container, QWidget* card,
                                     QString fileName, QString title) {
  // The sheet's layout adopts the card, so the caller must not delete it or use it in a second
  // sheet.
  auto* sheet = new ShareCardSheet(container, card, std::move(fileName), title);
  auto showing = showLiquidGlassSheetResult(context, sheet, SheetOptions{.dismissible = true});
  co_await std::move(showing);
}

}  // namespace app
