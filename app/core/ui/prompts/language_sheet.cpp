/*
 * Lets the user choose the interface language, from a sheet of rows or through the pill that opens
 * it. showLanguageSheet reads the current state once, builds the sheet and gives it a callback;
 * the first tap on a row pops the sheet and passes its code, or none for the phone's own language,
 * to that callback. The callback sets the device's choice first and then starts the profile write,
 * if there is a setter. The container is kept by pointer in the tap handlers, so it must outlive
 * both the sheet and the pill.
 */
#include "app/core/ui/prompts/language_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/i18n/resolve_locale.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/sheets/sheet_look.h"
#include "app/core/ui/text/accessibility.h"
#include "app/l10n/app_localizations.h"
#include "platform/state/provider.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// One language row: its names and the round mark at its end.
class LanguageRowBody : public QWidget {
 public:
  explicit LanguageRowBody(LanguageSheetRow row) : row_(std::move(row)) { setMinimumHeight(56); }
  [[nodiscard]] QSize sizeHint() const override { return {300, 56}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = AppTheme::colors();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double pad = 16;
    const double mark = 24;
    // Mirrors a left edge for right-to-left layouts, so the rest of the painting can reckon from
    // the leading side. In a row 300 wide, x 16 with width 24 stays 16 or becomes 260.
    auto place = [&](double x, double w) { return rtl ? width() - x - w : x; };
    const TextStyle first = AppType::style(row_.selected ? 600 : 550, 16.5, c.inkText);
    const TextStyle second = AppType::style(400, 14, c.muted);
    const TextLayoutOptions o = SheetLook::oneLine();
    // The width both names share, after the padding, the mark and a gap of 12: 300 - 32 - 24 - 12
    // = 232. A narrower row than that sum gives 0, not a negative width.
    const double room = std::max(0.0, width() - 2 * pad - mark - 12);
    const double fw = std::min(textWidth(first, row_.first), room);
    drawText(p, QRectF(place(pad, fw), (height() - first.lineHeight()) / 2, fw + 1, first.lineHeight()), first,
             QFontMetricsF(first.font).elidedText(row_.first, Qt::ElideRight, room), o);
    if (!row_.second.isEmpty()) {
      const double left = pad + fw + 8;
      // The second name gets only what the first leaves: with room 232 and a first name 100 wide,
      // 124 remain. A first name that fills the room would give -8, which is raised to 0.
      const double sw = std::max(0.0, std::min(textWidth(second, row_.second), room - fw - 8));
      // The second name sits on the first's baseline.
      const double baseline = (height() - first.lineHeight()) / 2 + first.lineHeight() - second.lineHeight() - 1;
      drawText(p, QRectF(place(left, sw), baseline, sw + 1, second.lineHeight()), second,
               QFontMetricsF(second.font).elidedText(row_.second, Qt::ElideRight, sw), o);
    }
    const QRectF m(place(width() - pad - mark, mark), (height() - mark) / 2, mark, mark);
    if (row_.selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(c.ink);
      p.drawEllipse(m);
      LumoIcon::paint(p, m, LumoGlyph::tickBold, c.onInk, 14, {}, layoutDirection());
    } else {
      p.setPen(QPen(QColor(207, 200, 184), 1.6));
      p.setBrush(Qt::NoBrush);
      // Inset by half the pen's width of 1.6, so the ring's outer edge matches the filled circle
      // of a selected row.
      p.drawEllipse(m.adjusted(0.8, 0.8, -0.8, -0.8));
    }
  }

 private:
  LanguageSheetRow row_;
};

// A hairline between rows, none above the first.
class Hairline : public QWidget {
 public:
  Hairline() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRectF(16, 0, width() - 32, 1), AppTheme::colors().hairline);
  }
};

}  // namespace

LanguageSheet::LanguageSheet(const std::optional<QString>& current, bool signedIn, Pick onPick, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("language-sheet"));
  const AppLocalizations& l = uiTexts(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  GlassSheetHeader::Options header;
  header.title = l.langTitle();
  if (!signedIn) header.subtitle = l.langSheetSub();
  col->addWidget(new GlassSheetHeader(header));
  col->addSpacing(16);
  auto* list = new QWidget;
  auto* ll = new QVBoxLayout(list);
  ll->setContentsMargins(0, 4, 0, 4);
  ll->setSpacing(0);
  const auto rows = languageSheetRows(current, l);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) ll->addWidget(new Hairline);
    auto* press = new PressFeedback(new LanguageRowBody(rows[i]), PressKind::row);
    // A copy, since the tap handler needs the code long after the local rows are gone.
    const std::optional<QString> code = rows[i].code;
    press->setObjectName(QStringLiteral("language-row-") + code.value_or(QStringLiteral("phone")));
    press->setAccessibleName(rows[i].second.isEmpty() ? rows[i].first : rows[i].first + QStringLiteral(", ") + rows[i].second);
    setAccessibleSelected(press, rows[i].selected);
    if (rows[i].selected) {
      // The selected row's tick carries its own key.
      auto* tick = new QWidget(press->child());
      tick->setObjectName(QStringLiteral("lang-tick"));
      tick->setAttribute(Qt::WA_TransparentForMouseEvents);
      // Stays hidden because LanguageRowBody paints the visible tick; this child is there only to
      // be found by name.
      tick->hide();
    }
    press->setOnTap([this, code, onPick] {
      if (!pick_.take()) return;  // only the first tap of this sheet counts
      popSheet(this);
      if (onPick) onPick(code);
    });
    ll->addWidget(press);
    rows_.emplace_back(code, press);
  }
  col->addWidget(new GlassPanel(list));
}

