#pragma once
// How zmap prints the texts a map stores: in double quotes for people and version control, and
// as JSON string literals for programs; and how its messages name a cell.

#include "model/cell_place.h"

#include <string>
#include <string_view>

// `bytes` (Windows-1251) in double quotes, through the codec into UTF-8. A backslash and a
// double quote get a backslash before them; control bytes, 0x7F and 0x98 (which the code page
// leaves unassigned) are written \xNN with two lower-case hex digits. Different texts always
// give different forms.
std::string quoted_text(std::string_view bytes);

// A JSON string literal of UTF-8 text: quotes, backslashes and control characters escaped.
std::string json_string(std::string_view utf8);

// A cell's place in messages and reports: "(COLUMN, ROW)", both counted from 1.
std::string cell_place(Cell cell);
// The same for a column and a row held apart.
std::string cell_place(int col, int row);

// Why a text given as UTF-8 cannot go into one of the map's text fields as it is, with WHAT
// naming where it came from: it holds `unmapped` (U+FFFD where the bytes are no UTF-8), a
// character the code page lacks, or it is `length` bytes long in Windows-1251.
std::string unmapped_character_refusal(std::string_view what, char32_t unmapped);
std::string too_long_text_refusal(std::string_view what, std::size_t length);

// A text given as UTF-8 fitted to one of the map's text fields: its Windows-1251 bytes, or the
// refusal (a character the code page lacks, or more than 32 bytes) with WHAT naming where the
// text came from. `decode`, when given, turns the exact bytes into the ones stored (a format's
// escapes) before their length is measured.
struct TextFit {
    std::string bytes;
    std::string refusal; // empty when the text fits
};
TextFit fit_map_text(std::string_view what, std::string_view utf8,
                     std::string (*decode)(std::string_view) = nullptr);

// The rule a map name keeps so that it can name the map's SQL script, "<name>.txt" in the
// directory it is written to: "may not contain '/', '\', ':' or a NUL byte".
extern const char kScriptNameRule[];

// A map name given as UTF-8, fitted to the map's name field: its Windows-1251 bytes, or the
// refusal (a character the code page lacks, more than 32 bytes, or against kScriptNameRule),
// with WHAT naming where the name came from; and for an empty name, which the editor allows
// too, a note that its script is ".txt", a file that listings hide.
struct MapNameFit {
    std::string bytes;
    std::string refusal; // empty when the name fits
    std::string note;    // empty unless the name is kept with something to tell
};
MapNameFit fit_map_name(std::string_view what, std::string_view utf8);

// A byte written as "\xNN", with two lower-case hex digits.
std::string escaped_byte(unsigned char byte);

// Lower-case hex digits, two a byte.
std::string hex_bytes(const unsigned char* bytes, std::size_t count);
