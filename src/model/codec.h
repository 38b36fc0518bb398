#pragma once
// Windows-1251 <-> UTF-8. The document keeps texts as Windows-1251 bytes; whatever a person
// sees or types (the window, the drawn view, command-line arguments) passes through here.

#include <optional>
#include <string>
#include <string_view>

// Every byte maps to one character. 0x98, unassigned in the code page, maps to U+0098 so that
// showing a text and storing it again gives back the same bytes.
std::string cp1251_to_utf8(std::string_view bytes);

// A character without a Windows-1251 byte, and every malformed UTF-8 sequence, becomes '?'.
std::string utf8_to_cp1251(std::string_view utf8);

// The Windows-1251 bytes of `utf8` when every character has one; nothing for a text holding a
// character the code page lacks or malformed UTF-8, with that character (U+FFFD for malformed
// bytes) in `unmapped` when given. For texts that must arrive unchanged or not at all.
std::optional<std::string> utf8_to_cp1251_exact(std::string_view utf8,
                                                char32_t* unmapped = nullptr);
