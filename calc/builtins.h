#pragma once
// The function library of the calculation language: 149 names registered in a
// fixed order when an evaluator is created (they stand first in its
// identifier table), several names sharing one routine.
class TParser;

namespace calc {

void AddInternalFunctions(TParser& parser);

} // namespace calc
