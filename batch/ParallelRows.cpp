// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParallelRows.h"

#include "batch/CsvReader.h"
#include "filesafety/EndingSignals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace batch {

namespace {

// The header is looked for in at most this many bytes; a longer one is read as a stream.
constexpr long long MaxHeaderBytes = 4 * 1024 * 1024;
constexpr std::size_t ScanBytes = 4096;

// Reads [at, at + size) of fd into out, fewer bytes only at the end of the file; false on an
// error (errno says which).
bool ReadAt(int fd, long long at, std::size_t size, std::string& out) {
    out.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, out.data() + got, size - got,
                                static_cast<off_t>(at) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

// The current record of a piece's reader as a row source.
class RecordRow : public RowSource {
public:
    explicit RecordRow(const std::string& name) : m_name(name) {}
    void Set(const CsvRecord& record) { m_record = &record; }
    const std::string& Name() const override { return m_name; }
    bool Start() override { return false; }
    const std::vector<std::string>& FieldNames() const override { return m_names; }
    bool Next() override { return false; }
    const std::string& Fault() const override { return m_fault; }
    std::size_t FieldCount() const override { return m_record->count; }
    FieldValue Field(std::size_t index) const override {
        return FieldValue::OfText(m_record->Field(index));
    }
    long long Line() const override { return m_record->line; }
    std::string_view PlainFields() const override { return m_record->plain; }

private:
    const std::string& m_name;
    const CsvRecord* m_record = nullptr;
    std::vector<std::string> m_names;
    std::string m_fault;
};

// The first record boundary in bytes, read with odd telling whether the quotes before them
// are odd: the offset after the first line feed outside quotes. Where there is none, odd is
// left telling the same of the quotes up to the end of bytes.
std::optional<std::size_t> BoundaryIn(std::string_view bytes, bool& odd) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '"')
            odd = !odd;
        else if (c == '\n' && !odd)
            return i + 1;
    }
    return std::nullopt;
}

// The first record boundary after from, before limit: the offset after the first line feed in
// [from, limit) with an even number of quotes before it, counted from a point where the count
// was even and with oddBefore telling the parity from there up to from. Empty if there is none.
std::optional<long long> BoundaryAfter(int fd, long long from, bool oddBefore, long long limit,
                                       std::string& buffer, bool& readFailed) {
    bool odd = oddBefore;
    for (long long at = from; at < limit;) {
        const auto want = static_cast<std::size_t>(std::min<long long>(ScanBytes, limit - at));
        if (!ReadAt(fd, at, want, buffer)) {
            readFailed = true;
            return std::nullopt;
        }
        if (buffer.empty())
            break;
        if (const std::optional<std::size_t> in = BoundaryIn(buffer, odd))
            return at + static_cast<long long>(*in);
        at += static_cast<long long>(buffer.size());
    }
    return std::nullopt;
}

std::size_t QuotesIn(std::string_view bytes) {
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '"'));
}

// A piece's bytes are read and its output handed on in parts of about these sizes, so that a
// piece far longer than its block (a record boundary far after it) takes no more memory.
constexpr std::size_t PieceReadBytes = 64 * 1024;
constexpr std::size_t PartBytes = 256 * 1024;
// Parts of a piece that wait for the writer before its worker waits too.
constexpr std::size_t WaitingParts = 2;

struct Piece {
    bool ready = false;
    std::vector<std::string> parts; // output handed on before the piece is done, in order
    std::string out;
    long long rows = 0;
    long long refused = 0;
    long long lines = 0;
    long long start = 0; // the piece's bytes
    long long end = 0;
    bool fault = false;
    bool readFailed = false;
    int readError = 0;
};

class Engine {
public:
    Engine(const Options& options, const data::SpeciesData& species, int year,
           const CsvSource& source, long long dataStart, long long size)
        : m_options(options), m_species(species), m_year(year), m_source(source),
          m_fd(source.Descriptor()), m_delimiter(source.Delimiter()), m_dataStart(dataStart),
          m_size(size),
          m_blockBytes(static_cast<long long>(std::max<std::size_t>(options.splitBytes, 1))),
          m_blocks((size - dataStart + m_blockBytes - 1) / m_blockBytes),
          m_window(4 * static_cast<long long>(options.Jobs())),
          m_blockOdd(new std::atomic<std::int8_t>[static_cast<std::size_t>(m_blocks)]),
          m_oddBefore(new std::atomic<std::int8_t>[static_cast<std::size_t>(m_blocks) + 1]),
          m_pieces(static_cast<std::size_t>(std::min(m_window, m_blocks))) {
        for (long long i = 0; i < m_blocks; ++i)
            m_blockOdd[static_cast<std::size_t>(i)].store(-1, std::memory_order_relaxed);
        m_oddBefore[0].store(0, std::memory_order_relaxed);
    }

