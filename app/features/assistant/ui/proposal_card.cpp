/*
 * Builds the card for a change that an answer proposes. The constructor lays everything out once
 * from its options: a tinted header, who or what the change is for, the steps grouped by day, the
 * names skipped or off, and then either a done line or the Cancel and Approve pills. The card has
 * no way to update itself later, so a new busy or applied state needs a new card. Presses go
 * straight to the callbacks in the options. Background and outline are painted in paintEvent,
 * which reads the height of the header the constructor stored.
 */
#include "app/features/assistant/ui/proposal_card.h"

#include "app/core/time/icu_patterns.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"

#include <QDate>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

const QColor kMovedUp(47, 125, 79);
const QColor kProposalGold(226, 190, 122);
const QColor kWarmTint(251, 246, 236);
const QColor kBeige(232, 220, 198);
const QColor kAmberLine(176, 112, 24);

// The 40 by 40 dark badge: the star, or the housekeeper's initials in a circle.
class IdentityBadge : public QWidget {
 public:
  explicit IdentityBadge(std::optional<QString> initials) : initials_(std::move(initials)) { setFixedSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The test is for presence, not content: absent initials give the star, while an empty string
    // would still give the circle.
    if (initials_)
      shape.addEllipse(QRectF(rect()));
    else
      shape.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(shape, QColor(34, 30, 25));
    if (!initials_) {
      LumoIcon::paint(p, QRectF(rect()), LumoGlyph::star4, kProposalGold, 18);
      return;
    }
    p.setFont(fontFor(AppType::style(600, 14), *initials_));
    p.setPen(kProposalGold);
    p.drawText(rect(), Qt::AlignCenter, *initials_);
  }

 private:
  std::optional<QString> initials_;
};

// A stadium-shaped button 50 high; without an action it stands at half opacity.
PressFeedback* pill(const QString& label, bool primary, std::function<void()> onTap, const QString& key) {
  auto* body = new QWidget;
  // The radius of 25, used by the painter and by the press feedback below, is half this height and
  // makes the ends round. A new height needs both changed.
  body->setFixedHeight(50);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(14, 0, 14, 0);
  row->setSpacing(6);
  row->addStretch(1);
  const QColor text = primary ? AppTheme::colors().cream : AppTheme::colors().inkText;
  if (primary) row->addWidget(new LumoIcon(LumoGlyph::tickLight, 16, text), 0, Qt::AlignVCenter);
  auto* words = new StyledText(label, [text] { return AppType::style(600, 15.5, text, 1.2); });
  words->setShrinkToFit(true);
  row->addWidget(words, 0, Qt::AlignVCenter);
  row->addStretch(1);
  body->setAutoFillBackground(false);
  // Paints the background through an event filter, so a plain QWidget can be the body without a
  // paintEvent of its own. The body is the filter's parent and deletes it.
  struct Painter : QObject {
    bool primary;
    explicit Painter(bool p, QObject* parent) : QObject(parent), primary(p) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
      if (e->type() != QEvent::Paint) return false;
      auto* w = static_cast<QWidget*>(watched);
      QPainter p(w);
      p.setRenderHint(QPainter::Antialiasing);
      QPainterPath shape;
      shape.addRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 25, 25);
      p.fillPath(shape, primary ? QColor(30, 27, 22) : AppTheme::colors().surface);
      if (!primary) {
        p.setPen(QPen(kBeige, 1));
        p.drawPath(shape);
      }
      // False lets the body go on with its own paint event after the background is drawn.
      return false;
    }
  };
  body->installEventFilter(new Painter(primary, body));
  auto* press = new PressFeedback(body, PressKind::pill);
  press->setBorderRadius(25);
  press->setObjectName(key);
  press->setAccessibleName(label);
  // An empty function disables the press itself, not just its look. This is how the card switches
  // both pills off while it is busy.
  if (onTap) {
    press->setOnTap(std::move(onTap));
  } else {
    press->setEnabled(false);
    auto* half = new QGraphicsOpacityEffect(body);
    half->setOpacity(0.5);
    body->setGraphicsEffect(half);
  }
  return press;
}

