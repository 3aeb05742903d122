// Builds small DVD-Video navigation files and video object files by hand, for what an
// authoring tool will not make: angle blocks, text data, odd title set numbers and
// damaged tables. Used by the tests and to seed the fuzzer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace dvdtest {

using Bytes = std::vector<uint8_t>;

// Grows the buffer with zero bytes when the position lies past its end and never shrinks it, so
// fields can be set in any order. Put8 at 5 on an empty buffer leaves six bytes.
inline void Put8(Bytes& b, size_t at, uint8_t v) {
    if (b.size() < at + 1) b.resize(at + 1);
    b[at] = v;
}
// Numbers are stored high byte first, as DVD navigation files need on any host.
inline void Put16(Bytes& b, size_t at, uint16_t v) {
    Put8(b, at, uint8_t(v >> 8));
    Put8(b, at + 1, uint8_t(v));
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, uint16_t(v >> 16));
    Put16(b, at + 2, uint16_t(v));
}
// Writes neither a terminator nor a length, and an empty string leaves the buffer as it was.
inline void PutText(Bytes& b, size_t at, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) Put8(b, at + i, uint8_t(s[i]));
}
// Rounds up to whole 2048-byte sectors: 2049 bytes become 4096, and 4096 stay 4096.
inline void PadToSectors(Bytes& b, size_t minSize = 0) {
    size_t n = b.size() < minSize ? minSize : b.size();
    n = (n + 2047) / 2048 * 2048;
    b.resize(n);
}
// Holds for 0 to 99: 45 becomes 0x45.
inline uint8_t Bcd(int v) { return uint8_t(((v / 10) << 4) | (v % 10)); }
// Four time bytes; rate bits 1 = 25 fps, 3 = 29.97 fps.
inline uint32_t DvdTime(int h, int m, int s, int frames, int rateBits = 1) {
    // One second at 25 fps gives 0x00000140. The rate takes the top two bits of the last byte, so
    // a frame count above 39 would spill into it.
    return (uint32_t(Bcd(h)) << 24) | (uint32_t(Bcd(m)) << 16) | (uint32_t(Bcd(s)) << 8) |
           uint32_t((rateBits << 6) | Bcd(frames));
}

struct CellDef {
    // Both ends belong to the cell: 0 to 39 is 40 sectors.
    uint32_t first = 0, last = 0;
    uint32_t time = DvdTime(0, 0, 1, 0);
    uint8_t blockMode = 0;  // 0 none, 1 first, 2 inner, 3 last
    bool angleBlock = false;
    uint16_t vobId = 1;
    uint8_t cellId = 1;
};

struct ChainDef {
    // Each entry is the one-based number of a program's first cell. With six cells, {1, 4} makes
    // programs of cells 1 to 3 and 4 to 6.
    std::vector<uint8_t> programMap{1};
    std::vector<CellDef> cells;
    uint32_t time = 0;  // 0: the sum of whole seconds of the cells at 25 fps
    uint8_t audioControl = 1;   // available audio streams (from 0)
    uint8_t subpControl = 0;    // available sub-picture streams
    uint8_t paletteSeed = 0x10;
};

struct AudioDef {
    int coding = 0;  // 0 AC-3, 2 MPEG-1, 4 LPCM, 6 DTS
    int channels = 2;
    std::string lang = "de";
};

struct TitleSetDef {
    bool pal = true;
    std::vector<AudioDef> audio{AudioDef()};
    std::vector<std::string> subpLangs;
    std::vector<ChainDef> chains;
};

// Decodes the cells' BCD times back to seconds and drops their frames. Cells of 2, 3, 3, 3 and 4
// seconds, the middle three being one angle block, give 9.
inline uint32_t SumSeconds(const ChainDef& c) {
    int secs = 0;
    for (const auto& cell : c.cells) {
        // Angles of one block play over the same span, so only its first cell counts.
        if (cell.angleBlock && cell.blockMode >= 2) continue;
        uint32_t t = cell.time;
        int h = ((t >> 28) & 0xF) * 10 + ((t >> 24) & 0xF);
        int m = ((t >> 20) & 0xF) * 10 + ((t >> 16) & 0xF);
        int s = ((t >> 12) & 0xF) * 10 + ((t >> 8) & 0xF);
        secs += h * 3600 + m * 60 + s;
    }
    return DvdTime(secs / 3600, secs / 60 % 60, secs % 60, 0);
}

