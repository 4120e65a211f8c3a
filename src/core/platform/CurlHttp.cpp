/*
 * Fetches a URL over HTTP with libcurl, which is loaded at run time. curl() opens the library once
 * and hands out a table of its functions; CurlHttpClient::get() then runs one blocking transfer
 * through that table. During the transfer libcurl calls collect() for the body and progress() for
 * cancellation, both working on the Transfer that get() keeps on its stack. Failures come back as
 * text in the response's error.
 */
#include <curl/curl.h>
#include <dlfcn.h>

#include <cmath>
#include <mutex>

#include "core/platform/Http.h"

namespace quillet {

namespace {

// libcurl and the thirty libraries it pulls in are opened on the first transfer, not at start-up:
// loading them costs every process several milliseconds, and most never fetch anything.
struct Curl {
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
};

// F is deduced from the table's field, so the symbol is cast to exactly the type declared there.
template <class F>
bool bind(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(library, name));
    return f != nullptr;
}

// Null when libcurl cannot be opened.
const Curl* curl() {
    // A static initialiser runs once even when several threads arrive together, which also keeps
    // curl_global_init to a single call. A failure is remembered too: later calls return null
    // without trying again.
    static const Curl* loaded = []() -> const Curl* {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static Curl c;
        bool ok = bind(library, "curl_global_init", c.globalInit) &&
                  bind(library, "curl_easy_init", c.easyInit) &&
                  bind(library, "curl_easy_cleanup", c.easyCleanup) &&
                  bind(library, "curl_easy_setopt", c.easySetopt) &&
                  bind(library, "curl_easy_perform", c.easyPerform) &&
                  bind(library, "curl_easy_getinfo", c.easyGetinfo) &&
                  bind(library, "curl_easy_strerror", c.easyStrerror);
        if (!ok || c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
        return &c;
    }();
    return loaded;
}

// Rounds up and never gives 0, which libcurl reads as "no limit" or "use the default": 0.0004 s
// becomes 1 ms. The negated test also sends NaN to 1, and the cap of one day keeps the cast in
// range.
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
    // The body never exceeds the limit, so the subtraction cannot wrap, whereas adding n to the
    // size could. With a limit of 10 and 8 bytes held, a chunk of 3 is refused whole.
    if (n > t->limit - t->body.size()) {
        t->tooLarge = true;
        return 0;  // anything but n aborts the transfer
    }
    t->body.insert(t->body.end(), data, data + n);
    return n;
}

// A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which get() reports as
// "cancelled".
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->cancel && t->cancel->load() ? 1 : 0;
}

class CurlHttpClient : public HttpClient {
  public:
    explicit CurlHttpClient(HttpOptions options) : options_(std::move(options)) {}

    HttpResponse get(const std::string& url, const std::atomic<bool>* cancel) override {
        HttpResponse response;
        const Curl* api = curl();
        if (!api) {
            response.error = "cannot load libcurl";
            return response;
        }
        // The deleter frees the handle on each return path below.
        std::unique_ptr<CURL, void (*)(CURL*)> transferHandle(api->easyInit(), api->easyCleanup);
        if (!transferHandle) {
            response.error = "cannot start a transfer";
            return response;
        }
        CURL* h = transferHandle.get();
        Transfer transfer;
        transfer.limit = options_.maxBodyBytes;
        transfer.cancel = cancel;
        // Starts empty, so an empty text after a failure means libcurl wrote no details and the
        // general message is used.
        char errorText[CURL_ERROR_SIZE] = {};

        // Any option the library refuses leaves a transfer we did not ask for: give up instead.
        CURLcode set = CURLE_OK;
        // Keeps the first refusal and skips the options after it, so one check at the end covers
        // them all.
        auto opt = [&set, h, api](CURLoption option, auto value) {
            if (set == CURLE_OK) set = api->easySetopt(h, option, value);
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
        // Stops early when the server announces a size over the limit; collect() catches answers
        // that announce none.
        opt(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBodyBytes));
        opt(CURLOPT_WRITEFUNCTION, &collect);
        opt(CURLOPT_WRITEDATA, &transfer);
        // libcurl calls the progress function only when NOPROGRESS is off, so cancelling depends
        // on this line.
        opt(CURLOPT_NOPROGRESS, 0L);
        opt(CURLOPT_XFERINFOFUNCTION, &progress);
        opt(CURLOPT_XFERINFODATA, &transfer);
        if (!options_.useSystemProxy) opt(CURLOPT_PROXY, "");
        if (set != CURLE_OK) {
            response.error = api->easyStrerror(set);
            return response;
        }

        CURLcode result = api->easyPerform(h);
        if (result != CURLE_OK) {
            // tooLarge is checked first because an abort by collect() reaches us as a plain write
            // error.
            if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
                response.error =
                    "the answer is larger than " + std::to_string(options_.maxBodyBytes) + " bytes";
            else if (result == CURLE_ABORTED_BY_CALLBACK)
                response.error = "cancelled";
            else
                response.error = errorText[0] ? errorText : api->easyStrerror(result);
            return response;
        }
        // An HTTP error such as 404 is still a completed transfer: it comes back with its status
        // and body and no error text.
        api->easyGetinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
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
