#pragma once
// Toasts: one service tells the member what just happened. A toast shows at the bottom of the
// nearest toast host (a page's message area), or over the open sheet or dialog in the window's
// overlay; a new toast replaces the old one at once; navigation clears them, and a change of
// language closes them at once (a toast holds the words it was given, not what they were made of).

#include "app/core/ui/glyphs/lumo_icon.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

namespace pobi {
class Navigator;
}

namespace app {

enum class FeedbackKind { success, error, info };
[[nodiscard]] QString toString(FeedbackKind kind);   // "FeedbackKind.success"
[[nodiscard]] QString kindName(FeedbackKind kind);   // "success"

struct FeedbackAction {
  QString label;
  std::function<void()> callback;
};

// A toast's title and second line.
struct ToastWords {
  QString title;
  std::optional<QString> line;
  bool operator==(const ToastWords&) const = default;
};

// The run-wide "a toast is on screen" flag other views watch.
class ToastShowing : public QObject {
  Q_OBJECT
 public:
  [[nodiscard]] bool value() const { return value_; }
  void set(bool v) {
    if (v == value_) return;
    value_ = v;
    emit changed(v);
  }
 signals:
  void changed(bool showing);

 private:
  bool value_ = false;
};

class ToastBar;

// A page's message area: toasts raised inside it show at its bottom. The window gets one on demand.
class ToastHost : public QObject {
  Q_OBJECT
 public:
  static ToastHost* install(QWidget* area);
  // The nearest host above `place`; with `create` the window's, made when missing.
  [[nodiscard]] static ToastHost* of(const QWidget* place, bool create = true);
  [[nodiscard]] QWidget* area() const { return area_; }
  [[nodiscard]] ToastBar* current() const { return current_; }
  void show(ToastBar* bar);
  // Every toast of this host leaves: the current one with its exit animation.
  void clearAll();
  void hideCurrent();
  // Marks a bar a screen pins at the foot of its page: while it is shown, the toasts of the host
  // around it stand above it rather than over it.
  static void standAbove(QWidget* foot);
  // Puts the current toast at the bottom of the area, above the feet shown there.
  void place();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  explicit ToastHost(QWidget* area);
  QPointer<QWidget> area_;
  QPointer<ToastBar> current_;
};

class AppFeedback {
 public:
  AppFeedback() = delete;

  static void success(QWidget* context, const QString& message, std::optional<FeedbackAction> action = {},
                      std::optional<LumoGlyph> glyph = {});
  static void error(QWidget* context, const QString& message, std::optional<FeedbackAction> action = {},
                    std::optional<QString> line = {});
  static void info(QWidget* context, const QString& message, std::optional<QString> line = {});
  // Over the open sheet, dialog or menu when the context lies in one, else on its toast host.
  static void show(QWidget* context, const QString& message, FeedbackKind kind,
                   std::optional<FeedbackAction> action = {}, std::optional<LumoGlyph> glyph = {},
                   std::optional<QString> line = {});
  // On a host taken earlier, for callers whose view may already be gone.
  static void withMessenger(ToastHost* host, const QString& message, FeedbackKind kind,
                            std::optional<FeedbackAction> action = {}, std::optional<LumoGlyph> glyph = {},
                            std::optional<QString> line = {});
  // The standard error toast for a caught failure.
  static void failure(QWidget* context, std::exception_ptr failure, const QString& message,
                      std::function<void()> check = {}, std::function<void()> retry = {});
  // Leaves the current page or sheet and confirms on the page that comes back.
  static void afterLeaving(QWidget* context, const QString& message, std::optional<LumoGlyph> glyph = {});

  // The headline split: title and second line.
  [[nodiscard]] static ToastWords split(const QString& message);
  // The toast's words: non-success toasts without a line are split.
  [[nodiscard]] static ToastWords wordsOf(const QString& message, FeedbackKind kind, std::optional<QString> line);
  [[nodiscard]] static int durationMsOf(FeedbackKind kind, bool hasAction, bool hasLine);

  // Clears toasts on every push and pop of `navigator` (the router installs it).
  static void observe(pobi::Navigator* navigator);
  [[nodiscard]] static ToastShowing& showing();
  // The over-sheet toast now shown, if any; the newest toast's number.
  [[nodiscard]] static QWidget* overSheetToast();
  [[nodiscard]] static int newestNumber();

  // Bookkeeping of toast views (internal to the toast views).
  static void removeOver();
  static void overGone(int number);
  static void clearIf(int number);
};

// One toast on a host: the card in a tappable, swipeable bar that leaves on its own after its time.
class ToastBar : public QWidget {
  Q_OBJECT
 public:
  ToastBar(int number, FeedbackKind kind, std::optional<LumoGlyph> glyph, ToastWords words,
           std::optional<FeedbackAction> action, int durationMs, QWidget* parent);
  ~ToastBar() override;
  [[nodiscard]] int number() const { return number_; }
  [[nodiscard]] QWidget* card() const { return card_; }
  // Starts the exit; the bar deletes itself when it has faded.
  void dismiss();
  [[nodiscard]] bool leaving() const { return leaving_; }

 signals:
  void closed();

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int number_;
  FeedbackKind kind_ = FeedbackKind::info;
  QWidget* card_;
  quint64 timer_ = 0;
  bool leaving_ = false;
  QPointF pressAt_;
  bool pressed_ = false;
};

// The toast card of a kind: chip, title, line and the action.
[[nodiscard]] QWidget* makeFeedbackCard(FeedbackKind kind, std::optional<LumoGlyph> glyph, const ToastWords& words,
                                        std::optional<FeedbackAction> action, QWidget* parent = nullptr);

}  // namespace app
