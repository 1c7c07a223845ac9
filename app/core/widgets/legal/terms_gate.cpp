/*
 * Decides whether the user sees the app's content, a busy page or one of two consent pages, and
 * runs the saving of the consent. The gate watches the profile, the accepted state and a
 * remembered flag, and switches a stacked layout when they change. On a consent page a changed
 * tick refreshes the button and the hint, and the button gets its action once every row is ticked.
 * Pressing it starts a coroutine that saves and then invalidates the accepted state, which leads
 * the gate to decide again.
 */
#include "app/core/widgets/legal/terms_gate.h"

#include "app/core/ui/forms/tick_row.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/widgets/auth/auth_routes.h"
#include "app/core/widgets/legal/legal_doc_screen.h"
#include "app/core/legal/legal_docs.h"
#include "app/core/legal/legal_providers.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/tick_row.h"
#include "app/core/ui/glyphs/brand_marks.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/widgets/update/gate_chrome.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

namespace {

constexpr int kHintFadeMs = 250;  // the second of the motion table's durations

}  // namespace

// The kit's tick box of 28 points, as a button the row can flip.
class ConsentTick : public QAbstractButton {
 public:
  explicit ConsentTick(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFixedSize(28, 28);
    // The row around it takes the keyboard focus, so one document is one Tab stop for its tick.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    box_ = new TickBox(false, 28, false, this);
    // Clicks must fall through the drawn box to this button, or it would never toggle.
    box_->setAttribute(Qt::WA_TransparentForMouseEvents);
    box_->setGeometry(rect());
    // The picture follows the checked state, whether a click or the row's setChecked changed it.
    connect(this, &QAbstractButton::toggled, box_, &TickBox::setTicked);
  }
  [[nodiscard]] TickBox* box() const { return box_; }

 protected:
  // TickBox does the drawing. The empty override is still needed, as the base class leaves
  // paintEvent pure virtual.
  void paintEvent(QPaintEvent*) override {}

 private:
  TickBox* box_;
};

// One document's row: "I agree to the <label>", its tick box and the Read link.
class AgreeRow : public QAbstractButton {
 public:
  AgreeRow(int position, const LegalDocItem& doc, QWidget* parent) : QAbstractButton(parent), doc_(doc) {
    setObjectName(QStringLiteral("agree-row-%1").arg(position));
    setCheckable(true);
    setMinimumHeight(64);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto* row = new QHBoxLayout(this);
    // The side margins as spacers, so they change sides with the layout direction.
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    row->addSpacing(16);
    tick_ = new ConsentTick(this);
    tick_->setObjectName(QStringLiteral("agree-box-%1").arg(position));
    // A click has already flipped the tick when it flips the row. The row's toggled signal then
    // sets the tick to the state it has, which changes nothing, so the two do not chase each
    // other. A click on the row itself goes the other way: row first, then tick. The row's state
    // is the one the screen reads.
    connect(tick_, &QAbstractButton::clicked, this, [this] { toggle(); });
    connect(this, &QAbstractButton::toggled, tick_, &QAbstractButton::setChecked);
    row->addWidget(tick_);
    label_ = gate::label(QString(), 15, 400, gate::colors::ink(), this);
    label_->setTextFormat(Qt::RichText);
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
    // A click on the sentence goes through to the row and flips it.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setObjectName(QStringLiteral("agree-text-%1").arg(position));
    row->addWidget(label_, 1);
    read_ = new gate::GateButton(gate::GateButton::Kind::link, QString(), LumoGlyph::chevronNext, this);
    read_->setObjectName(QStringLiteral("agree-read-%1").arg(position));
    read_->setMinimumHeight(44);
    // The link is a button of its own, so reading a document does not tick it.
    connect(read_, &QPushButton::clicked, this, [this] { openDocument(); });
    row->addWidget(read_);
    row->addSpacing(8);
    say();
  }

