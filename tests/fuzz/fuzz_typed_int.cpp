// The conversion of typed whole numbers on arbitrary text: it either fails with exactly the
// conversion error or gives the value of the slow reference.

#include "fuzz_check.h"
#include "typed_int_reference.h"

#include "model/typed_int.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<int32_t> expected = reference_typed_int(text);
    const std::optional<int32_t> parsed = parse_typed_int(text);

    FUZZ_CHECK(parsed.has_value() == expected.has_value(), "parse_typed_int %s, reference %s",
               parsed ? "accepts" : "refuses", expected ? "accepts" : "refuses");
    if (expected) {
        FUZZ_CHECK(*parsed == *expected, "parse_typed_int %d, reference %d", *parsed, *expected);
    }

    try {
        const int32_t value = str_to_int(text);
        FUZZ_CHECK(expected && value == *expected, "str_to_int accepted with %d", value);
    } catch (const std::invalid_argument& error) {
        FUZZ_CHECK(!expected, "str_to_int threw although the reference gives %d", *expected);
        const std::string want = "'" + text + "' is not a valid integer value";
        // what() is a C string, so a text with a NUL byte can only be compared up to it;
        // conversion_error_text carries every byte.
        FUZZ_CHECK(std::string_view(error.what()) == std::string_view(want.c_str()),
                   "message \"%s\"", error.what());
        FUZZ_CHECK(conversion_error_text(text) == want, "conversion_error_text differs");
    }
    return 0;
}
