/*
 * Wraps std::regex so that matches come back as plain strings, converted by Groups() in both
 * functions.
 */
#include "support/TextPatterns.h"

#include <regex>

namespace
{
std::vector<std::string> Groups(const std::smatch& match)
{
    std::vector<std::string> groups;
    for (const auto& group : match) {
        // A group that took no part in the match gives an empty string, which keeps the indices in
        // step with the pattern's groups.
        groups.push_back(group.str());
    }
    return groups;
}
}  // namespace

bool MatchesPattern(const std::string& text, const std::string& pattern, std::vector<std::string>* groups)
{
    std::smatch match;
    // On a mismatch the function leaves the caller's groups untouched.
    if (!std::regex_match(text, match, std::regex(pattern))) {
        return false;
    }
    if (groups) {
        *groups = Groups(match);
    }
    return true;
}

std::vector<std::vector<std::string>> PatternMatches(const std::string& text, const std::string& pattern)
{
    std::vector<std::vector<std::string>> matches;
    // The iterators point to this object, so it has to outlive the loop.
    const std::regex expression(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it) {
        matches.push_back(Groups(*it));
    }
    return matches;
}
