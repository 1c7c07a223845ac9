#pragma once
// The body of a sheet whose content loads: a one-row skeleton while the first load runs, an error
// line (with a retry when the sheet offers one) when it failed, and the caller's content once the
// data is there, cross-fading between the three. A reload keeps what is shown until it ends; the
// error line says its words again when the language changes.

#include "app/core/ui/text/ui_words.h"
#include "platform/state/async_value.h"

#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

namespace app {

class CrossFadeSwitcher;

class SheetAsyncView : public QWidget {
  Q_OBJECT
 public:
  enum class Shown { nothing, loading, error, data };
  explicit SheetAsyncView(UiWords errorText = {}, std::function<void()> onRetry = {},
                          QWidget* parent = nullptr);

  template <typename T>
  void setValue(const pobi::AsyncValue<T>& value, const std::function<QWidget*(const T&)>& build) {
    if (value.isLoading()) {
      if (shown_ == Shown::data || shown_ == Shown::error) return;
      if (!value.hasValue() && !value.hasError()) return showLoading();
    }
    if (value.hasError()) return showError(value.error());
    if (value.hasValue()) return showData(build(value.value()));
  }

  void showLoading();
  void showError(std::exception_ptr error);
  void showData(QWidget* view);
  [[nodiscard]] Shown shown() const { return shown_; }
  [[nodiscard]] QWidget* current() const;

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void put(QWidget* view, Shown shown);
  UiWords errorText_;
  std::exception_ptr error_;
  std::function<void()> onRetry_;
  CrossFadeSwitcher* switcher_;
  Shown shown_ = Shown::nothing;
};

}  // namespace app
