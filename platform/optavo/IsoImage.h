// File tree of the disc library and its ISO 9660 + Joliet image, read back sequentially.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace optavo {

struct TreeItem {
    DWORD handle = 0;
    TreeItem* parent = nullptr;
    bool folder = false;
    std::string source;  // path on the hard disc (files, folder trees); empty for plain folders
    std::string name;    // target name (system code page)
    uint64_t size = 0;
    FILETIME time{};
    std::vector<TreeItem*> children;
    // Layout
    std::string isoName;      // identifier in the primary tree (with ";1" for files)
    std::wstring jolietName;  // identifier in the Joliet tree
    uint32_t extent = 0;      // files: first block of the data
    uint32_t isoDirExtent = 0, isoDirSize = 0;
    uint32_t jolDirExtent = 0, jolDirSize = 0;
    uint16_t isoDirNumber = 0, jolDirNumber = 0;
};

// Error of a tree operation: library error number, system error and text.
struct TreeError {
    DWORD en = 0;
    DWORD se = 0;
    std::string text;
};

class FileTree {
public:
    FileTree();
    ~FileTree();

    TreeItem* Root() { return items_[0].get(); }
    TreeItem* Find(DWORD handle);
    // Adds an item under `parent`; folder trees are read recursively. `progress` is called
    // after each added item with (items added, folders added).
    bool AddItem(const char* source, const char* target, DWORD kind, TreeItem* parent, TreeItem** added, TreeError& err,
                 const std::function<void(DWORD, DWORD)>& progress);
    DWORD Depth() const;

    bool BuildLayout(DWORD startBlock, DWORD maxDepth, bool joliet, const char* applicationId, const char* volumeId,
                     TreeError& err);
    uint64_t ImageSize() const { return imageSize_; }
    bool laidOut() const { return laidOut_; }

    // Sequential reading of the image.
    bool BeginRead(TreeError& err);
    bool Read(void* buffer, DWORD count, TreeError& err);
    uint64_t ReadPosition() const { return readPos_; }

    std::atomic<bool> abort{false};

private:
    TreeItem* NewItem(TreeItem* parent, bool folder);
    bool AddFolderTree(const std::string& source, TreeItem* folder, TreeError& err,
                       const std::function<void(DWORD, DWORD)>& progress);
    bool Layout(DWORD startBlock, DWORD maxDepth, bool joliet, const char* applicationId, const char* volumeId,
                TreeError& err);
    void CloseFile();

    std::vector<std::unique_ptr<TreeItem>> items_;
    DWORD added_ = 0, addedFolders_ = 0;
    bool laidOut_ = false;
    TreeError layoutError_;  // why the last layout failed
    uint64_t imageSize_ = 0;
    std::vector<uint8_t> meta_;     // blocks before the first file
    std::vector<TreeItem*> files_;  // in data order
    // Reading state
    uint64_t readPos_ = 0;
    size_t fileIndex_ = 0;                // next file whose data is due
    HANDLE file_ = INVALID_HANDLE_VALUE;  // file being read
    uint64_t fileLeft_ = 0;               // data bytes of the open file still to read
    uint64_t padLeft_ = 0;                // zero bytes after the current file
};

}  // namespace optavo
