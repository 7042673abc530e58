#include "tools/upgrade/upgrade.h"

int main() { return VellupgradeMain(); }
