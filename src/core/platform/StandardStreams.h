#pragma once

// Standard input and output as a command-line tool uses them, and output files that are not
// regular files: every write is checked, a closed pipe ends the process as a pipeline expects,
// and a device, a pipe or a socket is written to in place instead of being replaced.

#include <cstdint>
#include <optional>
#include <span>
#include <streambuf>
#include <string>

#include "core/platform/AtomicFile.h"
#include "core/value/Value.h"

namespace quillet {

// A stream buffer over a descriptor (standard output) whose every write is checked. The first
// failure is kept and later output dropped, so that the caller reports it once, at the end. A
// write to a pipe whose reader has gone (EPIPE) ends the process by SIGPIPE, whatever the
// signal's disposition was: the program ends quietly and its parent sees why, as with git.
class CheckedOutputBuffer : public std::streambuf {
  public:
    explicit CheckedOutputBuffer(int descriptor);
    ~CheckedOutputBuffer() override;
    CheckedOutputBuffer(const CheckedOutputBuffer&) = delete;
    CheckedOutputBuffer& operator=(const CheckedOutputBuffer&) = delete;

    // Writes out what is buffered, then closes the descriptor (a file system may report a
    // failed write only then). Answers the first error (errno) of any write or of the close;
    // 0 when everything reached its place.
    int finish();
    int error() const { return error_; }

  protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

  private:
    bool flushBuffer();
    void writeOut(const char* data, std::size_t size);

    int descriptor_;
    int error_ = 0;
    bool finished_ = false;
    char buffer_[64 * 1024];
};

// Ends the process by SIGPIPE (a write found the reader of its pipe gone).
[[noreturn]] void endByBrokenPipe();

// The descriptor a path names when it is one of this process's own open descriptors:
// /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N (also through links to them). Writing
// there must go to the descriptor itself, which keeps its offset and its append mode; opening
// the name again would start a new file description (and truncate a log it was appended to).
std::optional<int> descriptorNamedBy(const std::string& path);

// Reads standard input to its end; false with `error` set when it fails or holds more than
// `maxSize` bytes (nothing beyond that is kept).
bool readStandardInput(Bytes& out, std::string& error, std::int64_t maxSize);

// Writes an output file the way its kind needs: a regular file, or a name not taken yet, is
// replaced atomically (writeFileAtomically with `options`); a descriptor of this process's
// own (descriptorNamedBy), a character device, a FIFO or a socket is written to directly, in
// order after what it holds (a terminal, a pipe, a log opened for appending). A folder is
// refused. Errors name the file.
AtomicWriteResult writeOutputFile(const std::string& path, std::span<const std::uint8_t> bytes,
                                  const AtomicWriteOptions& options = {});

// Whether `path` names something that writeOutputFile writes to directly (not a regular file
// and not a free name).
bool isStreamOutput(const std::string& path);

}  // namespace quillet
