#pragma once
// The views the manager's clock day is built from: the ticking instant that drives elapsed times,
// the summary card, section labels, group cards, the person row and the square header buttons.
// They hold nothing beyond their inputs.
#include "app/core/auth/profile.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "platform/backend/instant.h"

#include <QObject>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace app {

class AppLocalizations;
class StyledText;

// "7:05": whole hours, then the minutes padded to two digits; no seconds.
[[nodiscard]] QString elapsedClockText(std::chrono::microseconds elapsed);
// "7h 5m" in the texts' language: whole hours and the remaining minutes, unpadded.
[[nodiscard]] QString workedTotalText(const AppLocalizations& texts, qint64 minutes);
// The same, with the minutes on a line of their own when the words are long ("7 Std.", "5 Min.").
[[nodiscard]] QString workedTotalLines(const AppLocalizations& texts, qint64 minutes);

// The current instant for the views under its owner; the owner moves it once a second. Only the views
// that read it (elapsed times, pause lengths) follow it.
class ClockTicker : public QObject {
  Q_OBJECT
 public:
  explicit ClockTicker(QWidget* owner);
  void setNow(const pobi::Instant& now);
  [[nodiscard]] const pobi::Instant& now() const { return now_; }
  // The nearest ticker above `view` (none when there is none).
  [[nodiscard]] static ClockTicker* above(const QWidget* view);
  // Its instant, or the current time without one.
  [[nodiscard]] static pobi::Instant of(const QWidget* view);

 signals:
  void moved();

 private:
  pobi::Instant now_;
};

enum class ClockRowTone { live, done };

// An elapsed time that follows the ticker above it.
class ClockElapsedText : public QWidget {
  Q_OBJECT
 public:
  using Elapsed = std::function<std::chrono::microseconds(const pobi::Instant&)>;
  ClockElapsedText(Elapsed elapsed, std::function<TextStyle()> style, QWidget* parent = nullptr);
  [[nodiscard]] QString text() const;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void refresh();
  Elapsed elapsed_;
  StyledText* label_;
  QMetaObject::Connection link_;
};

// A text made from the ticker's instant, redrawn as it moves (a pause's length).
class ClockTickingText : public QWidget {
  Q_OBJECT
 public:
  ClockTickingText(std::function<QString(const pobi::Instant&)> text, std::function<TextStyle()> style,
                   QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void refresh();
  std::function<QString(const pobi::Instant&)> text_;
  StyledText* label_;
  QMetaObject::Connection link_;
};

struct ClockSummaryCounts {
  int running = 0;
  int finished = 0;
  int missed = 0;
  int longShifts = 0;
};

class ClockSummaryCard : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> map{};  // none: no map link
    std::function<void()> revealFinished{};
    std::function<void()> revealMissed{};
    std::function<void()> revealLong{};
  };
  ClockSummaryCard(ClockSummaryCounts counts, Actions actions, QWidget* parent = nullptr);
};

// The running and finished shares of the day, in one rounded bar.
class ClockShareBar : public QWidget {
  Q_OBJECT
 public:
  ClockShareBar(int running, int finished, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {200, 7}; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  int running_;
  int finished_;
  QWidget* on_ = nullptr;
  QWidget* done_ = nullptr;
};

class ClockSectionLabel : public QWidget {
  Q_OBJECT
 public:
  ClockSectionLabel(const QString& title, const QString& count, bool live, QWidget* parent = nullptr);
};

class ClockGroupCard : public QWidget {
  Q_OBJECT
 public:
  ClockGroupCard(const QList<QWidget*>& rows, bool muted, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool muted_;
};

class ClockPersonRow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString id{};
    std::optional<Profile> profile{};
    QString name{};
    QString firstLine{};
    QWidget* trailing = nullptr;  // taken over
    std::optional<QColor> firstLineColor{};
    int firstLineWeight = 400;
    std::optional<QString> secondLine{};
    std::optional<QString> badge{};
    bool accent = false;
    ClockRowTone tone = ClockRowTone::live;
    std::function<void()> onTap{};
    std::function<void()> onLongPress{};
  };
  explicit ClockPersonRow(Options options, QWidget* parent = nullptr);
  [[nodiscard]] bool pressable() const { return pressable_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool accent_;
  bool pressable_;
};

class ClockSquareButton : public QWidget {
  Q_OBJECT
 public:
  ClockSquareButton(LumoGlyph glyph, const QString& label, std::function<void()> onTap, bool emphasis,
                    QWidget* parent = nullptr);
};

// A missed row's nudge: a compact accent text link, or a small spinner in its place while busy.
class ClockNudgeLink : public QWidget {
  Q_OBJECT
 public:
  ClockNudgeLink(const QString& label, std::function<void()> onTap, bool busy, QWidget* parent = nullptr);
};

class PressFeedback;


}  // namespace app
