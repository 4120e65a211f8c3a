// One QApplication for every GUI test, on the offscreen platform unless the caller chose another.

#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

// Qt, fontconfig and the offscreen platform keep caches for the life of the process, which the
// leak checker would report; AddressSanitizer reads this before main.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