    long long Blocks() const { return m_blocks; }

    void Work() {
        RowEstimator estimator(m_species, m_year, m_options.DecimalSeparator());
        ColumnsByName mapping;
        std::string out;
        CsvSink sink(out, m_delimiter);
        std::string block; // the block read
        std::string bytes; // the piece's bytes after the block
        SurveyTable table(estimator, mapping, sink);
        table.TakeHeader(m_source);
        RecordRow row(m_source.Name());
        std::string scan;
        for (;;) {
            long long i = 0;
            {
                std::unique_lock lock(m_mutex);
                m_windowOpen.wait(lock, [&] {
                    return m_stop || m_next >= m_blocks || m_next < m_written + m_window;
                });
                if (m_stop || m_next >= m_blocks)
                    return;
                i = m_next++;
                // An output buffer of an earlier piece, its room kept: the buffers in use are
                // bounded by the window, and so is the memory.
                if (!m_spare.empty()) {
                    out.swap(m_spare.back());
                    m_spare.pop_back();
                }
            }
            Piece piece;
            const long long blockStart = m_dataStart + i * m_blockBytes;
            const long long blockEnd = std::min(blockStart + m_blockBytes, m_size);
            const bool readOk =
                ReadAt(m_fd, blockStart, static_cast<std::size_t>(blockEnd - blockStart), block);
            const int readError = readOk ? 0 : errno;
            const bool whole =
                readOk && static_cast<long long>(block.size()) == blockEnd - blockStart;
            const long long quotes = whole ? static_cast<long long>(QuotesIn(block)) : 0;
            std::atomic<std::int8_t>& counted = m_blockOdd[static_cast<std::size_t>(i)];
            counted.store(quotes % 2 != 0 ? 1 : 0, std::memory_order_release);
            counted.notify_all();
            const bool oddBefore = OddBefore(i);
            if (!whole) {
                // An error, or a file that became shorter while it was read.
                piece.readFailed = true;
                piece.readError = readOk ? EIO : readError;
            } else {
                // The piece: from the first boundary at or after the block's start to the first
                // at or after the next block's, each found by the byte before it.
                bool failed = false;
                // Only a boundary inside the block starts a piece: a block without one (in a
                // quoted field longer than a block, or a table of CR line ends) belongs to the
                // piece before it, which reads on to the next boundary.
                std::optional<long long> start;
                if (i == 0) {
                    start = m_dataStart;
                } else {
                    const int before = ByteBefore(blockStart);
                    failed = before < 0;
                    if (before == '\n' && !oddBefore)
                        start = blockStart;
                    else if (bool odd = oddBefore; const auto in = BoundaryIn(block, odd))
                        start = blockStart + static_cast<long long>(*in);
                }
                const bool lastBlock = i + 1 == m_blocks;
                const bool oddAtLast =
                    (oddBefore != ((quotes - (block.back() == '"' ? 1 : 0)) % 2 != 0));
                piece.start = start ? *start : blockEnd;
                piece.end = piece.start;
                if (start && !failed)
                    piece.end = lastBlock ? m_size
                                          : BoundaryAfter(m_fd, blockEnd - 1, oddAtLast, m_size,
                                                          scan, failed)
                                                .value_or(m_size);
                piece.start = std::min(piece.start, piece.end);
                if (failed) {
                    piece.readFailed = true;
                    piece.readError = errno;
                } else {
                    out.clear();
                    const long long rowsBefore = table.Rows();
                    const long long refusedBefore = table.RefusedRows();
                    bool stopped = false;
                    CsvReader reader(m_delimiter, [&](const CsvRecord& record) {
                        if (stopped)
                            return;
                        row.Set(record);
                        table.TakeRow(row);
                        if (out.size() >= PartBytes)
                            stopped = !HandOn(i, out);
                    });
                    reader.ContinueTable(1);
                    // The piece's bytes in the block as read; those after it, a part at a time.
                    const auto inBlock = static_cast<std::size_t>(std::min(piece.end, blockEnd) -
                                                                  std::min(piece.start, blockEnd));
                    bool fed = reader.Feed(std::string_view(block).substr(
                        static_cast<std::size_t>(piece.start - blockStart), inBlock));
                    for (long long at = std::max(piece.start, blockEnd);
                         fed && !stopped && at < piece.end;) {
                        const auto want = static_cast<std::size_t>(
                            std::min<long long>(PieceReadBytes, piece.end - at));
                        if (!ReadAt(m_fd, at, want, bytes) || bytes.size() != want) {
                            piece.readFailed = true;
                            piece.readError = bytes.size() != want ? EIO : errno;
                            break;
                        }
                        fed = reader.Feed(bytes);
                        at += static_cast<long long>(want);
                    }
                    if (stopped)
                        return;
                    piece.fault = !piece.readFailed && (!fed || !reader.Finish());
                    piece.lines = reader.CurrentLine() - 1;
                    piece.rows = table.Rows() - rowsBefore;
                    piece.refused = table.RefusedRows() - refusedBefore;
                    piece.out = std::move(out);
                    out = std::string();
                }
            }
            std::unique_lock lock(m_mutex);
            Piece& done = Slot(i);
            piece.parts = std::move(done.parts);
            piece.ready = true;
            done = std::move(piece);
            m_forWriter.notify_one();
        }
    }

