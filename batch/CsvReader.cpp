// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/CsvReader.h"

#include "data/LineReader.h"

#include <algorithm>
#include <utility>

namespace batch {

namespace {

// Blanks around an unquoted field are part of it: other columns pass through unchanged.
int NoSpace(unsigned char) {
    return 0;
}

} // namespace

CsvReader::CsvReader(char delimiter, RecordHandler onRecord) : m_onRecord(std::move(onRecord)) {
    // Strict: a stray quote is a fault rather than a guess; STRICT_FINI: so is an open quote at
    // the end of the table.
    csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_delim(&m_parser, static_cast<unsigned char>(delimiter));
    csv_set_space_func(&m_parser, NoSpace);
    // The field buffer grows by this much at a time: by 128 bytes, as it would, a long field
    // costs time in the square of its length wherever realloc copies.
    csv_set_blk_size(&m_parser, 16 * 1024);
}

CsvReader::~CsvReader() {
    csv_free(&m_parser);
}

void CsvReader::OnField(void* bytes, std::size_t size, void* self) {
    auto& reader = *static_cast<CsvReader*>(self);
    CsvRecord& r = reader.m_record;
    if (r.count == MaxFields) {
        reader.m_tooManyFields = true;
        return;
    }
    if (r.count == r.fields.size())
        r.fields.emplace_back();
    const std::string_view field(static_cast<const char*>(bytes), bytes ? size : 0);
    data::AssignAsUtf8(r.fields[r.count], field);
    ++r.count;
}

void CsvReader::OnRecordEnd(int, void* self) {
    auto& reader = *static_cast<CsvReader*>(self);
    CsvRecord& r = reader.m_record;
    const bool empty =
        std::all_of(r.fields.begin(), r.fields.begin() + static_cast<std::ptrdiff_t>(r.count),
                    [](const std::string& field) { return field.empty(); });
    if (!reader.m_tooManyFields && !empty)
        reader.m_onRecord(r);
    r.count = 0;
    reader.m_recordBytes = 0;
}

bool CsvReader::Fail(std::string why, long long line) {
    m_fault = std::move(why) + " at line " + std::to_string(line);
    return false;
}

bool CsvReader::FeedLine(std::string_view piece) {
    // Between records (the parser's state 0): a record starts on this line, and a record that
    // reaches over several lines keeps the line where it started. Empty lines between records
    // are no part of a record, so they count toward no record's bound.
    if (m_parser.pstate == 0) {
        m_record.line = m_line;
        m_recordBytes = 0;
    }
    m_recordBytes += piece.size();
    if (m_recordBytes > MaxRecordBytes)
        return Fail("A row longer than " + std::to_string(MaxRecordBytes) + " bytes starts",
                    m_record.line);
    const std::size_t parsed =
        csv_parse(&m_parser, piece.data(), piece.size(), OnField, OnRecordEnd, this);
    if (m_tooManyFields)
        return Fail("A row of more than " + std::to_string(MaxFields) + " fields starts",
                    m_record.line);
    if (parsed != piece.size()) {
        if (csv_error(&m_parser) == CSV_EPARSE)
            return Fail("A quote stands where the CSV form allows none", m_line);
        return Fail("The table cannot be read", m_line);
    }
    return true;
}

// Fed one line at a time, so that each record knows the line it starts on: CR LF, LF and CR
// alone each end one line, also where a CR LF is split between two pieces.
bool CsvReader::FeedBytes(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t lineEnd = bytes.find_first_of("\r\n");
        if (lineEnd == std::string_view::npos) {
            m_afterCr = false;
            return FeedLine(bytes);
        }
        const bool lfOfCrLf = lineEnd == 0 && bytes[0] == '\n' && m_afterCr;
        if (!FeedLine(bytes.substr(0, lineEnd + 1)))
            return false;
        if (!lfOfCrLf)
            ++m_line;
        m_afterCr = bytes[lineEnd] == '\r';
        bytes.remove_prefix(lineEnd + 1);
    }
    return true;
}

bool CsvReader::Feed(std::string_view bytes) {
    if (!m_fault.empty())
        return false;
    if (!m_started) {
        // The first bytes say what the table is; they may arrive split over several pieces.
        const std::size_t take = std::min(bytes.size(), StartBytes - m_start.size());
        m_start.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (m_start.size() < StartBytes)
            return true;
        if (!StartTable())
            return false;
    }
    return FeedBytes(bytes);
}

bool CsvReader::StartTable() {
    m_started = true;
    const std::string start = std::exchange(m_start, {});
    if (data::LooksLikeUtf16(start)) {
        m_fault = Utf16Fault;
        return false;
    }
    m_marked = start.starts_with(data::Utf8ByteOrderMark);
    return FeedBytes(std::string_view(start).substr(m_marked ? data::Utf8ByteOrderMark.size() : 0));
}

bool CsvReader::Finish() {
    if (!m_fault.empty())
        return false;
    if (!m_started && !StartTable())
        return false;
    const long long line = m_record.line;
    if (csv_fini(&m_parser, OnField, OnRecordEnd, this) != 0)
        return Fail("A quote is not closed in the row that starts", line);
    if (m_tooManyFields)
        return Fail("A row of more than " + std::to_string(MaxFields) + " fields starts", line);
    return true;
}

} // namespace batch
