#pragma once

#include <exception>
#include <string>
#include <utility>

namespace zorvane {

// A failure that ends the current run. It carries its text as 8-bit text (code page 936 bytes,
// or plain ASCII); it is thrown where the failure is met and shown by the application's standard
// error report, nowhere else.
class Failure : public std::exception {
 public:
  explicit Failure(std::string text) : text_(std::move(text)) {}

  const std::string& text() const noexcept { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

}  // namespace zorvane
