/*
 * Runs a conversation with the assistant: resumes or loads one, sends questions, shows the answer
 * as it streams and carries out proposals. messages_ is the source of truth; render() picks the
 * thread or the start view, and renderThread() brings the row widgets in shown_ in step with it.
 * send() adds a placeholder, askFor() feeds events to onEvent(), and a done event, fail() or
 * recoverAnswer() ends the answer. generation_ numbers the runs: boot() and the stream callbacks
 * compare their own number with it, so results of an earlier run are dropped. Coroutines also hold
 * a QPointer, since the screen can close while they wait.
 */
#include "app/features/assistant/ui/assistant_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/assistant/data/assistant_providers.h"
#include "app/core/domain/assistant/data/assistant_repository.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/live/table_writes.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/session/app_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/assistant/ui/ai_consent.h"
#include "app/features/assistant/ui/assistant_canvas.h"
#include "app/features/assistant/ui/briefing_sheet.h"
#include "app/features/assistant/ui/conversation_history.h"
#include "app/features/assistant/ui/memory_screen.h"
#include "app/features/assistant/ui/message_bubble.h"
#include "app/features/assistant/ui/proposal_card.h"
#include "app/features/assistant/ui/reminders_sheet.h"
#include "app/l10n/app_localizations.h"
#include "app/core/ui/paint/ui_paint.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

// Process-wide limits in milliseconds, 20 and 90 seconds: the first runs from sending the
// question, the second from the latest sign of the stream. setTimeLimits() replaces both for every
// screen, and a watchdog already running keeps its time.
int gFirstEventMs = 20'000;
int gBetweenEventsMs = 90'000;

constexpr int kBarHeight = 56;  // 2 + 44 + 10
constexpr int kPageCap = 760;
const QColor kScreenGold(226, 190, 122);

// A circle 40 across with a glyph, softly filled while highlighted.
class RoundButton : public QWidget {
 public:
  RoundButton(LumoGlyph glyph, const QString& tip, QWidget* parent = nullptr) : QWidget(parent), glyph_(glyph) {
    setFixedSize(40, 40);
    setToolTip(tip);
    setAccessibleName(tip);
  }
  void setHighlighted(bool on) {
    highlighted_ = on;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (highlighted_) {
      p.setPen(Qt::NoPen);
      p.setBrush(AppTheme::alpha(AppTheme::colors().accent, 0.14));
      p.drawEllipse(QRectF(rect()));
    }
    LumoIcon::paint(p, QRectF(rect()), glyph_, AppTheme::colors().inkText, 21, {}, layoutDirection());
  }

 private:
  LumoGlyph glyph_;
  bool highlighted_ = false;
};

PressFeedback* roundButton(LumoGlyph glyph, const QString& tip, const QString& key, std::function<void()> onTap,
                     RoundButton** out = nullptr) {
  auto* b = new RoundButton(glyph, tip);
  auto* press = new PressFeedback(b, PressKind::pill);
  press->setBorderRadius(20);
  press->setObjectName(key);
  press->setAccessibleName(tip);
  press->setOnTap(std::move(onTap));
  if (out) *out = b;
  return press;
}

// The part before the first space of the trimmed name: "  Sam Lee" gives "Sam", a single word
// comes back whole, and a missing name gives an empty string, which startView() replaces with a
// stranger's greeting.
QString firstWord(const std::optional<QString>& name) {
  if (!name) return {};
  const QString trimmed = name->trimmed();
  const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
  return space < 0 ? trimmed : trimmed.left(space);
}

// The white card of the recent conversations, its rows parted by thin lines.
class RecentCard : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    p.fillPath(card, AppTheme::colors().surface);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.drawPath(card);
    // Direct children alone are the rows; a deeper search would also find their labels and icons.
    // The loop starts at 1, so three rows get two lines, each at the top of the row below it.
    const QList<QWidget*> rows = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (int i = 1; i < rows.size(); ++i)
      p.fillRect(QRectF(14, rows[i]->y(), width() - 28, 1), AppTheme::colors().hairline);
  }
};

}  // namespace

// ---- bar

class AssistantBarView : public QWidget {
 public:
  AssistantBarView(std::function<void()> onBack, std::function<void()> onHistory, std::function<void()> onNew,
                   std::function<void()> onMenu, QWidget* parent = nullptr)
      : QWidget(parent) {
    setObjectName(QStringLiteral("assistant-bar"));
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 10);
    row->setSpacing(2);
    back_ = roundButton(LumoGlyph::chevronBack, t.commonBack(), QStringLiteral("assistant-back"), std::move(onBack));
    row->addWidget(back_);
    row->addSpacing(4);
    row->addWidget(kAssistantTile(), 0, Qt::AlignVCenter);
    row->addSpacing(4);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = new StyledText(t.assistantTitle(), [] { return AppType::style(600, 17, {}, 1.25); });
    title->setNoWrap(true);
    titles->addWidget(title);
    org_ = new StyledText(QString(), [] { return AppType::style(400, 12.5, AppTheme::colors().muted, 1.3); });
    org_->setNoWrap(true);
    org_->hide();
    titles->addWidget(org_);
    row->addLayout(titles, 1);
    row->addWidget(roundButton(LumoGlyph::historyClock, t.commonHistory(), QStringLiteral("assistant-history"),
                         std::move(onHistory), &history_));
    row->addWidget(roundButton(LumoGlyph::compose, t.assistantNewChat(), QStringLiteral("assistant-new"), std::move(onNew)));
    menuPress_ = roundButton(LumoGlyph::moreDots, t.commonMore(), QStringLiteral("assistant-menu"), std::move(onMenu), &menu_);
    row->addWidget(menuPress_);
  }
  void setHistoryOpen(bool open) { history_->setHighlighted(open); }
  void setMenuOpen(bool open) { menu_->setHighlighted(open); }
  [[nodiscard]] QWidget* menuAnchor() const { return menuPress_; }
  void setOrgName(const std::optional<QString>& name) {
    const bool shown = name && !name->isEmpty();
    org_->setVisible(shown);
    if (shown) org_->setText(AppLocalizations::of(this).assistantLookingAtPrefix() + QLatin1Char(' ') + *name);
  }
  void setBackShown(bool shown) { back_->setVisible(shown); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // No backdrop blur is drawn on the desktop: a see-through tint would let the thread read through
    // under the title, so the bar's glass shows solid.
    p.fillRect(rect(), QColor(250, 248, 243));
    p.fillRect(QRectF(0, height() - 1, width(), 1), AppTheme::alpha(AppTheme::colors().hairline, 0.8));
  }

 private:
  PressFeedback* back_ = nullptr;
  StyledText* org_ = nullptr;
  RoundButton* history_ = nullptr;
  RoundButton* menu_ = nullptr;
  PressFeedback* menuPress_ = nullptr;
};

