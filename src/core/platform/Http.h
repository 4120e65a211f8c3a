#pragma once

// One HTTP GET of an address: the status and body of the answer, or why there was none.
// Synchronous; an implementation may be used from any thread, one request per call.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "core/value/Value.h"

namespace quillet {

struct HttpResponse {
    // Empty when an answer arrived (whatever its status); otherwise why none did.
    std::string error;
    long status = 0;  // the HTTP status of the last answer (after redirects)
    Bytes body;

    bool answered() const { return error.empty(); }
    bool succeeded() const { return answered() && status >= 200 && status < 300; }
};

struct HttpOptions {
    double connectTimeoutSeconds = 10;
    double totalTimeoutSeconds = 10;  // the whole transfer, redirects included
    long maxRedirects = 5;
    std::size_t maxBodyBytes = std::size_t{1} << 20;  // a longer answer is abandoned
    std::string userAgent = "Quillet";
    bool useSystemProxy = true;  // tests talking to 127.0.0.1 turn it off
};

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // Fetches `url`; when `cancel` becomes true the transfer is abandoned soon after.
    virtual HttpResponse get(const std::string& url, const std::atomic<bool>* cancel = nullptr) = 0;
};

// The libcurl client: http and https only (redirects too), certificates checked.
std::shared_ptr<HttpClient> makeCurlHttpClient(HttpOptions options = {});

}  // namespace quillet
