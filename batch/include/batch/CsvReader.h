// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a survey table as RFC 4180 CSV, fed in pieces of any size, one record at a time, so
// that memory holds one record whatever the length of the table. Quoted fields may hold the
// delimiter, doubled quotes and line breaks; CR LF, LF and CR alone end a record and a line; a
// UTF-8 byte-order mark at the start is skipped (and said); a table saved as UTF-16 is refused; a
// field that is not valid UTF-8 is read as Windows-1252, as the data-file loader reads a line.
// Empty lines, and lines of empty fields only (a spreadsheet's empty rows), hold no record and
// are skipped, whatever their number.

#include <csv.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

// One record: its fields (only the first count are in use, so that their storage is reused)
// and the line of the table on which it starts, counted from 1.
//
// A record on one line of ASCII, with no quote or only quotes around whole fields, is its
// bytes split at the delimiter: its fields are views of the bytes given to Feed. Where the
// line holds no quote, plain is the whole record as it was read (without its line end), which
// is also its fields written back as CSV, joined by the delimiter. Any other record's fields
// are kept in owned, which they view, and plain is empty.
struct CsvRecord {
    std::vector<std::string_view> fields;
    std::vector<std::string> owned;
    bool viewsOwned = false; // whether fields view owned rather than the bytes fed
    std::size_t count = 0;
    long long line = 0;
    std::string_view plain;
    std::string_view Field(std::size_t i) const { return fields[i]; }
    // Makes fields view owned, after owned has been filled or swapped.
    void ViewOwned() {
        for (std::size_t i = 0; i < count; ++i)
            fields[i] = owned[i];
        viewsOwned = true;
    }
};

// Called with each record, which is valid only during the call: a plain record's fields point
// into the bytes being fed. The handler may take the owned fields by swapping: the reader
// assigns each anew.
using RecordHandler = std::function<void(CsvRecord&)>;

class CsvReader {
public:
    // Far above any survey row; past it the table is refused instead of filling the memory.
    static constexpr std::size_t MaxRecordBytes = 1024 * 1024;
    static constexpr std::size_t MaxFields = 10000;

    CsvReader(char delimiter, RecordHandler onRecord);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // The next bytes of the table; false once the table is found malformed (Fault says how).
    bool Feed(std::string_view bytes);
    // The end of the table: the last record, and an unbalanced quote found.
    bool Finish();
    // Why the table is malformed, with its line number; empty while it is not.
    const std::string& Fault() const { return m_fault; }
    // Whether the table began with the UTF-8 byte-order mark, once its first bytes are read.
    bool MarkedUtf8() const { return m_marked; }

    // The fault of a table saved as UTF-16, which has no line to name.
    static constexpr std::string_view Utf16Fault =
        "the table is saved as UTF-16 text, which veltrum-batch does not read. Save it as UTF-8 or "
        "as CSV and run veltrum-batch again.";

    // For a piece of a table that starts at a record boundary after its start: no byte-order
    // mark is looked for, and lines are counted from line. Before the first Feed.
    void ContinueTable(long long line);
    // The line being read: one more than the line ends fed so far, counted from the first line.
    long long CurrentLine() const { return m_line; }

private:
    static void OnField(void* bytes, std::size_t size, void* self);
    static void OnRecordEnd(int terminator, void* self);
    bool StartTable();
    bool FeedBytes(std::string_view bytes);
    bool FeedLine(std::string_view piece);
    // A whole line of ASCII (its line end included) at a record's start, split here as the
    // parser would split it: Done, or Fault where the record is refused; ForParser, with
    // nothing read, for a line whose quotes the parser is to read.
    enum class LineSplit { Done, Fault, ForParser };
    LineSplit SplitLine(std::string_view line);
    // Gives the record read to the handler, unless it holds only empty fields.
    void EndRecord();
    bool Fail(std::string why, long long line);

    csv_parser m_parser{};
    RecordHandler m_onRecord;
    char m_delimiter;
    CsvRecord m_record;
    // The first bytes, held until they tell a UTF-8 byte-order mark and UTF-16 apart.
    static constexpr std::size_t StartBytes = 4;
    std::string m_start;
    bool m_started = false;
    bool m_marked = false;
    long long m_line = 1;   // the line being fed
    bool m_afterCr = false; // the last byte fed was a CR, so that an LF next ends the same line
    bool m_tooManyFields = false;
    // Whether lines are split here; not for bytes that are gone once Feed returns.
    bool m_splitPlain = true;
    std::size_t m_recordBytes = 0;
    std::string m_fault;
};

} // namespace batch
