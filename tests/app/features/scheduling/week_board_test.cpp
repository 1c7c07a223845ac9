// The managers' week board over fixed provider answers: what the phone and the desktop show of a
// week, that a changed shift rebuilds only its day, that each week is read once, and how it looks.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/theme/schedule_look.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/media/media_cache.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/features/scheduling/ui/admin_schedule_screen.h"
#include "app/features/scheduling/ui/admin_time_off_screen.h"
#include "app/features/scheduling/ui/daily_note_sheet.h"
#include "app/features/scheduling/ui/planned_shift_sheet.h"
#include "app/features/scheduling/ui/schedule_month_screen.h"
#include "app/features/scheduling/ui/week_filter_sheet.h"
#include "app/features/scheduling/ui/week_totals_sheet.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/device/device.h"
#include "platform/prefs/prefs.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/app/features/scheduling/scheduling_test_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"

#include <QJsonDocument>
#include "tests/support/screenshots.h"
#include "tests/support/window_checks.h"

#include <QAccessible>
#include <QBuffer>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QJsonObject>
#include <QTest>
#include <QTemporaryDir>

#include <climits>

#include <gtest/gtest.h>

namespace {

using namespace app;
using schedtest::at;
using schedtest::planned;

const QDate kMonday(2026, 3, 2);

ProfilesById team();

struct Answers {
  ProfilesById people = team();
  QList<PlannedShift> week;
  QList<Unavailability> away;
  QList<SwapRequest> swaps;
  QHash<QDate, int> reads;
  QHash<QDate, DailyNote> notes;
  QHash<QDate, QList<Shift>> clocked;  // by the organisation's day
  QString orgZone = QStringLiteral("Europe/London");
};

QCoro::Task<QList<PlannedShift>> weekOf(Answers* a, QDate monday) {
  ++a->reads[monday];
  co_return monday == kMonday ? a->week : QList<PlannedShift>{};
}
QCoro::Task<QList<Unavailability>> awayOf(Answers* a, QDate monday) {
  co_return monday == kMonday ? a->away : QList<Unavailability>{};
}
QCoro::Task<QList<Unavailability>> waitingOf(Answers* a) {
  QList<Unavailability> waiting;
  for (const Unavailability& u : a->away)
    if (u.status == RequestStatus::requested) waiting << u;
  co_return waiting;
}
QCoro::Task<QList<Unavailability>> noneDecided() { co_return QList<Unavailability>{}; }
ProfilesById team() {
  QList<Profile> people;
  for (const auto& [id, name] : {std::pair{"m1", "Mara Lind"}, {"w1", "Hana Novak"}, {"w2", "Harry Cole"},
                                 {"w3", "Iris Bell"}})
    people << Profile::fromJson({{"id", id}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", name}});
  return ProfilesById(people);
}
QCoro::Task<ProfilesById> membersOf(Answers* a) {
  ProfilesById people = a->people;  // a copy: the answer is moved out
  co_return people;
}
QCoro::Task<QList<Shift>> clockInsOf(Answers* a, QDate day) {
  QList<Shift> list = a->clocked.value(day);  // a copy: the answer is moved out
  co_return list;
}
QCoro::Task<QList<SwapRequest>> swapsOf(Answers* a) {
  QList<SwapRequest> swaps = a->swaps;  // a copy: the answer is moved out
  co_return swaps;
}
QCoro::Task<std::optional<DailyNote>> noteOf(Answers* a, QDate day) {
  co_return a->notes.contains(day) ? std::optional(a->notes.value(day)) : std::nullopt;
}

PlannedShift draft(PlannedShift s) {
  s.publishedAt.reset();
  return s;
}

struct WeekBoard : ::testing::Test {
  pobi::FakeClock clock{at("2026-03-04T10:30:00Z").epochMillis()};
  pobi::ScopedClock scoped{clock};
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  Answers answers;

  void SetUp() override {
    OrgClock::setTimezone(QStringLiteral("Europe/London"));
    PlannedShift mon = planned("s1", "w1", "2026-03-02T08:00:00Z", "2026-03-02T16:00:00Z", 30);
    mon.colour = QStringLiteral("olive");
    mon.title = QStringLiteral("Riverside");
    mon.acknowledgedAt = at("2026-03-01T10:00:00Z");
    mon.createdBy = QStringLiteral("m1");
    PlannedShift monDraft = draft(planned("s2", "w2", "2026-03-02T09:00:00Z", "2026-03-02T13:00:00Z"));
    PlannedShift a = planned("g1a", "w1", "2026-03-03T10:00:00Z", "2026-03-03T14:00:00Z");
    a.groupId = QStringLiteral("g1");
    a.title = QStringLiteral("Deep clean");
    PlannedShift b = a;
    b.id = QStringLiteral("g1b");
    b.workerId = QStringLiteral("w3");
    PlannedShift open = draft(planned("open1", nullptr, "2026-03-04T07:00:00Z", "2026-03-04T11:00:00Z"));
    PlannedShift night = planned("night", "w2", "2026-03-05T22:00:00Z", "2026-03-06T06:00:00Z");
    PlannedShift clash = planned("clash", "w3", "2026-03-05T09:00:00Z", "2026-03-05T12:00:00Z");
    answers.week = {mon, monDraft, a, b, open, clash, night};
    Unavailability off;
    off.id = QStringLiteral("u1");
    off.workerId = QStringLiteral("w3");
    off.kind = UnavailabilityKind::timeOff;
    off.status = RequestStatus::approved;
    off.startsAt = at("2026-03-05T00:00:00Z");
    off.endsAt = at("2026-03-06T00:00:00Z");
    Unavailability asked = off;
    asked.id = QStringLiteral("u2");
    asked.workerId = QStringLiteral("w1");
    asked.kind = UnavailabilityKind::unavailable;
    asked.status = RequestStatus::requested;
    asked.startsAt = at("2026-03-06T09:00:00Z");
    asked.endsAt = at("2026-03-06T12:00:00Z");
    answers.away = {off, asked};
    // Harry asks to swap his night; a request on a shift planned with others shows on no card.
    answers.swaps = {SwapRequest{.id = "r1", .shiftId = "night", .fromWorker = "w2", .toWorker = std::nullopt},
                     SwapRequest{.id = "r2", .shiftId = "g1a", .fromWorker = "w1", .toWorker = std::nullopt}};
    answers.notes.insert(QDate(2026, 3, 4), DailyNote{.id = "n1", .title = "Window cleaners from 10:00",
                                                      .body = QStringLiteral("Leave the balcony doors shut.")});
  }

  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};

  std::unique_ptr<pobi::ProviderContainer> container() {
    const Profile me = Profile::fromJson({{"id", "m1"}, {"org_id", "o1"}, {"role", "manager"},
                                          {"full_name", "Mara Lind"}, {"timezone", "Europe/London"}});
    Answers* a = &answers;
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(me)),
                      supabaseClientProvider.overrideWithValue(&client),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      currentUserIdProvider.overrideWithValue(std::optional<QString>("m1")),
                      orgTimezoneProvider.overrideWithValue(answers.orgZone),
                      orgProfilesProvider.overrideWith([a](pobi::Ref&) { return membersOf(a); }),
                      orgTodayShiftsProvider.overrideWith([a](pobi::Ref&, const QDate& d) { return clockInsOf(a, d); }),
                      weekScheduleProvider.overrideWith([a](pobi::Ref&, const QDate& d) { return weekOf(a, d); }),
                      openSwapsProvider.overrideWith([a](pobi::Ref&) { return swapsOf(a); }),
                      dailyNoteProvider.overrideWith([a](pobi::Ref&, const QDate& d) { return noteOf(a, d); }),
                      weekUnavailabilityProvider.overrideWith([a](pobi::Ref&, const QDate& d) { return awayOf(a, d); }),
                      pendingTimeOffProvider.overrideWith([a](pobi::Ref&) { return waitingOf(a); }),
                      decidedTimeOffProvider.overrideWith([](pobi::Ref&) { return noneDecided(); })},
        .clock = &clock});
  }

  // Also carries out the deletes the event loop would: views a change took off stay until then.
  static void settle(pobi::ProviderContainer& c) {
    for (int i = 0; i < 8; ++i) {
      c.flush();
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // The board shown at a size, with its answers in.
  std::unique_ptr<AdminScheduleScreen> shown(pobi::ProviderContainer& c, QSize size) {
    auto screen = std::make_unique<AdminScheduleScreen>(c);
    ProvidersOf::setScope(screen.get(), &c);
    screen->resize(size);
    screen->show();
    settle(c);
    pobitest::settleView();
    return screen;
  }
};

bool has(QWidget* w, const QString& key) { return w->findChild<QWidget*>(key) != nullptr; }

TEST_F(WeekBoard, PhoneShowsTheSelectedDay) {
  auto c = container();
  auto screen = shown(*c, {390, 844});
  EXPECT_EQ(screen->weekStart(), kMonday);
  EXPECT_EQ(screen->selected(), QDate(2026, 3, 4));  // today
  EXPECT_TRUE(has(screen.get(), "planned-open1"));
  EXPECT_FALSE(has(screen.get(), "planned-s1"));
  EXPECT_TRUE(has(screen.get(), "sched-publish"));  // the week has drafts

  screen->selectDay(kMonday);
  settle(*c);
  EXPECT_TRUE(has(screen.get(), "planned-s1"));
  EXPECT_TRUE(has(screen.get(), "planned-s2"));
  EXPECT_FALSE(has(screen.get(), "planned-open1"));

  // Thursday: Iris is off all day, so her shift carries the clash and she stands above the cards.
  screen->selectDay(QDate(2026, 3, 5));
  settle(*c);
  EXPECT_TRUE(has(screen.get(), "sched-off-w3"));
  EXPECT_TRUE(has(screen.get(), "planned-clash"));
  EXPECT_TRUE(has(screen.get(), "planned-night"));  // 22:00 to 06:00 stays on the day it starts
  EXPECT_EQ(screen->model().cell(3).cards.first().shifts.first().clash, QStringLiteral("Has this day off"));
  EXPECT_EQ(screen->model().cell(3).cards.last().shifts.first().hours, QStringLiteral("8h"));

  screen->selectDay(QDate(2026, 3, 8));
  settle(*c);
  EXPECT_TRUE(has(screen.get(), "sched-empty-day"));
}

// On both forms the board stands under its titled bar with the filter and month buttons; a phone
// gives the week bar the page's whole width, even with a long filter name in the pill.
TEST_F(WeekBoard, TheTitledBarHoldsTheFilterAndMonthButtonsAndAPhoneWeekBarTheWidth) {
  auto c = container();
  for (QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    auto screen = shown(*c, size);
    screen->setFilter(QStringLiteral("worker:w3"));
    settle(*c);
    pobitest::settleView();
    auto* bar = screen->findChild<PobiGlassAppBar*>(QStringLiteral("sched-app-bar"));
    ASSERT_NE(bar, nullptr) << size.width();
    auto* title = bar->findChild<StyledText*>(QStringLiteral("pobi-top-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Schedule"));
    EXPECT_TRUE(has(bar, "sched-filter")) << size.width();
    EXPECT_TRUE(has(bar, "sched-month")) << size.width();
    if (size.width() < 1024) {
      auto* week = screen->findChild<QWidget*>(QStringLiteral("sched-week-bar"));
      ASSERT_NE(week, nullptr);
      EXPECT_GE(week->width(), 390 - 2 * 16 - 2);
    }
  }
}

TEST_F(WeekBoard, DesktopShowsTheWeekInSevenColumns) {
  auto c = container();
  auto screen = shown(*c, {1280, 800});
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(has(screen.get(), QStringLiteral("sched-column-%1").arg(i))) << i;
  auto* tuesday = screen->findChild<QWidget*>("sched-column-1");
  EXPECT_NE(tuesday->findChild<QWidget*>("sched-group-g1"), nullptr);
  EXPECT_EQ(screen->model().cell(1).cards.size(), 1);
  EXPECT_EQ(screen->model().cell(1).cards.first().shifts.size(), 2);
  auto* friday = screen->findChild<QWidget*>("sched-column-4");
  EXPECT_NE(friday->findChild<QWidget*>("sched-off-w1"), nullptr);  // a waiting request
  EXPECT_NE(screen->findChild<QWidget*>("sched-column-6")->findChild<QWidget*>("sched-empty-day"), nullptr);
  EXPECT_TRUE(has(screen.get(), "sched-legend"));
  EXPECT_TRUE(has(screen.get(), "sched-swap-night"));
  EXPECT_FALSE(has(screen.get(), "sched-swap-g1a"));
  EXPECT_TRUE(has(screen.get(), "sched-week-bar"));
}

TEST_F(WeekBoard, AChangedShiftRebuildsOnlyItsDayAndEachWeekIsReadOnce) {
  auto c = container();
  auto screen = shown(*c, {1280, 800});
  EXPECT_EQ(answers.reads.value(kMonday), 1);
  std::array<int, 7> before{};
  for (int i = 0; i < 7; ++i) before[size_t(i)] = screen->cellBuilds(i);

  answers.week[4].workerId = QStringLiteral("w2");  // Wednesday's open shift is taken
  c->invalidate(weekScheduleProvider(kMonday));
  settle(*c);
  pobitest::settleView();
  EXPECT_EQ(answers.reads.value(kMonday), 2);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(screen->cellBuilds(i), before[size_t(i)] + (i == 2 ? 1 : 0)) << "day " << i;

  screen->shiftWeek(1);
  settle(*c);
  EXPECT_EQ(screen->weekStart(), QDate(2026, 3, 9));
  EXPECT_EQ(screen->selected(), QDate(2026, 3, 9));
  EXPECT_EQ(answers.reads.value(QDate(2026, 3, 9)), 1);
  EXPECT_EQ(answers.reads.size(), 2);
  screen->shiftWeek(-1);
  settle(*c);
  EXPECT_EQ(screen->weekStart(), kMonday);
  EXPECT_EQ(screen->selected(), kMonday);
}

// Records where each run of text is painted: its box from the baseline, the ascent and the descent.
class TextBoxes : public QPaintDevice {
 public:
  explicit TextBoxes(QSize size) : size_(size) {}
  [[nodiscard]] QPaintEngine* paintEngine() const override { return &engine_; }
  struct Box {
    QRectF rect;
    QString text;
  };
  [[nodiscard]] const std::vector<Box>& boxes() const { return engine_.boxes; }

 protected:
  [[nodiscard]] int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / 960;
      case PdmHeightMM: return size_.height() * 254 / 960;
      case PdmDepth: return 32;
      case PdmNumColors: return INT_MAX;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 96;
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
      if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
      if (item.text().trimmed().isEmpty()) return;
      boxes.push_back({transform_.mapRect(QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent())),
                       item.text()});
    }
    [[nodiscard]] Type type() const override { return QPaintEngine::User; }
    std::vector<Box> boxes;

   private:
    QTransform transform_;
  };
  QSize size_;
  mutable Engine engine_;
};

