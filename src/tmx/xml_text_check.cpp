#include "tmx/xml_text_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// The encoding that the XML declaration names, or "" where it names none.
std::string declared_encoding(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    if (!text.starts_with("<?xml")) {
        return "";
    }
    const std::string_view declaration = text.substr(0, text.find("?>"));
    const std::size_t at = declaration.find("encoding");
    if (at == declaration.npos) {
        return "";
    }
    const std::size_t open = declaration.find_first_of("\"'", at);
    const std::size_t close =
        open == declaration.npos ? open : declaration.find(declaration[open], open + 1);
    return close == declaration.npos ? ""
                                     : std::string(declaration.substr(open + 1, close - open - 1));
}

// The offset of the first byte that is no part of a well-formed UTF-8 character, or npos.
std::size_t invalid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                                   : byte >= 0xE0 && byte <= 0xEF ? 3
                                   : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || i + length > text.size()) {
            return i;
        }
        const auto second = static_cast<unsigned char>(text[i + 1]);
        // The second byte's range excludes overlong forms, surrogates and code points past
        // U+10FFFF.
        const unsigned char low = byte == 0xE0 ? 0xA0 : byte == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = byte == 0xED ? 0x9F : byte == 0xF4 ? 0x8F : 0xBF;
        if (second < low || second > high) {
            return i;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return i;
            }
        }
        i += length;
    }
    return text.npos;
}

// The length of the comment, CDATA section or processing instruction that `rest` starts with,
// up to and with its closing mark; 0 when it starts none or the mark never comes.
std::size_t section_length(std::string_view rest) {
    const auto skip = [&](std::string_view open, std::string_view close) {
        const std::size_t end = rest.starts_with(open) ? rest.find(close) : rest.npos;
        return end == rest.npos ? std::size_t{0} : end + close.size();
    };
    return std::max({skip("<!--", "-->"), skip("<![CDATA[", "]]>"), skip("<?", "?>")});
}

// Where the first comment, CDATA section or processing instruction that opens in
// [from, before) ends, or npos when none opens there.
std::size_t section_end_before(std::string_view text, std::size_t from, std::size_t before) {
    for (std::size_t at = text.find('<', from); at < before && at != text.npos;
         at = text.find('<', at + 1)) {
        if (const std::size_t length = section_length(text.substr(at)); length > 0) {
            return at + length;
        }
    }
    return text.npos;
}

// The offset of the first '&' outside comments, CDATA sections and processing instructions
// that starts no reference XML itself defines, or npos; `name` is then what follows it up to
// ';', or "" where no ';' follows soon.
std::size_t first_undefined_reference(std::string_view text, std::string& name) {
    std::size_t i = 0;
    while (true) {
        // The next '&' and the first section before it that hides it; both searched with
        // memchr, which a scan for either of two bytes at every position is not.
        const std::size_t amp = text.find('&', i);
        const std::size_t hidden_to = section_end_before(text, i, amp);
        if (hidden_to != text.npos) {
            i = hidden_to;
            continue;
        }
        if (amp == text.npos) {
            return text.npos;
        }
        i = amp;
        const std::string_view rest = text.substr(i);
        const std::size_t end = rest.find(';');
        const std::string_view word = rest.substr(1, end == rest.npos ? 0 : end - 1);
        const bool named =
            word == "amp" || word == "lt" || word == "gt" || word == "quot" || word == "apos";
        const bool decimal = word.size() > 1 && word[0] == '#' &&
                             word.find_first_not_of("0123456789", 1) == std::string_view::npos;
        const bool hex =
            word.size() > 2 && word.starts_with("#x") &&
            word.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string_view::npos;
        if (end == rest.npos || end > 40 || !(named || decimal || hex)) {
            name = end == rest.npos || end > 40 ? "" : std::string(word);
            return i;
        }
        i += end + 1;
    }
}

} // namespace

std::optional<TextProblem> xml_text_problem(std::string_view text, std::string_view save_as) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != text.npos && (text[first] == '{' || text[first] == '[')) {
        return TextProblem{first, "this is a JSON file (as Tiled saves .tmj, .tsj and .json), "
                                  "and TMX is read: in Tiled, save it with File > Save As as " +
                                      std::string(save_as)};
    }
    const std::string declared = declared_encoding(text);
    std::string lower = declared;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!lower.empty() && lower != "utf-8" && lower != "utf8") {
        return TextProblem{0, "the file is declared \"" + declared +
                                  "\", and TMX is read in UTF-8 only, as Tiled writes it"};
    }
    if (const std::size_t bad = invalid_utf8(text); bad != text.npos) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(text[bad]));
        return TextProblem{bad, std::string("the byte ") + hex +
                                    " is no UTF-8: the file is not UTF-8, as Tiled writes it"};
    }
    return std::nullopt;
}

std::optional<TextProblem> undefined_reference(std::string_view text) {
    std::string name;
    const std::size_t at = first_undefined_reference(text, name);
    if (at == text.npos) {
        return std::nullopt;
    }
    return TextProblem{at, name.empty() ? std::string("a '&' that starts no reference: write it "
                                                      "as \"&amp;\"")
                                        : "the entity \"&" + name +
                                              ";\" is declared nowhere: XML knows only &amp; "
                                              "&lt; &gt; &quot; &apos; and character references "
                                              "such as &#160;"};
}
