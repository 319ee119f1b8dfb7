// The toolbar buttons' images (16 by 16, XPM rows).
#pragma once

extern const char* const kImageNew[];
extern const char* const kImageOpen[];
extern const char* const kImageSave[];
extern const char* const kImageClose[];
extern const char* const kImageShowText[];
extern const char* const kImageRunStart[];
extern const char* const kImageTool[];
extern const char* const kImageCommands[];
