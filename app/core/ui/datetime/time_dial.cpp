/*
 * Paints the parts of the time picker and reports taps through callbacks, without deciding the
 * time itself. A tap leaves the dial, the boxes and the period switch as they were; the owner
 * answers with setTime, setActive or setPm to show the outcome. Dial entries, box faces and period
 * plates are painted widgets wrapped in PressFeedback, which carries the tap handler. Each box
 * also runs a fade between 0 and 1 from which its face derives colours, border and glow.
 */
#include "app/core/ui/datetime/time_dial.h"

#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/render_lite.h"
#include "app/core/ui/text/accessibility.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

namespace {

QColor white(double alpha) {
  return QColor::fromRgbF(1, 1, 1, float(alpha));
}

}  // namespace

// ---- dial

class TimeDial::Entry : public QWidget {
 public:
  Entry(const DialEntry& e) : entry_(e) {
    setFixedSize(44, 44);
    // Lets the mouse through to the PressFeedback around the entry, which handles the tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  bool selected = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    // Entries on a smaller radius than the outer ring get smaller type, 13 instead of 16.
    const bool inner = entry_.radius < kDialOuterRadius;
    const double size = inner ? 13 : 16;
    if (selected) {
      const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
      paintShadows(p, disc, disc.width() / 2,
                   fadeShadows({{AppTheme::alpha(c.accent, 0.30), {0, 4}, 10, 0}}, RenderLite::amountOf(this)));
      fillRounded(p, disc, disc.width() / 2, c.accent);
      drawText(p, rect(), AppType::style(600, size, Qt::white, 1.0), entry_.label, {Qt::AlignCenter, 1, false});
    } else {
      drawText(p, rect(), AppType::style(400, size, c.darkGrey, 1.0), entry_.label, {Qt::AlignCenter, 1, false});
    }
  }

 private:
  DialEntry entry_;
};

TimeDial::TimeDial(bool clock24, std::function<void(int)> onHour, std::function<void(int)> onMinute, QWidget* parent)
    : QWidget(parent), clock24_(clock24), onHour_(std::move(onHour)), onMinute_(std::move(onMinute)) {
  setObjectName(QStringLiteral("time-dial"));
  setFixedSize(int(kDialBox), int(kDialBox));
  rebuild();
}

void TimeDial::setTime(bool minuteMode, int hour, int minute) {
  minuteMode_ = minuteMode;
  hour_ = hour;
  minute_ = minute;
  rebuild();
}

// Has two parts: the entry views are remade only when the mode changes, while the selection is
// worked out on each call. That way a new hour or minute within one mode repaints just the entries
// whose state changed. entries_ and views_ share their indexes, and selected_ points into both.
void TimeDial::rebuild() {
  // builtFor_ starts empty, and an empty optional differs from either bool, so the first call from
  // the constructor builds the entries.
  if (builtFor_ != minuteMode_) {
    // An entry's tap can lead back here through the owner's callback and setTime, so the pressed
    // view may still be running its handler. deleteLater keeps it alive until that has returned,
    // while clearing views_ hides it from entryView at once.
    for (PressFeedback* v : views_) v->deleteLater();
    views_.clear();
    entries_ = dialEntries(minuteMode_, clock24_);
    for (const DialEntry& e : entries_) {
      auto* press = new PressFeedback(new Entry(e), PressKind::pill, this);
      press->setObjectName(QStringLiteral("time-dial-") + e.label);
      press->setAccessibleName(e.label);
      press->setBorderRadius(22);
      // The value and the mode are copied into the handler, so it doesn't depend on entries_ or
      // minuteMode_, both of which may change while the callback runs.
      const int value = e.value;
      const bool minutes = minuteMode_;
      press->setOnTap([this, value, minutes] {
        if (minutes) {
          if (onMinute_) onMinute_(value);
        } else if (onHour_) {
          onHour_(value);
        }
      });
      const QPointF at = dialPoint(e.slot, e.radius);
      // dialPoint gives the centre of the entry; taking off 22, half of 44, gives the corner. A
      // centre at 100, 60 puts the view at 78, 38.
      press->setGeometry(int(std::round(at.x() - 22)), int(std::round(at.y() - 22)), 44, 44);
      // Qt keeps a child hidden when it is added to a parent that is already visible, so entries
      // made on a later mode change need this call.
      press->show();
      views_.push_back(press);
    }
    builtFor_ = minuteMode_;
  }
  selected_ = selectedDialEntry(entries_, minuteMode_, clock24_, hour_, minute_);
  for (size_t i = 0; i < views_.size(); ++i) {
    auto* entry = static_cast<Entry*>(views_[i]->child());
    const bool on = selected_ && size_t(*selected_) == i;
    if (entry->selected != on) {
      entry->selected = on;
      entry->update();
    }
    setAccessibleSelected(views_[i], on);
  }
  update();
}

std::optional<QPointF> TimeDial::handTip() const {
  if (!selected_) return std::nullopt;
  const DialEntry& e = entries_[size_t(*selected_)];
  return dialPoint(e.slot, e.radius);
}

PressFeedback* TimeDial::entryView(const QString& label) const {
  for (PressFeedback* v : views_)
    if (v->objectName() == QStringLiteral("time-dial-") + label) return v;
  return nullptr;
}

