// ASCII text rules of the door's files and messages: only a-z change case, as DOS did.
#pragma once

#include <string>
#include <string_view>

std::string UpperCase(std::string s);
bool SameTextIgnoringCase(std::string_view a, std::string_view b);
