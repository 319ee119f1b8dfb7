// A static text item shown as a link: underlined, coloured by state (normal, focused, visited),
// the URL as its tool tip and the toolkit's hand cursor; a click (or Space while focused) opens
// the URL with the shell. The owning dialog routes the item's notifications to the object.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

inline constexpr uint32_t kHyperlinkColourNormal = UIRgb(0, 0, 255);
inline constexpr uint32_t kHyperlinkColourFocused = UIRgb(0, 128, 128);
inline constexpr uint32_t kHyperlinkColourVisited = UIRgb(128, 0, 128);

enum : uint32_t {
  kHyperlinkUnderline = 0x01,
  kHyperlinkSizeToText = 0x04,
  kHyperlinkTakeFocus = 0x10,
};

// The message for a failed open's result (the shell's numbers; 32 or less).
std::string HyperlinkErrorText(int32_t result);

// The fallback's command for web pages: the classes' default value of ".htm" (the document
// type, at most 260 characters), then that type's "\shell\open\command" default value; nothing
// when either cannot be read.
std::optional<std::string> HyperlinkRegistryWebCommand();
// Puts another source in place of the registry's (tests); an empty one restores the registry.
void HyperlinkSetWebCommandSource(std::function<std::optional<std::string>()> source);
// The fallback's argument list: the command cut before its "%1" placeholder (quoted or not),
// split at blanks with double quotes grouping, then url as one argument. Empty when the command
// has no program.
std::vector<std::string> HyperlinkFallbackArguments(const std::string& command,
                                                    const std::string& url);

class CHyperLink {
 public:
  CHyperLink() = default;

  // Binds the object to an item: an empty URL takes the item's text, an empty text shows the
  // URL; underline, colour, tool tip and hand cursor are set.
  void Attach(UIWindow window, int32_t itemId);
  void SetURL(const std::string& url);
  const std::string& URL() const { return url_; }
  int32_t ItemId() const { return itemId_; }

  // Notifications of the item, routed here by the owning dialog. A click takes the focus and
  // follows the link; Space follows it.
  void OnClicked();
  void OnSpace();
  void OnSetFocus();
  void OnKillFocus();

  // Opens the URL (the fallback when the shell fails); failures beep and show their message.
  // Returns the result (above 32: success).
  int32_t FollowLink();

  bool Focused() const { return focused_; }
  bool Visited() const { return visited_; }
  uint32_t Style() const { return style_; }
  uint32_t TextColour() const;

 private:
  void Redraw();

  UIWindow window_ = nullptr;
  int32_t itemId_ = 0;
  bool focused_ = false;
  bool over_ = false;
  bool visited_ = false;
  uint32_t style_ = kHyperlinkUnderline | kHyperlinkSizeToText | kHyperlinkTakeFocus;
  std::string url_;
};
