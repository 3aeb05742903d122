// Records an MP3 or Ogg Vorbis file as if it came from a station: the file is handed to
// the saver in chunks, the way the radio reader does, with title changes at given chunks
// (MP3; an Ogg stream brings its titles in its comments). Prints every notification.
//   KwHttpRadioRecord mp3|ogg <input> <folder> [key=value ...]
// keys: chunk (bytes, 4096), lead, runon (seconds), split=mode:value, titles=i:title|i:title,
//       template (default "%1 - %2"), pattern (default "%1 - %2"), second=<folder>, temp=0|1,
//       rec=0|1 (recording on, 1), recat=<chunk> (recording switched on at that chunk), url, stamp (time-stamp format), clock=stream (the split
//       clock follows the stream position instead of the wall clock)
#include "HttpOggVorbisDecoder.h"
#include "Mp3FrameHeader.h"
#include "StubReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// False only when the file cannot be opened; an empty file gives true and no data.
bool ReadAll(const char* path, std::vector<uint8_t>& data)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

// Flushed after each note, so that a script reading through a pipe sees it at once.
LONG STDMETHODCALLTYPE PrintNote(const HttpRadioStationInfo* info, void*)
{
    std::printf("note %d %u %s\n", info->nNotifyCode, info->nFileSize, info->szFilePath);
    std::fflush(stdout);
    return 0;
}

} // namespace

