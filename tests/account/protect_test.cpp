#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/protect.h"
#include "support/temp_folder.h"

namespace velko::testing {
namespace {

namespace fs = std::filesystem;

class ProtectTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1); }
    fs::path key_path() const { return config / "com.velkoplay.live" / "user-protect.key"; }
    TempFolder config;
};

TEST_F(ProtectTest, RoundTripHidesTheTextAndCreatesAPrivateKeyOnce) {
    const std::string plain = R"({"token":"abc-secret","user":{"nickname":"Ann"}})";
    auto sealed = platform::protect_for_user(plain);
    ASSERT_TRUE(sealed) << sealed.error();
    EXPECT_EQ(sealed->find("abc-secret"), std::string::npos);
    EXPECT_EQ(*platform::unprotect_for_user(*sealed), plain);

    ASSERT_TRUE(fs::is_regular_file(key_path()));
    EXPECT_EQ(fs::file_size(key_path()), 32u);
    EXPECT_EQ(fs::status(key_path()).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(key_path().parent_path()).permissions() & fs::perms::mask, fs::perms::owner_all);

    // The same text seals differently each time (fresh nonce) under the same key.
    std::string key_before = read_file(key_path());
    auto again = platform::protect_for_user(plain);
    EXPECT_NE(*again, *sealed);
    EXPECT_EQ(read_file(key_path()), key_before);
    EXPECT_EQ(*platform::unprotect_for_user(*again), plain);
    EXPECT_EQ(*platform::unprotect_for_user(*platform::protect_for_user("")), "");
}

TEST_F(ProtectTest, UnprotectFailsCleanlyOnAnythingItDidNotSeal) {
    auto sealed = *platform::protect_for_user("hello");
    std::string tampered = sealed;
    tampered.back() = static_cast<char>(tampered.back() ^ 1);
    for (const std::string& bytes : {std::string(R"({"token":"x"})"), std::string(), tampered,
                                     sealed.substr(0, sealed.size() - 1), sealed.substr(0, 8)})
        EXPECT_FALSE(platform::unprotect_for_user(bytes));
}

TEST_F(ProtectTest, AnotherKeyCannotOpenTheData) {
    auto sealed = *platform::protect_for_user("hello");
    fs::remove(key_path());
    EXPECT_FALSE(platform::unprotect_for_user(sealed));
    // Opening never creates a key.
    EXPECT_FALSE(fs::exists(key_path()));
    ASSERT_TRUE(platform::protect_for_user("other"));
    EXPECT_FALSE(platform::unprotect_for_user(sealed));
}

TEST_F(ProtectTest, UnusableKeyFileIsReplacedWhenProtectingNeverWhenOpening) {
    for (const std::string& damaged : {std::string(), std::string("short"), std::string(33, 'k')}) {
        SCOPED_TRACE(damaged.size());
        auto old = *platform::protect_for_user("hello");
        write_file(key_path(), damaged);
        auto opened = platform::unprotect_for_user(old);
        ASSERT_FALSE(opened);
        EXPECT_NE(opened.error().find("is not a protection key"), std::string::npos) << opened.error();
        EXPECT_EQ(read_file(key_path()), damaged);

        auto sealed = platform::protect_for_user("again");
        ASSERT_TRUE(sealed) << sealed.error();
        EXPECT_EQ(*platform::unprotect_for_user(*sealed), "again");
        EXPECT_EQ(fs::file_size(key_path()), 32u);
        EXPECT_EQ(fs::status(key_path()).permissions() & fs::perms::mask,
                  fs::perms::owner_read | fs::perms::owner_write);
        for (const auto& item : fs::directory_iterator(key_path().parent_path()))
            EXPECT_FALSE(item.path().extension() == ".tmp") << item.path();
    }
    // A folder in the key's place is no key file: protecting fails and leaves it.
    fs::remove(key_path());
    fs::create_directory(key_path());
    auto sealed = platform::protect_for_user("hello");
    ASSERT_FALSE(sealed);
    EXPECT_NE(sealed.error().find("is not a protection key"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(key_path()));
}

TEST_F(ProtectTest, OnlyProtectedBytesLookProtected) {
    EXPECT_TRUE(platform::looks_protected(*platform::protect_for_user("x")));
    for (const std::string& bytes : {std::string(R"({"token":"x"})"), std::string(), std::string("VKPROT")})
        EXPECT_FALSE(platform::looks_protected(bytes)) << bytes;
}

}  // namespace
}  // namespace velko::testing
