// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/CsvReader.h"

#include "data/LineReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace batch {

namespace {

// Blanks around an unquoted field are part of it: other columns pass through unchanged.
int NoSpace(unsigned char) {
    return 0;
}

// Eight bytes at a time: no byte with its high bit set.
bool IsAscii(std::string_view bytes) {
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        high |= word;
    }
    for (; i < bytes.size(); ++i)
        high |= static_cast<unsigned char>(bytes[i]);
    return (high & 0x8080808080808080ull) == 0;
}

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// The first CR or LF: the LF found first, then a CR looked for only before it, each by memchr.
std::size_t LineEndIn(std::string_view bytes) {
    const auto* lf = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
    const std::size_t upTo = lf ? static_cast<std::size_t>(lf - bytes.data()) : bytes.size();
    if (const auto* cr = static_cast<const char*>(std::memchr(bytes.data(), '\r', upTo)))
        return static_cast<std::size_t>(cr - bytes.data());
    return lf ? upTo : std::string_view::npos;
}

} // namespace

CsvReader::CsvReader(char delimiter, RecordHandler onRecord)
    : m_onRecord(std::move(onRecord)), m_delimiter(delimiter) {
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
    if (r.count == r.owned.size()) {
        r.owned.emplace_back();
        r.fields.emplace_back();
    }
    const std::string_view field(static_cast<const char*>(bytes), bytes ? size : 0);
    // Most fields are plain ASCII, which is valid UTF-8 as it is.
    if (IsAscii(field))
        r.owned[r.count].assign(field);
    else
        data::AssignAsUtf8(r.owned[r.count], field);
    ++r.count;
}

void CsvReader::OnRecordEnd(int, void* self) {
    auto& reader = *static_cast<CsvReader*>(self);
    CsvRecord& r = reader.m_record;
    r.ViewOwned();
    r.plain = {};
    reader.EndRecord();
}

void CsvReader::EndRecord() {
    CsvRecord& r = m_record;
    const bool empty =
        std::all_of(r.fields.begin(), r.fields.begin() + static_cast<std::ptrdiff_t>(r.count),
                    [](std::string_view field) { return field.empty(); });
    if (!m_tooManyFields && !empty)
        m_onRecord(r);
    r.count = 0;
    m_recordBytes = 0;
}

CsvReader::LineSplit CsvReader::SplitLine(std::string_view line) {
    CsvRecord& r = m_record;
    const std::string_view record = line.substr(0, line.size() - 1);
    // The line end alone is an empty line, which holds no record.
    if (record.empty())
        return LineSplit::Done;
    const char* bytes = record.data();
    const bool quoted = std::memchr(bytes, '"', record.size()) != nullptr;
    std::size_t count = 0;
    auto add = [&](std::string_view field) {
        if (count == MaxFields) {
            m_tooManyFields = true;
            return false;
        }
        if (count == r.fields.size()) {
            r.fields.emplace_back();
            r.owned.emplace_back();
        }
        r.fields[count++] = field;
        return true;
    };
    std::size_t at = 0; // where the next field starts
    for (;;) {
        std::size_t after = 0; // the delimiter after the field, or the record's end
        if (quoted && at < record.size() && record[at] == '"') {
            // A quoted field that closes on this line, holds no doubled quote and is followed
            // by the delimiter or the line end; any other is the parser's to read.
            const auto* close =
                static_cast<const char*>(std::memchr(bytes + at + 1, '"', record.size() - at - 1));
            if (!close)
                return LineSplit::ForParser;
            const auto end = static_cast<std::size_t>(close - bytes);
            after = end + 1;
            if (after < record.size() && record[after] != m_delimiter)
                return LineSplit::ForParser;
            if (!add(record.substr(at + 1, end - at - 1)))
                break;
        } else {
            const auto* stop =
                static_cast<const char*>(std::memchr(bytes + at, m_delimiter, record.size() - at));
            after = stop ? static_cast<std::size_t>(stop - bytes) : record.size();
            // A quote within an unquoted field is a fault, which the parser words.
            if (quoted && std::memchr(bytes + at, '"', after - at))
                return LineSplit::ForParser;
            if (!add(record.substr(at, after - at)))
                break;
        }
        if (after >= record.size())
            break;
        at = after + 1;
        // A delimiter last is followed by one more field, empty.
        if (at == record.size()) {
            add({});
            break;
        }
    }
    if (m_tooManyFields) {
        Fail("A row of more than " + std::to_string(MaxFields) + " fields starts", r.line);
        return LineSplit::Fault;
    }
    r.count = count;
    r.viewsOwned = false;
    r.plain = quoted ? std::string_view() : record;
    EndRecord();
    return LineSplit::Done;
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
    // Most rows of a survey are lines that hold a whole record of ASCII text: split here
    // without the parser, which reads a byte at a time and copies every field.
    if (m_splitPlain && m_parser.pstate == 0 && IsLineEnd(piece.back()) && IsAscii(piece)) {
        const LineSplit split = SplitLine(piece);
        if (split != LineSplit::ForParser)
            return split == LineSplit::Done;
    }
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
        const std::size_t lineEnd = LineEndIn(bytes);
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

void CsvReader::ContinueTable(long long line) {
    m_started = true;
    m_line = line;
    m_record.line = line;
}

bool CsvReader::StartTable() {
    m_started = true;
    const std::string start = std::exchange(m_start, {});
    if (data::LooksLikeUtf16(start)) {
        m_fault = Utf16Fault;
        return false;
    }
    m_marked = start.starts_with(data::Utf8ByteOrderMark);
    // These bytes are a copy, gone once Feed returns: the parser keeps what it reads of them.
    m_splitPlain = false;
    const bool fed =
        FeedBytes(std::string_view(start).substr(m_marked ? data::Utf8ByteOrderMark.size() : 0));
    m_splitPlain = true;
    return fed;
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
