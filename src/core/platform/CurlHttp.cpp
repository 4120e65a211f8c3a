#include <curl/curl.h>

#include <cmath>
#include <mutex>

#include "core/platform/Http.h"

namespace quillet {

namespace {

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long milliseconds(double seconds) {
    if (!(seconds > 0)) return 1;
    double ms = std::ceil(seconds * 1000);
    return ms > 86'400'000 ? 86'400'000 : static_cast<long>(ms);
}

struct Transfer {
    Bytes body;
    std::size_t limit = 0;
    bool tooLarge = false;
    const std::atomic<bool>* cancel = nullptr;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (n > t->limit - t->body.size()) {
        t->tooLarge = true;
        return 0;  // anything but n aborts the transfer
    }
    t->body.insert(t->body.end(), data, data + n);
    return n;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->cancel && t->cancel->load() ? 1 : 0;
}

class CurlHttpClient : public HttpClient {
  public:
    explicit CurlHttpClient(HttpOptions options) : options_(std::move(options)) { initialiseCurlOnce(); }

    HttpResponse get(const std::string& url, const std::atomic<bool>* cancel) override {
        HttpResponse response;
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
        if (!curl) {
            response.error = "cannot start a transfer";
            return response;
        }
        CURL* h = curl.get();
        Transfer transfer;
        transfer.limit = options_.maxBodyBytes;
        transfer.cancel = cancel;
        char errorText[CURL_ERROR_SIZE] = {};

        // Any option the library refuses leaves a transfer we did not ask for: give up instead.
        CURLcode set = CURLE_OK;
        auto opt = [&set, h](CURLoption option, auto value) {
            if (set == CURLE_OK) set = curl_easy_setopt(h, option, value);
        };
        opt(CURLOPT_URL, url.c_str());
        opt(CURLOPT_ERRORBUFFER, errorText);
        opt(CURLOPT_NOSIGNAL, 1L);  // several threads may fetch; no SIGALRM for name look-ups
        opt(CURLOPT_PROTOCOLS_STR, "http,https");
        opt(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        opt(CURLOPT_FOLLOWLOCATION, 1L);
        opt(CURLOPT_MAXREDIRS, options_.maxRedirects);
        opt(CURLOPT_CONNECTTIMEOUT_MS, milliseconds(options_.connectTimeoutSeconds));
        opt(CURLOPT_TIMEOUT_MS, milliseconds(options_.totalTimeoutSeconds));
        opt(CURLOPT_SSL_VERIFYPEER, 1L);
        opt(CURLOPT_SSL_VERIFYHOST, 2L);
        opt(CURLOPT_USERAGENT, options_.userAgent.c_str());
        opt(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBodyBytes));
        opt(CURLOPT_WRITEFUNCTION, &collect);
        opt(CURLOPT_WRITEDATA, &transfer);
        opt(CURLOPT_NOPROGRESS, 0L);
        opt(CURLOPT_XFERINFOFUNCTION, &progress);
        opt(CURLOPT_XFERINFODATA, &transfer);
        if (!options_.useSystemProxy) opt(CURLOPT_PROXY, "");
        if (set != CURLE_OK) {
            response.error = curl_easy_strerror(set);
            return response;
        }

        CURLcode result = curl_easy_perform(h);
        if (result != CURLE_OK) {
            if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
                response.error =
                    "the answer is larger than " + std::to_string(options_.maxBodyBytes) + " bytes";
            else if (result == CURLE_ABORTED_BY_CALLBACK)
                response.error = "cancelled";
            else
                response.error = errorText[0] ? errorText : curl_easy_strerror(result);
            return response;
        }
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
        response.body = std::move(transfer.body);
        return response;
    }

  private:
    HttpOptions options_;
};

}  // namespace

std::shared_ptr<HttpClient> makeCurlHttpClient(HttpOptions options) {
    return std::make_shared<CurlHttpClient>(std::move(options));
}

}  // namespace quillet
