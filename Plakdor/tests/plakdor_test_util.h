// Helpers of the label editor's tests: fixture folder, files, memory archives, DIB canvases.
#pragma once

#include <afxwin.h>
#include <afxarch.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace plakdor_test {

// The folder the fixture script made (PLAKDOR_FIXTURES), or empty.
inline std::string FixtureDir()
{
    const char* d = std::getenv("PLAKDOR_FIXTURES");
    return d ? std::string(d) : std::string();
}

inline std::vector<BYTE> ReadFileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::vector<BYTE>& data)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline std::vector<std::string> ListFiles(const std::string& dir, const char* pattern)
{
    std::vector<std::string> out;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\" + pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do {
        out.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return out;
}

// Stores through fn into memory and returns the bytes.
template <class Fn>
std::vector<BYTE> StoreBytes(Fn fn)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        fn(ar);
        ar.Close();
    }
    const UINT n = UINT(file.GetLength());
    std::vector<BYTE> out(n);
    file.SeekToBegin();
    file.Read(out.data(), n);
    return out;
}

// Loads through fn from the bytes; returns whether fn ran without an archive error and
// how many bytes it left unread.
template <class Fn>
bool LoadBytes(const std::vector<BYTE>& data, Fn fn, LONGLONG* left = nullptr)
{
    CMemFile file(const_cast<BYTE*>(data.data()), UINT(data.size()));
    CArchive ar(&file, CArchive::load);
    try {
        fn(ar);
    } catch (CArchiveException* e) {
        e->Delete();
        ar.Abort();
        return false;
    } catch (CFileException* e) {
        e->Delete();
        ar.Abort();
        return false;
    }
    if (left)
        *left = ar.GetRemaining();
    ar.Close();
    return true;
}

// A 24-bit top-down DIB section with a memory DC, filled white.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    BYTE* bits = nullptr;
    int w = 0, h = 0, stride = 0;

    Canvas(int width, int height) : w(width), h(height)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        void* p = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<BYTE*>(p);
        stride = ((w * 3 + 3) / 4) * 4;
        old = SelectObject(dc, bmp);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    // Model units to pixels: 4 units per pixel.
    void Scale4()
    {
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 4, 4, nullptr);
        SetViewportExtEx(dc, 1, 1, nullptr);
    }
    COLORREF At(int x, int y) const
    {
        GdiFlush();
        const BYTE* p = bits + size_t(y) * stride + 3 * x;
        return RGB(p[2], p[1], p[0]);
    }
    int CountNot(COLORREF c) const
    {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                n += At(x, y) != c;
        return n;
    }
};

} // namespace plakdor_test
