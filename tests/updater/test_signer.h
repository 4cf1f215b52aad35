// Signs test packages the way minisign does, with the test key pair kept beside the update-server stand-in,
// and lets a test break any part of the result.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sodium.h>

namespace velko::testing {

inline std::string b64(const std::string& bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

inline std::string unb64(const std::string& text) {
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        throw std::runtime_error("bad base64 in a test key");
    out.resize(length);
    return out;
}

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string second_line(const std::string& text) {
    auto start = text.find('\n') + 1;
    return text.substr(start, text.find('\n', start) - start);
}

struct SigningKey {
    std::string key_id;      // 8 bytes
    std::string secret_key;  // 64 bytes
    std::string public_key;  // 32 bytes

    // The unencrypted test secret key: "Ed", KDF "\0\0", "B2", salt, limits, then id, secret key, checksum.
    static SigningKey test_key() {
        std::string decoded = unb64(second_line(read_text(std::string(VELKO_UPDATE_KEY_DIR) + "/velko-test.key")));
        SigningKey key;
        key.key_id = decoded.substr(54, 8);
        key.secret_key = decoded.substr(62, 64);
        key.public_key = key.secret_key.substr(32);
        return key;
    }

    // A fresh key pair that nobody trusts.
    static SigningKey random_key() {
        SigningKey key;
        key.public_key.resize(crypto_sign_PUBLICKEYBYTES);
        key.secret_key.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(key.public_key.data()),
                            reinterpret_cast<unsigned char*>(key.secret_key.data()));
        key.key_id.resize(8);
        randombytes_buf(key.key_id.data(), 8);
        return key;
    }

    std::string sign_raw(const std::string& message) const {
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             reinterpret_cast<const unsigned char*>(secret_key.data()));
        return signature;
    }

    // The base64 of the public-key file, as the build setting holds it.
    std::string public_key_setting() const {
        return b64("untrusted comment: test public key\n" + b64("Ed" + key_id + public_key) + "\n");
    }
};

struct SignatureParts {
    std::string algorithm = "ED";  // "ED" prehashed, "Ed" legacy
    std::string key_id;
    std::string signature;
    std::string trusted_comment = "timestamp:1765872000\tfile:velko-live_3.3.0_amd64.deb";
    std::string global_signature;

    std::string file_text() const {
        return "untrusted comment: signature from a test key\n" + b64(algorithm + key_id + signature) +
               "\ntrusted comment: " + trusted_comment + "\n" + b64(global_signature) + "\n";
    }
};

inline SignatureParts sign_package(const SigningKey& key, const std::string& package, const std::string& algorithm = "ED") {
    SignatureParts parts;
    parts.algorithm = algorithm;
    parts.key_id = key.key_id;
    std::string message = package;
    if (algorithm == "ED") {
        std::string digest(crypto_generichash_BYTES_MAX, '\0');
        crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                           reinterpret_cast<const unsigned char*>(package.data()), package.size(), nullptr, 0);
        message = digest;
    }
    parts.signature = key.sign_raw(message);
    parts.global_signature = key.sign_raw(parts.signature + parts.trusted_comment);
    return parts;
}

// The first bytes of a Debian package, so the installer start recognises it.
inline std::string debian_package(std::size_t size = 4096) {
    std::string bytes = "!<arch>\ndebian-binary   ";
    while (bytes.size() < size) bytes.push_back(static_cast<char>('a' + bytes.size() % 26));
    return bytes;
}

}  // namespace velko::testing
