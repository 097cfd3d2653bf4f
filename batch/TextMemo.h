// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A bounded memory of results read from texts. A survey holds the same tree types, categories
// and units on every row, and the same few thousand girths and declines many times over: each
// is read and its figures written once, then found again. Two places for each key: a new key
// takes the one of the two used less recently. Keys are held in their places, and a longer key
// than a place holds is not kept, so that the memory is all taken at the start and stays the
// same whatever the length of the table; a value found is always the one its own key gave.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace batch {

template <typename Value> class TextMemo {
public:
    // The longest key kept: longer than any name of a list or number of a cell.
    static constexpr std::size_t KeyBytes = 26;

    // places is rounded up to a power of two, at least two; none keeps nothing, and every
    // value is read afresh.
    explicit TextMemo(std::size_t places) : m_keeps(places > 0) {
        std::size_t size = 2;
        while (size < places)
            size *= 2;
        m_places.resize(size);
        m_mask = size - 2;
    }

    // Where key under scope would be kept, fetched into the processor's cache ahead of Find:
    // the places are too many for the cache to hold them all.
    std::size_t Prefetch(std::uint32_t scope, std::string_view key) const {
        const std::size_t set = SetOf(scope, key);
        __builtin_prefetch(&m_places[set]);
        __builtin_prefetch(&m_places[set + 1]);
        return set;
    }

    // The value kept for key under scope (what else the value depends on), or null.
    const Value* Find(std::uint32_t scope, std::string_view key) {
        return Find(SetOf(scope, key), scope, key);
    }
    // The same, where Prefetch gave set.
    const Value* Find(std::size_t set, std::uint32_t scope, std::string_view key) {
        if (!m_keeps || key.size() > KeyBytes)
            return nullptr;
        for (std::size_t way = 0; way < 2; ++way) {
            Place& place = m_places[set + way];
            if (place.used && place.scope == scope && place.Key() == key) {
                m_places[set].lastUsed = static_cast<std::uint8_t>(way);
                return &place.value;
            }
        }
        return nullptr;
    }

    // Keeps value for key under scope, in place of the value used less recently of the two;
    // the value as kept, valid until the next Keep.
    const Value& Keep(std::uint32_t scope, std::string_view key, const Value& value) {
        if (!m_keeps || key.size() > KeyBytes) {
            m_unkept = value;
            return m_unkept;
        }
        const std::size_t set = SetOf(scope, key);
        const std::size_t way = m_places[set].used ? 1u - m_places[set].lastUsed : 0u;
        Place& place = m_places[set + way];
        place.used = true;
        place.scope = scope;
        place.keySize = static_cast<std::uint8_t>(key.size());
        std::copy(key.begin(), key.end(), place.key.begin());
        place.value = value;
        m_places[set].lastUsed = static_cast<std::uint8_t>(way);
        return place.value;
    }

private:
    struct Place {
        std::uint32_t scope = 0;
        bool used = false;
        std::uint8_t lastUsed = 0; // of a set's two places, in its first
        std::uint8_t keySize = 0;
        std::array<char, KeyBytes> key{};
        Value value{};
        std::string_view Key() const { return {key.data(), keySize}; }
    };

    // Eight bytes at a time, each word mixed by a multiplication: keys are short.
    std::size_t SetOf(std::uint32_t scope, std::string_view key) const {
        constexpr std::uint64_t Mix = 0x9E3779B97F4A7C15ull;
        std::uint64_t hash = (scope + 1) * Mix ^ key.size();
        for (std::size_t i = 0; i < key.size(); i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, key.data() + i, std::min<std::size_t>(8, key.size() - i));
            hash = (hash ^ word) * Mix;
            hash ^= hash >> 29;
        }
        hash = (hash ^ (hash >> 32)) * Mix;
        return static_cast<std::size_t>(hash >> 20) & m_mask;
    }

    bool m_keeps;
    std::vector<Place> m_places;
    std::size_t m_mask = 0;
    Value m_unkept{};
};

} // namespace batch
