#pragma once
// The pieces around the manager's live board: the day switcher, the dark summary card, the filter
// line, link rows, the search field, the empty day with its plan sheet, and the reopen and
// whole-day sheets. They show what the board hands them and call back for every change.

#include "app/core/domain/day_list/logic/day_list_rows.h"
#include "app/core/domain/day_list/logic/day_list_totals.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/housekeeping/logic/linen.h"
#include "app/core/ui/buttons/refresh_square.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/ui_words.h"
#include "platform/state/provider.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace pobi {
class WatchScope;
}

namespace app {

class StyledText;

// The day the live board shows; none means the organisation's today. The board writes it, the
// refresh of the board's day reads it.
class BoardShownDay : public pobi::Notifier<std::optional<QDate>> {
 public:
  std::optional<QDate> build() override { return std::nullopt; }
  void set(std::optional<QDate> day) {
    if (day != state()) setState(day);
  }
};
extern const pobi::NotifierProvider<BoardShownDay> boardShownDayProvider;

// The boards' refresh: reads again every day's rounds, jobs, ratings and pauses and, when the board
// shows a given day, turns until that day's rounds and jobs are back.
class BoardRefreshButton : public RefreshSquare {
  Q_OBJECT
 public:
  explicit BoardRefreshButton(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
};

// "Hide ready" of the whole-day sheet, kept between sheets for the session.
class WholeDayHideReady : public pobi::Notifier<bool> {
 public:
  bool build() override { return false; }
  void flip() { setState(!state()); }
};
extern const pobi::NotifierProvider<WholeDayHideReady> wholeDayHideReadyProvider;

// The day switcher: previous and next arrows around the day's label and a line under it.
class ClockDatePill : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString label;
    QString line;
    bool isToday = false;
    std::function<void()> onPrevious;
    std::function<void()> onNext;
    std::function<void()> onPick;
    std::optional<bool> nextEnabled;
  };
  explicit ClockDatePill(Options options, QWidget* parent = nullptr);
  void setOptions(Options options);
  [[nodiscard]] const Options& options() const { return o_; }
  [[nodiscard]] bool canGoForward() const { return o_.nextEnabled.value_or(!o_.isToday); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Options o_;
  StyledText* label_;
  StyledText* line_;
  QWidget* next_;
};

// The dark card at the top of the board: the day's flats, how many are finished, and the split into
// cleaning, maintenance and flats that need both. `counts` none: still loading.
class BoardSummaryCard : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    std::optional<BoardCounts> counts;
    bool isToday = false;
    bool isPast = false;
    bool sheetOpen = false;
    bool needBothOn = false;
    std::function<void()> onOpen;
    std::function<void()> onCleaning;
    std::function<void()> onMaintenance;
    std::function<void()> onNeedBoth;
  };
  explicit BoardSummaryCard(Options options, QWidget* parent = nullptr);
  void setOptions(Options options);

 private:
  void build();
  Options o_;
  QWidget* body_;
};

// A line of text with a round clear button at its end.
class BoardFilterLine : public QWidget {
  Q_OBJECT
 public:
  BoardFilterLine(const QString& text, std::function<void()> onClear, const QString& clearKey,
                  QWidget* parent = nullptr);
};

// A white card link: a glyph tile, a title over a subtitle, a trailing glyph.
class BoardLinkRow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    LumoGlyph lead = LumoGlyph::dayReport;
    double leadSize = 19;
    QString title;
    QString subtitle;
    LumoGlyph trail = LumoGlyph::arrowUpRight;
    std::function<void()> onTap;
    QString key;
  };
  explicit BoardLinkRow(Options options, QWidget* parent = nullptr);
};

// The one-line search box of the day boards. It reports edits and clear taps; the owner of the
// text decides what matches and empties it.
class BoardSearchField : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    std::function<void(const QString&)> onChanged;
    std::function<void()> onClear;
    QString fieldKey;
    UiWords hint;  // none: the board's own
    bool autofocus = false;
  };
  explicit BoardSearchField(Options options, QWidget* parent = nullptr);
  [[nodiscard]] QLineEdit* input() const { return input_; }
  [[nodiscard]] bool active() const;
  void setText(const QString& text);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void sync();
  void sayHint();
  Options o_;
  QLineEdit* input_;
  LumoIcon* glyph_;
  QWidget* clear_;
};

// What the board shows when nothing is planned for the day; the plan button only with an action.
class BoardEmptyDay : public QWidget {
  Q_OBJECT
 public:
  BoardEmptyDay(int flatCount, bool isPast, std::function<void()> onPlan, QWidget* parent = nullptr);
};

enum class PlanDayKind { cleaning, maintenance };

// Asks what to plan for the day. Only the kinds the app can open are offered.
class PlanDaySheet : public QWidget {
  Q_OBJECT
 public:
  PlanDaySheet(QDate day, bool offerMaintenance = false, QWidget* parent = nullptr);
};

// Asks whether a finished flat goes back to not started; answers true only from "Reopen".
class ReopenFlatSheet : public QWidget {
  Q_OBJECT
 public:
  ReopenFlatSheet(const AssignmentFlat& flat, const std::optional<QString>& workerName, QWidget* parent = nullptr);
};

// What the whole day needs: the checks of the day's cleanings, the linen to take out and the flats
// counted by type.
class WholeDaySheet : public QWidget {
  Q_OBJECT
 public:
  WholeDaySheet(pobi::ProviderContainer& providers, QList<DayListRow> rows, QDate day, QWidget* parent = nullptr);

 private:
  void render();
  pobi::ProviderContainer& providers_;
  QList<DayListRow> rows_;
  QDate day_;
  QWidget* body_;
  pobi::WatchScope* watch_;
  // Whether the stock items under the sets are shown; every new sheet starts folded.
  bool unfolded_ = false;
};

// The second line of a type group: none, the one setup alone, or every setup with its count.
[[nodiscard]] QString typeGroupLine(const TypeGroup& group);

}  // namespace app

Q_DECLARE_METATYPE(app::PlanDayKind)