// The runs of text painted on `card` that stand on one another, and those below its bottom.
QStringList textOverText(QWidget* card) {
  TextBoxes device(card->size());
  card->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
  QStringList out;
  const std::vector<TextBoxes::Box>& b = device.boxes();
  for (size_t i = 0; i < b.size(); ++i) {
    if (b[i].rect.bottom() > card->height() + 1) out << QStringLiteral("\"%1\" below the card").arg(b[i].text);
    for (size_t j = i + 1; j < b.size(); ++j) {
      const QRectF both = b[i].rect.intersected(b[j].rect);
      if (both.width() > 1.5 && both.height() > 1.5) out << QStringLiteral("\"%1\" over \"%2\"").arg(b[i].text, b[j].text);
    }
  }
  return out;
}

// Every line of a card takes the room it needs, or is cut to its lines with an ellipsis: no line
// runs into the next, in the languages with the longest words and right to left, in a narrow
// desktop column as on a phone.
TEST_F(WeekBoard, NoLineOfACardRunsIntoAnother) {
  PlannedShift rounds = planned("rounds", "w1", "2026-03-07T08:00:00Z", "2026-03-07T16:00:00Z", 30);
  rounds.title = QStringLiteral("Riverside rounds");
  rounds.createdBy = QStringLiteral("m1");
  rounds.colour = QStringLiteral("olive");
  PlannedShift openRounds = draft(planned("open-rounds", nullptr, "2026-03-07T12:00:00Z", "2026-03-07T16:30:00Z", 45));
  openRounds.title = QStringLiteral("Harbour flats deep clean rounds");
  openRounds.createdBy = QStringLiteral("m1");
  answers.week << rounds << openRounds;
  const auto catalogue = AppLocalizations::current();
  const QLocale locale;
  for (const char* language : {"en", "de", "ar"}) {
    for (const QSize size : {QSize(1024, 800), QSize(390, 844)}) {
      pobitest::useAppLanguage(QString::fromLatin1(language));
      auto c = container();
      auto screen = shown(*c, size);
      if (size.width() < 1024) {
        screen->selectDay(QDate(2026, 3, 7));
        settle(*c);
        pobitest::settleView();
      }
      int cards = 0;
      for (QWidget* card : screen->findChildren<QWidget*>()) {
        const QString key = card->objectName();
        if (!card->isVisible() || !(key.startsWith("planned-") || key.startsWith("sched-group-g") || key.startsWith("sched-off-w")))
          continue;
        ++cards;
        const QStringList over = textOverText(card);
        EXPECT_TRUE(over.isEmpty()) << language << " " << size.width() << " " << key.toStdString() << ":\n  "
                                    << over.join(QStringLiteral("\n  ")).toStdString();
      }
      EXPECT_GE(cards, 2) << language << " " << size.width();
    }
  }
  QApplication::setLayoutDirection(Qt::LeftToRight);
  QLocale::setDefault(locale);
  AppLocalizations::setCurrent(catalogue);
}