// ---- composer

class AssistantComposer : public QWidget {
 public:
  explicit AssistantComposer(std::function<void()> onSend, QWidget* parent = nullptr) : QWidget(parent), onSend_(std::move(onSend)) {
    setObjectName(QStringLiteral("assistant-composer"));
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 6, 6, 6);
    row->setSpacing(8);
    input_ = new QPlainTextEdit;
    input_->setObjectName(QStringLiteral("assistant-input"));
    input_->setPlaceholderText(t.assistantHint());
    input_->setFrameShape(QFrame::NoFrame);
    input_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    input_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    input_->setFont(fieldFont(AppType::style(400, 15.5)));
    input_->viewport()->setAutoFillBackground(false);
    input_->setStyleSheet(QStringLiteral("background: transparent;"));
    input_->document()->setDocumentMargin(2);
    input_->installEventFilter(this);
    // fit() can change the field's height with an edit, and the send button is repainted because
    // its colours follow hasText(). send_ is null until it is built below, hence the test.
    connect(input_, &QPlainTextEdit::textChanged, this, [this] {
        fit();
        update();
        if (send_) send_->child()->update();
      });
    row->addWidget(input_, 1, Qt::AlignVCenter);
    auto* button = new QWidget;
    button->setFixedSize(44, 44);
    send_ = new PressFeedback(button, PressKind::pill);
    send_->setBorderRadius(22);
    send_->setObjectName(QStringLiteral("assistant-send"));
    send_->setAccessibleName(t.assistantSend());
    send_->setFocusPolicy(Qt::NoFocus);
    send_->setOnTap([this] { onSend_(); });
    button->installEventFilter(this);
    row->addWidget(send_, 0, Qt::AlignBottom);
    fit();
  }
  [[nodiscard]] QPlainTextEdit* input() const { return input_; }
  [[nodiscard]] bool hasText() const { return !input_->toPlainText().trimmed().isEmpty(); }
  // Disables the button alone. Enter still reaches onSend_ while an answer streams; send() then
  // returns at its streaming_ test, before the input is cleared, so the typed text stays.
  void setBusy(bool busy) {
    busy_ = busy;
    send_->setEnabled(!busy);
    send_->update();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == input_ && e->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(e);
      // Either Enter key sends, and returning true keeps the line break out of the text. With
      // Shift the event passes on and the field breaks the line.
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
        onSend_();
        return true;
      }
    }
    if (watched == input_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) update();
    if (send_ && watched == send_->child() && e->type() == QEvent::Paint) {
      auto* w = static_cast<QWidget*>(watched);
      QPainter p(w);
      p.setRenderHint(QPainter::Antialiasing);
      const bool on = hasText();
      p.setPen(Qt::NoPen);
      p.setBrush(on ? QColor(30, 27, 22) : QColor(236, 233, 226));
      p.drawEllipse(QRectF(w->rect()));
      LumoIcon::paint(p, QRectF(w->rect()), LumoGlyph::arrowUp, on ? kScreenGold : QColor(170, 165, 156), 20);
      return true;
    }
    return QWidget::eventFilter(watched, e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The insets leave room for what is drawn round the pill: the widest shadow grows by 4 and
    // sits 2 lower, which uses the 6 kept at the bottom, and the focus halo uses the 4 at the top
    // and sides.
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -6);
    const bool focused = input_->hasFocus();
    for (int i = 4; i >= 1; --i) {
      QPainterPath shadow;
      shadow.addRoundedRect(box.translated(0, 2).adjusted(-i, -i, i, i), 28 + i, 28 + i);
      p.fillPath(shadow, QColor(40, 30, 15, 6));
    }
    QPainterPath pill;
    pill.addRoundedRect(box, 28, 28);
    if (focused) {
      QPainterPath halo;
      halo.addRoundedRect(box.adjusted(-4, -4, 4, 4), 32, 32);
      p.fillPath(halo, AppTheme::alpha(AppTheme::colors().accent, 0.12));
    }
    p.fillPath(pill, AppTheme::colors().surface);
    p.setPen(QPen(focused ? AppTheme::colors().accent : AppTheme::colors().hairline, focused ? 1.5 : 1));
    p.drawPath(pill);
  }

 private:
  // One to four lines, then it scrolls.
  void fit() {
    const QFontMetricsF fm(input_->font());
    // A paragraph can wrap, so the lines of each block's layout are added up; a block not laid out
    // yet counts as one. Three lines at a spacing of 20 give a field of 3 * 20 + 10 = 70 and a
    // composer minimum of 92, which layoutParts() reads; seven lines are held at four.
    int lines = 0;
    for (QTextBlock b = input_->document()->begin(); b.isValid(); b = b.next())
      lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    lines = std::clamp(lines, 1, 4);
    input_->setVerticalScrollBarPolicy(lines >= 4 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    input_->setFixedHeight(int(std::ceil(fm.lineSpacing() * lines + 10)));
    setMinimumHeight(input_->height() + 22);
  }

  std::function<void()> onSend_;
  QPlainTextEdit* input_ = nullptr;
  PressFeedback* send_ = nullptr;
  bool busy_ = false;
};

// ---- screen

void AssistantScreen::setTimeLimits(int firstEventMs, int betweenEventsMs) {
  gFirstEventMs = firstEventMs;
  gBetweenEventsMs = betweenEventsMs;
}

