#pragma once
// Element names and tag paths as Markwen takes them (a path is "<A><B>...").
#include <algorithm>
#include <string_view>

namespace markwen_detail {

constexpr bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

constexpr bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// IsNameChar of every byte, looked up: names are checked for every element a
// writer makes.
struct NameCharTable {
    bool nameChar[256] = {};
    constexpr NameCharTable()
    {
        for (int c = 0; c < 256; ++c)
            nameChar[c] = IsNameChar(static_cast<unsigned char>(c));
    }
};
inline constexpr NameCharTable kNameChars;

inline bool IsValidName(std::string_view name)
{
    if (name.empty() || !IsNameStart(static_cast<unsigned char>(name.front())))
        return false;
    return std::all_of(
        name.begin() + 1, name.end(), [](char ch) { return kNameChars.nameChar[static_cast<unsigned char>(ch)]; });
}

// Whether path is "<A><B>...": at least one group, nothing between groups,
// every step a valid element name. One pass: a step's name ends at the first
// character that cannot be in a name, which must be its ">".
inline bool IsValidPath(std::string_view path)
{
    if (path.empty())
        return false;
    std::size_t at = 0;
    while (at < path.size()) {
        if (path[at] != '<' || ++at == path.size() || !IsNameStart(static_cast<unsigned char>(path[at])))
            return false;
        ++at;
        while (at < path.size() && kNameChars.nameChar[static_cast<unsigned char>(path[at])])
            ++at;
        if (at == path.size() || path[at] != '>')
            return false;
        ++at;
    }
    return true;
}

// The first step of a valid path, and the rest after it.
inline std::string_view TakeStep(std::string_view* path)
{
    const auto close = path->find('>');
    const std::string_view name = path->substr(1, close - 1);
    path->remove_prefix(close + 1);
    return name;
}

} // namespace markwen_detail
