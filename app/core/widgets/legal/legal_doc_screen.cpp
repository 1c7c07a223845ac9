/*
 * Turns a legal document's plain text into widgets in two passes: the text is cut into titles,
 * headings and paragraphs, then a paragraph is cut into plain and bold spans that are joined again
 * as escaped HTML. The screen is built with a busy ring in its body. A zero-delay timer then loads
 * the asset, and when text comes back the ring is swapped for the document. A paragraph that opens
 * with "Version " becomes a row of pills instead of text.
 */
#include "app/core/widgets/legal/legal_doc_screen.h"

#include "app/core/legal/legal_docs.h"
#include "app/core/theme/app_metrics.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/widgets/update/gate_chrome.h"
#include "app/l10n/app_localizations.h"
#include "platform/device/device.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

// Counted from the start of the line, with the bullet and its space included: a colon at index 47
// still ends a lead-in, one at 48 does not.
constexpr qsizetype kLeadInColonBefore = 48;
const QString kBoldMark = QStringLiteral("**");

QString htmlOf(const std::vector<BoldSpan>& spans) {
  QString html;
  for (const BoldSpan& s : spans) {
    if (s.text == QLatin1String("\n")) {
      html += QStringLiteral("<br/>");
      continue;
    }
    // Escaped before the tags go round it, so an ampersand or angle bracket in the document shows
    // as itself.
    const QString escaped = s.text.toHtmlEscaped();
    html += s.bold ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped;
  }
  return html;
}

// Rich text the reader may select and copy.
QLabel* blockLabel(const QString& html, int pixelSize, int weight, QWidget* parent) {
  QLabel* label = gate::label(QString(), pixelSize, weight, gate::colors::ink(), parent);
  // Set outright, because a label left to guess the format could take an escaped text without tags
  // for plain text and show its entities.
  label->setTextFormat(Qt::RichText);
  label->setText(html);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  return label;
}

}  // namespace

std::function<void(const QUrl&)> LegalDocScreen::openWeb = [](const QUrl& url) {
  pobi::Device::instance().links().open(url);
};

std::vector<LegalBlock> legalBlocks(const QString& text) {
  std::vector<LegalBlock> blocks;
  QString running;
  // Ends the paragraph being gathered and drops it if it is only white space. It has to run before
  // a title or heading is pushed, or the text above would land below it.
  auto close = [&] {
    const QString t = running.trimmed();
    if (!t.isEmpty()) blocks.push_back({LegalBlock::Kind::paragraph, t});
    running.clear();
  };
  for (QString line : text.split(QLatin1Char('\n'))) {
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    // Trailing white space is already gone, so a prefix with nothing after it no longer matches
    // and is read as paragraph text.
    if (line.startsWith(QLatin1String("## "))) {
      close();
      blocks.push_back({LegalBlock::Kind::heading, line.mid(3)});
    } else if (line.startsWith(QLatin1String("# "))) {
      close();
      blocks.push_back({LegalBlock::Kind::title, line.mid(2)});
    } else if (line.isEmpty()) {
      close();
    } else {
      // Neighbouring lines stay one block: the bullets "- a" and "- b" give a single paragraph of
      // two lines, not two paragraphs.
      if (!running.isEmpty()) running += QLatin1Char('\n');
      running += line.startsWith(QLatin1String("- ")) ? QStringLiteral("\u2022 ") + line.mid(2) : line;
    }
  }
  // The last paragraph may have no empty line after it to end it.
  close();
  return blocks;
}

std::vector<BoldSpan> legalBold(const QString& paragraph) {
  std::vector<BoldSpan> spans;
  const QStringList lines = paragraph.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) spans.push_back({QStringLiteral("\n"), false});
    QString rest = lines[i];
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    // "• Name: text" gives a bold "• Name:" and a plain " text". A bullet with bold marks of its
    // own keeps just those.
    if (rest.startsWith(QChar(0x2022)) && colon >= 1 && colon < kLeadInColonBefore && !rest.contains(kBoldMark)) {
      spans.push_back({rest.left(colon + 1), true});
      rest = rest.mid(colon + 1);
    }
    // Splitting at the marks puts bold text at the odd places: plain, bold, plain. A line that
    // opens with a mark yields an empty first piece, which is not pushed but still counts, so the
    // places stay right.
    const QStringList pieces = rest.split(kBoldMark);
    for (qsizetype k = 0; k < pieces.size(); ++k)
      if (!pieces[k].isEmpty()) spans.push_back({pieces[k], k % 2 == 1});
  }
  return spans;
}

