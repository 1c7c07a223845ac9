/*
 * Builds the two share pictures as widgets of one fixed size. shareFrame() lays out what they have
 * in common, a white card with the wordmark under it, and returns the layout inside the card; each
 * constructor then fills that layout from top to bottom. The coloured ground is painted by the
 * picture itself, behind its children. All texts are set once in the constructor, so another badge
 * or milestone needs a new widget.
 */
#include "app/features/pride/ui/share_cards.h"

#include "app/core/domain/pride/logic/pride_wording.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/widgets/pride/pride_glyphs.h"
#include "app/features/pride/data/pride_months.h"
#include "app/features/pride/ui/badge_mark.h"
#include "app/features/pride/ui/months/month_share_card.h"
#include "app/features/pride/ui/pride_pieces.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

// The card, then the wordmark below it: what both pictures stand on.
QVBoxLayout* shareFrame(QWidget* picture, QWidget** cardOut) {
  picture->setFixedSize(kShareCardWidth, kShareCardHeight);
  auto* col = new QVBoxLayout(picture);
  col->setContentsMargins(20, 28, 20, 20);
  col->setSpacing(0);
  auto* card = new ShareWhiteCard;
  auto* inner = new QVBoxLayout(card);
  inner->setContentsMargins(18, 20, 18, 20);
  inner->setSpacing(0);
  // This is the upper of two equal stretches. The caller must close its content with
  // addStretch(1), or everything sinks to the bottom of the card.
  inner->addStretch(1);
  // The card takes all the height that the wordmark, the 18 above it and the margins leave over.
  col->addWidget(card, 1);
  col->addSpacing(18);
  col->addWidget(shareWordmark(), 0, Qt::AlignHCenter);
  *cardOut = card;
  return inner;
}

// The key becomes the object name, by which the text can be found in the widget tree.
StyledText* centred(const QString& text, StyledText::StyleFn style, const QString& key) {
  auto* s = new StyledText(text, std::move(style));
  s->setObjectName(key);
  s->setAlignment(Qt::AlignHCenter);
  return s;
}

}  // namespace

QString badgeShareFileName(BadgeKind kind) {
  return QStringLiteral("pobi-") + badge_kinds::wireName(kind) + QStringLiteral(".png");
}

QString milestoneShareFileName(MilestoneKind kind) {
  return QStringLiteral("pobi-") + milestone_kinds::wireName(kind).replace(QLatin1Char('_'), QLatin1Char('-')) +
         QStringLiteral(".png");
}

BadgeShareCard::BadgeShareCard(EarnedBadge badge, QString firstName, QString initials, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("pride-badge-share-card"));
  const AppLocalizations& t = uiTexts(this);
  QWidget* card = nullptr;
  QVBoxLayout* v = shareFrame(this, &card);
  auto* who = new QHBoxLayout;
  who->setSpacing(8);
  // Equal stretches on both sides keep the initials and the name together as one centred pair.
  who->addStretch(1);
  who->addWidget(new ShareInitials(std::move(initials), 30, 12), 0, Qt::AlignVCenter);
  auto* name = new StyledText(firstName, [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
  name->setObjectName(QStringLiteral("share-first-name"));
  // The name stays on one line beside the initials instead of breaking and making the row taller.
  name->setNoWrap(true);
  who->addWidget(name, 0, Qt::AlignVCenter);
  who->addStretch(1);
  v->addLayout(who);
  v->addSpacing(24);
  v->addWidget(new BadgeMark(badge.badge, 96, true), 0, Qt::AlignHCenter);
  v->addSpacing(16);
  v->addWidget(centred(badgeName(t, badge.badge), [] { return AppType::style(700, 22, AppTheme::colors().inkText, 1.2); },
                       QStringLiteral("share-badge-name")));
  v->addSpacing(6);
  // A month's badge is dated by its month and year; any other by the day it was earned.
  const QString when = badge_kinds::isMonthly(badge.badge) && badge.month ? prideMonthYear(*badge.month, t.localeName())
                                                                          : badgeWhen(t, badge);
  // A monthly badge that carries no month is dated by badgeWhen() too, so the optional month is
  // never read while empty.
  v->addWidget(centred(when, [] { return pride_pieces::figures(AppType::style(500, 14, AppTheme::colors().accent)); },
                       QStringLiteral("share-badge-when")));
  v->addStretch(1);
}

void BadgeShareCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), PrideLook::shareGround());
}

MilestoneShareCard::MilestoneShareCard(QString orgName, OrgMilestone milestone, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pride-milestone-share-card"));
  const AppLocalizations& t = uiTexts(this);
  QWidget* card = nullptr;
  QVBoxLayout* v = shareFrame(this, &card);
  auto* org = centred(orgName, [] { return AppType::style(600, 13, AppTheme::colors().muted); }, QStringLiteral("share-org"));
  // A long organisation name may take two lines; the limit keeps it from pushing the figure and
  // the date out of the fixed height.
  org->setMaxLines(2);
  v->addWidget(org);
  v->addSpacing(18);
  // The badge kind is the same for every milestone; what changes from one to the next is the glyph
  // passed with it.
  v->addWidget(new BadgeMark(BadgeKind::firstWeek, 60, true, milestone_kinds::glyph(milestone.milestone),
                             QStringLiteral("milestone-mark")),
               0, Qt::AlignHCenter);
  v->addSpacing(14);
  // Number and unit come apart so that they can be set at different sizes, 64 and 16.
  const auto [figure, unit] = milestoneFigure(t, milestone.milestone);
  auto* big = centred(figure, [] { return pride_pieces::figures(AppType::style(700, 64, AppTheme::colors().inkText, 1.1)); },
                      QStringLiteral("share-figure"));
  // The card can't grow with its content: the outer margins of 20 and inner ones of 18 leave the
  // picture's width less 76. A figure too wide for that at size 64 is made smaller.
  big->setShrinkToFit(true);
  v->addWidget(big);
  v->addSpacing(2);
  v->addWidget(centred(unit, [] { return AppType::style(600, 16, AppTheme::colors().inkText, 1.3); },
                       QStringLiteral("share-unit")));
  v->addSpacing(14);
  v->addWidget(centred(t.prideReachedOn(milestoneDate(t, milestone.reachedOn)),
                       [] { return pride_pieces::figures(AppType::style(500, 14, AppTheme::colors().accent)); },
                       QStringLiteral("share-reached")));
  v->addStretch(1);
}

void MilestoneShareCard::paintEvent(QPaintEvent*) {
  // The ground covers the whole widget, margins included, so the picture has no unpainted edge.
  QPainter p(this);
  p.fillRect(rect(), PrideLook::shareGround());
}

}  // namespace app
