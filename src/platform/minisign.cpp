#include "platform/minisign.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <sodium.h>

#include "lib/text.h"

namespace velko::platform {

namespace {

constexpr std::size_t key_id_bytes = 8;
constexpr std::size_t signature_bytes = crypto_sign_BYTES;                       // 64
constexpr std::size_t public_key_line_bytes = 2 + key_id_bytes + crypto_sign_PUBLICKEYBYTES;  // 42
constexpr std::size_t signature_line_bytes = 2 + key_id_bytes + signature_bytes;               // 74
constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";

bool ensure_sodium() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Strict standard base64; none for anything else.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                             text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// minisign shows a key id as the hexadecimal of its little-endian number.
std::string key_id_text(const std::uint8_t* id) {
    std::string text;
    char digits[3];
    for (std::size_t i = key_id_bytes; i-- > 0;) {
        std::snprintf(digits, sizeof digits, "%02X", id[i]);
        text += digits;
    }
    return text;
}

struct PublicKey {
    std::array<std::uint8_t, key_id_bytes> id{};
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> key{};
};

Result<PublicKey> read_public_key(std::string_view setting) {
    auto file = decode_base64(trim(setting));
    if (!file) return fail("the public key is not base64");
    std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
    for (auto line : lines_of(text)) {
        line = trim(line);
        if (line.empty() || line.starts_with(untrusted_prefix)) continue;
        auto bytes = decode_base64(line);
        if (!bytes || bytes->size() != public_key_line_bytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
            return fail("the public key is not a minisign Ed25519 key");
        PublicKey key;
        std::memcpy(key.id.data(), bytes->data() + 2, key_id_bytes);
        std::memcpy(key.key.data(), bytes->data() + 2 + key_id_bytes, key.key.size());
        return key;
    }
    return fail("the public key file holds no key line");
}

struct Signature {
    bool prehashed = false;
    std::array<std::uint8_t, key_id_bytes> key_id{};
    std::array<std::uint8_t, signature_bytes> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, signature_bytes> global_signature{};
};

// The manifest carries the signature file's text in base64; the raw text is taken as it is.
Result<std::string> signature_file_text(std::string_view given) {
    auto text = trim(given);
    if (text.starts_with(untrusted_prefix)) return std::string(text);
    auto decoded = decode_base64(text);
    if (!decoded) return fail("the signature is neither a minisign signature nor its base64");
    return std::string(decoded->begin(), decoded->end());
}

Result<Signature> read_signature(std::string_view given) {
    auto text = signature_file_text(given);
    if (!text) return text.failure();
    auto lines = lines_of(*text);
    if (lines.size() < 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix))
        return fail("the signature is not in the minisign format");
    auto line = decode_base64(trim(lines[1]));
    if (!line || line->size() != signature_line_bytes) return fail("the signature line is malformed");
    Signature signature;
    if ((*line)[0] == 'E' && (*line)[1] == 'D')
        signature.prehashed = true;
    else if (!((*line)[0] == 'E' && (*line)[1] == 'd'))
        return fail("the signature uses an unsupported algorithm");
    std::memcpy(signature.key_id.data(), line->data() + 2, key_id_bytes);
    std::memcpy(signature.signature.data(), line->data() + 2 + key_id_bytes, signature_bytes);
    signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    auto global = decode_base64(trim(lines[3]));
    if (!global || global->size() != signature_bytes) return fail("the global signature is malformed");
    std::memcpy(signature.global_signature.data(), global->data(), signature_bytes);
    return signature;
}

}  // namespace

Result<void> verify_minisign(std::span<const std::uint8_t> file, std::string_view signature_text,
                             std::string_view public_key) {
    if (!ensure_sodium()) return fail("the signature library could not start");
    auto key = read_public_key(public_key);
    if (!key) return key.failure();
    auto signature = read_signature(signature_text);
    if (!signature) return signature.failure();
    if (signature->key_id != key->id)
        return fail(format("the package was signed with key {}, but the trusted key is {}",
                           key_id_text(signature->key_id.data()), key_id_text(key->id.data())));

    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    const std::uint8_t* message = file.data();
    std::size_t message_size = file.size();
    if (signature->prehashed) {
        crypto_generichash(digest.data(), digest.size(), file.data(), file.size(), nullptr, 0);
        message = digest.data();
        message_size = digest.size();
    }
    if (crypto_sign_verify_detached(signature->signature.data(), message, message_size, key->key.data()) != 0)
        return fail("the package does not match its signature");

    std::vector<std::uint8_t> covered(signature->signature.begin(), signature->signature.end());
    covered.insert(covered.end(), signature->trusted_comment.begin(), signature->trusted_comment.end());
    if (crypto_sign_verify_detached(signature->global_signature.data(), covered.data(), covered.size(),
                                    key->key.data()) != 0)
        return fail("the signature's trusted comment does not match its global signature");
    return ok();
}

}  // namespace velko::platform
