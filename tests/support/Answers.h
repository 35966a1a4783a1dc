#pragma once

// Tests that read a value into a variable: the answer's value (when it carries one) goes there,
// and the result says whether the printer answered.

#include "comm/PrinterAnswer.h"
#include "menu/Scheme.h"

#include <cstdint>

namespace ps::test {

inline bool TakeValue(std::int32_t& value, const PrinterAnswer<std::int32_t>& answer) {
    if (answer && *answer != kNoValue) value = *answer;
    return answer.has_value();
}

}  // namespace ps::test
