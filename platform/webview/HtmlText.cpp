/*
 * Turns page text into words and breaks for drawing and works out link addresses, by scanning
 * strings without building a tree. ParseHtml goes through the text once and carries the current
 * word, the bold depth, the link target and the element being skipped; each finished word becomes
 * a run stamped with the state at that moment. HtmlTitle makes its own search and does not depend
 * on a parse. ResolveUrl and UrlPath share SchemeLength to find where the host part starts.
 * Nothing but a constant entity table lives on between calls.
 */
#include "HtmlText.h"

#include <cctype>

namespace webview {
namespace {

// The result has the same length as the input, so callers search the lowered copy and cut from the
// original at the same offsets. The cast matters: tolower is undefined for negative char values.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Value of attribute `name` inside a tag's text, "" when absent.
std::string Attribute(const std::string& tag, const char* name)
{
    std::string low = Lower(tag);
    std::string key = name;
    size_t pos = 0;
    while ((pos = low.find(key, pos)) != std::string::npos) {
        // A match counts when white space stands before it and "=" after it, so "data-href" is not
        // taken for "href" and the search goes on behind it.
        bool boundary = pos > 0 && IsSpace(low[pos - 1]);
        size_t p = pos + key.size();
        while (p < low.size() && IsSpace(low[p]))
            ++p;
        if (!boundary || p >= low.size() || low[p] != '=') {
            pos += key.size();
            continue;
        }
        ++p;
        while (p < low.size() && IsSpace(low[p]))
            ++p;
        // A quoted value runs to the same kind of quote, so it may hold spaces or the other quote.
        // Without a closing quote the rest of the tag is the value.
        if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
            char q = tag[p];
            size_t end = tag.find(q, p + 1);
            return tag.substr(p + 1, end == std::string::npos ? std::string::npos : end - p - 1);
        }
        size_t end = p;
        while (end < tag.size() && !IsSpace(tag[end]) && tag[end] != '>')
            ++end;
        return tag.substr(p, end - p);
    }
    return {};
}

// Moves `i` by at least one character in every case, which keeps the caller's loop going. An
// unknown entity leaves its "&" in the word and the rest follows as plain text. "&nbsp;" adds a
// space inside the word, so "a&nbsp;b" stays one run.
void AppendEntity(const std::string& html, size_t& i, std::string& word)
{
    static const struct { const char* name; char ch; } kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&nbsp;", ' '}, {"&#39;", '\''}};
    for (const auto& e : kEntities) {
        size_t n = std::char_traits<char>::length(e.name);
        if (html.compare(i, n, e.name) == 0) {
            word += e.ch;
            i += n;
            return;
        }
    }
    word += '&';
    ++i;
}

}  // namespace

