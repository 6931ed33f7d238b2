// The JSON reader (nlohmann's, header-only) where this build has it; where
// not, FELADAT_NO_JSON, and what reads a JSON says it cannot.
#ifndef FELADAT_CHECK_JSON_READER_H
#define FELADAT_CHECK_JSON_READER_H

// Built without CMake where the JSON reader's header is missing (MinGW, MSVC).
#if !defined(FELADAT_NO_JSON) && !__has_include(<nlohmann/json.hpp>)
#define FELADAT_NO_JSON
#endif
#ifndef FELADAT_NO_JSON
#include <nlohmann/json.hpp>
#endif

#endif
