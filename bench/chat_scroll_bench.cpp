// An open conversation of 5,000 mixed messages (texts short and long, replies, photos, voice notes,
// files, places, contacts, polls, reactions): the frames of a scroll from the newest end to the
// oldest, then of a scroll while 20 messages a second arrive on the live channel (one every third
// frame of 60 a second), each frame ending when the window has painted. Prints p50, p99 and the
// worst of five runs at each size, each on a freshly opened conversation, then the worst of them
// beside the aim. Runs offscreen, without a backend:  build/<preset>/bench/chat_scroll_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/live/live_feed.h"
#include "app/core/session/app_providers.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/kit_style.h"
#include "app/features/chat/ui/conversation/channel_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "bench/bench_support.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/http_transport.h"

using namespace app;

namespace {

constexpr int kMessages = 5000;
constexpr int kScrollFrames = 600;
constexpr int kLiveFrames = 600;
constexpr int kRuns = 5;
// What a frame with an arrival should cost, in every run: the p99 within a frame of 60 a second, and
// none longer than two.
constexpr double kAimP99 = 16;
constexpr double kAimWorst = 33;
const QString kChat = QStringLiteral("c1");

// The backend answers every read with nothing: the conversation's data comes from the providers.
class QuietTransport : public pobi::HttpTransport {
 public:
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest) override {
    pobi::HttpResponse r;
    r.status = 200;
    r.body = "[]";
    co_return r;
  }
};

class HandChannel final : public LiveChannel {
 public:
  QString topic() const override { return QStringLiteral("chat-bench"); }
  void onChange(pobi::PostgresChangeEvent event, const QString& table, const QString&, ChangeHandler handler) override {
    if (table == QLatin1String("chat_messages") && event == pobi::PostgresChangeEvent::insert) insert = std::move(handler);
  }
  void subscribe(StatusHandler) override {}
  void remove() override { insert = {}; }
  ChangeHandler insert;
};

class HandFeed final : public LiveFeed {
 public:
  std::shared_ptr<LiveChannel> open(const QString&) override {
    channel = std::make_shared<HandChannel>();
    return channel;
  }
  QCoro::Task<LiveTablesPresent> tablesPresent(QStringList) override { co_return LiveTablesPresent{.unknown = true}; }
  std::shared_ptr<HandChannel> channel;
};

const char* const kWords[] = {"keys", "flat", "towels", "checkout", "porter", "laundry", "boiler", "guest",
                              "tomorrow", "morning", "round", "linen", "window", "stairs", "lift", "code"};

