/*
 * Draws an organisation's milestones as a settings card and as a full list with rules, and words
 * the home row about one reached lately. SettingsMilestones watches the data and builds a new
 * MilestonesCard on each render, handing it two callbacks: one opens the share sheet for a reached
 * milestone, the other pushes the full list. The card and the list are plain views of the
 * OrgMilestones they are given and do not watch for changes. Sharing needs the organisation's
 * name, which currentOrgName() finds through the same watch scope, so the rows become tappable
 * once it is known.
 */
#include "app/features/pride/ui/milestone_cards.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/pride/logic/pride_wording.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/widgets/pride/pride_glyphs.h"
#include "app/features/pride/ui/badge_mark.h"
#include "app/features/pride/ui/months/month_share_card.h"
#include "app/features/pride/ui/pride_pieces.h"
#include "app/features/pride/ui/share_cards.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// The same badge kind is passed for every milestone, so it is the glyph that tells them apart;
// earned chooses between the reached and the open look.
BadgeMark* markOf(MilestoneKind kind, bool earned) {
  return new BadgeMark(BadgeKind::firstWeek, 28, earned, milestone_kinds::glyph(kind), QStringLiteral("milestone-mark"));
}

}  // namespace

// Stacks the header with the count, the next milestone if there is one, and a row for each reached
// one. The widget only reads m while it is being built, so whatever a callback needs later must be
// copied.
MilestonesCard::MilestonesCard(const OrgMilestones& m, std::function<void(OrgMilestone)> onShare,
                               std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("settings-milestones"));
  const AppLocalizations& t = uiTexts(this);
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(16, 6, 16, 8);
  col->setSpacing(0);

  auto* head = new QWidget;
  auto* h = new QHBoxLayout(head);
  h->setContentsMargins(0, 8, 0, 8);
  h->addWidget(new StyledText(t.prideMilestonesTitle(), [] { return AppType::titleSmall(); }), 1);
  h->addWidget(new StyledText(t.prideMilestonesReached(int(m.reached.size())),
                              [] { return pride_pieces::figures(AppType::style(500, 13, AppTheme::colors().muted)); }),
               0, Qt::AlignVCenter);
  auto* headPress = new PressFeedback(head, PressKind::row);
  headPress->setObjectName(QStringLiteral("milestones-count"));
  // The header and the next milestone share onOpen, so both lead to the full list.
  headPress->setOnTap(onOpen);
  col->addWidget(headPress);

  // With no next milestone the whole block is left out, together with the gap below it, and the
  // rows follow the header directly.
  if (const auto next = m.next()) {
    auto* well = new QWidget;
    auto* w = new QVBoxLayout(well);
    w->setContentsMargins(14, 12, 14, 12);
    w->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(markOf(*next, false), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(new StyledText(t.prideNext().toUpper(), [] { return AppType::eyebrow(); }));
    names->addWidget(new StyledText(milestoneName(t, *next), [] { return AppType::style(600, 15, AppTheme::colors().inkText); }));
    top->addLayout(names, 1);
    w->addLayout(top);
    // The bar and the text under it both come from m for the same kind: fractionOf() gives the
    // filled part, stepOf() the progress put into words.
    auto* bar = new PrideBar(m.fractionOf(*next), 0, 6);
    bar->setObjectName(QStringLiteral("milestone-next-bar"));
    w->addWidget(bar);
    auto* progress = new StyledText(milestoneProgress(t, *next, m.stepOf(*next)),
                                    [] { return pride_pieces::figures(AppType::bodySmall()); });
    progress->setObjectName(QStringLiteral("milestone-progress"));
    w->addWidget(progress);
    // A plain QWidget does not paint its palette colour by itself; without this flag the Window
    // colour set below would not show.
    well->setAutoFillBackground(true);
    QPalette pal = well->palette();
    pal.setColor(QPalette::Window, AppTheme::colors().paneSand);
    well->setPalette(pal);
    auto* press = new PressFeedback(well, PressKind::card);
    press->setBorderRadius(14);
    press->setObjectName(QStringLiteral("milestone-next"));
    press->setOnTap(onOpen);
    col->addWidget(press);
    col->addSpacing(6);
  }

  for (int i = 0; i < m.reached.size(); ++i) {
    // A copy, because the tap callback outlives this constructor while m is only borrowed.
    const OrgMilestone reached = m.reached[i];
    // Lines go between rows only: three reached milestones get two of them.
    if (i > 0) col->addWidget(pride_pieces::hairline());
    auto* row = new QWidget;
    row->setMinimumHeight(52);
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(0, 8, 0, 8);
    r->setSpacing(12);
    r->addWidget(markOf(reached.milestone, true), 0, Qt::AlignVCenter);
    auto* name = new StyledText(milestoneName(t, reached.milestone), [] { return AppType::style(500, 15, AppTheme::colors().inkText); });
    r->addWidget(name, 1, Qt::AlignVCenter);
    r->addWidget(new StyledText(milestoneDate(t, reached.reachedOn), [] { return pride_pieces::figures(AppType::bodySmall()); }), 0,
                 Qt::AlignVCenter);
    auto* press = new PressFeedback(row, PressKind::row);
    // The kind's wire name makes the object name differ from row to row and keeps it independent
    // of the language.
    press->setObjectName(QStringLiteral("milestone-row-") + milestone_kinds::wireName(reached.milestone));
    // An empty onShare leaves the row without a tap handler; it still shows its name and day.
    if (onShare) press->setOnTap([onShare, reached] { onShare(reached); });
    col->addWidget(press);
  }
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new FrameCardShell(body));
}

