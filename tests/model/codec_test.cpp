/*
 * Checks the conversion between code page 1251 and UTF-8 in both directions. Single bytes are
 * compared with iconv, all 256 together must survive the way there and back, and tables of bad
 * input fix the two ways of failing: utf8_to_cp1251 puts question marks, utf8_to_cp1251_exact
 * returns nullopt and names the character.
 */
#include "model/codec.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace {

// The C library's converter is an independent reference for the code page.
std::string iconv_to_utf8(const std::string& in) {
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return {};
    }
    // Four bytes for each input byte is the longest UTF-8 form, so the output cannot run out of
    // room.
    std::string out(in.size() * 4, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    const std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) {
        return {};
    }
    // iconv lowers dst_left by what it wrote; the remainder is the unused tail.
    out.resize(out.size() - dst_left);
    return out;
}

TEST(Codec, EveryAssignedByteMatchesTheSystemConverter) {
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98) {
            continue; // unassigned in the code page
        }
        SCOPED_TRACE(b);
        const std::string byte(1, static_cast<char>(b));
        const std::string expected = iconv_to_utf8(byte);
        // An empty result means that iconv failed, so there is no reference to compare with.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(cp1251_to_utf8(byte), expected);
    }
}

TEST(Codec, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(utf8_to_cp1251(cp1251_to_utf8(all)), all);
}

TEST(Codec, CyrillicText) {
    EXPECT_EQ(cp1251_to_utf8("\xcf\xf3\xf1\xf2\xfb\xed\xff"), "Пустыня");
    // The literal is split because a hexadecimal escape would otherwise swallow the digit 1 after
    // it.
    EXPECT_EQ(utf8_to_cp1251("Лес №1"), "\xcb\xe5\xf1 \xb9"
                                        "1");
}

TEST(Codec, UnmappableAndMalformedInputBecomesQuestionMarks) {
    // A well-formed character without a counterpart gives one mark whatever its length, a
    // malformed sequence one for each byte: the surrogate's three bytes become three.
    const struct {
        const char* name;
        std::string utf8;
        std::string expected;
    } cases[] = {
        {"CJK",
         "a\xe4\xb8\xad"
         "b",
         "a?b"},
        {"emoji", "\xf0\x9f\x98\x80", "?"},
        {"lone continuation", "\x80x", "?x"},
        {"truncated sequence", "\xd0", "?"},
        {"overlong slash", "\xc0\xaf", "??"},
        {"surrogate", "\xed\xa0\x80", "???"},
        {"latin with accent", "caf\xc3\xa9", "caf?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8_to_cp1251(c.utf8), c.expected);
    }
}

} // namespace

TEST(Codec, ExactConversionRefusesWhatTheCodePageLacks) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(utf8_to_cp1251_exact(cp1251_to_utf8(all)), all);

    // Malformed bytes are reported as U+FFFD. A real question mark converts normally, so the last
    // case names the emoji after it.
    const struct {
        const char* name;
        std::string utf8;
        char32_t unmapped;
    } cases[] = {
        {"CJK", "a\xe4\xb8\xad", U'\u4e2d'},
        {"latin with accent", "caf\xc3\xa9", U'\u00e9'},
        {"malformed", "ok\xd0", U'\ufffd'},
        {"question mark is no stand-in", "?\xf0\x9f\x98\x80", U'\U0001f600'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char32_t unmapped = 0;
        EXPECT_EQ(utf8_to_cp1251_exact(c.utf8, &unmapped), std::nullopt);
        EXPECT_EQ(unmapped, c.unmapped);
    }
}
