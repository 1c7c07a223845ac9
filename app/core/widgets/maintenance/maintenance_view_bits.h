#pragma once
// Small helpers the maintenance screens share.
#include "app/core/auth/auth_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/flat_work_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/workday/day_navigator.h"
#include "app/l10n/app_localizations.h"
#include "platform/state/provider.h"
#include "platform/ui/desktop.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoroTask>
#include <QDate>
#include <QHBoxLayout>
#include <QLayout>
#include <QList>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>

namespace app::maintenance_views {

// Takes every row out of a layout and lets its views go.
inline void clearRows(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    if (QLayout* inner = item->layout()) clearRows(inner);
    delete item;
  }
}

// The signed-in member's profile as loaded now; null while unknown.
inline std::optional<Profile> profileIn(pobi::ProviderContainer& c) {
  // A copy: the read value is a temporary, so a pointer into it would dangle.
  const auto profile = c.read(profileProvider);
  return profile.valueOrNull() ? *profile.valueOrNull() : std::nullopt;
}

// Shows at most one state view (loading, failure, nothing); a new one only when the kind changes.
class StateSlot : public QWidget {
 public:
  StateSlot() {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
  }
  // None: no state view, the slot takes no room.
  void showState(QWidget* state, const QString& kind) {
    if (kind == kind_) {
      delete state;
      return;
    }
    kind_ = kind;
    clearRows(layout());
    if (state) layout()->addWidget(state);
    setVisible(state != nullptr);
  }

 private:
  QString kind_;
};

// A day's page: a header over the whole width (the day navigator and what goes with it), then the
// day's list beside the open job on a desktop window. `listHead`, when asked for, stands over the
// list in its own pane, above what scrolls.
struct DayPage {
  QVBoxLayout* header;
  QVBoxLayout* column;
  QVBoxLayout* page = nullptr;
  QScrollArea* scroll = nullptr;
  QVBoxLayout* listHead = nullptr;
};
inline DayPage buildDayPage(QWidget* page, const QString& emptyText, bool withListHead = false) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("jobs-day-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  // Its end stands at a phone's floating bar, no further.
  FootReserve::keepClear(column, QMargins(16, 4, 16, 24), 0);
  column->setSpacing(FlatWorkLook::kListGap);
  scroll->setWidget(new PageWidth(list, std::nullopt, true));
  QWidget* listSide = scroll;
  QVBoxLayout* listHead = nullptr;
  if (withListHead) {
    listSide = new QWidget;
    auto* stack = new QVBoxLayout(listSide);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    listHead = new QVBoxLayout;
    listHead->setContentsMargins(16, 0, 16, 8);
    stack->addLayout(listHead);
    stack->addWidget(scroll, 1);
  }
  auto* host = new DetailHost(listSide, LumoGlyph::maintenance, emptyText);
  auto* headerBox = new QWidget;
  auto* header = new QVBoxLayout(headerBox);
  header->setContentsMargins(16, 12, 16, 8);
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(new PageWidth(headerBox, std::nullopt, true));
  l->addWidget(host, 1);
  return {header, column, l, scroll, listHead};
}

// The two forms of a day's page, as the day list has them. On a phone the day navigator stands in
// the header with the extras beside it; on a desktop window a glass title bar carries the title and
// the extras, and a date pill steps and picks the day: across the page's width, or over the list in
// its pane when the page has a list head.
class DayPageChrome {
 public:
  // `barOnly` stand in the title bar alone (the phone's navigator has its own refresh).
  DayPageChrome(QWidget* page, DayPage frame, DayNavigator* navigator, PageTitle title, QList<QWidget*> extras,
                QList<QWidget*> barOnly = {})
      : page_(page), frame_(frame), navigator_(navigator), title_(std::move(title)), extras_(std::move(extras)),
        barOnly_(std::move(barOnly)) {
    for (QWidget* w : barOnly_) w->hide();
    row_ = new QHBoxLayout;
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    row_->addWidget(navigator_, 1);
    for (QWidget* w : extras_) row_->addWidget(w, 0, Qt::AlignVCenter);
    frame_.header->addLayout(row_);
    pillSlot_ = new QVBoxLayout;
    pillSlot_->setContentsMargins(0, 0, 0, 0);
    (frame_.listHead ? frame_.listHead : frame_.header)->addLayout(pillSlot_);
  }
  // Builds the form that fits the window, when it changed.
  void apply() {
    const bool desktop = pobi::Desktop::of(page_);
    if (desktop_ == desktop) return;
    desktop_ = desktop;
    if (desktop) {
      navigator_->hide();
      auto* actions = new QWidget;
      auto* al = new QHBoxLayout(actions);
      al->setContentsMargins(0, 0, 16, 0);
      al->setSpacing(8);
      for (QWidget* w : barOnly_) al->addWidget(w, 0, Qt::AlignVCenter), w->show();
      for (QWidget* w : extras_) al->addWidget(w, 0, Qt::AlignVCenter);
      bar_ = new PobiGlassAppBar({.title = title_, .actions = {actions}});
      bar_->setObjectName(page_->objectName() + QStringLiteral("-app-bar"));
      frame_.page->insertWidget(0, bar_);
      // The header and the panes take the page's whole width, not a reading column.
      PageCap::set(page_, PageCap::kUnbounded, false);
    } else {
      page_->setProperty("pobiPageCap", QVariant());
      for (QWidget* w : extras_) row_->addWidget(w, 0, Qt::AlignVCenter);
      for (QWidget* w : barOnly_) w->hide(), w->setParent(page_);
      delete bar_;
      bar_ = nullptr;
      navigator_->show();
    }
    pillDay_ = QDate();
    if (day_.isValid()) setDay(day_, step_, pick_);
  }
  // The day shown, how to step it and how to pick another.
  void setDay(QDate day, std::function<void(int)> step, std::function<void()> pick) {
    day_ = day, step_ = std::move(step), pick_ = std::move(pick);
    if (!desktop_.value_or(false)) {
      clearRows(pillSlot_);
      pillDay_ = QDate();
      return;
    }
    if (pillDay_ == day) return;
    pillDay_ = day;
    clearRows(pillSlot_);
    const std::function<void(int)> stepper = step_;
    auto* pill = new DatePill(day, [stepper] { if (stepper) stepper(-1); }, [stepper] { if (stepper) stepper(1); }, pick_);
    pill->setObjectName(page_->objectName() + QStringLiteral("-date"));
    pillSlot_->addWidget(pill);
  }
  [[nodiscard]] PobiGlassAppBar* bar() const { return bar_; }
  [[nodiscard]] bool desktop() const { return desktop_.value_or(false); }

