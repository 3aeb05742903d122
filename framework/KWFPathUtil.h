// Path operations on strings over the shell's light-weight path functions, and
// folder tests. Each works in a MAX_PATH buffer; a path that does not fit is left
// unchanged and the operation answers false.
#pragma once

#include <afx.h>

bool PathAddBackslashStr(CString& path);
bool PathAddExtensionStr(CString& path, LPCSTR extension);
bool PathAppendStr(CString& path, LPCSTR more);
void PathRemoveExtensionStr(CString& path);
bool PathRemoveFileSpecStr(CString& path);
bool PathRenameExtensionStr(CString& path, LPCSTR extension);
bool PathStripToRootStr(CString& path);
// path becomes folder + the path's last component.
bool MovePathToFolder(CString& path, LPCSTR folder);
bool CreateDirectoryTree(LPCSTR folder);
bool PathExistsByFind(LPCSTR path);
bool FolderExistsByFind(LPCSTR folder);
