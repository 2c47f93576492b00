#pragma once

#include "AnalysisHost.h"
#include "PlayDataRequest.h"
#include "ResponseScanner.h"

namespace zorvane {

// One analysis run: what a press of the run button does. The reply goes into the scanner's
// ResponseText, the pictures into its PictureList (made by the window before any run), and from
// there, through the host, into the results pane. Throws Failure when the request or playback
// fails; the run button is enabled again and the HTTP client released on every path.
void AnalysisRun(AnalysisHost& host, ResponseScanner& scanner,
                 const RequestSettings& settings = RequestSettings{});

}  // namespace zorvane
