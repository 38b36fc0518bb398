// Typed text on its way into the document: whatever a person types (UTF-8 from the window)
// becomes Windows-1251 bytes, one per character, '?' for a character the code page lacks and
// for every malformed sequence, and is stored as at most 32 bytes. Stored bytes shown and
// stored again come back unchanged.

#include "fuzz_check.h"

#include "model/codec.h"
#include "model/document.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Strict UTF-8: the code points, or nothing for any malformed, overlong or surrogate form.
std::optional<std::vector<char32_t>> code_points(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        if (b >= 0x80) {
            if ((b & 0xE0) == 0xC0) {
                extra = 1;
            } else if ((b & 0xF0) == 0xE0) {
                extra = 2;
            } else if ((b & 0xF8) == 0xF0) {
                extra = 3;
            } else {
                return std::nullopt;
            }
        }
        if (i + static_cast<std::size_t>(extra) >= s.size()) {
            return std::nullopt;
        }
        char32_t cp = extra == 0 ? b : b & (0x7F >> (extra + 1));
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) {
                return std::nullopt;
            }
            cp = cp << 6 | (c & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return std::nullopt;
        }
        out.push_back(cp);
        i += 1 + static_cast<std::size_t>(extra);
    }
    return out;
}

// The code page as the codec shows it, byte by byte, and its inverse.
struct CodePage {
    std::array<char32_t, 256> shown{};
    std::map<char32_t, char> stored;
};

const CodePage& code_page() {
    static const CodePage page = [] {
        CodePage p;
        for (int b = 0; b < 256; ++b) {
            const auto cps = code_points(cp1251_to_utf8(std::string(1, static_cast<char>(b))));
            FUZZ_CHECK(cps && cps->size() == 1, "byte 0x%02x is not shown as one character", b);
            p.shown[b] = (*cps)[0];
            FUZZ_CHECK(p.stored.emplace(p.shown[b], static_cast<char>(b)).second,
                       "two bytes show as U+%04X", static_cast<unsigned>(p.shown[b]));
        }
        return p;
    }();
    return page;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const CodePage& page = code_page();

    // The input as stored bytes: shown as valid UTF-8, one character a byte, and back.
    const std::string shown = cp1251_to_utf8(input);
    const auto shown_cps = code_points(shown);
    FUZZ_CHECK(shown_cps && shown_cps->size() == input.size(), "showing gives malformed UTF-8");
    FUZZ_CHECK(utf8_to_cp1251(shown) == input, "showing and storing again changes the bytes");

    // The input as typed UTF-8.
    const std::string stored = utf8_to_cp1251(input);
    FUZZ_CHECK(stored.size() <= input.size(), "%zu bytes from %zu typed", stored.size(), size);
    FUZZ_CHECK(utf8_to_cp1251(cp1251_to_utf8(stored)) == stored, "stored text is not stable");
    if (const auto cps = code_points(input)) {
        FUZZ_CHECK(stored.size() == cps->size(), "%zu bytes for %zu characters", stored.size(),
                   cps->size());
        for (std::size_t i = 0; i < cps->size(); ++i) {
            const auto found = page.stored.find((*cps)[i]);
            const char want = found == page.stored.end() ? '?' : found->second;
            FUZZ_CHECK(stored[i] == want, "character %zu (U+%04X) stored as 0x%02x", i,
                       static_cast<unsigned>((*cps)[i]), static_cast<unsigned char>(stored[i]));
        }
    }

    // Stored in the document: the first 32 bytes, zeros after them.
    ShortText text;
    text.bytes.fill('x');
    text.assign(stored);
    const std::size_t kept = std::min<std::size_t>(stored.size(), kTextCapacity);
    FUZZ_CHECK(text.length == kept && text.view() == std::string_view(stored).substr(0, kept),
               "the stored text holds %d bytes", text.length);
    for (std::size_t i = kept; i < kTextCapacity; ++i) {
        FUZZ_CHECK(text.bytes[i] == 0, "byte %zu after the text is not zero", i);
    }
    return 0;
}
