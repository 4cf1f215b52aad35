// Prints how long the signature check of an update package takes (prehashed and legacy minisign forms) for
// a 256 MiB package, beside the cost of only reading the bytes once (a sum), from the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sodium.h>

#include "platform/minisign.h"

namespace {

double median_ms(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string b64(const unsigned char* bytes, std::size_t size) {
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

struct Keys {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    unsigned char id[8] = {1, 2, 3, 4, 5, 6, 7, 8};
};

std::string signature_text(const Keys& keys, const std::vector<std::uint8_t>& file, bool legacy) {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    const unsigned char* message = file.data();
    std::size_t size = file.size();
    if (!legacy) {
        crypto_generichash(digest, sizeof digest, file.data(), file.size(), nullptr, 0);
        message = digest, size = sizeof digest;
    }
    std::string line = legacy ? "Ed" : "ED";
    line.append(reinterpret_cast<const char*>(keys.id), 8);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, message, size, keys.sk);
    line.append(reinterpret_cast<const char*>(signature), sizeof signature);
    std::string comment = "bench";
    std::string covered(reinterpret_cast<const char*>(signature), sizeof signature);
    covered += comment;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(covered.data()), covered.size(), keys.sk);
    return "untrusted comment: bench\n" + b64(reinterpret_cast<const unsigned char*>(line.data()), line.size()) +
           "\ntrusted comment: " + comment + "\n" + b64(global, sizeof global) + "\n";
}

}  // namespace

int main() {
    if (sodium_init() < 0) return 1;
    Keys keys;
    crypto_sign_keypair(keys.pk, keys.sk);
    std::string key_line = "Ed";
    key_line.append(reinterpret_cast<const char*>(keys.id), 8);
    key_line.append(reinterpret_cast<const char*>(keys.pk), sizeof keys.pk);
    std::string key_file = "untrusted comment: bench\n" +
                           b64(reinterpret_cast<const unsigned char*>(key_line.data()), key_line.size()) + "\n";
    std::string key_setting = b64(reinterpret_cast<const unsigned char*>(key_file.data()), key_file.size());

    std::vector<std::uint8_t> package(256u * 1024 * 1024);
    for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
    auto prehashed = signature_text(keys, package, false);
    auto legacy = signature_text(keys, package, true);

    volatile std::uint64_t sink = 0;
    double read_once = median_ms(5, [&] {
        std::uint64_t sum = 0;
        for (auto byte : package) sum += byte;
        sink = sink + sum;
    });
    double check_prehashed = median_ms(5, [&] {
        if (!velko::platform::verify_minisign(package, prehashed, key_setting)) std::puts("prehashed check failed");
    });
    double check_legacy = median_ms(5, [&] {
        if (!velko::platform::verify_minisign(package, legacy, key_setting)) std::puts("legacy check failed");
    });
    std::printf("update package signature check, 256 MiB, median of 5\n");
    std::printf("  baseline: reading the bytes once  %8.1f ms\n", read_once);
    std::printf("  prehashed (ED) check              %8.1f ms  (%.0f MiB/s)\n", check_prehashed, 256 / (check_prehashed / 1000));
    std::printf("  legacy (Ed) check                 %8.1f ms  (%.0f MiB/s)\n", check_legacy, 256 / (check_legacy / 1000));
    return 0;
}
