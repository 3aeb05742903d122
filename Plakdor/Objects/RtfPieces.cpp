// RTF group scanning and the stored pieces of rich text.
#include "RtfPieces.h"

#include <cstring>

namespace {
bool IsAlpha(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
} // namespace

// Runs when a byte that cannot extend the control word arrives, and leaves the scanner either in
// plain text or in raw data. After \bin5 the next 5 bytes are skipped unread; with a missing, zero
// or negative count there is nothing to skip.
void RtfGroupScanner::EndWord()
{
    if (m_word == "bin" && !m_param.empty() && m_param[0] != '-') {
        uint64_t n = 0;
        for (char c : m_param) {
            n = n * 10 + uint64_t(c - '0');
            // Checked after each digit, so a long row of digits cannot overflow the 64 bits.
            if (n > (uint64_t(1) << 40))
                break;
        }
        if (n > 0) {
            m_state = kBin;
            m_binLeft = n;
            return;
        }
    }
    m_state = kText;
}

// The state lives in members, so a word, an escape or binary data may be split between two calls.
// Once the outer group has closed, later calls take nothing.
size_t RtfGroupScanner::Feed(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (m_closed)
            return i;
        const uint8_t c = data[i];
        switch (m_state) {
        // Braces and backslashes inside binary data are not markup and must not change the depth.
        case kBin:
            if (--m_binLeft == 0)
                m_state = kText;
            continue;
        case kSlash:
            if (IsAlpha(c)) {
                m_state = kWord;
                m_word.assign(1, char(c));
                m_param.clear();
            } else {
                m_state = kText;  // an escaped symbol: \{ \} \\ and the like
            }
            continue;
        case kWord:
        case kParam:
            if (m_state == kWord && IsAlpha(c)) {
                if (m_word.size() < 32)
                    m_word += char(c);
                continue;
            }
            if (IsDigit(c) || (c == '-' && m_state == kWord)) {
                m_state = kParam;
                if (m_param.size() < 20)
                    m_param += char(c);
                continue;
            }
            EndWord();
            if (c == ' ')
                continue;  // the delimiter belongs to the control word
            // With no space after the count, this byte is already data: in \bin3abc the a leaves 2
            // to skip.
            if (m_state == kBin) {
                if (--m_binLeft == 0)
                    m_state = kText;
                continue;
            }
            // The byte that ended the word is still examined below: in \par} the brace has to
            // close its group.
            break;
        case kText:
            break;
        }
        if (c == '\\') {
            m_state = kSlash;
        } else if (c == '{') {
            if (++m_depth > m_maxDepth)
                m_maxDepth = m_depth;
            m_started = true;
        } else if (c == '}') {
            --m_depth;
            if (m_started && m_depth == 0) {
                m_closed = true;
                return i + 1;
            }
        }
    }
    return size;
}

// Stops right behind the piece in which the group closes, so what follows in the source stays
// unread. The text held never exceeds maxTotal, so the subtraction in the count check cannot wrap:
// with 60 of 100 bytes held, a count of 40 passes and 41 fails.
bool ReadRtfPieces(const std::function<bool(void*, size_t)>& read, std::string& rtf, size_t maxTotal)
{
    rtf.clear();
    RtfGroupScanner scan;
    while (!scan.Closed()) {
        int32_t n = 0;
        // A negative or oversized count, an empty piece before the end (the control would stop
        // there) or data that ends early: damaged, and nothing is kept.
        if (!read(&n, sizeof n) || n <= 0 || size_t(n) > maxTotal - rtf.size()) {
            rtf.clear();
            return false;
        }
        const size_t at = rtf.size();
        rtf.resize(at + size_t(n));
        if (!read(&rtf[at], size_t(n))) {
            rtf.clear();
            return false;
        }
        scan.Feed(reinterpret_cast<const uint8_t*>(rtf.data()) + at, size_t(n));
        if (scan.TooDeep()) {
            rtf.clear();
            return false;
        }
    }
    return true;
}

void RtfPieceWriter::Add(const uint8_t* data, size_t size)
{
    // A stored count of 0 would make ReadRtfPieces refuse the whole text.
    if (size)
        m_pieces.emplace_back(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> RtfPieceWriter::Finish()
{
    if (!m_pieces.empty()) {
        const std::string& last = m_pieces.back();
        // The explicit length 3 keeps the leading NUL from ending the set at once. A sole piece
        // stays, whatever it holds.
        if (last.find_first_not_of(std::string("\0\r\n", 3)) == std::string::npos && m_pieces.size() > 1)
            m_pieces.pop_back();
    }
    return std::move(m_pieces);
}

std::string EncodeRtfPieces(const std::vector<std::string>& pieces)
{
    std::string out;
    for (const std::string& p : pieces) {
        const int32_t n = int32_t(p.size());
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
        out += p;
    }
    return out;
}
