/*
 * Pins the text shown for a release number and the warning shown for a document from a newer
 * release. The alert test runs once per answer against headless services, which record the alert
 * and the opened addresses instead of showing or launching anything.
 */
#include <gtest/gtest.h>

#include "core/platform/Alert.h"
#include "core/platform/Workspace.h"
#include "core/storage/AppSupport.h"

using namespace quillet;

TEST(ReleaseString, DisplayForms) {
    // From 10000 up the last two pairs of digits are the minor and patch numbers: 20701 splits
    // into 2, 07, 01 and gives 2.7.1, while a zero patch is dropped, as in 21200 -> 2.12. Four
    // digits split as 1, 1 and 2, with the last pair kept as written: 2410 -> 2.4.10 and 2000 ->
    // 2.0.00. The cases below 1000 give an empty string.
    const std::pair<std::int64_t, const char*> cases[] = {
        {40000, "4.0"},   {30300, "3.3"}, {30200, "3.2"},   {21200, "2.12"},  {21100, "2.11"},
        {20701, "2.7.1"}, {10000, "1.0"}, {100000, "10.0"}, {2410, "2.4.10"}, {2000, "2.0.00"},
        {999, ""},        {1, ""},        {12, ""},         {20000, "2.0"},   {1010101, "101.1.1"},
    };
    for (auto [release, expected] : cases)
        EXPECT_EQ(AppSupport::calcReleaseString(release), expected) << release;
}

TEST(NewerVersionAlert, TextsAndButtons) {
    // First and Second follow the order of the buttons, so First means download and Second means
    // cancel.
    for (AlertAnswer answer : {AlertAnswer::First, AlertAnswer::Second}) {
        HeadlessAlertPresenter alerts;
        HeadlessWorkspace workspace;
        alerts.defaultAnswer = answer;
        bool downloaded = AppSupport::sayFilecreatedWithANewerVersion(alerts, workspace);
        ASSERT_EQ(alerts.shown().size(), 1u);
        const auto& shown = alerts.shown()[0];
        EXPECT_FALSE(shown.asSheet);
        EXPECT_EQ(shown.alert.style, AlertStyle::Warning);
        EXPECT_EQ(shown.alert.buttons, (std::vector<std::string>{"Go to Download Last Version", "Cancel"}));
        EXPECT_EQ(
            shown.alert.messageText,
            "The document you requested to open was created with a more recent version of this application");
        EXPECT_EQ(
            shown.alert.informativeText,
            "To open this file you need a release of this application equal or successive to the one used "
            "to create this file.\n\nProbably you are using an outdated release.\nYou can download for free "
            "the last version of this application from our site");
        if (answer == AlertAnswer::First) {
            EXPECT_TRUE(downloaded);
            EXPECT_EQ(workspace.openedURLs, std::vector<std::string>{AppSupport::makerHomePage()});
        } else {
            EXPECT_FALSE(downloaded);
            EXPECT_TRUE(workspace.openedURLs.empty());
        }
    }
}
