#pragma once

// Encoders that write straight into a file image (the public Encode* return arrays).

#include <cstdint>

#include "tests/support/installation.h"

namespace vavazav::testing {

void EncodeQuoteTo(const QuoteSpec& q, uint8_t* out);        // 152 bytes
void EncodeTickTo(const TickSpec& t, uint8_t* out);          // 52 bytes
void EncodeBarTo(const BarSpec& b, uint8_t* out);            // 32 bytes
void EncodeExRightsTo(const ExRightsSpec& e, uint8_t* out);  // 20 bytes
void EncodeFinanceTo(const FinanceSpec& f, uint8_t* out);    // 204 bytes

}  // namespace vavazav::testing
