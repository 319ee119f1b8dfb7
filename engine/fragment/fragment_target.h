// Where a fragment goes: its target path from the output folder and its name, and the one
// check that keeps names taken from a document or a watched folder inside the output folder.
#pragma once

#include <cstdint>
#include <string>

#include "core/types.h"
#include "pdflib/document/held.h"

// Room of a target path with its terminator: what the held list keeps (1023 narrow bytes or
// 511 UTF-16 units). Longer targets are refused (404).
inline constexpr int32_t kFragmentPathBytes = kDDHeldPathBytes;

// Texts of the reports.
inline constexpr const char* kTextNameLeavesFolder = "Fragment name leaves the output folder";
inline constexpr const char* kTextFolderNotCreated = "Folder could not be created.";

// pathOut (pathBytes bytes) := folder, a '/' unless the folder is empty or already ends in a
// separator, then name (narrow, or UTF-16 when wide is 1; the folder is narrow and is widened).
// An empty folder means the current folder: the target is the name itself, never a name at
// the file-system root. 404 (reported) when the result does not fit.
ErrorNumber FragmentJoinPath(const char* folder, const void* name, int wide, void* pathOut,
                             int32_t pathBytes);

// The one check of names that come from a document or a watched folder. The name, split at
// '\' and '/', must have no empty, "." or ".." component and no drive prefix; every folder it
// names is made below the output folder when missing (when makeFolders is 1; only folders
// whose parent exists are made) and is proved, with symbolic links resolved, to lie inside the
// output folder (an empty folder: the current folder). pathOut gets the target. Failures are
// reported: 404 for a name that leaves the folder or a path that does not fit, 409 for an
// output folder that does not exist, 410 for a folder that cannot be made.
ErrorNumber FragmentConfineTarget(const char* folder, const void* name, int wide,
                                  int makeFolders, void* pathOut, int32_t pathBytes);

// The target of a name taken from a document's text (bookmark titles, page text), which is one
// file name directly in the output folder: separators ('\' and '/'), the colon of a drive
// prefix and control characters (TAB, CR, LF, DEL, ...) become '_' in name itself, and a name
// that is then empty or only dots before a ".pdf" extension becomes "untitled" with that
// extension (name has room for 13 characters), and a name so changed that starts with a dot
// gets '_' for that dot (PFUnhideName). A name that was one file name already is kept as it is:
// the callers unhide the names whose start comes from a document's text (bookmark titles, page
// text), not those a person typed. A name that would have climbed out of the folder
// (a ".." component, a leading separator, a drive prefix) is reported once as a warning
// ("Fragment name leaves the output folder: <name>, written as <name>"). Then
// FragmentConfineTarget.
ErrorNumber FragmentPlaceDocumentName(const char* folder, void* name, int wide, void* pathOut,
                                      int32_t pathBytes);

// Makes the output folder of a split when it is missing, each missing component in turn (so
// each one's parent exists when it is made), as the control-file split makes the folders of
// a name. An empty folder is the current one. 410 ("Folder could not be created.", reported)
// when a component cannot be made.
ErrorNumber FragmentMakeOutputFolder(const char* folder);
// The same with failureText as the report's text.
ErrorNumber FragmentMakeFolders(const char* folder, const char* failureText);
// The same without a report: 0, or the errno of the first component that could not be made
// (failedOut, when given, gets that component's path). The last component must be a folder
// (or a link to one): a file there gives ENOTDIR, a dangling link ENOENT.
int FragmentMakeFoldersQuietly(const std::string& folder, std::string* failedOut);
// The same for the folder that holds path (its text up to its last separator): for the modes
// whose output is named by a path or a prefix of fragment paths.
ErrorNumber FragmentMakeFolderOf(const char* path);

// Appends name to path (a folder that ends in a separator, or empty for the current folder;
// room pathBytes), making the folders the name's components need, through
// FragmentConfineTarget: names given to the fragment writer come from documents.
ErrorNumber SplitByCoordinateFileMakeFolders(void* path, const void* name, int wide,
                                             int32_t pathBytes);
