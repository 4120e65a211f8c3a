/*
 * Exercises the preferences store against real files and in memory. The fixture points
 * XDG_CONFIG_HOME at a folder of its own, so the default path lands there and the user's own
 * preferences are not touched. Most file tests write through one UserDefaults object and then
 * build another on the same path, since only the second shows what reached the disk. The tests
 * without the fixture cover conversions, observers and nested values. Two layers run through all
 * of this: registered defaults, which answer reads but are not saved, and stored values, which win
 * over them and are written as soon as they are set.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/platform/PropertyList.h"
#include "core/platform/UserDefaults.h"

using namespace quillet;
namespace fs = std::filesystem;

namespace {

// SetUp changes the environment of the whole process, so these tests must not run beside others in
// threads of one process. Separate processes are kept apart by the folder name.
class UserDefaultsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process number separates test runs going on at once, and the test name separates
        // tests within one run.
        dir_ = fs::temp_directory_path() / ("quillet-defaults-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder under the same name, and its preferences
        // would be read as this test's own.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The text is copied at once, because the pointer from getenv may no longer be valid after
        // the setenv that follows.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldXdg_ = old;
        ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (oldXdg_) {
            ::setenv("XDG_CONFIG_HOME", oldXdg_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        fs::remove_all(dir_);
    }
    std::string prefsPath() const { return (dir_ / "quillet" / "preferences.plist").string(); }

    fs::path dir_;
    // Empty means that the variable was not set at all. TearDown then unsets it, which is a
    // different state from setting it to an empty string.
    std::optional<std::string> oldXdg_;
};

// The integer is 0, which is also what an absent key reads as, so the string and the boolean are
// what prove that registered values answer.
RecordPtr someDefaults() {
    auto r = Record::make();
    r->set("StartupActionTag", Value::integer(0));
    r->set("tableFontFamily", Value::string("Lucida Grande"));
    r->set("notifyUpdate", Value::boolean(true));
    return r;
}

}  // namespace

TEST_F(UserDefaultsFile, PathFollowsXdgConfigHomeAndFallsBackToHome) {
    EXPECT_EQ(UserDefaults::defaultPreferencesPath(), prefsPath());
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);  // not absolute: ignored
    const char* home = std::getenv("HOME");
    // Has to stop the test here: building a std::string from a null pointer below would be
    // undefined.
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(UserDefaults::defaultPreferencesPath(),
              std::string(home) + "/.config/quillet/preferences.plist");
}

TEST_F(UserDefaultsFile, RegisteredDefaultsAnswerButAreNeverWritten) {
    {
        // The scope ends this object before the next one opens the same path, so what is read
        // afterwards can come from nowhere but the file.
        UserDefaults d(UserDefaults::defaultPreferencesPath());
        d.registerDefaults(*someDefaults());
        EXPECT_EQ(d.int32ForKey("StartupActionTag"), 0);
        EXPECT_EQ(d.stringForKey("tableFontFamily"), "Lucida Grande");
        EXPECT_TRUE(d.boolForKey("notifyUpdate"));
        EXPECT_FALSE(fs::exists(prefsPath())) << "registering writes nothing";

        d.setInteger("StartupActionTag", 3);
        // The half second is there to be lost: 12345.5 goes in, and the date read back from the
        // file is 12345.
        d.setDate("lastCheckDateForUpdate", Date{12345.5});
        d.setData("StartupSelectedDocBookmark", Bytes{1, 2, 3});
        // Checked while the object still exists, so the setters write at once and do not leave
        // saving to the destructor.
        EXPECT_TRUE(fs::exists(prefsPath()));
        EXPECT_EQ(d.lastError(), "");
    }
    UserDefaults again(prefsPath());
    EXPECT_EQ(again.int32ForKey("StartupActionTag"), 3);
    // Nothing is registered on this second object. A value found here would have to come from the
    // file, which must hold the three set keys and no others.
    EXPECT_TRUE(again.objectForKey("tableFontFamily").isNone()) << "the registered value was not stored";
    EXPECT_FALSE(again.persistentDomain()->contains("notifyUpdate"));
    ASSERT_TRUE(again.dateForKey("lastCheckDateForUpdate"));
    // An XML property list keeps a date to the second.
    EXPECT_EQ(again.dateForKey("lastCheckDateForUpdate")->seconds, 12345);
    ASSERT_TRUE(again.dataForKey("StartupSelectedDocBookmark"));
    // The parentheses around the braces are needed: the macro would otherwise split its arguments
    // at the commas of the list.
    EXPECT_EQ(*again.dataForKey("StartupSelectedDocBookmark"), (Bytes{1, 2, 3}));

    // Removal has to be saved like a change. The third object shows the key gone from the file
    // while the date beside it is still there.
    again.removeObjectForKey("StartupActionTag");
    UserDefaults third(prefsPath());
    EXPECT_TRUE(third.objectForKey("StartupActionTag").isNone());
    EXPECT_EQ(third.dateForKey("lastCheckDateForUpdate")->seconds, 12345);
    // No temporary files are left next to the preferences.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_ / "quillet")) ++files;
    // A count of 2 would mean that a save left a helper file behind.
    EXPECT_EQ(files, 1u);
}

TEST(UserDefaults, TypedReadsAndAbsentValues) {
    // Built without a path. The values set below are read back from this same object.
    UserDefaults d;
    // Strings, data and dates tell an absent key from a stored value. Integers and booleans do
    // not: a missing key reads as 0 or false, and a caller who must know the difference has to ask
    // objectForKey.
    EXPECT_EQ(d.stringForKey("StartupSelectedDocPath"), std::nullopt);
    EXPECT_EQ(d.dataForKey("StartupSelectedDocBookmark"), nullptr);
    EXPECT_EQ(d.dateForKey("lastCheckDateForUpdate"), std::nullopt);
    EXPECT_EQ(d.integerForKey("missing"), 0);
    EXPECT_FALSE(d.boolForKey("missing"));

    d.setString("StartupSelectedDocPath", "");
    EXPECT_EQ(d.stringForKey("StartupSelectedDocPath"), "") << "the empty string is not absent";
    d.setInteger("big", 4294967299LL);  // 2^32 + 3
    // The 32-bit read keeps the low 32 bits and does not clamp: 4294967299 is 2^32 + 3, so it
    // gives 3 and not 2147483647.
    EXPECT_EQ(d.int32ForKey("big"), 3);
    EXPECT_EQ(d.integerForKey("big"), 4294967299LL);
    d.setDouble("size", 12.75);
    // The fraction is dropped, not rounded: 12.75 gives 12, not 13.
    EXPECT_EQ(d.integerForKey("size"), 12);
    EXPECT_FLOAT_EQ(d.floatForKey("size"), 12.75f);
    // Text is read as a number as far as it goes: the leading space is skipped, -42 is taken, and
    // the x ends it without an error.
    d.setString("n", " -42x");
    EXPECT_EQ(d.integerForKey("n"), -42);
    d.setString("b", "YES");
    EXPECT_TRUE(d.boolForKey("b"));
    d.setString("b", "no");
    EXPECT_FALSE(d.boolForKey("b"));
    EXPECT_EQ(d.stringForKey("size"), std::nullopt) << "a number is not a string";
    d.setBool("flag", true);
    EXPECT_EQ(d.integerForKey("flag"), 1);
    d.setValueForKey(Value(), "flag");  // storing no value removes the key
    EXPECT_FALSE(d.persistentDomain()->contains("flag"));
    // The value comes first and the key second here, as in setValueForKey, the reverse of
    // setString and setInteger.
    d.setObjectForKey(Value::string("/tmp/x.quilx"), "StartupSelectedDocPath");
    EXPECT_EQ(d.stringForKey("StartupSelectedDocPath"), "/tmp/x.quilx");
}

TEST(UserDefaults, ObserversHearEveryChangeOfTheEffectiveValue) {
    UserDefaults d;
    std::vector<std::string> heard;
    // The observer reads the value back inside the call, so each entry also proves that the new
    // value was in force before observers were told.
    auto id = d.addObserver("tableSortCompare", [&](const std::string& k) {
        heard.push_back(k + "=" + std::to_string(d.integerForKey(k)));
    });
    // No call below touches "other". An entry without an equals sign would mean that observers
    // hear keys they did not ask for.
    d.addObserver("other", [&](const std::string& k) { heard.push_back(k); });

    auto reg = Record::make();
    reg->set("tableSortCompare", Value::integer(2));
    d.registerDefaults(*reg);  // none -> 2
    d.registerDefaults(*reg);  // unchanged: silent
    d.setInteger("tableSortCompare", 1);
    d.setInteger("tableSortCompare", 1);       // unchanged: silent
    d.setInteger("tableSortCompare", 2);       // 1 -> 2
    d.removeObjectForKey("tableSortCompare");  // back to the registered 2: no change
    // If the object merely pointed at this record, the old and the new value would both read 0 at
    // the next registration and nothing would be heard. The fourth expected entry rules that out.
    reg->set("tableSortCompare", Value::integer(0));
    d.registerDefaults(*reg);             // the registration changes the effective value
    d.setInteger("tableSortCompare", 0);  // stored 0, effective 0: no change
    EXPECT_EQ(heard, (std::vector<std::string>{"tableSortCompare=2", "tableSortCompare=1",
                                               "tableSortCompare=2", "tableSortCompare=0"}));

    d.removeObserver(id);
    // The effective value does change here, from 0 to 1, so a fifth entry would appear if the
    // observer were still attached.
    d.setInteger("tableSortCompare", 1);
    EXPECT_EQ(heard.size(), 4u);
}

TEST(UserDefaults, ObserverMayRemoveObserversWhileCalled) {
    UserDefaults d;
    int first = 0, second = 0;
    // Declared before the callbacks, which capture them by reference. The first callback is made
    // before b has its id but runs after, so it sees the final value.
    UserDefaults::ObserverId a = 0, b = 0;
    a = d.addObserver("k", [&](const std::string&) {
        ++first;
        // The callback removes itself and then goes on using its captures, so the function object
        // must stay alive until the call returns, even though it is no longer registered.
        d.removeObserver(a);
        d.removeObserver(b);
    });
    b = d.addObserver("k", [&](const std::string&) { ++second; });
    d.setInteger("k", 1);
    d.setInteger("k", 2);
    EXPECT_EQ(first, 1);
    // The second observer was registered when the notification began, yet must not be called. A
    // loop over a copied list therefore has to check that each entry is still registered before
    // calling it.
    EXPECT_EQ(second, 0);
}

TEST_F(UserDefaultsFile, CorruptFileIsKeptAsideAndReadAsEmpty) {
    fs::create_directories(dir_ / "quillet");
    {
        std::ofstream out(prefsPath(), std::ios::binary);
        // The first eight bytes are the mark of a binary property list and what follows is not
        // one, so the format is recognised and the decoding fails.
        out << "bplist00 this is not really one";
    }
    UserDefaults d(prefsPath());
    EXPECT_TRUE(d.persistentDomain()->entries().empty());
    EXPECT_EQ(d.backupPath(), prefsPath() + ".bak");
    EXPECT_NE(d.lastError(), "");
    ASSERT_TRUE(fs::exists(prefsPath() + ".bak"));
    std::ifstream kept(prefsPath() + ".bak");
    std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "bplist00 this is not really one");

    d.setInteger("StartupActionTag", 1);
    // A temporary object reads the file anew, showing that saving works again once the unreadable
    // file has been moved aside.
    EXPECT_EQ(UserDefaults(prefsPath()).int32ForKey("StartupActionTag"), 1);
    EXPECT_EQ(d.lastError(), "") << "the new file was written";
    EXPECT_TRUE(fs::exists(prefsPath() + ".bak")) << "the old one is still kept";

    { std::ofstream(prefsPath(), std::ios::binary) << "garbage again"; }
    UserDefaults second(prefsPath());
    // With .bak taken, the next free name gets a number, so the first unreadable file survives a
    // second failure.
    EXPECT_EQ(second.backupPath(), prefsPath() + ".bak.1") << "an earlier backup is not replaced";
}

TEST_F(UserDefaultsFile, WriteFailureIsReportedAndTheValueKept) {
    // The folder that should hold the preferences is a file.
    { std::ofstream(dir_ / "blocker") << "x"; }
    // A path below a regular file cannot be created whatever the permissions, so the write fails
    // even when the tests run as root.
    UserDefaults d((dir_ / "blocker" / "preferences.plist").string());
    d.setInteger("StartupActionTag", 2);
    // A failed write does not undo the change in memory: the running program keeps 2, and
    // synchronize goes on reporting failure.
    EXPECT_EQ(d.int32ForKey("StartupActionTag"), 2);
    EXPECT_NE(d.lastError(), "");
    EXPECT_FALSE(d.synchronize());
}

TEST(UserDefaults, NestedValuesRoundTripAndUnstorableKindsAreRefused) {
    auto dir = fs::temp_directory_path() / ("quillet-defaults-nested-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The folder is not created here, so the first save has to make it.
    auto path = (dir / "p.plist").string();
    {
        UserDefaults d(path);
        auto m = Record::make();
        m->set("r", Value::real(0.5));
        m->set("list", Value::list(ValueList::make({Value::integer(1), Value::string("two")})));
        d.setObject("map", Value::map(m));
        // A rectangle has no form in a property list. It is refused as a whole: the key stays
        // absent, the error is set, and the map stored just before must still be in the file.
        d.setObject("rect", Value::rect(Rect{1, 2, 3, 4}));
        EXPECT_TRUE(d.objectForKey("rect").isNone());
        EXPECT_NE(d.lastError(), "");
    }
    UserDefaults again(path);
    auto m = again.objectForKey("map").asMap();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->doubleForKey("r"), 0.5);
    ASSERT_TRUE(m->get("list").asList());
    EXPECT_EQ(m->get("list").asList()->items.at(1).stringValue(), "two");
    fs::remove_all(dir);
}

namespace {

// The preferences are a text file a person reads, compares and backs up: an XML property list of
// the same keys and types. A binary one, as older builds wrote it, is read once and replaced,
// and the file stays the user's alone.
TEST_F(UserDefaultsFile, TheFileIsAnXmlPropertyListAndABinaryOneIsReplacedOnce) {
    fs::create_directories(dir_ / "quillet");
    fs::permissions(dir_ / "quillet", fs::perms::owner_all);
    // One value of each storable scalar kind, chosen to survive the text form exactly: 12.5 has no
    // rounding, the date is a whole second, and the data includes the bytes 0 and 255.
    auto stored = Record::make();
    stored->set("StartupActionTag", Value::integer(3));
    stored->set("notifyUpdate", Value::boolean(false));
    stored->set("tableFontFamily", Value::string("Lucida Grande"));
    stored->set("tableFontSize", Value::real(12.5));
    stored->set("StartupSelectedDocBookmark", Value::data(Bytes{0, 1, 2, 255}));
    stored->set("lastCheckDateForUpdate", Value::date(757382400));
    {
        const std::optional<Bytes> binary = encodePropertyList(Value::map(stored));
        ASSERT_TRUE(binary);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its permissions are set and it is read.
        std::ofstream(prefsPath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(binary->data()),
                   static_cast<std::streamsize>(binary->size()));
        fs::permissions(prefsPath(), fs::perms::owner_read | fs::perms::owner_write);
    }
    auto contents = [this] {
        std::ifstream in(prefsPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    {
        // No setter is called in this scope: opening the binary file is enough to have it replaced
        // by XML.
        UserDefaults d(prefsPath());
        EXPECT_EQ(d.integerForKey("StartupActionTag"), 3);
        EXPECT_TRUE(d.lastError().empty()) << d.lastError();
    }
    const std::string xml = contents();
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u) << xml.substr(0, 40);
    EXPECT_NE(xml.find("<key>tableFontFamily</key>"), std::string::npos);
    EXPECT_NE(xml.find("<integer>3</integer>"), std::string::npos);
    EXPECT_NE(xml.find("<false/>"), std::string::npos);
    // The same keys with the same types, read back.
    UserDefaults again(prefsPath());
    for (const auto& [key, value] : stored->entries()) {
        SCOPED_TRACE(key);
        const Value read = again.objectForKey(key);
        EXPECT_EQ(read.kind(), value.kind());
        EXPECT_EQ(read, value);
    }
    // Already XML: read as it is, not written again.
    const auto stamp = fs::last_write_time(prefsPath());
    // The inode is compared as well as the time, because a file replaced within the resolution of
    // the clock would keep its time stamp but not its inode.
    struct stat before {};
    ASSERT_EQ(::stat(prefsPath().c_str(), &before), 0);
    UserDefaults third(prefsPath());
    struct stat after {};
    ASSERT_EQ(::stat(prefsPath().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(fs::last_write_time(prefsPath()), stamp);
    EXPECT_EQ(contents(), xml);
    // Private: the file and its folder.
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::status(dir_ / "quillet").permissions() & fs::perms::all, fs::perms::owner_all);
    // A change is written as XML too.
    third.setInteger("StartupActionTag", 1);
    EXPECT_NE(contents().find("<integer>1</integer>"), std::string::npos);
}

// Under umask 000 the folders made for the preferences are still the user's alone: another user
// able to replace the file could choose the document opened at start.
TEST_F(UserDefaultsFile, FoldersMadeForThePreferencesArePrivateWhateverTheUmask) {
    const fs::path config = dir_ / "home" / ".config";
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // With a umask of 0 nothing is masked out, so a folder made with the usual 0777 would be open
    // to everyone. The umask belongs to the whole process.
    const mode_t old = ::umask(0);
    UserDefaults d((config / "quillet" / "preferences.plist").string());
    d.setInteger("StartupActionTag", 2);
    // The result is kept and asserted later: a failing ASSERT returns from the test at once, and
    // the umask must be restored before that.
    const bool written = d.synchronize();
    ::umask(old);
    ASSERT_TRUE(written) << d.lastError();
    for (const fs::path& folder : {dir_ / "home", config, config / "quillet"}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    // A folder that was there already keeps its permissions.
    EXPECT_EQ(fs::status(dir_).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec);
}

}  // namespace
