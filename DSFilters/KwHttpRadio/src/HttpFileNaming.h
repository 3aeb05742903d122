// Turns stream titles into the paths of the files they are recorded into: splits a title
// into numbered fields by the title pattern, applies the per-field filter lists, fills the
// file-name template and cleans the result into a path below the base folder.
#pragma once

#include <windows.h>
#include <string>
#include <vector>

class CHttpFileNaming
{
public:
    static constexpr int kFieldCount = 10;
    // Room kept in every built path for the "(n)" that MakeUnique may add.
    static constexpr size_t kUniqueReserve = 6;

    explicit CHttpFileNaming(const char* extension = ".mp3");

    void SetDefaultName(const char* name);                       // null: "unknown"
    void SetFolderAndTemplate(const char* folder, const char* nameTemplate);
    void SetTitlePattern(const char* pattern);
    void SetIgnore(const char* text, long position);             // position -1: anywhere
    // field is the character '1' to '9'; mode 0 include, 1 exclude.
    void AddFilterEntry(int field, const char* text, int mode);
    void ClearFilterList(int field);
    // Carries over base folder, title pattern, template and filter lists of another saver.
    void TakeOver(const CHttpFileNaming& other);

    // Path of the file for a title; empty when the filter lists reject the title (then
    // skipped receives the path it would have had). keep records rejected titles too.
    std::string MakePath(const std::string& title, bool keep, std::string* skipped);
    // Path from the current fields and the template.
    std::string BuildPath(const std::string& title) const;
    bool TitlePasses() const;
    bool NotIgnored(const std::string& title) const;
    std::string DefaultPath() const;

    // Fields 1 to 10 (the Ogg saver fills them from the Vorbis comments).
    std::string& Field(int number) { return m_fields[number - 1]; }
    const std::string& Field(int number) const { return m_fields[number - 1]; }
    const std::string& DefaultName() const { return m_defaultName; }
    const std::string& Extension() const { return m_extension; }
    const std::string& BaseFolder() const { return m_folder; }

    // Cleaning of a path just before its file is created; the base folder is kept as given.
    std::string CleanNewFilePath(const std::string& path) const;

    // Adds "(1)", "(2)" ... before the extension until the name is free.
    static HRESULT MakeUnique(std::string& path, int tries, const char* numberFormat);
    static void CreateFolders(const std::string& path);
    // Puts a time stamp before the last "." when that dot's index is above 2.
    static std::string InsertTimeStamp(const std::string& path, const std::string& stamp);
    // Makes a relative name safe: no device names, "." or "..", control characters,
    // drive or stream colons, trailing dots and blanks, no component over 255 characters,
    // and at most maxLength characters in all.
    static std::string SanitizeRelativeName(const std::string& name, size_t maxLength, size_t lastComponentExtra);
    static bool IsDeviceName(const std::string& component);

private:
    struct FilterEntry
    {
        std::string text;
        int mode;
    };

    std::string SplitAndBuild(const std::string& title, bool* mismatch);
    std::string FolderPrefix() const;
    std::string FinishName(std::string name) const;

    std::string m_defaultName = "unknown";
    std::string m_extension;
    std::string m_fields[kFieldCount];
    std::string m_folder;
    std::vector<FilterEntry> m_filters[kFieldCount];
    std::string m_ignore;
    long m_ignorePosition = -1;
    std::string m_pattern;      // the owner's pattern followed by "%E"
    std::string m_template;
};
