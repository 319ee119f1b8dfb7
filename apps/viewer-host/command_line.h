// quorvexviewer's command line: one switch or value per argument, the files, and the usage that
// --help prints.
#pragma once

#include <string>
#include <vector>

#include "platform/viewer/viewer_window.h"

struct VHCommandLine {
  std::string plugIns;  // empty: the default plug-in folder
  bool headless = false;
  bool help = false;     // --help, -help, -? or /?
  bool version = false;  // --version
  VwWinShots shots;
  std::vector<std::string> runs;
  std::string displayList;
  int page = 1, zoom = 100;
  std::vector<std::string> files;
};

// Reads the arguments after the program's name. A bad command line (an unknown switch, a switch
// without its value, a number that is none) gives false and says why in error.
bool VHParseCommandLine(const std::vector<std::string>& args, VHCommandLine* out,
                        std::string* error);

// What --help prints: a line per switch and argument, and where the assistant's guide is.
std::string VHUsage();
