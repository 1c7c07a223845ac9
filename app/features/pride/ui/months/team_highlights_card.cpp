/*
 * Shows a month's highlights as a card of lines and makes a picture of the same card for sharing.
 * Each line puts faces beside a label, names and one figure, with the wording chosen by the kind
 * of highlight in free functions. The share card builds an ordinary highlights card off screen,
 * draws it into a pixmap and deletes it, so a change to the card's look or texts reaches the
 * picture too.
 */
#include "app/features/pride/ui/months/team_highlights_card.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/pride/ui/months/month_share_card.h"
#include "app/features/pride/ui/months/monthly_report_screen.h"
#include "app/features/pride/ui/pride_pieces.h"
#include "app/l10n/app_localizations.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QtMath>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// Used both to draw the names and, in placeValue(), to measure them; the two must keep the same
// font or the fit test goes wrong. The same holds for valueStyle().
TextStyle namesStyle() { return AppType::style(700, 15); }
TextStyle valueStyle() { return pride_pieces::figures(500, 13.5); }

// The pattern keeps one decimal even for whole numbers, so 5 reads 5.0 in English; whole() groups
// thousands, so 1234 reads 1,234.
QString oneDecimal(double v, const QString& locale) { return formatNumberPattern(v, QStringLiteral("0.0"), locale); }
QString whole(int v, const QString& locale) { return formatNumberPattern(v, QStringLiteral("#,##0"), locale); }

// Two faces at most: the second over the first, 22 along and 2 up, in a white ring.
class Faces : public QWidget {
 public:
  // The second face spans 22 to 54 across and its ring 20 to 56, inside the 58 px width. The size
  // is the same for no, one or two people, so the texts of all lines start at the same place.
  Faces(const QList<HighlightPerson>& people, const QHash<QString, Profile>& profiles) {
    // Two px of room above for the second face and its ring.
    setFixedSize(58, 36);
    // Further people get no face but are still named in the text.
    for (int i = 0; i < std::min<qsizetype>(2, people.size()); ++i) {
      const HighlightPerson& p = people[i];
      const auto it = profiles.constFind(p.userId);
      // Without a loaded profile the avatar still has a name to work with, the full one when the
      // highlight carries it.
      PersonAvatar::Options o{.profile = it != profiles.constEnd() ? std::optional(*it) : std::nullopt,
                              .name = p.full.value_or(p.name),
                              .radius = 16};
      if (i == 1) o.fill = std::nullopt;
      // Qt stacks later siblings on top, so creation order puts the second face over the first.
      auto* face = new PersonAvatar(o, this);
      face->setObjectName(i == 0 ? QStringLiteral("highlight-face-first") : QStringLiteral("highlight-face-second"));
      const int x = i == 0 ? 0 : 22;
      face->setGeometry(QRect(x, i == 0 ? 4 : 2, 32, 32));
      // 2 px wider than the face on each side. With fewer than two people the rectangle stays null
      // and paintEvent() draws nothing.
      if (i == 1) ringAt_ = QRectF(x - 2, 0, 36, 36);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (ringAt_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().surface);
    p.drawEllipse(ringAt_);
  }

 private:
  QRectF ringAt_;
};

class Line : public QWidget {
 public:
  // The figure is built twice, under the names and at the row's end, and placeValue() shows one of
  // the two. Switching visibility avoids rebuilding the row whenever its width changes. Both carry
  // the same object name, so a lookup by name can find the hidden one.
  Line(const HighlightLine& line, const QHash<QString, Profile>& people, const AppLocalizations& t) {
    setObjectName(QStringLiteral("highlight-") + highlight_kinds::wireName(line.kind));
    setMinimumHeight(52);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(0);
    row->addWidget(new Faces(line.people, people), 0, Qt::AlignVCenter);
    row->addSpacing(12);
    auto* col = new QVBoxLayout;
    col->setSpacing(1);
    col->addWidget(new StyledText(highlightLabel(t, line.kind), [] { return AppType::style(500, 12, AppTheme::colors().muted); }));
    names_ = new StyledText(highlightNames(t, line.people), namesStyle);
    col->addWidget(names_);
    under_ = new StyledText(highlightValue(t, line), valueStyle);
    under_->setObjectName(QStringLiteral("highlight-value"));
    col->addWidget(under_);
    row->addLayout(col, 1);
    end_ = new StyledText(highlightValue(t, line), valueStyle);
    end_->setObjectName(QStringLiteral("highlight-value"));
    end_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    row->addSpacing(10);
    row->addWidget(end_, 0, Qt::AlignVCenter);
    // Only a first choice, as the layout has not sized the line yet; resizeEvent() decides again
    // with the real width.
    placeValue(width());
  }

