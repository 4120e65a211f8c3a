/*
 * Exercises the reading of an update file into a release number and two optional addresses, the
 * test that decides whether a string is an acceptable web address, and the choice between built-in
 * update addresses and a user preference. The parsing tests build property lists in memory, as XML
 * text or through the binary writer, and pass their bytes to the parser, which returns an optional
 * and fills a reason string on refusal. The same address rule then shows up in both the parsed
 * file and the preference list, where bad entries are dropped rather than treated as errors.
 */
#include <gtest/gtest.h>

#include "core/format/BinaryPlist.h"
#include "core/platform/UserDefaults.h"
#include "core/update/UpdateInformation.h"
#include "core/update/UpdateSettings.h"

using namespace quillet;

namespace {

// The span borrows the string's storage, so a temporary argument is valid only until the end of
// the full expression that contains the call.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Entries are pasted in verbatim with no escaping, so callers must pass well-formed key and value
// elements.
std::string xmlDict(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries +
           "</dict>\n</plist>\n";
}

}  // namespace

TEST(UpdateInformation, ReadsTheThreeKeysOfXmlAndBinaryFiles) {
    // The unrelated key comes first and holds a nested array, so the parser has to step over a
    // whole container to reach the keys it wants.
    const std::string xml = xmlDict(
        "<key>Other</key><array><string>ignored</string></array>"
        "<key>LRA</key><integer>40100</integer>"
        "<key>GFU</key><string>https://dl.example.org/q-4.1.tar.gz</string>"
        "<key>DPU</key><string>http://www.example.org/downloads?app=quillet#top</string>");
    plist::Plist p;
    // References alternate key, value. "GFU" is left out and an unrelated real is added, so this
    // dictionary also covers a missing address and an ignored type.
    std::vector<plist::Ref> pairs = {p.addString("DPU"),  p.addString("https://example.org/d"),
                                     p.addString("LRA"),  p.addInt(-5),
                                     p.addString("Junk"), p.addReal(1.5)};
    p.setTop(p.addDict(pairs));
    const std::vector<std::uint8_t> binary = plist::writeBinaryPlist(p);

    std::string why;
    auto fromXml = parseUpdateInformation(bytesOf(xml), why);
    ASSERT_TRUE(fromXml) << why;
    EXPECT_EQ(*fromXml, (UpdateInformation{40100, "https://dl.example.org/q-4.1.tar.gz",
                                           "http://www.example.org/downloads?app=quillet#top"}));
    auto fromBinary = parseUpdateInformation(binary, why);
    ASSERT_TRUE(fromBinary) << why;
    EXPECT_EQ(*fromBinary, (UpdateInformation{-5, std::nullopt, "https://example.org/d"}));

    // Without "LRA" the file is still a good answer, with nothing to report.
    auto empty = parseUpdateInformation(bytesOf(xmlDict("")), why);
    ASSERT_TRUE(empty) << why;
    EXPECT_EQ(*empty, UpdateInformation{});
}

