#pragma once
// Who is working right now, on the manager home's dark card: the figure on the clock against the
// staff, the attendance bar, the live board pill, three small figures (missed clock-ins, unfinished
// work, long shifts) and, when counts failed to load, a footer to load them again. Also the sheet
// that splits unfinished work into flats and jobs.

#include <QCoroTask>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace app {

class RightNowCard : public QWidget {
  Q_OBJECT
 public:
  // Every count may be unknown; an action left empty leaves its view without a tap.
  struct Inputs {
    std::optional<int> running;
    std::optional<int> staff;
    std::optional<int> paused;
    std::optional<int> missed;
    std::optional<int> unfinished;
    std::optional<int> longShifts;
    std::function<void()> onRunning;
    std::function<void()> onLiveBoard;
    std::function<void()> onMissed;
    std::function<void()> onUnfinished;
    std::function<void()> onLongShifts;
    std::function<void()> onRetry;  // given only when a count failed and has no value
  };
  explicit RightNowCard(Inputs inputs, QWidget* parent = nullptr);

  // The attendance bar's weights: working, paused and off (0: no segment).
  struct Bar {
    int working = 0;
    int paused = 0;
    int off = 0;
    bool operator==(const Bar&) const = default;
  };
  [[nodiscard]] static Bar barOf(std::optional<int> running, std::optional<int> staff, std::optional<int> paused);

  // How the three small figures share a row `width` wide: side by side when the room each needs
  // beside its label fits, else stacked in thirds with labels shrunk below 12 when a word is wider
  // than a third. `needs` are the beside-the-label widths, `widestWords` the widest label words at 12.
  struct StatsFit {
    bool beside = false;
    std::array<double, 3> widths{};
    std::array<double, 3> labelSizes{12, 12, 12};
  };
  [[nodiscard]] static StatsFit fitStats(double width, const std::array<double, 3>& needs,
                                         const std::array<double, 3>& widestWords);
};

enum class UnfinishedKind { flats, jobs };

// Unfinished work of earlier days split into flats and jobs; a card shows only for a kind whose
// screen exists. The chosen kind, or none when closed.
QCoro::Task<std::optional<UnfinishedKind>> showUnfinishedWorkSheet(QWidget* context, int flats, int jobs,
                                                                   bool offerFlats = true, bool offerJobs = true);

}  // namespace app

Q_DECLARE_METATYPE(app::UnfinishedKind)