TEST_F(WeekBoard, TheFilterNarrowsTheDaysOnly) {
  auto c = container();
  auto screen = shown(*c, {1280, 800});
  struct Case {
    std::optional<QString> filter;
    int cardsOnMonday;
    const char* emptyOnSunday;
  } cases[] = {
      {std::nullopt, 2, "Nothing planned on this day."},
      {QStringLiteral("worker:w2"), 1, "Nothing matches this filter."},
      {QStringLiteral("colour:olive"), 1, "Nothing matches this filter."},
      {QStringLiteral("worker:gone"), 0, "Nothing matches this filter."},
  };
  for (const Case& k : cases) {
    screen->setFilter(k.filter);
    settle(*c);
    EXPECT_EQ(screen->model().cell(0).cards.size(), k.cardsOnMonday) << k.filter.value_or("none").toStdString();
    EXPECT_EQ(screen->model().cell(6).emptyText, k.emptyOnSunday);
    EXPECT_TRUE(has(screen.get(), "sched-publish"));  // the summary counts the whole week
  }
  // The filter stays when the week moves.
  screen->setFilter(QStringLiteral("worker:w2"));
  screen->shiftWeek(1);
  settle(*c);
  EXPECT_EQ(screen->filter(), QStringLiteral("worker:w2"));
  // The pill's words.
  const AppLocalizations& t = AppLocalizations::of();
  EXPECT_EQ(filterLabel(t, "colour:teal", team()), "Teal");
  EXPECT_EQ(filterLabel(t, "colour:mauve", team()), "Label");
  EXPECT_EQ(filterLabel(t, "worker:w3", team()), "Iris Bell");
  EXPECT_EQ(filterLabel(t, "worker:gone", team()), "Unknown worker");
  const FilterChoices choices = filterChoices(answers.week);
  EXPECT_EQ(choices.colours, QStringList{"olive"});
  EXPECT_EQ(choices.workers, QStringList({"w1", "w2", "w3"}));
}

// The arguments the last server function was called with.
QJsonObject lastArgs(const pobitest::FakeTransport& http) { return QJsonDocument::fromJson(http.last().body).object(); }

// A board standing in a window with a navigator, for the flows that open sheets.
struct BoardWindow {
  sheettest::Window w;
  AdminScheduleScreen* screen;
  BoardWindow(pobi::ProviderContainer& c, QSize size) : w(size.width(), size.height()) {
    screen = new AdminScheduleScreen(c);
    auto* l = new QVBoxLayout(w.base);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(screen);
    ProvidersOf::setScope(&w.window, &c);
  }
  // Lets the sheets move, then presses the view named `key`; false when none came.
  bool press(pobi::FakeClock& clock, const QString& key) {
    PressFeedback* found = nullptr;
    for (int i = 0; i < 20 && !found; ++i) {
      clock.advance(400);
      sheettest::finishMotion(w.nav);
      QCoreApplication::processEvents();
      for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* v : top->findChildren<QWidget*>(key)) {
          auto* p = qobject_cast<PressFeedback*>(v);
          if (!p) p = v->findChild<PressFeedback*>();
          if (p && v->isVisible()) found = p;
        }
    }
    if (!found) return false;
    found->activate();
    return true;
  }
  // Lets the sheets move, then answers yes on the newest confirmation; false when none came.
  bool confirm(pobi::FakeClock& clock, const QString& title) {
    GlassSheetButton* yes = nullptr;
    for (int i = 0; i < 20 && !yes; ++i) {
      clock.advance(400);
      sheettest::finishMotion(w.nav);
      QCoreApplication::processEvents();
      for (auto* b : w.window.findChildren<GlassSheetButton*>(QStringLiteral("sheet-confirm-yes")))
        if (b->isVisible() && b->options().onPressed && !answered_.contains(b)) yes = b;
    }
    if (!yes) return false;
    QStringList texts;
    for (StyledText* t : yes->window()->findChildren<StyledText*>()) texts << t->text();
    EXPECT_TRUE(texts.contains(title)) << texts.join('|').toStdString();
    answered_ << yes;
    yes->options().onPressed();
    return true;
  }
  void finish(pobi::FakeClock& clock, pobi::ProviderContainer& c, const std::shared_ptr<bool>& done) {
    for (int i = 0; i < 50 && !*done; ++i) {
      clock.advance(100);
      sheettest::finishMotion(w.nav);
      for (int k = 0; k < 4; ++k) {
        c.flush();
        QCoreApplication::processEvents();
      }
    }
    EXPECT_TRUE(*done);
  }

 private:
  QList<QPointer<GlassSheetButton>> answered_;
};

TEST_F(WeekBoard, PublishingAsksWithTheDraftCountAndSendsTheWeekWindow) {
  auto c = container();
  BoardWindow b(*c, {390, 844});
  settle(*c);
  const int reads = answers.reads.value(kMonday);
  http->answer(pobitest::jsonResponse(200, "2"));
  auto done = sheettest::watchVoid(b.screen->publish());
  ASSERT_TRUE(b.confirm(clock, "Publish 2 shifts?"));
  b.finish(clock, *c, done);
  EXPECT_TRUE(http->last().url.toString().endsWith("rpc/publish_planned_shifts"));
  EXPECT_EQ(lastArgs(*http), QJsonObject({{"p_from", "2026-03-02T00:00:00.000Z"}, {"p_to", "2026-03-09T00:00:00.000Z"}}));
  EXPECT_GT(answers.reads.value(kMonday), reads);  // the week is read again
}

// Iris's Thursday shift, still a draft, falls on her approved day off: the question says so before
// anything is published.
TEST_F(WeekBoard, PublishingNamesTheDraftsThatFallOnTimeOff) {
  for (PlannedShift& s : answers.week)
    if (s.id == QLatin1String("clash")) s.publishedAt.reset();
  auto c = container();
  BoardWindow b(*c, {390, 844});
  settle(*c);
  http->answer(pobitest::jsonResponse(200, "3"));
  auto done = sheettest::watchVoid(b.screen->publish());
  const AppLocalizations& t = AppLocalizations::of();
  ASSERT_TRUE(b.confirm(clock, t.schedPublishBody() + QStringLiteral("\n\n") + t.schedPublishWhileAway(1) +
                                   QStringLiteral("\n") + QChar(0x2068) + QStringLiteral("Iris Bell") + QChar(0x2069) +
                                   QString::fromUtf8(" · Thu 5 Mar · Has this day off")));
  b.finish(clock, *c, done);
  EXPECT_TRUE(http->last().url.toString().endsWith("rpc/publish_planned_shifts"));
}

