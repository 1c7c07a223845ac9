/*
 * Builds a sheet in which one tap both chooses and closes. The sheet's constructor turns the items
 * and options into rows inside one shrinking scroll card, and each row's tap handler calls
 * popSheet with its own answer. That answer comes back through the awaiting coroutine at the end,
 * which creates the sheet body and hands it over to be shown. Selection is fixed when the rows are
 * built, since no row changes state while the sheet is open.
 */
#include "app/core/ui/pickers/frame_pick_sheet.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/motion/glass_scroll_fade.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/accessibility.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>
#include "app/core/ui/sheets/shrink_scroll.h"

namespace app {

namespace {

// The label and its line as one wrapping paragraph.
class Paragraph : public QWidget {
 public:
  Paragraph(QString label, std::optional<QString> line, bool selected)
      : label_(std::move(label)), line_(std::move(line)), selected_(selected) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // Lays the text out afresh for the asked width and rounds the height up, so a fractional last
  // line is not cut off. Measuring and painting share layOut, which keeps the wrapping the same in
  // both.
  [[nodiscard]] int heightForWidth(int w) const override { return int(std::ceil(layOut(w).second)); }
  [[nodiscard]] QSize sizeHint() const override { return {200, heightForWidth(200)}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {40, heightForWidth(std::max(40, width()))}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    auto [layout, h] = layOut(width());
    (void)h;
    layout->draw(&p, QPointF(0, 0));
  }

 private:
  // Returns the finished layout with its total height. With the label "Oak" and the line "2 rooms"
  // the text is "Oak  (2 rooms)": the first format covers 3 characters from 0, the second 11
  // characters from 3.
  [[nodiscard]] std::pair<std::unique_ptr<QTextLayout>, double> layOut(int width) const {
    const TextStyle labelStyle = AppType::style(selected_ ? 600 : 500, 16, AppTheme::colors().inkText);
    const TextStyle lineStyle = AppType::style(400, 13.5, AppTheme::colors().muted, 1.45);
    QString text = label_;
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat first;
    first.setFont(fontFor(labelStyle, label_));
    first.setForeground(labelStyle.color);
    formats.append({0, int(label_.size()), first});
    if (line_) {
      const QString tail = QStringLiteral("  (") + *line_ + QLatin1Char(')');
      QTextCharFormat second;
      second.setFont(fontFor(lineStyle, tail));
      second.setForeground(lineStyle.color);
      // The range starts at the text's present length, so it must be added before the tail is
      // appended.
      formats.append({int(text.size()), int(tail.size()), second});
      text += tail;
    }
    auto layout = std::make_unique<QTextLayout>(text, fontFor(labelStyle, text));
    layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0;
    const double lineHeight = labelStyle.lineHeight();
    while (true) {
      QTextLine l = layout->createLine();
      if (!l.isValid()) break;
      // At least one pixel, so a widget that has no width yet still gets a valid line width.
      l.setLineWidth(std::max(1, width));
      l.setPosition(QPointF(0, y + (lineHeight - l.height()) / 2));
      y += lineHeight;
    }
    layout->endLayout();
    return {std::move(layout), y};
  }
  QString label_;
  std::optional<QString> line_;
  bool selected_;
};


}  // namespace

FramePickRow::FramePickRow(QWidget* leading, const QString& label, const std::optional<QString>& line, bool selected,
                           std::function<void()> tap, const QString& key, QWidget* parent)
    : QWidget(parent), selected_(selected) {
  if (!key.isEmpty()) setObjectName(key);
  class Body : public QWidget {
   public:
    explicit Body(bool selected) : selected_(selected) { setMinimumHeight(56); }

   protected:
    void paintEvent(QPaintEvent*) override {
      if (!selected_) return;
      QPainter p(this);
      p.fillRect(rect(), AppTheme::colors().lightCream);
    }

   private:
    bool selected_;
  };
  auto* body = new Body(selected);
  auto* row = new QHBoxLayout(body);
  // A row with a line under consideration gets 10 above and below, a plain one 6; the body's
  // minimum height of 56 still holds for both.
  const int vertical = line ? 10 : 6;
  setStartEndMargins(body, row, QMargins(leading ? 12 : 16, vertical, 16, vertical));
  row->setSpacing(0);
  if (leading) {
    row->addWidget(leading, 0, Qt::AlignVCenter);
    row->addSpacing(13);
  }
  // The stretch of 1 gives the paragraph the width left over, which pushes the tick to the end of
  // the row.
  row->addWidget(new Paragraph(label, line, selected), 1, Qt::AlignVCenter);
  if (selected) {
    auto* tick = new LumoIcon(LumoGlyph::tickBold, 20, AppTheme::colors().accent);
    tick->setObjectName(QStringLiteral("pick-tick"));
    row->addWidget(tick, 0, Qt::AlignVCenter);
  }
  auto* press = new PressFeedback(body, PressKind::row);
  press->setOnTap(std::move(tap));
  press->setAccessibleName(label);
  // The tick is only drawn, so the selected state is also set on the press widget, next to its
  // accessible name.
  setAccessibleSelected(press, selected);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press);
}

FramePickSheet::FramePickSheet(std::vector<FramePickItem> items, QString title, FramePickOptions o, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("frame-pick-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  GlassSheetHeader::Options h;
  h.title = title;
  h.closeKey = QStringLiteral("pick-close");
  h.onClose = [this] { popSheet(this); };
  column->addWidget(new GlassSheetHeader(h));
  column->addSpacing(14);
  std::vector<QWidget*> rows;
  // The none row counts as selected just when there is no current id. A current id that matches no
  // item therefore leaves every row without a tick.
  if (o.noneLabel)
    rows.push_back(new FramePickRow(nullptr, *o.noneLabel, std::nullopt, !o.current,
                                    [this] { popSheet(this, QString()); }, o.noneKey));
  for (FramePickItem& item : items) {
    // The tap handler runs long after this loop, when the items vector is gone, so it captures its
    // own copy of the id.
    const QString id = item.id;
    rows.push_back(new FramePickRow(item.icon, item.label, item.line, o.current && *o.current == item.id,
                                    [this, id] { popSheet(this, id); }, item.key));
  }
  // The add row answers through the same text channel as the items, so no item may use
  // kFramePickAdd as its id.
  if (o.addLabel) rows.push_back(new FrameBrassRow(*o.addLabel, [this] { popSheet(this, kFramePickAdd); }, o.addKey));
  FrameListCard::Options card;
  card.rows = std::move(rows);
  auto* scroll = new ShrinkScroll(new FrameListCard(std::move(card)), 56);
  scroll->setObjectName(QStringLiteral("frame-pick-scroll"));
  column->addWidget(new GlassScrollFade(scroll, scroll, true, true), 1);
}

QCoro::Task<std::optional<QString>> showFramePickSheet(QWidget* context, std::vector<FramePickItem> items,
                                                       QString title, FramePickOptions options) {
  auto* body = new FramePickSheet(std::move(items), std::move(title), std::move(options));
  co_return co_await showLiquidGlassSheet<QString>(context, body);
}

}  // namespace app
