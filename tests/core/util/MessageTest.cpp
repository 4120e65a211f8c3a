/*
 * Checks how message templates turn into English text. The first test runs a table of messages
 * through toEnglish, covering numbered arguments, plural counts and plain text; the second hands a
 * plural message to an alert and looks at both the English text and the template kept beside it.
 */
#include "core/util/Message.h"

#include <gtest/gtest.h>

#include "core/platform/Alert.h"

namespace quillet {
namespace {

TEST(MessageTest, EnglishPutsArgumentsAndCountInPlace) {
    struct Case {
        Message message;
        std::string english;
    };
    // Only a count of 1 picks the singular form: 3 and 0 both take the plural, so 0 gives "0 notes
    // in Work".
    const Case cases[] = {
        {translatable("Alert", "Delete selected note?\n\"%1\"").arg("Plan"),
         "Delete selected note?\n\"Plan\""},
        {translatable("Alert", "%2 before %1").arg("a").arg("b"), "b before a"},
        // An argument's own percent signs are not read again.
        {translatable("Alert", "%1 and %2").arg("%2").arg("x"), "%2 and x"},
        // A sequence without an argument stays as written.
        {translatable("Alert", "100% sure, %3").arg("a"), "100% sure, %3"},
        {translatablePlural("Alert", "Delete the %n selected notes", "Delete the selected note", 3),
         "Delete the 3 selected notes"},
        {translatablePlural("Alert", "Delete the %n selected notes", "Delete the selected note", 1),
         "Delete the selected note"},
        {translatablePlural("Alert", "%n notes in %1", "%n note in %1", 0).arg("Work"), "0 notes in Work"},
        {plainText("as %1 it is"), "as %1 it is"},
    };
    for (const auto& c : cases) EXPECT_EQ(toEnglish(c.message), c.english) << c.message.source;
}

TEST(MessageTest, AlertKeepsTheCatalogMessageBesideItsEnglishText) {
    AlertRequest alert;
    alert.setMessage(
        translatablePlural("Alert", "Delete the %n selected notes", "Delete the selected note", 2));
    EXPECT_EQ(alert.messageText, "Delete the 2 selected notes");
    ASSERT_TRUE(alert.message.isTranslatable());
    EXPECT_STREQ(alert.message.source, "Delete the %n selected notes");
    EXPECT_EQ(alert.message.count, 2);
    // The informative text was not set here, so it has no catalogue entry behind it.
    EXPECT_FALSE(alert.informative.isTranslatable());
}

}  // namespace
}  // namespace quillet
