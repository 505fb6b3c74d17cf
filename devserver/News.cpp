// A tiny HTTP/1.1 server: GET /news/{language}, the verification of
// rewarded advertisements, and the players' own match records (Records.cpp).
#include <string_view>

#include "devserver/ServerImpl.h"

namespace devserver {

namespace {

// Each connection gets one answer. OnHttp does nothing until the buffered bytes in c.http hold a
// whole request head, then splits the request line, picks a route by path and builds one complete
// reply in memory. Advertisement callbacks go to OnAdVerify and match records to OnReplays, while
// the news is answered from fixed text here. Every reply is followed by setting c.closing, which
// keeps later bytes from being answered.
constexpr std::size_t kMaxRequest = 4096;

// Language codes look like "en-gb": two lower-case letters, a hyphen, two more.
bool IsLanguageCode(std::string_view s) {
    // The length test comes first, so the fixed indexes here and in the loop stay in range.
    if (s.size() != 5 || s[2] != '-') return false;
    for (std::size_t i : {0u, 1u, 3u, 4u}) {
        if (s[i] < 'a' || s[i] > 'z') return false;
    }
    return true;
}

// The news of each language; others get the English list. Plain ASCII so the
// JSON needs no escapes beyond what is written here.
std::string NewsFor(std::string_view lang) {
    if (lang == "tr-tr") {
        return R"({"News":[{"Id":1,"Title":"Gelistirme sunucusu","Content":"Bu sunucu yerel test icindir."},)"
               R"({"Id":2,"Title":"Yeni maskeler","Content":"Dukkanda yeni maskeler var."}]})";
    }
    return R"({"News":[{"Id":1,"Title":"Development server","Content":"This server runs on your own machine for testing."},)"
           R"({"Id":2,"Title":"New masks","Content":"New masks have arrived in the shop."}]})";
}

std::string Response(int status, std::string_view reason, std::string_view type,
                     std::string_view body) {
    std::string r = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    r += "Content-Type: " + std::string(type) + "\r\n";
    // The length counts the body's bytes alone, not the headers or the blank line.
    r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    r += "Connection: close\r\n\r\n";
    r += body;
    return r;
}

std::string_view Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 409:
            return "Conflict";
        case 503:
            return "Service Unavailable";
        default:
            return "Internal Server Error";
    }
}

}  // namespace

void Server::Impl::OnHttp(Conn& c) {
    // The answered head is not removed from c.http, so without this test a later call would find
    // it and reply again.
    if (c.closing) return;
    const auto end = c.http.find("\r\n\r\n");
    if (end == std::string::npos) {
        // The limit applies only while the blank line is still missing; a head of exactly 4096
        // bytes keeps waiting.
        if (c.http.size() > kMaxRequest) {
            const std::string r =
                Response(431, "Request Header Fields Too Large", "text/plain", "too large\n");
            SendRaw(c, std::span(reinterpret_cast<const std::uint8_t*>(r.data()), r.size()));
            c.closing = true;
        }
        return;
    }
    // This and the views cut from it point into c.http, which must not change until the reply is
    // built.
    const std::string_view head(c.http.data(), end);
    const std::string_view line = head.substr(0, head.find("\r\n"));
    std::string reply;
    const auto sp1 = line.find(' ');
    // For "GET /news/en-gb HTTP/1.1" the spaces are at 3 and 15, so the path is the 11 characters
    // from 4.
    const auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) {
        reply = Response(400, "Bad Request", "text/plain", "bad request\n");
    } else {
        const std::string_view method = line.substr(0, sp1);
        const std::string_view path = line.substr(sp1 + 1, sp2 - sp1 - 1);
        constexpr std::string_view prefix = "/news/";
        const std::string_view route = path.substr(0, path.find('?'));
        if (method != "GET") {
            reply = Response(405, "Method Not Allowed", "text/plain", "GET only\n");
        } else if (route == kAdsVerifyPath) {
            // The route is shorter than the path only when there is a '?', which the + 1 skips.
            // The query stays percent-encoded because its signature covers the text as sent.
            const std::string_view query =
                route.size() < path.size() ? path.substr(route.size() + 1) : std::string_view();
            const auto [status, why] = OnAdVerify(query);
            if (status != 200) Log("advertisement verification refused: " + why);
            reply = Response(status, Reason(status), "text/plain", why + "\n");
        } else if (route == "/replays" || route.starts_with("/replays/")) {
            const HttpAnswer a = OnReplays(route, head);
            reply = Response(a.status, Reason(a.status), a.type, a.body);
        } else if (path.substr(0, prefix.size()) != prefix ||
                   !IsLanguageCode(path.substr(prefix.size()))) {
            reply = Response(404, "Not Found", "text/plain", "not found\n");
        } else {
            reply = Response(200, "OK", "application/json", NewsFor(path.substr(prefix.size())));
        }
    }
    SendRaw(c, std::span(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()));
    c.closing = true;
}

}  // namespace devserver
