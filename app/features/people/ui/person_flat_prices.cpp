/*
 * Shows what each active flat type pays and, when own prices are switched on, a field per type for
 * the member's own figure. Types and prices are loaded in the background from the constructor. The
 * fields types_, ownPrices_ and texts_ hold the state, and rebuild() draws the widget afresh from
 * them. Typed text is kept in texts_, outside the input fields, so it survives a rebuild; read()
 * later turns it into pence for the editor sheet to store.
 */
#include "app/features/people/ui/person_flat_prices.h"

#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/widgets/people/person_pieces.h"
#include "app/core/money/currency.h"
#include "app/core/money/money.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace app {

PersonFlatPrices::PersonFlatPrices(pobi::ProviderContainer& container, QString memberId, QWidget* parent)
    : QWidget(parent) {
  // rebuild() runs before the load starts, while types_ is unset, so the widget opens with a
  // loading row.
  setObjectName(QStringLiteral("person-flat-prices"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  rebuild();
  (void)load(container, std::move(memberId));
}

// Reads the types, then the member's prices. The container is a reference used again after the
// first wait, so it has to outlive this widget; the test of self in between ends the load once the
// widget is gone.
QCoro::Task<void> PersonFlatPrices::load(pobi::ProviderContainer& container, QString memberId) {
  QPointer<PersonFlatPrices> self(this);
  QList<FlatOption> types;
  QHash<QString, qint64> prices;
  // Tells a failed read from a member who simply has no prices: both leave the map empty, but only
  // the second counts as loaded.
  bool pricesRead = false;
  try {
    auto readingTypes = container.future(flatOptionsProvider(FlatOptionKind::type));
    types = co_await std::move(readingTypes);
    if (!self) co_return;
    auto readingPrices = container.future(typeRatesProvider(memberId));
    prices = co_await std::move(readingPrices);
    pricesRead = true;
  } catch (...) {
  }
  if (!self) co_return;
  if (!pricesRead) {
    // Without the member's prices the fields stay unloaded, so a save leaves the stored ones alone.
    self->types_ = QList<Type>{};
    // Inactive types are left out, as they are in loaded().
    for (const FlatOption& o : types)
      if (o.active) self->types_->append({o.id, o.label, o.cleanPrice});
    self->rebuild();
    co_return;
  }
  self->loaded(std::move(types), prices);
}

// Takes over both results. The stored prices are put into the fields once: after pricesLoaded_ is
// set, a further call renews the types but leaves the switch and the typed texts alone. Without an
// active type nothing counts as loaded.
void PersonFlatPrices::loaded(QList<FlatOption> types, const QHash<QString, qint64>& prices) {
  types_ = QList<Type>{};
  for (const FlatOption& o : types)
    if (o.active) types_->append({o.id, o.label, o.cleanPrice});
  if (!pricesLoaded_ && !types_->isEmpty()) {
    pricesLoaded_ = true;
    // Having at least one stored price is what turns the switch on. With a price for type A and
    // none for B, it starts on, A's text is filled and B's is empty.
    ownPrices_ = !prices.isEmpty();
    texts_.clear();
    for (const Type& type : *types_)
      texts_.append({type.id, prices.contains(type.id) ? penceToDecimalString(prices.value(type.id)) : QString()});
  }
  rebuild();
}

void PersonFlatPrices::setOwnPrices(bool on) {
  ownPrices_ = on;
  rebuild();
}

// Sets one type's text from code and redraws, so that the field shows it. An id without an entry
// yet gets one appended.
void PersonFlatPrices::setPrice(const QString& optionId, const QString& text) {
  for (auto& [id, typed] : texts_)
    if (id == optionId) {
      typed = text;
      rebuild();
      return;
    }
  texts_.append({optionId, text});
  rebuild();
}

// Converts the texts to pence. A blank field means no own price and is skipped, while a typed 0 is
// kept as a price of zero: "12" for A and blank for B gives one entry, for A.
PersonFlatPrices::Read PersonFlatPrices::read() const {
  Read out;
  for (const auto& [id, typed] : texts_) {
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty()) continue;
    const std::optional<qint64> pence = parsePounds(trimmed);
    if (!pence || *pence < 0) {
      // The first bad or negative figure ends the reading, and the prices gathered so far are
      // dropped so that no partial list goes out with an error.
      out.error = uiTexts().peopleRateInvalid();
      out.prices.clear();
      return out;
    }
    out.prices.append({id, *pence});
  }
  return out;
}

// Draws one of three states: a loading row while types_ is unset, a notice when it is empty,
// otherwise the panel with the switch and the types.
void PersonFlatPrices::rebuild() {
  const AppLocalizations& t = uiTexts(this);
  auto* col = static_cast<QVBoxLayout*>(layout());
  // takeAt() hands the layout item to the caller, and deleting the item does not delete its
  // widget, so both are disposed of. The widget goes through deleteLater() because one of its own
  // events may still be running.
  while (QLayoutItem* item = col->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  if (!types_) {
    auto* loading = new SkeletonRows(1);
    loading->setObjectName(QStringLiteral("sheet-loading"));
    col->addWidget(loading);
    return;
  }
  if (types_->isEmpty()) {
    col->addWidget(new StyledText(t.payPerFlatNoTypes(), [] { return AppType::style(400, 14, AppTheme::colors().muted); }));
    return;
  }
  auto* body = new QWidget;
  auto* inner = new QVBoxLayout(body);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(10);
  QPointer<PersonFlatPrices> self(this);
  inner->addWidget(new GlassSwitchRow({.title = t.payOwnPrices(),
                                       .line = t.payOwnPricesSub(),
                                       .value = ownPrices_,
                                       .onChanged =
                                           [self](bool on) {
                                             // Queued, since the redraw removes the switch that is
                                             // calling. The inner test covers this widget being
                                             // destroyed before the queued call runs.
                                             if (self)
                                               QMetaObject::invokeMethod(self, [self, on] { if (self) self->setOwnPrices(on); },
                                                                         Qt::QueuedConnection);
                                           },
                                       .tapKey = QStringLiteral("person-own-prices")}));
  if (ownPrices_) {
    inner->addWidget(new StyledText(t.payOwnPricesHint(), [] { return AppType::style(400, 12.5, AppTheme::colors().faint); }));
    const QString symbol = currencySymbol(OrgMoney::code());
    // A one-character symbol sits right against the figure, as in "£"; a longer one such as "CHF"
    // is followed by a space.
    const QString prefix = symbol.size() > 1 ? symbol + QLatin1Char(' ') : symbol;
    for (const Type& type : *types_) {
      // A type without an entry in texts_ starts with an empty field.
      QString typed;
      for (const auto& [id, text] : texts_)
        if (id == type.id) typed = text;
      inner->addWidget(new StyledText(type.label, [] { return AppType::style(600, 13, AppTheme::colors().muted); }));
      const QString id = type.id;
      inner->addWidget(new GlassPlainField({.hint = storedWords(QStringLiteral("0.00")),
                                            .fieldKey = QStringLiteral("person-price-") + type.id,
                                            .keyboard = KeyboardKind::decimal,
                                            .prefix = prefix,
                                            .onChanged =
                                                [self, id](const QString& text) {
                                                  if (!self) return;
                                                  // Stores the text without a rebuild, unlike
                                                  // setPrice(): redrawing on each keystroke would
                                                  // replace the field being typed in and lose its
                                                  // focus.
                                                  for (auto& [key, value] : self->texts_)
                                                    if (key == id) {
                                                      value = text;
                                                      return;
                                                    }
                                                  self->texts_.append({id, text});
                                                },
                                            .capitalization = Capitalization::none,
                                            .initial = typed}));
      // The organisation's price stands below the field for comparison, and is left out when the
      // type has none.
      if (type.orgPrice)
        inner->addWidget(new StyledText(moneyIn(t, *type.orgPrice),
                                        [] { return AppType::style(400, 12.5, AppTheme::colors().faint); }));
    }
  } else {
    // With own prices off the organisation's prices are listed read-only. The typed texts stay in
    // texts_ and reappear when the switch is turned on again.
    for (const Type& type : *types_) {
      auto* row = new QHBoxLayout;
      row->addWidget(new StyledText(type.label, [] { return AppType::style(500, 15, AppTheme::colors().inkText); }), 1);
      auto* price = new StyledText(type.orgPrice ? moneyIn(t, *type.orgPrice) : QStringLiteral("—"),
                                   [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
      price->setNoWrap(true);
      row->addWidget(price);
      inner->addLayout(row);
    }
  }
  col->addWidget(new GlassPanel(body, QMargins(14, 8, 14, 10)));
}

}  // namespace app
