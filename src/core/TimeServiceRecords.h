#pragma once
// The JSON answers of the two outside time services the scripts may ask for the server time.
// Plain records; read and written with BrixUtils::FromJson / ToJson.
#include <string>

#include "core/Json.h"

namespace brix {

struct TaobaoTimestampInternalData {
  std::string t;  // the server time as text
};

struct TaobaoTimestamp {
  TaobaoTimestampInternalData data;
};

struct PinduoduoTimestamp {
  std::string server_time;
};

BRIX_JSON_TRAITS(TaobaoTimestampInternalData);
BRIX_JSON_TRAITS(TaobaoTimestamp);
BRIX_JSON_TRAITS(PinduoduoTimestamp);

}  // namespace brix
