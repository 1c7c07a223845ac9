/*
 * Shows a searchable country picker in a glass sheet, where tapping a row pops the sheet with that
 * row's code. Typing leads to refresh, which filters the full list, passes the result to the lower
 * card and hides the suggestions while a search is on. Cards keep their rows by country code and
 * reuse them between searches. A change of language goes through buildLists instead, which throws
 * the rows of both cards away and makes the entries again before refreshing.
 */
#include "app/core/ui/pickers/country_sheet.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/country_flag.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/motion/glass_scroll_fade.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/sheets/shrink_scroll.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

constexpr double kRadius = 18;

// Falls back to "en" when no localizations are found for the widget, so there is always a name to
// compare with the language the lists were built in.
QString languageOf(const QWidget* place) {
  const AppLocalizations* t = AppLocalizations::maybeOf(place);
  return t ? t->localeName() : QStringLiteral("en");
}

// One country: flag, name, "+code" and the tick of the chosen one, with a hairline above all but
// the first row of its card.
class CountryFace : public QWidget {
 public:
  // The face ignores the mouse so that presses reach the PressFeedback row wrapped around it. The
  // size policy must announce height-for-width, or layouts would not ask for the taller height of
  // a wrapped name.
  CountryFace(CountryEntry entry, bool selected) : entry_(std::move(entry)), selected_(selected) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
  }
  // Card sets this at every listing, since a reused row can move to or from the top as the search
  // changes.
  bool first = false;
  [[nodiscard]] QSize sizeHint() const override { return {320, heightForWidth(320)}; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // A long name ("Amerikanische Jungferninseln") takes a second line rather than an ellipsis.
  [[nodiscard]] int heightForWidth(int w) const override {
    // Measured with the style and width paintEvent uses; if the two differed, a name could wrap
    // into more lines than the row has room for.
    const double name = measureText(nameStyle(), entry_.name, nameWidth(w)).height();
    // With 10 above and below, the minimum of 56 holds until the name is taller than 36; a name 40
    // high gives a row of 60.
    return std::max(56, int(std::ceil(name)) + 2 * 10);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    if (!first) p.fillRect(QRectF(0, 0, width(), 1), c.hairline);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Mirrors a span for right-to-left layouts: in a row 320 wide, the flag at x 16 with width 30
    // moves to 320 - 16 - 30 = 274.
    auto at = [&](double x, double w) { return rtl ? width() - x - w : x; };
    const double h = height();
    double x = 16;
    paintCountryFlag(p, QRectF(at(x, 30), (h - 30) / 2, 30, 30), entry_.code);
    x += 30 + 13;
    const TextStyle code = codeStyle();
    // The code reads left to right in every language: "+44".
    const QString codeText = codeLabel();
    const double codeW = std::ceil(textWidth(code, codeText));
    const double nameW = nameWidth(width());
    drawText(p, QRectF(at(x, nameW), 0, nameW, h), nameStyle(), entry_.name,
             {Qt::AlignLeading | Qt::AlignVCenter, 0, true, layoutDirection()});
    x += nameW + 13;
    // The box is one pixel wider than the rounded-up text, so rounding does not cut the code.
    drawText(p, QRectF(at(x, codeW + 1), 0, codeW + 1, h), code, codeText,
             {Qt::AlignLeft | Qt::AlignVCenter, 1, false, Qt::LeftToRight});
    x += codeW + 4;
    if (selected_)
      LumoIcon::paint(p, QRectF(at(x, 18), (h - 18) / 2, 18, 18), LumoGlyph::tickBold, c.accent, 18, 2.4);
  }

  [[nodiscard]] TextStyle nameStyle() const {
    return AppType::style(selected_ ? 600 : 550, 16.5, AppTheme::colors().inkText, 1.2);
  }
  [[nodiscard]] static TextStyle codeStyle() {
    TextStyle code = AppType::style(400, 15.5, AppTheme::colors().muted, 1.2);
    // Digits of equal width give codes with the same number of digits the same room, which keeps
    // them aligned from row to row.
    code.tabularFigures = true;
    return code;
  }
  [[nodiscard]] QString codeLabel() const { return QStringLiteral("+") + entry_.dialCode; }
  // The name's room in a row `w` wide: after the flag, before the code and the tick.
  [[nodiscard]] double nameWidth(int w) const {
    const double codeW = std::ceil(textWidth(codeStyle(), codeLabel()));
    // The tick's 18 is set aside whether or not the row is chosen. In a row 320 wide with a code
    // 30 wide, the name gets 320 - 59 - 79 = 182. These numbers must follow the steps of x in
    // paintEvent; a very narrow row gives 0 rather than a negative width.
    return std::max(0.0, w - (16 + 30 + 13) - (13 + codeW + 4 + 18 + 14));
  }

 private:
  CountryEntry entry_;
  bool selected_;
};

}  // namespace

