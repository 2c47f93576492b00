#pragma once
// The six operations of the main window as plain state, for driving the real analysis run:
// what the pane shows, whether the run button is enabled, and how often it was switched.

#include <string>
#include <vector>

#include "AnalysisHost.h"
#include "LoopbackSettings.h"
#include "ResponseScanner.h"

namespace zorvane::test {

inline const std::string kPaneHeader = "<results header>";

class RecordingHost final : public AnalysisHost {
 public:
  explicit RecordingHost(std::string address) : address_(std::move(address)) {}

  std::string AddressText() override { return address_; }
  void ShowNotice(const std::string& message) override { notices.push_back(message); }
  void SetRunEnabled(bool enabled) override {
    runEnabled = enabled;
    switches.push_back(enabled);
  }
  // What the window's does: empties ResponseText and PictureList, leaves the header alone.
  void ClearResults() override {
    ResponseText.Clear();
    PictureList->clear();
    pane = {kPaneHeader};
  }
  void AddResultLine(const std::string& text) override { pane.push_back(text); }
  void PlayMedia(const std::string& address) override { played.push_back(address); }

  std::vector<std::string> pane{"<earlier results>"};
  std::vector<std::string> notices;
  std::vector<std::string> played;
  std::vector<bool> switches;
  bool runEnabled = true;

 private:
  std::string address_;
};

}  // namespace zorvane::test