 protected:
  void changeEvent(QEvent* e) override {
    QAbstractButton::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) say();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // A pressed row is shaded twice as strongly as a hovered one, alpha 16 against 8.
    if (isDown() || underMouse()) p.fillRect(rect(), QColor(15, 14, 12, isDown() ? 16 : 8));
    p.setRenderHint(QPainter::Antialiasing);
    paintFocusRing(p, this, QRectF(rect()).adjusted(1, 1, -1, -1), 13);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Return and Enter flip the row here and go no further. Other keys, Space among them, are left
    // to the base class.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      toggle();
      return;
    }
    QAbstractButton::keyPressEvent(e);
  }
  void enterEvent(QEnterEvent* e) override {
    // The hover shade is worked out in paintEvent from underMouse, so entering and leaving must
    // each ask for a repaint.
    update();
    QAbstractButton::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    update();
    QAbstractButton::leaveEvent(e);
  }

 private:
  // "I agree to the <label>", with the label in bold where it first appears in the sentence.
  void say() {
    const AppLocalizations& t = AppLocalizations::of(this);
    // The label is held as a function of the translations, not as text, so each call of say gets
    // the name in the current language.
    const QString name = doc_.label(t);
    const QString text = t.legalAgreeTo(name);
    setAccessibleName(text);
    // The name is looked for in the unescaped sentence and the three parts are escaped one by one,
    // so escaping cannot shift the position. If the translated sentence does not hold the name,
    // the whole sentence stays plain.
    const qsizetype at = text.indexOf(name);
    QString html = text.toHtmlEscaped();
    if (at >= 0 && !name.isEmpty())
      html = text.left(at).toHtmlEscaped() + QStringLiteral("<b>") + name.toHtmlEscaped() + QStringLiteral("</b>") +
             text.mid(at + name.size()).toHtmlEscaped();
    label_->setText(html);
    read_->setText(t.legalRead());
  }

  // Inside a navigator the document is pushed as a page. Without one the page has no parent to
  // free it, so it opens as a window of the same size and deletes itself when closed.
  void openDocument() {
    auto* page = new LegalDocScreen(doc_.label, doc_.asset);
    if (pobi::Navigator::maybeOf(this)) {
      (void)pushAuthPage(this, page, QStringLiteral("legal-doc"));
    } else {
      page->setAttribute(Qt::WA_DeleteOnClose);
      page->resize(window()->size());
      page->show();
    }
  }

  LegalDocItem doc_;
  ConsentTick* tick_ = nullptr;
  QLabel* label_ = nullptr;
  gate::GateButton* read_ = nullptr;
};

