/*
 * Builds sample screens from the shared interface pieces, filled with fixed data: a desktop shell,
 * a phone shell and a single page of states. Small helpers make rows and scrolling pages, and the
 * shells receive functions that build those pages instead of finished widgets. In the phone shell
 * each built page is also tied to a scroll tracker, whose offset drives the height of the top bar.
 * The public builders wrap their result in a RenderLiteScope with an object name, and scrollOf
 * later finds the phone shell inside such a scope by name.
 */
#include "tests/app/core/ui/gallery.h"

#include "app/core/theme/app_theme.h"
#include "app/core/ui/behaviour/beside_or_under.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/buttons/refresh_square.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/glyphs/brand_marks.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/shell/desktop_shell.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/render_lite.h"
#include "app/core/ui/shell/shell_chrome.h"
#include "app/core/ui/shell/shown_tab.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/timeout.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace app;

namespace gallery {

namespace {

// The style is passed as a function and not as a finished value, so a caller's lambda reads the
// theme when it is called, not when the page is put together.
QWidget* text(const QString& t, StyledText::StyleFn style = [] { return AppType::bodyMedium(); }) {
  return new StyledText(t, std::move(style));
}

QWidget* row(const QString& title, const QString& line) {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  // No margins of its own: the card or list around the row decides the spacing.
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  l->addWidget(text(title, [] { return AppType::style(600, 15); }));
  l->addWidget(text(line, [] { return AppType::bodySmall(); }));
  return w;
}

// Takes ownership of the given widget and returns a scroll area without a parent, which the caller
// has to place.
QScrollArea* scrolling(QWidget* inner) {
  auto* s = new QScrollArea;
  s->setFrameShape(QFrame::NoFrame);
  // Lets the content follow the width of the viewport, so text wraps instead of running out
  // sideways; with the horizontal bar off there would be no bar to reach it.
  s->setWidgetResizable(true);
  s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  s->viewport()->setAutoFillBackground(false);
  inner->setAutoFillBackground(false);
  s->setWidget(inner);
  return s;
}

// A page of section cards, long enough to scroll.
QWidget* cardsPage(const QString& label, int cards, int top = 0) {
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  // The extra top inset lets the first lines start below a bar that covers the page; the wide foot
  // keeps the last card clear of a bar at the bottom.
  column->setContentsMargins(16, 16 + top, 16, 96);
  column->setSpacing(12);
  column->addWidget(new SectionLabel(label, QStringLiteral("See all"), [] {}));
  for (int i = 0; i < cards; ++i) {
    auto* body = new QWidget;
    auto* l = new QVBoxLayout(body);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    l->addWidget(row(QStringLiteral("Flat %1 · Harbour View").arg(i + 1), QStringLiteral("Checkout 10:00 · 2 beds · linen set B")));
    l->addWidget(new BesideOrUnder(text(QStringLiteral("Ana · Joe")), text(QStringLiteral("Due 14:00"), [] {
                                     return AppType::style(600, 13, AppTheme::colors().accent);
                                   })));
    // Only the first card gets a heading, so both forms of the card appear on one page.
    column->addWidget(new SectionCard(body, i == 0 ? std::optional<QString>(QStringLiteral("Right now")) : std::nullopt,
                                      nullptr, [] {}, 18));
  }
  // The content is stretched to the viewport when the page is short; this takes up the spare
  // height so the cards keep theirs.
  column->addStretch(1);
  return scrolling(inner);
}

QWidget* statesPage() {
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(16, 16, 16, 96);
  column->setSpacing(16);
  // Sets a floor for the height and hands the same widget back, so it can be used inside
  // addWidget. In a scrolling column nothing else would give these states the room of a full page.
  auto boxed = [](QWidget* w, int h) {
    w->setMinimumHeight(h);
    return w;
  };
  column->addWidget(boxed(new AppEmptyState(QStringLiteral("No flats today"), QStringLiteral("Flats you add show here."),
                                            LumoGlyph::flat, new StateActionButton(QStringLiteral("Add a flat"), [] {}, LumoGlyph::plus)),
                          380));
  // The exceptions here are only made and passed along, never thrown; they give the error views
  // something to work from.
  column->addWidget(boxed(new AppErrorState(QStringLiteral("That didn't load"), [] {},
                                            std::make_exception_ptr(std::runtime_error("SocketException: Connection refused"))),
                          480));
  column->addWidget(new InlineRetry(QStringLiteral("Couldn't load the rota"), [] {},
                                    std::make_exception_ptr(std::runtime_error("Failed host lookup"))));
  column->addWidget(new SkeletonRows(3));
  column->addWidget(new SkeletonCard(76));
  column->addWidget(new SkeletonClockCard);
  auto* busy = new QWidget;
  auto* bl = new QHBoxLayout(busy);
  PatientBusyOptions o;
  o.verb = BusyVerb::save;
  bl->addWidget(new PatientBusy(o));
  // The refresh task ends at once, so pressing the button never leaves it waiting on real work.
  bl->addWidget(new RefreshSquare([]() -> QCoro::Task<void> { co_return; }, QStringLiteral("board-refresh"),
                                  &AppLocalizations::commonRefresh, LumoGlyph::refreshArc, RefreshSquareLook::square,
                                  AppTheme::colors().accent));
  bl->addStretch(1);
  column->addWidget(busy);
  column->addWidget(makeFeedbackCard(FeedbackKind::success, {}, {QStringLiteral("Saved"), std::nullopt},
                                     FeedbackAction{QStringLiteral("Undo"), [] {}}));
  column->addWidget(makeFeedbackCard(FeedbackKind::error, {}, {QStringLiteral("Couldn't save"), QStringLiteral("Check your signal.")},
                                     FeedbackAction{QStringLiteral("Try again"), [] {}}));
  column->addWidget(makeFeedbackCard(FeedbackKind::info, {}, {QStringLiteral("Synced"), QStringLiteral("3 new flats")}, std::nullopt));
  column->addWidget(new NoticeRow(QStringLiteral("Not saved yet."), QStringLiteral("Your ticks will send when you're back online.")));
  column->addWidget(new PlanningAheadBanner(QStringLiteral("You're planning ahead: Thursday 14 March.")));
  column->addWidget(new FlatNotesBlock(QStringLiteral("Key safe code 4821. Spare linen in the hall cupboard.")));
  column->addWidget(new ZoneNote(QStringLiteral("America/New_York")));
  column->addStretch(1);
  return scrolling(new PageWidth(inner, 520.0, true));
}

QWidget* iconsPage() {
  auto* inner = new QWidget;
  auto* grid = new QGridLayout(inner);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setSpacing(14);
  const int columns = 12;
  // Goes through the glyphs by number, so a new one shows up without a change here. This relies on
  // the values running from 0 to the count less one without gaps.
  for (int g = 0; g < lumoGlyphCount(); ++g) {
    auto* icon = new LumoIcon(LumoGlyph(g), 24, AppTheme::colors().inkText);
    icon->setToolTip(toString(LumoGlyph(g)));
    // Fills row by row: glyph 25 lands in row 2, column 1.
    grid->addWidget(icon, g / columns, g % columns);
  }
  // The stretch goes to a row past the last icon, which keeps the icons together at the top. With
  // 25 glyphs the last one is in row 2 and row 3 stretches.
  grid->setRowStretch(lumoGlyphCount() / columns + 1, 1);
  return scrolling(inner);
}

// A list whose rows open their details in the split page's card.
QWidget* flatsPage() {
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(8);
  for (int i = 0; i < 12; ++i) {
    // Labels count from one and the floors repeat from 1 to 4, so index 5 is Flat 6 on floor 2.
    auto* r = new PressFeedback(row(QStringLiteral("Flat %1").arg(i + 1), QStringLiteral("Harbour View, floor %1").arg(i % 4 + 1)),
                                PressKind::row);
    // Object names count from zero, unlike the labels: flat-row-0 is the row that reads Flat 1.
    r->setObjectName(QStringLiteral("flat-row-%1").arg(i));
    r->setBorderRadius(12);
    // Each tap builds a new detail page and passes the row's index as its key. The row keeps this
    // callback itself, so the captured pointer is valid whenever it runs.
    r->setOnTap([r, i] {
      auto* detail = cardsPage(QStringLiteral("Flat %1").arg(i + 1), 3);
      pushDetail(r, new PushedPage(namedTitle(QStringLiteral("Flat %1").arg(i + 1)), detail), QString::number(i));
    });
    column->addWidget(r);
  }
  column->addStretch(1);
  auto* list = scrolling(inner);
  return new DetailHost(list, LumoGlyph::flat, QStringLiteral("Choose a flat to see its day."));
}

}  // namespace

QWidget* desktopShell(int tabs) {
  std::vector<ShellDestination> destinations;
  std::vector<SidebarRow> rows;
  std::vector<SidebarGroup> groups;
  struct Sample {
    const char* id;
    const char* label;
    LumoGlyph glyph;
    int badge;
  };
  const Sample samples[] = {
      {"today", "Today", LumoGlyph::home, 0},         {"flats", "Flats", LumoGlyph::flat, 3},
      {"states", "States", LumoGlyph::dashboard, 0},  {"icons", "Icons", LumoGlyph::sparkle, 0},
      {"tasks", "Tasks", LumoGlyph::tasks, 2},        {"chat", "Chat", LumoGlyph::chat, 5},
      {"people", "People", LumoGlyph::peopleTwo, 0},  {"stock", "Stock", LumoGlyph::stock, 0},
      {"reports", "Reports", LumoGlyph::reportDoc, 1},
  };
  SidebarGroup team{QStringLiteral("team"), QStringLiteral("Team"), {}};
  // Asking for more tabs than there are samples gives all nine, not an error.
  for (int i = 0; i < tabs && i < int(std::size(samples)); ++i) {
    const Sample& s = samples[i];
    const QString id = QString::fromLatin1(s.id);
    const QString label = QString::fromLatin1(s.label);
    std::function<QWidget*()> screen;
    // The page is chosen by id, so renaming an id in the table above quietly turns its page into
    // plain cards.
    if (id == QLatin1String("flats")) screen = flatsPage;
    else if (id == QLatin1String("states")) screen = statesPage;
    else if (id == QLatin1String("icons")) screen = iconsPage;
    else screen = [label] { return cardsPage(label, 8); };
    destinations.push_back({id, namedTitle(label), screen, false, i < 2});
    SidebarRow r{id, s.glyph, label, s.badge, {}};
    // The first four samples become plain rows and the rest go to the Team group: nine tabs give
    // four and five.
    if (i < 4) rows.push_back(r);
    else team.rows.push_back(r);
  }
  // With four tabs or fewer the group has no rows and is left out, so no bare heading appears.
  if (!team.rows.empty()) groups.push_back(team);
  auto* header = new QWidget;
  auto* hl = new QHBoxLayout(header);
  hl->setContentsMargins(20, 22, 20, 14);
  hl->addWidget(new PobiIcon(28));
  hl->addSpacing(10);
  hl->addWidget(new PobiWordmark(18));
  hl->addStretch(1);
  // The sample owner answers every choice at once.
  auto holder = std::make_shared<QPointer<DesktopShell>>();
  // The callback needs the shell, which does not exist while its own constructor arguments are
  // made. It therefore captures a shared holder that is filled right after construction.
  auto* shell = new DesktopShell(rows, groups, destinations, QStringLiteral("today"),
                                 [holder](QString id) {
                                   // The holder is empty until the shell is built and turns null
                                   // when the shell is deleted; a choice at either time is
                                   // ignored.
                                   if (*holder) (*holder)->setSelected(id);
                                 },
                                 header, nullptr, nullptr);
  *holder = shell;
  auto* scope = new RenderLiteScope(shell, nullptr);
  scope->setObjectName(QStringLiteral("gallery-desktop"));
  return scope;
}

namespace {

// A phone shell: tabs run behind both bars.
class PhoneShell : public QWidget {
 public:
  explicit PhoneShell(int tabs) {
    setObjectName(QStringLiteral("phone-shell"));
    setAutoFillBackground(true);
    std::vector<PobiNavItem> items;
    const PobiNavItem all[] = {{0, LumoGlyph::home, QStringLiteral("Today")},
                               {2, LumoGlyph::flat, QStringLiteral("Flats")},
                               {0, LumoGlyph::timesheets, QStringLiteral("Hours")},
                               {5, LumoGlyph::chat, QStringLiteral("Chat")},
                               {0, LumoGlyph::more, QStringLiteral("More")}};
    // Takes tabs from the front of the table and stops at five, however many are asked for.
    for (int i = 0; i < tabs && i < 5; ++i) items.push_back(all[i]);
    PobiGlassAppBar::Options options;
    options.title = namedTitle(QStringLiteral("Today"));
    options.tracksScroll = true;
    // The bar has to exist before the stack: its height is read just below, and the page builders
    // use it too.
    bar_ = new PobiGlassAppBar(options);
    const double top = bar_->preferredHeight();
    std::vector<LazyIndexedStack::Builder> builders;
    for (int i = 0; i < int(items.size()); ++i) {
      const QString label = items[i].label;
      // The top inset is copied, since it is local to this constructor and a tab may be built much
      // later.
      builders.push_back([this, i, label, top] {
        QWidget* page = i == 1 ? statesPage() : cardsPage(label, 10, int(top));
        if (auto* s = qobject_cast<QScrollArea*>(page)) {
          // Stays null until the first tab has been built, and scrollOf passes that null on.
          if (i == 0) first_ = s;
          // The tracker gets a function for the bar's height, so it can ask for the current value
          // instead of keeping one from construction.
          tracker_.wrap(i, s, [this] { return bar_->preferredHeight(); });
        }
        return page;
      });
    }
    stack_ = new LazyIndexedStack(builders, 0, this);
    // The bar was made without a parent; from here on the shell owns it and it is drawn within the
    // shell.
    bar_->setParent(this);
    bottom_ = new PobiBottomBar(items, 0, [this](int i) { select(i); }, this);
    QObject::connect(&tracker_, &TopBarScrollTracker::offsetChanged, this, [this](double o) {
      // The offset goes first, because placeBars reads the drawn height that follows from it. In
      // the other order the bar would lag one scroll step behind.
      bar_->setScrollOffset(o);
      placeBars();
    });
  }
  QScrollArea* first_ = nullptr;