ChatMessage message(int i) {
  ChatMessage m;
  m.id = QStringLiteral("m%1").arg(i);
  m.orgId = QStringLiteral("o1");
  m.channelId = kChat;
  m.senderId = QStringList{"max", "hannah", "harry", "holly"}[(i / 3) % 4];
  m.createdAt = pobi::Instant::fromEpochMicros(1'700'000'000'000'000 + qint64(i) * 97'000'000);
  QString body;
  for (int w = 0; w < 3 + (i * 7) % 40; ++w) body += QLatin1String(kWords[(i + w * 5) % 16]) + QLatin1Char(' ');
  switch (i % 12) {
    case 3: m.kind = MessageKind::media; m.payload = {{"w", 1200}, {"h", 900 + (i % 5) * 100}}; body = i % 2 ? body : QString(); break;
    case 5: m.kind = MessageKind::voice; m.payload = {{"duration_ms", 4000 + i}}; body.clear(); break;
    case 7: m.kind = MessageKind::file; m.payload = {{"file_name", "notes.pdf"}, {"size_bytes", 20000 + i}}; body.clear(); break;
    case 8: m.kind = MessageKind::poll;
      m.payload = {{"question", "Who takes it?"},
                   {"options", QJsonArray{QJsonObject{{"id", "a"}, {"text", "Hannah"}}, QJsonObject{{"id", "b"}, {"text", "Harry"}}}}};
      body.clear();
      break;
    case 9: m.kind = MessageKind::location; m.payload = {{"lat", 50.0}, {"lng", -5.0}, {"address", "12 Harbour Road"}}; body.clear(); break;
    case 10: m.kind = MessageKind::contact; m.payload = {{"name", "Pat Porter"}, {"phone", "+44 20 7946 0000"}}; body.clear(); break;
    default: break;
  }
  if (i % 9 == 4) body += QStringLiteral("@hannah see https://pobi.app/guide");
  m.body = body.trimmed();
  if (i % 6 == 1 && i > 10) m.replyTo = QStringLiteral("m%1").arg(i - 5);
  if (i % 4 == 2) m.reactions = {{.id = m.id + "r", .messageId = m.id, .userId = "harry", .emoji = "👍"}};
  return m;
}

// What the window does in one frame: the events waiting, then the paint of what they left dirty (the
// strip a scroll uncovers, a row that changed), as the screen's refresh would have it.
void paintPending() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

void pumpUntil(pobi::ProviderContainer& c, const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 20000) {
    c.flush();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

struct Frames {
  double firstPaint = 0;
  std::vector<double> scroll, arrivals, between;
};

double worstOf(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

// One run on a freshly opened conversation: the scroll to the oldest message, then the scroll with
// arrivals; `next` numbers the arrivals across runs.
Frames runOnce(pobi::ProviderContainer& c, HandFeed& feed, QSize size, int& next) {
  Frames out;
  QWidget window;
  window.resize(size);
  ProvidersOf::setScope(&window, &c);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  QElapsedTimer timer;
  timer.start();
  auto* screen = new ChannelScreen(c, kChat);
  layout->addWidget(screen);
  window.show();
  pumpUntil(c, [&] { return screen->list()->messageModel()->rowCount() == kMessages; });
  window.repaint();
  out.firstPaint = ms(timer);
  QScrollBar* bar = screen->list()->verticalScrollBar();

  // From the newest end up, 60 logical pixels a frame.
  bar->setValue(bar->maximum());
  for (int f = 0; f < kScrollFrames; ++f) {
    timer.restart();
    bar->setValue(bar->value() - 60);
    paintPending();
    out.scroll.push_back(ms(timer));
  }

  // Scrolled up in the middle, 20 arrivals a second: one every third frame.
  bar->setValue(bar->maximum() / 2);
  paintPending();
  for (int f = 0; f < kLiveFrames; ++f) {
    timer.restart();
    const bool arrives = f % 3 == 0 && feed.channel && feed.channel->insert;
    if (arrives) {
      ChatMessage m = message(next++);
      m.createdAt = pobi::Instant::now();
      feed.channel->insert(LiveChange{.table = "chat_messages", .event = pobi::PostgresChangeEvent::insert,
                                      .newRow = m.toJson()});
    }
    bar->setValue(bar->value() + (f % 2 ? 30 : -30));
    paintPending();
    (arrives ? out.arrivals : out.between).push_back(ms(timer));
  }
  delete screen;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The app's fonts, palette and style, as members have them: its thin scroll bars, not the platform's.
  AppTheme::apply();
  KitStyle::install();
  // The rows' words (a voice note's label among them) come from the English texts.
  AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
  QList<ChatMessage> newestFirst;
  for (int i = kMessages - 1; i >= 0; --i) newestFirst << message(i);
  QList<Profile> people;
  for (const char* id : {"max", "hannah", "harry", "holly"})
    people << Profile::fromJson({{"id", id}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", QString::fromLatin1(id).toUpper()},
                                 {"username", id}});
  pobi::BackendClient client("http://backend.test", "anon", std::make_shared<QuietTransport>(),
                             pobi::AuthOptions{.autoRefreshToken = false});
  auto feed = std::make_shared<HandFeed>();
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {profileProvider.overrideWithValue(ProfileValue(people[0])),
                    supabaseClientProvider.overrideWithValue(&client),
                    liveFeedProvider.overrideWithValue(std::shared_ptr<LiveFeed>(feed)),
                    orgProfilesProvider.overrideWith([people](pobi::Ref&) -> QCoro::Task<ProfilesById> { co_return ProfilesById(people); }),
                    channelMessagesProvider.overrideWith([newestFirst](pobi::Ref&, const QString&) -> QCoro::Task<QList<ChatMessage>> {
                      QList<ChatMessage> copy = newestFirst;
                      co_return copy;
                    }),
                    channelMemberIdsProvider.overrideWith([](pobi::Ref&, const QString&) -> QCoro::Task<QStringList> {
                      co_return QStringList{"max", "hannah", "harry", "holly"};
                    })}});

  std::printf("chat_scroll_bench: %d messages, machine load %s\n", kMessages, benchsupport::loadAverage().c_str());
  std::printf("aim for the frames with an arrival, in every run: p99 under %.0f ms, none over %.0f ms\n", kAimP99, kAimWorst);
  int next = kMessages;
  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    std::vector<double> arrivalP99s, arrivalWorsts, scrollWorsts, betweenWorsts;
    for (int run = 1; run <= kRuns; ++run) {
      const Frames f = runOnce(c, *feed, size, next);
      const auto a = benchsupport::percentiles(f.arrivals);
      const double aWorst = worstOf(f.arrivals);
      std::printf("%dx%d run %d (load %s): first paint %.1f ms\n", size.width(), size.height(), run,
                  benchsupport::loadAverage().c_str(), f.firstPaint);
      benchsupport::printCosts("  frames of a scroll to the oldest message", f.scroll, "frames");
      benchsupport::printCosts("  frames with an arrival while scrolled", f.arrivals, "frames");
      benchsupport::printCosts("  frames between arrivals while scrolled", f.between, "frames");
      arrivalP99s.push_back(a.p99);
      arrivalWorsts.push_back(aWorst);
      scrollWorsts.push_back(worstOf(f.scroll));
      betweenWorsts.push_back(worstOf(f.between));
    }
    const double p99 = worstOf(arrivalP99s), worst = worstOf(arrivalWorsts);
    std::printf("%dx%d, worst of %d runs: arrival frames p99 %.1f ms (aim under %.0f), worst %.1f ms (aim under %.0f)%s; "
                "scroll frames worst %.1f ms, between arrivals worst %.1f ms\n",
                size.width(), size.height(), kRuns, p99, kAimP99, worst, kAimWorst,
                p99 < kAimP99 && worst <= kAimWorst ? "" : "  MISSED", worstOf(scrollWorsts), worstOf(betweenWorsts));
  }
  return 0;
}