// The welcome-style consent page both gate screens share: the documents to agree to, one tick each,
// and "Agree and continue".
class ConsentScreen : public QWidget {
 public:
  ConsentScreen(pobi::ProviderContainer& container, bool adminSide, QWidget* parent)
      : QWidget(parent), container_(container), adminSide_(adminSide) {
    setObjectName(adminSide ? QStringLiteral("legal-terms") : QStringLiteral("legal-notice"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, gate::colors::warmWhite());
    setPalette(pal);
    setAutoFillBackground(true);
    docs_ = {{QString::fromLatin1(kPrivacyAsset), &AppLocalizations::legalPrivacyLink},
             {QString::fromLatin1(kTermsAsset), &AppLocalizations::legalTermsLink}};
    // The third document is for admins and managers. The number of documents, two or three, later
    // picks the wording of the subtitle and the hint.
    if (adminSide) docs_.push_back({QString::fromLatin1(kDpaAsset), &AppLocalizations::legalDpaLink});

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setPalette(pal);
    outer->addWidget(scroll);
    auto* holder = new QWidget;
    holder->setPalette(pal);
    holder->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(20, 24, 20, 24);
    auto* page = new QWidget(holder);
    page->setMaximumWidth(480);
    row->addWidget(page);
    scroll->setWidget(holder);

    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The three stretches share the spare height 1 : 1 : 2, above the wordmark, below it and under
    // the hint. Of 400 spare points they take 100, 100 and 200.
    col->addStretch(1);
    col->addWidget(new PobiWordmark(52, page), 0, Qt::AlignHCenter);
    col->addStretch(1);
    col->addSpacing(24);
    title_ = gate::label(QString(), 28, 600, gate::colors::ink(), page);
    title_->setObjectName(QStringLiteral("legal-title"));
    col->addWidget(title_);
    col->addSpacing(8);
    sub_ = gate::label(QString(), 15, 400, gate::colors::grey(), page);
    sub_->setObjectName(QStringLiteral("legal-subtitle"));
    col->addWidget(sub_);
    col->addSpacing(20);

    auto* card = new QWidget(page);
    card->setObjectName(QStringLiteral("legal-card"));
    // The card is a plain widget without a paint method of its own, so this screen draws it from
    // eventFilter.
    card->installEventFilter(this);
    auto* cardCol = new QVBoxLayout(card);
    cardCol->setContentsMargins(0, 4, 0, 4);
    cardCol->setSpacing(0);
    for (int i = 0; i < int(docs_.size()); ++i) {
      auto* r = new AgreeRow(i, docs_[size_t(i)], card);
      connect(r, &QAbstractButton::toggled, this, [this] { refresh(); });
      rows_.push_back(r);
      cardCol->addWidget(r);
    }
    card_ = card;
    col->addWidget(card);
    col->addSpacing(24);

    agree_ = new GlassSheetButton(
        {.label = AppLocalizations::of(this).legalAgreeContinue(), .primary = true, .key = QStringLiteral("legal-agree")}, page);
    col->addWidget(agree_);
    col->addSpacing(14);
    hint_ = gate::label(QString(), 13, 400, gate::colors::grey(), page);
    hint_->setObjectName(QStringLiteral("legal-hint"));
    hint_->setAlignment(Qt::AlignHCenter);
    col->addWidget(hint_);
    col->addStretch(2);
    hintFade_.setDuration(kHintFadeMs);
    // Each step of the fade builds the hint's colour anew from the grey, with the step's value as
    // its alpha, from 0.0 for clear to 1.0 for solid.
    connect(&hintFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      QPalette hp = hint_->palette();
      QColor c = gate::colors::grey();
      c.setAlphaF(v.toDouble());
      hp.setColor(QPalette::WindowText, c);
      hint_->setPalette(hp);
    });
    // Must come last: it writes to the title, the subtitle, the hint and the button, and reads the
    // rows, so they all have to exist.
    say();
  }

  // An empty list would count as all ticked. That does not arise, as there are at least two
  // documents and the first refresh runs after their rows are made.
  [[nodiscard]] bool allTicked() const {
    for (auto* r : rows_)
      if (!r->isChecked()) return false;
    return true;
  }
  [[nodiscard]] bool busy() const { return busy_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The frame is drawn before the card handles its own paint event. The event is then passed on,
    // and the rows, being children, paint on top.
    if (watched == card_ && event->type() == QEvent::Paint) {
      QPainter p(card_);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(gate::colors::hairline(), 1));
      p.setBrush(gate::colors::card());
      // The half-point inset puts the one-point outline on whole pixels and keeps it inside the
      // card.
      p.drawRoundedRect(QRectF(card_->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
      // Starts at the second row, so lines fall between rows only: three rows get two lines. Each
      // line sits at the row's current top and follows the layout.
      for (size_t i = 1; i < rows_.size(); ++i) {
        const int y = rows_[i]->geometry().top();
        p.drawLine(QPointF(16, y), QPointF(card_->width() - 16, y));
      }
    }
    return QWidget::eventFilter(watched, event);
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) say();
  }

