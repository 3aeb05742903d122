// Files the user tests of the label editor hand to the program: a small red JPEG, label
// documents written record by record (a rich text whose groups nest to a given depth, a text
// effect without its inner text), file helpers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace plakdor_files {

// An 80 x 40 JPEG of pure red (proportions 2:1).
inline const std::vector<unsigned char>& RedJpeg()
{
    static const std::vector<unsigned char> bytes = {
        0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01,
        0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x03, 0x02, 0x02, 0x03, 0x03, 0x03, 0x03, 0x04,
        0x03, 0x03, 0x04, 0x05, 0x08, 0x05, 0x05, 0x04, 0x04, 0x05, 0x0a, 0x07, 0x07, 0x06, 0x08, 0x0c, 0x0a, 0x0c,
        0x0c, 0x0b, 0x0a, 0x0b, 0x0b, 0x0d, 0x0e, 0x12, 0x10, 0x0d, 0x0e, 0x11, 0x0e, 0x0b, 0x0b, 0x10, 0x16, 0x10,
        0x11, 0x13, 0x14, 0x15, 0x15, 0x15, 0x0c, 0x0f, 0x17, 0x18, 0x16, 0x14, 0x18, 0x12, 0x14, 0x15, 0x14, 0xff,
        0xdb, 0x00, 0x43, 0x01, 0x03, 0x04, 0x04, 0x05, 0x04, 0x05, 0x09, 0x05, 0x05, 0x09, 0x14, 0x0d, 0x0b, 0x0d,
        0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
        0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
        0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0xff, 0xc0, 0x00, 0x11,
        0x08, 0x00, 0x28, 0x00, 0x50, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00,
        0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x08, 0xff, 0xc4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xc4, 0x00, 0x16, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x09, 0xff, 0xc4, 0x00, 0x14, 0x11, 0x01,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda,
        0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0x9d, 0x10, 0xc6, 0xa9, 0x80, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0xff, 0xd9};
    return bytes;
}

inline bool WriteBytes(const std::string& path, const void* data, size_t size)
{
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    const bool ok = ::WriteFile(f, data, DWORD(size), &n, nullptr) && n == size;
    ::CloseHandle(f);
    return ok;
}

inline bool WriteBytes(const std::string& path, const std::vector<unsigned char>& data)
{
    return WriteBytes(path, data.data(), data.size());
}

inline std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::vector<unsigned char> out;
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return out;
    unsigned char buf[65536];
    DWORD got = 0;
    while (::ReadFile(f, buf, sizeof buf, &got, nullptr) && got)
        out.insert(out.end(), buf, buf + got);
    ::CloseHandle(f);
    return out;
}

// A folder of its own below the temporary folder (with a trailing separator).
inline std::string TempFolder(const std::string& name)
{
    char tmp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, tmp);
    const std::string dir = std::string(tmp) + name + "\\";
    ::CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// ---- label documents, record by record -----------------------------------------------

struct Writer {
    std::vector<unsigned char> bytes;
    void Int(int32_t v) { Raw(&v, 4); }
    void Double(double v) { Raw(&v, 8); }
    void Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void Text(const std::string& s)  // short archive string
    {
        bytes.push_back(static_cast<unsigned char>(s.size()));
        Raw(s.data(), s.size());
    }
    // An object body with the properties of a new record (the text set), black on white.
    void Body(int type, const std::string& text, RECT r)
    {
        for (int32_t v : {0, 0xFFFFFF, 0, 1, 0, 0})
            Int(v);
        Text(text);
        for (double d : {0.8, 0.97, 0.0, 6.28, 0.0, 300.0})
            Double(d);
        for (int32_t v : {0, 2, 1, 0, 0})
            Int(v);
        unsigned char cf[510] = {};
        const int32_t size = 84, height = 720;
        std::memcpy(cf, &size, 4);
        std::memcpy(cf + 12, &height, 4);
        std::memcpy(cf + 26, "Arial", 5);
        Raw(cf, sizeof cf);
        for (int i = 0; i < 4; ++i)
            Double(0);
        for (int i = 0; i < 3; ++i)
            Int(0);
        Double(1.0);
        for (int32_t v : {int32_t(r.left), int32_t(r.top), int32_t(r.right), int32_t(r.bottom), 0, type})
            Int(v);
    }
    void Rtf(const std::string& rtf)  // one stored piece
    {
        Int(int32_t(rtf.size()));
        Raw(rtf.data(), rtf.size());
    }
    // Parts 1..3 empty.
    void EmptyParts()
    {
        for (int i = 0; i < 6; ++i)
            Int(0);
    }
};

// A label whose one rich text (on the front cover) holds text in groups nested `depth` deep.
inline std::vector<unsigned char> NestedRichTextPkd(int depth)
{
    Writer w;
    w.Int(0);  // no background
    w.Int(1);
    w.Int(5);
    w.Body(5, "", RECT{300, 300, 2300, 900});
    w.Rtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs48 " + std::string(size_t(depth - 1), '{') + "Tief" +
          std::string(size_t(depth - 1), '}') + "}");
    w.EmptyParts();
    return w.bytes;
}

// A label with a text effect stored without its inner rich text (the record a short save
// wrote): the reader finds parts 1..3 where the inner text should be.
inline std::vector<unsigned char> ShortTextEffectPkd()
{
    Writer w;
    w.Int(0);
    w.Int(1);
    w.Int(6);
    w.Body(6, "Kurz", RECT{1000, 1000, 1600, 1600});
    w.EmptyParts();
    return w.bytes;
}

}  // namespace plakdor_files