AssistantScreen::AssistantScreen(pobi::ProviderContainer& container, Args args, QWidget* parent)
    : QWidget(parent), container_(container), args_(std::move(args)) {
  setObjectName(QStringLiteral("assistant-screen"));
  conversationId_ = args_.conversationId;
  body_ = new QWidget;
  // The bar, thread, composer and start view lie on body_ without a layout, so its own resize must
  // call layoutParts(); it can come after this screen's resizeEvent.
  body_->installEventFilter(this);
  auto* canvas = new AssistantCanvas(body_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(canvas);

  thread_ = new QScrollArea(body_);
  thread_->setObjectName(QStringLiteral("assistant-thread"));
  thread_->setFrameShape(QFrame::NoFrame);
  thread_->setWidgetResizable(true);
  thread_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  thread_->viewport()->setAutoFillBackground(false);
  thread_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  column_ = new QWidget;
  column_->setAutoFillBackground(false);
  auto* col = new QVBoxLayout(column_);
  col->setContentsMargins(16, 0, 16, 0);
  col->setSpacing(0);
  topSpacer_ = new QWidget;
  // The thread runs underneath the bar, so its content begins 56 + 24 = 80 down. layoutParts() and
  // slideToNewQuestion() count with the same sum and must change with it.
  topSpacer_->setFixedHeight(kBarHeight + 24);
  col->addWidget(topSpacer_);
  auto* itemsHost = new QWidget;
  items_ = new QVBoxLayout(itemsHost);
  items_->setContentsMargins(0, 0, 0, 0);
  items_->setSpacing(0);
  col->addWidget(itemsHost);
  filler_ = new QWidget;
  filler_->setFixedHeight(24);
  col->addWidget(filler_);
  col->addStretch(1);
  thread_->setWidget(column_);
  column_->setAutoFillBackground(false);

  QPointer<AssistantScreen> self(this);
  composer_ = new AssistantComposer(
      [self] {
        if (!self) return;
        (void)self->send(self->composer_->input()->toPlainText());
      },
      body_);
  bar_ = new AssistantBarView(
      [self] {
        if (auto* nav = self ? pobi::Navigator::maybeOf(self) : nullptr; nav && nav->canPop()) nav->pop();
      },
      [self] { if (self) (void)self->openHistory(); }, [self] { if (self) self->newChat(); },
      [self] { if (self) (void)self->openMenu(); }, body_);

  // Each piece of text restarts this timer, so 700 ms of silence, not 700 ms since the first
  // piece, brings up the finishing status while the answer is still open.
  workTimer_ = new QTimer(this);
  workTimer_->setSingleShot(true);
  workTimer_->setInterval(700);
  connect(workTimer_, &QTimer::timeout, this, [this] {
    if (streaming_) setWorking(Working::finishing);
  });
  watchdog_ = new QTimer(this);
  watchdog_->setSingleShot(true);
  connect(watchdog_, &QTimer::timeout, this, [this] {
    if (!streaming_) return;
    // The answer stopped arriving: later events of it are dropped.
    ++generation_;
    fail(QStringLiteral("host"));
  });

  // An answer finished while the app was in the background shows at once.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive && streaming_) (void)recoverAnswer(false);
  });

  // render() reads the providers through watch_, so the scope must exist before the first render.
  // drawHeld() has to fill messages_ ahead of rebuildNow(), or the first render would not have the
  // held conversation to show.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  drawHeld();
  watch_->rebuildNow();
  const quint64 generation = generation_;
  // boot() waits for the event loop, so the screen is fully built, and can already stand in its
  // window, before a report's question asks for consent.
  QTimer::singleShot(0, this, [self, generation] {
    if (self) (void)self->boot(generation);
  });
}

AssistantScreen::~AssistantScreen() {
  ++generation_;
  // The answer still arriving is kept by the backend: the next opening reads it afresh.
  if (streaming_ && conversationId_ && !container_.isDisposed())
    container_.invalidate(assistantMessagesProvider(*conversationId_));
}

AssistantRepository AssistantScreen::repository() const { return container_.read(assistantRepositoryProvider); }

// Appends without clearing, so messages_ must be empty; filled_ keeps boot() from filling it a
// second time. Messages that carry an error are left out, and proposals stored as applied enter
// appliedIds_, which the cards read.
void AssistantScreen::fill(const QList<AssistantMessage>& messages) {
  for (const AssistantMessage& m : messages) {
    if (m.error) continue;
    messages_ << m;
    if (m.proposal && m.proposal->applied) appliedIds_.insert(m.id);
  }
}

// First paint from what the home already holds, so a resumed conversation shows without waiting.
void AssistantScreen::drawHeld() {
  // A report opens with a question of its own, which boot() sends, so nothing held is looked up.
  if (args_.reportContext) return;
  if (!conversationId_ && !args_.startNew) {
    const auto conversations = container_.read(assistantConversationsProvider);
    if (!conversations.hasValue()) return;
    // Set even when nothing can be resumed, so boot() does not look through the same list again.
    resumeLooked_ = true;
    conversationId_ = AssistantRepository::resumableIn(*conversations.valueOrNull(), pobi::Instant::now());
  }
  if (conversationId_) {
    const auto held = container_.read(assistantMessagesProvider(*conversationId_));
    // A list being read again may be older than what the backend holds now.
    if (!held.hasValue() || held.isRefreshing()) return;
    fill(*held.valueOrNull());
    filled_ = true;
  }
  // Reached with the held messages filled in or with no conversation to show, in which case
  // render() may put up the start view at once.
  loading_ = false;
}

QCoro::Task<void> AssistantScreen::boot(quint64 generation) {
  QPointer<AssistantScreen> self(this);
  // Tested after each await: the screen may be gone, or a question, a new chat or another
  // conversation may have raised generation_. self is tested first because the number lives in the
  // screen.
  const auto gone = [&] { return !self || self->generation_ != generation; };
  try {
    if (!conversationId_ && !args_.reportContext && !args_.startNew && !resumeLooked_) {
      try {
        auto loading = container_.future(assistantConversationsProvider);
        const QList<AssistantConversation> conversations = co_await std::move(loading);
        if (gone()) co_return;
        conversationId_ = AssistantRepository::resumableIn(conversations, pobi::Instant::now());
      } catch (...) {
        // A failed lookup is reported, and boot goes on without a conversation, ending in the
        // start view.
        CrashReporting::report(QStringLiteral("assistant resume"), std::current_exception());
        if (gone()) co_return;
      }
    }
    if (!filled_) {
      if (!conversationId_ && args_.reportContext) {
        loading_ = false;
        // A question that is sent raises generation_, so gone() is true afterwards and boot ends
        // here. If consent is refused the number is unchanged, and boot goes on to show the start
        // view.
        auto asking = send(AppLocalizations::of(this).assistantReportPrompt(), args_.reportContext);
        co_await std::move(asking);
        if (gone()) co_return;
      } else if (conversationId_) {
        try {
          pobi::Subscription hold = container_.listen(assistantMessagesProvider(*conversationId_), [] {});
          auto loading = container_.future(assistantMessagesProvider(*conversationId_));
          const QList<AssistantMessage> stored = co_await std::move(loading);
          if (gone()) co_return;
          fill(stored);
          filled_ = true;
        } catch (...) {
          // A failed read leaves the thread unfilled, but conversationId_ stays, so the next
          // question still continues that conversation.
          CrashReporting::report(QStringLiteral("assistant history"), std::current_exception());
          if (gone()) co_return;
        }
      }
    }
  } catch (...) {
    CrashReporting::report(QStringLiteral("assistant boot"), std::current_exception());
  }
  if (gone()) co_return;
  loading_ = false;
  render();
}

