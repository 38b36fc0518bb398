/*
 * Reads option files line by line and reduces their TLS lines to a list of settings and two flags,
 * `required` and `wanted`. One Reader goes through the files in the order given and keeps its
 * state between them, so a later line for a switch replaces an earlier one, while a setting with a
 * value keeps counting once seen. Names are normalized before they are matched, and values are
 * unquoted before they are stored. The flags are worked out only after the last file. A file that
 * cannot be opened is skipped, but a switch value or setting that is refused throws and ends the
 * whole read.
 */
#include "db/db_tls_options.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>

#include <strings.h>
#include <unistd.h>

namespace {

// The switches and the settings with a value, in the connector's names.
constexpr std::string_view kSwitches[] = {"ssl", "ssl-verify-server-cert", "ssl-enforce"};
// Entries here and in the neighbouring tables must be lower case with '-', because they are
// compared exactly with a name that normal_name has already changed.
constexpr std::string_view kValues[] = {"ssl-ca",     "ssl-capath", "ssl-cert",    "ssl-key",
                                        "ssl-cipher", "ssl-crl",    "ssl-crlpath", "tls-version"};
constexpr std::string_view kGroups[] = {"client", "client-server", "client-mariadb", "zmap"};

bool is_one_of(std::string_view name, const auto& names) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The result is a view into `text`, so the caller's string must outlive it. A carriage return
// counts as a blank, so lines ending in CR LF read like the others.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// A name as the client compares it: lower case, '-' for '_'.
std::string normal_name(std::string_view name) {
    std::string normal(name);
    for (char& c : normal) {
        c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return normal;
}

// The value after '=': up to a '#' outside quotes, without the blanks around it and one pair
// of quotes, with \\, \", \', \n, \r, \t, \b and \s read as the byte they stand for.
std::string option_value(std::string_view raw) {
    // The first pass only finds where the value ends. For `"a#b" # x` the first '#' falls inside
    // open quotes and is kept, the second ends the value, and a#b is left after trimming and
    // unquoting.
    char quote = 0;
    bool escaped = false;
    std::size_t end = 0;
    for (; end < raw.size(); ++end) {
        const char c = raw[end];
        if ((c == '"' || c == '\'') && !escaped) {
            quote = quote == 0 ? c : (quote == c ? 0 : quote);
        }
        if (quote == 0 && c == '#') {
            break;
        }
        // A backslash that is itself escaped escapes nothing, so a quote after two backslashes
        // still opens or closes a pair.
        escaped = c == '\\' && !escaped;
    }
    std::string_view value = trimmed(raw.substr(0, end));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    std::string out;
    for (std::size_t k = 0; k < value.size(); ++k) {
        if (value[k] != '\\' || k + 1 == value.size()) {
            out += value[k];
            continue;
        }
        const char next = value[k + 1];
        const std::string_view from = "\\\"'nrtbs";
        const std::string_view to = "\\\"'\n\r\t\b ";
        const std::size_t found = from.find(next);
        // An unknown escape keeps its backslash and the next round adds the character, so `\q`
        // stays `\q`.
        if (found == std::string_view::npos) {
            out += '\\';
            continue;
        }
        out += to[found];
        ++k;
    }
    return out;
}

class Reader {
public:
    TlsRequest request;

    void read_file(const std::string& file, int depth) {
        // A file that includes itself, directly or not, is read once on each path only so far.
        if (depth > 10) {
            return;
        }
        std::ifstream in(file);
        if (!in) {
            return;
        }
        std::string line;
        // Local to each call: an included file starts outside any group and needs its own header,
        // and the including file's group still holds after the include.
        bool in_group = false;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            const std::string_view text = trimmed(line);
            if (text.empty() || text.front() == '#' || text.front() == ';') {
                continue;
            }
            // The blank required after the word keeps "!includedir" out of this branch, since it
            // has a 'd' there.
            if (text.starts_with("!include") && text.size() > 8 &&
                std::isspace(static_cast<unsigned char>(text[8]))) {
                read_file(std::string(trimmed(text.substr(8))), depth + 1);
                continue;
            }
            if (text.starts_with("!includedir") && text.size() > 11 &&
                std::isspace(static_cast<unsigned char>(text[11]))) {
                read_file(std::string(trimmed(text.substr(11))) + "/my.cnf", depth + 1);
                continue;
            }
            if (text.front() == '[') {
                // A header without ']' takes the rest of the line as its group name.
                const std::size_t close = text.find(']');
                const std::string group = normal_name(trimmed(text.substr(
                    1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
                in_group = is_one_of(group, kGroups);
                continue;
            }
            if (in_group) {
                setting(text, file, number);
            }
        }
    }

private:
    [[noreturn]] static void refuse(const std::string& file, int number, std::string_view text,
                                    const std::string& why) {
        throw std::runtime_error("option file " + file + ", line " + std::to_string(number) + " (" +
                                 std::string(text) + "): " + why);
    }

    void setting(std::string_view text, const std::string& file, int number) {
        const std::size_t equals = text.find('=');
        std::string name = normal_name(trimmed(text.substr(0, equals)));
        const bool has_value = equals != std::string_view::npos;
        const std::string value = has_value ? option_value(text.substr(equals + 1)) : "";
        if (name.starts_with("loose-")) {
            name.erase(0, 6);
        }
        std::optional<bool> forced; // skip-, disable- (off) and enable- (on) before a switch
        for (const auto& [prefix, on] : {std::pair<std::string_view, bool>{"skip-", false},
                                         {"disable-", false},
                                         {"enable-", true}}) {
            // The prefix is cut only before a known switch: "skip-ssl" becomes "ssl" with `forced`
            // false, while "skip-ssl-ca" stays whole and matches nothing below.
            if (name.starts_with(prefix) && is_one_of(name.substr(prefix.size()), kSwitches)) {
                name.erase(0, prefix.size());
                forced = on;
                break;
            }
        }
        if (is_one_of(name, kSwitches)) {
            // Without a value the prefix decides, and a bare name is on. After "enable-" a value
            // overrides the prefix, so "enable-ssl=0" is off.
            bool on = forced.value_or(true);
            if (has_value) {
                if (forced && !*forced) {
                    refuse(file, number, text, "a switch turned off takes no value");
                }
                on = switch_value(value, file, number, text);
            }
            // Every occurrence is appended: "ssl" followed by "skip-ssl" leaves "1" and then "0"
            // in the list, while the member below keeps only the last.
            request.settings.emplace_back(name, on ? "1" : "0");
            if (name == "ssl") {
                ssl = on;
            } else if (name == "ssl-verify-server-cert") {
                verify = on;
            } else {
                enforce = on;
            }
        } else if (is_one_of(name, kValues)) {
            if (!has_value) {
                refuse(file, number, text, "the setting '" + name + "' needs a value");
            }
            request.settings.emplace_back(name, value);
            given.insert(name);
        } else if (name.starts_with("ssl-") || name.starts_with("tls-")) {
            // Another TLS setting of the connector's (a passphrase, a fingerprint): it asks
            // for TLS as any setting with a value does; the connector reads it itself.
            given.insert(name);
        }
    }

    // An empty value, as in "ssl=", is in neither list and is refused, unlike a bare "ssl".
    static bool switch_value(const std::string& value, const std::string& file, int number,
                             std::string_view text) {
        for (const char* on : {"1", "on", "true"}) {
            if (::strcasecmp(value.c_str(), on) == 0) {
                return true;
            }
        }
        for (const char* off : {"0", "off", "false"}) {
            if (::strcasecmp(value.c_str(), off) == 0) {
                return false;
            }
        }
        refuse(file, number, text,
               "a switch is on without a value or with 1, on or true, off with 0, off or false; "
               "the mariadb client would take this one as off");
    }

public:
    bool ssl = false;
    bool verify = false;
    bool enforce = false;
    std::set<std::string> given;
};

} // namespace

TlsRequest tls_in_option_files(const std::vector<std::string>& files) {
    Reader reader;
    for (const std::string& file : files) {
        if (::access(file.c_str(), R_OK) == 0) {
            reader.read_file(file, 0);
        }
    }
    TlsRequest request = std::move(reader.request);
    // Turning switches off does not take back a setting with a value: "ssl-ca=FILE" followed by
    // "skip-ssl" gives `required` true and `wanted` false.
    request.required = reader.verify || reader.enforce || !reader.given.empty();
    request.wanted = reader.ssl;
    return request;
}
