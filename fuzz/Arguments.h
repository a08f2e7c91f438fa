/*
 * Turns fuzz input into an argc and argv style pair, with the strings kept in the object itself.
 */
#pragma once

#include <string>
#include <vector>

// A fuzz input split at its zero bytes into an argument array, after the
// given leading arguments.
class KcFuzzArguments
{
public:
    KcFuzzArguments(const std::string& input, std::vector<std::string> leading = {}) : m_pieces(std::move(leading))
    {
        // Opens the first piece, so that empty input still gives one empty argument.
        m_pieces.emplace_back();
        for (char c : input) {
            if (c == '\0') {
                m_pieces.emplace_back();
            } else {
                m_pieces.back() += c;
            }
        }
        // Pointers are taken only when all pieces are complete, as growing them could move their
        // text.
        for (const std::string& piece : m_pieces) {
            m_pointers.push_back(piece.c_str());
        }
    }
    KcFuzzArguments(const KcFuzzArguments&) = delete;
    KcFuzzArguments& operator=(const KcFuzzArguments&) = delete;

    int Count() const { return static_cast<int>(m_pointers.size()); }
    const char* const* Data() const { return m_pointers.data(); }

private:
    std::vector<std::string> m_pieces;
    std::vector<const char*> m_pointers;
};
