// A signature file (or a public-key file) as the updater receives it, base64-encoded as the manifest and the
// settings carry it, checked against the test package and its key (host/tests/fixtures). The raw input is
// also read as base64 text of its own.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "core/MinisignVerifier.hpp"

using namespace kestrun::host;

namespace {

const char kPublicKeyFile[] =
    "untrusted comment: minisign public key 9C62BDDA34EBF1A8\n"
    "RWSo8es02r1inNaFq8lsj4yxTzwRFoInmgBPEZ/YtRxKmQH5fd2pA7gv\n";
const std::string kPackage = "Kestrun 0.1.38 update package (test fixture)\n";

std::string base64(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();  // the terminating zero
    return out;
}

const MinisignVerifier& verifier() {
    static const MinisignVerifier instance = [] {
        if (sodium_init() < 0) abort();
        auto made = MinisignVerifier::fromPublicKey(base64(kPublicKeyFile));
        if (!made) abort();
        return std::move(made).value();
    }();
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::span<const std::uint8_t> package(reinterpret_cast<const std::uint8_t*>(kPackage.data()),
                                          kPackage.size());
    verifier().verify(package, base64(input));
    verifier().verify(package, input);
    MinisignVerifier::fromPublicKey(base64(input));
    if (auto decoded = decodeBase64(input); decoded && decoded.value().size() > input.size()) abort();
    return 0;
}
