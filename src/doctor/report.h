#pragma once

// The doctor's two reports over the same facts and diagnosis: a table for
// people and one JSON object for scripts. Both are UTF-16 with "\n" line ends.

#include <string>

#include "doctor/diagnosis.h"
#include "doctor/installation_facts.h"

namespace camsub::doctor {

std::u16string formatTable(const InstallationFacts& facts, const Diagnosis& diagnosis);
std::u16string formatJson(const InstallationFacts& facts, const Diagnosis& diagnosis);

}  // namespace camsub::doctor
