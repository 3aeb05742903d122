// Reading a drive's disc into an ".xmd" image and its ".xmf" CUE sheet.
#include "CopyEngineInternal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace copyengine {

// Turns the disc a drive holds into an image and its sheet. ReadDisc asks the library whether a
// disc is present, FindDisc picks the sector file and sheet text, and the file's length is checked
// against the disc's block count before the copy starts. Both results grow under ".part" names and
// are renamed only when both are complete, so a failure or cancel before that leaves an earlier
// image and sheet untouched.
std::string CompanionPath(const std::string& image) {
  char out[MAX_PATH + 8];
  CopyEngineCompanionPath(image.c_str(), out, sizeof out);
  return out;
}

static bool LastWrite(const std::string& path, FILETIME* t) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return false;
  *t = a.ftLastWriteTime;
  return true;
}

// The colon counts as a separator too, so "C:a.xmd" gives "a.xmd".
static std::string BaseName(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The disc's sectors and its sheet (the FILE name not yet replaced): the audio disc
// (disc.bin + disc.cue) or the data disc (disc.iso) the drive holds, the newer when both.
static bool FindDisc(const Device& d, std::string* sectors, std::string* sheet, std::string* error) {
  const std::string iso = d.folder + "\\disc.iso", cue = d.folder + "\\disc.cue";
  FILETIME tIso{}, tCue{};
  bool hasIso = LastWrite(iso, &tIso), hasCue = LastWrite(cue, &tCue);
  // With equal times the audio disc wins. Once chosen, an unreadable disc.cue is an error, with no
  // fallback to disc.iso.
  if (hasCue && (!hasIso || CompareFileTime(&tCue, &tIso) >= 0)) {
    size_t b, e;
    if (!ReadSheet(cue, sheet) || !FileName(*sheet, &b, &e)) {
      *error = "Das Inhaltsverzeichnis des Mediums ist nicht lesbar.";
      return false;
    }
    std::string name = sheet->substr(b, e - b);
    // The name must denote a file directly in the drive's folder, so separators, a colon and ".."
    // are refused.
    if (name.find_first_of("\\/:") != std::string::npos || name == "..") {
      *error = "Das Inhaltsverzeichnis des Mediums ist nicht lesbar.";
      return false;
    }
    *sectors = d.folder + "\\" + name;
    return true;
  }
  if (hasIso) {
    *sectors = iso;
    *sheet = "FILE \"disc.iso\" BINARY\r\n  TRACK 01 MODE1/2048\r\n    INDEX 01 00:00:00\r\n";
    return true;
  }
  *error = "Das Medium ist leer.";
  return false;
}

static bool WriteAll(HANDLE f, const void* p, DWORD n) {
  DWORD done = 0;
  if (!WriteFile(f, p, n, &done, nullptr)) return false;
  // A short write counts as success for WriteFile and sets no error, so one is set here for the
  // message built from GetLastError.
  if (done != n) { SetLastError(ERROR_DISK_FULL); return false; }
  return true;
}

static std::string SystemText(DWORD code) {
  char buf[512] = {};
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf, sizeof buf, nullptr))
    snprintf(buf, sizeof buf, "Fehler %lu", code);
  // System messages end with a line break, so only the first line is kept.
  return Trim(std::string(buf).substr(0, strcspn(buf, "\r\n")));
}

// Waits the drive's read delay for `bytes`; false when cancelled meanwhile.
static bool ReadDelay(const Device& device, DWORD bytes) {
  // At 100 ms per MiB a chunk of 262144 bytes waits 25 ms. The product is formed in 64 bits so it
  // cannot overflow.
  const uint64_t ms = static_cast<uint64_t>(device.readDelayPerMiB) * bytes / (1 << 20);
  // The unsigned difference to this start stays right when the tick count wraps. Waiting in short
  // sleeps lets a cancel take effect soon.
  const DWORD start = GetTickCount();
  while (!device.cancel && GetTickCount() - start < ms) Sleep(20);
  return !device.cancel;
}

