#pragma once
// Element names and tag paths as Markwen takes them (a path is "<A><B>...").
#include <algorithm>
#include <string_view>

namespace markwen_detail {

inline bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

inline bool IsValidName(std::string_view name)
{
    if (name.empty() || !IsNameStart(static_cast<unsigned char>(name.front())))
        return false;
    return std::all_of(name.begin() + 1, name.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

// Whether path is "<A><B>...": at least one group, nothing between groups,
// every step a valid element name.
inline bool IsValidPath(std::string_view path)
{
    if (path.empty())
        return false;
    while (!path.empty()) {
        if (path.front() != '<')
            return false;
        const auto close = path.find('>');
        if (close == std::string_view::npos || !IsValidName(path.substr(1, close - 1)))
            return false;
        path.remove_prefix(close + 1);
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
