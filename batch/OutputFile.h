// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The output table named with -o, written to a temporary file in the same folder and renamed
// over the name only once the whole table is written, so that a failed run never leaves a
// half-written file and an existing file is replaced whole or not at all.

#include <string>

namespace batch {

class OutputFile {
public:
    // A temporary file beside path (or beside the file a link at path names); Error() says why
    // it could not be made.
    explicit OutputFile(const std::string& path);
    // Removes the temporary file unless the table was committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Ok() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    const std::string& Error() const { return m_error; }
    // Empty once committed.
    const std::string& TemporaryPath() const { return m_temporary; }

    // Gives the file the existing file's permissions (or those a new file gets), flushes it to
    // the disk and renames it over the name.
    bool Commit();

private:
    bool Fail(const std::string& what);

    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
    bool m_committed = false;
    std::string m_error;
};

} // namespace batch