 private:
  // The screen's words, made again in a new language; the ticks stay as they are.
  void say() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const bool three = docs_.size() == 3;
    title_->setText(t.legalBeforeTitle());
    sub_->setText(three ? t.legalBeforeSubThree() : t.legalBeforeSub());
    hint_->clear();  // the hint appears in the new words, not fading in as after a tick
    refresh();
  }

  // The one place where the button and the hint are worked out from the ticks and busy_. Whatever
  // changes either of them has to call it afterwards.
  void refresh() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const bool all = allTicked();
    const bool three = docs_.size() == 3;
    // The present options are copied, changed and set back, so those not named here, such as the
    // key, stay as they were.
    GlassSheetButton::Options o = agree_->options();
    o.label = t.legalAgreeContinue();
    // With a tick missing or a save under way the button gets an empty function, so it has no
    // action to run.
    o.onPressed = all && !busy_ ? std::function<void()>([this] { agree(); }) : std::function<void()>();
    o.glyph = all ? std::optional<LumoGlyph>(LumoGlyph::arrowGo) : std::nullopt;
    o.glyphAfter = true;
    o.busy = busy_ ? std::optional<BusyVerb>(BusyVerb::save) : std::nullopt;
    agree_->setOptions(o);
    const QString hint = all ? (three ? t.legalReadAllAgainHelp() : t.legalReadAgainHelp())
                             : (three ? t.legalTickAll() : t.legalTickBoth());
    // The hint is touched only when its words change. Going from one tick to two of three keeps
    // the same sentence, so the fade does not start again.
    if (hint_->text() != hint) {
      // Empty means the words were just made or the language has changed, and then the hint
      // appears at once.
      const bool first = hint_->text().isEmpty();
      hint_->setText(hint);
      if (!first) {
        // A fade still running from the last tick is cut off, so the new sentence starts from
        // clear.
        hintFade_.stop();
        hintFade_.setStartValue(0.0);
        hintFade_.setEndValue(1.0);
        hintFade_.setEasingCurve(QEasingCurve::OutCubic);
        hintFade_.start();
      }
    }
  }

  void agree() {
    // Checked again here, apart from the button's own state, so a second call during a save starts
    // nothing.
    if (busy_ || !allTicked()) return;
    // Set before run starts, so the refresh takes the button's action away for as long as the save
    // lasts.
    busy_ = true;
    refresh();
    run();
  }

  // Nothing awaits this task, so a failure has to be caught inside it and shown to the user. The
  // screen or the container may be gone when the save returns, which is why both are held weakly
  // across the wait.
  QCoro::Task<void> run() {
    QPointer<ConsentScreen> self(this);
    // Chosen before the wait, because adminSide_ cannot be read once the screen is deleted.
    const pobi::FutureProvider<bool>& gateProvider = adminSide_ ? orgTermsAcceptedProvider : trackingNoticeSeenProvider;
    std::weak_ptr<pobi::ContainerCore> core = container_.core();
    bool failed = false;
    try {
      // Kept in a local, so the action lives in the coroutine until its task has finished.
      const AsyncAction action =
          container_.read(adminSide_ ? acceptTermsProvider : acknowledgeTrackingProvider);
      co_await action();
      // Reached through the weak core and not through container_, which belongs to the screen. It
      // comes before the check of self, so the accepted state is read anew even if the screen
      // closed during the save.
      if (auto c = core.lock(); c && !c->disposed && c->owner) c->owner->invalidate(gateProvider);
    } catch (...) {
      failed = true;
    }
    // Everything below uses members, so it must not run for a deleted screen.
    if (!self) co_return;
    if (failed) AppFeedback::error(this, AppLocalizations::of(this).legalSaveFailed());
    // Cleared after success and failure alike. The ticks are kept, so after a failed save the
    // button can be pressed again at once.
    busy_ = false;
    refresh();
  }

  pobi::ProviderContainer& container_;
  bool adminSide_;
  std::vector<LegalDocItem> docs_;
  // In the order of docs_, top to bottom; the lines between the rows rely on it.
  std::vector<AgreeRow*> rows_;
  QLabel* title_ = nullptr;
  QLabel* sub_ = nullptr;
  QWidget* card_ = nullptr;
  GlassSheetButton* agree_ = nullptr;
  QLabel* hint_ = nullptr;
  QVariantAnimation hintFade_;
  bool busy_ = false;
};

