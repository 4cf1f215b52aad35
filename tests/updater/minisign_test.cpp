#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/minisign.h"
#include "support/temp_folder.h"
#include "test_signer.h"

namespace velko {
namespace {

using testing::b64;
using testing::SigningKey;

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string test_key_setting() {
    return b64(testing::read_text(std::string(VELKO_UPDATE_KEY_DIR) + "/velko-test.pub"));
}

class Minisign : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_GE(sodium_init(), 0); }
    SigningKey key = SigningKey::test_key();
    std::string package = testing::debian_package(10000);
};

TEST_F(Minisign, TheTestKeyPairMatchesTheBuildDefault) {
    EXPECT_EQ(key.public_key_setting().size() > 0, true);
    auto signature = testing::sign_package(key, package);
    EXPECT_TRUE(platform::verify_minisign(bytes_of(package), b64(signature.file_text()), test_key_setting()));
}

TEST_F(Minisign, AcceptsPrehashedAndLegacySignaturesAsBase64OrRawText) {
    for (const char* algorithm : {"ED", "Ed"}) {
        auto file = testing::sign_package(key, package, algorithm).file_text();
        for (const auto& given : {b64(file), file}) {
            auto verified = platform::verify_minisign(bytes_of(package), given, key.public_key_setting());
            EXPECT_TRUE(verified) << algorithm << ": " << (verified ? "" : verified.error());
        }
    }
}

TEST_F(Minisign, RefusesEveryTamperedPart) {
    struct Case {
        const char* what;
        std::function<void(testing::SignatureParts&, std::string&, std::string&)> tamper;
        const char* names;
    } cases[] = {
        {"a changed package byte", [](auto&, auto& bytes, auto&) { bytes[5000] ^= 1; }, "does not match its signature"},
        {"a longer package", [](auto&, auto& bytes, auto&) { bytes += "x"; }, "does not match its signature"},
        {"an edited trusted comment", [](auto& parts, auto&, auto&) { parts.trusted_comment += " (edited)"; },
         "trusted comment"},
        {"another key's id", [](auto& parts, auto&, auto&) { parts.key_id[0] ^= 0x5A; }, "signed with key"},
        {"a prehashed signature relabelled legacy", [](auto& parts, auto&, auto&) { parts.algorithm = "Ed"; },
         "does not match its signature"},
        {"an unknown algorithm", [](auto& parts, auto&, auto&) { parts.algorithm = "XX"; }, "unsupported algorithm"},
        {"a key nobody trusts", [](auto&, auto&, auto& setting) { setting = SigningKey::random_key().public_key_setting(); },
         "signed with key"},
        {"a public key that is not base64", [](auto&, auto&, auto& setting) { setting = "not base64!"; }, "public key"},
    };
    for (const auto& c : cases) {
        auto parts = testing::sign_package(key, package);
        std::string bytes = package;
        std::string setting = key.public_key_setting();
        c.tamper(parts, bytes, setting);
        auto verified = platform::verify_minisign(bytes_of(bytes), b64(parts.file_text()), setting);
        ASSERT_FALSE(verified) << c.what;
        EXPECT_NE(verified.error().find(c.names), std::string::npos) << c.what << " -> " << verified.error();
    }
}

TEST_F(Minisign, AKeyWithTheSameIdButOtherKeyBytesFails) {
    SigningKey impostor = SigningKey::random_key();
    impostor.key_id = key.key_id;
    auto parts = testing::sign_package(impostor, package);
    auto verified = platform::verify_minisign(bytes_of(package), b64(parts.file_text()), key.public_key_setting());
    ASSERT_FALSE(verified);
    EXPECT_NE(verified.error().find("does not match its signature"), std::string::npos);
}

TEST_F(Minisign, RefusesMalformedSignatureTexts) {
    auto file = testing::sign_package(key, package).file_text();
    for (const std::string& given : {std::string(""), std::string("garbage"), b64("untrusted comment: x\n"),
                                     file.substr(0, file.find("trusted comment:")),
                                     b64(file.substr(0, file.size() - 20))})
        EXPECT_FALSE(platform::verify_minisign(bytes_of(package), given, key.public_key_setting())) << given;
}

// The signature made by the minisign tool itself, both its default (prehashed) and legacy forms.
TEST_F(Minisign, VerifiesWhatTheMinisignToolSigns) {
    if (std::system("command -v minisign >/dev/null 2>&1") != 0) GTEST_SKIP() << "minisign is not installed";
    testing::TempFolder folder;
    testing::write_file(folder / "package.deb", package);
    std::string key_file = std::string(VELKO_UPDATE_KEY_DIR) + "/velko-test.key";
    for (const char* legacy : {"", " -l"}) {
        std::string command = "minisign -S" + std::string(legacy) + " -s '" + key_file + "' -m '" +
                              (folder / "package.deb").string() + "' -x '" + (folder / "package.minisig").string() +
                              "' -t 'velko test package' </dev/null >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        auto signature = testing::read_text((folder / "package.minisig").string());
        EXPECT_TRUE(platform::verify_minisign(bytes_of(package), b64(signature), test_key_setting())) << legacy;
        std::string tampered = package;
        tampered[0] = '?';
        EXPECT_FALSE(platform::verify_minisign(bytes_of(tampered), signature, test_key_setting())) << legacy;
    }
}

}  // namespace
}  // namespace velko
