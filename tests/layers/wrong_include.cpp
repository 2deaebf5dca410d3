// Compiled only by the layers test, which expects it to fail: the system
// area builds on nothing, so a desktop header must not be found from it.
#include "desktop/bitmap.h"

int WrongInclude() { return 0; }
