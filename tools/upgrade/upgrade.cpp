#include "tools/upgrade/upgrade.h"

int VellupgradeMain() { return 0; }
