#pragma once
// What pugixml takes but another XML reader refuses or reads otherwise, found in a file's text:
// a JSON file in place of XML, another encoding than UTF-8, bytes that are no UTF-8, and a
// reference to an entity that no DTD declares. The TMX reader refuses each with the place.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct TextProblem {
    std::size_t offset = 0; // of the byte where it lies
    std::string message;
};

// A JSON file (`save_as` tells how Tiled saves it as XML instead), an XML declaration of
// another encoding than UTF-8, or the first byte that is no part of a well-formed UTF-8
// character; nothing for a text that is none of these.
std::optional<TextProblem> xml_text_problem(std::string_view text, std::string_view save_as);

// The first '&', outside comments, CDATA sections and processing instructions, that starts
// no reference XML itself defines (&amp; &lt; &gt; &quot; &apos; and character references),
// such as "&nbsp;" without a DTD, or a bare '&'. pugixml leaves such a reference as written.
std::optional<TextProblem> undefined_reference(std::string_view text);
