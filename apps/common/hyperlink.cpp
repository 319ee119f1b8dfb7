/*
 * A dialog text item is made into a link. Attach sets its look, and the item's notifications
 * update the focused_ and visited_ flags, which Redraw turns into the text colour. FollowLink
 * first tries the shell and then a fallback command, which is split by HyperlinkFallbackArguments.
 * The fallback command comes from the registry, or from a source put in by
 * HyperlinkSetWebCommandSource; gSourceLock guards that source.
 */
#include "apps/common/hyperlink.h"

#include <cstdio>
#include <mutex>

#include "apps/common/product.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui_shell.h"

namespace {

std::mutex gSourceLock;
std::function<std::optional<std::string>()>& WebCommandSource() {
  // A function-local static, so it is built on first use.
  static std::function<std::optional<std::string>()> source;
  return source;
}

// A key's default text value, up to its first NUL; nothing when it cannot be read or is longer
// than limit.
std::optional<std::string> DefaultText(const std::string& path, size_t limit) {
  RegKey key;
  if (RegOpenKey(RegRoot::kClassesRoot, path, &key) != kRegOk) return std::nullopt;
  RegValue value;
  if (RegQueryValue(key, "", &value) != kRegOk || value.type != kRegSz) return std::nullopt;
  std::string text(value.data.begin(), value.data.end());
  // Registry text may carry a trailing NUL: "htmlfile\0" becomes "htmlfile".
  if (const size_t end = text.find('\0'); end != std::string::npos) text.resize(end);
  // A limit of npos accepts any length.
  if (text.size() > limit) return std::nullopt;
  return text;
}

std::optional<std::string> WebCommand() {
  std::function<std::optional<std::string>()> source;
  {
    // The source is copied under the lock and called after it is released, so a slow source does
    // not hold the lock, and a source that calls HyperlinkSetWebCommandSource cannot deadlock on
    // the non-recursive mutex.
    std::lock_guard<std::mutex> lock(gSourceLock);
    source = WebCommandSource();
  }
  return source ? source() : HyperlinkRegistryWebCommand();
}

}  // namespace

std::string HyperlinkErrorText(int32_t result) {
  switch (result) {
    case 0: return "The operating system is out\nof memory or resources.";
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied\naccess to the specified file.";
    case 8: return "There was not enough memory to complete the operation.";
    case 11: return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case 26: return "A sharing violation occurred. ";
    case 27: return "The filename association is\nincomplete or invalid.";
    case 28:
      return "The DDE transaction could not\nbe completed because the request timed out.";
    case 29: return "The DDE transaction failed.";
    case 30:
      return "The DDE transaction could not\nbe completed because other DDE "
             "transactions\nwere being processed.";
    case 31: return "There is no application associated\nwith the given filename extension.";
    case 32: return "The specified dynamic-link library was not found.";
    // Any other result is shown by number, e.g. 7 gives "Unknown Error (7) occurred.".
    default: {
      char text[64];
      std::snprintf(text, sizeof text, "Unknown Error (%d) occurred.", static_cast<int>(result));
      return text;
    }
  }
}

std::optional<std::string> HyperlinkRegistryWebCommand() {
  constexpr size_t kMaxTypeName = 260;
  const auto type = DefaultText(".htm", kMaxTypeName);
  // An empty type name yields nothing, rather than looking up a bare "\shell\open\command".
  if (!type || type->empty()) return std::nullopt;
  return DefaultText(*type + "\\shell\\open\\command", std::string::npos);
}

void HyperlinkSetWebCommandSource(std::function<std::optional<std::string>()> source) {
  std::lock_guard<std::mutex> lock(gSourceLock);
  WebCommandSource() = std::move(source);
}

