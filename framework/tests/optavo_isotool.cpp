// Writes the ISO image of a folder through the disc library wrapper:
//   OptavoIsoTool <source folder> <image.iso> <volume label>
// Every entry of the folder goes under the root of the image (folders with all they hold).
// Prints the result code and the time taken; exit code 0 on success.
#include <windows.h>

#include <cstdio>
#include <string>

#include "OptavoWrap.h"

namespace {

class PrintingTree : public Optavo::FileTree {
 public:
  using FileTree::FileTree;

 protected:
  void OnReport(const KWF::LogEntry& e) override { printf("[%d] %s\n", e.type, e.text.GetString()); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: OptavoIsoTool <source folder> <image.iso> <volume label>\n");
    return 2;
  }
  // How long the process took to reach this point (Wine's start, the library's loading).
  FILETIME created, unused1, unused2, unused3, now;
  GetProcessTimes(GetCurrentProcess(), &created, &unused1, &unused2, &unused3);
  GetSystemTimeAsFileTime(&now);
  const double started = static_cast<double>((ULARGE_INTEGER{{now.dwLowDateTime, now.dwHighDateTime}}.QuadPart -
                                              ULARGE_INTEGER{{created.dwLowDateTime, created.dwHighDateTime}}.QuadPart)) / 1e7;
  Optavo::ActiveOperation op;
  PrintingTree tree(nullptr, &op, -1);
  if (!tree.Create(1, 0, 0, 1, false)) {
    printf("create failed: %lu %s\n", tree.GetErrorNumber(), tree.GetErrorText());
    return 1;
  }
  LARGE_INTEGER freq, t0, t1, t2;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  std::string dir = argv[1];
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  WIN32_FIND_DATAA fd;
  HANDLE f = FindFirstFileA((dir + "*").c_str(), &fd);
  if (f != INVALID_HANDLE_VALUE) {
    do {
      if (!strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, "..")) continue;
      const bool folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (!tree.AddItem((dir + fd.cFileName).c_str(), fd.cFileName, 0, folder ? OPTAVO_ITEM_FOLDER_TREE : OPTAVO_ITEM_FILE)) {
        printf("adding '%s' failed: %lu %s\n", fd.cFileName, tree.GetErrorNumber(), tree.GetErrorText());
        return 1;
      }
    } while (FindNextFileA(f, &fd));
    FindClose(f);
  }
  QueryPerformanceCounter(&t1);
  HRESULT hr = tree.WriteIsoImage(argv[2], 0, "Optavo", argv[3]);
  QueryPerformanceCounter(&t2);
  auto seconds = [&](const LARGE_INTEGER& a, const LARGE_INTEGER& b) {
    return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart);
  };
  printf("result 0x%08lx seconds %.3f (start %.3f s, adding the items %.3f s)\n", static_cast<unsigned long>(hr),
         seconds(t1, t2), started, seconds(t0, t1));
  return hr == S_OK ? 0 : 1;
}
