// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Progress of a long run on standard error. On a terminal (or with --progress): one line,
// rewritten in place at most five times a second once the run has taken a second, with the
// rows done, the percent where the table's size is known, the rows a second and the time left;
// cleared at the end and followed by a one-line summary. For programs (--progress=machine): one
// line per update from the start, as the manual page describes, and a last line at the end.
// Nothing at all with --quiet, or by default where standard error is not a terminal.

#include "batch/Options.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace batch {

class ProgressReport {
public:
    // fd is standard error; terminal says whether it is a terminal (for the automatic form).
    ProgressReport(Options::Progress form, int fd, bool terminal);
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;

    // rows done so far, and the share of the table read (negative where it is not known). Cheap
    // enough to call for every row: the clock is looked at every few hundred calls.
    void Update(long long rows, double done) {
        if (m_form != Form::None && ++m_calls % 256 == 0)
            Show(rows, done, false);
    }
    // At once, for callers that call it seldom.
    void UpdateNow(long long rows, double done) {
        if (m_form != Form::None)
            Show(rows, done, false);
    }
    // The run has read its whole table: the line is cleared and the summary written. added
    // are the added columns' names as written, which the line for programs names.
    void Finish(long long rows, long long refused, const std::vector<std::string>& added = {});
    // The run ends on a fault: the line is cleared, nothing more.
    void Abandon();

private:
    enum class Form { None, Line, Machine };
    using Clock = std::chrono::steady_clock;
    void Show(long long rows, double done, bool last);
    void Put(const std::string& text);

    Form m_form = Form::None;
    bool m_forced = false; // --progress: shown and summed up whatever the run's length
    int m_fd;
    Clock::time_point m_start;
    Clock::time_point m_shown;
    std::size_t m_calls = 0;
    std::size_t m_lineWidth = 0; // of the line now on the terminal
};

// The text of the progress line, and of a line for programs; exposed for the tests.
std::string ProgressLine(long long rows, double done, double seconds);
std::string MachineLine(long long rows, double done, double seconds);
// The last line for programs: "done rows=R estimated=E refused=F added=core_age,...,status".
std::string DoneLine(long long rows, long long refused, const std::vector<std::string>& added);

} // namespace batch
