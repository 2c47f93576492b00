#pragma once

#include "AnalysisHost.h"
#include "PlayDataRequest.h"

namespace zorvane {

// One analysis run: what a press of the run button does. Throws Failure when the request or
// playback fails; the run button is enabled again and the HTTP client released on every path.
void AnalysisRun(AnalysisHost& host, const RequestSettings& settings = RequestSettings{});

}  // namespace zorvane