std::vector<TextRun> ParseHtml(const std::string& html, size_t maxRuns)
{
    std::vector<TextRun> runs;
    std::string word;
    int bold = 0;
    std::string href;
    std::string skipUntil;  // closing tag of an element whose text is not shown
    // Ends the current word under the present bold and link state. An empty word makes no run, so
    // repeated white space leaves no trace.
    auto flush = [&] {
        if (!word.empty() && runs.size() < maxRuns) {
            TextRun r;
            r.text = word;
            r.bold = bold > 0;
            r.href = href;
            runs.push_back(std::move(r));
        }
        word.clear();
    };
    auto brk = [&](TextRun::Kind k) {
        flush();
        // Tested again because the flush may just have taken the last free place.
        if (runs.size() < maxRuns) {
            TextRun r;
            r.kind = k;
            runs.push_back(r);
        }
    };
    size_t i = 0;
    while (i < html.size() && runs.size() < maxRuns) {
        char c = html[i];
        if (c == '<') {
            // A "<" that is not closed ends the parse; the word collected before it is still
            // flushed after the loop.
            size_t end = html.find('>', i);
            if (end == std::string::npos)
                break;
            std::string tag = html.substr(i + 1, end - i - 1);
            i = end + 1;
            std::string low = Lower(tag);
            // A leading slash stays part of the name, so "/p" and "p" are told apart, while "br/"
            // and "br class=x" both give "br".
            size_t nameEnd = (!low.empty() && low[0] == '/') ? 1 : 0;
            while (nameEnd < low.size() && std::isalnum((unsigned char)low[nameEnd]))
                ++nameEnd;
            std::string name = low.substr(0, nameEnd);
            // Inside a skipped element all tags but its closing one are ignored, so markup there
            // cannot change the bold or link state.
            if (!skipUntil.empty()) {
                if (name == skipUntil)
                    skipUntil.clear();
                continue;
            }
            if (name == "script" || name == "style" || name == "head" || name == "title") {
                skipUntil = "/" + name;
            } else if (name == "p" || name == "/p") {
                brk(TextRun::ParagraphBreak);
            } else if (name == "br") {
                brk(TextRun::LineBreak);
            } else if (name == "b" || name == "strong") {
                // The flush must come before the change: in "a<b>c" the word "a" is stored plain
                // and "c" bold.
                flush();
                ++bold;
            } else if (name == "/b" || name == "/strong") {
                flush();
                // A closing tag without an opening one must not push the depth below zero, or the
                // next bold text would come out plain.
                if (bold > 0)
                    --bold;
            } else if (name == "a") {
                flush();
                href = Attribute(tag, "href");
            } else if (name == "/a") {
                flush();
                href.clear();
            }
            continue;
        }
        if (!skipUntil.empty()) {
            ++i;
            continue;
        }
        if (IsSpace(c)) {
            flush();
            ++i;
        } else if (c == '&') {
            AppendEntity(html, i, word);
        } else {
            word += c;
            ++i;
        }
    }
    flush();
    return runs;
}

// Looks at the first 65536 bytes and needs both tags there. The text is returned as written, with
// entities not decoded.
std::string HtmlTitle(const std::string& html)
{
    std::string low = Lower(html.substr(0, 65536));
    size_t b = low.find("<title>");
    if (b == std::string::npos)
        return {};
    b += 7;
    size_t e = low.find("</title>", b);
    if (e == std::string::npos)
        return {};
    return html.substr(b, e - b);
}

namespace {
// Length of "scheme:" at the start, 0 when there is none.
size_t SchemeLength(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && (std::isalpha((unsigned char)s[i]) || (i > 0 && (std::isdigit((unsigned char)s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.'))))
        ++i;
    return (i > 1 && i < s.size() && s[i] == ':') ? i + 1 : 0;  // one letter is a drive
}
}  // namespace

std::string ResolveUrl(const std::string& base, const std::string& href)
{
    if (SchemeLength(href) || base.empty())
        return href;
    size_t scheme = SchemeLength(base);
    size_t hostEnd = scheme;
    if (base.compare(scheme, 2, "//") == 0) {
        hostEnd = base.find('/', scheme + 2);
        if (hostEnd == std::string::npos)
            hostEnd = base.size();
    }
    if (!href.empty() && href[0] == '/')
        return base.substr(0, hostEnd) + href;
    std::string dir = base.substr(0, base.find_first_of("?#", hostEnd));
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos || slash < hostEnd)
        return dir.substr(0, hostEnd) + "/" + href;
    return dir.substr(0, slash + 1) + href;
}

std::string UrlPath(const std::string& url)
{
    size_t scheme = SchemeLength(url);
    size_t start = scheme;
    if (url.compare(scheme, 2, "//") == 0) {
        start = url.find('/', scheme + 2);
        if (start == std::string::npos)
            return {};
    }
    std::string path = url.substr(start, url.find_first_of("?#", start) - start);
    // An address without "//" can leave a path with no slash in front: "about:blank" gives
    // "/blank".
    if (path.empty() || path[0] != '/')
        path = "/" + path;
    return path;
}

}  // namespace webview