    // The pieces in order, into sink; the outcome of the whole.
    ParallelOutcome Write(CsvSink& sink, ProgressReport& progress) {
        ParallelOutcome outcome;
        outcome.ran = true;
        long long line = m_firstLine;
        for (long long i = 0; i < m_blocks; ++i) {
            Piece piece;
            bool sinkFailed = false;
            for (;;) {
                std::string part;
                {
                    std::unique_lock lock(m_mutex);
                    Piece& waited = Slot(i);
                    m_forWriter.wait(lock, [&] { return waited.ready || !waited.parts.empty(); });
                    if (waited.parts.empty()) {
                        piece = std::move(waited);
                        waited = Piece{};
                        m_written = i + 1;
                        m_windowOpen.notify_one();
                        break;
                    }
                    part = std::move(waited.parts.front());
                    waited.parts.erase(waited.parts.begin());
                    m_partTaken.notify_all();
                }
                sink.WriteWritten(part);
                if (!sink.Ok()) {
                    sinkFailed = true;
                    break;
                }
            }
            if (sinkFailed)
                break;
            if (piece.readFailed) {
                outcome.fault =
                    "cannot read " + m_source.Name() + ": " + std::strerror(piece.readError);
                break;
            }
            sink.WriteWritten(piece.out);
            piece.out.clear();
            {
                std::unique_lock lock(m_mutex);
                m_spare.push_back(std::move(piece.out));
            }
            outcome.rows += piece.rows;
            outcome.refused += piece.refused;
            if (piece.fault) {
                outcome.fault = m_source.Name() + ": " + FaultOf(piece, line);
                break;
            }
            line += piece.lines;
            progress.UpdateNow(outcome.rows,
                               static_cast<double>(piece.end) / static_cast<double>(m_size));
            if (!sink.Ok())
                break;
        }
        Stop();
        return outcome;
    }

    void Stop() {
        std::unique_lock lock(m_mutex);
        m_stop = true;
        m_windowOpen.notify_all();
        m_partTaken.notify_all();
    }

    void SetFirstLine(long long line) { m_firstLine = line; }

private:
    // Whether the quotes before block i are odd, once every block before it is counted: each
    // block's count comes soon after it is taken, and blocks are taken in order. The parity
    // before each block is worked out once, by whichever thread comes first, without a lock.
    bool OddBefore(long long i) {
        long long known = m_known.load(std::memory_order_acquire);
        while (known < i) {
            const std::atomic<std::int8_t>& counted = m_blockOdd[static_cast<std::size_t>(known)];
            std::int8_t odd = counted.load(std::memory_order_acquire);
            while (odd < 0) {
                counted.wait(odd, std::memory_order_acquire);
                odd = counted.load(std::memory_order_acquire);
            }
            const bool before =
                m_oddBefore[static_cast<std::size_t>(known)].load(std::memory_order_acquire) != 0;
            m_oddBefore[static_cast<std::size_t>(known) + 1].store(before != (odd != 0) ? 1 : 0,
                                                                   std::memory_order_release);
            long long expected = known;
            known = m_known.compare_exchange_strong(expected, known + 1, std::memory_order_acq_rel)
                        ? known + 1
                        : expected;
        }
        return m_oddBefore[static_cast<std::size_t>(i)].load(std::memory_order_acquire) != 0;
    }

    // The byte before at, or -1 where it cannot be read.
    int ByteBefore(long long at) {
        std::string one;
        if (!ReadAt(m_fd, at - 1, 1, one) || one.size() != 1)
            return -1;
        return static_cast<unsigned char>(one[0]);
    }

    // Under the lock: where piece i is kept while it is in flight.
    Piece& Slot(long long i) {
        return m_pieces[static_cast<std::size_t>(i % static_cast<long long>(m_pieces.size()))];
    }

    // Hands the output of piece i so far to the writer, waiting while its parts before wait;
    // false once the run has stopped.
    bool HandOn(long long i, std::string& out) {
        std::unique_lock lock(m_mutex);
        m_partTaken.wait(lock, [&] { return m_stop || Slot(i).parts.size() < WaitingParts; });
        if (m_stop)
            return false;
        Slot(i).parts.push_back(std::move(out));
        out = std::string();
        m_forWriter.notify_one();
        return true;
    }

