// Fatal errors of the converter, carried as values up to the driver, which
// prints them and ends the run.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace varnel {

struct Fatal {
    std::string message;
    // A second line that says where in the song the problem is, if known.
    std::string location = {};
};

template <class T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Fatal error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const Fatal& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Fatal> state_;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(Fatal error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const Fatal& error() const { return *error_; }

private:
    std::optional<Fatal> error_;
};

using Status = Result<void>;

}  // namespace varnel