 protected:
  // The pages get the whole area and the bars are laid over it, which is why the pages carry
  // insets of their own.
  void resizeEvent(QResizeEvent*) override {
    stack_->setGeometry(rect());
    placeBars();
  }

 private:
  // The stack switches first, so a page built by that switch is already wrapped by the tracker
  // when the tracker is told to select it.
  void select(int i) {
    stack_->setIndex(i);
    bottom_->setIndex(i);
    tracker_.select(i);
  }
  void placeBars() {
    // Rounds up so that a height such as 56.4 is not cut off at 56, and never goes below one
    // pixel, so the bar keeps a real rectangle when it draws nothing.
    bar_->setGeometry(0, 0, width(), int(std::ceil(std::max(1.0, bar_->drawnHeight()))));
    bar_->raise();
    // The frame has fractional edges; the aligned rectangle is the smallest whole-pixel one that
    // contains it, so no edge is clipped.
    bottom_->setGeometry(PobiBottomBar::frameIn(rect()).toAlignedRect());
    bottom_->raise();
  }
  // These three are child widgets and are deleted with the shell as their parent. The tracker is a
  // plain member, so it is destroyed before they are.
  PobiGlassAppBar* bar_;
  LazyIndexedStack* stack_;
  PobiBottomBar* bottom_;
  TopBarScrollTracker tracker_;
};

}  // namespace

QWidget* phoneShell(int tabs) {
  auto* scope = new RenderLiteScope(new PhoneShell(tabs), nullptr);
  scope->setObjectName(QStringLiteral("gallery-phone"));
  return scope;
}

// Expects a widget that contains the phone shell, such as the result of phoneShell(), since the
// search covers children only. Returns null when there is no shell inside or its first tab has not
// been built.
QAbstractScrollArea* scrollOf(QWidget* phone) {
  auto* shell = phone->findChild<QWidget*>(QStringLiteral("phone-shell"));
  // The cast is unchecked and rests on the object name alone, so no other widget may be called
  // phone-shell.
  return shell ? static_cast<PhoneShell*>(shell)->first_ : nullptr;
}

QWidget* allViews() {
  auto* scope = new RenderLiteScope(statesPage(), nullptr);
  scope->setObjectName(QStringLiteral("gallery-views"));
  // There is no shell under this page to paint a background, so the scope fills its own.
  scope->setAutoFillBackground(true);
  return scope;
}

}  // namespace gallery