TEST(UpdateInformation, RefusesFilesThatAreNotAUsableDictionary) {
    // The reason is a fragment that must occur in the message, not the full text.
    struct Case {
        std::string body, reason;
    };
    // The two oversized integers fail at different stages: 18446744073709551615 is 2^64-1, which
    // is read as a property list but does not fit a signed 64-bit release, while the 23-digit
    // number already fails as a property list.
    const Case cases[] = {
        {"", "empty"},
        {"<html><body>Not found</body></html>", "not a property list"},
        {"bplist00\x01\x02", "not a property list"},
        {"<plist version=\"1.0\"><array><integer>40100</integer></array></plist>", "not a dictionary"},
        {"<plist version=\"1.0\"><string>LRA</string></plist>", "not a dictionary"},
        {xmlDict("<key>LRA</key><string>40100</string>"), "not an integer"},
        {xmlDict("<key>LRA</key><real>40100</real>"), "not an integer"},
        {xmlDict("<key>LRA</key><true/>"), "not an integer"},
        {xmlDict("<key>LRA</key><integer>18446744073709551615</integer>"), "64-bit"},
        {xmlDict("<key>LRA</key><integer>99999999999999999999999</integer>"), "not a property list"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case keeps an earlier message from satisfying the search below.
        std::string why;
        EXPECT_FALSE(parseUpdateInformation(bytesOf(c.body), why)) << c.body;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.body << " -> " << why;
    }
    // The extremes of a signed 64-bit integer are fine.
    std::string why;
    auto low = parseUpdateInformation(
        bytesOf(xmlDict("<key>LRA</key><integer>-9223372036854775808</integer>")), why);
    ASSERT_TRUE(low) << why;
    EXPECT_EQ(low->latestRelease, INT64_MIN);
}

TEST(UpdateInformation, OnlyWebAddressesAreKept) {
    struct Case {
        const char* address;
        bool kept;
    };
    // Accepted cases show that scheme and host may be in upper case and that a path is optional.
    // Ports 0, 99999 (above 65535) and an empty one after the colon are all refused, as are user
    // names before "@", backslashes, blanks, control characters and non-ASCII bytes.
    const Case cases[] = {
        {"https://example.org/", true},
        {"HTTP://Example.ORG:8080/a/b?c=d", true},
        {"https://[2001:db8::1]:443/x", true},
        {"http://127.0.0.1/mac/quillet.plist", true},
        {"https://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/q.tar.gz", false},
        {"mailto:someone@example.org", false},
        {"https://", false},
        {"https:///path", false},
        {"https://good.example@evil.example/", false},
        {"https://evil.example\\@good.example/", false},
        {" https://example.org/", false},
        {"https://exa mple.org/", false},
        {"https://example.org/\n", false},
        {"https://ex\xC3\xA4mple.org/", false},
        {"https://example.org:0/", false},
        {"https://example.org:99999/", false},
        {"https://example.org:/", false},
        {"https://[zz::1]/", false},
        {"https://-example.org/", false},
        {"example.org/update", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isWebAddress(c.address), c.kept) << c.address;
    // The address is 3020 characters long and otherwise well formed, so its length alone causes
    // the refusal.
    EXPECT_FALSE(isWebAddress("https://example.org/" + std::string(3000, 'a')));

    // In the file, a refused address reads as absent.
    std::string why;
    // One address has a refused scheme and the other is an integer. Neither fails the file, unlike
    // a wrongly typed "LRA", which rejects it whole.
    auto info = parseUpdateInformation(
        bytesOf(xmlDict("<key>GFU</key><string>file:///bin/sh</string><key>DPU</key><integer>3</integer>")),
        why);
    ASSERT_TRUE(info) << why;
    EXPECT_EQ(info->updateAddress, std::nullopt);
    EXPECT_EQ(info->downloadPageAddress, std::nullopt);
}

TEST(UpdateSettings, BuiltInAddressesAndThePreferenceThatReplacesThem) {
    // None until the build names its servers.
    UpdateAddresses builtIn = builtInUpdateAddresses();
    for (const auto& a : builtIn) {
        if (a.empty()) continue;
        EXPECT_TRUE(a.starts_with("https://")) << a;
        EXPECT_TRUE(a.ends_with("/mac/quillet.plist")) << a;
        EXPECT_TRUE(isWebAddress(a)) << a;
    }
    // An empty second slot is skipped because both slots may be empty and therefore equal.
    if (!builtIn[1].empty()) {
        EXPECT_NE(builtIn[0], builtIn[1]);
    }
    EXPECT_FALSE(hasUpdateAddress({}));
    // A single filled slot is enough, even the last one after three empty ones.
    EXPECT_TRUE(hasUpdateAddress({"", "", "", "http://h/4"}));

    struct Case {
        Value preference;
        UpdateAddresses expected;
    };
    auto list = [](std::vector<Value> items) { return Value::list(ValueList::make(std::move(items))); };
    // The built-in addresses stand in whenever the preference yields no usable entry: unset, not a
    // list, empty, or all refused. Usable entries are packed to the front in order, so items 0 and
    // 3 of the mixed list land in slots 0 and 1, and the fifth of five good addresses is dropped.
    const Case cases[] = {
        {Value(), builtIn},
        {Value::string("http://127.0.0.1:1/a"), builtIn},
        {list({}), builtIn},
        {list({Value::string("ftp://x/a"), Value::integer(3)}), builtIn},
        {list({Value::string("http://127.0.0.1:1/a"), Value::integer(3), Value::string("file:///x"),
               Value::string("https://b.example/p")}),
         {"http://127.0.0.1:1/a", "https://b.example/p", "", ""}},
        {list({Value::string("http://h/1"), Value::string("http://h/2"), Value::string("http://h/3"),
               Value::string("http://h/4"), Value::string("http://h/5")}),
         {"http://h/1", "http://h/2", "http://h/3", "http://h/4"}},
    };
    for (const auto& c : cases) {
        UserDefaults defaults;
        defaults.setObject(kUpdateAddressesPreference, c.preference);
        // With the update check not built in, the result must be the default value whatever the
        // preference holds.
        EXPECT_EQ(updateAddresses(defaults), updateCheckBuiltIn() ? c.expected : UpdateAddresses{});
    }
}
