#pragma once
// The state of a value that arrives asynchronously: loading, data or error. A reload keeps what was
// there before (isLoading with the old value or error), and a failed reload keeps the old value next to
// the new error, so screens can keep showing data while refreshing.

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace pobi {

// Text form of a caught failure, for messages and tests.
QString exceptionText(std::exception_ptr error);

template <typename T>
class AsyncValue {
public:
    // A first load that has not finished.
    AsyncValue() = default;

    [[nodiscard]] static AsyncValue loading() { return AsyncValue(); }
    [[nodiscard]] static AsyncValue data(T value)
    {
        AsyncValue v;
        v.loading_ = false;
        v.value_.emplace(std::move(value));
        return v;
    }
    [[nodiscard]] static AsyncValue error(std::exception_ptr error)
    {
        AsyncValue v;
        v.loading_ = false;
        v.error_ = std::move(error);
        return v;
    }

    // This state, reloading: old value and error stay readable.
    [[nodiscard]] AsyncValue asLoading() const
    {
        AsyncValue v = *this;
        v.loading_ = true;
        return v;
    }
    // A failure that keeps the previous value.
    [[nodiscard]] AsyncValue withError(std::exception_ptr error) const
    {
        AsyncValue v = *this;
        v.loading_ = false;
        v.error_ = std::move(error);
        return v;
    }

    [[nodiscard]] bool isLoading() const { return loading_; }
    [[nodiscard]] bool hasValue() const { return value_.has_value(); }
    [[nodiscard]] bool hasError() const { return bool(error_); }
    // Loading again after a first result (value or error).
    [[nodiscard]] bool isRefreshing() const { return loading_ && (hasValue() || hasError()); }

    // The value; without one, raises the error, or std::logic_error while the first load runs.
    [[nodiscard]] const T& value() const
    {
        if (value_)
            return *value_;
        if (error_)
            std::rethrow_exception(error_);
        throw std::logic_error("AsyncValue has no value yet");
    }
    [[nodiscard]] const T* valueOrNull() const { return value_ ? &*value_ : nullptr; }
    [[nodiscard]] T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
    [[nodiscard]] std::exception_ptr error() const { return error_; }
    [[nodiscard]] QString errorText() const { return exceptionText(error_); }

    // Loading is shown only for a first load; a reload shows what was there. An error wins over an
    // older value.
    template <typename OnData, typename OnError, typename OnLoading>
    decltype(auto) when(OnData&& onData, OnError&& onError, OnLoading&& onLoading) const
    {
        if (loading_ && !hasValue() && !hasError())
            return onLoading();
        if (error_)
            return onError(error_);
        return onData(*value_);
    }

private:
    bool loading_ = true;
    std::optional<T> value_;
    std::exception_ptr error_;
};

} // namespace pobi
