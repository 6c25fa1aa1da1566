#pragma once

// Encoders that write straight into a file image (the public Encode* return arrays).

#include <cstdint>

#include "tools/installation/installation.h"

namespace vavazav::tools::installation {

void EncodeQuoteTo(const QuoteData& q, uint8_t* out);        // 152 bytes
void EncodeTickTo(const TickData& t, uint8_t* out);          // 52 bytes
void EncodeBarTo(const BarData& b, uint8_t* out);            // 32 bytes
void EncodeExRightsTo(const ExRightsData& e, uint8_t* out);  // 20 bytes
void EncodeFinanceTo(const FinanceData& f, uint8_t* out);    // 204 bytes

}  // namespace vavazav::tools::installation