TEST_F(WeekBoard, ApprovingASwapOntoSomeoneAwayAsksFirst) {
  auto c = container();
  BoardWindow b(*c, {390, 844});
  settle(*c);
  // Harry's night goes to Iris, who has Thursday off.
  const SwapRequest request{.id = "r1", .shiftId = "night", .fromWorker = "w2", .toWorker = QStringLiteral("w3")};
  http->answer(pobitest::jsonResponse(204, ""));
  auto done = sheettest::watchVoid(b.screen->decideSwap(request));
  // The choice's menu is its two entries alone, with no title over them.
  QWidget* menu = nullptr;
  for (int i = 0; i < 20 && !menu; ++i) {
    clock.advance(400);
    sheettest::finishMotion(b.w.nav);
    QCoreApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QWidget* m : top->findChildren<QWidget*>(QStringLiteral("sheet-menu")))
        if (m->isVisible() && m->findChild<QWidget*>(QStringLiteral("swap-approve"))) menu = m;
  }
  ASSERT_TRUE(menu);
  QStringList titles;
  for (auto* title : menu->findChildren<StyledText*>(QStringLiteral("glass-header-title")))
    if (title->isVisible()) titles << title->text();
  EXPECT_TRUE(titles.isEmpty()) << titles.join('|').toStdString();
  ASSERT_TRUE(b.press(clock, "swap-approve"));
  ASSERT_TRUE(b.confirm(clock, "Iris Bell is marked unavailable then."));
  b.finish(clock, *c, done);
  EXPECT_TRUE(http->last().url.toString().endsWith("rpc/decide_swap"));
  EXPECT_EQ(lastArgs(*http), QJsonObject({{"p_request", "r1"}, {"p_approve", true}, {"p_to_worker", "w3"}}));
  // Declining sends the named taker along, and asks nothing more.
  http->answer(pobitest::jsonResponse(204, ""));
  auto declined = sheettest::watchVoid(b.screen->decideSwap(request));
  ASSERT_TRUE(b.press(clock, "swap-decline"));
  b.finish(clock, *c, declined);
  EXPECT_EQ(lastArgs(*http), QJsonObject({{"p_request", "r1"}, {"p_approve", false}, {"p_to_worker", "w3"}}));
}

TEST_F(WeekBoard, CopyingLastWeekSendsOneKeyUntilTheCopyLands) {
  auto c = container();
  BoardWindow b(*c, {390, 844});
  settle(*c);
  const auto copy = [&](bool retry, const QByteArray& status, const QByteArray& body) {
    http->answer(pobitest::jsonResponse(status.toInt(), body));
    auto done = sheettest::watchVoid(b.screen->copyLastWeek(retry));
    EXPECT_TRUE(b.confirm(clock, "Copy last week?"));
    b.finish(clock, *c, done);
    return lastArgs(*http);
  };
  // The answer to the first copy is lost: the retry sends the same key, then the key is spent.
  const QJsonObject first = copy(false, "503", R"({"message":"unavailable"})");
  EXPECT_EQ(first.value("p_days").toInt(), 7);
  EXPECT_EQ(first.value("p_zone").toString(), "Europe/London");
  EXPECT_EQ(first.value("p_from").toString(), "2026-02-23T00:00:00.000Z");
  EXPECT_EQ(first.value("p_to").toString(), "2026-03-02T00:00:00.000Z");
  const QString key = first.value("p_group").toString();
  EXPECT_EQ(b.screen->copyKeyFor(kMonday), key);
  EXPECT_EQ(copy(true, "200", R"({"copied":3,"skipped":1})").value("p_group").toString(), key);
  EXPECT_EQ(b.screen->copyKeyFor(kMonday), std::nullopt);
  EXPECT_NE(copy(false, "200", R"({"copied":0,"skipped":0})").value("p_group").toString(), key);
  // Into a week that has passed, it asks once more first.
  b.screen->shiftWeek(-1);
  settle(*c);
  http->answer(pobitest::jsonResponse(200, R"({"copied":1,"skipped":0})"));
  auto done = sheettest::watchVoid(b.screen->copyLastWeek(false));
  ASSERT_TRUE(b.confirm(clock, "Copy last week?"));
  ASSERT_TRUE(b.confirm(clock, "This date has passed"));
  b.finish(clock, *c, done);
  EXPECT_EQ(lastArgs(*http).value("p_to").toString(), "2026-02-23T00:00:00.000Z");
}

TEST_F(WeekBoard, AShiftMovedToAnotherDayRebuildsOnlyItsCardAndMeasuresNoOther) {
  auto c = container();
  auto screen = shown(*c, {1280, 800});
  QHash<QString, QWidget*> before;
  for (QWidget* w : screen->findChildren<QWidget*>())
    if (w->objectName().startsWith("planned-") || w->objectName().startsWith("sched-group-g")) before.insert(w->objectName(), w);
  ASSERT_EQ(before.size(), 6);  // five single shifts and one card of two
  const int measured = AdminScheduleScreen::cardMeasures();
  // Harry's Monday draft comes back from the server on Tuesday.
  answers.week[1].startsAt = answers.week[1].startsAt.addSecs(24 * 3600);
  answers.week[1].endsAt = answers.week[1].endsAt.addSecs(24 * 3600);
  c->invalidate(weekScheduleProvider(kMonday));
  settle(*c);
  pobitest::settleView();
  auto* tuesday = screen->findChild<QWidget*>("sched-column-1");
  QWidget* moved = tuesday->findChild<QWidget*>("planned-s2");
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, before.value("planned-s2"));
  EXPECT_EQ(screen->findChild<QWidget*>("sched-column-0")->findChild<QWidget*>("planned-s2"), nullptr);
  for (auto it = before.cbegin(); it != before.cend(); ++it) {
    if (it.key() == "planned-s2") continue;
    EXPECT_EQ(screen->findChild<QWidget*>(it.key()), it.value()) << it.key().toStdString() << " was built again";
  }
  // Only the new card is measured, at the few widths its column asks.
  EXPECT_LE(AdminScheduleScreen::cardMeasures() - measured, 4);
  EXPECT_GT(AdminScheduleScreen::cardMeasures() - measured, 0);
}

// A day whose first card goes keeps the cards after it, their texts as made before: the earlier
// cards are found by their shift wherever they stood, not only in the place they stood.
TEST_F(WeekBoard, ACardGoneFromTheTopOfADayKeepsTheCardsAfterIt) {
  auto c = container();
  auto screen = shown(*c, {1280, 800});
  auto* monday = screen->findChild<QWidget*>("sched-column-0");
  QWidget* second = monday->findChild<QWidget*>("planned-s2");
  ASSERT_NE(second, nullptr);
  ASSERT_NE(monday->findChild<QWidget*>("planned-s1"), nullptr);
  ASSERT_EQ(screen->model().cell(0).cards.size(), 2);
  const QList<ShiftCardInput> texts = screen->model().cell(0).cards[1].shifts;
  const int built = screen->cellBuilds(0);
  answers.week.removeFirst();  // Monday's eight o'clock shift is deleted
  c->invalidate(weekScheduleProvider(kMonday));
  settle(*c);
  pobitest::settleView();
  EXPECT_GT(screen->cellBuilds(0), built);
  EXPECT_EQ(monday->findChild<QWidget*>("planned-s1"), nullptr);
  EXPECT_EQ(monday->findChild<QWidget*>("planned-s2"), second) << "the card after it was built again";
  ASSERT_EQ(screen->model().cell(0).cards.size(), 1);
  EXPECT_TRUE(screen->model().cell(0).cards[0].shifts.isSharedWith(texts)) << "its texts were made again";
}

