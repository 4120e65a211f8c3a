// The core tests' main: every test runs with a HOME and XDG folders of its own (see
// PrivateUserFolders), and the program fails when one wrote into HOME itself.

#include <gtest/gtest.h>

#include "tests/PrivateUserFolders.h"

int main(int argc, char** argv) {
    quillet::testing::PrivateUserFolders folders;
    ::testing::InitGoogleTest(&argc, argv);
    return folders.checked(RUN_ALL_TESTS());
}
