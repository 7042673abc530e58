#include "tools/convert/convert.h"

int main() { return VellconvMain(); }
