// The manual page's menu table against the menu the window is built from: every item is listed
// under its menu with its shortcut, and nothing is listed that the menu does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "player/commands.h"

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// An item text is its label, a run of spaces, then the shortcut as its last word ("About" has none).
void SplitItem(const std::string& text, std::string* label, std::string* shortcut) {
    const size_t lastSpace = text.find_last_of(' ');
    if (lastSpace == std::string::npos) {
        *label = text;
        shortcut->clear();
        return;
    }
    *shortcut = text.substr(lastSpace + 1);
    size_t end = lastSpace;
    while (end > 0 && text[end - 1] == ' ') --end;
    *label = text.substr(0, end);
}

struct Row {
    std::string menu, label, rest;
};

std::vector<Row> ManualMenuRows() {
    std::ifstream in(VORN_SOURCE_DIR "/packaging/vornplay.1");
    std::vector<Row> rows;
    std::string line;
    bool inSection = false, inTable = false;
    while (std::getline(in, line)) {
        if (line.rfind(".SH", 0) == 0) inSection = line == ".SH MENUS";
        if (!inSection) continue;
        if (line == ".TS") {
            inTable = true;
            std::getline(in, line);  // the format line
            continue;
        }
        if (line == ".TE") break;
        if (!inTable) continue;
        std::stringstream fields(line);
        Row r;
        std::getline(fields, r.menu, '\t');
        std::getline(fields, r.label, '\t');
        std::getline(fields, r.rest);
        rows.push_back(r);
    }
    return rows;
}

TEST(Manual, MenuTableMatchesTheWindowsMenu) {
    const std::vector<Row> rows = ManualMenuRows();
    ASSERT_FALSE(rows.empty()) << "no MENUS table in the manual page";
    std::set<std::string> listed;
    for (uint32_t e = 0; e < PlayerMenu.count; ++e) {
        const MenuItem& entry = PlayerMenu.items[e];
        for (uint32_t i = 0; i < entry.count; ++i) {
            std::string label, shortcut;
            SplitItem(entry.items[i].text, &label, &shortcut);
            const auto row = std::find_if(rows.begin(), rows.end(),
                                          [&](const Row& r) { return r.menu == entry.text && r.label == label; });
            ASSERT_NE(row, rows.end()) << entry.text << " > " << label << " missing from the manual page";
            EXPECT_EQ(Lower(row->rest).rfind(Lower(shortcut), 0), 0u)
                << entry.text << " > " << label << ": the manual says '" << row->rest << "', the menu '" << shortcut << "'";
            listed.insert(std::string(entry.text) + "\t" + label);
        }
    }
    for (const Row& r : rows) {
        EXPECT_EQ(listed.count(r.menu + "\t" + r.label), 1u) << r.menu << " > " << r.label << " is not in the menu";
    }
}

}  // namespace
