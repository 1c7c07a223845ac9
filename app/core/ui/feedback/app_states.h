#pragma once
// What a screen shows instead of its content: the empty state, the error state with its offline
// wording, the one-line retry, the retry pill, the loader that picks one of them for an
// asynchronous value, and the loading placeholders with their shimmer.

#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/ui_words.h"
#include "platform/state/async_value.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QStackedLayout;

namespace app {

class Sweep;

class AppErrorState : public QWidget {
  Q_OBJECT
 public:
  AppErrorState(const QString& message, std::function<void()> retry = {}, std::exception_ptr error = {},
                QWidget* parent = nullptr);
  // True when the failure's text, lower-cased, names a socket, the network, a failed host lookup or
  // a connection; false for none.
  [[nodiscard]] static bool looksOffline(std::exception_ptr error);
  [[nodiscard]] static bool looksOfflineText(const QString& text);
  [[nodiscard]] bool offline() const { return offline_; }

 private:
  bool offline_;
};

class AppEmptyState : public QWidget {
  Q_OBJECT
 public:
  AppEmptyState(const QString& title, std::optional<QString> line = {}, std::optional<LumoGlyph> glyph = {},
                QWidget* action = nullptr, bool celebrate = false, QWidget* parent = nullptr);
  // The celebrate tile's current scale (1 at rest).
  [[nodiscard]] double tileScale() const;
};

// The dark retry pill of the error state.
class StateActionButton : public QWidget {
  Q_OBJECT
 public:
  StateActionButton(const QString& label, std::function<void()> action, LumoGlyph glyph = LumoGlyph::refresh,
                    QWidget* parent = nullptr);
  // Full width, never wider than 420.
  [[nodiscard]] QSize sizeHint() const override { return {420, 54}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {120, 54}; }
};

class InlineRetry : public QWidget {
  Q_OBJECT
 public:
  InlineRetry(const QString& message, std::function<void()> retry = {}, std::exception_ptr error = {},
              std::optional<QString> detail = {}, QWidget* parent = nullptr);
  [[nodiscard]] bool offline() const { return offline_; }

 private:
  bool offline_;
};

enum class AsyncLoadingShape { cards, rows };
[[nodiscard]] QString toString(AsyncLoadingShape shape);

class SkeletonCard : public QWidget {
  Q_OBJECT
 public:
  explicit SkeletonCard(double height, QWidget* parent = nullptr);
  [[nodiscard]] Sweep* sweep() const { return sweep_; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double height_;
  Sweep* sweep_;
};

class SkeletonRows : public QWidget {
  Q_OBJECT
 public:
  explicit SkeletonRows(int count, QWidget* parent = nullptr);
  [[nodiscard]] int count() const { return count_; }
  [[nodiscard]] QSize sizeHint() const override { return {320, count_ * 61 + std::max(0, count_ - 1)}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int count_;
  Sweep* sweep_;
};

class SkeletonList : public QWidget {
  Q_OBJECT
 public:
  SkeletonList(int count, double itemHeight, AsyncLoadingShape shape, QWidget* parent = nullptr);
};

class SkeletonClockCard : public QWidget {
  Q_OBJECT
 public:
  explicit SkeletonClockCard(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {360, 186}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Sweep* sweep_;
};

class SkeletonMapScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SkeletonMapScreen(QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QWidget* area_;
  QWidget* sheet_;
};

// Data, error or loading of an asynchronous value. A reload keeps what was shown; a failure shown
// says its words again when the language changes (none given: "Something went wrong").
class AsyncView : public QWidget {
  Q_OBJECT
 public:
  explicit AsyncView(std::function<void()> retry = {}, UiWords errorMessage = {},
                     int skeletonCount = 4, AsyncLoadingShape shape = AsyncLoadingShape::cards,
                     QWidget* parent = nullptr);

  template <typename T>
  void setValue(const pobi::AsyncValue<T>& value, const std::function<QWidget*(const T&)>& build) {
    if (value.isLoading()) {
      if (shown_ == Shown::data || shown_ == Shown::error) return;  // a reload keeps what is shown
      if (!value.hasValue() && !value.hasError()) return showLoading();
    }
    if (value.hasError()) return showError(value.error());
    if (value.hasValue()) return showData(build(value.value()));
  }
  [[nodiscard]] QWidget* current() const { return current_; }
  void showLoading();
  void showError(std::exception_ptr error);
  void showData(QWidget* view);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  enum class Shown { nothing, loading, error, data };
  void put(QWidget* w, Shown shown);
  std::function<void()> retry_;
  UiWords errorMessage_;
  std::exception_ptr error_;  // the failure shown
  int count_;
  AsyncLoadingShape shape_;
  Shown shown_ = Shown::nothing;
  QPointer<QWidget> current_;
};

}  // namespace app