std::vector<std::string> HyperlinkFallbackArguments(const std::string& command,
                                                    const std::string& url) {
  // Example: "\"C:\\B\\b.exe\" -url \"%1\"" is cut to "\"C:\\B\\b.exe\" -url ", which gives
  // {"C:\\B\\b.exe", "-url", url}.
  std::string head = command;
  size_t placeholder = head.find("\"%1\"");
  // The quoted form is searched first, so that its opening quote is cut as well; otherwise that
  // lone quote would turn into an extra empty argument.
  if (placeholder == std::string::npos) placeholder = head.find("%1");
  if (placeholder != std::string::npos) head.resize(placeholder);
  std::vector<std::string> args;
  std::string current;
  bool inQuotes = false;
  bool hasArgument = false;
  for (char c : head) {
    if (c == '"') {
      inQuotes = !inQuotes;
      // A quote marks an argument even when nothing follows it, so "" yields an empty argument.
      hasArgument = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (hasArgument) args.push_back(current);
      current.clear();
      hasArgument = false;
    } else {
      current += c;
      hasArgument = true;
    }
  }
  if (hasArgument) args.push_back(current);
  // No program, e.g. a command that is all blanks or starts with "", gives an empty list.
  if (args.empty() || args[0].empty()) return {};
  args.push_back(url);
  return args;
}

void CHyperLink::Attach(UIWindow window, int32_t itemId) {
  window_ = window;
  itemId_ = itemId;
  const std::string text = UIItemText(window, itemId);
  // The URL and the item text fill in for each other when one of them is empty.
  if (url_.empty()) url_ = text;
  if (text.empty()) UISetItemText(window, itemId, url_.c_str());
  // Boldness is kept from the item's own font; the underline follows the style.
  UISetItemFont(window, itemId, UIIsItemBold(window, itemId),
                (style_ & kHyperlinkUnderline) != 0);
  UISetItemCursor(window, itemId, UICursor::kHand);
  UISetItemToolTip(window, itemId, url_);
  Redraw();
}

void CHyperLink::SetURL(const std::string& url) {
  url_ = url;
  // Before Attach, only the URL is stored; Attach sets the tool tip later.
  if (window_ == nullptr) return;
  UISetItemToolTip(window_, itemId_, url_);
}

uint32_t CHyperLink::TextColour() const {
  // Focus takes precedence over visited, and visited over normal.
  if (focused_) return kHyperlinkColourFocused;
  if (visited_) return kHyperlinkColourVisited;
  return kHyperlinkColourNormal;
}

void CHyperLink::Redraw() {
  if (window_ != nullptr) UISetItemColour(window_, itemId_, TextColour());
}

void CHyperLink::OnClicked() {
  // Button down: take the focus and mark it; button up while marked: follow.
  if ((style_ & kHyperlinkTakeFocus) != 0) UISetFocusItem(window_, itemId_);
  focused_ = true;
  Redraw();
  if (focused_) FollowLink();
}

void CHyperLink::OnSpace() { FollowLink(); }

void CHyperLink::OnSetFocus() {
  focused_ = true;
  Redraw();
}

void CHyperLink::OnKillFocus() {
  over_ = false;
  focused_ = false;
  Redraw();
}

int32_t CHyperLink::FollowLink() {
  int32_t result = UIShellOpen(url_);
  // Shell results of 32 or below are failures. The fallback runs only when a web command can be
  // found.
  if (result <= 32) {
    if (auto command = WebCommand()) {
      // The command is split into arguments and run without a shell: the URL stays one
      // argument whatever it holds.
      result = UIShellRun(HyperlinkFallbackArguments(*command, url_), 2);
    }
  }
  // Still failing after the fallback: beep and show a message box titled with the product name.
  // visited_ stays unchanged.
  if (result <= 32) {
    UIBeep(0, 0);
    const std::string text = "Can't open link:\n\n" + HyperlinkErrorText(result);
    UIMessageBox(window_, text.c_str(), kProductName, kUIMbOk | kUIMbIconExclamation);
    return result;
  }
  // A link counts as visited only after a successful open.
  visited_ = true;
  Redraw();
  return result;
}