// A board kept open through a run of changes shows what a board opened afresh on the same week
// shows: every card in the same place at the same size, and the same pixels on the window, the fresh
// one painting each card anew where the kept one puts down the pictures its cards painted before and
// paints only what a change left dirty. Left to right and right to left, with more cards to a day
// than the window shows, so that each change moves the cards after it.
TEST_F(WeekBoard, ABoardKeptOpenShowsWhatAFreshBoardShows) {
  // Monday runs past the window's foot, so that a change at its top moves cards in and out of view.
  for (int k = 0; k < 12; ++k) {
    PlannedShift s = planned("extra", k % 2 ? "w2" : "w3", "2026-03-02T10:00:00Z", "2026-03-02T12:00:00Z");
    s.id += QString::number(k);
    s.startsAt = s.startsAt.addSecs(1800 * k);
    answers.week << s;
  }
  const auto shiftOf = [&](const QString& id) -> PlannedShift& {
    for (PlannedShift& s : answers.week)
      if (s.id == id) return s;
    throw std::runtime_error("no shift " + id.toStdString());
  };
  const auto moveDays = [&](const QString& id, int days) {
    PlannedShift& s = shiftOf(id);
    s.startsAt = s.startsAt.addSecs(days * 24 * 3600);
    s.endsAt = s.endsAt.addSecs(days * 24 * 3600);
  };
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"Monday's draft moved to Tuesday", [&] { moveDays("s2", 1); }},
      {"Monday's first shift deleted", [&] { answers.week.removeIf([](const PlannedShift& s) { return s.id == "s1"; }); }},
      {"a shift added at the top of Monday",
       [&] { answers.week << planned("early", "w1", "2026-03-02T06:00:00Z", "2026-03-02T07:00:00Z"); }},
      {"a shift given a title (a taller card)", [&] { shiftOf("extra1").title = QStringLiteral("Harbour flats"); }},
      {"the draft moved back to Monday", [&] { moveDays("s2", -1); }},
      {"two shifts moved to Wednesday", [&] { moveDays("extra0", 2), moveDays("extra3", 2); }},
  };
  // Each card's box in the board, by its name.
  const auto boxes = [](QWidget* screen) {
    QMap<QString, QRect> out;
    for (QWidget* w : screen->findChildren<QWidget*>()) {
      const QString key = w->objectName();
      if (w->isVisible() && (key.startsWith("planned-") || key.startsWith("sched-group-")))
        out.insert(key, QRect(w->mapTo(screen, QPoint()), w->size()));
    }
    return out;
  };
  const auto open = [](pobi::ProviderContainer& c, Qt::LayoutDirection direction) {
    auto screen = std::make_unique<AdminScheduleScreen>(c);
    ProvidersOf::setScope(screen.get(), &c);
    screen->setLayoutDirection(direction);
    screen->resize(1280, 800);
    screen->show();
    settle(c);
    pobitest::settleView();
    return screen;
  };
  const QList<PlannedShift> start = answers.week;
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    answers.week = start;
    auto c = container();
    auto screen = open(*c, direction);
    for (const auto& [what, change] : changes) {
      change();
      c->invalidate(weekScheduleProvider(kMonday));
      settle(*c);
      pobitest::settleView();
      const QImage kept = pobitest::windowPixels(screen.get());

      AdminScheduleScreen::keepCardPictures(false);
      auto fc = container();
      auto fresh = open(*fc, direction);
      const QImage painted = pobitest::windowPixels(fresh.get());
      AdminScheduleScreen::keepCardPictures(true);

      const std::string label = std::string(what) + (direction == Qt::RightToLeft ? ", right to left" : "");
      const QMap<QString, QRect> live = boxes(screen.get());
      EXPECT_GE(live.size(), 6) << label;
      EXPECT_EQ(live, boxes(fresh.get())) << label;
      ASSERT_EQ(kept.size(), painted.size()) << label;
      // A picture blended onto the board in one step rounds an edge's soft pixels a level or two
      // apart from painting them straight on it; anything more is a card shown as it is not.
      int differing = 0;
      int worst = 0;
      for (int y = 0; y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x) {
          const QRgb a = kept.pixel(x, y), b = painted.pixel(x, y);
          const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
          worst = std::max(worst, d);
          differing += d > 2;
        }
      EXPECT_EQ(differing, 0) << label << ": the worst pixel is off by " << worst;
    }
  }
}

// The mark a card paints stands where the card's own width puts it: right to left, the green tick of
// a confirmed shift keeps its distance from the card's start edge (the right) however wide the
// columns are made.
TEST_F(WeekBoard, TheMarkOnACardFollowsTheCardsWidth) {
  auto c = container();
  auto screen = std::make_unique<AdminScheduleScreen>(*c);
  ProvidersOf::setScope(screen.get(), c.get());
  screen->setLayoutDirection(Qt::RightToLeft);
  screen->resize(1280, 800);
  screen->show();
  settle(*c);
  pobitest::settleView();
  auto* card = screen->findChild<QWidget*>("planned-s1");
  ASSERT_NE(card, nullptr);
  // The box of the tick's green in the card's first line.
  const auto tick = [&] {
    const QImage image = card->grab().toImage();
    const QColor green = ScheduleLook::green();
    QRect box;
    for (int y = 0; y < std::min(image.height(), 30); ++y)
      for (int x = 0; x < image.width(); ++x) {
        // The tick's thin strokes blend into the white: its hue marks it, not its exact colour.
        const QColor px = image.pixelColor(x, y);
        if (px.hsvSaturation() > 40 && std::abs(px.hsvHue() - green.hsvHue()) < 15) box |= QRect(x, y, 1, 1);
      }
    return box;
  };
  const QRect at = tick();
  ASSERT_GE(at.width(), 8) << "the confirmed shift shows its tick";
  const int wide = card->width();
  const int fromStart = wide - at.right();
  for (const int windowWidth : {1100, 1400}) {
    screen->resize(windowWidth, 800);
    pobitest::settleView();
    ASSERT_NE(card->width(), wide) << windowWidth;
    const QRect now = tick();
    EXPECT_EQ(now.size(), at.size()) << windowWidth;
    EXPECT_EQ(card->width() - now.right(), fromStart) << windowWidth;
  }
}

