// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole of a buffer written to a descriptor, however the system cuts it.

#include <cstddef>

namespace filesafety {

// Writes size bytes from bytes to fd, again where a signal or the system cut a write short:
// 0, or the errno of the write that failed. written, when given, says how many went out.
int WriteAll(int fd, const char* bytes, std::size_t size, std::size_t* written = nullptr);

} // namespace filesafety
