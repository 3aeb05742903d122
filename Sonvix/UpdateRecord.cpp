// Update file scan (see UpdateRecord.h).
#include "UpdateRecord.h"

namespace sonvix {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    // Only characters of `s` are folded to lower case, so a prefix containing capitals would not
    // match: pass it in lower case.
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

std::string UpdateSectionName(std::string_view languageId)
{
    std::string s = "[sonvix_2_";
    s.append(languageId);
    s += ']';
    return s;
}

bool IsWebAddress(std::string_view address)
{
    std::size_t rest = 0;
    if (StartsWithNoCase(address, "http://"))
        rest = 7;
    else if (StartsWithNoCase(address, "https://"))
        rest = 8;
    else
        return false;
    if (address.size() <= rest)
        return false;
    for (char c : address) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test below as
        // control characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '"')
            return false;
    }
    return true;
}

UpdateScan ScanUpdateText(std::string_view text, std::string_view section, std::string_view version)
{
    UpdateScan result;
    if (text.size() > kUpdateTextLimit)
        text = text.substr(0, kUpdateTextLimit);
    // An empty section would be found at position 0 of whatever text came in, so it ends here as
    // NoRecord.
    if (section.empty())
        return result;

    std::string current(section);
    current += ';';
    current.append(version);
    current += ';';
    // The search covers the whole text, so a matching record wins even when an earlier record of
    // the section names another version. The closing ";" keeps version 2.1 from matching a record
    // for 2.10.
    if (text.find(current) != std::string_view::npos) {
        result.verdict = UpdateVerdict::Current;
        return result;
    }

    const std::size_t at = text.find(section);
    if (at == std::string_view::npos)
        return result;
    std::string_view rest = text.substr(at + section.size());
    // Behind the second ";" after the section name (the one that closes the version).
    for (int i = 0; i < 2; ++i) {
        const std::size_t semi = rest.find(';');
        if (semi == std::string_view::npos)
            return result;
        rest.remove_prefix(semi + 1);
    }
    const std::size_t end = rest.find(';');
    const std::string_view address = Trim(end == std::string_view::npos ? rest : rest.substr(0, end));
    if (!IsWebAddress(address))
        return result;
    result.verdict = UpdateVerdict::Available;
    result.address.assign(address);
    return result;
}

std::string UpdateFileUrl(std::string_view server)
{
    while (!server.empty() && server.back() == '/')
        server.remove_suffix(1);
    std::string url(server);
    url += kUpdateFilePath;
    return url;
}

} // namespace sonvix
