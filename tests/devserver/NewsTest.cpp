/*
 * Sends raw HTTP requests to the server's news port and checks the replies: two language pages are
 * served, while other paths, methods and malformed requests get an error status.
 */
#include "Fixture.h"

namespace devtest {
namespace {

using DevServerNews = DevServerFixture;

TEST_F(DevServerNews, ServesNewsPerLanguageAndNothingElse) {
    const int port = S().NewsPort();
    ASSERT_NE(port, 0);
    const std::string en = HttpGet(port, "GET /news/en-gb HTTP/1.1\r\nHost: x\r\n\r\n");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(en.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << en;
    EXPECT_NE(en.find("application/json"), std::string::npos);
    EXPECT_NE(en.find("{\"News\":[{\"Id\":1,"), std::string::npos);
    const std::string tr = HttpGet(port, "GET /news/tr-tr HTTP/1.1\r\n\r\n");
    EXPECT_NE(tr.find("Gelistirme"), std::string::npos);

    const struct {
        const char* request;
        const char* status;
    } cases[] = {
        {"GET /news/../../etc/passwd HTTP/1.1\r\n\r\n", "404"},
        {"GET /news/EN-GB HTTP/1.1\r\n\r\n", "404"},
        {"GET /news/en-gb/x HTTP/1.1\r\n\r\n", "404"},
        {"GET / HTTP/1.1\r\n\r\n", "404"},
        {"POST /news/en-gb HTTP/1.1\r\n\r\n", "405"},
        {"garbage\r\n\r\n", "400"},
    };
    for (const auto& tc : cases) {
        const std::string r = HttpGet(port, tc.request);
        // Twelve characters are "HTTP/1.1 " (9) plus a three-digit code; an empty reply fails the
        // comparison instead of throwing.
        EXPECT_EQ(r.substr(0, 12), std::string("HTTP/1.1 ") + tc.status) << tc.request;
    }
    // An endless header is cut off rather than buffered.
    const std::string big =
        HttpGet(port, "GET /news/en-gb HTTP/1.1\r\nX: " + std::string(8000, 'a'));
    // The request never sends its closing blank line, so this status must come while the header is
    // still unfinished.
    EXPECT_EQ(big.substr(0, 12), "HTTP/1.1 431");
}

}  // namespace
}  // namespace devtest
