// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV reader on the forms that tables come in: each case's bytes are read whole and also
// one byte at a time (as from a slow pipe), and must give the same records or the same fault.

#include "batch/CsvReader.h"

#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::PrintTo;
using testsupport::RowName;

struct CsvRow {
    const char* name;
    std::string bytes;
    char delimiter;
    // The records, each as "line:" and its fields joined by "|", records joined by "/"; or,
    // for a malformed table, the fault.
    std::string read;
};

// The records read, in the form of CsvRow::read.
std::string ReadAll(const CsvRow& row, std::size_t pieceSize) {
    std::string records;
    batch::CsvReader reader(row.delimiter, [&records](const batch::CsvRecord& r) {
        if (!records.empty())
            records += "/";
        records += std::to_string(r.line) + ":";
        for (std::size_t i = 0; i < r.count; ++i)
            records += (i ? "|" : "") + std::string(r.Field(i));
    });
    const std::string_view bytes = row.bytes;
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize)
        if (!reader.Feed(bytes.substr(at, pieceSize)))
            return reader.Fault();
    return reader.Finish() ? records : reader.Fault();
}

class CsvCases : public testing::TestWithParam<CsvRow> {};

TEST_P(CsvCases, ReadWholeOrByteByByte) {
    const CsvRow& row = GetParam();
    EXPECT_EQ(ReadAll(row, row.bytes.size() + 1), row.read);
    EXPECT_EQ(ReadAll(row, 1), row.read);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CsvCases,
    testing::Values(
        CsvRow{"Plain", "tree,girth\nOak,300\n", ',', "1:tree|girth/2:Oak|300"},
        CsvRow{"NoLastLineEnd", "tree,girth\nOak,300", ',', "1:tree|girth/2:Oak|300"},
        CsvRow{"CrLf", "tree,girth\r\nOak,300\r\n", ',', "1:tree|girth/2:Oak|300"},
        CsvRow{"QuotedDelimiter", "a,b\n\"Park, north\",1\n", ',', "1:a|b/2:Park, north|1"},
        CsvRow{"DoubledQuotes", "a\n\"say \"\"hi\"\"\"\n", ',', "1:a/2:say \"hi\""},
        CsvRow{"QuotedLineBreakKeepsTheStartLine", "a,b\n\"one\r\ntwo\",x\nnext,y\n", ',',
               "1:a|b/2:one\r\ntwo|x/4:next|y"},
        CsvRow{"CrAloneEndsARecord", "a\rb\r", ',', "1:a/1:b"},
        CsvRow{"CrAfterAQuotedLineBreak", "a\n\"x\ny\"\rb\nc\n", ',', "1:a/2:x\ny/3:b/4:c"},
        CsvRow{"BlanksKept", "a,b\n  Oak , 300 \n", ',', "1:a|b/2:  Oak | 300 "},
        CsvRow{"EmptyFields", "a,b,c\n,,\n", ',', "1:a|b|c/2:||"},
        CsvRow{"EmptyLinesHoldNoRecord", "a\n\n1\r\n\r\n2\n", ',', "1:a/3:1/5:2"},
        CsvRow{"ByteOrderMark", "\xEF\xBB\xBFtree\nOak\n", ',', "1:tree/2:Oak"},
        CsvRow{"ByteOrderMarkOnly", "\xEF\xBB\xBF", ',', ""},
        CsvRow{"StartLikeAMark", "\xEF\xBB", ',', "1:\xC3\xAF\xC2\xBB"},
        CsvRow{"Windows1252", "a\nQu\xE9rcus\n", ',', "1:a/2:Qu\xC3\xA9rcus"},
        CsvRow{"Utf8Kept", "a\nQu\xC3\xA9rcus\n", ',', "1:a/2:Qu\xC3\xA9rcus"},
        CsvRow{"Semicolons", "tree;girth\nOak;300,5\n", ';', "1:tree|girth/2:Oak|300,5"},
        CsvRow{"Tabs", "tree\tgirth\nOak\t300\n", '\t', "1:tree|girth/2:Oak|300"},
        CsvRow{"Empty", "", ',', ""}, CsvRow{"HeaderOnly", "tree,girth\n", ',', "1:tree|girth"},
        CsvRow{"UnbalancedQuote", "a\n1\n\"open\n2\n3\n", ',',
               "A quote is not closed in the row that starts at line 3"},
        CsvRow{"TextAfterClosingQuote", "a\n\"x\"y\n", ',',
               "A quote stands where the CSV form allows none at line 2"}),
    RowName);

TEST(CsvReader, RefusesARowBeyondItsBound) {
    batch::CsvReader reader(',', [](const batch::CsvRecord&) {});
    const std::string piece(64 * 1024, 'x');
    bool fed = true;
    for (std::size_t total = 0; fed && total <= batch::CsvReader::MaxRecordBytes + piece.size();
         total += piece.size())
        fed = reader.Feed(piece);
    EXPECT_FALSE(fed);
    EXPECT_EQ(reader.Fault(), "A row longer than 1048576 bytes starts at line 1");
}

TEST(CsvReader, RefusesARowOfTooManyFields) {
    batch::CsvReader reader(',', [](const batch::CsvRecord&) {});
    EXPECT_FALSE(reader.Feed("a\n" + std::string(batch::CsvReader::MaxFields, ',') + "\n"));
    EXPECT_EQ(reader.Fault(), "A row of more than 10000 fields starts at line 2");
}

} // namespace
