/*
 * Serves canned HTTP answers from a background thread so that a client can be tested without a
 * real network. The constructor opens the socket and starts the thread; serve() accepts a
 * connection, handle() reads the request, records it, looks up the answer for its path and sends
 * it. The test thread sets answers with route() and reads the log with requests(), and one mutex
 * guards both. A pipe carries the stop signal: the waits for a connection, for request data and
 * between dripped bytes watch it too, so the destructor can end them.
 */
#pragma once

// A small HTTP server on 127.0.0.1 for the update tests: each path answers in a chosen way
// (a fixed answer, a redirect, silence, an endless or slow body). One connection at a time;
// every answer ends when it is complete or the client has gone.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillet::testing {

class TestHttpServer {
  public:
    // The defaults make a complete 200 answer with an empty body. extraHeaders goes out with Fixed
    // answers only, so setting it on another kind has no effect.
    struct Reply {
        enum class Kind { Fixed, Silent, Endless, Drip };
        Kind kind = Kind::Fixed;
        int status = 200;
        std::string extraHeaders;  // each line ending in \r\n
        std::string body;
        std::size_t endlessBytes = 0;  // Endless: how much to send at most
        bool sendLength = true;        // Endless: announce the length (else the close ends it)
        int dripMillis = 0;            // Drip: pause before each byte
    };
    static Reply ok(std::string body) {
        Reply r;
        r.body = std::move(body);
        return r;
    }
    // The body is HTML and not a plist, so a client that ignored the status would still find
    // nothing usable.
    static Reply status(int code) {
        Reply r = ok("<html>no</html>");
        r.status = code;
        return r;
    }
    // `location` goes out unchanged, so a test can name a path, a full address or another scheme.
    static Reply redirect(const std::string& location) {
        Reply r;
        r.status = 302;
        r.extraHeaders = "Location: " + location + "\r\n";
        return r;
    }
    static Reply silent() {
        Reply r;
        r.kind = Reply::Kind::Silent;
        return r;
    }
    static Reply endless(std::size_t bytes, bool sendLength) {
        Reply r;
        r.kind = Reply::Kind::Endless;
        r.endlessBytes = bytes;
        r.sendLength = sendLength;
        return r;
    }
    // The pause applies to each byte: 100 bytes at 40 ms take about 4 seconds.
    static Reply drip(std::string body, int millis) {
        Reply r = ok(std::move(body));
        r.kind = Reply::Kind::Drip;
        r.dripMillis = millis;
        return r;
    }

    struct Request {
        std::string path, userAgent;
    };