// The lambda copies the colour, since callers pass temporaries that may be gone when the text asks
// for its style.
StyledText* line(const QString& text, const QColor& colour, double size = 13, int weight = 400) {
  return new StyledText(text, [colour, size, weight] { return AppType::style(weight, size, colour, 1.4); });
}

}  // namespace

// A key such as 2000-01-03 reads as "Mon, Jan 3" in US English. An empty key fails the parse too
// and stays empty.
QString ProposalCard::dayCaption(const QString& day) {
  const QDate date = QDate::fromString(day, Qt::ISODate);
  if (!date.isValid()) return day;
  // The interface language's own order of weekday, day and month.
  return formatDateSkeleton(WallTime(date), QStringLiteral("MMMEd"), uiTexts().localeName());
}

ProposalCard::ProposalCard(Options o, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("assistant-proposal"));
  const AppLocalizations& t = AppLocalizations::of(this);
  const QColor muted = AppTheme::colors().muted;
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 16);
  col->setSpacing(0);

  // Kept as a member because paintEvent tints exactly the height this widget ends up with.
  header_ = new QWidget;
  auto* head = new QHBoxLayout(header_);
  head->setContentsMargins(16, 9, 16, 9);
  head->setSpacing(6);
  head->addWidget(new LumoIcon(LumoGlyph::star4, 13, AppTheme::colors().accent));
  auto* needs = new StyledText(t.assistantNeedsApproval().toUpper(),
                               [] { return AppType::style(600, 11, AppTheme::colors().accent, 1.3, 1.32); });
  needs->setNoWrap(true);
  head->addWidget(needs, 1);
  col->addWidget(header_);

  // This layout has no parent yet. Its widgets become children of the card when the outer layout
  // takes it in at the end of the constructor.
  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 14, 16, 0);
  body->setSpacing(0);
  const AssistantProposal& p = o.proposal;
  auto* identity = new QHBoxLayout;
  identity->setSpacing(12);
  identity->addWidget(new IdentityBadge(p.housekeeper ? std::optional(InitialsAvatar::initialsOf(*p.housekeeper))
                                                       : std::nullopt),
                      0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  // Without a housekeeper the title is the headline. With one, the title goes on a second line,
  // unless it is empty or repeats the same name.
  names->addWidget(line(p.housekeeper.value_or(p.title), AppTheme::colors().inkText, 17, 600));
  if (p.housekeeper && !p.title.isEmpty() && p.title != *p.housekeeper) names->addWidget(line(p.title, muted));
  identity->addLayout(names, 1);
  body->addLayout(identity);
  if (!p.summary.isEmpty()) {
    body->addSpacing(10);
    body->addWidget(line(p.summary, muted));
  }
  const auto groups = p.byDay();
  // Runs on across the days: with three steps on the first day and two on the second, the second
  // day starts at 4.
  int number = 0;
  for (const auto& [day, steps] : groups) {
    // Captions tell days apart, so a single group gets none, and neither does a group whose key is
    // empty.
    if (!day.isEmpty() && groups.size() >= 2) {
      body->addSpacing(12);
      auto* caption = new StyledText(dayCaption(day), [] { return AppType::style(600, 12, QColor(150, 147, 138), 1.3, 0.6); });
      caption->setObjectName(QStringLiteral("proposal-day"));
      body->addWidget(caption);
    }
    for (const ProposalStep& step : steps) {
      ++number;
      auto* row = new QHBoxLayout;
      row->setContentsMargins(0, 5, 0, 5);
      row->setSpacing(0);
      auto* n = line(QString::number(number), QColor(150, 147, 138), 12, 600);
      // The fixed width keeps the step labels in one column whether the number has one digit or
      // two.
      n->setFixedWidth(26);
      row->addWidget(n, 0, Qt::AlignTop);
      auto* words = new QVBoxLayout;
      words->setSpacing(1);
      words->addWidget(line(step.label, step.movedUp ? kMovedUp : AppTheme::colors().inkText, 14.5, step.movedUp ? 600 : 500));
      if (step.detail && !step.detail->isEmpty()) words->addWidget(line(*step.detail, muted));
      row->addLayout(words, 1);
      if (step.movedUp) {
        auto* up = new LumoIcon(LumoGlyph::arrowUp, 16, kMovedUp);
        up->setObjectName(QStringLiteral("proposal-moved-up"));
        row->addWidget(up, 0, Qt::AlignTop);
      }
      body->addLayout(row);
    }
  }
  if (!p.skipped.isEmpty()) {
    body->addSpacing(6);
    body->addWidget(line(t.assistantActionSkipped(p.skipped.join(QStringLiteral(", "))), kAmberLine));
  }
  if (!p.off.isEmpty()) {
    body->addSpacing(6);
    body->addWidget(line(t.assistantActionOff(p.off.join(QStringLiteral(", "))), kAmberLine));
  }
  body->addSpacing(12);
  // An applied proposal gets no buttons, so it cannot be approved a second time from this card.
  if (o.applied) {
    auto* done = new QHBoxLayout;
    done->setSpacing(8);
    done->addWidget(new LumoIcon(LumoGlyph::checkCircle, 18, kMovedUp));
    auto* doneText = line(t.assistantActionDone(), kMovedUp, 14, 600);
    doneText->setObjectName(QStringLiteral("assistant-proposal-done"));
    done->addWidget(doneText, 1);
    body->addLayout(done);
  } else {
    auto* note = new QHBoxLayout;
    note->setSpacing(6);
    note->addWidget(new LumoIcon(LumoGlyph::lock, 14, muted), 0, Qt::AlignTop);
    note->addWidget(line(t.assistantProposalNote(), muted), 1);
    body->addLayout(note);
    body->addSpacing(14);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // While busy, both pills get an empty function and so cannot start another change. The stretch
    // factors share the row 10 to 13: of 230 free pixels Cancel gets 100 and Approve 130, as far
    // as their minimum widths allow.
    buttons->addWidget(pill(t.commonCancel(), false, o.busy ? nullptr : o.onCancel, QStringLiteral("assistant-cancel")), 10);
    buttons->addWidget(pill(t.assistantApprove(), true, o.busy ? nullptr : o.onApprove, QStringLiteral("assistant-approve")), 13);
    body->addLayout(buttons);
  }
  col->addLayout(body);
}

// Paints from back to front; the child widgets appear on top, as Qt draws them after their parent.
void ProposalCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel of inset keeps the outline, one pixel wide and centred on the path, inside the
  // widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath card;
  card.addRoundedRect(box, 22, 22);
  for (int i = 3; i >= 1; --i) {
    QPainterPath shadow;
    shadow.addRoundedRect(box.translated(0, 2).adjusted(-i, -i, i, i), 22 + i, 22 + i);
    p.fillPath(shadow, QColor(120, 90, 40, 7));
  }
  p.fillPath(card, AppTheme::colors().surface);
  // The clip holds the square header strip inside the rounded corners. It is lifted before the
  // outline, whose outer half it would cut away.
  p.save();
  p.setClipPath(card);
  const QRectF head(0, 0, width(), header_->height());
  p.fillRect(head, kWarmTint);
  // The bottom of a QRectF is its top plus its height, so below a header 34 high this line fills
  // 34 to 35, right under the tint.
  p.fillRect(QRectF(0, head.bottom(), width(), 1), AppTheme::alpha(kBeige, 0.8));
  p.restore();
  p.setPen(QPen(kBeige, 1));
  p.drawPath(card);
}

}  // namespace app