// Lists every kind in the order of milestone_kinds::all(), reached or not, each with the rule for
// reaching it. It is a snapshot: a milestone reached while the page is open does not appear until
// the page is opened again.
MilestoneSetList::MilestoneSetList(const OrgMilestones& m, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("milestone-set"));
  const AppLocalizations& t = uiTexts(this);
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(16, 4, 16, 4);
  col->setSpacing(0);
  const QList<MilestoneKind> kinds = milestone_kinds::all();
  for (int i = 0; i < kinds.size(); ++i) {
    const MilestoneKind k = kinds[i];
    if (i > 0) col->addWidget(pride_pieces::hairline());
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("milestone-set-") + milestone_kinds::wireName(k));
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(0, 10, 0, 10);
    r->setSpacing(12);
    // Aligned to the top so that the mark stays beside the name when the rule below it wraps onto
    // more lines.
    r->addWidget(markOf(k, m.isReached(k)), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new StyledText(milestoneName(t, k), [] { return AppType::style(500, 15, AppTheme::colors().inkText); }));
    texts->addWidget(new StyledText(milestoneRule(t, k), [] { return AppType::bodySmall(); }));
    r->addLayout(texts, 1);
    col->addWidget(row);
  }
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(16, 12, 16, 40);
  v->addWidget(new FrameCardShell(body));
  // Takes up the spare height, so a list shorter than the page keeps its card at the top instead
  // of stretching it.
  v->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the content follow the viewport's width; without it the inner widget would keep its own
  // size and the card would not fill the page.
  scroll->setWidgetResizable(true);
  scroll->setWidget(inner);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
}

// The milestones come by value because the caller's tap callback may be gone before the page
// closes. The title is passed as a member pointer, which leaves the choice of language to
// pushPage().
QCoro::Task<void> openMilestoneSet(QWidget* context, OrgMilestones milestones) {
  auto* page = new MilestoneSetList(milestones);
  co_await pushPage(context, page, &AppLocalizations::prideMilestoneSetTitle);
}

// Both providers are watched before the first return, so a caller's render depends on each of them
// even while the profile is still missing.
std::optional<QString> currentOrgName(pobi::WatchScope& watch) {
  const auto profile = watch.watch(profileProvider);
  const auto memberships = watch.watch(myMembershipsProvider);
  if (!profile.valueOrNull() || !*profile.valueOrNull()) return std::nullopt;
  const QString org = (*profile.valueOrNull())->orgId();
  // The name comes from the membership whose orgId equals the profile's. Memberships not yet
  // loaded, or none that matches, give none, and callers must then do without a name.
  if (const QList<OrgMembership>* list = memberships.valueOrNull())
    for (const OrgMembership& m : *list)
      if (m.orgId == org) return m.name;
  return std::nullopt;
}

// Takes the name and the milestone by value, since callers start it from a tap and do not wait for
// it. The file name depends on the kind alone, not on the organisation.
QCoro::Task<void> showMilestoneShare(QWidget* context, pobi::ProviderContainer& container, OrgMilestone milestone,
                                     QString orgName) {
  auto showing = showShareCardSheet(context, container, new MilestoneShareCard(orgName, milestone),
                                    milestoneShareFileName(milestone.milestone), uiTexts(context).prideShareMilestoneTitle());
  co_await std::move(showing);
}

// Uses the long name because it has to read as part of a sentence; the settings rows use the
// shorter milestoneName().
QString homeMilestoneTitle(const AppLocalizations& t, const QString& orgName, MilestoneKind kind) {
  return t.homeMilestoneReached(orgName, milestoneLongName(t, kind));
}

// Only the day is formatted here, without a year and in the locale's own words; the rest of the
// line is translated text.
QString homeMilestoneLineOf(const AppLocalizations& t, const OrgMilestone& milestone) {
  return t.homeMilestoneLine(formatWallPattern(WallTime(milestone.reachedOn), QStringLiteral("EEE d MMM"), t.localeName()));
}

SettingsMilestones::SettingsMilestones(pobi::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settings-milestones-block"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, container, [this] { render(); });
  // Comes after column_ and watch_ are assigned, as render() uses both.
  watch_->rebuildNow();
}

void SettingsMilestones::render() {
  pride_pieces::clearColumn(column_);
  // While pride is off, a default value stands in and orgMilestonesProvider is not watched at all.
  // It holds nothing, so the test below hides the block just as it does while loading.
  const auto milestones = prideIsOn(*watch_) ? watch_->watch(orgMilestonesProvider) : pobi::AsyncValue<std::optional<OrgMilestones>>{};
  if (!milestones.valueOrNull() || !*milestones.valueOrNull()) {
    setVisible(false);
    return;
  }
  setVisible(true);
  // Copied out of the async value, because the open callback keeps it beyond this render.
  const OrgMilestones m = **milestones.valueOrNull();
  QPointer<SettingsMilestones> self(this);
  // The picture names the organisation: until its name is known the rows only show.
  std::function<void(OrgMilestone)> share;
  // The name is captured as it is now. As currentOrgName() watches its sources, a name that
  // arrives later renders again and gives the rows their tap.
  if (const std::optional<QString> org = currentOrgName(*watch_))
    share = [self, name = *org](OrgMilestone reached) {
      if (self) (void)showMilestoneShare(self, self->watch_->container(), reached, name);
    };
  // An empty share goes through unchanged, and the card then leaves its rows without a tap;
  // opening the full list works either way.
  column_->addWidget(new MilestonesCard(m, share, [self, m] {
    if (self) (void)openMilestoneSet(self, m);
  }));
}

}  // namespace app
