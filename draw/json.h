// velmoras-draw --json: the section, the run's results or failure, the derived quantities and the
// checks' warnings as one JSON object. Its field names are stable (the manual lists them); numbers
// are written with enough digits to read back the same value (9 for a Real, 17 for a binary64).
#pragma once

#include <string>

#include "draw/checks.h"
#include "draw/derived.h"
#include "draw/dialogue.h"

namespace velmoras::draw {

std::string WriteJson(const DrawnSection& section, const SectionChecks& checks, const DerivedOrReason& derived);

}  // namespace velmoras::draw