TermsGate::TermsGate(pobi::ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), container_(container), child_(child) {
  setObjectName(QStringLiteral("terms-gate"));
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  // The layout takes the child in as a page. The gate may also be built without one.
  if (child) stack_->addWidget(child);
  busy_ = new QWidget(this);
  busy_->setObjectName(QStringLiteral("terms-gate-busy"));
  auto* busyCol = new QVBoxLayout(busy_);
  busyCol->addWidget(new PatientBusy({}, busy_), 0, Qt::AlignCenter);
  stack_->addWidget(busy_);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  // Called once watch_ is assigned and the busy page is in the stack, since the first render uses
  // both.
  watch_->rebuildNow();
}

ConsentScreen* TermsGate::screenFor(bool adminSide) {
  // A reference to the member itself, so the new page is stored there. Each page is built when
  // first needed and then reused, which keeps its ticks if the gate switches away and back.
  ConsentScreen*& screen = adminSide ? terms_ : notice_;
  if (!screen) {
    screen = new ConsentScreen(container_, adminSide, this);
    stack_->addWidget(screen);
  }
  return screen;
}

void TermsGate::showPage(Shown what) {
  shown_ = what;
  switch (what) {
    case Shown::child:
      // child_ turns null if the child is deleted elsewhere. The stack then stays on its current
      // page, though shown_ already says child.
      if (child_) stack_->setCurrentWidget(child_);
      break;
    case Shown::busy:
      stack_->setCurrentWidget(busy_);
      break;
    case Shown::terms:
      stack_->setCurrentWidget(screenFor(true));
      break;
    case Shown::notice:
      stack_->setCurrentWidget(screenFor(false));
      break;
  }
}

// Runs again when a watched provider changes. While the profile is unknown it returns early, so
// the flag and the accepted state are first watched once there is a user to ask about.
void TermsGate::render() {
  const auto profile = watch_->watch(profileProvider);
  const ProfileValue* value = profile.valueOrNull();
  // The gate does not block what the router lets through while the profile is unknown.
  if (!value || !*value) {
    showPage(Shown::child);
    return;
  }
  const Profile& me = **value;
  const bool adminSide = me.role() == AppRole::admin || me.role() == AppRole::manager;
  const QString key = QString::fromLatin1(adminSide ? kOrgPaperworkFlag : kTrackingNoticeFlag);
  // The flag is kept per user and per kind of paperwork, so one person's consent does not let
  // another through on the same device. While it is not yet read it counts as not remembered.
  const bool remembered = watch_->watch(rememberedLegalProvider(LegalFlagKey{key, me.id()})).valueOr(false);
  const auto accepted = watch_->watch(adminSide ? orgTermsAcceptedProvider : trackingNoticeSeenProvider);
  const Shown screen = adminSide ? Shown::terms : Shown::notice;
  // A value without an error decides alone, even against the remembered flag: not accepted but
  // remembered still shows the consent page. The error is tested as well because a value may be
  // present beside it.
  if (const bool* v = accepted.valueOrNull(); v && !accepted.hasError()) {
    showPage(*v ? Shown::child : screen);
  } else if (accepted.hasError()) {
    // When the state cannot be read, a remembered consent lets the user in, and anyone else is
    // asked.
    showPage(remembered ? Shown::child : screen);
  } else {
    // Still loading: a user with a remembered consent goes straight to the content and does not
    // see the busy page first.
    showPage(remembered ? Shown::child : Shown::busy);
  }
}

}  // namespace app
