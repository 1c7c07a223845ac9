#pragma once
// What the views of a shot write, whoever paints it: the kit, a Qt label or a painter of a screen's
// own. Each shown view is painted alone onto a device that keeps every run of text with its font,
// so a fault names the view that drew it. An Arabic view writes its joined letters without
// tracking (spacing tears the words apart) and one kind of digit, 0-9, as every number of the app.
#include <QFont>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QScreen>
#include <QTextItem>
#include <QWidget>

#include <memory>

namespace pobitest {

struct DrawnText {
  QString text;
  QFont font;
};

class DrawnTextDevice : public QPaintDevice {
 public:
  explicit DrawnTextDevice(QSize size) : size_(size), engine_(std::make_unique<Engine>(this)) {}
  ~DrawnTextDevice() override = default;

  [[nodiscard]] QPaintEngine* paintEngine() const override { return engine_.get(); }
  [[nodiscard]] const QList<DrawnText>& drawn() const { return drawn_; }
  void clear() { drawn_.clear(); }

 protected:
  [[nodiscard]] int metric(PaintDeviceMetric m) const override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? int(screen->logicalDotsPerInch()) : 96;
    switch (m) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / (10 * dpi);
      case PdmHeightMM: return size_.height() * 254 / (10 * dpi);
      case PdmNumColors: return 0x7fffffff;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return dpi;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  // Takes every feature, so a painter never turns text into outlines on its way here.
  class Engine : public QPaintEngine {
   public:
    explicit Engine(DrawnTextDevice* device) : QPaintEngine(AllFeatures), device_(device) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { device_->drawn_ << DrawnText{item.text(), item.font()}; }
    [[nodiscard]] Type type() const override { return User; }

   private:
    DrawnTextDevice* device_;
  };

  QSize size_;
  std::unique_ptr<Engine> engine_;
  QList<DrawnText> drawn_;
};

inline bool joinsLetters(const QString& text) {
  for (const QChar c : text)
    if (c.direction() == QChar::DirAL) return true;
  return false;
}

inline bool hasOtherDigits(const QString& text) {
  for (const QChar c : text)
    if (c.isDigit() && (c.unicode() < '0' || c.unicode() > '9')) return true;
  return false;
}

// Every shown view of `top` (itself included) painted alone; `describe` names a view for a fault.
inline QStringList arabicTextFaultsIn(QWidget* top, const std::function<QString(const QWidget*)>& describe) {
  QStringList out;
  QList<QWidget*> views{top};
  views << top->findChildren<QWidget*>();
  DrawnTextDevice device(top->size().expandedTo(QSize(1, 1)));
  for (QWidget* view : views) {
    if (!view->isVisible() || view->width() <= 0 || view->height() <= 0) continue;
    device.clear();
    view->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    for (const DrawnText& d : device.drawn()) {
      QString line;
      if (joinsLetters(d.text) && d.font.letterSpacing() != 0)
        line = QStringLiteral("%1 \"%2\" is letter-spaced (%3)").arg(describe(view), d.text).arg(d.font.letterSpacing());
      else if (hasOtherDigits(d.text))
        line = QStringLiteral("%1 \"%2\" writes digits other than 0-9").arg(describe(view), d.text);
      if (!line.isEmpty() && !out.contains(line)) out << line;
    }
  }
  return out;
}

}  // namespace pobitest
