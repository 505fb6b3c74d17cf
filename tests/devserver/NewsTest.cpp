#include "Fixture.h"

namespace devtest {
namespace {

using DevServerNews = DevServerFixture;

// Reads raw bytes (the news server speaks HTTP, not frames).
std::string HttpGet(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return "";
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string out;
    char buf[4096];
    for (;;) {
        pollfd pf{fd, POLLIN, 0};
        if (::poll(&pf, 1, 10000) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

TEST_F(DevServerNews, ServesNewsPerLanguageAndNothingElse) {
    const int port = S().NewsPort();
    ASSERT_NE(port, 0);
    const std::string en = HttpGet(port, "GET /news/en-gb HTTP/1.1\r\nHost: x\r\n\r\n");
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
        EXPECT_EQ(r.substr(0, 12), std::string("HTTP/1.1 ") + tc.status) << tc.request;
    }
    // An endless header is cut off rather than buffered.
    const std::string big =
        HttpGet(port, "GET /news/en-gb HTTP/1.1\r\nX: " + std::string(8000, 'a'));
    EXPECT_EQ(big.substr(0, 12), "HTTP/1.1 431");
}

}  // namespace
}  // namespace devtest