void TimeDial::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(AppTheme::colors().hairline, 1));
  p.setBrush(white(0.8));
  p.drawEllipse(face);
  // Child widgets paint over their parent, so the tip of the hand ends up beneath the selected
  // entry's disc. Without a selection neither the hand nor its hub is drawn.
  if (const auto tip = handTip()) {
    QPen pen(AppTheme::colors().accent, 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QPointF centre(kDialBox / 2, kDialBox / 2);
    p.drawLine(centre, *tip);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().accent);
    p.drawEllipse(centre, 4, 4);
  }
}

// ---- boxes

class TimeBox::Face : public QWidget {
 public:
  explicit Face(TimeBox* owner) : owner_(owner) { setFixedHeight(80); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const double t = owner_->shown_;
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    // The face is inset by 4 on each side, which leaves the glow room inside the widget. Its
    // strength follows the fade: halfway through, the alpha is 0.06.
    if (t > 0) paintShadows(p, box, 18, softShadow(this, {{AppTheme::alpha(c.accent, 0.12 * t), {0, 0}, 0, 4}}), true);
    fillRounded(p, box, 18, mixColors(white(0.6), white(1.0), t));
    // The border grows from 1 to 1.5, and the path moves in by half its width so the outer edge
    // stays on the box. At t = 0.5 the border is 1.25, the inset 0.625 and the radius 17.375.
    const double border = 1.0 + 0.5 * t;
    strokeRounded(p, box.adjusted(border / 2, border / 2, -border / 2, -border / 2), 18 - border / 2,
                  mixColors(c.hairline, c.accent, t), border);
    drawText(p, box, AppType::style(600, 46, mixColors(c.muted, c.inkText, t), 1.0), owner_->text_,
             {Qt::AlignCenter, 1, false, Qt::LeftToRight});
  }

 private:
  TimeBox* owner_;
};

TimeBox::TimeBox(const QString& key, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), fade_(new QVariantAnimation(this)) {
  face_ = new Face(this);
  press_ = new PressFeedback(face_, PressKind::card);
  press_->setObjectName(key);
  press_->setOnTap(std::move(onTap));
  press_->setBorderRadius(18);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press_);
  fade_->setEasingCurve(Curves::easeOutCubic());
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shown_ = v.toDouble();
    face_->update();
  });
}

void TimeBox::setText(const QString& text) {
  text_ = text;
  press_->setAccessibleName(text);
  face_->update();
}

// Owners may call this on each refresh, changed or not. An unchanged state with no fade running is
// set directly; otherwise a fade starts from the value now shown, so a reversal at 0.4 goes back
// from 0.4 without a jump.
void TimeBox::setActive(bool active) {
  if (active == active_ && fade_->state() != QAbstractAnimation::Running) {
    shown_ = active ? 1 : 0;
    face_->update();
    return;
  }
  active_ = active;
  setAccessibleSelected(press_, active);
  fade_->stop();
  fade_->setStartValue(shown_);
  fade_->setEndValue(active ? 1.0 : 0.0);
  fade_->setDuration(PobiMotion::of(this).quick);
  fade_->start();
}

// ---- AM / PM

DayPeriodSwitch::DayPeriodSwitch(const QStringList& names, std::function<void(bool)> onTap, QWidget* parent)
    : QWidget(parent), names_(names) {
  setObjectName(QStringLiteral("time-day-period"));
  setFixedSize(64, 80);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(4);
  // Index 0 is AM and 1 is PM, in names_, plates_ and the tap handlers alike. Margins and spacing
  // of 4 leave two plates of 56 by 34 in the fixed 64 by 80.
  for (int i = 0; i < 2; ++i) {
    class Plate : public QWidget {
     public:
      Plate(DayPeriodSwitch* owner, int index) : owner_(owner), index_(index) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
      }

     protected:
      void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColorRoles& c = AppTheme::colors();
        // With pm_ false, index 0 compares false with false and is on, while index 1 is off; a
        // true pm_ turns both around.
        const bool on = owner_->pm_ == (index_ == 1);
        if (on) {
          paintShadows(p, rect(), 12,
                       fadeShadows({{AppTheme::alpha(c.shadeBrown, 0.12), {0, 2}, 6, 0}}, RenderLite::amountOf(this)));
          fillRounded(p, rect(), 12, white(1.0));
        }
        drawText(p, rect(), AppType::style(600, 14, on ? c.inkText : c.muted, 1.0), owner_->names_.value(index_),
                 {Qt::AlignCenter, 1, false});
      }

     private:
      DayPeriodSwitch* owner_;
      int index_;
    };
    auto* plate = new Plate(this, i);
    auto* press = new PressFeedback(plate, PressKind::pill);
    press->setObjectName(i == 0 ? QStringLiteral("time-am") : QStringLiteral("time-pm"));
    press->setAccessibleName(names_.value(i));
    // Only reports the tap; pm_ stays as it is until the owner calls setPm.
    press->setOnTap([onTap, i] {
      if (onTap) onTap(i == 1);
    });
    column->addWidget(press, 1);
    plates_.push_back(plate);
  }
}

void DayPeriodSwitch::setPm(bool pm) {
  pm_ = pm;
  for (QWidget* p : plates_) p->update();
}

void DayPeriodSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  fillRounded(p, rect(), 16, AppTheme::alpha(AppTheme::colors().shadeBrown, 0.06));
}

}  // namespace app