  // Asks whether the label would show if this line did, so the answer holds before the window is
  // on screen, when isVisible() would be false.
  [[nodiscard]] bool valueAtEnd() const { return end_->isVisibleTo(this); }

 protected:
  void resizeEvent(QResizeEvent*) override { placeValue(width()); }

 private:
  // The figure stays at the row's end when the names and it fit on one line, else goes under the names.
  void placeValue(int lineWidth) {
    const double names = QFontMetricsF(namesStyle().font).horizontalAdvance(names_->text());
    const double value = QFontMetricsF(valueStyle().font).horizontalAdvance(end_->text());
    // 58 is the width of Faces, 12 and 10 are the spacings in the constructor; change them
    // together. A 300 px line leaves 220: names of 150 and a figure of 60 fit, while a figure of
    // 80 goes under the names.
    const bool fits = names + value <= lineWidth - 58 - 12 - 10;
    end_->setVisible(fits);
    under_->setVisible(!fits);
  }

  StyledText* names_;
  StyledText* under_;
  StyledText* end_;
};

}  // namespace

QString highlightsTitle(const AppLocalizations& t, const QDate& month) {
  return t.prideHighlightsTitle(prideMonthName(month, t.localeName()));
}

QString highlightLabel(const AppLocalizations& t, HighlightKind kind) {
  // No default case, so a compiler can warn when a new kind is added without a label. The return
  // after the switch covers values outside the enum.
  switch (kind) {
    case HighlightKind::mostFlats: return t.prideMostFlats();
    case HighlightKind::bestRated: return t.prideBestRated();
    case HighlightKind::mostImproved: return t.prideMostImproved();
    case HighlightKind::mostOnTime: return t.prideMostOnTime();
    case HighlightKind::longestStreak: return t.prideLongestStreak();
  }
  return {};
}

QString highlightNames(const AppLocalizations& t, const QList<HighlightPerson>& people) {
  QStringList names;
  for (const HighlightPerson& p : people) names << p.name;
  // No people gives an empty string and one gives the bare name. With Ana, Ben and Cal, the
  // translation gets "Ana, Ben" and "Cal" and supplies the joining word.
  if (names.size() <= 1) return names.value(0);
  const QString last = names.takeLast();
  return t.prideNamesTwo(names.join(QStringLiteral(", ")), last);
}

QString highlightValue(const AppLocalizations& t, const HighlightLine& line) {
  const QString loc = t.localeName();
  switch (line.kind) {
    // A missing number is shown as 0 rather than leaving the line without a figure.
    case HighlightKind::mostFlats: return t.prideValueFlats(whole(line.n.value_or(0), loc));
    case HighlightKind::bestRated:
      // The number of ratings is optional: an average of 4.83 with a count of 12 passes 4.8 and
      // 12, and without a count the wording gives the average alone.
      if (line.count) return t.prideValueRated(oneDecimal(line.avg.value_or(0), loc), whole(*line.count, loc));
      return t.prideValueAvg(oneDecimal(line.avg.value_or(0), loc));
    case HighlightKind::mostImproved:
      // Both ends are needed for the before and after form; otherwise only the rise is shown.
      if (line.from && line.to) {
        // Two numbers round an arrow hold no letter that sets a direction: in Arabic the mark makes the
        // line read right to left, so the earlier figure comes first and the arrow points to the later.
        const QString value = t.prideValueImproved(oneDecimal(*line.from, loc), oneDecimal(*line.to, loc));
        return loc.startsWith(QLatin1String("ar")) ? QChar(0x200F) + value : value;
      }
      return t.prideValueRise(oneDecimal(line.rise.value_or(0), loc));
    case HighlightKind::mostOnTime: return t.prideValueOnTime(whole(line.pct.value_or(0), loc));
    case HighlightKind::longestStreak: return t.prideValueStreak(whole(line.n.value_or(0), loc));
  }
  return {};
}

