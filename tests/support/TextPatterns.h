#pragma once

#include <string>
#include <vector>

// Regular expressions (ECMAScript, as std::regex reads them) for tests that
// check text against a pattern. They are compiled here once: <regex> costs each
// translation unit that includes it seconds.

// Whether the whole text matches; `groups`, when given, takes the whole match
// and then each group's text.
bool MatchesPattern(const std::string& text, const std::string& pattern, std::vector<std::string>* groups = nullptr);

// Every match of the pattern in the text, in order, each as its whole match
// and then each group's text.
std::vector<std::vector<std::string>> PatternMatches(const std::string& text, const std::string& pattern);
