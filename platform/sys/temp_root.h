// The per-user temporary root and the private folders of jobs below it.
//
// Every job of every process of a user keeps its temporary files in a folder of its own below
// "$TMPDIR/VORN PDF Quorvex-<uid>" (/tmp without TMPDIR). The root is shared by all users'
// temporary space, so it is trusted only when it is a real folder (not a symbolic link) owned by
// the user and closed to group and others; job folders are made with an exclusive mkdir.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/types.h"
#include "core/error_numbers.h"

inline constexpr const char* kTempRootName = "VORN PDF Quorvex";

// $TMPDIR when it names an absolute path, else "/tmp"; without a trailing separator.
std::string PlatformSystemTempFolder();

// tempFolder + "/VORN PDF Quorvex-<uid>", without a trailing separator.
std::string PlatformTempRootPath(const std::string& tempFolder, uid_t uid);

// Creates the root of the effective user below PlatformSystemTempFolder when it is missing
// (mode 0700) and checks it. rootOut gets its path ending in '/'. Results: 0; 410 when it cannot
// be created or read; 411 when it is refused (symbolic link, not a folder, another owner, open
// to group or others). whyOut (may be null) gets a sentence naming the path and the reason.
ErrorNumber PlatformTempRoot(std::string* rootOut, std::string* whyOut);
// The same below an explicit temporary folder for an explicit owner.
ErrorNumber PlatformTempRootFor(const std::string& tempFolder, uid_t uid, std::string* rootOut,
                                std::string* whyOut);

// A job folder's name: the id of the process that owns it, '-', and the drawn name
// ("4711-1a2b3c4d"), so that a later run knows which folders belong to processes that ended.
std::string PlatformJobFolderName(pid_t pid, const std::string& drawn);

// Makes a job folder (mode 0700) below root, which must pass the checks above for the effective
// user. Names are drawn from nextName and carry this process's id (PlatformJobFolderName); a
// name that exists already is followed by the next one, and at most maxTries names are tried.
// folderOut gets root + name + '/'. Results: 0; 410 when no folder was made (every name taken,
// or the system refused); 411 when the root is refused.
ErrorNumber PlatformCreateJobFolder(const std::string& root,
                                    const std::function<std::string()>& nextName,
                                    int32_t maxTries, std::string* folderOut,
                                    std::string* whyOut);

// Removes the job folders below root whose owning process has ended: what a run killed in the
// middle (SIGKILL, a second Ctrl+C) leaves behind. In such a folder the regular files whose
// names leftOver accepts (none when it is empty) go first; the folder is opened without
// following a link and its entries are removed as names (unlinkat), never followed. A folder
// of a live process or of this one, a folder that still holds anything else afterwards (a
// fragment a report named, a subfolder, a link), a link in the root and a name of another
// form all stay. Returns how many folders went; a root refused by the checks above is left
// alone (0).
int PlatformRemoveEndedJobFolders(const std::string& root,
                                  const std::function<bool(const char* name)>& leftOver = {});

// Removes the files in folder that processes which have ended left there: what a run killed in
// the middle of writing (SIGKILL, a second Ctrl+C) leaves beside its output. ownerOf reads a name
// as the process it belongs to (0: not a name of that form, never touched). Only regular files
// go: a link is never followed nor removed, and a file of this process or of a live one stays.
// Returns how many files went; a folder that cannot be read is left alone (0).
int PlatformRemoveEndedProcessFiles(const std::string& folder,
                                    const std::function<pid_t(const char* name)>& ownerOf);
