// Counted string fields of the data files (Str[N]): one length byte L, then N bytes of which the
// first L are code page 437 text. The bytes after the text mean nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Writes N + 1 bytes: the text cut to its first N characters, the rest of the field zeroed.
void EncodeStr(std::string_view text, size_t n, uint8_t* out);
// Reads a Str[N] field. A length byte above N (a damaged record) is taken as N.
std::string DecodeStr(const uint8_t* in, size_t n);

