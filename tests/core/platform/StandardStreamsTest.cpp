/*
 * Checks output to paths of different kinds, reading of standard input, and a stream buffer that
 * remembers write errors. The tests use real descriptors, pipes, sockets and the Linux devices
 * /dev/null and /dev/full, so errors come from the kernel and not from a fake. Where one end of a
 * pipe or socket could block the other, a helper thread serves it and is joined before its results
 * are read.
 */
#include "core/platform/StandardStreams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace quillet;
namespace fs = std::filesystem;

namespace {

class StandardStreams : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quillet-streams-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Only a view: the string must outlive the span. A temporary passed straight into a call lives
// until that call's full expression ends, but the span must not be stored beyond it.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST_F(StandardStreams, NamesOfTheProcesssOwnDescriptors) {
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string n = std::to_string(fd);
    // A link of the test's own that leads to /dev/stdout, to show that links are followed until a
    // descriptor is found.
    fs::create_symlink("/dev/stdout", dir / "out-link");
    struct Case {
        std::string path;
        // Empty where the path names no descriptor of this process. /dev/null is such a path even
        // though fd is open on it: the device is named, not the descriptor. "1x" must not be read
        // as 1.
        std::optional<int> fd;
    } cases[] = {
        {"/dev/stdout", 1},
        {"/dev/stderr", 2},
        {"/dev//stdout", 1},
        {"/dev/fd/" + n, fd},
        {"/proc/self/fd/" + n, fd},
        {"/proc/" + std::to_string(::getpid()) + "/fd/" + n, fd},
        {(dir / "out-link").string(), 1},
        {"/dev/fd/999", std::nullopt},  // not open
        {"/dev/fd/1x", std::nullopt},
        {"/dev/null", std::nullopt},
        {(dir / "file").string(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(descriptorNamedBy(c.path), c.fd) << c.path;
    ::close(fd);
}

TEST_F(StandardStreams, OutputFilesAreWrittenAsTheirKindNeeds) {
    // A regular file is replaced whole (a new inode); a descriptor of ours is appended to.
    std::ofstream(dir / "log") << "keep\n";
    // O_APPEND puts the write after "keep"; without it this fresh descriptor would start at offset
    // 0 and overwrite the line.
    const int fd = ::open((dir / "log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_TRUE(writeOutputFile("/dev/fd/" + std::to_string(fd), bytesOf("more\n")));
    ::close(fd);
    std::ifstream log(dir / "log");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), "keep\nmore\n");
    struct stat before {
    }, after{};
    ::stat((dir / "log").c_str(), &before);
    ASSERT_TRUE(writeOutputFile((dir / "log").string(), bytesOf("new\n")));
    ::stat((dir / "log").c_str(), &after);
    std::ifstream replaced(dir / "log");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(replaced), {}), "new\n");
    EXPECT_NE(after.st_ino, before.st_ino) << "a regular file is replaced by a rename";

    // A socket is connected to and written.
    const fs::path socketPath = dir / "s";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds, and the address was zeroed, so the path
    // stays terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the thread does, so the connection can wait in the backlog even if
    // accept has not been reached yet.
    ASSERT_EQ(::listen(listener, 1), 0);
    std::string got;
    std::thread reader([&] {
        const int c = ::accept(listener, nullptr, nullptr);
        char buf[64];
        // Reads until the other side closes, so the loop ends only once writeOutputFile has let go
        // of its connection.
        for (ssize_t r; (r = ::read(c, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(r));
        ::close(c);
    });
    const AtomicWriteResult sent = writeOutputFile(socketPath.string(), bytesOf("to the socket"));
    // The thread fills got, so it has to be finished before the string is compared.
    reader.join();
    ::close(listener);
    EXPECT_TRUE(sent) << sent.error;
    EXPECT_EQ(got, "to the socket");
    // The socket's file stays on disk after its listener is closed, so the path can still be
    // judged by its kind.
    EXPECT_TRUE(isStreamOutput(socketPath.string()));

    // A folder is refused; a full device says so.
    EXPECT_EQ(writeOutputFile(dir.string(), bytesOf("x")).failure, WriteFailure::NotAFile);
    // Linux fails every write to /dev/full with ENOSPC, which gives a full disk without filling
    // one.
    const AtomicWriteResult full = writeOutputFile("/dev/full", bytesOf("x"));
    EXPECT_EQ(full.failure, WriteFailure::DiskFull);
    EXPECT_NE(full.error.find("cannot write \"/dev/full\""), std::string::npos) << full.error;
    EXPECT_FALSE(isStreamOutput((dir / "log").string()));
    EXPECT_FALSE(isStreamOutput((dir / "none").string()));
}

TEST_F(StandardStreams, StandardInputIsReadWholeUpToItsLimit) {
    // Keeps the real standard input open under another number, since the helper puts a pipe in its
    // place for each call.
    const int saved = ::dup(STDIN_FILENO);
    auto readThrough = [&](const std::string& input, std::int64_t limit, Bytes& out, std::string& error) {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        // A pipe holds far less than 300 KiB by default, so writing from this thread would block
        // before the reading began. The writer closes its end when done, which is what gives the
        // reader its end of file.
        std::thread writer([&] {
            for (std::size_t done = 0; done < input.size();) {
                const ssize_t n =
                    ::write(ends[1], input.data() + done, std::min<std::size_t>(4096, input.size() - done));
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(ends[1]);
        });
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        const bool ok = readStandardInput(out, error, limit);
        ::dup2(saved, STDIN_FILENO);  // the writer sees the reader gone
        writer.join();
        return ok;
    };
    const std::string big(300 * 1024, 'x');
    Bytes out;
    std::string error;
    // The limit is inclusive: 307200 bytes pass with a limit of 307200. With 307199 the read fails
    // and leaves out empty, not cut short.
    EXPECT_TRUE(readThrough(big, big.size(), out, error)) << error;
    EXPECT_EQ(out.size(), big.size());
    EXPECT_FALSE(readThrough(big, big.size() - 1, out, error));
    EXPECT_TRUE(out.empty());
    EXPECT_NE(error.find("standard input holds more than"), std::string::npos) << error;
    EXPECT_TRUE(readThrough("", 10, out, error));
    EXPECT_TRUE(out.empty());
    ::close(saved);
}

TEST_F(StandardStreams, TheCheckedBufferKeepsTheFirstFailure) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    CheckedOutputBuffer buffer(full);
    std::ostream out(&buffer);
    out << "small";
    EXPECT_EQ(buffer.error(), 0);  // still buffered
    // 200 KiB is more than the buffer keeps back, so it has to write and meets the error here;
    // finish() must then report that same error again.
    out << std::string(200 * 1024, 'x');
    EXPECT_EQ(buffer.error(), ENOSPC);
    EXPECT_EQ(buffer.finish(), ENOSPC);

    const fs::path file = dir / "out";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    CheckedOutputBuffer good(fd);
    std::ostream to(&good);
    to << "line\n" << std::string(100 * 1024, 'y');
    // finish() writes what is still buffered, so the size is looked at only afterwards: 5 bytes
    // for "line\n" and 102400 more make 102405.
    EXPECT_EQ(good.finish(), 0);
    EXPECT_EQ(fs::file_size(file), 5u + 100 * 1024);
}

}  // namespace
