/*
 * Builds both messages through one helper, so their wording differs only in the verb.
 */
#include "system/file_texts.h"

namespace {

// The name and the reason go in exactly as given; a quote inside the name is not escaped.
std::string file_text(std::string_view verb, std::string_view name, std::string_view reason) {
    std::string text;
    text.reserve(verb.size() + name.size() + reason.size() + 16);
    text += "Cannot ";
    text += verb;
    text += " file \"";
    text += name;
    text += "\". ";
    text += reason;
    return text;
}

} // namespace

std::string cannot_open_text(std::string_view name, std::string_view reason) {
    return file_text("open", name, reason);
}

std::string cannot_create_text(std::string_view name, std::string_view reason) {
    return file_text("create", name, reason);
}
