/*
 * Holds the lamp pictures as XPM text that wxIcon reads straight from memory. awxLed takes the
 * grey one as its off image and picks one of the other three in SetColour. The four differ only in
 * their colour lines, so switching between them changes the lamp's shade and not its outline. The
 * include is needed for linking too: a const array has internal linkage unless an extern
 * declaration comes first.
 */
#include "widgets/awxLedImages.h"

// The first string gives width, height, number of colours and characters per pixel, so four colour
// lines and then sixteen rows of sixteen characters must follow. awxLed centres every lamp by the
// size of this one, so the coloured lamps must keep the same size: a control 20 wide puts them at
// x = (20 - 16) >> 1 = 2.
const char* const awxLedGreyXpm[] = {"16 16 4 1",        "  c None",         "o c #404040",
                                     "b c #9A9A9A",      "h c #D8D8D8",      "                ",
                                     "    oooooooo    ", "   oobbbbbboo   ", "  oobbbbbbbboo  ",
                                     " oobhhhbbbbbboo ", " obbhhhbbbbbbbo ", " obbhhhbbbbbbbo ",
                                     " obbbbbbbbbbbbo ", " obbbbbbbbbbbbo ", " obbbbbbbbbbbbo ",
                                     " obbbbbbbbbbbbo ", " oobbbbbbbbbboo ", "  oobbbbbbbboo  ",
                                     "   oobbbbbboo   ", "    oooooooo    ", "                "};

const char* const awxLedRedXpm[] = {"16 16 4 1",        "  c None",         "o c #700000",
                                    "b c #E00000",      "h c #FF9090",      "                ",
                                    "    oooooooo    ", "   oobbbbbboo   ", "  oobbbbbbbboo  ",
                                    " oobhhhbbbbbboo ", " obbhhhbbbbbbbo ", " obbhhhbbbbbbbo ",
                                    " obbbbbbbbbbbbo ", " obbbbbbbbbbbbo ", " obbbbbbbbbbbbo ",
                                    " obbbbbbbbbbbbo ", " oobbbbbbbbbboo ", "  oobbbbbbbboo  ",
                                    "   oobbbbbboo   ", "    oooooooo    ", "                "};

const char* const awxLedGreenXpm[] = {"16 16 4 1",        "  c None",         "o c #005000",
                                      "b c #00C800",      "h c #A0FFA0",      "                ",
                                      "    oooooooo    ", "   oobbbbbboo   ", "  oobbbbbbbboo  ",
                                      " oobhhhbbbbbboo ", " obbhhhbbbbbbbo ", " obbhhhbbbbbbbo ",
                                      " obbbbbbbbbbbbo ", " obbbbbbbbbbbbo ", " obbbbbbbbbbbbo ",
                                      " obbbbbbbbbbbbo ", " oobbbbbbbbbboo ", "  oobbbbbbbboo  ",
                                      "   oobbbbbboo   ", "    oooooooo    ", "                "};

const char* const awxLedYellowXpm[] = {"16 16 4 1",        "  c None",         "o c #706000",
                                       "b c #F0E000",      "h c #FFFFC0",      "                ",
                                       "    oooooooo    ", "   oobbbbbboo   ", "  oobbbbbbbboo  ",
                                       " oobhhhbbbbbboo ", " obbhhhbbbbbbbo ", " obbhhhbbbbbbbo ",
                                       " obbbbbbbbbbbbo ", " obbbbbbbbbbbbo ", " obbbbbbbbbbbbo ",
                                       " obbbbbbbbbbbbo ", " oobbbbbbbbbboo ", "  oobbbbbbbboo  ",
                                       "   oobbbbbboo   ", "    oooooooo    ", "                "};