// Lays out a 0xEC-byte header, the program map, 24 bytes of playback data per cell and 4 bytes of
// position data per cell. Nothing is checked, so a map or sector range that makes no sense reaches
// the bytes as given.
inline Bytes BuildChain(const ChainDef& c) {
    Bytes p(0xEC, 0);
    size_t cells = c.cells.size();
    Put8(p, 2, uint8_t(c.programMap.size()));
    Put8(p, 3, uint8_t(cells));
    Put32(p, 4, c.time ? c.time : SumSeconds(c));
    for (int i = 0; i < c.audioControl && i < 8; ++i) Put8(p, 0x0C + 2 * i, uint8_t(0x80 | i));
    for (int i = 0; i < c.subpControl && i < 32; ++i) {
        Put8(p, 0x1C + 4 * i, uint8_t(0x80 | i));
        Put8(p, 0x1D + 4 * i, uint8_t(i));
    }
    // Each entry has four bytes; the first stays zero. The seed shifts the second, so chains with
    // different seeds can be told apart by palette.
    for (int i = 0; i < 16; ++i) {
        Put8(p, 0xA4 + 4 * i + 1, uint8_t(c.paletteSeed + i));
        Put8(p, 0xA4 + 4 * i + 2, 0x80);
        Put8(p, 0xA4 + 4 * i + 3, uint8_t(0x70 + i));
    }
    // The map is padded to an even length. Three programs and two cells put the playback table at
    // 0xF0 and the position table at 0x120.
    size_t map = 0xEC, playback = map + ((c.programMap.size() + 1) & ~size_t(1)),
           position = playback + 24 * cells;
    // These offsets count from the chain's own start, so the chain can be copied anywhere in the
    // table unchanged.
    Put16(p, 0xE6, uint16_t(map));
    Put16(p, 0xE8, uint16_t(playback));
    Put16(p, 0xEA, uint16_t(position));
    for (size_t k = 0; k < c.programMap.size(); ++k) Put8(p, map + k, c.programMap[k]);
    for (size_t i = 0; i < cells; ++i) {
        const CellDef& s = c.cells[i];
        size_t at = playback + 24 * i;
        // The first cell of an angle block gets 0x50: mode 1 in the top two bits and the angle
        // flag in bit 4.
        Put8(p, at, uint8_t((s.blockMode << 6) | ((s.angleBlock ? 1 : 0) << 4)));
        Put32(p, at + 4, s.time);
        Put32(p, at + 8, s.first);
        Put32(p, at + 20, s.last);
        Put16(p, position + 4 * i, s.vobId);
        Put8(p, position + 4 * i + 3, s.cellId);
    }
    return p;
}

// The header takes exactly two sectors, which is why the appended program chain table lands at
// sector 2, as the pointer at 0xCC says.
inline Bytes BuildTitleSet(const TitleSetDef& ts) {
    Bytes b(2048 * 2, 0);
    PutText(b, 0, "DVDVIDEO-VTS");
    Put32(b, 0xC8, 1);  // chapter table
    Put32(b, 0xCC, 2);  // program chain table
    Put8(b, 0x200, uint8_t(0x40 | (ts.pal ? 0x10 : 0x00)));  // MPEG-2, 4:3
    Put8(b, 0x203, uint8_t(ts.audio.size()));
    for (size_t n = 0; n < ts.audio.size(); ++n) {
        size_t at = 0x204 + 8 * n;
        // The coding sits in the top three bits, and the channel count is stored less one: LPCM
        // stereo gives 0x84 and 1.
        Put8(b, at, uint8_t((ts.audio[n].coding << 5) | 0x04));
        Put8(b, at + 1, uint8_t(ts.audio[n].channels - 1));
        PutText(b, at + 2, ts.audio[n].lang);
    }
    Put8(b, 0x255, uint8_t(ts.subpLangs.size()));
    for (size_t n = 0; n < ts.subpLangs.size(); ++n) {
        Put8(b, 0x256 + 6 * n, 0x01);
        PutText(b, 0x256 + 6 * n + 2, ts.subpLangs[n]);
    }
    // Program chain table at sector 2.
    Bytes table(8 + 8 * ts.chains.size(), 0);
    Put16(table, 0, uint16_t(ts.chains.size()));
    for (size_t i = 0; i < ts.chains.size(); ++i) {
        Bytes chain = BuildChain(ts.chains[i]);
        // The offset must be taken before the chain is appended. It counts from the table's start,
        // so a single chain begins at 16.
        size_t at = table.size();
        table.insert(table.end(), chain.begin(), chain.end());
        Put8(table, 8 + 8 * i, uint8_t(0x80 | (i + 1)));
        Put32(table, 8 + 8 * i + 4, uint32_t(at));
    }
    // The address of the last byte, hence one less than the size, known only after the last chain
    // is in.
    Put32(table, 4, uint32_t(table.size() - 1));
    b.insert(b.end(), table.begin(), table.end());
    PadToSectors(b, 4096);
    return b;
}

struct TextItemDef {
    uint8_t kind;
    std::string text;  // empty: a pointer without text
};

// The unit count is written as given, but the data of one unit follows, so a count of 2 promises
// more than the block holds.
inline Bytes BuildTextData(uint8_t units, const std::string& lang, const std::vector<TextItemDef>& items) {
    Bytes t(236 + 4 * items.size(), 0);
    Put8(t, 15, units);
    PutText(t, 0x14, lang);
    Put16(t, 232, uint16_t(items.size()));
    std::string strings;
    for (size_t i = 0; i < items.size(); ++i) {
        Put8(t, 236 + 4 * i, items[i].kind);
        if (!items[i].text.empty()) {
            // The 1 marks that there is text and is no offset. Strings stand in item order, and an
            // item without text adds neither string nor tab.
            Put16(t, 236 + 4 * i + 2, 1);
            if (!strings.empty()) strings += '\t';
            strings += items[i].text;
        }
    }
    PutText(t, t.size(), strings);
    // Set last, because the end address has to include the strings.
    Put32(t, 16, uint32_t(t.size()));
    return t;
}

