#include "notetables/note_table.h"

#include <cctype>
#include <string>
#include <vector>

#include "text.h"

namespace varnel {

namespace {

struct TableRow {
    std::uint16_t value;
    std::string name;
    std::uint16_t doubled_div;
};

// The note's name in lower case, as the tables' comments have it.
std::string comment_name(std::uint8_t note) {
    std::string name = note_name(note);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The div as the shortest decimal that reads back: 2, 7.5, 15.5, 232.5;
// the div is a whole number or a half more than one.
void append_div(std::string& text, std::uint16_t doubled_div) {
    text += std::to_string(doubled_div / 2);
    if (doubled_div % 2 != 0) text += ".5";
}

std::vector<TableRow> table_rows(const NoteDivMap& note_div, double rate) {
    std::vector<TableRow> rows;
    rows.reserve(note_div.size());
    for (const NoteDivMap::Entry& entry : note_div.entries()) {
        if (entry.note == 0) {
            rows.push_back(TableRow{65535, "rest", 0});
        } else {
            rows.push_back(TableRow{note_value(entry.note, entry.doubled_div, rate), comment_name(entry.note),
                                    entry.doubled_div});
        }
    }
    return rows;
}

std::string block(const char* label, char byte_operator, const std::vector<TableRow>& rows) {
    std::string text = label;
    for (const TableRow& row : rows) {
        text += "\t!byte ";
        text += byte_operator;
        text += '$';
        append_hex(text, row.value);
        text += "\t; ";
        text += row.name;
        text += ", div";
        append_div(text, row.doubled_div);
        text += '\n';
    }
    return text;
}

}  // namespace

Status write_note_table(const NoteDivMap& note_div, bool ntsc, const TextSink& table) {
    // The map's entries are kept in note index order already.
    const std::vector<TableRow> rows = table_rows(note_div, ntsc ? kRateNtsc : kRatePal);
    for (const std::string& text : {block("note_table_hi\n", '>', rows), block("note_table_lo\n", '<', rows)}) {
        if (auto written = table(text); !written) return written;
    }
    return {};
}

}  // namespace varnel
