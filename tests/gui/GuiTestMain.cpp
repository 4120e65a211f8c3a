// One QApplication for every GUI test, on the offscreen platform unless the caller chose another.

#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

#include "tests/PrivateUserFolders.h"

// Qt, fontconfig and the offscreen platform keep caches for the life of the process, which the
// leak checker would report; AddressSanitizer reads this before main.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows note opened files in the desktop's recent files, journal unsaved edits, keep
    // backups and selections, and read and write the preferences: the user's own stay out of it
    // (and tests running side by side do not change one another's table font). The program fails
    // when a test wrote into HOME itself.
    quillet::testing::PrivateUserFolders folders;
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return folders.checked(result);
}
