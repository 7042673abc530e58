#include "tools/convert/convert.h"

int VellconvMain() { return 0; }