LegalDocScreen::LegalDocScreen(PageTitle title, const QString& asset, QWidget* parent)
    : QWidget(parent), asset_(asset) {
  setObjectName(QStringLiteral("legal-doc"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, gate::colors::warmWhite());
  setPalette(pal);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  // The kit's top bar: the title, and back wherever the page was pushed onto a stack.
  auto* bar = new PobiGlassAppBar({.title = std::move(title)}, this);
  bar->setObjectName(QStringLiteral("legal-doc-bar"));
  col->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setPalette(pal);
  auto* holder = new QWidget;
  holder->setPalette(pal);
  holder->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(holder);
  // The text starts under the bar's title, as a pane's rows do on a desktop, in a readable width.
  row->setContentsMargins(16, 8, 16, 32);
  PageCap::set(this, AppMetrics::kReadableWidth, false);
  body_ = new QWidget;
  auto* bodyCol = new QVBoxLayout(body_);
  bodyCol->setContentsMargins(0, 0, 0, 0);
  bodyCol->setSpacing(10);
  auto* busy = new PatientBusy({}, body_);
  busy->setObjectName(QStringLiteral("busy"));
  bodyCol->addWidget(busy, 0, Qt::AlignCenter);
  bodyCol->addStretch(1);
  row->addWidget(new PageWidth(body_, std::nullopt, /*hug=*/true));
  scroll->setWidget(holder);
  col->addWidget(scroll, 1);

  // A document that cannot be read leaves the busy ring in place.
  QPointer<LegalDocScreen> self(this);
  // The load waits for the event loop, so the constructor returns before the asset is read.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    if (const auto text = loadLegalAsset(self->asset_)) self->showText(*text);
  });
}

void LegalDocScreen::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The document reads the same in every language; its Read online pill does not.
  if (e->type() != QEvent::LanguageChange) return;
  // The pill exists once the text is shown and the asset has a web address. Before that there is
  // nothing to change, as showText takes the words of the language then in use.
  if (auto* online = findChild<QPushButton*>(QStringLiteral("legal-read-online")))
    online->setText(AppLocalizations::of(this).legalReadOnline());
}

void LegalDocScreen::showText(const QString& text) {
  auto* col = static_cast<QVBoxLayout*>(body_->layout());
  // takeAt hands over the layout item but does not free its widget, so each is freed on its own.
  // The stretch is an item without a widget.
  while (QLayoutItem* item = col->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const AppLocalizations& t = AppLocalizations::of(this);
  for (const LegalBlock& block : legalBlocks(text)) {
    switch (block.kind) {
      case LegalBlock::Kind::title:
        col->addWidget(blockLabel(block.text.toHtmlEscaped(), 28, 600, body_));
        break;
      case LegalBlock::Kind::heading:
        col->addSpacing(22);
        col->addWidget(blockLabel(block.text.toHtmlEscaped(), 17, 600, body_));
        break;
      case LegalBlock::Kind::paragraph:
        // The prefix is matched as it stands in the document and is not translated.
        if (block.text.startsWith(QLatin1String("Version "))) {
          auto* pills = new QWidget(body_);
          auto* pillRow = new QHBoxLayout(pills);
          pillRow->setContentsMargins(0, 0, 0, 0);
          pillRow->setSpacing(8);
          auto* version = new gate::GateButton(gate::GateButton::Kind::pill, block.text, LumoGlyph::fileDoc, pills);
          version->setObjectName(QStringLiteral("legal-version"));
          // This pill only shows text and has no click handler, so the Tab key passes it by.
          version->setFocusPolicy(Qt::NoFocus);
          pillRow->addWidget(version);
          if (const auto url = legalWebUrl(asset_)) {
            auto* online = new gate::GateButton(gate::GateButton::Kind::pill, t.legalReadOnline(), LumoGlyph::globe, pills);
            online->setObjectName(QStringLiteral("legal-read-online"));
            // The address is copied into the handler, since url ends with this block. openWeb is
            // looked up at the click, so a replacement set later is used too, and an empty one
            // does nothing.
            connect(online, &QPushButton::clicked, online, [u = *url] {
              if (openWeb) openWeb(u);
            });
            pillRow->addWidget(online);
          }
          pillRow->addStretch(1);
          col->addWidget(pills);
        } else {
          col->addWidget(blockLabel(htmlOf(legalBold(block.text)), 15, 400, body_));
        }
        break;
    }
  }
  // Takes the spare height, so a short document stays at the top.
  col->addStretch(1);
}

}  // namespace app
