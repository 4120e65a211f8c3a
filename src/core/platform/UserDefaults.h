#pragma once

// The user's preferences: values read by key from two domains, the persistent one (what the
// user set, kept in an XML property-list file a person can read; a binary one, as older builds
// wrote it, is read once and replaced by its XML form) and the registration domain (the defaults registered
// at every start, never written anywhere). A key the user never set answers its registered value.
//
// Every change is written at once, atomically (temporary file in the same folder, flushed to
// disk, then renamed over the old file). A preferences file that cannot be read as a
// property-list dictionary is not overwritten: it is moved aside to "<file>.bak" (or .bak.1,
// .bak.2, ... when that exists) and the store starts empty.
//
// Observers are keyed by key and called after the effective value of their key changed, by a
// set, a removal, or a registration that changes what the key answers.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/Value.h"

namespace quillet {

class UserDefaults {
  public:
    using ObserverId = std::uint64_t;
    using Observer = std::function<void(const std::string& key)>;

    // A store kept in memory only (tests, tools that must not touch the user's preferences).
    UserDefaults();
    // A store whose persistent domain lives in `path`; read now when the file exists.
    explicit UserDefaults(std::string path);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // "$XDG_CONFIG_HOME/quillet/preferences.plist", with ~/.config when XDG_CONFIG_HOME is unset
    // or not absolute. Empty when neither it nor HOME is known.
    static std::string defaultPreferencesPath();

    // The process's store: by default the persistent store at defaultPreferencesPath(), made on
    // first use. setStandard replaces it (null goes back to the default on next use).
    static UserDefaults& standard();
    static void setStandard(std::shared_ptr<UserDefaults> defaults);

    // Adds the entries to the registration domain (replacing earlier registrations of the same
    // keys). Nothing is written to the stored preferences.
    void registerDefaults(const Record& defaults);

    // The effective value: the persistent domain's, else the registered one, else none. The
    // reference stays valid until the next change of the store.
    const Value& objectForKey(std::string_view key) const;
    const Value& valueForKey(std::string_view key) const { return objectForKey(key); }

    // Typed reads. Numbers answer the numeric reads (booleans as 1 or 0); a string answers them
    // with its leading number ("12", "YES" for booleans). Anything else, or absent, reads 0/false.
    std::int64_t integerForKey(std::string_view key) const;
    std::int32_t int32ForKey(std::string_view key) const;  // the integer value cut to 32 bits
    double doubleForKey(std::string_view key) const;
    float floatForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    // These answer none for an absent key and for a value of another kind.
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::shared_ptr<const Bytes> dataForKey(std::string_view key) const;
    std::optional<Date> dateForKey(std::string_view key) const;

    // Stores a value in the persistent domain; none removes the key.
    void setObject(std::string_view key, Value value);
    void setInteger(std::string_view key, std::int64_t v) { setObject(key, Value::integer(v)); }
    void setBool(std::string_view key, bool v) { setObject(key, Value::boolean(v)); }
    void setDouble(std::string_view key, double v) { setObject(key, Value::real(v)); }
    void setString(std::string_view key, std::string v) { setObject(key, Value::string(std::move(v))); }
    void setData(std::string_view key, Bytes v) { setObject(key, Value::data(std::move(v))); }
    void setDate(std::string_view key, Date d) { setObject(key, Value::date(d.seconds)); }
    void removeObjectForKey(std::string_view key) { setObject(key, Value()); }
    // The same, in the argument order of setValue:forKey: and setObject:forKey:.
    void setValueForKey(Value value, std::string_view key) { setObject(key, std::move(value)); }
    void setObjectForKey(Value value, std::string_view key) { setObject(key, std::move(value)); }

    // The values the preferences window's revert returns to (the shared defaults controller's
    // initial values). Kept apart from both domains; nothing is written.
    void setInitialValues(const Record& values) { initial_ = values.shallowCopy(); }
    RecordPtr initialValues() const { return initial_->shallowCopy(); }

    // A copy of each domain.
    RecordPtr persistentDomain() const { return persistent_->shallowCopy(); }
    RecordPtr registrationDomain() const { return registered_->shallowCopy(); }

    ObserverId addObserver(std::string key, Observer observer);
    void removeObserver(ObserverId id);

    // Writes the persistent domain when it has unwritten changes. False when writing failed
    // (the change stays in memory and the next change tries again); see lastError().
    bool synchronize();
    const std::string& path() const { return path_; }
    // Why the last read or write went wrong ("" when it did not, or a later write succeeded).
    const std::string& lastError() const { return lastError_; }
    // Where an unreadable preferences file was moved ("" when none was).
    const std::string& backupPath() const { return backupPath_; }

  private:
    void load();
    void notify(const std::string& key);

    std::string path_;
    RecordPtr persistent_;
    RecordPtr registered_;
    RecordPtr initial_ = Record::make();
    bool dirty_ = false;
    std::string lastError_;
    std::string backupPath_;
    std::map<std::string, std::vector<std::pair<ObserverId, Observer>>, std::less<>> observers_;
    ObserverId nextObserver_ = 1;
};

}  // namespace quillet
