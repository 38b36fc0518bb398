/*
 * Matches the table's rows with the rows to write by ID and puts the outcome into a plan, then
 * into words. PlanBuilder indexes the rows to write once; add() looks each table row up through
 * row_of_id and notes in m_seen how often its ID came and whether the first such row was equal,
 * while rows without a match go to m_removed. finish() derives counts and changes from these notes
 * and moves the stored rows out, so it runs once, after the last add(). From change_line on, the
 * code only reads plans and references.
 */
#include "db/db_plan.h"

#include <algorithm>
#include <charconv>
#include <ostream>

namespace {

std::string row_text(const TableRow& row) {
    std::string text;
    for (int k = 0; k < kTableColumns; ++k) {
        text += (k == 0 ? "" : " ") + shown_value(k, row[k]);
    }
    return text;
}

} // namespace

// Only a reference to `rows` is kept, so the vector must outlive the builder and stay unchanged:
// m_by_id and m_seen both refer to its rows by position.
PlanBuilder::PlanBuilder(const std::vector<LocationRow>& rows, bool compact)
    : m_rows(rows), m_compact(compact), m_seen(rows.size()) {
    m_by_id.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        m_by_id.emplace_back(rows[k].id, k);
    }
    std::sort(m_by_id.begin(), m_by_id.end());
}

// A table read in ID order mostly hits m_next at once; otherwise a binary search finds the row.
// The hint is checked against the number before use, so a stale one costs time but never gives a
// wrong match.
std::optional<std::size_t> PlanBuilder::row_of_id(std::string_view id) {
    int32_t number = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
    // Refuses empty text, trailing characters such as "12a", and numbers beyond 32 bits.
    if (error != std::errc() || end != id.data() + id.size()) {
        return std::nullopt;
    }
    // The table is read in the order of its IDs: the next row of the map in that order is
    // tried first.
    const auto found = m_next < m_by_id.size() && m_by_id[m_next].first == number
                           ? m_by_id.begin() + m_next
                           : std::lower_bound(m_by_id.begin(), m_by_id.end(),
                                              std::pair<int32_t, std::size_t>(number, 0));
    // A miss leaves m_next in place: with 1 and 3 to write and 1, 2, 3 in the table, the 2 fails
    // and the 3 is still found at the hint.
    if (found == m_by_id.end() || found->first != number) {
        return std::nullopt;
    }
    m_next = found - m_by_id.begin() + 1;
    // The same text, not only the same number: "007" is not the ID 7 of the map.
    char text[12];
    // The longest value, "-2147483648", takes 11 characters. to_chars writes no terminator, so the
    // length comes from the end pointer.
    const char* text_end = std::to_chars(text, text + sizeof text, found->first).ptr;
    if (std::string_view(text, text_end - text) != id) {
        return std::nullopt;
    }
    return found->second;
}

void PlanBuilder::add(const DbRowView& row) {
    // The text "NULL" does not parse as a number, so a row without an ID ends up among the removed
    // ones.
    const std::string_view id =
        row.size == 0 || row.is_null(kIdColumn) ? std::string_view("NULL") : row.value(kIdColumn);
    const std::optional<std::size_t> found = row_of_id(id);
    if (!found) {
        m_removed.push_back({TableChange::Kind::removed, std::string(id), as_table_row(row), {}});
        return;
    }
    Seen& seen = m_seen[*found];
    // Later rows of the same ID only raise the count, which is enough for finish() to report the
    // location as changed.
    if (seen.count++ == 0) {
        // A copy of the row only when it differs: the first row of an ID that equals the row to
        // write is that row.
        seen.equal = same_row(row, m_rows[*found]);
        if (!seen.equal) {
            seen.old_row = m_old_rows.size();
            m_old_rows.push_back(as_table_row(row));
        }
    }
}

// The first pass only counts, so that the second can fill vectors of the right size. With 1, 2, 3
// to write and a table holding 1 (equal), 2 (different) and 4, the plan has 1 added, 1 changed, 1
// removed and 1 unchanged.
TablePlan PlanBuilder::finish() {
    TablePlan plan;
    for (const Seen& seen : m_seen) {
        if (seen.count == 0) {
            ++plan.added;
        } else if (seen.count == 1 && seen.equal) {
            ++plan.unchanged;
        } else {
            // Either the single row differs or several rows share the ID, even if the first of
            // them is equal.
            ++plan.changed;
        }
    }
    plan.removed = static_cast<int>(m_removed.size());
    // Room for every change from the start: a change of two rows is costly to move.
    plan.changes.reserve((m_compact ? 0 : plan.added) + plan.changed + plan.removed);
    if (m_compact) {
        plan.added_rows.reserve(plan.added);
    }
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        const Seen& seen = m_seen[k];
        if (seen.count == 0 && m_compact) {
            plan.added_rows.push_back(static_cast<uint32_t>(k));
        } else if (seen.count == 0) {
            TableRow row = table_row(m_rows[k]);
            // Braced initializers run left to right, so the ID is copied out before `row` is moved
            // from.
            plan.changes.push_back({TableChange::Kind::added, row[kIdColumn], {}, std::move(row)});
        } else if (seen.count > 1 || !seen.equal) {
            TableRow row = table_row(m_rows[k]);
            // When the first row was equal, add() stored no copy, and the new row serves as the
            // old one too.
            plan.changes.push_back({TableChange::Kind::changed, row[kIdColumn],
                                    seen.equal ? row : std::move(m_old_rows[seen.old_row]),
                                    std::move(row)});
        }
    }
    for (TableChange& change : m_removed) {
        plan.changes.push_back(std::move(change));
    }
    m_removed.clear();
    return plan;
}

