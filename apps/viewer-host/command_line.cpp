/*
 * Turns quorvexviewer's arguments into a VHCommandLine and builds the text that --help prints.
 * VHParseCommandLine walks the arguments once. Help spellings set a flag, and anything not led by
 * '-' is a file. Each known switch sets its field, and a switch that needs a value takes the next
 * argument through the value lambda, with numbers also checked by Number. The first bad argument
 * stops the walk with false and a message in error, and out is left untouched. VHUsage lays the
 * switch table out in two columns and ends with where the assistant's guide is.
 */
#include "apps/viewer-host/command_line.h"

#include <charconv>
#include <filesystem>
#include <utility>

#include "apps/common/standard_switches.h"
#include "apps/viewer-host/viewer_host.h"
#include "platform/sys/program_files.h"

namespace {

// from_chars reads only an optional minus and decimal digits, so "+5", " 5" and "0x10" fail, and
// the whole text must be consumed. "150" gives 150 and true. "15x" stops at 'x' and gives false,
// though 15 is already stored; the caller drops the whole line on failure. A value too large for
// int fails with result_out_of_range.
bool Number(const std::string& text, int* out) {
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && stop == end && !text.empty();
}

// Purely textual: "." and ".." parts are folded without touching the disk, so "a/./b/../c" becomes
// "a/c".
std::string Normal(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

// Where the assistant's Help finds its guide: the installed tree's guide folder, else the plug-in
// folder beside the program (the build tree).
std::string AssistantGuide() {
  return Normal(PlatformFindProgramFile(
      PlatformProgramFolder(), {kInstalledDocFolder, "plug_ins/VORN PDF Quorvex Assistant"},
      "Quorvex_Assistant_User_Guide.pdf"));
}

}  // namespace

bool VHParseCommandLine(const std::vector<std::string>& args, VHCommandLine* out,
                        std::string* error) {
  VHCommandLine line;
  // A switch with a value takes the next argument whatever it is.
  const auto value = [&](size_t* i, std::string* into) {
    // The switch is the last argument, so the message names it, as in "--page needs a value", and
    // i is left unchanged.
    if (*i + 1 >= args.size()) {
      *error = args[*i] + " needs a value";
      return false;
    }
    *into = args[++*i];
    // The ++*i above steps onto the value, so the loop's own ++i continues after it.
    return true;
  };
  const auto number = [&](size_t* i, int* into) {
    std::string text;
    if (!value(i, &text)) return false;
    if (Number(text, into)) return true;
    *error = args[*i - 1] + " takes a number, not \"" + text + "\"";
    return false;
  };
  // After "--", every argument is a file, help spellings and dash-led ones included.
  bool filesOnly = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "/?" too, as in every program; "/help" stays a file.
    if (!filesOnly && IsHelpArgument(arg)) {
      line.help = true;
      continue;
    }
    // Empty arguments, a lone "-" and anything not led by '-' are files, kept in command-line
    // order.
    if (filesOnly || arg.empty() || arg[0] != '-' || arg == "-") {
      line.files.push_back(arg);
      continue;
    }
    std::string text;
    bool ok = true;
    if (arg == "--") {
      filesOnly = true;
    } else if (IsVersionArgument(arg)) {
      line.version = true;
    } else if (arg == "--headless") {
      line.headless = true;
    } else if (arg == "--plug-ins") {
      // A repeated single-value switch keeps its last value.
      ok = value(&i, &line.plugIns);
    } else if (arg == "--screenshot") {
      ok = value(&i, &line.shots.window);
    } else if (arg == "--page-shot") {
      ok = value(&i, &line.shots.page);
    } else if (arg == "--dump-menus") {
      line.shots.dumpMenus = true;
    } else if (arg == "--check-sizes") {
      line.shots.checkSizes = true;
    } else if (arg == "--key") {
      // The text is split at the first colon only. "tabs:Ctrl+Tab" gives child "tabs" and key
      // "Ctrl+Tab", and "a:b:c" gives "a" and "b:c". With no colon, the whole text is the child
      // and the key is empty.
      if ((ok = value(&i, &text))) {
        const size_t colon = text.find(':');
        line.shots.keys.emplace_back(text.substr(0, colon),
                                     colon == std::string::npos ? "" : text.substr(colon + 1));
      }
    } else if (arg == "--keys-at-once") {
      line.shots.keysAtOnce = true;
    } else if (arg == "--status-log") {
      ok = value(&i, &line.shots.statusLog);
    } else if (arg == "--run") {
      // Each --run adds an item, and repeats are kept in order.
      if ((ok = value(&i, &text))) line.runs.push_back(text);
    } else if (arg == "--display-list") {
      ok = value(&i, &line.displayList);
    } else if (arg == "--page") {
      ok = number(&i, &line.page);
    } else if (arg == "--zoom") {
      ok = number(&i, &line.zoom);
    } else {
      *error = "unknown switch \"" + arg + "\"";
      ok = false;
    }
    // The first failure returns at once with error set; out is assigned only after every argument
    // has been read.
    if (!ok) return false;
  }
  *out = std::move(line);
  return true;
}

std::string VHUsage() {
  // The second column is a std::string because the --plug-ins line is built at run time from the
  // default plug-in folder.
  const std::pair<const char*, std::string> lines[] = {
      {"FILE.pdf", "a PDF to open; one that cannot be opened makes the exit status non-zero"},
      {"--plug-ins FOLDER", "loads the plug-ins (*.api) of FOLDER, not of " +
                                Normal(VHDefaultPlugInFolder())},
      {"--headless", "shows no window: prints the menus, toolbars and documents, and ends"},
      {"--page N", "shows page N (from 1) of the last file"},
      {"--zoom PERCENT", "shows it at PERCENT (10 to 1600)"},
      {"--run ITEM", "runs a menu item or toolbar button by its name once the files are open"},
      {"--display-list FILE", "writes what is drawn over the page into FILE"},
      {"--screenshot FILE", "draws the window into the PNG file FILE, and ends"},
      {"--page-shot FILE", "draws the page view into the PNG file FILE, and ends"},
      {"--check-sizes", "compares every page's size with the renderer's, and ends"},
      {"--key CHILD:KEY", "sends KEY to the tabs, scroll, page or toolbar, prints the status bar, ends"},
      {"--keys-at-once", "sends the --key keys all at once, as typed faster than they are taken"},
      {"--dump-menus", "prints the window's menus and toolbar, and ends"},
      {"--status-log FILE", "appends each new text of the status bar to FILE as a line"},
      {"--help", "prints this text and ends (also -help, -? and /?)"},
      {"--version", "prints the program's name and version and ends"},
      {"--", "what follows is a file, even when it begins with \"-\""},
  };
  std::string text =
      "Usage: quorvexviewer [SWITCH ...] [FILE.pdf ...]\n"
      "Shows each PDF in a tab, with the coordinate-file assistant and any other plug-ins.\n";
  for (const auto& [name, what] : lines) {
    // Pads each name to 22 columns: "--zoom PERCENT" has 14 characters, so 8 spaces follow. Every
    // name must stay shorter than 22 characters, or the unsigned subtraction wraps.
    text += "  " + std::string(name) + std::string(22 - std::string(name).size(), ' ') + what + "\n";
  }
  return text + "The assistant's user guide: " + AssistantGuide() + "\n";
}
