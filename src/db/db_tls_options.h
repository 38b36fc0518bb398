#pragma once
// The TLS settings of the option files that a connection reads, read here in every form that
// MariaDB's option-file syntax allows and the mariadb client takes, since MariaDB Connector/C
// reads several of them otherwise or not at all ("ssl-verify-server-cert" without a value,
// "=on", "=TRUE", "loose-ssl-ca", "ssl_ca").

#include <string>
#include <utility>
#include <vector>

struct TlsRequest {
    // A connection without TLS is to be refused: the server certificate's verification or the
    // enforcement switched on, or a CA, CA directory, certificate, key, cipher list, CRL, CRL
    // directory or TLS version given (each of which the mariadb client takes as "use TLS").
    bool required = false;
    // TLS is to be used where the server offers it, without refusing a server that does not:
    // a bare "ssl" or "ssl=1", which the mariadb client 10.11 takes so (it is its default).
    bool wanted = false;
    // The settings found, in the connector's own names and in the order read, each value as
    // the client takes it: "1" or "0" for a switch, the bytes of the value otherwise.
    std::vector<std::pair<std::string, std::string>> settings;
};

// Reads the TLS settings of the groups [client], [client-server], [client-mariadb] and [zmap]
// of `files` that exist, in their order, each followed into the files its "!include FILE"
// lines name and the DIR/my.cnf of its "!includedir DIR" lines, as the connector reads them.
// A name is read as the client reads it: without regard to case, '_' the same as '-', after
// a "loose-" prefix; a switch also as "enable-NAME", or "skip-NAME" and "disable-NAME" for
// off. A switch's value is none (on), 1, 0, on, off, true or false in any case; a value after
// the blanks and one pair of quotes around it, and up to a '#' outside quotes, with the
// client's escapes. Throws std::runtime_error, naming the file and the line, for a switch's
// value that is none of these (the client would take it as off, with a warning only) and for
// a setting without the value it needs (which the client refuses).
TlsRequest tls_in_option_files(const std::vector<std::string>& files);
