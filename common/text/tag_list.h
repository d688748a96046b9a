#pragma once
// The value syntax of the settings file and of the label XML document: a
// value text is a sequence of groups, each a '<', its content and the next
// '>'. Text outside the groups is ignored; "<>" is an empty group.
#include <string>
#include <string_view>
#include <vector>

namespace pellanor {

using TagList = std::vector<std::string>;

// Appends the content of every complete group of text to list, in order.
void SplitTagList(const char* text, TagList* list);

// Decimal conversions in the manner of atoi and strtoul, independent of the
// locale: leading blanks, an optional sign, then digits up to the first other
// character; no digits give 0.
// ParseInt saturates at INT_MIN / INT_MAX instead of wrapping.
int ParseInt(std::string_view text);
// ParseUInt gives 4294967295 on overflow and the unsigned negation of the
// number after a minus sign.
unsigned ParseUInt(std::string_view text);

// The first element converted; deflt for an empty list.
int TagListToInt(const TagList& list, int deflt);
unsigned TagListToUInt(const TagList& list, unsigned deflt);

// Assigns the first element to out; an empty list leaves out as it was.
// Always returns 0.
int TagListToString(const TagList& list, std::string* out);

// "<%d>", "<%u>" and "<%f>" (six decimals) of a value, in the C locale.
std::string IntGroup(int value);
std::string UIntGroup(unsigned value);
std::string FloatGroup(double value);

} // namespace pellanor
