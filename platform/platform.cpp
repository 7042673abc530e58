#include "platform/platform.h"

namespace {
Platform* gPlatform = nullptr;
}

void SetPlatform(Platform* platform) { gPlatform = platform; }
Platform& Plat() { return *gPlatform; }
bool HavePlatform() { return gPlatform != nullptr; }
