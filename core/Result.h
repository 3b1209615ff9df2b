#pragma once
// The core's one way to say that a step failed: a Result holds the step's
// value, or the reason it failed in words for people (a system error is put
// into words in one place: systemMessage and windowsMessage, in
// core/walk/NativeFiles). Steps with more to say than done or failed (a file
// counted, failed, vanished or stopped; a history complete or damaged) give
// a status with its reason in their own outcome type. Exceptions do not
// cross a thread's edge: each thread's last catch turns them into a reason.

#include <optional>
#include <string>
#include <utility>

namespace counting {

template <typename T = void>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    static Result failure(std::string reason)
    {
        Result r;
        r.m_reason = std::move(reason);
        return r;
    }

    explicit operator bool() const { return m_value.has_value(); }
    T &operator*() { return *m_value; }
    const T &operator*() const { return *m_value; }
    T *operator->() { return &*m_value; }
    const T *operator->() const { return &*m_value; }
    // Why it failed ("" when it did not).
    const std::string &reason() const { return m_reason; }

private:
    Result() = default;
    std::optional<T> m_value;
    std::string m_reason;
};

template <>
class [[nodiscard]] Result<void> {
public:
    static Result done() { return Result(); }
    static Result failure(std::string reason)
    {
        Result r;
        r.m_failed = true;
        r.m_reason = std::move(reason);
        return r;
    }

    explicit operator bool() const { return !m_failed; }
    const std::string &reason() const { return m_reason; }

private:
    Result() = default;
    bool m_failed = false;
    std::string m_reason;
};

} // namespace counting
