#pragma once
// The line reader that both text files of the program share: it skips comment lines (first
// character "#" or a space) and empty lines, and counts every physical line it reads.

#include <istream>
#include <string>

namespace data {

class LineReader {
public:
    // The next line that is not a comment, without its line end (CR LF, or LF alone), in
    // CurrentLine; false at the end of the file, CurrentLine then empty.
    bool ReadDataLine(std::istream& file);

    // The line most recently returned, as UTF-8 (a line that is not valid UTF-8 is read as
    // Windows-1252, the code page such files were written in).
    std::string CurrentLine;
    // Physical lines read over the whole run, both files, skipped lines included; never reset.
    // Single precision on purpose: the data-file error writes it in the signed form of a single,
    // as the program always has.
    float LineCount = 0;

private:
    // Kept between calls, with CurrentLine, so that reading a line allocates nothing once the
    // two have grown to the longest line.
    std::string m_buffer;
};

} // namespace data
