/*
 * Gives the foreign-call tests a single set of callees, cdecl's.
 */
#include "test_callees.h"

namespace camsub::foreign_call::test {

std::vector<CalleeSet> calleesOfThisTarget() { return {cdeclCallees()}; }

}  // namespace camsub::foreign_call::test
