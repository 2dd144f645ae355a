// What the list tests share: the (item, index) pairs the list widgets report, recorded for
// comparison, and lists of numbered items to fill them with.
#pragma once

#include <ostream>
#include <string>

#include "gui/strlist.h"

namespace guitest {

struct Report {
    std::string text;  // "(null)" for a null item
    int index;
    bool operator==(const Report& o) const { return text == o.text && index == o.index; }
};
inline std::ostream& operator<<(std::ostream& os, const Report& r) { return os << "(" << r.text << ", " << r.index << ")"; }

// A report as an onSelect or onAction callback receives it.
inline Report ReportOf(String* item, int index) { return {item ? item->Text() : "(null)", index}; }

// "item 0" .. "item n-1".
inline StrList Numbered(int n) {
    StrList list;
    for (int i = 0; i < n; ++i) list.Add(("item " + std::to_string(i)).c_str());
    return list;
}

}  // namespace guitest
