#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvane {

// The six operations of the main window that an analysis run uses, and a hint. All texts are
// 8-bit text: code page 936 bytes, never UTF-8. The window implements this; the run knows nothing
// else of it.
class AnalysisHost {
 public:
  virtual ~AnalysisHost() = default;

  // The address field's current text.
  virtual std::string AddressText() = 0;
  // A notice ("提示", information icon, OK); returns when the user has closed it.
  virtual void ShowNotice(const std::string& message) = 0;
  // Enables or disables the run button.
  virtual void SetRunEnabled(bool enabled) = 0;
  // Empties ResponseText and PictureList and puts the results header into the results pane.
  virtual void ClearResults() = 0;
  // Appends text and a line break to the results pane; an empty text gives an empty line.
  virtual void AddResultLine(std::string_view text) = 0;
  // The hint: about this many more bytes of result lines (line breaks included) are coming, so
  // that the pane can take room for them at once. Changes nothing that is shown.
  virtual void ExpectResults(std::size_t bytes) { (void)bytes; }
  // Hands the address to the player pane and starts playback; may throw Failure.
  virtual void PlayMedia(const std::string& address) = 0;
};

}  // namespace zorvane
