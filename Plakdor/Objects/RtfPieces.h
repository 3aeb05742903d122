// Stored RTF of rich text objects: pieces of {int32 count; count bytes} with no count and no
// end marker of their own. The reader takes pieces up to the one in which the RTF's outer
// group closes; pure logic (no Windows headers), so it is also fuzzed natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Groups nest this deep at most in stored rich text. The editor's own text nests three or
// four groups; the system's rich edit control falls over on text nested a few dozen deep, so
// deeper text is refused before the control sees it.
constexpr long kMaxRtfGroupDepth = 32;

// Follows RTF bytes: groups, escapes (\{ \} \\), control words and \binN data.
class RtfGroupScanner {
public:
    // Feeds bytes; returns how many were taken (all, or up to and including the byte that
    // closed the outer group).
    size_t Feed(const uint8_t* data, size_t size);
    bool Closed() const { return m_closed; }
    // The deepest nesting of groups seen so far.
    long MaxDepth() const { return m_maxDepth; }
    bool TooDeep() const { return m_maxDepth > kMaxRtfGroupDepth; }

private:
    enum State { kText, kSlash, kWord, kParam, kBin };
    void EndWord();
    State m_state = kText;
    long m_depth = 0;
    long m_maxDepth = 0;
    bool m_started = false;
    bool m_closed = false;
    std::string m_word;
    std::string m_param;
    uint64_t m_binLeft = 0;
};

// Reads stored pieces through read(buffer, n) (false when fewer than n bytes are there) into
// rtf. False (damaged) when a count is negative or larger than maxTotal allows, the data
// ends first, the outer group never closes, or groups nest deeper than kMaxRtfGroupDepth.
bool ReadRtfPieces(const std::function<bool(void*, size_t)>& read, std::string& rtf,
                   size_t maxTotal = size_t(64) << 20);

// Splits streamed-out RTF into the pieces to store: each piece as the control handed it,
// except that a last piece of only NUL, CR and LF (the control's trailing end that no
// reader takes) is left out.
class RtfPieceWriter {
public:
    void Add(const uint8_t* data, size_t size);
    std::vector<std::string> Finish();

private:
    std::vector<std::string> m_pieces;
};

// The stored pieces as bytes (count, then the bytes, for each).
std::string EncodeRtfPieces(const std::vector<std::string>& pieces);
