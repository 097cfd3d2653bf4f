// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A bounded memory of results read from texts. A survey holds the same tree types, categories
// and units on every row, and the same few thousand girths and declines many times over: each
// is read and its figures written once, then found again. Two places for each key: a new key
// takes the one of the two used less recently, so that the memory stays the same whatever the
// length of the table, and a value found is always the one its own key gave.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

template <typename Value>
class TextMemo {
public:
    // places is rounded up to a power of two, at least two; none keeps nothing, and every
    // value is read afresh.
    explicit TextMemo(std::size_t places) : m_keeps(places > 0) {
        std::size_t size = 2;
        while (size < places)
            size *= 2;
        m_places.resize(size);
        m_mask = size - 2;
    }

    // The value kept for key under scope (what else the value depends on), or null.
    const Value* Find(std::uint32_t scope, std::string_view key) {
        if (!m_keeps)
            return nullptr;
        const std::size_t set = SetOf(scope, key);
        for (std::size_t way = 0; way < 2; ++way) {
            Place& place = m_places[set + way];
            if (place.used && place.scope == scope && place.key == key) {
                m_places[set].lastUsed = static_cast<std::uint8_t>(way);
                return &place.value;
            }
        }
        return nullptr;
    }

    // Keeps value for key under scope, in place of the value used less recently of the two.
    const Value& Keep(std::uint32_t scope, std::string_view key, Value value) {
        const std::size_t set = SetOf(scope, key);
        const std::size_t way = m_places[set].used ? 1u - m_places[set].lastUsed : 0u;
        Place& place = m_places[set + way];
        place.used = true;
        place.scope = scope;
        place.key.assign(key);
        place.value = std::move(value);
        m_places[set].lastUsed = static_cast<std::uint8_t>(way);
        return place.value;
    }

private:
    struct Place {
        bool used = false;
        std::uint8_t lastUsed = 0; // of a set's two places, in its first
        std::uint32_t scope = 0;
        std::string key;
        Value value{};
    };

    // Eight bytes at a time, each word mixed by a multiplication: keys are short.
    std::size_t SetOf(std::uint32_t scope, std::string_view key) const {
        constexpr std::uint64_t Mix = 0x9E3779B97F4A7C15ull;
        std::uint64_t hash = (scope + 1) * Mix ^ key.size();
        std::size_t i = 0;
        for (; i + 8 <= key.size(); i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, key.data() + i, 8);
            hash = (hash ^ word) * Mix;
            hash ^= hash >> 29;
        }
        if (i < key.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, key.data() + i, key.size() - i);
            hash = (hash ^ word) * Mix;
            hash ^= hash >> 29;
        }
        hash = (hash ^ (hash >> 32)) * Mix;
        return static_cast<std::size_t>(hash >> 20) & m_mask;
    }

    bool m_keeps;
    std::vector<Place> m_places;
    std::size_t m_mask = 0;
};

} // namespace batch
