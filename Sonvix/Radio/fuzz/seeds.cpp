// Writes a few station lists as the fuzzer's starting corpus into the folder given.
#include "PlsFormat.h"

#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    // The folder must already exist: a stream that cannot open its file writes nothing, and main
    // still returns 0.
    std::string dir = argc > 1 ? argv[1] : ".";
    pls::Data d;
    d.favorites = {"Rock", "Jazz"};
    for (int i = 0; i < 3; ++i) {
        pls::Row r = pls::EmptyRow();
        r[pls::FIELD_FILE] = "http://radio.example/" + std::to_string(i);
        r[pls::FIELD_TITLE] = "Sender " + std::to_string(i);
        r[pls::FIELD_TITLEFORMAT] = "%1 - %2";
        r[pls::FIELD_SPLITMODE] = "3";
        r[pls::FIELD_FAVORITES] = std::to_string(i);
        d.rows.push_back(r);
    }
    std::ofstream(dir + "/full.pls", std::ios::binary) << pls::Serialize(d);
    // The counts contradict the lines on purpose: the largest int for two files and a negative
    // number of favourites, which leads the fuzzer to the count handling.
    std::ofstream(dir + "/counts.pls", std::ios::binary)
        << "[playlist]\nnumberofentries=2147483647\nFile1=http://a\nFile2=x\n[favorites]\nnumberofentries=-4\n";
    std::ofstream(dir + "/m3u.pls", std::ios::binary) << "#EXTM3U\nhttp://a/b;c\n";
    return 0;
}
