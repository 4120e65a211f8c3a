/*
 * Drives AppController through headless services and checks what reaches the disk and what the
 * workspace is asked to open. The fixture builds a throwaway tree with a resources folder holding
 * the bundled guide and a support folder that receives the installed copy. Each guide test
 * arranges those folders, calls openUserGuide and then reads both the files and the recorded
 * opens. The last test needs no files: it covers the support links, their encoding and the texts
 * of the about box.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "core/app/AppController.h"
#include "core/app/DocumentController.h"
#include "core/app/UserGuide.h"
#include "core/platform/MainQueue.h"
#include "core/platform/UserDefaults.h"
#include "core/storage/AppSupport.h"

using namespace quillet;
namespace fs = std::filesystem;

namespace {

// A file that can't be opened yields an empty string, so a missing copy shows up as a failed
// comparison and not as an exception.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The services are declared before app because members are built in declaration order and app is
// constructed from them; they also outlive it on destruction.
class UserGuide : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep runs that share the temporary folder from touching
        // each other's files.
        dir = fs::temp_directory_path() / ("quillet-guide-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        // Only resources is created here. The support folder is left out, so the first open has to
        // make the whole path itself.
        fs::create_directories(dir / "resources");
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the next line runs.
        std::ofstream(dir / "resources" / "Quillet 4 User Guide.pdf") << "%PDF guide 4.0";
        app.setWorkspace(&workspace);
        app.setApplicationSupportFolder((dir / "support").string());
        app.setResourceFolder((dir / "resources").string());
    }
    void TearDown() override { fs::remove_all(dir); }
    // Lists direct entries only, links under their own names. A missing folder throws, so an empty
    // result also proves that the folder exists.
    std::set<std::string> names(const fs::path& folder) const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
        return out;
    }

    fs::path dir;
    UserDefaults defaults;
    HeadlessMainQueue queue;
    HeadlessDocumentController documents;
    HeadlessWorkspace workspace;
    AppController app{defaults, queue, documents};
    // The installed copy is named differently from the resource, which is "Quillet 4 User
    // Guide.pdf".
    const std::string guideName = "Quillet User Guide 4.0.pdf";
};

TEST_F(UserGuide, CopiedOnFirstUseThenOnlyOpened) {
    const fs::path folder = dir / "support" / "Quillet 4 User Guide";
    EXPECT_EQ(app.getUserGuideDirPath(), folder.string());
    EXPECT_EQ(app.getUserGuideFinalPath(), (folder / guideName).string());
    app.openUserGuide();
    EXPECT_EQ(contents(folder / guideName), "%PDF guide 4.0");
    EXPECT_EQ(workspace.openedFiles, std::vector<std::string>{(folder / guideName).string()});

    // Changing the resource and adding a stray file shows that once the copy exists, opening
    // neither refreshes it nor cleans around it.
    std::ofstream(dir / "resources" / "Quillet 4 User Guide.pdf") << "%PDF changed";
    std::ofstream(folder / "notes.txt") << "mine";
    app.openUserGuide();
    EXPECT_EQ(contents(folder / guideName), "%PDF guide 4.0");
    EXPECT_EQ(names(folder), (std::set<std::string>{guideName, "notes.txt"}));
    EXPECT_EQ(workspace.openedFiles.size(), 2u);
}

// Cleaning removes the entries themselves, never what a link points at.
TEST_F(UserGuide, EarlierGuidesGoAndLinksAreNotFollowed) {
    const fs::path folder = dir / "support" / "Quillet 4 User Guide";
    fs::create_directories(folder / "old" / "deeper");
    fs::create_directories(dir / "outside");
    std::ofstream(dir / "outside" / "precious") << "keep";
    std::ofstream(folder / "Quillet User Guide 3.3.pdf") << "old";
    // This entry is expected to survive the cleaning, unlike the old guide, the links and the
    // nested folder.
    std::ofstream(folder / ".DS_Store") << "finder";
    fs::create_symlink(dir / "outside" / "precious", folder / "link-to-file");
    fs::create_directory_symlink(dir / "outside", folder / "link-to-folder");
    // A link deep inside a real folder checks that the recursive removal doesn't follow links at
    // lower levels either.
    fs::create_directory_symlink(dir / "outside", folder / "old" / "deeper" / "inner-link");
    app.openUserGuide();
    EXPECT_EQ(names(folder), (std::set<std::string>{guideName, ".DS_Store"}));
    EXPECT_EQ(contents(dir / "outside" / "precious"), "keep");
    EXPECT_EQ(names(dir / "outside"), std::set<std::string>{"precious"});
}

TEST_F(UserGuide, AFolderThatIsALinkIsNeitherFilledNorCleaned) {
    fs::create_directories(dir / "support");
    fs::create_directories(dir / "outside");
    std::ofstream(dir / "outside" / "precious") << "keep";
    // Here the guide folder itself is the link, so following it would put the guide into outside
    // or delete precious.
    fs::create_directory_symlink(dir / "outside", dir / "support" / "Quillet 4 User Guide");
    app.openUserGuide();
    EXPECT_EQ(names(dir / "outside"), std::set<std::string>{"precious"});
    EXPECT_EQ(workspace.openedFiles.size(), 1u) << "the open is still tried";
}

TEST_F(UserGuide, AMissingResourceStillCleansAndTriesToOpen) {
    const fs::path folder = dir / "support" / "Quillet 4 User Guide";
    fs::create_directories(folder);
    std::ofstream(folder / "Quillet User Guide 3.3.pdf") << "old";
    // Without the resource nothing can be copied, yet the 3.3 guide still goes and the path of the
    // absent copy is still handed to the workspace.
    fs::remove(dir / "resources" / "Quillet 4 User Guide.pdf");
    EXPECT_EQ(app.pathForResource("Quillet 4 User Guide", "pdf"), std::nullopt);
    app.openUserGuide();
    EXPECT_TRUE(names(folder).empty());
    EXPECT_EQ(workspace.openedFiles, std::vector<std::string>{(folder / guideName).string()});
}

TEST(SupportLinks, MailAndPages) {
    UserDefaults defaults;
    HeadlessMainQueue queue;
    HeadlessDocumentController documents;
    HeadlessWorkspace workspace;
    AppController app(defaults, queue, documents);
    app.setWorkspace(&workspace);
    app.emailUs();
    app.emailOrvane();
    ASSERT_EQ(workspace.openedURLs.size(), 2u);
    EXPECT_EQ(workspace.openedURLs[0], workspace.openedURLs[1]);
    EXPECT_EQ(workspace.openedURLs[0],
              AppSupport::supportMailAddress() +
                  "?subject=Support%20Request%20for%20Quillet%20-%20rel.%204.0%20(OS%20X)");
    // Starts the record afresh so that the indexes below count page visits alone.
    workspace.openedURLs.clear();
    app.visitUs();
    app.visitOrvane();
    app.visitAppUrl();
    app.visitOrvaneTwitter();
    ASSERT_EQ(workspace.openedURLs.size(), 4u);
    EXPECT_EQ(workspace.openedURLs[0], workspace.openedURLs[1]);
    EXPECT_EQ(workspace.openedURLs[2], AppSupport::makerSite() + "/osx/quillet");

    // Bytes are escaped one by one, so a two-byte UTF-8 letter becomes two escapes. Separators
    // such as & and = pass unchanged, so a value containing them would still split the query.
    const std::pair<const char*, const char*> encoded[] = {
        {"a b", "a%20b"},       {"rel. 4.0 (OS X)", "rel.%204.0%20(OS%20X)"},   {"#%\"<>", "%23%25%22%3C%3E"},
        {"\xC3\xA9", "%C3%A9"}, {"a=b&c?d/e:f@g~h_i-j", "a=b&c?d/e:f@g~h_i-j"},
    };
    for (auto [text, expected] : encoded) EXPECT_EQ(AppSupport::percentEncodeForURLQuery(text), expected);

    app.setBuildNumber("4.0.17");
    AboutBoxContent about = app.aboutBoxContent();
    EXPECT_EQ(about.title, "About Quillet");
    EXPECT_EQ(about.appName, "Quillet");
    EXPECT_EQ(about.releaseString, "4.0");
    EXPECT_EQ(about.buildNumber, "4.0.17");
    EXPECT_EQ(about.statement, "Free format notes");
    EXPECT_TRUE(about.hasUserGuide);
    // The base class has an empty guide name, and its extension list holds one empty string, which
    // is not the same as an empty list.
    AppControllerBase base(defaults, queue, documents);
    EXPECT_EQ(base.getUserGuideName(), "");
    EXPECT_EQ(base.allowedStartupDocExtensions(), std::vector<std::string>{""});
}

}  // namespace
