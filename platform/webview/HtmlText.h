// The small HTML subset the browser control draws: text, paragraphs (<p>), line breaks
// (<br>), bold (<b>) and links (<a href>). Other tags are skipped with their markup,
// the contents of <script>, <style>, <head> and <title> are not shown. Pure logic, bounded.
#pragma once

#include <string>
#include <vector>

namespace webview {

struct TextRun {
    enum Kind { Text, LineBreak, ParagraphBreak };
    Kind kind = Text;
    std::string text;   // one word (Text)
    bool bold = false;
    std::string href;   // non-empty inside a link
};

// Splits the page into words and breaks; at most maxRuns runs are made.
std::vector<TextRun> ParseHtml(const std::string& html, size_t maxRuns = 100000);

// The title of the page (<title>), empty when there is none.
std::string HtmlTitle(const std::string& html);

// Resolves a link against the page's address: absolute forms ("scheme:") stay, "/x" takes
// the scheme and host of the base, anything else goes beside the base's last "/".
std::string ResolveUrl(const std::string& base, const std::string& href);

// The path of an address ("http://h:1/a/b.htm?q" -> "/a/b.htm"); "" when it has none.
std::string UrlPath(const std::string& url);

}  // namespace webview
