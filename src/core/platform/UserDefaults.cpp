#include "core/platform/UserDefaults.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/format/BinaryPlist.h"
#include "core/platform/DataFolders.h"
#include "core/platform/PropertyList.h"

namespace quillet {

namespace {

namespace fs = std::filesystem;

// --- The stored form: an XML property list whose top object is a dictionary. ---

Bytes encodeDomain(const Record& domain) {
    // Keys whose values have no property-list form are left out (setObject refuses them).
    auto copy = Record::make();
    for (const auto& [k, v] : domain.entries())
        if (isPropertyListValue(v)) copy->set(k, v);
    // An XML property list, which a person can read, compare and back up (the same keys and
    // types as the binary form the macOS release and older builds wrote).
    const std::optional<std::string> xml = encodeXmlPropertyList(Value::map(copy));
    return xml ? Bytes(xml->begin(), xml->end()) : Bytes{};
}

std::optional<RecordPtr> decodeDomain(const Bytes& bytes, std::string& error) {
    auto v = decodePropertyList(bytes, error);
    if (!v) return std::nullopt;
    // A valid property list may have a list or a scalar at the top, which cannot serve as a
    // domain.
    if (v->kind() != Value::Kind::Map) {
        error = "the top object is not a dictionary";
        return std::nullopt;
    }
    return v->asMap();
}

// --- Files. ---

std::string errnoText(const std::string& what, const std::string& path) {
    // Reads errno, so call it before any cleanup such as close or unlink that could overwrite the
    // value.
    return what + " " + path + ": " + std::strerror(errno);
}

// Writes `bytes` to `path` through a temporary file in the same folder, so that a crash
// leaves either the old file or the new one, never a part.
bool writeAtomically(const std::string& path, const Bytes& bytes, std::string& error) {
    fs::path target(path);
    // The folders made for the preferences are the user's alone (another user who could replace
    // the file could choose the document we open at start).
    if (target.has_parent_path() && !createMissingFolders(target.parent_path().string(), error)) return false;
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = errnoText("cannot create a temporary file for", path);
        return false;
    }
    std::string tmp(name.data());
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errnoText("cannot write", tmp);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = errnoText("cannot flush", tmp);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        error = errnoText("cannot replace", path);
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Numbers in a string, as the defaults store reads them: optional white space and sign, digits.
std::int64_t leadingInteger(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
    bool negative = false;
    // Digits must follow the sign directly: "-12abc" gives -12, but "- 12" gives 0.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::uint64_t n = 0;
    // The negative range reaches one further than the positive one, so the magnitude limit depends
    // on the sign.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        std::uint64_t digit = static_cast<std::uint64_t>(s[i] - '0');
        // Tests for overflow before multiplying. For "9223372036854775808", n is
        // 922337203685477580 at the last digit and (limit - 8) / 10 is 922337203685477579, so the
        // result is clamped to 9223372036854775807.
        if (n > (limit - digit) / 10) {
            n = limit;
            break;
        }
        n = n * 10 + digit;
    }
    // The magnitude of the smallest integer does not fit in int64, so it is returned directly
    // instead of being negated.
    if (negative)
        return n == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(n);
    return static_cast<std::int64_t>(n);
}

std::shared_ptr<UserDefaults>& standardSlot() {
    static std::shared_ptr<UserDefaults> slot;
    return slot;
}

}  // namespace

UserDefaults::UserDefaults() : persistent_(Record::make()), registered_(Record::make()) {}

UserDefaults::UserDefaults(std::string path)
    : path_(std::move(path)), persistent_(Record::make()), registered_(Record::make()) {
    load();
}

std::string UserDefaults::defaultPreferencesPath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        base = std::string(home) + "/.config";
    } else {
        // With no path the store still works, but only in memory.
        return {};
    }
    return (fs::path(base) / "quillet" / "preferences.plist").string();
}

UserDefaults& UserDefaults::standard() {
    auto& slot = standardSlot();
    if (!slot) slot = std::make_shared<UserDefaults>(defaultPreferencesPath());
    // The slot owns the store; a reference kept across setStandard may dangle.
    return *slot;
}

void UserDefaults::setStandard(std::shared_ptr<UserDefaults> defaults) {
    standardSlot() = std::move(defaults);
}

void UserDefaults::load() {
    if (path_.empty()) return;
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (fs::exists(path_, ec)) lastError_ = "cannot read " + path_;
        return;  // no file yet: nothing was set
    }
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    if (auto domain = decodeDomain(bytes, why)) {
        persistent_ = *domain;
        // A binary file (an older build's) is read once and replaced by its XML form.
        if (plist::isBinaryPlist(bytes)) {
            dirty_ = true;
            synchronize();
        }
        return;
    }
    // Keep the unreadable file for the user instead of writing over it later.
    // An earlier backup is kept too: the first free of .bak, .bak.1, .bak.2, ...
    std::string backup = path_ + ".bak";
    std::error_code ec;
    for (int n = 1; fs::exists(backup, ec) && n < 1000; ++n) backup = path_ + ".bak." + std::to_string(n);
    fs::rename(path_, backup, ec);
    if (ec) {
        lastError_ =
            "unreadable preferences " + path_ + " (" + why + "); cannot move it aside: " + ec.message();
        // Not moved aside: never write over it from this store.
        path_.clear();
        return;
    }
    backupPath_ = backup;
    lastError_ = "unreadable preferences " + path_ + " (" + why + "), kept as " + backup;
}

