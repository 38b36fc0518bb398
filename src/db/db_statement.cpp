/*
 * Runs one prepared statement through the connector's C interface, from preparing it in the
 * constructor to closing it in the destructor. Writes go through execute_rows, which binds whole
 * arrays of values and reports failure by returning false, so that the caller can ask
 * failed_in_one_statement or error. Reads go through each_row, which throws on failure and hands
 * each fetched row to a callback, with ResultRows owning the buffers the connector fills.
 */
#include "db/db_statement.h"

#include "db/db_errors.h"

#include <array>
#include <charconv>
#include <memory>
#include <stdexcept>

namespace {

// Types not listed here, such as decimals and dates, are fetched as strings.
bool is_integer(enum_field_types type) {
    return type == MYSQL_TYPE_TINY || type == MYSQL_TYPE_SHORT || type == MYSQL_TYPE_INT24 ||
           type == MYSQL_TYPE_LONG || type == MYSQL_TYPE_LONGLONG;
}

// The buffers of a result's rows: integers as 64-bit numbers, written out here in decimal,
// everything else as its bytes, in a buffer that grows for a longer value.
class ResultRows {
public:
    // The binds hold addresses of elements in the other vectors, so each vector gets its full size
    // here and must not be resized later. A copy's binds would still point into the original,
    // hence no copying.
    explicit ResultRows(MYSQL_RES* metadata)
        : m_fields(mysql_num_fields(metadata)), m_binds(m_fields), m_numbers(m_fields),
          m_texts(m_fields), m_lengths(m_fields), m_nulls(m_fields), m_truncated(m_fields),
          m_values(m_fields), m_value_lengths(m_fields), m_written(m_fields),
          m_is_number(m_fields) {
        constexpr std::size_t kFirstRoom = 256;
        const MYSQL_FIELD* field = mysql_fetch_fields(metadata);
        for (unsigned k = 0; k < m_fields; ++k) {
            m_is_number[k] = is_integer(field[k].type);
            MYSQL_BIND& bind = m_binds[k];
            bind.length = &m_lengths[k];
            bind.is_null = &m_nulls[k];
            bind.error = &m_truncated[k];
            if (m_is_number[k]) {
                bind.buffer_type = MYSQL_TYPE_LONGLONG;
                bind.buffer = &m_numbers[k];
                // Without this a BIGINT UNSIGNED above 9223372036854775807 would be written out as
                // a negative number.
                bind.is_unsigned = (field[k].flags & UNSIGNED_FLAG) != 0;
            } else {
                m_texts[k].resize(kFirstRoom);
                bind.buffer_type = MYSQL_TYPE_STRING;
                bind.buffer = m_texts[k].data();
                bind.buffer_length = m_texts[k].size();
            }
        }
    }
    ResultRows(const ResultRows&) = delete;
    ResultRows& operator=(const ResultRows&) = delete;

    MYSQL_BIND* binds() { return m_binds.data(); }

    // The row `stmt` has just fetched, each truncated text fetched again whole; false when the
    // connector fails at that.
    bool take(MYSQL_STMT* stmt) {
        // The pointers set here are good only until the next fetch reuses the buffers.
        for (unsigned k = 0; k < m_fields; ++k) {
            if (m_nulls[k]) {
                m_values[k] = nullptr;
                m_value_lengths[k] = 0;
            } else if (m_is_number[k]) {
                write_number(k);
            } else {
                if (m_truncated[k] && !fetch_whole(stmt, k)) {
                    return false;
                }
                m_values[k] = m_texts[k].data();
                m_value_lengths[k] = m_lengths[k];
            }
        }
        return true;
    }
    DbRowView view() { return DbRowView{m_values.data(), m_value_lengths.data(), m_fields}; }

private:
    // For an unsigned column the stored bits are read as unsigned, so those of -1 come out as
    // 18446744073709551615. That is 20 characters, as is the longest negative value, so 24
    // suffice.
    void write_number(unsigned k) {
        char* first = m_written[k].data();
        char* last = first + m_written[k].size();
        const auto end =
            m_binds[k].is_unsigned
                ? std::to_chars(first, last, static_cast<unsigned long long>(m_numbers[k]))
                : std::to_chars(first, last, m_numbers[k]);
        m_values[k] = first;
        m_value_lengths[k] = end.ptr - first;
    }
    // The whole value, and room for as long a one from now on.
    bool fetch_whole(MYSQL_STMT* stmt, unsigned k) {
        // The length reports the full size even after truncation: a 1000-byte value met by the
        // first 256 bytes of room gives 1000 here. Resizing can move the buffer, so without the
        // new bind the next fetch would write to the old address.
        m_texts[k].resize(m_lengths[k]);
        m_binds[k].buffer = m_texts[k].data();
        m_binds[k].buffer_length = m_texts[k].size();
        return mysql_stmt_fetch_column(stmt, &m_binds[k], k, 0) == 0 &&
               mysql_stmt_bind_result(stmt, m_binds.data()) == 0;
    }