    // The fault of a piece in the words of one reader that read the table to it: the piece is
    // read again, a part at a time, with its lines counted from where it starts in the table.
    std::string FaultOf(const Piece& piece, long long line) const {
        CsvReader reader(m_delimiter, [](const CsvRecord&) {});
        reader.ContinueTable(line);
        std::string bytes;
        bool fed = true;
        for (long long at = piece.start; fed && at < piece.end;) {
            const auto want =
                static_cast<std::size_t>(std::min<long long>(PieceReadBytes, piece.end - at));
            if (!ReadAt(m_fd, at, want, bytes))
                return std::strerror(errno);
            fed = reader.Feed(bytes);
            at += static_cast<long long>(want);
        }
        if (fed)
            reader.Finish();
        return reader.Fault();
    }

    const Options& m_options;
    const data::SpeciesData& m_species;
    int m_year;
    const CsvSource& m_source;
    int m_fd;
    char m_delimiter;
    long long m_dataStart;
    long long m_size;
    long long m_blockBytes;
    long long m_blocks;
    long long m_window;
    long long m_firstLine = 1;

    std::mutex m_mutex;
    // Each wait on a condition of its own, so that a change wakes only those it concerns.
    std::condition_variable m_windowOpen; // a piece written: room for one more in flight
    std::condition_variable m_forWriter;  // a piece done, or a part of it handed on
    std::condition_variable m_partTaken;  // the writer took a part
    bool m_stop = false;
    long long m_next = 0;
    long long m_written = 0;
    // Whether each block's quotes are odd: -1 until counted, then 0 or 1.
    std::unique_ptr<std::atomic<std::int8_t>[]> m_blockOdd;
    // Whether the quotes before each block are odd, known up to block m_known.
    std::unique_ptr<std::atomic<std::int8_t>[]> m_oddBefore;
    std::atomic<long long> m_known{0};
    std::vector<Piece> m_pieces;      // the pieces in flight, piece i at i modulo their number
    std::vector<std::string> m_spare; // output buffers to use again
};

// Where the header record ends: the first boundary after which a reader from the table's start
// has read exactly one record, the header, without a fault; and the line after it.
std::optional<std::pair<long long, long long>> HeaderEnd(int fd, char delimiter, long long size,
                                                         const std::vector<std::string>& names) {
    std::size_t records = 0;
    bool sameNames = false;
    CsvReader reader(delimiter, [&](const CsvRecord& record) {
        ++records;
        sameNames = record.count == names.size() &&
                    std::equal(names.begin(), names.end(), record.fields.begin());
    });
    std::string bytes;
    bool odd = false;
    long long at = 0;
    long long fed = 0;
    while (at < std::min(size, MaxHeaderBytes)) {
        if (!ReadAt(fd, at, ScanBytes, bytes) || bytes.empty())
            return std::nullopt;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '"') {
                odd = !odd;
                continue;
            }
            if (c != '\n' || odd)
                continue;
            const long long end = at + static_cast<long long>(i) + 1;
            std::string line;
            if (!ReadAt(fd, fed, static_cast<std::size_t>(end - fed), line) || !reader.Feed(line))
                return std::nullopt;
            fed = end;
            if (records > 1 || (records == 1 && !sameNames))
                return std::nullopt;
            if (records == 1)
                return std::make_pair(end, reader.CurrentLine());
        }
        at += static_cast<long long>(bytes.size());
    }
    return std::nullopt;
}

} // namespace

ParallelOutcome EstimateInParallel(const Options& options, const data::SpeciesData& species,
                                   int currentYear, const CsvSource& source, CsvSink& sink,
                                   ProgressReport& progress) {
    const unsigned jobs = options.Jobs();
    struct stat file {};
    if (jobs < 2 || fstat(source.Descriptor(), &file) != 0 || !S_ISREG(file.st_mode))
        return {};
    const long long size = file.st_size;
    const auto header =
        HeaderEnd(source.Descriptor(), source.Delimiter(), size, source.FieldNames());
    if (!header || size - header->first <= 2 * static_cast<long long>(options.splitBytes))
        return {};

    Engine engine(options, species, currentYear, source, header->first, size);
    engine.SetFirstLine(header->second);
    const unsigned workers = static_cast<unsigned>(std::min<long long>(jobs, engine.Blocks()));
    std::vector<std::thread> threads;
    threads.reserve(workers);
    {
        // Started with the ending signals held, the workers never take one: the main thread
        // does, and holds them while it names or moves the output's temporary.
        const filesafety::EndingSignalsHeld held;
        for (unsigned i = 0; i < workers; ++i)
            threads.emplace_back([&engine] { engine.Work(); });
    }
    ParallelOutcome outcome = engine.Write(sink, progress);
    for (std::thread& t : threads)
        t.join();
    return outcome;
}

} // namespace batch
