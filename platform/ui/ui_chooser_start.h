// Where a file or folder chooser opens: at the folder of the field it fills, else at the last
// folder the person chose in any chooser of the program, else at the home folder. UIChooseFile
// and UIChooseFolder ask here for every chooser, so that none opens wherever the toolkit or the
// process's current folder happens to be.
#pragma once

#include <string>

// An existing folder, without a trailing separator. fieldPath is the text of the field the
// chooser fills: a folder, or a file whose folder is meant ('\' counts as '/'); empty when the
// chooser fills none. A field whose folder does not exist counts as empty.
std::string UIChooserStartFolder(const std::string& fieldPath);

// A chooser gave path: a file's folder, or the folder itself, is the last folder chosen.
void UIChooserRemember(const std::string& path, bool isFolder);

// No folder chosen yet (the state at start; for tests).
void UIChooserForget();