    unsigned m_fields;
    std::vector<MYSQL_BIND> m_binds;
    std::vector<long long> m_numbers;
    std::vector<std::string> m_texts;
    std::vector<unsigned long> m_lengths;
    std::vector<my_bool> m_nulls, m_truncated;
    std::vector<char*> m_values;
    std::vector<unsigned long> m_value_lengths;
    std::vector<std::array<char, 24>> m_written;
    std::vector<bool> m_is_number;
};

} // namespace

std::string db_error_text(MYSQL* mysql, MYSQL_STMT* stmt, std::string_view doing) {
    unsigned number = stmt != nullptr ? mysql_stmt_errno(stmt) : 0;
    std::string message = stmt != nullptr ? mysql_stmt_error(stmt) : "";
    // The connection is asked only when the statement has no error of its own, as when no
    // statement handle could be made.
    if (number == 0 && message.empty() && mysql != nullptr) {
        number = mysql_errno(mysql);
        message = mysql_error(mysql);
    }
    if (message.empty()) {
        message = "the connection failed " + std::string(doing) +
                  ", and neither the server nor the connector said why";
    }
    return number != 0 ? message + " (error " + std::to_string(number) + ")" : message;
}

DbStatement::DbStatement(MYSQL* mysql, std::string_view sql, std::string_view doing)
    : m_mysql(mysql), m_stmt(mysql_stmt_init(mysql)), m_doing(doing) {
    if (m_stmt == nullptr) {
        throw std::runtime_error(db_error_text(mysql, nullptr, doing));
    }
    if (mysql_stmt_prepare(m_stmt, sql.data(), sql.size()) != 0) {
        // The destructor does not run for a constructor that throws.
        const std::string failure = error();
        // Closed only after error() has copied the message, which lives in the handle.
        mysql_stmt_close(m_stmt);
        throw std::runtime_error(failure);
    }
}

DbStatement::~DbStatement() {
    mysql_stmt_close(m_stmt);
}

unsigned DbStatement::parameters() {
    return mysql_stmt_param_count(m_stmt);
}

bool DbStatement::execute_rows(const std::vector<DbConnection::Column>& columns, std::size_t first,
                               std::size_t count) {
    m_binds.assign(columns.size(), MYSQL_BIND{});
    m_pointers.resize(columns.size());
    m_lengths.resize(columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) {
        MYSQL_BIND& bind = m_binds[k];
        const DbConnection::Column& column = columns[k];
        // The filled vector picks the type: texts, then 64-bit numbers, else 32-bit ones. Each
        // column needs at least first + count values. Numbers are bound where they lie, so first =
        // 200 and count = 100 sends elements 200 to 299; texts need arrays of pointers and
        // lengths.
        if (!column.texts.empty()) {
            m_pointers[k].resize(count);
            m_lengths[k].resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                m_pointers[k][i] = column.texts[first + i].data();
                m_lengths[k][i] = column.texts[first + i].size();
            }
            bind.buffer_type = MYSQL_TYPE_STRING;
            bind.buffer = m_pointers[k].data();
            bind.length = m_lengths[k].data();
        } else if (!column.wide_numbers.empty()) {
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = const_cast<int64_t*>(column.wide_numbers.data() + first);
        } else {
            bind.buffer_type = MYSQL_TYPE_LONG;
            bind.buffer = const_cast<int32_t*>(column.numbers.data() + first);
        }
    }
    // Tells the connector that each buffer holds count values, not one. The chain stops at the
    // first failing call, which leaves its error on the statement for error().
    const unsigned int array_size = static_cast<unsigned int>(count);
    return mysql_stmt_attr_set(m_stmt, STMT_ATTR_ARRAY_SIZE, &array_size) == 0 &&
           mysql_stmt_bind_param(m_stmt, m_binds.data()) == 0 && mysql_stmt_execute(m_stmt) == 0;
}

// Rows come from the server as they are fetched, not stored beforehand, so the callback must not
// run another command on this connection and must copy what it keeps of the view.
void DbStatement::each_row(const std::function<void(const DbRowView&)>& row) {
    if (mysql_stmt_execute(m_stmt) != 0) {
        fail();
    }
    MYSQL_RES* metadata = mysql_stmt_result_metadata(m_stmt);
    if (metadata == nullptr) {
        fail();
    }
    // Frees the metadata on every way out, a throw from the callback included.
    const std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> owned_metadata(metadata,
                                                                          mysql_free_result);
    ResultRows rows(metadata);
    if (mysql_stmt_bind_result(m_stmt, rows.binds()) != 0) {
        fail();
    }
    for (;;) {
        const int status = mysql_stmt_fetch(m_stmt);
        if (status == MYSQL_NO_DATA) {
            break;
        }
        // Truncation is no failure here, since take() fetches the long values again.
        if (status != 0 && status != MYSQL_DATA_TRUNCATED) {
            fail();
        }
        if (!rows.take(m_stmt)) {
            fail();
        }
        row(rows.view());
    }
}

bool DbStatement::failed_in_one_statement() {
    // Reads the number left by the latest call on this statement, so ask right after the failure,
    // before another call replaces it.
    return statement_only_error(mysql_stmt_errno(m_stmt));
}

std::string DbStatement::error() {
    return db_error_text(m_mysql, m_stmt, m_doing);
}

void DbStatement::fail() {
    throw std::runtime_error(error());
}
