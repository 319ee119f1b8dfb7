// The watcher window's error picture (our own XPM image): a red disc with a white cross.
#include "engine/watch/watched_folder.h"

#include "platform/ui/ui_controls.h"

namespace {

const char* const kWatcherErrorXpm[] = {
    "32 32 4 1",
    "  c None",
    "o c #7F0000",
    "r c #D42020",
    "w c #FFFFFF",
    "                                ",
    "           oooooooooo           ",
    "        oooorrrrrrrroooo        ",
    "       ooorrrrrrrrrrrrooo       ",
    "      oorrrrrrrrrrrrrrrroo      ",
    "     oorrrrrrrrrrrrrrrrrroo     ",
    "    oorrrrrrrrrrrrrrrrrrrroo    ",
    "   oorrrrrrrrrrrrrrrrrrrrrroo   ",
    "  oorrrrrwwrrrrrrrrrrwwrrrrroo  ",
    "  oorrrrwwwwrrrrrrrrwwwwrrrroo  ",
    "  orrrrrwwwwwrrrrrrwwwwwrrrrro  ",
    " oorrrrrrwwwwwrrrrwwwwwrrrrrroo ",
    " orrrrrrrrwwwwwrrwwwwwrrrrrrrro ",
    " orrrrrrrrrwwwwwwwwwwrrrrrrrrro ",
    " orrrrrrrrrrwwwwwwwwrrrrrrrrrro ",
    " orrrrrrrrrrrwwwwwwrrrrrrrrrrro ",
    " orrrrrrrrrrrwwwwwwrrrrrrrrrrro ",
    " orrrrrrrrrrwwwwwwwwrrrrrrrrrro ",
    " orrrrrrrrrwwwwwwwwwwrrrrrrrrro ",
    " orrrrrrrrwwwwwrrwwwwwrrrrrrrro ",
    " oorrrrrrwwwwwrrrrwwwwwrrrrrroo ",
    "  orrrrrwwwwwrrrrrrwwwwwrrrrro  ",
    "  oorrrrwwwwrrrrrrrrwwwwrrrroo  ",
    "  oorrrrrwwrrrrrrrrrrwwrrrrroo  ",
    "   oorrrrrrrrrrrrrrrrrrrrrroo   ",
    "    oorrrrrrrrrrrrrrrrrrrroo    ",
    "     oorrrrrrrrrrrrrrrrrroo     ",
    "      oorrrrrrrrrrrrrrrroo      ",
    "       ooorrrrrrrrrrrrooo       ",
    "        oooorrrrrrrroooo        ",
    "           oooooooooo           ",
    "                                "
};

}  // namespace

void WatchedFolderRegisterPictures(UIModule module) {
  UIRegisterPicture(module, kWatcherErrorPicture, kWatcherErrorXpm,
                    static_cast<int32_t>(sizeof kWatcherErrorXpm / sizeof kWatcherErrorXpm[0]));
}
