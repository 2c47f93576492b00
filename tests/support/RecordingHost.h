#pragma once
// The six operations of the main window as plain state, for driving the real analysis run: every
// call in order, what the pane shows, the notices, what was played, and the run button. Its
// ClearResults does what the window's does: it empties ResponseText and PictureList and leaves
// the header alone in the pane. Calls may come from a run on another thread while the test looks
// on (Calls and runEnabled); the rest is read once the run has ended.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AnalysisHost.h"
#include "Failure.h"
#include "ResponseScanner.h"

namespace zorvane::test {

inline const std::string kPaneHeader = "<results header>";

class RecordingHost final : public AnalysisHost {
 public:
  // Its ClearResults empties scanner's ResponseText and PictureList, as the window's does.
  RecordingHost(std::string address, ResponseScanner& scanner)
      : address_(std::move(address)), scanner_(scanner) {}

  std::string AddressText() override {
    Log("AddressText");
    return address_;
  }
  void ShowNotice(const std::string& message) override {
    Log("ShowNotice " + message);
    notices.push_back(message);
  }
  void SetRunEnabled(bool enabled) override {
    Log(enabled ? "SetRunEnabled 1" : "SetRunEnabled 0");
    runEnabled = enabled;
    switches.push_back(enabled);
    if (onSetRunEnabled) onSetRunEnabled(enabled);
  }
  void ClearResults() override {
    Log("ClearResults");
    scanner_.ResponseText.Clear();
    scanner_.PictureList->clear();
    pane = {kPaneHeader};
  }
  void AddResultLine(std::string_view text) override {
    Log("AddResultLine " + std::string(text));
    pane.emplace_back(text);
  }
  void PlayMedia(const std::string& address) override {
    Log("PlayMedia " + address);
    if (playFailure) throw Failure(*playFailure);
    played.push_back(address);
  }

  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  std::vector<std::string> pane{"<earlier results>"};
  std::vector<std::string> notices;
  std::vector<std::string> played;  // the addresses whose playback started
  std::vector<bool> switches;       // every SetRunEnabled, in order
  std::atomic<bool> runEnabled{true};
  // Set: PlayMedia fails with this text, as the player does for a song it cannot open.
  std::optional<std::string> playFailure;
  std::function<void(bool)> onSetRunEnabled;

 private:
  void Log(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  std::string address_;
  ResponseScanner& scanner_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace zorvane::test