// None equals none here, so asking without a code finds the phone row. A code that has no row
// gives null.
PressFeedback* LanguageSheet::rowFor(const std::optional<QString>& code) const {
  for (const auto& [c, press] : rows_)
    if (c == code) return press;
  return nullptr;
}

QCoro::Task<void> showLanguageSheet(QWidget* context, pobi::ProviderContainer& container) {
  const pobi::AsyncValue<ProfileValue> profile = container.read(profileProvider);
  // A profile that is still loading or has failed without a value counts as signed out, and the
  // sheet then shows its extra subtitle.
  const ProfileValue signedIn = profile.hasValue() ? profile.value() : ProfileValue{};
  pobi::ProviderContainer* c = &container;
  std::optional<QString> current = container.read(chosenLanguageProvider);
  // The profile's language wins over the device's: device "de" and profile "fr" mark the French
  // row. A profile without a language leaves the device's choice marked.
  if (signedIn && signedIn->language()) current = signedIn->language();
  TextAction setOwnLanguage;
  try {
    setOwnLanguage = container.read(setOwnLanguageProvider);
  } catch (...) {
    // Signed out: only the device's choice is kept.
  }
  auto* sheet = new LanguageSheet(current, signedIn.has_value(), [c, setOwnLanguage](const std::optional<QString>& code) {
    c->notifier(chosenLanguageProvider).set(code);
    if (setOwnLanguage) {
      // Not awaited: a failing profile write leaves the device's choice in place.
      [](TextAction write, std::optional<QString> c) -> QCoro::Task<void> {
        // The action and the code come in as parameters because those live in the coroutine's
        // frame. Captures would die with the temporary lambda at the end of the statement, while
        // the write may still be waiting.
        try {
          co_await write(c);
        } catch (...) {
        }
      }(setOwnLanguage, code);
    }
  });
  co_await showLiquidGlassSheetResult(context, sheet);
}

// ---- pill

namespace {

class PillBody : public QWidget {
 public:
  PillBody() { setFixedHeight(36); }
  [[nodiscard]] QSize sizeHint() const override {
    // Leading pad, globe, gap, text and trailing pad, rounded up so the name is not cut. A name
    // 50.2 wide gives 98.2, so 99.
    return {int(std::ceil(12 + 16 + 6 + textWidth(style(), name()) + 14)), 36};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1 wide border lies wholly inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, r, r.height() / 2, SheetLook::fill(0.7));
    strokeRounded(p, r, r.height() / 2, AppTheme::colors().hairline, 1);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF glyph(rtl ? width() - 12 - 16 : 12, (height() - 16) / 2.0, 16, 16);
    LumoIcon::paint(p, glyph, LumoGlyph::globe, AppTheme::colors().accent, 16, {}, layoutDirection());
    const TextStyle s = style();
    const double tw = textWidth(s, name());
    const TextLayoutOptions o = SheetLook::oneLine();
    // 34 is the 12 + 16 + 6 before the text in sizeHint; change them together. Right to left, a
    // pill 99 wide with a name of 50.2 puts the globe at 71 and the text at 14.8.
    drawText(p, QRectF(rtl ? width() - 34 - tw : 34, (height() - s.lineHeight()) / 2, tw + 1, s.lineHeight()), s, name(), o);
  }

 private:
  [[nodiscard]] static TextStyle style() { return AppType::style(600, 14, AppTheme::colors().inkText); }
  // Looked up at each call, so a repaint after a language change shows the new name.
  [[nodiscard]] QString name() const { return languageName(interfaceLanguage(uiTexts(this).localeName())); }
};

}  // namespace

LanguagePill::LanguagePill(pobi::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  press_ = new PressFeedback(new PillBody, PressKind::pill);
  press_->setObjectName(QStringLiteral("language-pill"));
  // Half the pill's fixed height of 36, to match the rounded ends that PillBody paints.
  press_->setBorderRadius(18);
  // Named as painted: the language shown, in its own words.
  nameWith(press_, [](const AppLocalizations& t) { return languageName(interfaceLanguage(t.localeName())); });
  pobi::ProviderContainer* c = &container;
  // The task object ends with this handler, but the coroutine goes on by itself until the sheet
  // has closed.
  press_->setOnTap([this, c] { [[maybe_unused]] auto pending = showLanguageSheet(this, *c); });
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press_);
  // Keeps the pill at the size its content asks for, so a surrounding layout does not stretch it.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace app
