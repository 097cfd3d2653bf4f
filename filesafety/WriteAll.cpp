// SPDX-License-Identifier: GPL-3.0-or-later
#include "filesafety/WriteAll.h"

#include <cerrno>

#include <unistd.h>

namespace filesafety {

int WriteAll(int fd, const char* bytes, std::size_t size, std::size_t* written) {
    std::size_t done = 0;
    int why = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = errno;
            break;
        }
        if (n == 0) {
            // A write of some bytes that writes none: the device takes no more.
            why = ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (written != nullptr)
        *written = done;
    return why;
}

} // namespace filesafety