// A card whose shift came back unchanged is kept only while what else it shows stands: each case
// changes one thing around an unchanged shift and reads the card's input afresh.
TEST_F(WeekBoard, AnUnchangedShiftsCardFollowsWhatChangedAroundIt) {
  struct Case {
    const char* what;
    int day;
    QString shift;
    std::function<void(WeekBoard&, pobi::ProviderContainer&)> change;
    std::function<bool(const ShiftCardInput&)> shows;
  };
  const Case cases[] = {
      {"a renamed worker", 0, "s1",
       [](WeekBoard& t, pobi::ProviderContainer& c) {
         QList<Profile> people = t.answers.people.values();
         people[1] = Profile::fromJson({{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Hana Kral"}});
         t.answers.people = ProfilesById(people);
         c.invalidate(orgProfilesProvider);
       },
       [](const ShiftCardInput& in) { return in.name == "Hana Kral"; }},
      {"a swap asked", 0, "s1",
       [](WeekBoard& t, pobi::ProviderContainer& c) {
         t.answers.swaps << SwapRequest{.id = "r3", .shiftId = "s1", .fromWorker = "w1", .toWorker = std::nullopt};
         c.invalidate(openSwapsProvider);
       },
       [](const ShiftCardInput& in) { return in.swap && in.swap->id == "r3"; }},
      {"time off over the shift", 0, "s1",
       [](WeekBoard& t, pobi::ProviderContainer& c) {
         Unavailability off = t.answers.away.first();
         off.id = QStringLiteral("u3");
         off.workerId = QStringLiteral("w1");
         off.startsAt = at("2026-03-02T00:00:00Z");
         off.endsAt = at("2026-03-03T00:00:00Z");
         t.answers.away << off;
         c.invalidate(weekUnavailabilityProvider(kMonday));
       },
       [](const ShiftCardInput& in) { return in.clash.has_value(); }},
      {"its start passed with nobody clocked in", 3, "night",
       [](WeekBoard& t, pobi::ProviderContainer& c) {
         t.clock.advance(2 * 24 * 3600 * 1000LL);
         c.invalidate(weekScheduleProvider(kMonday));
       },
       [](const ShiftCardInput& in) { return in.attendance == Attendance::missed; }},
  };
  for (const Case& k : cases) {
    SetUp();
    auto c = container();
    auto screen = shown(*c, {1280, 800});
    const auto input = [&]() -> std::optional<ShiftCardInput> {
      for (const DayCard& card : screen->model().cell(k.day).cards)
        for (const ShiftCardInput& in : card.shifts)
          if (in.shift.id == k.shift) return in;
      return std::nullopt;
    };
    ASSERT_TRUE(input().has_value()) << k.what;
    ASSERT_FALSE(k.shows(*input())) << k.what;
    k.change(*this, *c);
    settle(*c);
    pobitest::settleView();
    ASSERT_TRUE(input().has_value()) << k.what;
    EXPECT_TRUE(k.shows(*input())) << k.what;
  }
}

TEST_F(WeekBoard, ARowOfACardOfShiftsPlannedTogetherOpensThatOneShift) {
  auto c = container();
  for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
    BoardWindow b(*c, size);
    b.screen->selectDay(QDate(2026, 3, 3));
    settle(*c);
    pobitest::settleView();
    auto* group = b.screen->findChild<QWidget*>("sched-group-g1");
    ASSERT_NE(group, nullptr) << size.width();
    auto* row = group->findChild<QWidget*>("sched-group-row-g1b");
    ASSERT_NE(row, nullptr) << size.width();
    // The row lies under Iris's name, below Hana's row.
    EXPECT_GT(row->geometry().top(), group->findChild<QWidget*>("sched-group-row-g1a")->geometry().top());
    EXPECT_EQ(row->accessibleName(), "Iris Bell");
    ASSERT_TRUE(b.press(clock, "sched-group-row-g1b")) << size.width();
    PlannedShiftSheet* opened = nullptr;
    for (int i = 0; i < 20 && !opened; ++i) {
      clock.advance(400);
      sheettest::finishMotion(b.w.nav);
      settle(*c);
      opened = b.w.window.findChild<PlannedShiftSheet*>();
    }
    ASSERT_NE(opened, nullptr) << size.width();
    ASSERT_TRUE(opened->existing().has_value());
    EXPECT_EQ(opened->existing()->id, "g1b") << size.width();
  }
}

TEST_F(WeekBoard, ADaysNoteShowsOnItsDayAndOpensInItsSheet) {
  auto c = container();
  {
    auto phone = shown(*c, {390, 844});
    EXPECT_TRUE(has(phone.get(), "sched-daily-note"));  // today's note
    EXPECT_TRUE(has(phone.get(), "sched-note"));
    phone->selectDay(kMonday);
    settle(*c);
    EXPECT_FALSE(has(phone.get(), "sched-daily-note"));
    EXPECT_TRUE(has(phone.get(), "sched-note"));
  }
  BoardWindow b(*c, {1280, 800});
  settle(*c);
  for (int i = 0; i < 7; ++i) {
    auto* column = b.screen->findChild<QWidget*>(QStringLiteral("sched-column-%1").arg(i));
    ASSERT_TRUE(column) << i;
    EXPECT_TRUE(column->findChild<QWidget*>(QStringLiteral("sched-note-%1").arg(i))) << i;
    EXPECT_EQ(column->findChild<QWidget*>(QStringLiteral("sched-note-banner-%1").arg(i)) != nullptr, i == 2) << i;
  }
  const auto openSheet = [&]() -> DailyNoteSheet* {
    DailyNoteSheet* found = nullptr;
    for (int i = 0; i < 20 && !found; ++i) {
      clock.advance(400);
      sheettest::finishMotion(b.w.nav);
      settle(*c);
      for (auto* s : b.w.window.findChildren<DailyNoteSheet*>())
        if (s->isVisible()) found = s;
    }
    return found;
  };
  // A column's pill selects its day and opens a new note there; the banner opens the note it shows.
  ASSERT_TRUE(b.press(clock, "sched-note-0"));
  DailyNoteSheet* fresh = openSheet();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(b.screen->selected(), kMonday);
  EXPECT_FALSE(fresh->findChild<QWidget*>("note-delete"));
  ASSERT_TRUE(b.press(clock, "note-close"));
  for (int i = 0; i < 10; ++i) {
    clock.advance(400);
    sheettest::finishMotion(b.w.nav);
  }
  ASSERT_TRUE(b.press(clock, "sched-note-banner-2"));
  DailyNoteSheet* existing = nullptr;
  for (int i = 0; i < 20 && !existing; ++i) {
    DailyNoteSheet* s = openSheet();
    if (s && s != fresh) existing = s;
  }
  ASSERT_TRUE(existing);
  EXPECT_EQ(b.screen->selected(), QDate(2026, 3, 4));
  EXPECT_TRUE(existing->findChild<QWidget*>("note-delete"));
  EXPECT_EQ(qobject_cast<GlassEntry*>(existing->findChild<QWidget*>("glass-text-box"))->text(),
            "Window cleaners from 10:00");
}

// Photos kept in the media cache under the paths that profiles name.
struct PhotoStore {
  QTemporaryDir dir;
  PhotoStore() {
    pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir.path()));
    MediaCache::resetForTests();
    QCoro::waitFor(MediaCache::personIs(QStringLiteral("m1")));
  }
  ~PhotoStore() {
    MediaCache::resetForTests();
    pobi::Device::instance().setFolders(nullptr);
  }
  QString put(const QString& memberId) {
    QImage img(120, 120, QImage::Format_RGB32);
    img.fill(QColor(70, 110, 150));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    const QString path = QStringLiteral("o1/avatars/") + memberId + QStringLiteral(".jpg");
    QCoro::waitFor(MediaCache::put(path, bytes));
    return path;
  }
};

// Every face of the board shows the member's photo and opens their profile, in front of the card's
// own tap; the confirmation mark says to a screen reader whether the worker confirmed.
// The organisation in Auckland, the manager on London's clock: Hana's Tuesday 12:00–20:00, clocked in
// at 11:55, was clocked on the organisation's Wednesday. The board's Tuesday finds it: one day, one
// clock. Back on London's clock it reads the same.
TEST_F(WeekBoard, AShiftWorkedOnTheBoardsDayIsFoundWhicheverDayTheOrganisationsClockGaveIt) {
  for (const char* zone : {"Pacific/Auckland", "Europe/London"}) {
    SetUp();
    answers.orgZone = QString::fromLatin1(zone);
    OrgClock::setTimezone(answers.orgZone);
    PlannedShift tuesday = planned("tue", "w1", "2026-03-03T12:00:00Z", "2026-03-03T20:00:00Z");
    answers.week = {tuesday};
    const Shift worked = Shift::fromJson({{"id", "c1"}, {"org_id", "o1"}, {"worker_id", "w1"},
                                          {"clock_in_at", "2026-03-03T11:55:00Z"}, {"clock_out_at", "2026-03-03T20:07:00Z"},
                                          {"status", "completed"}, {"source", "app"}, {"tz", "Europe/London"},
                                          {"planned_shift_id", "tue"}, {"created_at", "2026-03-03T11:55:00Z"}});
    answers.clocked[orgLocal(worked.clockInAt(), answers.orgZone).date()] = {worked};
    auto c = container();
    auto screen = shown(*c, {1280, 800});
    ASSERT_FALSE(screen->model().cell(1).cards.isEmpty()) << zone;
    const ShiftCardInput& in = screen->model().cell(1).cards.first().shifts.first();
    EXPECT_EQ(in.attendance, Attendance::onTime) << zone;
    EXPECT_EQ(in.clockIn, std::optional<QString>("11:55")) << zone;
  }
  OrgClock::setTimezone(QStringLiteral("Europe/London"));
}

