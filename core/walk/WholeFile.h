#pragma once
// Reads a whole input the user names for the program to read: a file, a
// pipe or FIFO, or "-" for standard input, always to its end. An input
// longer than the limit is refused, never cut short.

#include <cstddef>
#include <string>

namespace counting {

struct WholeFile {
    bool ok = false;
    std::string bytes;
    std::string error; // why it could not be read, when !ok
    int errorCode = 0; // the system's error number, when one was the cause
    bool tooLong = false;
    bool folder = false;
};

// path "-" is standard input. A folder is refused.
WholeFile readWholeFile(const std::string &path, std::size_t maxBytes);

} // namespace counting
