// SPDX-License-Identifier: GPL-3.0-or-later
// The survey program's command line, parsed as main parses it: what each option takes, and the
// usage errors (status 2, the option named) for what it does not.

#include "batch/CommandLine.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace batchtest {
namespace {

using testsupport::PrintTo;
using testsupport::RowName;

struct Parsed {
    std::optional<int> status;
    batch::Options options;
    std::string err;
};

Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "veltrum-batch");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    Parsed parsed;
    std::ostringstream out;
    std::ostringstream err;
    parsed.status =
        batch::ParseOptions(static_cast<int>(argv.size()), argv.data(), parsed.options, out, err);
    parsed.err = err.str();
    return parsed;
}

struct RefusedRow {
    const char* name;
    std::vector<std::string> args;
    std::string err; // a part of the message
};

class RefusedOption : public testing::TestWithParam<RefusedRow> {};

TEST_P(RefusedOption, IsAUsageErrorNamingIt) {
    const Parsed parsed = Parse(GetParam().args);
    EXPECT_EQ(parsed.status, 2);
    EXPECT_NE(parsed.err.find(GetParam().err), std::string::npos) << parsed.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOption,
    testing::Values(RefusedRow{"YearBeyond9999", {"--year", "40000"}, "--year"},
                    RefusedRow{"YearNegative", {"--year=-40000"}, "--year"},
                    RefusedRow{"YearZero", {"--year", "0"}, "--year"},
                    RefusedRow{"YearHexadecimal", {"--year", "0x7e6"}, "plain digits"},
                    RefusedRow{"YearWithSign", {"--year", "+2026"}, "plain digits"},
                    RefusedRow{"YearWithPoint", {"--year", "2026.0"}, "plain digits"},
                    RefusedRow{"YearEmpty", {"--year", ""}, "--year"},
                    RefusedRow{"OutputEmpty", {"-o", ""}, "--output"},
                    RefusedRow{"InputEmpty", {""}, "names no table"},
                    RefusedRow{"DelimiterTwoCharacters", {"--delimiter", ";;"}, "--delimiter"},
                    RefusedRow{"DelimiterQuote", {"--delimiter", "\""}, "--delimiter"},
                    RefusedRow{"DelimiterLineFeed", {"--delimiter", "\n"}, "--delimiter"},
                    RefusedRow{"DataFolderMissing", {"--data", "/no/such/folder"}, "--data"},
                    RefusedRow{"DataFolderIsAFile", {"--data", "/etc/passwd"}, "--data"}),
    RowName);

TEST(Options, TakeTheirForms) {
    const Parsed first = Parse({"--year", "1", "--delimiter", "tab", "-o", "-", "--decimal-comma"});
    ASSERT_EQ(first.status, std::nullopt) << first.err;
    EXPECT_EQ(first.options.year, 1);
    EXPECT_EQ(first.options.delimiter, '\t');
    EXPECT_EQ(first.options.output, "-");
    EXPECT_EQ(first.options.DecimalSeparator(), ',');

    const Parsed second = Parse({"--year", "9999", "--delimiter", "\\t", "table.csv"});
    ASSERT_EQ(second.status, std::nullopt) << second.err;
    EXPECT_EQ(second.options.year, 9999);
    EXPECT_EQ(second.options.delimiter, '\t');
    EXPECT_EQ(second.options.input, "table.csv");
    EXPECT_EQ(second.options.DecimalSeparator(), '.');

    // A delimiter is any one character but a quote or a line end, "|" as well as ";".
    const Parsed third = Parse({"--delimiter", "|", "--year", "0042"});
    ASSERT_EQ(third.status, std::nullopt) << third.err;
    EXPECT_EQ(third.options.delimiter, '|');
    EXPECT_EQ(third.options.year, 42);
    EXPECT_EQ(third.options.input, "-");
    EXPECT_EQ(third.options.output, "-");
}

} // namespace
} // namespace batchtest
