// Writes what the DVD reader makes of a DVD-Video folder as JSON, for comparison
// with other tools' listings:  DvdNavDump <navigation file> <output.json>
#include "DPDvdReader.h"

#include <cstdio>
#include <string>

using namespace dvdnav;

namespace {

// The first letter is in the low byte: 'd' | ('e' << 8) gives "de". Unprintable bytes are dropped,
// so code 0 gives an empty string.
std::string Lang(uint32_t code) {
    std::string s;
    char a = static_cast<char>(code & 0xFF), b = static_cast<char>((code >> 8) & 0xFF);
    if (a >= 0x20 && a < 0x7F) s += a;
    if (b >= 0x20 && b < 0x7F) s += b;
    return s;
}

// Puts a backslash before quotes and backslashes and drops control characters, which JSON does not
// allow raw in a string. Bytes above 0x7F pass through unchanged.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

}  // namespace

// Returns 2 for missing arguments, 3 when the output cannot be created, 1 when the folder did not
// open and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: DvdNavDump <navigation file> <output.json>\n");
        return 2;
    }
    CDPDvdReader reader;
    // A failure is recorded, not acted on: the JSON is written in full either way, and the exit
    // code reports it at the end.
    HRESULT hr = reader.Open(argv[1]);
    FILE* f = std::fopen(argv[2], "w");
    if (!f) return 3;
    std::fprintf(f, "{\n \"open\": %d,\n", static_cast<int>(hr));
    // The results of these calls are not checked, so a starting value such as -1 shows in the
    // output where a call writes nothing.
    int isOpen = 0, count = 0, current = -1;
    reader.IsDvdOpen(&isOpen);
    reader.GetTitleCount(&count);
    reader.GetCurrentTitle(&current);
    int64_t selSize = -1, selDuration = -1;
    reader.GetSelectionSize(&selSize);
    reader.GetSelectionDuration(&selDuration);
    // Runs before the title loop changes the selection, so the dense size belongs to the title
    // that opening selected.
    HRESULT build = reader.BuildCellList();
    int64_t dense = reader.VobsReader() ? reader.VobsReader()->DenseTotal() : 0;
    std::fprintf(f, " \"vmg\": %d, \"current\": %d, \"selection_size\": %lld, \"selection_duration\": %lld,\n",
                 isOpen, current, static_cast<long long>(selSize), static_cast<long long>(selDuration));
    std::fprintf(f, " \"build\": %d, \"dense\": %lld,\n", static_cast<int>(build), static_cast<long long>(dense));
    std::fprintf(f, " \"titles\": [\n");

    // Title set number of each title, from the title set list.
    std::vector<int> setOfTitle;
    // Takes each chain as one title, in list order: a first set with two chains and a second with
    // one give 1, 1, 2. A title beyond the list prints set 0.
    for (const auto& ts : reader.TitleSets())
        for (size_t i = 0; i < ts.chains.size(); ++i) setOfTitle.push_back(ts.number);

    for (int t = 0; t < count; ++t) {
        int playback = 0, rate = 0, angles = 0, chapters = 0, audioCount = 0, subCount = 0;
        int64_t duration = 0;
        reader.GetTitleInfo(t, &playback, &duration, &rate);
        reader.GetTitleAngleCount(t, &angles);
        reader.GetChapterCount(t, &chapters);
        reader.GetAudioStreamCount(t, &audioCount);
        reader.GetSubpictureCount(t, &subCount);
        DvdVideoStreamInfo video;
        reader.GetVideoInfo(t, &video);
        std::fprintf(f, "  {\"vts\": %d, \"duration\": %lld, \"playback\": %u, \"rate\": %d, \"angles\": %d,\n",
                     t < static_cast<int>(setOfTitle.size()) ? setOfTitle[t] : 0,
                     static_cast<long long>(duration), static_cast<unsigned>(playback), rate, angles);
        std::fprintf(f, "   \"video\": {\"coding\": %u, \"width\": %u, \"height\": %u, \"aspect\": \"%u/%u\", \"fps\": %.2f},\n",
                     video.dwCodingMode, video.dwWidth, video.dwHeight, video.dwAspectX, video.dwAspectY,
                     video.dFrameRate);
        std::fprintf(f, "   \"chapters\": [");
        // Here and in the lists below, the separator goes before each entry but the first, so an
        // empty list stays valid JSON.
        for (int c = 0; c < chapters; ++c) {
            int64_t d = 0;
            reader.GetChapterDuration(t, c, &d);
            std::fprintf(f, "%s%lld", c ? ", " : "", static_cast<long long>(d));
        }
        std::fprintf(f, "],\n   \"audio\": [");
        for (int a = 0; a < audioCount; ++a) {
            DvdAudioStreamInfo info;
            reader.GetAudioStreamInfo(t, a, &info);
            std::fprintf(f, "%s{\"lang\": %s, \"coding\": %u, \"channels\": %u, \"streamid\": %u, \"description\": %s}",
                         a ? ", " : "", Quote(Lang(info.wLanguageCode)).c_str(), info.dwCodingMode, info.dwChannels,
                         info.dwStreamId, Quote(info.szDescription).c_str());
        }
        std::fprintf(f, "],\n   \"subp\": [");
        for (int s = 0; s < subCount; ++s) {
            DvdSubpictureInfo info;
            reader.GetSubpictureInfo(t, s, &info);
            std::fprintf(f, "%s{\"lang\": %s, \"streamid\": %u, \"language\": %s}", s ? ", " : "",
                         Quote(Lang(info.dwLanguageCode)).c_str(), info.dwStreamId, Quote(info.szLanguage).c_str());
        }
        std::fprintf(f, "],\n   \"palette\": [");
        // The palette of the title's program chain, through the selection.
        uint8_t palette[16][4] = {};
        // Palette and size can only be asked of the selection, so each title is selected in turn
        // and the earlier one put back afterwards. A negative value means there was none to
        // restore.
        int keep = current;
        // If the title cannot be selected, the palette stays all zero and prints as sixteen
        // black-like "000000" entries.
        if (SUCCEEDED(reader.SelectTitle(t))) reader.GetSelectedPalette(palette);
        for (int i = 0; i < 16; ++i)
            std::fprintf(f, "%s\"%02x%02x%02x\"", i ? ", " : "", palette[i][1], palette[i][2], palette[i][3]);
        int64_t size = 0;
        reader.GetSelectionSize(&size);
        if (keep >= 0) reader.SelectTitle(keep);
        // JSON allows no comma after the last element, hence the test against the count.
        std::fprintf(f, "],\n   \"size\": %lld}%s\n", static_cast<long long>(size), t + 1 < count ? "," : "");
    }
    std::fprintf(f, " ]\n}\n");
    std::fclose(f);
    // The output file exists and is complete even when this returns 1.
    return FAILED(hr) ? 1 : 0;
}
