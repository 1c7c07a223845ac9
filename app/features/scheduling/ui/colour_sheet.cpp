/*
 * Lets the user tap one of the palette's colours or a button for none, and pops the sheet with the
 * answer as a QString. ColourSheet builds a pressable disc per palette entry and hands them to
 * SwatchWrap, which places them by hand in wrapping rows. showColourSheet opens the sheet and
 * waits for that answer.
 */
#include "app/features/scheduling/ui/colour_sheet.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/schedule_look.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/accessibility.h"
#include "app/l10n/app_localizations.h"

#include <QPainter>
#include <QVBoxLayout>

#include <vector>

namespace app {

namespace {

constexpr int kSwatch = 44;
constexpr int kGap = 12;

// Lays its children out in rows that wrap, from the start edge.
class SwatchWrap : public QWidget {
 public:
  // Takes ownership through setParent; the vector only keeps the order in which the swatches are
  // placed.
  explicit SwatchWrap(std::vector<QWidget*> items) : items_(std::move(items)) {
    for (QWidget* w : items_) w->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(true);
    setSizePolicy(p);
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override {
    // The last swatch of a row has no gap after it, hence the added kGap: at width 268, 280 / 56
    // gives 5 per row, where 268 / 56 would give 4. At least one per row, so a narrow width never
    // divides by zero.
    const int perRow = std::max(1, (width + kGap) / (kSwatch + kGap));
    // Rounds up: 12 swatches at 5 per row make 3 rows, 3 * 44 + 2 * 12 = 156 high.
    const int rows = (int(items_.size()) + perRow - 1) / perRow;
    return rows * kSwatch + std::max(0, rows - 1) * kGap;
  }
  [[nodiscard]] QSize sizeHint() const override {
    const int n = int(items_.size());
    return {n * kSwatch + (n - 1) * kGap, kSwatch};
  }
  [[nodiscard]] QSize minimumSizeHint() const override { return {kSwatch, kSwatch}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // Must count the same way as heightForWidth, or the rows would not fit the height asked for.
    const int perRow = std::max(1, (width() + kGap) / (kSwatch + kGap));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < int(items_.size()); ++i) {
      // With 5 per row, item 7 is in column 2 of row 1, at x 112, y 56; right to left in a width
      // of 320 it moves to x 164.
      const int x = (i % perRow) * (kSwatch + kGap);
      const int y = (i / perRow) * (kSwatch + kGap);
      items_[size_t(i)]->setGeometry(rtl ? width() - x - kSwatch : x, y, kSwatch, kSwatch);
    }
    if (height() != heightForWidth(width())) updateGeometry();
  }

 private:
  std::vector<QWidget*> items_;
};

// Returns the PressFeedback around the disc as a plain QWidget; ColourSheet casts it back to set
// the tap, so the outer widget has to stay a PressFeedback.
QWidget* swatch(const QString& name, QColor colour, bool marked, const QString& label) {
  auto* disc = new QWidget;
  disc->setFixedSize(kSwatch, kSwatch);
  paintBehind(disc, [colour, marked](QPainter& p, QWidget& self) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(self.rect());
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    if (marked) {
      p.setPen(QPen(QColor(0x0F, 0x0E, 0x0C), 3));
      p.setBrush(Qt::NoBrush);
      // The pen is 3 wide and centred on its path, so an inset of 1.5 keeps the ring inside the
      // box.
      p.drawEllipse(box.adjusted(1.5, 1.5, -1.5, -1.5));
    }
  });
  if (marked) {
    auto* tick = new LumoIcon(LumoGlyph::tickBold, 20, Qt::white);
    auto* centre = new QVBoxLayout(disc);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(tick, 0, Qt::AlignCenter);
  }
  auto* press = new PressFeedback(disc, PressKind::pill);
  press->setObjectName(QStringLiteral("colour-") + name);
  press->setFixedSize(kSwatch, kSwatch);
  press->setAccessibleName(label);
  setAccessibleSelected(press, marked);
  return press;
}

}  // namespace

ColourSheet::ColourSheet(std::optional<QString> current, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("colour-sheet"));
  const AppLocalizations& t = uiTexts(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(new GlassSheetHeader({.title = t.schedColour(), .closeKey = QStringLiteral("colour-close")}));
  std::vector<QWidget*> swatches;
  for (const auto& [key, rgb] : ScheduleLook::kPalette) {
    const QString name = QString::fromLatin1(key);
    QWidget* s = swatch(name, QColor::fromRgb(rgb), current == name, t.schedColourName(name));
    // The name is captured by value because the loop's copy is gone by the time of a tap.
    static_cast<PressFeedback*>(s)->setOnTap([this, name] { popSheet(this, QVariant(name)); });
    swatches.push_back(s);
  }
  column->addWidget(new SwatchWrap(std::move(swatches)));
  column->addWidget(new GlassSheetButton({.label = t.schedColourNone(),
                                          .onPressed = [this] { popSheet(this, QVariant(QString())); },
                                          .key = QStringLiteral("colour-none")}));
}

QCoro::Task<std::optional<QString>> showColourSheet(QWidget* context, std::optional<QString> current) {
  auto opening = showLiquidGlassSheet<QString>(context, new ColourSheet(std::move(current)));
  co_return co_await std::move(opening);
}

}  // namespace app