// A white card of rows; the rows shown and their order follow the search.
class CountrySheet::Card : public QWidget {
 public:
  // The prefix keeps object names distinct when a country is in both cards: "country-suggested-GB"
  // and "country-GB".
  Card(QString prefix, CountrySheet* sheet) : prefix_(std::move(prefix)), sheet_(sheet) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
  }
  void clear() {
    // Deletion waits for the event loop, so a row still handling an event is not destroyed under
    // it. The hash is emptied at once, which makes the next setCountries create fresh rows.
    for (auto it = rows_.begin(); it != rows_.end(); ++it) it.value()->deleteLater();
    rows_.clear();
  }
  // Shows these countries in this order, making the rows it has not made yet.
  void setCountries(const std::vector<CountryEntry>& countries, const std::optional<QString>& chosen) {
    // The loop below deletes only the layout's items; the row widgets remain children of the card,
    // ready to be placed again in the new order.
    auto* l = static_cast<QVBoxLayout*>(layout());
    while (l->count() > 0) delete l->takeAt(0);
    // Hides every row first, so those missing from the new list stay hidden; the listed ones are
    // shown again below.
    for (auto it = rows_.begin(); it != rows_.end(); ++it) it.value()->hide();
    bool first = true;
    for (const CountryEntry& c : countries) {
      // A row's name, dialling code and chosen state are fixed when it is made. Passing a changed
      // entry for a known code has no effect until clear() has run.
      PressFeedback* row = rows_.value(c.code);
      if (!row) {
        row = new PressFeedback(new CountryFace(c, chosen && *chosen == c.code), PressKind::row, this);
        row->setObjectName(prefix_ + c.code);
        row->setAccessibleName(c.name + QStringLiteral(" +") + c.dialCode);
        setAccessibleSelected(row, chosen && *chosen == c.code);
        // The tap handler outlives this loop, so it captures copies of the code and the sheet
        // pointer, not the entry `c` refers to.
        const QString code = c.code;
        CountrySheet* sheet = sheet_;
        row->setOnTap([sheet, code] { popSheet(sheet, code); });
        rows_.insert(c.code, row);
      }
      // The cast relies on every row in rows_ having been made above around a CountryFace.
      static_cast<CountryFace*>(row->child())->first = first;
      first = false;
      l->addWidget(row);
      row->show();
    }
    // Without countries the whole card goes, so no empty frame is painted.
    setVisible(!countries.empty());
  }
  // Null when no row was made for the code since the last clear(); a row hidden by the search is
  // still returned.
  [[nodiscard]] QWidget* rowOf(const QString& code) const { return rows_.value(code); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    FrameLook::paintCard(p, rect(), kRadius, this);
  }

 private:
  QString prefix_;
  CountrySheet* sheet_;
  QHash<QString, PressFeedback*> rows_;
};

namespace {

// The hairline border drawn over a card's rows.
class CardBorder : public QWidget {
 public:
  // The border is a child of the card but not in its layout, so it watches the card's events to
  // follow its size.
  explicit CardBorder(QWidget* card) : QWidget(card) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    card->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // Rows made later are stacked above their older siblings and would cover the line. Adding them
    // brings a LayoutRequest, which is why that event raises the border as well as a resize.
    if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest) {
      setGeometry(parentWidget()->rect());
      raise();
    }
    // Lets the card go on to handle the event itself.
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the line on pixel centres, and the radius shrinks with it, from 18
    // to 17.5, to stay concentric with the card's corner.
    strokeRounded(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, AppTheme::colors().hairline, 1);
  }
};


}  // namespace