bool ReadDisc(Device& device, const std::string& image, std::string* error,
              const std::function<void(uint64_t, uint64_t)>& progress) {
  OptavoDiscInformation info;
  {
    // The session ends with this block, so no library handle from it is open during the copy and a
    // cancel reaches the loop through device.cancel alone.
    Session s(device);
    if (!s.Ready() || !s.DiscInfo(&info)) {
      *error = "Laufwerk ist nicht bereit: " + s.error;
      return false;
    }
    if (info.discStatus == 0) {
      *error = "Das Medium ist leer.";
      return false;
    }
  }
  std::string sectors, sheet;
  if (!FindDisc(device, &sectors, &sheet, error)) return false;
  // The disc's table of contents says how many blocks it holds: sectors that yield fewer
  // are a disc that cannot be read whole, never a good copy.
  const bool audio = sheet.find(" AUDIO") != std::string::npos;
  const uint64_t blockBytes = audio ? 2352 : 2048;
  {
    WIN32_FILE_ATTRIBUTE_DATA a;
    const uint64_t have = GetFileAttributesExA(sectors.c_str(), GetFileExInfoStandard, &a)
                              ? (static_cast<uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow
                              : 0;
    // Rounding up lets a partial last block count. For 100 data blocks, 202753 bytes give 100 and
    // pass, while 202752 give 99 and fail. A missing file has length 0 and fails as well.
    if (have == 0 || (have + blockBytes - 1) / blockBytes < info.usedBlocks) {
      Log("ReadDisc(%s): %llu bytes for %lu blocks", sectors.c_str(), static_cast<unsigned long long>(have),
          static_cast<unsigned long>(info.usedBlocks));
      *error = "Das Medium ist nicht vollständig lesbar.";
      return false;
    }
  }
  size_t b, e;
  // The result needs no check: FindDisc has already tested a sheet it read, and the one it builds
  // itself names disc.iso.
  FileName(sheet, &b, &e);
  sheet.replace(b, e - b, BaseName(image));

  const std::string companion = CompanionPath(image);
  // The part files lie beside their targets, so the final renames stay on one volume.
  const std::string tmpImage = image + ".part", tmpSheet = companion + ".part";
  HANDLE in = CreateFileA(sectors.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) {
    *error = "Das Medium ist nicht lesbar: " + SystemText(GetLastError());
    return false;
  }
  HANDLE out = CreateFileA(tmpImage.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    *error = "\"" + image + "\": " + SystemText(GetLastError());
    CloseHandle(in);
    return false;
  }
  LARGE_INTEGER size{};
  GetFileSizeEx(in, &size);
  const uint64_t total = static_cast<uint64_t>(size.QuadPart);
  // Chunks of 256 KiB: a chunk stays in the processor's cache between its read and its
  // write. Chunks of 2 MiB and more measured up to ten times slower here.
  std::vector<char> buf(256 << 10);
  uint64_t done = 0;
  bool ok = true;
  while (ok && done < total) {
    if (device.cancel) { *error = "Abgebrochen"; ok = false; break; }
    DWORD n = static_cast<DWORD>(std::min<uint64_t>(buf.size(), total - done)), got = 0;
    // A short read is treated as an error, since n never exceeds what the file held at the start.
    if (!ReadFile(in, buf.data(), n, &got, nullptr) || got != n) {
      *error = "Das Medium ist nicht lesbar: " + SystemText(GetLastError());
      ok = false;
    } else if (!ReadDelay(device, n)) {
      *error = "Abgebrochen";
      ok = false;
    } else if (!WriteAll(out, buf.data(), n)) {
      *error = "\"" + image + "\": " + SystemText(GetLastError());
      ok = false;
    } else {
      done += n;
      progress(total, done);
    }
  }
  CloseHandle(in);
  // A failed close of the output also spoils the copy, but an earlier error text is kept.
  if (!CloseHandle(out) && ok) {
    *error = "\"" + image + "\": " + SystemText(GetLastError());
    ok = false;
  }
  if (ok) {
    HANDLE s = CreateFileA(tmpSheet.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ok = s != INVALID_HANDLE_VALUE && WriteAll(s, sheet.data(), static_cast<DWORD>(sheet.size()));
    if (s != INVALID_HANDLE_VALUE && !CloseHandle(s)) ok = false;
    if (!ok) *error = "\"" + companion + "\": " + SystemText(GetLastError());
  }
  if (ok && (!MoveFileExA(tmpImage.c_str(), image.c_str(), MOVEFILE_REPLACE_EXISTING) ||
             !MoveFileExA(tmpSheet.c_str(), companion.c_str(), MOVEFILE_REPLACE_EXISTING))) {
    *error = "\"" + image + "\": " + SystemText(GetLastError());
    ok = false;
  }
  if (!ok) {
    // A part never created or already renamed is simply not found.
    DeleteFileA(tmpImage.c_str());
    DeleteFileA(tmpSheet.c_str());
  }
  Log("ReadDisc(%s -> %s) = %d", sectors.c_str(), image.c_str(), ok);
  return ok;
}

}  // namespace copyengine
