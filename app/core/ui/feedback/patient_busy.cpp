/*
 * Paints a turning arc and can pair it with a line of words that grows more patient as time
 * passes. Two timers started in the constructor move the stage through setStage, which rewrites
 * the words and announces them; a language change only rewrites them. The spinner runs its own
 * animation, tied to being shown and hidden and not to the stage.
 */
#include "app/core/ui/feedback/patient_busy.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace app {


// The enum value is the index, so the names must keep the order of BusyVerb: save is 2 and gives
// "BusyVerb.save".
QString toString(BusyVerb verb) {
  static const char* names[] = {"clear", "remove", "save", "send", "work"};
  return QStringLiteral("BusyVerb.") + QLatin1String(names[int(verb)]);
}

BusySpinner::BusySpinner(double size, QColor arc, QColor track, QWidget* parent)
    : QWidget(parent), size_(size), arc_(arc), track_(track) {
  // Rounded up so that a fractional size is not cut off: 18.5 gets a widget of 19, while the
  // drawing still scales from 18.5.
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool BusySpinner::turning() const { return turn_ && turn_->state() == QAbstractAnimation::Running; }

// The animation is made on the first show and reused after that. It loops without end, so
// hideEvent has to stop it or a hidden spinner would go on asking for repaints. Shown again, it
// starts from 0 degrees.
void BusySpinner::showEvent(QShowEvent*) {
  if (!turn_) {
    turn_ = new QVariantAnimation(this);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(1000);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      angle_ = v.toDouble();
      update();
    });
  }
  turn_->start();
}

void BusySpinner::hideEvent(QHideEvent*) {
  if (turn_) turn_->stop();
}

void BusySpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size_;
  const QPointF c(width() / 2.0, height() / 2.0);
  // Radius and pen are fractions of a 24-unit square: at size 18 the radius is 6.75 and the pen
  // 1.95, so the ring reaches 7.725 from the centre and stays inside the half width of 9.
  const double r = 9 * s / 24;
  p.setPen(QPen(track_, 2.6 * s / 24));
  p.drawEllipse(c, r, r);
  // With the origin at the centre, the rotation turns the arc in place. The ring is drawn before
  // this because it needs no turning.
  p.translate(c);
  p.rotate(angle_);
  p.setPen(QPen(arc_, 2.6 * s / 24, Qt::SolidLine, Qt::RoundCap));
  // From the top, a quarter turn clockwise.
  p.drawArc(QRectF(-r, -r, 2 * r, 2 * r), 90 * 16, -90 * 16);
}

// The slow words ignore the verb, and the still words fall back to the general ones without it.
// The start stage without a verb gives an empty string, which hides the text line.
QString PatientBusy::wordsFor(Stage stage, std::optional<BusyVerb> verb) {
  const AppLocalizations& l = uiTexts();
  if (stage == Stage::slow) return l.busySlowTrying();
  if (stage == Stage::still) {
    if (!verb) return l.busyStillWorking();
    switch (*verb) {
      case BusyVerb::save: return l.busyStillSaving();
      case BusyVerb::send: return l.busyStillSending();
      case BusyVerb::remove: return l.busyStillRemoving();
      case BusyVerb::clear: return l.busyStillClearing();
      case BusyVerb::work: return l.busyStillWorking();
    }
  }
  if (!verb) return {};
  switch (*verb) {
    case BusyVerb::save: return l.busySaving();
    case BusyVerb::send: return l.busySending();
    case BusyVerb::remove: return l.busyRemoving();
    case BusyVerb::clear: return l.busyClearing();
    case BusyVerb::work: return l.busyWorking();
  }
  return {};
}

QColor PatientBusy::spinnerColor() const {
  const QColor colour = options_.color.value_or(options_.verb ? palette().color(QPalette::WindowText)
                                                              : AppTheme::colors().inkText);
  if (options_.accent) return *options_.accent;
  // The text colour stands in for the background: lightness above 0.5 means light text, as on a
  // dark surface, and gets gold; anything darker gets the accent role.
  return colour.lightnessF() > 0.5 ? AppTheme::colors().gold : AppTheme::colors().accent;
}

PatientBusy::PatientBusy(PatientBusyOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  const QColor colour = options_.color.value_or(options_.verb ? palette().color(QPalette::WindowText)
                                                              : AppTheme::colors().inkText);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  auto* spinner = new BusySpinner(options_.spinnerSize, spinnerColor(), AppTheme::alpha(colour, 0.22));
  spinner->setObjectName(QStringLiteral("patient-busy-spinner"));
  row->addWidget(spinner);
  if (options_.showWords) {
    text_ = new StyledText(wordsFor(stage_, options_.verb), [colour] { return AppType::style(600, 13, colour); });
    text_->setObjectName(QStringLiteral("patient-busy-words"));
    text_->setMaxLines(2);
    text_->setMaximumWidth(int(options_.maxTextWidth));
    setLiveRegion(text_);
    row->addWidget(text_);
    // Only once it has a parent: shown without one, it would open as a window of its own.
    text_->setVisible(!text_->text().isEmpty());
  }
  pobi::Clock& clock = pobi::Clock::instance();
  // Both waits count from construction, not from the first show, so the slow stage follows the
  // still one after 5 s. The onSlow callback runs once the stage is set, even when no words are
  // shown.
  still_.start(clock, 3000, [this] { setStage(Stage::still); });
  slow_.start(clock, 8000, [this] {
    setStage(Stage::slow);
    if (options_.onSlow) options_.onSlow();
  });
}

// Visibility is asked relative to this widget, so the words are reported even while a parent is
// hidden.
QString PatientBusy::words() const { return text_ && text_->isVisibleTo(this) ? text_->text() : QString(); }

void PatientBusy::setStage(Stage s) {
  // Recorded before the early return, so stage() stays right for a spinner without words.
  stage_ = s;
  if (!text_) return;
  showWords();
  announce(text_);
}

void PatientBusy::showWords() {
  text_->setText(wordsFor(stage_, options_.verb));
  text_->setVisible(!text_->text().isEmpty());
  updateGeometry();  // longer words: whoever placed this view places it again
}

void PatientBusy::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The same stage in the new words, not announced again.
  if (e->type() == QEvent::LanguageChange && text_) showWords();
}

}  // namespace app