TEST_F(WeekBoard, FacesShowPhotosAndOpenTheProfileAndTheMarkSaysWhetherConfirmed) {
  PhotoStore photos;
  QList<Profile> people = answers.people.values();
  for (Profile& p : people)
    if (p.id() == QLatin1String("w1"))
      p = Profile::fromJson({{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Hana Novak"},
                             {"avatar_url", photos.put("w1")}});
  answers.people = ProfilesById(people);
  QStringList opened;
  setPersonProfileOpener([&](QWidget*, pobi::ProviderContainer&, QString id) -> QCoro::Task<void> {
    opened << id;
    co_return;
  });
  auto c = container();
  BoardWindow b(*c, {1280, 800});
  settle(*c);
  pobitest::settleView();
  const auto faceIn = [&](const QString& key) -> PersonAvatar* {
    QWidget* holder = b.screen->findChild<QWidget*>(key);
    return holder ? holder->findChild<PersonAvatar*>(QStringLiteral("person-avatar-w1")) : nullptr;
  };
  // Hana's card, her row of the card planned together, and her waiting request on Friday.
  for (const char* key : {"planned-s1", "sched-group-g1", "sched-off-w1"}) {
    PersonAvatar* face = faceIn(QString::fromLatin1(key));
    ASSERT_NE(face, nullptr) << key;
    EXPECT_TRUE(face->isVisible()) << key;
    EXPECT_TRUE(pobitest::waitUntil([&] { return face->showsPhoto(); }, 3000)) << key;
    EXPECT_TRUE(face->tappable()) << key;
  }
  // A tap on the face opens Hana's profile and not her shift.
  auto* faceTap = faceIn(QStringLiteral("planned-s1"))->findChild<PressFeedback*>();
  ASSERT_NE(faceTap, nullptr);
  QTest::mouseClick(faceTap, Qt::LeftButton, {}, faceTap->rect().center());
  for (int i = 0; i < 10; ++i) {
    clock.advance(400);
    sheettest::finishMotion(b.w.nav);
    settle(*c);
  }
  EXPECT_EQ(opened, QStringList{"w1"});
  EXPECT_EQ(b.w.window.findChild<PlannedShiftSheet*>(), nullptr);

  // Each published card paints its mark under its key, inside the card, and tells the screen reader;
  // a draft has none.
  struct Mark {
    const char* card;
    const char* mark;  // none for a draft
    const char* heard;
  };
  const auto checkMarks = [&](QWidget* board, const char* form, std::initializer_list<Mark> marks) {
    for (const Mark& m : marks) {
      QWidget* card = board->findChild<QWidget*>(QString::fromLatin1(m.card));
      ASSERT_NE(card, nullptr) << form << " " << m.card;
      ASSERT_NE(QAccessible::queryAccessibleInterface(card), nullptr) << form << " " << m.card;
      const QString heard = QAccessible::queryAccessibleInterface(card)->text(QAccessible::Description);
      const std::optional<AdminScheduleScreen::CardMark> mark = AdminScheduleScreen::confirmMarkOf(card);
      if (!m.mark) {
        EXPECT_FALSE(mark.has_value()) << form << " " << m.card;
        EXPECT_EQ(heard, QString()) << form << " " << m.card;
        continue;
      }
      ASSERT_TRUE(mark.has_value()) << form << " " << m.mark;
      EXPECT_EQ(mark->key, QString::fromLatin1(m.mark)) << form << " " << m.card << ": one mark, under its key";
      EXPECT_TRUE(card->isVisible()) << form << " " << m.mark;
      EXPECT_FALSE(mark->box.isEmpty()) << form << " " << m.mark;
      EXPECT_TRUE(card->rect().contains(mark->box)) << form << " " << m.mark;
      // The mark is painted in its box: a green tick once confirmed, else a grey ring.
      const QImage image = card->grab().toImage();
      const QColor ink = QByteArray(m.mark).startsWith("sched-confirmed-") ? ScheduleLook::green() : ScheduleLook::grey();
      int inked = 0;
      for (int y = mark->box.top(); y <= mark->box.bottom(); ++y)
        for (int x = mark->box.left(); x <= mark->box.right(); ++x) {
          const QColor px = image.pixelColor(x, y);
          if (std::abs(px.red() - ink.red()) + std::abs(px.green() - ink.green()) + std::abs(px.blue() - ink.blue()) < 60)
            ++inked;
        }
      EXPECT_GE(inked, 6) << form << " " << m.mark;
      EXPECT_EQ(heard, QString::fromUtf8(m.heard)) << form << " " << m.mark;
    }
  };
  checkMarks(b.screen, "desktop", {{"planned-s1", "sched-confirmed-s1", "Confirmed"},
                                   {"planned-night", "sched-unconfirmed-night", "Not confirmed yet"},
                                   {"planned-s2", nullptr, nullptr}});

  // A week without drafts shows the faces of its people on the summary; the totals name them too.
  for (PlannedShift& s : answers.week) s.publishedAt = at("2026-03-01T10:00:00Z");
  c->invalidate(weekScheduleProvider(kMonday));
  settle(*c);
  pobitest::settleView();
  PersonAvatar* summaryFace = faceIn(QStringLiteral("sched-week-card"));
  ASSERT_NE(summaryFace, nullptr);
  EXPECT_TRUE(pobitest::waitUntil([&] { return summaryFace->showsPhoto(); }, 3000));
  const WeekTotalsInput totals = weekTotalsInput(AppLocalizations::of(), answers.week, answers.people, kMonday,
                                                 QStringLiteral("Europe/London"));
  const auto hana = std::find_if(totals.rows.begin(), totals.rows.end(), [](const WeekTotalsRow& r) { return r.workerId == "w1"; });
  ASSERT_NE(hana, totals.rows.end());
  ASSERT_TRUE(hana->face.profile.has_value());
  EXPECT_EQ(hana->face.profile->avatarUrl(), answers.people.find("w1")->avatarUrl());
  // The phone's roomy card shows the face beside the words.
  auto phone = shown(*c, {390, 844});
  phone->selectDay(kMonday);
  settle(*c);
  pobitest::settleView();
  QWidget* card = phone->findChild<QWidget*>(QStringLiteral("planned-s1"));
  ASSERT_NE(card, nullptr);
  auto* roomy = card->findChild<PersonAvatar*>(QStringLiteral("person-avatar-w1"));
  ASSERT_NE(roomy, nullptr);
  EXPECT_TRUE(roomy->isVisible());
  EXPECT_EQ(roomy->width(), 52);
  // Monday's draft is published by now, and not confirmed.
  checkMarks(phone.get(), "phone", {{"planned-s1", "sched-confirmed-s1", "Confirmed"},
                                    {"planned-s2", "sched-unconfirmed-s2", "Not confirmed yet"}});
  setPersonProfileOpener({});
}

// The away cards open the managers' time-off screen on their entry; the waiting requests of the
// summary open it as a whole, and not the week's totals.
TEST_F(WeekBoard, AwayCardsAndTheWaitingRequestsOpenTheTimeOffScreen) {
  auto c = container();
  BoardWindow b(*c, {1280, 800});
  settle(*c);
  pobitest::settleView();
  const auto timeOff = [&]() -> AdminTimeOffScreen* {
    AdminTimeOffScreen* found = nullptr;
    for (int i = 0; i < 20 && !found; ++i) {
      clock.advance(400);
      sheettest::finishMotion(b.w.nav);
      settle(*c);
      for (auto* s : b.w.window.findChildren<AdminTimeOffScreen*>())
        if (s->isVisible()) found = s;
    }
    return found;
  };
  QWidget* line = b.screen->findChild<QWidget*>(QStringLiteral("sched-requests-waiting"));
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(line->accessibleName(), "1 request waiting");
  QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
  AdminTimeOffScreen* all = timeOff();
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->focus(), std::nullopt);
  EXPECT_EQ(b.w.window.findChild<WeekTotalsSheet*>(), nullptr) << "the card's own tap did not run";
  b.w.nav->pop();
  for (int i = 0; i < 10; ++i) {
    clock.advance(400);
    sheettest::finishMotion(b.w.nav);
    settle(*c);
  }
  ASSERT_TRUE(b.press(clock, "sched-off-w1"));
  AdminTimeOffScreen* focused = nullptr;
  for (int i = 0; i < 10 && !focused; ++i) {
    AdminTimeOffScreen* s = timeOff();
    if (s && s != all) focused = s;
  }
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->focus(), QStringLiteral("u2"));
}