CountrySheet::CountrySheet(std::optional<QString> chosen, QStringList suggested, QWidget* parent)
    : QWidget(parent), chosen_(std::move(chosen)), suggestedCodes_(std::move(suggested)) {
  setObjectName(QStringLiteral("country-sheet"));
  // Entry codes are upper case and compared exactly, so a chosen "gb" has to become "GB" to be
  // ticked.
  if (chosen_) chosen_ = chosen_->toUpper();
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  GlassSheetHeader::Options h;
  h.title = t.phoneCountryTitle();
  column->addWidget(new GlassSheetHeader(h));
  column->addSpacing(16);
  GlassSearchField::Options s;
  s.hint = &AppLocalizations::phoneCountrySearch;
  s.fieldKey = QStringLiteral("country-search");
  // The text handed over is ignored because refresh reads the field itself, as it also must when
  // called from buildLists.
  s.onChanged = [this](const QString&) { refresh(); };
  search_ = new GlassSearchField(s);
  column->addWidget(search_);
  column->addSpacing(10);

  auto* content = new QWidget;
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(0, 8, 0, 8);
  list->setSpacing(0);
  // This block also holds the heading of the full list, so hiding it during a search removes both
  // headings and leaves just the results.
  suggestedBlock_ = new QWidget;
  auto* block = new QVBoxLayout(suggestedBlock_);
  block->setContentsMargins(0, 0, 0, 0);
  block->setSpacing(0);
  block->addWidget(new GlassSectionLabel(t.phoneCountrySuggested()));
  block->addSpacing(8);
  suggested_ = new Card(QStringLiteral("country-suggested-"), this);
  new CardBorder(suggested_);
  block->addWidget(suggested_);
  block->addSpacing(18);
  block->addWidget(new GlassSectionLabel(t.phoneCountryAll()));
  block->addSpacing(8);
  list->addWidget(suggestedBlock_);
  noMatch_ = new QWidget;
  noMatch_->setObjectName(QStringLiteral("country-no-match"));
  auto* nm = new QVBoxLayout(noMatch_);
  nm->setContentsMargins(16, 22, 16, 22);
  // Starts empty; refresh writes the message when a search finds nothing.
  auto* nmText = new StyledText(QString(), [] { return AppType::style(400, 15, AppTheme::colors().muted); });
  nmText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  nm->addWidget(nmText);
  list->addWidget(noMatch_);
  result_ = new Card(QStringLiteral("country-"), this);
  new CardBorder(result_);
  list->addWidget(result_);
  list->addStretch(1);
  auto* scroll = new ShrinkScroll(content, 120);
  scroll->setObjectName(QStringLiteral("country-list"));
  column->addWidget(new GlassScrollFade(scroll, scroll, true, true), 1);
  // Has to come last: it reads the search field and fills the cards and the no-match block made
  // above.
  buildLists();
}

bool CountrySheet::searching() const { return searchesCountries(search_->text()); }

void CountrySheet::buildLists() {
  // Recorded before refresh runs, because refresh calls back here whenever the languages differ;
  // left unset, the two would call each other without end.
  language_ = languageOf(this);
  all_ = allCountryEntries(language_);
  suggested_->clear();
  result_->clear();
  suggested_->setCountries(suggestedCountryEntries(suggestedCodes_, language_), chosen_);
  refresh();
}

void CountrySheet::refresh() {
  // Entries in the old language must not be filtered. buildLists makes new ones and calls refresh
  // again, this time with matching languages.
  if (languageOf(this) != language_) return buildLists();
  const bool search = searching();
  suggestedBlock_->setVisible(!search);
  const std::vector<CountryEntry> result = search ? matchCountries(all_, search_->text()) : all_;
  // Holds the codes of the result card in the order shown, without the suggestions.
  listed_.clear();
  for (const CountryEntry& c : result) listed_ << c.code;
  result_->setCountries(result, chosen_);
  noMatch_->setVisible(result.empty());
  if (result.empty())
    noMatch_->findChild<StyledText*>()->setText(AppLocalizations::of(this).searchNoMatch(search_->text().trimmed()));
}

// showCountrySheet creates the sheet without a parent, and the language depends on where the
// widget sits, so it is checked again once the sheet is shown.
void CountrySheet::showEvent(QShowEvent*) {
  if (languageOf(this) != language_) buildLists();
}

void CountrySheet::changeEvent(QEvent* e) {
  // Comparing languages avoids a second rebuild when refresh or showEvent has already picked up
  // the change.
  if (e->type() == QEvent::LanguageChange && languageOf(this) != language_) buildLists();
  QWidget::changeEvent(e);
}

QCoro::Task<std::optional<QString>> showCountrySheet(QWidget* context, std::optional<QString> chosen,
                                                     QStringList suggested) {
  auto* body = new CountrySheet(std::move(chosen), std::move(suggested));
  co_return co_await showLiquidGlassSheet<QString>(context, body);
}

}  // namespace app