    // Asks for port 0, so the system picks a free one and servers can run side by side. If a step
    // fails the constructor returns early: port_ stays 0, no thread starts, and running() tells
    // the caller.
    TestHttpServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_, 16) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
            return;
        }
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, because the thread uses the descriptors set up above.
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: the byte in the pipe wakes the thread, the join waits until it has
    // finished, and then the descriptors it used are closed. Nothing reads that byte, so the pipe
    // stays readable and later polls see the stop too.
    ~TestHttpServer() {
        // The ! uses the result of write, since a cast to void alone doesn't quiet GCC's
        // unused-result warning.
        if (stop_[1] >= 0) (void)!::write(stop_[1], "x", 1);
        if (thread_.joinable()) thread_.join();
        for (int fd : {listen_, stop_[0], stop_[1]})
            if (fd >= 0) ::close(fd);
    }
    // The thread holds `this` and the destructor closes the descriptors, so a copy would close
    // them twice.
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    bool running() const { return port_ != 0; }
    // May be called while the server runs. It replaces an earlier answer for the path; a request
    // already being answered keeps its own copy.
    void route(const std::string& path, Reply reply) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(reply);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy, because the server thread may add to the list at any moment.
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // An address on which nothing listens: the connection is refused at once.
    static std::string refusedURL() {
        // Binding to port 0 yields a free port; the socket is closed without ever listening, so
        // nothing accepts there.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/mac/quillet.plist";
    }

  private:
    // Waits for `fd` to become readable or the server to stop; false on stop or time-out.
    bool waitReadable(int fd, int millis) {
        // Hang-up and error count as readable, so the caller goes on to recv and learns of the end
        // there. A stop wins even if data is waiting.
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        int n = ::poll(fds, 2, millis);
        return n > 0 && !(fds[1].revents & POLLIN) && (fds[0].revents & (POLLIN | POLLHUP | POLLERR));
    }
    bool stopped() {
        pollfd p{stop_[0], POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a client
    // that has gone into an error; otherwise SIGPIPE could end the test process.
    static bool sendAll(int fd, const char* data, std::size_t n) {
        while (n > 0) {
            ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            n -= static_cast<std::size_t>(sent);
        }
        return true;
    }
    static bool sendAll(int fd, const std::string& s) { return sendAll(fd, s.data(), s.size()); }

    void serve() {
        while (true) {
            pollfd fds[2] = {{listen_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
            int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            handle(fd);
            ::close(fd);
        }
    }

    void handle(int fd) {
        std::string head;
        char buf[4096];
        // Reads until the blank line that ends the headers or until 64 KiB have come, waiting up
        // to 5 seconds for each piece. A client that stalls or leaves before that gets no answer
        // and isn't recorded.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            if (!waitReadable(fd, 5000)) return;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            head.append(buf, static_cast<std::size_t>(n));
        }
        Request request;
        // In "GET /f HTTP/1.1" the spaces are at 3 and 6, so the path is the 6 - 3 - 1 = 2
        // characters from position 4.
        auto firstSpace = head.find(' ');
        auto secondSpace = head.find(' ', firstSpace + 1);
        if (firstSpace != std::string::npos && secondSpace != std::string::npos)
            request.path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        if (auto ua = head.find("\r\nUser-Agent: "); ua != std::string::npos) {
            // 14 is the length of the text searched for: line break, header name, colon and space.
            auto start = ua + 14;
            request.userAgent = head.substr(start, head.find("\r\n", start) - start);
        }
        Reply reply = status(404);
        {
            // The lock covers just the bookkeeping. The answer is copied out, so a slow or silent
            // one doesn't block route() or requests(). Recording comes before sending: a client
            // that has its answer is already in the list.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            if (auto it = routes_.find(request.path); it != routes_.end()) reply = it->second;
        }
        const std::string statusLine = "HTTP/1.1 " + std::to_string(reply.status) + " Answer\r\n";
        switch (reply.kind) {
            case Reply::Kind::Fixed:
                sendAll(fd, statusLine + "Content-Length: " + std::to_string(reply.body.size()) +
                                "\r\nConnection: close\r\n" + reply.extraHeaders + "\r\n" + reply.body);
                break;
            // Whatever else the client sends is thrown away, and the stop pipe still ends the
            // wait, which has no time limit.
            case Reply::Kind::Silent:
                // Holds the connection until the client gives up.
                while (waitReadable(fd, -1) && ::recv(fd, buf, sizeof buf, 0) > 0) {
                }
                break;
            case Reply::Kind::Endless: {
                std::string headers = statusLine + "Connection: close\r\n";
                if (reply.sendLength)
                    headers += "Content-Length: " + std::to_string(reply.endlessBytes) + "\r\n";
                if (!sendAll(fd, headers + "\r\n")) break;
                // Goes out in whole chunks: 50 << 20 is 52,428,800 bytes, exactly 800 chunks of
                // 65,536, so body and announced length agree. stopped() is asked before each
                // chunk, so a stop cuts the body short.
                const std::string chunk(65536, 'x');
                for (std::size_t sent = 0; sent < reply.endlessBytes && !stopped(); sent += chunk.size())
                    if (!sendAll(fd, chunk)) break;
                break;
            }
            case Reply::Kind::Drip:
                if (!sendAll(fd, statusLine + "Content-Length: " + std::to_string(reply.body.size()) +
                                     "\r\nConnection: close\r\n\r\n"))
                    break;
                for (char c : reply.body) {
                    // Waiting on the stop pipe doubles as the pause: 0 means the time has passed,
                    // anything else is a stop or an error and ends the body early.
                    pollfd p{stop_[0], POLLIN, 0};
                    if (::poll(&p, 1, reply.dripMillis) != 0 || !sendAll(fd, &c, 1)) break;
                }
                break;
        }
    }

    // -1 marks a descriptor that was not opened, which the destructor passes over.
    int listen_ = -1;
    // Read end first, write end second.
    int stop_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    // Mutable so that the const requests() can lock it.
    mutable std::mutex mutex_;
    std::map<std::string, Reply> routes_;
    std::vector<Request> requests_;
};

}  // namespace quillet::testing