// The request card opens the time-off screen as a page over the board, within the board's own place
// (a desktop shell keeps its sidebar beside it): with its bar and the way back, and the request
// tapped open beside the list.
TEST_F(WeekBoard, ARequestCardOpensItsRequestOnAPageWithAWayBack) {
  auto c = container();
  sheettest::Window w(1280, 800);
  auto* screen = new AdminScheduleScreen(*c);
  auto* place = new pobi::Navigator(screen);  // the board's place, as a desktop shell gives it
  auto* l = new QVBoxLayout(w.base);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(place);
  ProvidersOf::setScope(&w.window, c.get());
  settle(*c);
  pobitest::settleView();
  PressFeedback* card = nullptr;
  for (auto* p : screen->findChildren<PressFeedback*>(QStringLiteral("sched-off-w1")))
    if (p->isVisible()) card = p;
  if (!card)
    if (auto* v = screen->findChild<QWidget*>(QStringLiteral("sched-off-w1"))) card = v->findChild<PressFeedback*>();
  ASSERT_NE(card, nullptr);
  card->activate();
  AdminTimeOffScreen* timeOff = nullptr;
  QWidget* opened = nullptr;
  for (int i = 0; i < 30 && !opened; ++i) {
    clock.advance(400);
    for (auto* nav : w.window.findChildren<pobi::Navigator*>()) sheettest::finishMotion(nav);
    settle(*c);
    pobitest::settleView();
    timeOff = w.window.findChild<AdminTimeOffScreen*>();
    if (timeOff)
      for (auto* v : timeOff->findChildren<QWidget*>(QStringLiteral("timeoff-approve-u2")))
        if (v->isVisible()) opened = v;
  }
  ASSERT_NE(timeOff, nullptr);
  EXPECT_EQ(place->depth(), 1) << "pushed within the board's place";
  EXPECT_EQ(w.nav->depth(), 0) << "not over the whole window";
  QWidget* back = nullptr;
  for (auto* b : timeOff->findChildren<QWidget*>(QStringLiteral("pobi-top-back")))
    if (b->isVisible()) back = b;
  EXPECT_NE(back, nullptr) << "a way back";
  ASSERT_NE(opened, nullptr) << "the request tapped is open beside the list, to be decided";
  auto* host = timeOff->findChild<DetailHost*>();
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->detailNavigator()->isAncestorOf(opened));
  EXPECT_EQ(host->selection(), QVariant(QStringLiteral("u2")));
}

TEST(MonthView, RowsRunFromTheWeekOfTheFirstToTheWeekOfTheLast) {
  struct Case {
    const char* what;
    QDate month;
    int rows;
    QDate firstMonday;
  } cases[] = {
      {"28 days from a Monday", {2027, 2, 1}, 4, {2027, 2, 1}},
      {"31 days from a Sunday", {2026, 3, 1}, 6, {2026, 2, 23}},
      {"a leap February from a Thursday", {2024, 2, 1}, 5, {2024, 1, 29}},
      {"over the autumn clock change", {2026, 10, 1}, 5, {2026, 9, 28}},
  };
  for (const Case& c : cases) {
    const QList<QDate> starts = monthWeekStarts(c.month);
    ASSERT_EQ(starts.size(), c.rows) << c.what;
    EXPECT_EQ(starts.first(), c.firstMonday) << c.what;
    for (const QDate& d : starts) EXPECT_EQ(d.dayOfWeek(), 1) << c.what;
  }
}

TEST(MonthView, ADayShowsThreeDotsInTheirStateColoursAndTheRestAsACount) {
  PlannedShift olive = planned("a", "w1", "2026-03-02T08:00:00Z", "2026-03-02T10:00:00Z");
  olive.colour = QStringLiteral("olive");
  PlannedShift draftTeal = draft(olive);
  draftTeal.colour = QStringLiteral("teal");
  PlannedShift mauve = olive;
  mauve.colour = QStringLiteral("mauve");
  PlannedShift plain = olive;
  plain.colour.reset();
  const MonthDayDots five = monthDayDots({draftTeal, olive, mauve, plain, plain});
  EXPECT_EQ(five.dots, (QList<QColor>{QColor(0xB3, 0x7A, 0x18), QColor(0x6B, 0x7F, 0x3A), QColor(0x8F, 0x63, 0x29)}));
  EXPECT_EQ(five.more, 2);
  EXPECT_EQ(monthDayDots({plain}).more, 0);
  EXPECT_TRUE(monthDayDots({}).dots.isEmpty());
}

TEST_F(WeekBoard, TheMonthViewReadsWeekWindowsAndItsDayMovesTheBoard) {
  auto c = container();
  BoardWindow b(*c, {390, 844});
  settle(*c);
  answers.reads.clear();
  ASSERT_TRUE(b.press(clock, "sched-month"));
  ScheduleMonthScreen* month = nullptr;
  for (int i = 0; i < 20 && !month; ++i) {
    clock.advance(400);
    sheettest::finishMotion(b.w.nav);
    settle(*c);
    month = b.w.window.findChild<ScheduleMonthScreen*>();
  }
  ASSERT_TRUE(month);
  EXPECT_EQ(month->month(), QDate(2026, 3, 1));
  // March 2026: six week windows, each read once (the board's own week is held already).
  EXPECT_FALSE(answers.reads.contains(kMonday));
  EXPECT_EQ(answers.reads.size(), 5);
  for (auto it = answers.reads.cbegin(); it != answers.reads.cend(); ++it) {
    EXPECT_EQ(it.key().dayOfWeek(), 1);
    EXPECT_EQ(it.value(), 1);
  }
  month->stepMonth(-3);
  EXPECT_EQ(month->month(), QDate(2025, 12, 1));
  month->stepMonth(3);
  settle(*c);
  ASSERT_TRUE(b.press(clock, "month-day-20-3"));
  for (int i = 0; i < 10; ++i) {
    clock.advance(400);
    sheettest::finishMotion(b.w.nav);
    settle(*c);
  }
  EXPECT_EQ(b.screen->weekStart(), QDate(2026, 3, 16));
  EXPECT_EQ(b.screen->selected(), QDate(2026, 3, 20));
}

TEST_F(WeekBoard, Looks) {
  auto c = container();
  pobitest::shootVariants("week-board", [&](const pobitest::ShotVariant&) {
    auto* page = new AdminScheduleScreen(*c);
    ProvidersOf::setScope(page, c.get());
    settle(*c);
    return page;
  });
  pobitest::shootVariants("schedule-month", [&](const pobitest::ShotVariant&) {
    auto* page = new ScheduleMonthScreen(*c, QDate(2026, 3, 4), false);
    ProvidersOf::setScope(page, c.get());
    settle(*c);
    return page;
  });
  pobitest::shootVariants(
      "week-board-monday",
      [&](const pobitest::ShotVariant&) {
        auto* page = new AdminScheduleScreen(*c);
        ProvidersOf::setScope(page, c.get());
        settle(*c);
        return page;
      },
      [&](QWidget* w) {
        static_cast<AdminScheduleScreen*>(w)->selectDay(kMonday);
        settle(*c);
      });
  pobitest::shootVariants(
      "week-board-filtered",
      [&](const pobitest::ShotVariant&) {
        auto* page = new AdminScheduleScreen(*c);
        ProvidersOf::setScope(page, c.get());
        settle(*c);
        return page;
      },
      [&](QWidget* w) {
        static_cast<AdminScheduleScreen*>(w)->setFilter(QStringLiteral("worker:w2"));
        settle(*c);
      });
  pobitest::shootVariants("week-filter-sheet", [&](const pobitest::ShotVariant&) {
    return new WeekFilterSheet(answers.week, team(), QStringLiteral("worker:w2"));
  });
  pobitest::shootVariants("week-totals", [&](const pobitest::ShotVariant&) {
    auto* sheet = new WeekTotalsSheet(weekTotalsInput(AppLocalizations::of(), answers.week, team(),
                                                      kMonday, QStringLiteral("Europe/London")));
    return sheet;
  });
}

}  // namespace
