// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A value or the reason it could not be computed. Refusals are ordinary results here: the entry
// steps show them in their own refusal path, so nothing is thrown across a step.

#include <utility>
#include <variant>

namespace calc {

enum class Refusal {
    NoCoreSlash,   // a core cell without "/"
    ZeroIncrement, // the annual increment is 0, so the outer age would divide by zero
    OutOfRange,    // a number beyond its type: 16 bits, single precision or double range
};

template <class T> class Result {
public:
    Result(T value) : m_v(std::move(value)) {}
    Result(Refusal why) : m_v(why) {}

    bool Ok() const { return std::holds_alternative<T>(m_v); }
    explicit operator bool() const { return Ok(); }
    const T& Value() const { return std::get<T>(m_v); }
    const T& operator*() const { return Value(); }
    const T* operator->() const { return &Value(); }
    Refusal Why() const { return std::get<Refusal>(m_v); }

private:
    std::variant<T, Refusal> m_v;
};

} // namespace calc
