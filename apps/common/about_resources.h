// Pictures (XPM lines) and agreement texts (HTML, shown as stored) of the about box.
#pragma once

#include <cstdint>

extern const char* const kAboutPictureProgramXpm[];
extern const int32_t kAboutPictureProgramLines;
extern const char* const kAboutPictureDefaultXpm[];
extern const int32_t kAboutPictureDefaultLines;
extern const char* const kAboutLicenseEnglishHtml;
extern const char* const kAboutLicenseGermanHtml;