// Looks in the backend for an answer the stream has not finished. With ended false, as on return
// to the foreground, finding nothing leaves the running stream alone; with ended true, after the
// stream closed, finding nothing is a failure. recovering_ keeps two reads from running at once,
// and without pendingAt_ there is no question to match.
QCoro::Task<void> AssistantScreen::recoverAnswer(bool ended) {
  if (!streaming_ || recovering_ || !pendingAt_) co_return;
  QPointer<AssistantScreen> self(this);
  recovering_ = true;
  const qint64 askedAt = pendingAt_->epochMicros();
  std::optional<AssistantMessage> found;
  if (conversationId_) {
    try {
      auto reading = repository().messages(*conversationId_);
      const QList<AssistantMessage> stored = co_await std::move(reading);
      if (!self) co_return;
      // Newest first, passing over questions, errors and empty answers. A match has the id the
      // stream announced or was created no earlier than the question: for one asked at 1000, an
      // answer stamped 900 is an older one unless its id matches, and 1500 is taken.
      for (auto it = stored.crbegin(); it != stored.crend(); ++it) {
        if (!it->isAssistant() || it->error || it->content.trimmed().isEmpty()) continue;
        if (it->id == currentAnswerId_ || it->createdAt.epochMicros() >= askedAt) {
          found = *it;
          break;
        }
      }
    } catch (...) {
      CrashReporting::report(QStringLiteral("assistant recover"), std::current_exception());
      if (!self) co_return;
    }
  }
  // streaming_ is tested again because the stream may have finished or failed during the read.
  if (!streaming_ || (!found && !ended)) {
    recovering_ = false;
    co_return;
  }
  // Whatever the stream still sends is dropped from here on.
  ++generation_;
  if (!found) {
    recovering_ = false;
    fail(QStringLiteral("host"));
    co_return;
  }
  workTimer_->stop();
  watchdog_->stop();
  working_.reset();
  // currentAnswerId_ still names the placeholder or partial answer here, so the stored message
  // takes its place in the thread instead of being added after it.
  replaceAnswer(*found);
  streaming_ = false;
  failedQuestion_.reset();
  failedCode_.reset();
  pendingAt_.reset();
  recovering_ = false;
  render();
  container_.invalidate(assistantConversationsProvider);
  container_.invalidate(assistantMessagesProvider(*conversationId_));
}

void AssistantScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Asked at each show and not in the constructor, where the screen need not stand in a navigator
  // yet.
  const pobi::Navigator* nav = pobi::Navigator::maybeOf(this);
  bar_->setBackShown(nav && nav->canPop());
}

void AssistantScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutParts();
}

bool AssistantScreen::eventFilter(QObject* watched, QEvent* e) {
  if (watched == body_ && e->type() == QEvent::Resize) layoutParts();
  return QWidget::eventFilter(watched, e);
}

void AssistantScreen::layoutParts() {
  const int w = body_->width(), h = body_->height();
  // A body 1000 wide gives a page of 760 and left = 120; below 760 the page fills the width and
  // left is 0.
  const int pageWidth = std::min(w, kPageCap);
  const int left = (w - pageWidth) / 2;
  bar_->setGeometry(0, 0, w, kBarHeight);
  // The composer's slot is its minimum height plus 12, of which 8 stay free below it: a minimum of
  // 54 makes a slot of 66 and a widget of 58.
  const int composerHeight = composer_->minimumHeight() + 12;
  composer_->setGeometry(left + 10, h - composerHeight, pageWidth - 20, composerHeight - 8);
  const int contentBottom = h - composerHeight;
  thread_->setGeometry(left, 0, pageWidth, contentBottom);
  if (start_) start_->setGeometry(left, kBarHeight + 8, pageWidth, std::max(0, contentBottom - kBarHeight - 8));
  // The thread begins at y 0 beneath the bar, so the bar must be raised again, also after a new
  // start view was added.
  bar_->raise();
  // The newest exchange can always stand at the top, however short.
  int latest = 0;
  // Adds up heights from the last row back to the nearest question, that question included. Rows
  // and messages share their index, which holds after renderThread().
  for (int i = int(shown_.size()) - 1; i >= 0; --i) {
    latest += shown_[i].view->sizeHint().height();
    const auto& m = messages_;
    if (i < m.size() && !m[i].isAssistant()) break;
  }
  if (failed_) latest += failed_->sizeHint().height();
  // The filler tops the newest exchange up to a full viewport below the bar: with a viewport of
  // 600 and an exchange of 300 it is 600 - 80 - 300 = 220, and at least 24. Without it a short
  // exchange could not be scrolled up to the bar.
  filler_->setFixedHeight(std::max(24, thread_->viewport()->height() - (kBarHeight + 24) - latest));
}

// Draws the screen from its fields and may run at any time: the reads through watch_ tie it to the
// providers, so their changes call it again besides the direct calls after a change of state.
void AssistantScreen::render() {
  const auto profile = watch_->watch(profileProvider);
  const auto memberships = watch_->watch(myMembershipsProvider);
  orgName_.reset();
  firstName_.reset();
  if (const ProfileValue* p = profile.valueOrNull(); p && *p) {
    firstName_ = firstWord((*p)->name());
    if (const auto* list = memberships.valueOrNull())
      for (const OrgMembership& m : *list)
        if (m.orgId == (*p)->orgId()) {
          orgName_ = m.name;
          break;
        }
  }
  bar_->setOrgName(orgName_);
  const auto conversations = watch_->watch(assistantConversationsProvider);
  recent_ = conversations.valueOrNull() ? *conversations.valueOrNull() : QList<AssistantConversation>{};
  composer_->setBusy(streaming_);
  // A failure counts as a thread, because its row must show even when no message stands. With no
  // thread and loading_ still set, neither view is put up, which keeps the greeting from flashing
  // before a resumed conversation.
  const bool threadShown = !messages_.isEmpty() || failedCode_;
  thread_->setVisible(threadShown);
  if (threadShown) {
    if (start_) {
      start_->deleteLater();
      start_ = nullptr;
    }
    renderThread();
  } else if (!loading_) {
    // The start view is built anew so that name, organisation and recent list are current.
    // Deletion waits for the event loop, since a tap on a recent row gets here through
    // openConversation() while that row is still handling it.
    if (start_) start_->deleteLater();
    start_ = startView();
    start_->setParent(body_);
    // setParent() hides a widget, so it has to be shown explicitly.
    start_->show();
  }
  layoutParts();
}

