#pragma once

#include <string_view>

namespace korvada {

// The constants of the database layout; doc/formats.md describes it.

// Key line of the first record, which lists every keyword.
constexpr std::string_view kIndexKey = "INDEX";
// Closes each record, and the database.
constexpr std::string_view kRecordEnd = "&&";
// Follows each paragraph's footer.
constexpr std::string_view kParagraphEnd = "--";

// A footer is the indent, then the bulletin's name in brackets.
constexpr std::string_view kFooterIndent =
    "                                                      ";
static_assert(kFooterIndent.size() == 54);
constexpr std::string_view kFooterOpen = "[";
constexpr std::string_view kFooterClose = "]";

// An INDEX group line starts with the first character and this separator.
constexpr std::string_view kGroupSeparator = ": ";
// A group line is ended before its length plus the next keyword and its
// space would reach this column; the continuation starts with the indent.
constexpr int kIndexLineLimit = 78;
constexpr std::string_view kContinuationIndent = "   ";
// The column after the group start or the continuation indent.
constexpr int kGroupIndent = 3;
static_assert(kContinuationIndent.size() == kGroupIndent);

}  // namespace korvada
