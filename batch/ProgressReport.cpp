// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/ProgressReport.h"

#include "filesafety/WriteAll.h"

#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace batch {

namespace {

constexpr auto FirstShown = std::chrono::seconds(1);
constexpr auto LineInterval = std::chrono::milliseconds(200);
constexpr auto MachineInterval = std::chrono::milliseconds(250);

// 1234567 as "1,234,567".
std::string Grouped(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return n < 0 ? "-" + digits : digits;
}

std::string Duration(double seconds) {
    char text[32];
    const long long whole = static_cast<long long>(seconds + 0.5);
    if (seconds < 60)
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    else if (whole < 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    return text;
}

} // namespace

std::string ProgressLine(long long rows, double done, double seconds) {
    std::string line = Grouped(rows) + " rows";
    if (done >= 0) {
        char percent[16];
        std::snprintf(percent, sizeof percent, " %3.0f %%", done * 100);
        line += percent;
    }
    if (seconds > 0)
        line +=
            ", " + Grouped(static_cast<long long>(static_cast<double>(rows) / seconds)) + " rows/s";
    if (done > 0 && done < 1 && seconds > 0)
        line += ", " + Duration(seconds * (1 - done) / done) + " left";
    return line;
}

std::string MachineLine(long long rows, double done, double seconds) {
    char text[160];
    const double rate = seconds > 0 ? static_cast<double>(rows) / seconds : 0;
    if (done >= 0) {
        const double left = done > 0 ? seconds * (1 - done) / done : -1;
        std::snprintf(text, sizeof text,
                      "progress rows=%lld percent=%.1f rows_per_second=%.0f seconds=%.2f "
                      "seconds_left=%.2f",
                      rows, done * 100, rate, seconds, left < 0 ? 0.0 : left);
    } else {
        std::snprintf(text, sizeof text,
                      "progress rows=%lld percent=unknown rows_per_second=%.0f seconds=%.2f "
                      "seconds_left=unknown",
                      rows, rate, seconds);
    }
    return text;
}

ProgressReport::ProgressReport(Options::Progress form, int fd, bool terminal)
    : m_fd(fd), m_start(Clock::now()), m_shown(m_start) {
    switch (form) {
    case Options::Progress::Automatic:
        m_form = terminal ? Form::Line : Form::None;
        break;
    case Options::Progress::Line:
        m_form = Form::Line;
        m_forced = true;
        break;
    case Options::Progress::Machine:
        m_form = Form::Machine;
        break;
    case Options::Progress::None:
        break;
    }
}

void ProgressReport::Put(const std::string& text) {
    // Progress is no reason to fail the run: a failed write is let be.
    (void)filesafety::WriteAll(m_fd, text.data(), text.size());
}

void ProgressReport::Show(long long rows, double done, bool last) {
    const Clock::time_point now = Clock::now();
    if (!last) {
        const auto interval = m_form == Form::Machine ? MachineInterval : LineInterval;
        if (now - m_shown < interval || (m_form == Form::Line && now - m_start < FirstShown))
            return;
    }
    m_shown = now;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    if (m_form == Form::Machine) {
        Put(MachineLine(rows, done, seconds) + "\n");
        return;
    }
    const std::string line = ProgressLine(rows, done, seconds);
    // Blanks over what is left of a longer line before; no terminal codes needed.
    std::string text = "\r" + line;
    if (line.size() < m_lineWidth)
        text.append(m_lineWidth - line.size(), ' ');
    m_lineWidth = line.size();
    Put(text);
}

void ProgressReport::Abandon() {
    if (m_form == Form::Line && m_lineWidth > 0)
        Put("\r" + std::string(m_lineWidth, ' ') + "\r");
    m_lineWidth = 0;
}

std::string DoneLine(long long rows, long long refused, const std::vector<std::string>& added) {
    std::string line = "done rows=" + std::to_string(rows) +
                       " estimated=" + std::to_string(rows - refused) +
                       " refused=" + std::to_string(refused);
    // An added name is ours, with a suffix and a number at most: never a blank or a comma. In
    // place, a table's own names stand, which may hold them: the pair is left out then.
    std::string names;
    for (const std::string& name : added) {
        if (name.empty() || name.find_first_of(" \t\r\n,=") != std::string::npos)
            return line;
        names += (names.empty() ? "" : ",") + name;
    }
    if (!names.empty())
        line += " added=" + names;
    return line;
}

void ProgressReport::Finish(long long rows, long long refused,
                            const std::vector<std::string>& added) {
    const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
    if (m_form == Form::Machine) {
        Put(MachineLine(rows, 1, seconds) + "\n");
        Put(DoneLine(rows, refused, added) + "\n");
        return;
    }
    if (m_form != Form::Line)
        return;
    const bool shown = m_lineWidth > 0;
    Abandon();
    if (shown || m_forced)
        Put(std::string(ProgramName) + ": " + Grouped(rows) + " rows, " + Grouped(rows - refused) +
            " estimated, " + Grouped(refused) + " refused, " + Duration(seconds) + "\n");
}

} // namespace batch
