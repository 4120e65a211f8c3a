/*
 * Runs the tool's update-check command against a local HTTP server and checks exit status, output
 * and error text. Each test has its own server, whose answers are set in SetUp before the tool
 * starts.
 */
#include <cstdlib>

#include "tests/core/CliTestSupport.h"
#include "tests/core/update/TestHttpServer.h"

using quillet::testing::CliFixture;
using quillet::testing::TestHttpServer;

namespace {

// In the expected output the number 40100 reads as release 4.1 and 40000 as 4.0.
std::string updateFile(const std::string& lra) {
    return "<plist version=\"1.0\"><dict><key>LRA</key><integer>" + lra +
           "</integer><key>GFU</key><string>https://dl.example.org/q.tar.gz</string></dict></plist>";
}

class UpdateCheckCli : public CliFixture {
  protected:
    void SetUp() override {
        CliFixture::SetUp();
        ::setenv("no_proxy", "*", 1);  // the tool must talk to 127.0.0.1 itself, whatever the machine's proxy
        server.route("/newer", TestHttpServer::ok(updateFile("40100")));
        server.route("/same", TestHttpServer::ok(updateFile("40000")));
        server.route("/nolra", TestHttpServer::ok("<plist version=\"1.0\"><dict/></plist>"));
    }
    TestHttpServer server;
};

}  // namespace

TEST_F(UpdateCheckCli, ExitStatusTellsTheOutcome) {
    // `out` is compared with the start of the output and `err` with any part of the error text, so
    // an empty string accepts everything.
    struct Case {
        std::string args;
        int status;
        std::string out, err;
    };
    const std::string refused = TestHttpServer::refusedURL();
    // Status 4 means an update, 0 up to date, 1 a failed check and 2 an address that is refused.
    // In the second row the first address refuses the connection and the next one answers.
    // "/missing" has no route, so the server sends 404.
    const Case cases[] = {
        {"--url " + server.url("/newer"), 4,
         "There is an update available for Quillet\nYou are using release: 4.0\nLatest available release is: "
         "4.1\nVeltrano recommends to use always the latest release\nDownload: "
         "https://dl.example.org/q.tar.gz\n",
         ""},
        {"--url " + refused + " --url " + server.url("/same"), 0, "Quillet is up to date\n", ""},
        {"--url " + server.url("/missing"), 1, "Quillet was not able to connect to the Veltrano server\n",
         "status 404"},
        {"--url " + server.url("/nolra"), 1, "", "no release"},
        {"--url file:///etc/passwd", 2, "", "not an http or https address"},
    };
    for (const auto& c : cases) {
        auto run = cli("update-check " + c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out << run.err;
        EXPECT_TRUE(run.out.starts_with(c.out)) << c.args << "\n" << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.args << "\n" << run.err;
    }
}