// Exit code 2 stands for wrong usage, an unreadable input or an unknown kind, 1 for a stream that
// could not be probed, decoded or saved.
int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: KwHttpRadioRecord mp3|ogg <input> <folder> [key=value ...]\n");
        return 2;
    }
    const std::string kind = argv[1];
    std::map<std::string, std::string> opt = {{"chunk", "4096"}, {"lead", "0"}, {"runon", "0"},
                                              {"split", "0:0"},  {"template", "%1 - %2"},
                                              {"pattern", "%1 - %2"}, {"temp", "0"}, {"rec", "1"},
                                              {"url", "http://radio.example:8000/live/stream.mp3"}};
    for (int i = 4; i < argc; ++i)
    {
        // Split at the first equals sign, so a value such as a url with a query may hold more of
        // them. Arguments without one are passed over, and a repeated key keeps its last value.
        const char* eq = std::strchr(argv[i], '=');
        if (eq)
            opt[std::string(static_cast<const char*>(argv[i]), eq)] = eq + 1;
    }
    std::vector<uint8_t> data;
    if (!ReadAll(argv[2], data))
    {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    const size_t chunk = std::strtoul(opt["chunk"].c_str(), nullptr, 10);
    // Titles by the index of the chunk before which they are set: titles=0:First|40:Second sets
    // First before chunk 0 and Second before chunk 40. Only the first colon of an item separates,
    // so a title may contain colons but no vertical bar. Items without a colon are skipped.
    std::map<size_t, std::string> titles;
    {
        const std::string list = opt["titles"];
        size_t pos = 0;
        while (pos < list.size())
        {
            size_t end = list.find('|', pos);
            if (end == std::string::npos)
                end = list.size();
            const std::string item = list.substr(pos, end - pos);
            const size_t colon = item.find(':');
            if (colon != std::string::npos)
                titles[std::strtoul(item.c_str(), nullptr, 10)] = item.substr(colon + 1);
            pos = end + 1;
        }
    }

    StubReader reader;
    reader.SetCallback(nullptr, nullptr, nullptr, PrintNote);
    reader.OpenNotifications();
    reader.Info().bOutputActive = 1;
    reader.SetUrl(opt["url"].c_str());
    reader.SetPathForSaving(argv[3], opt["template"].c_str());
    reader.SetStreamTitlePattern(opt["pattern"].c_str());
    reader.SetPreceedingSucceedingTime(std::atoi(opt["lead"].c_str()), std::atoi(opt["runon"].c_str()));
    const std::string split = opt["split"];
    // For split=1:30 the first atoi stops at the colon and gives 1, the second starts behind it
    // and gives 30. Without a colon, find gives npos, adding 1 wraps to 0, and the one number
    // serves as both arguments.
    reader.SetTrackSplitting(std::atoi(split.c_str()), std::atoi(split.c_str() + split.find(':') + 1));
    if (opt.count("second"))
        reader.SetSecondFolder(opt["second"].c_str(), TRUE);
    if (opt.count("stamp"))
        reader.SetTimeStampFormat(opt["stamp"].c_str());
    reader.SetSaveTempCopies(opt["temp"] == "1");
    if (opt["rec"] == "1")
        reader.SetRecording(TRUE, FALSE);

    // Both are captured by reference by the stream clock below, so the loops only have to update
    // them to move the clock on.
    size_t fed = 0;
    int kbps = 0;
    // Stream position in milliseconds: 1 kbit/s is 125 bytes per second, so 160000 bytes at 128
    // kbit/s give 160000 * 1000 / 16000 = 10000. Until the bitrate is known the clock stands at 0,
    // which also avoids dividing by zero.
    if (opt["clock"] == "stream")
        reader.SetSaverClock([&] { return kbps ? uint64_t(fed) * 1000 / (uint64_t(kbps) * 125) : 0; });

    if (kind == "mp3")
    {
        Mp3FrameInfo frame;
        if (FindMp3FrameHeader(data.data(), data.size(), &frame) < 0)
        {
            std::fprintf(stderr, "no MP3 frame header\n");
            return 1;
        }
        // The first frame's bitrate stands for the whole file, in the station info and in the
        // stream clock alike.
        kbps = frame.bitrate;
        reader.Info().nBitrate = frame.bitrate;
        if (FAILED(reader.MakeSaver(CHttpFilesSaver::KIND_MP3)))
        {
            std::fprintf(stderr, "no saver\n");
            return 1;
        }
        for (size_t off = 0, index = 0; off < data.size(); off += chunk, ++index)
        {
            // Recording and title are set before the chunk is saved, so they already apply to it:
            // rec=0 recat=10 starts with the eleventh chunk.
            if (opt.count("recat") && index == std::strtoul(opt["recat"].c_str(), nullptr, 10))
                reader.SetRecording(TRUE, FALSE);
            auto t = titles.find(index);
            if (t != titles.end())
                reader.SetMetadataTitle(t->second);
            const size_t n = std::min(chunk, data.size() - off);
            // Counted before the save, so the stream clock reads the end of the chunk while that
            // chunk is being saved.
            fed = off + n;
            if (FAILED(reader.SaveMp3Chunk(data.data() + off, n)))
                return 1;
        }
    }
    else if (kind == "ogg")
    {
        CHttpOggVorbisDecoder dec(&reader);
        dec.SetPagePause(0);
        // Format detection collects chunks until the headers are complete; the chunk that
        // completes them is the first one decoded and saved.
        size_t off = 0;
        HRESULT hr = S_FALSE;
        // Each try hands over everything from the start of the file, one chunk longer than the
        // last, and S_FALSE asks for more. If the third chunk of 4096 completes the headers, off
        // stays at 8192. Running out of data while still at S_FALSE counts as a failed probe.
        while (hr == S_FALSE && off < data.size())
        {
            const size_t n = std::min(chunk, data.size() - off);
            hr = dec.Probe(data.data(), off + n);
            if (hr == S_FALSE)
                off += n;
        }
        if (hr != S_OK)
        {
            std::fprintf(stderr, "Ogg probe failed\n");
            return 1;
        }
        kbps = dec.Bitrate();
        reader.Info().nBitrate = kbps;
        if (FAILED(reader.MakeSaver(CHttpFilesSaver::KIND_OGG)))
        {
            std::fprintf(stderr, "no saver (bitrate %d)\n", kbps);
            return 1;
        }
        std::vector<uint8_t> pcm;
        // The index goes on from the chunks used up by the probe, so recat counts from the start
        // of the file as it does for MP3: off 8192 with chunks of 4096 starts at 2.
        for (size_t index = off / chunk; off < data.size(); off += chunk, ++index)
        {
            if (opt.count("recat") && index == std::strtoul(opt["recat"].c_str(), nullptr, 10))
                reader.SetRecording(TRUE, FALSE);
            const size_t n = std::min(chunk, data.size() - off);
            fed = off + n;
            if (FAILED(dec.Decode(data.data() + off, n, pcm)))
            {
                std::fprintf(stderr, "Ogg decode failed at %zu\n", off);
                return 1;
            }
            // The buffers belong to the decoder and are lent until ReleasePages, so the save has
            // to come between the two calls.
            CHttpLockedBuffer *pages, *headers;
            bool newHeaders = false;
            dec.GetPages(&pages, &headers, &newHeaders);
            if (FAILED(reader.SaveOggPages(pages->Data(), size_t(pages->Size()), headers->Data(),
                                           size_t(headers->Size()), newHeaders)))
                return 1;
            dec.ReleasePages();
        }
    }
    else
        return 2;

    // The stream is ended while notifications are still open, so that a note raised by finishing
    // the last file can still be printed.
    reader.EndSaverStream();
    reader.CloseNotifications();
    return 0;
}
