#pragma once

#include "orvizil/camsub_client.h"

namespace camsub::client {

// camsub_client_run without the C linkage: the exported entry calls it.
CamsubClientResult* runClient(const CamsubClientRequest* request);

}  // namespace camsub::client