const Value& UserDefaults::objectForKey(std::string_view key) const {
    // A stored value wins whatever its kind: a stored string hides a registered number, and the
    // typed reads then parse that string.
    if (const Value* v = persistent_->find(key)) return *v;
    if (const Value* v = registered_->find(key)) return *v;
    return noneValue();
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    const Value& v = objectForKey(key);
    if (const std::string* s = v.asString()) return leadingInteger(*s);
    return v.toInt64();
}

std::int32_t UserDefaults::int32ForKey(std::string_view key) const {
    // Keeps the low 32 bits without clamping: 4294967297 reads as 1.
    return static_cast<std::int32_t>(integerForKey(key));
}

double UserDefaults::doubleForKey(std::string_view key) const {
    const Value& v = objectForKey(key);
    if (const std::string* s = v.asString()) {
        char* end = nullptr;
        // Text after the number is ignored, so "1.5pt" reads 1.5. strtod follows the C locale's
        // decimal separator.
        double d = std::strtod(s->c_str(), &end);
        return end == s->c_str() ? 0.0 : d;
    }
    return v.toDouble();
}

float UserDefaults::floatForKey(std::string_view key) const {
    return static_cast<float>(doubleForKey(key));
}

bool UserDefaults::boolForKey(std::string_view key) const {
    const Value& v = objectForKey(key);
    if (const std::string* s = v.asString()) {
        std::string t = *s;
        std::size_t i = t.find_first_not_of(" \t\n");
        t = i == std::string::npos ? std::string() : t.substr(i);
        // Only the first character counts for words: " yes" and "True" are true. Others go through
        // the number, so "no" and "0" are false and "12" is true.
        if (!t.empty() && (t[0] == 'Y' || t[0] == 'y' || t[0] == 'T' || t[0] == 't')) return true;
        return leadingInteger(t) != 0;
    }
    return v.toBool();
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    return objectForKey(key).stringValue();
}

std::shared_ptr<const Bytes> UserDefaults::dataForKey(std::string_view key) const {
    return objectForKey(key).asData();
}

std::optional<Date> UserDefaults::dateForKey(std::string_view key) const {
    // Returns a copy, so the result outlives later changes to the store.
    if (const Date* d = objectForKey(key).asDate()) return *d;
    return std::nullopt;
}

void UserDefaults::registerDefaults(const Record& defaults) {
    std::vector<std::string> changed;
    for (const auto& [k, v] : defaults.entries()) {
        // Copy the old answer: objectForKey returns a reference that the set below may invalidate.
        Value before = objectForKey(k);
        registered_->set(k, v);
        // A key the user has set still answers the stored value, so registering a new default for
        // it notifies nobody.
        if (!(objectForKey(k) == before)) changed.push_back(k);
    }
    // Notify after the loop, so that observers see the complete set of new defaults and not half
    // of it.
    for (const auto& k : changed) notify(k);
}

void UserDefaults::setObject(std::string_view key, Value value) {
    // Refused values change nothing: the old value stays and only lastError_ tells why.
    if (!value.isNone() && !isPropertyListValue(value)) {
        lastError_ = "a value of this kind cannot be kept in the preferences: " + std::string(key);
        return;
    }
    Value before = objectForKey(key);
    const Value* stored = persistent_->find(key);
    // Compares with the stored value, not the effective one. Setting 10 over a registered 10 is
    // therefore still stored, and it outlasts a later change of the default.
    if (value.isNone() ? stored == nullptr : (stored && *stored == value)) return;
    persistent_->set(key, std::move(value));
    dirty_ = true;
    synchronize();
    // Observers hear of the change even if the write failed, since the new value is already in
    // memory. Storing a value equal to the registered default changes no answer and notifies
    // nobody.
    if (!(objectForKey(key) == before)) notify(std::string(key));
}

bool UserDefaults::synchronize() {
    if (path_.empty()) dirty_ = false;  // kept in memory only
    if (!dirty_) return true;
    std::string error;
    // The whole domain is rewritten each time. On failure dirty_ stays set, so a later call tries
    // again.
    if (!writeAtomically(path_, encodeDomain(*persistent_), error)) {
        lastError_ = error;
        return false;
    }
    dirty_ = false;
    lastError_.clear();
    return true;
}

UserDefaults::ObserverId UserDefaults::addObserver(std::string key, Observer observer) {
    // Ids grow by one and are not handed out again, so notify() can recognise a removed observer
    // by its id.
    ObserverId id = nextObserver_++;
    observers_[std::move(key)].emplace_back(id, std::move(observer));
    return id;
}

void UserDefaults::removeObserver(ObserverId id) {
    for (auto it = observers_.begin(); it != observers_.end(); ++it) {
        auto& list = it->second;
        auto found = std::find_if(list.begin(), list.end(), [id](const auto& p) { return p.first == id; });
        if (found == list.end()) continue;
        list.erase(found);
        // Erasing the map entry invalidates the iterator, which is why the return follows before
        // the loop can advance it.
        if (list.empty()) observers_.erase(it);
        return;
    }
}

void UserDefaults::notify(const std::string& key) {
    auto it = observers_.find(key);
    if (it == observers_.end()) return;
    // Observers may add or remove observers while being called: work on a copy and skip the
    // ones removed in the meantime.
    auto calls = it->second;
    for (auto& [id, fn] : calls) {
        // Look the key up again each round, because the previous callback may have removed the
        // whole entry. Observers added during the round are not in the copy and wait for the next
        // change.
        auto cur = observers_.find(key);
        if (cur == observers_.end()) break;
        bool still = std::any_of(cur->second.begin(), cur->second.end(),
                                 [id = id](const auto& p) { return p.first == id; });
        if (still && fn) fn(key);
    }
}

}  // namespace quillet