 private:
  QWidget* page_;
  DayPage frame_;
  DayNavigator* navigator_;
  PageTitle title_;
  QList<QWidget*> extras_;
  QList<QWidget*> barOnly_;
  QHBoxLayout* row_;
  QVBoxLayout* pillSlot_;
  PobiGlassAppBar* bar_ = nullptr;
  std::optional<bool> desktop_;
  QDate day_, pillDay_;
  std::function<void(int)> step_;
  std::function<void()> pick_;
};

// A round glyph button of a title bar.
inline QWidget* barGlyphButton(LumoGlyph glyph, const QString& tip, std::function<void()> onTap, const QString& key) {
  auto* icon = new LumoIcon(glyph, 20, AppTheme::colors().inkText);
  icon->setFixedSize(44, 44);
  auto* press = new PressFeedback(icon, PressKind::pill);
  press->setObjectName(key);
  press->setToolTip(tip);
  press->setAccessibleName(tip);
  press->setOnTap(std::move(onTap));
  return press;
}

// Asks for another day to show, from the start of this year to the start of the next.
inline QCoro::Task<std::optional<QDate>> pickShownDay(QWidget* context, QDate day, QDate today, QString title) {
  const QString locale = uiTexts(context).localeName();
  const DayPickerAsk ask{
      .first = QDate(today.year(), 1, 1).addYears(-1),
      .last = QDate(today.year() + 1, 1, 1),
      .title = title,
      .today = today,
      .initial = day,
      .confirmLabelOf = [locale](std::optional<QDate> d) -> std::optional<QString> {
        const AppLocalizations& texts = uiTexts();
        return d ? texts.pickerMoveTo(formatWallPattern(WallTime(*d), QStringLiteral("EEE d MMM"), locale))
                 : texts.pickerPickDay();
      },
      .brassPick = true,
      .typeInstead = true};
  co_return co_await showGlassDayPicker(context, ask);
}

// Chips side by side, going on to a new row where the width ends (start edge first in either
// direction), so none is cut.
class ChipFlow : public QWidget {
 public:
  explicit ChipFlow(int gap = 12, QWidget* parent = nullptr) : QWidget(parent), gap_(gap) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  void add(QWidget* chip) {
    chip->setParent(this);
    chips_.append(chip);
    updateGeometry();
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override { return place(width, false); }
  [[nodiscard]] QSize sizeHint() const override {
    int w = 0;
    for (const QWidget* c : chips_) w += c->sizeHint().width() + gap_;
    return {std::max(0, w - gap_), heightForWidth(std::max(1, w))};
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    place(width(), true);
  }

 private:
  int place(int width, bool move) const {
    int x = 0, y = 0, row = 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (QWidget* c : chips_) {
      const QSize s = c->sizeHint();
      const int w = std::min(s.width(), width);
      if (x > 0 && x + w > width) x = 0, y += row + 6, row = 0;
      if (move) c->setGeometry(rtl ? width - x - w : x, y, w, s.height());
      x += w + gap_;
      row = std::max(row, s.height());
    }
    return y + row;
  }
  int gap_;
  QList<QWidget*> chips_;
};

}  // namespace app::maintenance_views
