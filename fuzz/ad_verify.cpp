// Arbitrary bytes as the query of an advertisement verification callback
// (user id, placement, the signature fields, percent-encoded as the
// advertising back end writes them), sent to the development server's news
// port as a GET request. Nothing may crash or hang, and nobody is credited
// who is not named by a well-formed query.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "DevHarness.h"
#include "devserver/ServerImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdev::Harness* h = fuzzdev::Shared();
    if (h == nullptr) return 0;
    std::string request = std::string("GET ") + devserver::kAdsVerifyPath + "?";
    request.append(reinterpret_cast<const char*>(data), size);
    request += " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    h->Http(request);
    return 0;
}
