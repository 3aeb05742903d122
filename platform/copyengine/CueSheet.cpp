// The CUE sheets of the copy engine (see CueSheet.h).
#include "CueSheet.h"

#include <windows.h>

#include <vector>

namespace copyengine {

// Loads a sheet as text, locates its first FILE name as offsets so that a caller can replace it in
// place, and collects its TRACK lines.
bool ReadSheet(const std::string& path, std::string* sheet) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  std::vector<char> buf(64 * 1024);
  DWORD got = 0;
  // A full buffer may hide more data, so a file of exactly 65536 bytes is refused too.
  bool ok = ReadFile(f, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr) && got < buf.size();
  CloseHandle(f);
  if (ok) sheet->assign(buf.data(), got);
  return ok;
}

bool FileName(const std::string& sheet, size_t* begin, size_t* end) {
  size_t p = sheet.find("FILE \"");
  if (p == std::string::npos) return false;
  *begin = p + 6;
  *end = sheet.find('"', *begin);
  // The closing quote must stand on the same line; without any line break npos compares greater
  // and passes.
  return *end != std::string::npos && *end > *begin && sheet.find_first_of("\r\n", *begin) > *end;
}

int SheetTracks(const std::string& sheet, std::string* out) {
  int tracks = 0;
  for (size_t p = sheet.find("TRACK"); p != std::string::npos; p = sheet.find("TRACK", p + 5)) {
    ++tracks;
    *out += sheet.substr(p, sheet.find_first_of("\r\n", p) - p) + "\n";
  }
  return tracks;
}

}  // namespace copyengine