QString highlightsFileName(const QDate& month) {
  // The month is padded to two digits, so March 2025 gives pobi-highlights-2025-03.png and names
  // sort by date within a folder.
  return QStringLiteral("pobi-highlights-%1-%2.png").arg(month.year()).arg(month.month(), 2, 10, QLatin1Char('0'));
}

// The two callbacks decide what can be tapped: without onOpen the title is plain and has no
// chevron, and without onShare there is no button. The lines themselves never react to a tap.
TeamHighlightsCard::TeamHighlightsCard(TeamHighlights highlights, QHash<QString, Profile> people,
                                       std::function<void()> onOpen, std::function<void()> onShare, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("home-highlights"));
  const AppLocalizations& t = uiTexts(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 14, 16, 10);
  col->setSpacing(0);
  auto* head = new QWidget;
  auto* hl = new QHBoxLayout(head);
  hl->setContentsMargins(0, 0, 0, 0);
  hl->addWidget(new StyledText(highlightsTitle(t, highlights.month), [] { return AppType::style(700, 16); }), 1);
  if (onOpen) {
    hl->addWidget(new LumoIcon(LumoGlyph::chevronNext, 14, AppTheme::colors().faint), 0, Qt::AlignVCenter);
    auto* press = new PressFeedback(head, PressKind::row);
    press->setObjectName(QStringLiteral("highlights-open"));
    press->setOnTap(onOpen);
    col->addWidget(press);
  } else {
    col->addWidget(head);
  }
  col->addSpacing(6);
  for (int i = 0; i < highlights.lines.size(); ++i) {
    // Rules go between lines only: three lines get two.
    if (i > 0) col->addWidget(pride_pieces::hairline());
    col->addWidget(new Line(highlights.lines[i], people, t));
  }
  if (onShare) {
    // No gap of its own: the pill is white on the white card, so its blank edge already sets the label
    // off from the last line, as far as the card's padding does below it.
    col->addWidget(new GlassSheetButton({.label = t.commonShare(),
                                         .onPressed = onShare,
                                         .glyph = LumoGlyph::shareUpTray,
                                         .key = QStringLiteral("highlights-share")}));
  }
}

void TeamHighlightsCard::paintEvent(QPaintEvent*) { pride_pieces::paintBorderedCard(this); }

HighlightsShareCard::HighlightsShareCard(const TeamHighlights& highlights, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pride-highlights-share-card"));
  setFixedSize(kShareCardWidth, kShareCardHeight);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(14, 28, 14, 22);
  col->setSpacing(0);
  // Laid out 300 wide, then drawn scaled down into the card.
  auto* inner = new TeamHighlightsCard(highlights, {});
  inner->setFixedWidth(300);
  // Settles the height for the fixed width; the scale and the pixmap size are worked out from the
  // result.
  inner->adjustSize();
  const QSize full = inner->size();
  // 28 is the two 14 px side margins. The cap at 1 means the card is shrunk when needed but never
  // enlarged.
  const double scale = std::min(1.0, double(kShareCardWidth - 28) / full.width());
  auto* holder = new QLabel;
  // Twice the pixels for a sharp picture: at a scale of 0.8, 300 px become 240 on the card and 480
  // in the pixmap. Rounding up keeps a fractional last row or column from being cut off.
  QPixmap pm(QSize(qCeil(full.width() * scale * 2), qCeil(full.height() * scale * 2)));
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale * 2, scale * 2);
    inner->render(&p, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
  }
  // Tells Qt that two pixels make one unit, so the label takes the scaled size and not double.
  pm.setDevicePixelRatio(2);
  holder->setPixmap(pm);
  delete inner;
  // Together with the stretch at the end, this centres the picture and wordmark vertically.
  col->addStretch(1);
  col->addWidget(holder, 0, Qt::AlignHCenter);
  col->addSpacing(20);
  col->addWidget(shareWordmark(), 0, Qt::AlignHCenter);
  col->addStretch(1);
}

void HighlightsShareCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kShareWarmGround);
}

// The picture and the file name come from the same highlights, so the month in the name matches
// the one in the card's title.
void showHighlightsShare(QWidget* context, pobi::ProviderContainer& container, const TeamHighlights& highlights) {
  const AppLocalizations& t = uiTexts(context);
  (void)showShareCardSheet(context, container, new HighlightsShareCard(highlights), highlightsFileName(highlights.month),
                           t.prideShareHighlightsTitle());
}

}  // namespace app