QWidget* AssistantScreen::startView() {
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("assistant-start"));
  auto* col = new QVBoxLayout(view);
  col->setContentsMargins(16, 16, 16, 18);
  col->setSpacing(0);
  col->addStretch(1);
  col->addWidget(kAssistantTile(64, 22, 30), 0, Qt::AlignHCenter);
  col->addSpacing(14 - 16);  // the tile's shadow margin already stands below it
  const int hour = OrgClock::local(pobi::Instant::now()).time().hour();
  // 12:00 to 17:59 is the afternoon; 18:00 is the first evening hour.
  const QString greeting = hour < 12 ? t.greetingMorning() : hour > 17 ? t.greetingEvening() : t.greetingAfternoon();
  const QString name = firstName_ && !firstName_->isEmpty() ? *firstName_ : t.greetingStranger();
  // The catalogue's greeting line: Arabic takes its own comma.
  auto* hello = new StyledText(t.homeGreeting(greeting, name),
                               [] { return AppType::style(600, 26, {}, 1.15, -0.52); });
  hello->setObjectName(QStringLiteral("assistant-greeting"));
  hello->setAlignment(Qt::AlignHCenter);
  col->addWidget(hello);
  if (orgName_ && !orgName_->isEmpty()) {
    col->addSpacing(6);
    auto* ask = new StyledText(t.assistantAskAnything(*orgName_),
                               [] { return AppType::style(400, 15, AppTheme::colors().muted, 1.45); });
    ask->setAlignment(Qt::AlignHCenter);
    col->addWidget(ask);
  }
  if (!recent_.isEmpty()) {
    col->addSpacing(22);
    col->addWidget(recentCard(recent_));
  }
  return view;
}