TablePlan plan_push(const std::vector<DbRow>& table, const std::vector<LocationRow>& rows) {
    PlanBuilder builder(rows);
    for (const DbRow& row : table) {
        // The temporary RowViews lives until add() has returned, and add() copies what it keeps.
        builder.add(RowViews(row).view());
    }
    return builder.finish();
}

std::string change_line(const TableChange& change, const std::vector<std::string>& names) {
    switch (change.kind) {
    case TableChange::Kind::added:
        return "added " + change.id + ": " + row_text(change.new_row);
    case TableChange::Kind::removed:
        return "removed " + change.id + ": " + row_text(change.old_row);
    case TableChange::Kind::changed:
        break;
    }
    // Only differing columns are listed. A location changed merely because several rows share its
    // ID may have none, and its line is then just "changed 12".
    std::string line = "changed " + change.id;
    const char* separator = ": ";
    for (int k = 0; k < kTableColumns; ++k) {
        if (change.old_row[k] != change.new_row[k]) {
            line += separator + names[k] + " " + shown_value(k, change.old_row[k]) + " -> " +
                    shown_value(k, change.new_row[k]);
            separator = ", ";
        }
    }
    return line;
}

std::string rule_text(const Reference& reference) {
    return reference.rule.empty() ? "ON DELETE rule unknown" : "ON DELETE " + reference.rule;
}

// An unknown (empty) rule gives false here, so callers must treat that case separately, as
// reference_totals lets them do through `pick`.
bool refuses_removal(const Reference& reference) {
    return reference.rule == "RESTRICT" || reference.rule == "NO ACTION";
}

std::string reference_line(const Reference& reference) {
    std::string effect;
    if (reference.rule == "CASCADE") {
        effect = "deletes them";
    } else if (reference.rule == "SET NULL") {
        effect = "sets their " + reference.column + " to NULL";
    } else if (refuses_removal(reference)) {
        effect = "refuses the removal";
    } else if (reference.rule.empty()) {
        // Follows rule_text's "ON DELETE rule unknown", so the line ends "ON DELETE rule unknown
        // (it could not be read) may delete or change them".
        effect = "(it could not be read) may delete or change them";
    } else {
        effect = "changes them";
    }
    return "  referred to by " + std::to_string(reference.rows) + " row" +
           (reference.rows == 1 ? "" : "s") + " of " + reference.table + " (" + reference.column +
           "): " + rule_text(reference) + " " + effect;
}

// The wording itself is the key: table, column and rule must all agree for counts to be added, so
// 30 and 20 rows for two locations become "50 rows of ...". Totals keep the order of first
// appearance, and the result is empty when `pick` selects nothing, which callers test for.
std::string reference_totals(const std::vector<Reference>& references,
                             bool (*pick)(const Reference& reference)) {
    std::vector<std::pair<std::string, long long>> totals;
    for (const Reference& reference : references) {
        if (!pick(reference)) {
            continue;
        }
        const std::string what =
            reference.table + " (" + reference.column + ", " + rule_text(reference) + ")";
        auto found = std::find_if(totals.begin(), totals.end(),
                                  [&](const auto& total) { return total.first == what; });
        if (found == totals.end()) {
            // insert may reallocate the vector, so `found` is taken from its result.
            found = totals.insert(totals.end(), {what, 0});
        }
        found->second += reference.rows;
    }
    std::string text;
    for (const auto& [what, rows] : totals) {
        text += (text.empty() ? "" : ", ") + std::to_string(rows) + " row" +
                (rows == 1 ? "" : "s") + " of " + what;
    }
    return text;
}

std::string plan_summary(const TablePlan& plan) {
    return std::to_string(plan.added) + " added, " + std::to_string(plan.changed) + " changed, " +
           std::to_string(plan.removed) + " removed, " + std::to_string(plan.unchanged) +
           " left as they were";
}

std::string outside_line(long long outside, const std::string& spans_name) {
    if (outside < 0) {
        return "the rows outside " + spans_name + " are left alone";
    }
    std::string digits = std::to_string(outside);
    // Works from the right so that earlier positions stay valid: 1234567 becomes 1234,567 at k =
    // 4, then 1,234,567 at k = 1. Three digits start at k = 0 and get no comma.
    for (int k = static_cast<int>(digits.size()) - 3; k > 0; k -= 3) {
        digits.insert(static_cast<std::size_t>(k), ",");
    }
    return digits + (outside == 1 ? " row outside " : " rows outside ") + spans_name +
           (outside == 1 ? " is left alone" : " are left alone");
}

// One cursor walks the references alongside the changes, so both must list the removed locations
// in the same order; a reference that matches no removal would hold back those after it. Locations
// held in added_rows are not printed.
void print_plan(const TablePlan& plan, const std::vector<std::string>& names, std::ostream& out) {
    std::size_t next_reference = 0;
    for (const TableChange& change : plan.changes) {
        out << change_line(change, names) << '\n';
        while (next_reference < plan.references.size() &&
               plan.references[next_reference].id == change.id &&
               change.kind == TableChange::Kind::removed) {
            out << reference_line(plan.references[next_reference++]) << '\n';
        }
    }
}
