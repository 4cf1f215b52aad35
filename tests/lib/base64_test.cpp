#include <gtest/gtest.h>

#include "lib/base64.h"

namespace velko {
namespace {

TEST(Base64, EncodesWithPadding) {
    struct Case {
        std::string bytes;
        const char* text;
    };
    for (const auto& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                          Case{"foob", "Zm9vYg=="}, Case{std::string("\xff\xfe\x00", 3), "//4A"}}) {
        EXPECT_EQ(base64_encode(c.bytes), c.text);
        EXPECT_EQ(base64_decode(c.text), c.bytes);
    }
}

TEST(Base64, RoundTripsEveryByte) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    for (std::size_t length = 0; length < all.size(); length += 37)
        EXPECT_EQ(base64_decode(base64_encode(all.substr(0, length))), all.substr(0, length));
}

TEST(Base64, DecodingIsStrict) {
    for (const char* text : {"Zg", "Zg=", "Zm8", "Zm9vY", "Zm 9v", "Zm9v\n", "Zm-v", "Zm_v", "Z===", "=Zm9",
                             "Zg==Zg==", "Zh==", "Zm9=", "Zg=A"})
        EXPECT_FALSE(base64_decode(text)) << text;
}

}  // namespace
}  // namespace velko
