// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/CsvTable.h"

#include "data/LineReader.h"

#include <csv.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include <unistd.h>

namespace batch {

CsvSource::CsvSource(int fd, bool ownsDescriptor, std::string name, char delimiter)
    : m_fd(fd), m_ownsDescriptor(ownsDescriptor), m_name(std::move(name)),
      m_reader(delimiter, [this](const CsvRecord& r) { Take(r); }), m_chunk(64 * 1024, '\0') {}

CsvSource::~CsvSource() {
    if (m_ownsDescriptor && m_fd >= 0)
        close(m_fd);
}

void CsvSource::Take(const CsvRecord& record) {
    if (m_count == m_ready.size())
        m_ready.emplace_back();
    CsvRecord& ready = m_ready[m_count++];
    if (ready.fields.size() < record.count)
        ready.fields.resize(record.count);
    for (std::size_t i = 0; i < record.count; ++i)
        ready.fields[i].assign(record.fields[i]);
    ready.count = record.count;
    ready.line = record.line;
}

void CsvSource::Fill() {
    m_count = 0;
    m_next = 0;
    while (m_count == 0 && !m_ended) {
        const ssize_t n = read(m_fd, m_chunk.data(), m_chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_fault = "cannot read " + m_name + ": " + std::strerror(errno);
            m_ended = true;
        } else if (n == 0) {
            m_ended = true;
            if (!m_reader.Finish())
                m_fault = m_name + ": " + m_reader.Fault();
        } else if (!m_reader.Feed(std::string_view(m_chunk.data(), static_cast<std::size_t>(n)))) {
            // The records before the fault are still given.
            m_ended = true;
            m_fault = m_name + ": " + m_reader.Fault();
        }
    }
}

bool CsvSource::Next() {
    if (m_next == m_count) {
        if (m_ended)
            return false;
        Fill();
        if (m_count == 0)
            return false;
    }
    ++m_next;
    return true;
}

bool CsvSource::Start() {
    if (!Next())
        return false;
    const CsvRecord& header = Current();
    m_names.assign(header.fields.begin(),
                   header.fields.begin() + static_cast<std::ptrdiff_t>(header.count));
    return true;
}

void AppendCsvField(std::string& out, std::string_view field, char delimiter) {
    bool quote = false;
    for (const char c : field)
        if (c == delimiter || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    if (!quote) {
        out.append(field);
        return;
    }
    // csv_write gives the quoted form: surrounding quotes and each quote doubled.
    const std::size_t at = out.size();
    out.resize(at + field.size() * 2 + 2);
    const std::size_t written =
        csv_write(out.data() + at, out.size() - at, field.data(), field.size());
    out.resize(at + written);
}

CsvSink::CsvSink(OutputFile& out, char delimiter) : m_out(out), m_delimiter(delimiter) {}

void CsvSink::AppendField(const FieldValue& value) {
    if (value.Kind() != FieldKind::Number) {
        AppendCsvField(m_out.Buffer(), value.Text(), m_delimiter);
        return;
    }
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value.Number());
    AppendCsvField(
        m_out.Buffer(),
        std::string_view(text, ec == std::errc{} ? static_cast<std::size_t>(end - text) : 0),
        m_delimiter);
}

void CsvSink::Start(const RowSource& source, const AddedLayout& added) {
    const std::vector<std::string>& names = source.FieldNames();
    m_width = names.size();
    m_inPlace = added.inPlace;
    std::string& out = m_out.Buffer();
    if (source.MarkedUtf8())
        out.append(data::Utf8ByteOrderMark);
    bool first = true;
    auto next = [&] {
        if (!first)
            out.push_back(m_delimiter);
        first = false;
    };
    for (const std::string& name : names) {
        next();
        AppendCsvField(out, name, m_delimiter);
    }
    // In place, the table's own names stand over the added columns already.
    if (!m_inPlace) {
        for (const std::string& name : added.names) {
            next();
            AppendCsvField(out, name, m_delimiter);
        }
    }
    out.push_back('\n');
    m_out.Written();
}

void CsvSink::Write(const RowSource& source, const RowEstimate& estimate) {
    std::string& out = m_out.Buffer();
    const std::size_t count = source.FieldCount();
    bool first = true;
    auto next = [&] {
        if (!first)
            out.push_back(m_delimiter);
        first = false;
    };
    for (std::size_t i = 0; i < m_width; ++i) {
        next();
        if (m_inPlace && i >= *m_inPlace && i - *m_inPlace < estimate.texts.size())
            AppendCsvField(out, estimate.texts[i - *m_inPlace], m_delimiter);
        else if (i < count)
            AppendField(source.Field(i));
    }
    if (!m_inPlace) {
        for (const std::string& text : estimate.texts) {
            next();
            AppendCsvField(out, text, m_delimiter);
        }
    }
    for (std::size_t i = m_width; i < count; ++i) {
        next();
        AppendField(source.Field(i));
    }
    out.push_back('\n');
    m_out.Written();
}

} // namespace batch
