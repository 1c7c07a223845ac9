/*
 * Builds a white card with a gold bar that names the first waiting pay period, counts its days and
 * the further periods, and offers a button to open it. Everything is worked out once in the
 * constructor from the list it is given, so a changed list needs a new card. The title text
 * doubles as the sign that there is something to show: with an empty list it stays empty and
 * painting stops at once.
 */
#include "app/features/timesheets/ui/pending_period_card.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/pay_sheet_pieces.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

const QColor kGold(0xA9, 0x78, 0x3A);
const QColor kRim(0xE4, 0xD3, 0xB5);

// The white pill of the open button.
class OpenPill : public QWidget {
 public:
  explicit OpenPill(const QString& text) {
    setFixedHeight(38);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(16, 0, 16, 0);
    auto* label = new StyledText(text, [] { return AppType::style(600, 14, AppTheme::colors().inkText); });
    label->setNoWrap(true);
    h->addWidget(label, 0, Qt::AlignVCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Pulled in by half a pixel on each side so that the 1-wide outline lies wholly inside the
    // widget. At a height of 38 the box is 37 high and its ends have a radius of 18.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0xDC, 0xD5, 0xC8), 1));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  }
};

}  // namespace

// Two equal dates give one date instead of a range that repeats it. Day and month are written
// without the year.
QString PendingPeriodCard::rangeText(const DateRange& range) {
  const QString locale = uiTexts().localeName();
  const auto day = [&locale](QDate d) { return formatWallPattern(WallTime(d), QStringLiteral("d MMM"), locale); };
  return range.start == range.end ? day(range.start) : day(range.start) + QStringLiteral(" – ") + day(range.end);
}

// Takes the first entry as the period to name and open, so the caller decides the order of the
// list; nothing is sorted here.
PendingPeriodCard::PendingPeriodCard(QList<DateRange> ranges, std::function<void(DateRange)> onOpen, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("pending-card"));
  if (ranges.isEmpty()) {
    // No layout is made either, so an empty list leaves a card that takes no room.
    setFixedSize(0, 0);
    return;
  }
  const AppLocalizations& t = uiTexts(this);
  const DateRange first = ranges.first();
  // Calendar days, so a range over a clock change still counts every day once.
  const int days = int(first.start.daysTo(first.end)) + 1;
  title_ = t.tsPendingCard(rangeText(first));
  line_ = t.tsPendingDays(days);
  // The first period is already in the title, so three waiting periods read as two more.
  if (ranges.size() > 1) line_ += QStringLiteral(" · ") + t.tsPendingMore(int(ranges.size()) - 1);

  auto* row = new QHBoxLayout(this);
  // The added 3 is the width of the gold bar that paintEvent draws along the edge.
  row->setContentsMargins(16 + 3, 14, 14, 14);
  row->setSpacing(12);
  row->addWidget(new PayGlyphTile(LumoGlyph::clockPlain, 40, 20, 12, [] { return QColor(0xF5, 0xEE, 0xE2); },
                                  [] { return kGold; }),
                 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new StyledText(title_, [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
  title->setObjectName(QStringLiteral("pending-title"));
  texts->addWidget(title);
  auto* line = new StyledText(line_, [] { return AppType::style(400, 12.5, QColor(0x70, 0x70, 0x6A)); });
  line->setObjectName(QStringLiteral("pending-line"));
  texts->addWidget(line);
  row->addLayout(texts, 1);
  auto* open = new PressFeedback(new OpenPill(t.addressOpen()), PressKind::pill);
  open->setObjectName(QStringLiteral("pending-open"));
  // The range is captured by value because the list is gone when the constructor returns. A card
  // without a callback ignores the tap.
  open->setOnTap([onOpen = std::move(onOpen), first] { if (onOpen) onOpen(first); });
  row->addWidget(open, 0, Qt::AlignVCenter);
}

// The order matters: the white fill comes first, then the bar clipped to the rounded shape so that
// it follows the corners. The clip is lifted before the rim is drawn last, otherwise it would cut
// off the outer half of the line and the bar would cover it.
void PendingPeriodCard::paintEvent(QPaintEvent*) {
  if (title_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
  p.fillPath(card, Qt::white);
  p.save();
  p.setClipPath(card);
  // The gold bar along the start edge, on the right in right-to-left text.
  const double x = layoutDirection() == Qt::RightToLeft ? width() - 3 : 0;
  p.fillRect(QRectF(x, 0, 3, height()), kGold);
  p.restore();
  p.setPen(QPen(kRim, 1));
  p.drawPath(card);
}

}  // namespace app