struct TitleEntryDef {
    uint8_t angles = 1;
    uint16_t chapters = 1;
    uint8_t titleSet = 1, titleInSet = 1;
};

// The number of title sets is independent of the titles listed, so the two may disagree.
inline Bytes BuildManager(int titleSets, const std::vector<TitleEntryDef>& titles, const Bytes& text = Bytes()) {
    Bytes b(2048, 0);
    PutText(b, 0, "DVDVIDEO-VMG");
    Put16(b, 0x3E, uint16_t(titleSets));
    PutText(b, 0x40, "Hand made");
    Put32(b, 0xC4, 1);
    Bytes table(8 + 12 * titles.size(), 0);
    Put16(table, 0, uint16_t(titles.size()));
    Put32(table, 4, uint32_t(table.size() - 1));
    for (size_t i = 0; i < titles.size(); ++i) {
        Put8(table, 8 + 12 * i + 1, titles[i].angles);
        Put16(table, 8 + 12 * i + 2, titles[i].chapters);
        Put8(table, 8 + 12 * i + 6, titles[i].titleSet);
        Put8(table, 8 + 12 * i + 7, titles[i].titleInSet);
    }
    b.insert(b.end(), table.begin(), table.end());
    PadToSectors(b);
    if (!text.empty()) {
        // Read after padding, so the text starts on a sector boundary: sector 2 for a short title
        // table. Without text the pointer stays zero.
        Put32(b, 0xD4, uint32_t(b.size() / 2048));
        b.insert(b.end(), text.begin(), text.end());
        PadToSectors(b);
    }
    return b;
}

// The navigation pack that starts every cell, naming its own sector.
inline void PutNavPack(uint8_t* s, uint32_t sector) {
    // The target must have 2048 writable bytes; whatever FillSector put there is lost.
    std::memset(s, 0, 2048);
    const uint8_t pack[] = {0, 0, 1, 0xBA};
    std::memcpy(s, pack, 4);
    s[0x0E] = 0; s[0x0F] = 0; s[0x10] = 1; s[0x11] = 0xBB;
    // Two private stream 2 packets, at 0x26 and 0x400, told apart by their first data byte, 0 and
    // 1.
    s[0x26] = 0; s[0x27] = 0; s[0x28] = 1; s[0x29] = 0xBF;
    s[0x2C] = 0x00;
    s[0x400] = 0; s[0x401] = 0; s[0x402] = 1; s[0x403] = 0xBF;
    s[0x406] = 0x01;
    s[0x40B] = uint8_t(sector >> 24); s[0x40C] = uint8_t(sector >> 16);
    s[0x40D] = uint8_t(sector >> 8); s[0x40E] = uint8_t(sector);
}

// Sector contents for the video object files: every byte names its sector, and
// each cell's first sector is a navigation pack.
inline void FillSector(uint8_t* s, uint32_t sector) {
    // Each group of four bytes holds the low 24 bits of the sector number and a position mark, so
    // sector 81 has 81 at offset 2.
    for (int i = 0; i < 2048; i += 4) {
        s[i] = uint8_t(sector >> 16); s[i + 1] = uint8_t(sector >> 8);
        s[i + 2] = uint8_t(sector); s[i + 3] = uint8_t(i >> 4);
    }
}

inline bool WriteFile(const std::string& path, const Bytes& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty buffer skips the write but still leaves an empty file.
    bool ok = b.empty() || std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // The close comes first in the expression so that it runs after a failed write too; a failed
    // flush also counts as failure.
    return std::fclose(f) == 0 && ok;
}

// A video object file of the given sectors, counted from firstSector, with navigation
// packs at the listed sectors.
inline bool WriteVob(const std::string& path, uint32_t firstSector, uint32_t sectors,
                     const std::vector<uint32_t>& navSectors) {
    Bytes b(size_t(sectors) * 2048);
    for (uint32_t i = 0; i < sectors; ++i) FillSector(&b[size_t(i) * 2048], firstSector + i);
    // The list may name sectors of other files in the same set; those outside this file's range
    // are skipped.
    for (uint32_t n : navSectors)
        if (n >= firstSector && n < firstSector + sectors) PutNavPack(&b[size_t(n - firstSector) * 2048], n);
    return WriteFile(path, b);
}

// Every cell start of a title set's chains.
inline std::vector<uint32_t> CellStarts(const TitleSetDef& ts) {
    std::vector<uint32_t> v;
    for (const auto& c : ts.chains)
        for (const auto& cell : c.cells) v.push_back(cell.first);
    return v;
}

}  // namespace dvdtest