QWidget* AssistantScreen::recentCard(const QList<AssistantConversation>& conversations) {
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("assistant-recent"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  auto* heading = new StyledText(t.assistantRecent().toUpper(),
                                 [] { return AppType::style(600, 12, AppTheme::colors().accent, 1.3, 1.68); });
  heading->setNoWrap(true);
  col->addWidget(heading);
  auto* card = new RecentCard;
  auto* rows = new QVBoxLayout(card);
  rows->setContentsMargins(0, 4, 0, 4);
  rows->setSpacing(0);
  QPointer<AssistantScreen> self(this);
  for (int i = 0; i < std::min<int>(3, int(conversations.size())); ++i) {
    const AssistantConversation& c = conversations[i];
    // A title of blanks counts as none; the kind then names the row, and other kinds fall back to
    // the assistant's own title.
    const QString title = c.title && !c.title->trimmed().isEmpty() ? *c.title
                          : c.kind == ConversationKind::briefing   ? t.assistantKindBriefing()
                          : c.kind == ConversationKind::report     ? t.assistantKindReport()
                                                                   : t.assistantTitle();
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(10);
    line->addWidget(new LumoIcon(LumoGlyph::historyClock, 16, AppTheme::colors().accent));
    auto* text = new StyledText(title, [] { return AppType::style(500, 14.5, {}, 1.3); });
    text->setNoWrap(true);
    line->addWidget(text, 1);
    line->addWidget(new LumoIcon(LumoGlyph::arrowUpRight, 16, AppTheme::colors().faint));
    auto* press = new PressFeedback(row, PressKind::row);
    press->setObjectName(QStringLiteral("assistant-recent-") + c.id);
    press->setAccessibleName(title);
    // Copied, because c points into recent_, which a later render() replaces while the tap handler
    // may still be waiting.
    const QString id = c.id;
    press->setOnTap([self, id] {
      if (self) self->openConversation(id);
    });
    rows->addWidget(press);
  }
  col->addWidget(card);
  return box;
}

QWidget* AssistantScreen::failedRow() {
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("assistant-failed"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 12, 0, 4);
  line->setSpacing(10);
  // The code not_configured changes the text and leaves out the try again button; any other code,
  // such as host, gets the host text and offers the button when the question is known.
  const bool notSetUp = failedCode_ == QStringLiteral("not_configured");
  auto* text = new StyledText(notSetUp ? t.assistantNotSetUp() : t.assistantHostDown(),
                              [] { return AppType::style(500, 14.5, AppTheme::colors().danger, 1.4); });
  line->addWidget(text, 1);
  if (failedQuestion_ && !notSetUp) {
    auto* label = new StyledText(t.assistantTryAgain(), [] { return AppType::style(600, 14.5, AppTheme::colors().deepBrass, 1.3); });
    label->setNoWrap(true);
    auto* retry = new PressFeedback(label, PressKind::pill);
    retry->setObjectName(QStringLiteral("assistant-try-again"));
    retry->setAccessibleName(t.assistantTryAgain());
    QPointer<AssistantScreen> self(this);
    // Copied into the tap handler, since send() clears failedQuestion_ and this row goes with the
    // next render.
    const QString question = *failedQuestion_;
    retry->setOnTap([self, question] {
      if (self) (void)self->send(question);
    });
    line->addWidget(retry, 0, Qt::AlignTop);
  }
  return row;
}

QWidget* AssistantScreen::itemFor(const AssistantMessage& m, bool last, bool chips) {
  auto* item = new QWidget;
  auto* col = new QVBoxLayout(item);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  // Only the last message can be the streaming one, and only if it is the assistant's; older
  // answers keep their finished look during a new question.
  const bool working = streaming_ && last && m.isAssistant();
  auto* bubble = new MessageBubble(
      {.text = m.content, .mine = !m.isAssistant(), .sources = m.sources, .streaming = working,
       .status = working ? workingText() : std::nullopt});
  bubble->setObjectName(QStringLiteral("assistant-msg-") + m.id);
  QPointer<AssistantScreen> self(this);
  // m refers into messages_, which changes as the conversation goes on; the callbacks keep the id
  // and look the message up again.
  const QString id = m.id;
  bubble->setOnLongPress([self, id] {
    if (self) (void)self->messageMenu(id);
  });
  col->addWidget(bubble);
  if (m.proposal) {
    col->addSpacing(12);
    col->addWidget(new ProposalCard({.proposal = *m.proposal,
                                     .applied = appliedIds_.contains(id),
                                     .busy = approving_,
                                     .onApprove = [self, id] { if (self) (void)self->approve(id); },
                                     .onCancel = [self, id] { if (self) self->dismissProposal(id); }}));
  }
  if (chips) {
    auto* next = new TryNextChips(m.suggestions, [self](const QString& text) {
      if (self) (void)self->send(text);
    });
    next->setObjectName(QStringLiteral("assistant-try-next"));
    col->addWidget(next);
  }
  return item;
}

void AssistantScreen::renderThread() {
  int assistantCount = 0;
  // Suggestions appear under the conversation's first answer alone, so the answers are counted;
  // with a second question its placeholder makes the count 2 and the chips go.
  for (const AssistantMessage& m : messages_) assistantCount += m.isAssistant() ? 1 : 0;
  for (int i = 0; i < messages_.size(); ++i) {
    const AssistantMessage& m = messages_[i];
    const bool last = i == messages_.size() - 1;
    const bool chips = last && !streaming_ && m.isAssistant() && assistantCount == 1 && !m.suggestions.isEmpty();
    const bool proposal = m.proposal.has_value();
    const bool applied = proposal && appliedIds_.contains(m.id), busy = proposal && approving_;
    // A row is kept while its id and four flags match, and just the bubble's content is renewed,
    // so streamed text does not rebuild the row, its card or its chips. Whatever else a row comes
    // to depend on must join this comparison, or a kept row would show the old state.
    if (i < shown_.size() && shown_[i].id == m.id && shown_[i].chips == chips && shown_[i].proposal == proposal &&
        shown_[i].applied == applied && shown_[i].busy == busy) {
      const bool working = streaming_ && last && m.isAssistant();
      if (auto* bubble = shown_[i].view->findChild<MessageBubble*>())
        bubble->setContent({.text = m.content, .mine = !m.isAssistant(), .sources = m.sources, .streaming = working,
                            .status = working ? workingText() : std::nullopt});
      continue;
    }
    // A new id also lands here: when the backend's id replaces the pending one, the row is rebuilt
    // in the same place.
    QWidget* view = itemFor(m, last, chips);
    if (i < shown_.size()) {
      items_->replaceWidget(shown_[i].view, view);
      // Hidden right away, as deletion waits for the event loop and the old row could otherwise
      // stay visible beside the new one.
      shown_[i].view->hide();
      shown_[i].view->deleteLater();
      shown_[i] = {m.id, view, chips, proposal, applied, busy};
    } else {
      items_->insertWidget(int(shown_.size()), view);
      shown_.push_back({m.id, view, chips, proposal, applied, busy});
    }
  }
  // fail() and newChat() shorten messages_; the surplus rows at the end go.
  while (shown_.size() > messages_.size()) {
    QWidget* view = shown_.takeLast().view;
    items_->removeWidget(view);
    view->deleteLater();
  }
  if (failed_) {
    items_->removeWidget(failed_);
    failed_->deleteLater();
    failed_ = nullptr;
  }
  if (failedCode_) {
    failed_ = failedRow();
    items_->addWidget(failed_);
  }
}

void AssistantScreen::setWorking(std::optional<Working> working) {
  // The timer stops even when the status is unchanged: otherwise a late timeout could put the
  // finishing status over a tool's own.
  workTimer_->stop();
  if (working == working_) return;
  working_ = working;
  render();
}

std::optional<QString> AssistantScreen::workingText() const {
  if (!working_) return std::nullopt;
  const AppLocalizations& t = AppLocalizations::of(this);
  switch (*working_) {
    case Working::lookup:
      return t.assistantThinking();
    case Working::drafting:
      return t.assistantDrafting();
    case Working::finishing:
      return t.assistantFinishing();
  }
  return std::nullopt;
}

QCoro::Task<void> AssistantScreen::send(QString text, std::optional<ReportContext> context) {
  const QString question = text.trimmed();
  // askingConsent_ covers the time the consent question is open, when streaming_ is still false;
  // without it a second Enter would start a second send.
  if (question.isEmpty() || streaming_ || askingConsent_) co_return;
  QPointer<AssistantScreen> self(this);
  askingConsent_ = true;
  bool agreed = false;
  try {
    auto asking = ensureAiConsent(this, container_);
    agreed = co_await std::move(asking);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (!self) co_return;
    // Released on failure too, or no further question could be sent.
    askingConsent_ = false;
    AppHaptics::failure();
    // A missing network is no fault to report.
    if (!AppErrorState::looksOffline(failure)) CrashReporting::report(QStringLiteral("ai consent"), failure);
    AppFeedback::failure(this, failure, AppLocalizations::of(this).aiConsentFailed());
    co_return;
  }
  if (!self) co_return;
  askingConsent_ = false;
  if (!agreed) co_return;
  // Emptied after consent, so a refusal or a failed check leaves the typed text in place.
  composer_->input()->clear();
  const pobi::Instant now = pobi::Instant::now();
  // Local ids serve until the backend names the answer: a question asked at microsecond 5000
  // becomes local-5000 and its placeholder pending-5000, which AssistantMeta then replaces.
  const QString stamp = QString::number(now.epochMicros());
  AssistantMessage asked{.id = QStringLiteral("local-") + stamp, .conversationId = conversationId_.value_or(QString()),
                         .role = QStringLiteral("user"), .content = question, .createdAt = now};
  AssistantMessage pending{.id = QStringLiteral("pending-") + stamp, .conversationId = conversationId_.value_or(QString()),
                           .role = QStringLiteral("assistant"), .content = QString(), .createdAt = now};
  workTimer_->stop();
  streaming_ = true;
  working_ = Working::lookup;
  failedQuestion_.reset();
  failedCode_.reset();
  // Question and placeholder go in together, in this order; slideToNewQuestion() counts on the
  // question being the last but one.
  messages_ << asked << pending;
  currentAnswerId_ = pending.id;
  pendingQuestion_ = question;
  pendingAt_ = now;
  render();
  slideToNewQuestion();
  // Raised before the stream opens: callbacks of the new answer carry this number, and a boot or
  // an earlier stream still under way becomes stale.
  const quint64 generation = ++generation_;
  armWatchdog(gFirstEventMs);
  auto asking = askFor(question, context, generation);
  co_await std::move(asking);
}

QCoro::Task<void> AssistantScreen::askFor(QString text, std::optional<ReportContext> context, quint64 generation) {
  QPointer<AssistantScreen> self(this);
  const AssistantRepository repo = repository();
  try {
    // The limits run between lines, comment and blank ones too, not between events: a slow tool call
    // with the line kept alive runs on.
    auto streamingAnswer = repo.ask(
        text, conversationId_, context,
        [self, generation](const AssistantEvent& e) {
          if (self) self->onEvent(e, generation);
        },
        [self, generation] {
          if (self && self->generation_ == generation && self->streaming_) self->armWatchdog(gBetweenEventsMs);
        });
    co_await std::move(streamingAnswer);
  } catch (...) {
    CrashReporting::report(QStringLiteral("assistant ask"), std::current_exception());
    if (self && self->generation_ == generation && self->streaming_) self->fail(QStringLiteral("host"));
    co_return;
  }
  // A later run may own watchdog_ and the status by now, so a stale one must not touch them.
  if (!self || self->generation_ != generation) co_return;
  self->watchdog_->stop();
  self->setWorking(std::nullopt);
  // The stream closed without a verdict: the backend may hold the answer all the same.
  if (self->streaming_) co_await self->recoverAnswer(true);
}

void AssistantScreen::armWatchdog(int ms) { watchdog_->start(ms); }

// Swaps the message named by currentAnswerId_ for the given one and takes over its id. The two
// steps belong together: the next event finds the answer by the new id. If no message matches, the
// thread stays as it is but the id still moves.
void AssistantScreen::replaceAnswer(const AssistantMessage& answer) {
  for (AssistantMessage& m : messages_)
    if (m.id == currentAnswerId_) {
      m = answer;
      break;
    }
  currentAnswerId_ = answer.id;
}

void AssistantScreen::onEvent(const AssistantEvent& event, quint64 generation) {
  // Both tests count: the number drops events of an earlier run, streaming_ those that follow the
  // end of this one.
  if (generation != generation_ || !streaming_) return;
  armWatchdog(gBetweenEventsMs);
  // Gives a copy of the answer so far; changes reach the thread through replaceAnswer(). An empty
  // message comes back if the answer is not in the list.
  const auto current = [this]() -> AssistantMessage {
    for (const AssistantMessage& m : messages_)
      if (m.id == currentAnswerId_) return m;
    return {};
  };
  if (const auto* meta = std::get_if<AssistantMeta>(&event)) {
    // For the first question of a chat this is where the conversation gets its id: the next
    // question can continue it, and recoverAnswer() has a place to look.
    conversationId_ = meta->conversationId;
    AssistantMessage m = current();
    m.id = meta->messageId;
    m.conversationId = meta->conversationId;
    m.suggestions.clear();
    m.sources.clear();
    replaceAnswer(m);
    render();
  } else if (const auto* tool = std::get_if<AssistantToolStarted>(&event)) {
    setWorking(tool->name.startsWith(QStringLiteral("propose_")) ? Working::drafting : Working::lookup);
  } else if (const auto* delta = std::get_if<AssistantDelta>(&event)) {
    // Arriving text takes the status away without setWorking(), which would draw once more than
    // the render below.
    working_.reset();
    replaceAnswer(current().copyWith(current().content + delta->text));
    render();
    workTimer_->start();
  } else if (std::holds_alternative<AssistantReset>(event)) {
    working_ = Working::lookup;
    replaceAnswer(current().copyWith(QString()));
    render();
  } else if (const auto* done = std::get_if<AssistantDone>(&event)) {
    workTimer_->stop();
    watchdog_->stop();
    working_.reset();
    AssistantMessage m = current();
    // The final text wins over the joined pieces when one is sent: after "Hel" and "lo" the bubble
    // holds "Hello" until done->text replaces it. Without one the pieces stand.
    if (done->text) m.content = *done->text;
    m.suggestions = done->suggestions;
    m.sources = done->sources;
    m.proposal = done->proposal;
    replaceAnswer(m);
    streaming_ = false;
    pendingAt_.reset();
    render();
    // A finished answer marks the assistant as set up; fail() stores the opposite for
    // not_configured.
    container_.notifier(assistantSetUpProvider).set(true);
    container_.invalidate(assistantConversationsProvider);
    if (conversationId_) container_.invalidate(assistantMessagesProvider(*conversationId_));
  } else if (const auto* failed = std::get_if<AssistantFailed>(&event)) {
    fail(failed->code);
  }
}

// Takes out the unfinished answer with any text it holds, while the question stays above the
// failure row. generation_ is left alone: a caller that wants the rest of a stream dropped raises
// it first, as the watchdog does, and onEvent() ignores later events anyway once streaming_ is
// false.
void AssistantScreen::fail(const QString& code) {
  workTimer_->stop();
  watchdog_->stop();
  working_.reset();
  messages_.removeIf([this](const AssistantMessage& m) { return m.id == currentAnswerId_; });
  streaming_ = false;
  pendingAt_.reset();
  failedQuestion_ = pendingQuestion_;
  failedCode_ = code;
  if (code == QLatin1String("not_configured")) container_.notifier(assistantSetUpProvider).set(false);
  render();
}

void AssistantScreen::slideToNewQuestion() {
  QPointer<AssistantScreen> self(this);
  // Runs on the next turn of the event loop, when the rows added by render() can be measured.
  // layoutParts() sizes the filler first, or the scroll range could be too short, and activate()
  // settles the positions before they are read.
  QTimer::singleShot(0, this, [self] {
    if (!self || self->shown_.size() < 2) return;
    self->layoutParts();
    self->column_->layout()->activate();
    // The last row is the placeholder, the one before it the question. A question 500 down gives a
    // target of 500 - 80 = 420, which leaves it just below the bar; the first question sits at 80
    // and gives 0.
    QWidget* question = self->shown_[self->shown_.size() - 2].view;
    const int target = std::max(0, question->mapTo(self->column_, QPoint(0, 0)).y() - (kBarHeight + 24));
    QScrollBar* bar = self->thread_->verticalScrollBar();
    if (PobiMotion::of(self).reduced || PobiMotion::of(self).scroll == 0) {
      bar->setValue(target);
      return;
    }
    auto* slide = new QPropertyAnimation(bar, "value", self);
    slide->setDuration(PobiMotion::of(self).scroll);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setEndValue(target);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
  });
}

QString AssistantScreen::inputText() const { return composer_->input()->toPlainText(); }

void AssistantScreen::dismissProposal(const QString& messageId) {
  // On this device only: the proposal shows again when the conversation is opened again.
  for (AssistantMessage& m : messages_)
    if (m.id == messageId) {
      // render() sees the missing proposal as a changed flag and rebuilds the row without its
      // card.
      m.proposal.reset();
      m.error.reset();
      render();
      return;
    }
}

QCoro::Task<void> AssistantScreen::approve(QString messageId) {
  // The proposal is copied, since messages_ can change during the request and its kind is needed
  // afterwards. An unknown id or an approval under way ends the call.
  std::optional<AssistantProposal> proposal;
  for (const AssistantMessage& m : messages_)
    if (m.id == messageId) proposal = m.proposal;
  if (!proposal || approving_) co_return;
  QPointer<AssistantScreen> self(this);
  // Held weakly and apart from the screen, so the tables can be marked as written after the reply
  // even if the screen was closed meanwhile.
  const std::weak_ptr<pobi::ContainerCore> core = container_.core();
  const AppLocalizations& t = AppLocalizations::of(this);
  // Kept from before the await, because the screen may show another conversation by the time the
  // reply comes.
  const std::optional<QString> conversation = conversationId_;
  // The card shows applied at once; every other card's buttons wait.
  approving_ = true;
  appliedIds_.insert(messageId);
  render();
  try {
    auto applying = repository().applyAction(messageId);
    const QJsonObject answer = co_await std::move(applying);
    if (answer.value(QStringLiteral("ok")).toBool(false)) {
      if (auto live = core.lock(); live && !live->disposed) {
        pobi::ProviderContainer& c = liveContainer(core);
        written(QStringLiteral("daily_assignments"), c);
        written(QStringLiteral("planned_shifts"), c);
        if (proposal->kind == QStringLiteral("create_job") || proposal->kind == QStringLiteral("create_jobs"))
          written(QStringLiteral("maintenance_jobs"), c);
        // The stored proposal now says applied: a later opening shows it done.
        if (conversation) c.invalidate(assistantMessagesProvider(*conversation));
      }
      // Tested after the container work, which has to happen with or without the screen; from here
      // on the code touches the widget.
      if (!self) co_return;
      AppFeedback::success(this, t.assistantActionDone());
      approving_ = false;
      render();
      co_return;
    }
    if (!self) co_return;
    // Takes back the early mark, so the card shows as not applied again; its busy state lasts
    // until approving_ is cleared below.
    appliedIds_.remove(messageId);
    render();
    const QString error = answer.value(QStringLiteral("error")).toString();
    AppFeedback::error(this, error == QStringLiteral("stale")             ? t.assistantActionStale()
                             : error == QStringLiteral("rate_limited")    ? t.assistantActionRateLimited()
                             : error == QStringLiteral("already_applied") ? t.assistantActionDone()
                                                                          : t.assistantApplyFailed());
  } catch (...) {
    CrashReporting::report(QStringLiteral("assistant apply action"), std::current_exception());
    if (!self) co_return;
    appliedIds_.remove(messageId);
    AppFeedback::error(this, t.assistantApplyFailed());
  }
  approving_ = false;
  render();
}

QCoro::Task<void> AssistantScreen::messageMenu(QString messageId) {
  // Read before the menu opens: the message may have changed or left the thread by the time a
  // choice is made. An unknown id leaves it empty.
  QString content;
  for (const AssistantMessage& m : messages_)
    if (m.id == messageId) content = m.content;
  const AppLocalizations& t = AppLocalizations::of(this);
  QPointer<AssistantScreen> self(this);
  auto choosing = showSheetMenu<QString>(
      this, {{.value = QStringLiteral("copy"), .label = t.assistantCopy(), .glyph = LumoGlyph::copyStack,
              .key = QStringLiteral("assistant-copy")},
             {.value = QStringLiteral("quote"), .label = t.assistantQuote(), .glyph = LumoGlyph::sendBack,
              .key = QStringLiteral("assistant-quote")}});
  const std::optional<QString> chosen = co_await std::move(choosing);
  if (!self || !chosen) co_return;
  if (*chosen == QStringLiteral("copy")) {
    QGuiApplication::clipboard()->setText(content);
    AppFeedback::info(this, t.assistantCopied());
    co_return;
  }
  // A quote takes the first line, cut at 120 characters with an ellipsis after it. An answer that
  // begins with the line Shift starts at 9 puts "Shift starts at 9" — into the input, replacing
  // what stood there, with the cursor behind it.
  QString first = content.section(QLatin1Char('\n'), 0, 0);
  if (first.size() > 120) first = first.left(120) + QStringLiteral("…");
  QPlainTextEdit* input = composer_->input();
  input->setPlainText(QStringLiteral("\"") + first + QStringLiteral("\" — "));
  input->moveCursor(QTextCursor::End);
  input->setFocus();
}

QCoro::Task<void> AssistantScreen::openMenu() {
  QPointer<AssistantScreen> self(this);
  const AppLocalizations& t = AppLocalizations::of(this);
  bar_->setMenuOpen(true);
  // The choice comes back as the position in this list, so its order and the numbers tested below
  // must change together. A menu closed without a choice matches none of them.
  std::vector<PopoverEntry> entries{{.label = t.assistantSettingsTitle(), .glyph = LumoGlyph::bell,
                                     .key = QStringLiteral("assistant-menu-briefing")},
                                    {.label = t.remindersTitle(), .glyph = LumoGlyph::alarm,
                                     .key = QStringLiteral("assistant-menu-reminders")},
                                    {.label = t.assistantMemoryTitle(), .glyph = LumoGlyph::brain,
                                     .key = QStringLiteral("assistant-menu-memory")}};
  auto choosing = showGlassPopoverMenu(this, entries, {.anchor = bar_->menuAnchor()});
  const std::optional<int> chosen = co_await std::move(choosing);
  if (!self) co_return;
  bar_->setMenuOpen(false);
  if (chosen == 0) showBriefingSheet(this, container_);
  if (chosen == 1) showRemindersSheet(this, container_);
  if (chosen == 2) (void)pushPage(this, new MemoryScreen(container_), &AppLocalizations::assistantMemoryTitle);
}

QCoro::Task<void> AssistantScreen::openHistory() {
  QPointer<AssistantScreen> self(this);
  bar_->setHistoryOpen(true);
  auto choosing = showConversationListSheet(this, container_);
  const std::optional<QString> chosen = co_await std::move(choosing);
  if (!self) co_return;
  bar_->setHistoryOpen(false);
  if (chosen) openConversation(*chosen);
}

void AssistantScreen::openConversation(const QString& id) {
  // newChat() comes first, as it resets the fields set after it: args_, conversationId_ and
  // loading_. It also raises generation_, and the number for boot() is read after that.
  newChat();
  args_ = {.conversationId = id};
  conversationId_ = id;
  resumeLooked_ = true;
  // Holds the start view back until boot() has ended; drawHeld() clears it sooner if the messages
  // are held already.
  loading_ = true;
  drawHeld();
  render();
  QPointer<AssistantScreen> self(this);
  const quint64 generation = generation_;
  QTimer::singleShot(0, this, [self, generation] {
    if (self) (void)self->boot(generation);
  });
}

void AssistantScreen::newChat() {
  // Another conversation takes the screen's place; an answer still arriving there is dropped.
  if (streaming_ && conversationId_) container_.invalidate(assistantMessagesProvider(*conversationId_));
  // The cached messages were invalidated above, while conversationId_ was still set. Raising the
  // number keeps events of the old stream out of the emptied thread.
  ++generation_;
  // startNew keeps a later drawHeld() or boot() from resuming the latest conversation in place of
  // the empty one.
  args_ = {.startNew = true};
  filled_ = false;
  loading_ = false;
  pendingAt_.reset();
  workTimer_->stop();
  watchdog_->stop();
  conversationId_.reset();
  messages_.clear();
  streaming_ = false;
  working_.reset();
  failedQuestion_.reset();
  failedCode_.reset();
  appliedIds_.clear();
  approving_ = false;
  composer_->input()->clear();
  render();
}

}  // namespace app
