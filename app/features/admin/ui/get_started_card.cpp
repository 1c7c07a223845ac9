/*
 * Builds the home's first steps card once from its Inputs and then leaves it as it is: nothing
 * here watches for changes, so new progress needs a new card. The constructor lays out a head row
 * and then one row per step, asking openerOf for each step's action. That action decides whether
 * the row can be tapped, and the step that is next also gets the pill. All state stays with the
 * caller, which hears of taps only through the callbacks.
 */
#include "app/features/admin/ui/get_started_card.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

// A 24-point circle: filled dark with a tick when done, outlined otherwise.
class StepDot : public QWidget {
 public:
  explicit StepDot(bool done) : done_(done) { setFixedSize(24, 24); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    // The inset of 1 on each side turns the 24-point square into 22 by 22, so the corner radius of
    // 11 draws a full circle. Change the size, the inset and the radius together.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (done_) {
      fillRounded(p, r, 11, c.ink);
      LumoIcon::paint(p, r, LumoGlyph::tick, c.onInk, 14);
    } else {
      strokeRounded(p, r, 11, c.strongHairline, 1.5);
    }
  }

 private:
  bool done_;
};

}  // namespace

GetStartedCard::GetStartedCard(Inputs in, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("get-started"));
  const auto& t = uiTexts(this);
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  auto* headRow = new QWidget;
  auto* head = new QHBoxLayout(headRow);
  head->setContentsMargins(0, 0, 0, 0);
  head->setSpacing(10);
  auto* title = new StyledText(t.startTitle(), [] { return AppType::style(600, 17, AppTheme::colors().inkText); });
  head->addWidget(title, 1, Qt::AlignVCenter);
  // The 3 is the number of steps in the loop below; a step added there must be counted here too.
  auto* progress = new StyledText(t.startDoneCount(in.progress.count(), 3), [] { return AppType::style(500, 13, AppTheme::colors().muted); });
  progress->setObjectName(QStringLiteral("start-progress"));
  head->addWidget(progress, 0, Qt::AlignVCenter);
  // The cross sits inside the head row, which is itself wrapped in a press area below: the cross
  // runs onHide, the rest of the row onOpenPage.
  auto* cross = new PressFeedback(new LumoIcon(LumoGlyph::close, 16, AppTheme::colors().muted), PressKind::pill);
  cross->setObjectName(QStringLiteral("start-hide"));
  cross->setAccessibleName(t.chatHideConfirm());
  cross->setOnTap(in.onHide);
  head->addWidget(cross, 0, Qt::AlignVCenter);
  headRow->setAccessibleName(t.startTitle());
  auto* headPress = new PressFeedback(headRow, PressKind::row);
  headPress->setObjectName(QStringLiteral("start-open-page"));
  headPress->setOnTap(in.onOpenPage);
  v->addWidget(headPress);
  v->addSpacing(6);

  // Empty when no step is left to suggest; the comparisons with it below are then false for every
  // row, so no row gets the pill.
  const std::optional<StartStep> next = in.progress.next();
  for (StartStep step : {StartStep::places, StartStep::invite, StartStep::planDay}) {
    const bool done = in.progress.isDone(step);
    // Both a missing openerOf and a step without a screen end as an empty function, so the checks
    // below need only test open.
    const std::function<void()> open = in.openerOf ? in.openerOf(step) : std::function<void()>();
    auto* row = new QWidget;
    row->setMinimumHeight(44);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(12);
    h->addWidget(new StepDot(done), 0, Qt::AlignVCenter);
    // With places done and invite next, the three rows get the weights 550, 600 and 400. Done is
    // tested first, so a finished step keeps 550.
    const int weight = done ? 550 : (next == step ? 600 : 400);
    auto* words = new StyledText(startTitleOf(step, t), [done, weight] {
      return AppType::style(weight, 15, done ? AppTheme::colors().muted : AppTheme::colors().inkText);
    });
    h->addWidget(words, 1, Qt::AlignVCenter);
    if (next == step && open) {
      auto* pill = new InkPillButton({.glyph = LumoGlyph::arrowGo, .label = t.startDoItNow(), .onTap = open, .height = 36});
      pill->setObjectName(QStringLiteral("start-do-it-now"));
      h->addWidget(pill, 0, Qt::AlignVCenter);
    }
    row->setAccessibleName(startTitleOf(step, t) + (done ? QStringLiteral(" ✓") : QString()));
    // The outermost widget takes the step's key as its object name, whether that is the bare row
    // or the press area around it, so a lookup by key finds the row in both cases.
    QWidget* shown = row;
    if (open) {
      auto* press = new PressFeedback(row, PressKind::row);
      press->setOnTap(open);
      shown = press;
    }
    shown->setObjectName(startKeyOf(step));
    v->addWidget(shown);
  }
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new SectionCard(body, std::nullopt, nullptr, {}, 16));
}

}  // namespace app
