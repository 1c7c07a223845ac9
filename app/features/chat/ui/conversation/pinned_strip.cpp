/*
 * Shows one pinned message at a time in a tappable strip, with a column of bars and a count
 * telling which pin it is. The constructor lays out the fixed parts and leaves the preview and
 * count blank; `setPins` then fills them and is the single place where pins and position change. A
 * language change goes through it again with the kept values, so the worded parts stay in step
 * with the bars.
 */
#include "app/features/chat/ui/conversation/pinned_strip.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/chat/logic/kind_text.h"
#include "app/l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

// The message's own words win for every kind, captions included; a body of nothing but spaces
// counts as empty and falls back to the sentence for its kind.
QString pinPreview(const AppLocalizations& texts, const ChatMessage& message) {
  const QString body = message.body.trimmed();
  if (!body.isEmpty()) return body;
  QString sentence = kindSentence(texts, message.kind, message.attachmentIsVideo);
  if (message.kind == MessageKind::voice) {
    if (const auto ms = message.voiceDurationMs()) {
      // Whole seconds, rounded down, with the seconds padded to two digits: 65,900 ms gives 65 and
      // reads 1:05. Minutes are not split into hours, so an hour reads 60:00.
      const int seconds = *ms / 1000;
      sentence += QStringLiteral(" · %1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
  }
  return sentence;
}

// Bars and the 2-point gaps between them fill 32 together: three pins give (32 - 4) / 3, about
// 9.33 each. One pin or none takes the full height, which also keeps a count of zero out of the
// division.
double pinBarHeight(int count) {
  if (count <= 1) return 32;
  return (32.0 - (count - 1) * 2.0) / count;
}

namespace {

const QColor kPinBrass(169, 120, 58);

// The column of bars, one per pin, the shown one solid.
class PinBars : public QWidget {
 public:
  // The height matches the 32 that `pinBarHeight` shares out; change both together.
  explicit PinBars(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(3, 32); }
  void set(int count, int shown) {
    count_ = count;
    shown_ = shown;
    update();
  }
  // Each bar starts one height and one gap below the last: with two pins they are 15 high and
  // start at 0 and 17, ending at 32.
  [[nodiscard]] QRectF barRect(int i) const {
    const double h = pinBarHeight(count_);
    return QRectF(0, i * (h + 2), 3, h);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count_; ++i) fillRounded(p, barRect(i), 2, i == shown_ ? kPinBrass : AppTheme::alpha(kPinBrass, 0.28));
  }

 private:
  int count_ = 1;
  int shown_ = 0;
};

}  // namespace

PinnedStrip::PinnedStrip(Options options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chat-pin-strip-box"));
  auto* outer = new QVBoxLayout(this);
  // The 1-point top margin keeps the row clear of the hairline drawn in `paintEvent`.
  outer->setContentsMargins(0, 1, 0, 0);
  outer->setSpacing(0);
  auto* face = new QWidget;
  face->setMinimumHeight(52);
  auto* row = new QHBoxLayout(face);
  row->setContentsMargins(14, 8, 14, 8);
  row->setSpacing(0);
  auto* bars = new PinBars;
  bars_ = bars;
  row->addWidget(bars, 0, Qt::AlignVCenter);
  row->addSpacing(10);
  auto* well = new QWidget;
  well->setFixedSize(28, 28);
  paintBehind(well, [](QPainter& p, QWidget& w) {
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, QRectF(w.rect()), 8, AppTheme::colors().sand);
  });
  auto* wl = new QHBoxLayout(well);
  wl->setContentsMargins(0, 0, 0, 0);
  wl->addWidget(new LumoIcon(LumoGlyph::pushPin, 14, AppTheme::colors().deepBrass), 0, Qt::AlignCenter);
  row->addWidget(well, 0, Qt::AlignVCenter);
  row->addSpacing(10);
  auto* texts = new QWidget;
  auto* tl = new QVBoxLayout(texts);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->setSpacing(1);
  label_ = new StyledText(uiTexts(this).chatPinnedMessage(), [] { return AppType::style(600, 13, kPinBrass, 1.2); });
  label_->setShrinkToFit(true);
  preview_ = new StyledText({}, [] { return AppType::style(400, 15, AppTheme::colors().inkText, 1.25); });
  preview_->setObjectName(QStringLiteral("chat-pin-preview"));
  preview_->setNoWrap(true);
  tl->addWidget(label_);
  tl->addWidget(preview_);
  row->addWidget(texts, 1, Qt::AlignVCenter);
  count_ = new StyledText({}, [] { return AppType::style(500, 12, AppTheme::colors().faint); });
  count_->setObjectName(QStringLiteral("chat-pin-count"));
  row->addSpacing(8);
  row->addWidget(count_, 0, Qt::AlignVCenter);
  row->addSpacing(6);
  row->addWidget(new LumoIcon(LumoGlyph::chevron, 14, AppTheme::colors().faint), 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(face, PressKind::row);
  press->setObjectName(QStringLiteral("chat-pin-strip"));
  press->setOnTap(std::move(options.onTap));
  press->setOnLongPress(std::move(options.onHold));
  outer->addWidget(press);
}

void PinnedStrip::setPins(QList<PinnedMessage> pins, int index) {
  pins_ = std::move(pins);
  // An index past either end is held to the nearest pin: 5 with three pins gives 2. The empty list
  // is handled first because `std::clamp` needs its upper bound not to be below its lower one.
  shown_ = pins_.isEmpty() ? 0 : std::clamp(index, 0, int(pins_.size()) - 1);
  static_cast<PinBars*>(bars_)->set(int(pins_.size()), shown_);
  const AppLocalizations& t = uiTexts(this);
  preview_->setText(pins_.isEmpty() ? QString() : pinPreview(t, pins_[shown_].message));
  // A lone pin needs no count. From two on, the position is shown counting from 1, so `shown_` 1
  // of three pins passes 2 and 3.
  count_->setVisible(pins_.size() >= 2);
  if (pins_.size() >= 2) count_->setText(t.chatSearchCount(shown_ + 1, int(pins_.size())));
}

void PinnedStrip::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::LanguageChange) return;
  // The label is worded only in the constructor and here, since `setPins` does not touch it.
  label_->setText(uiTexts(this).chatPinnedMessage());
  // The preview of a kind and the count are worded too.
  if (!pins_.isEmpty()) setPins(pins_, shown_);
}

void PinnedStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The translucent white goes down first so that the hairline lies over it along the top edge.
  p.fillRect(rect(), AppTheme::alpha(Qt::white, 0.72));
  p.fillRect(QRect(0, 0, width(), 1), AppTheme::colors().hairline);
}

}  // namespace app
